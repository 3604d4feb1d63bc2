#include "document/sourcefile.h"

#include "core/prefkeys.h"
#include "platform/base/localized.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace sourcefile {

namespace {

struct EncodingRow {
    TextEncoding enc;
    const char* name;
};

// In the order names are tested; Mac OS Roman is also the fallback.
const EncodingRow kEncodings[] = {
    {TextEncoding::MacOSRoman, "mac"},
    {TextEncoding::WindowsLatin1, "win"},
    {TextEncoding::ISOLatin1, "unix"},
    {TextEncoding::UTF8, "utf-8"},
};

} // namespace

TextEncoding encoding(const QString& name)
{
    for (const EncodingRow& row : kEncodings)
        if (name == QLatin1String(row.name))
            return row.enc;
    return TextEncoding::MacOSRoman;
}

QString encodingName(TextEncoding enc)
{
    for (const EncodingRow& row : kEncodings)
        if (row.enc == enc)
            return QString::fromLatin1(row.name);
    return QString();
}

void setEncoding(QLineEdit* field, TextEncoding enc)
{
    const QString name = encodingName(enc);
    if (field && !name.isEmpty())
        field->setText(name);
}

TextEncoding guessEncoding(const QByteArray& bytes, const QString& preferredEncodingName)
{
    if (bytes.isEmpty())
        return encoding(preferredEncodingName);
    if (bytes.contains("\r\n"))
        return TextEncoding::WindowsLatin1;
    bool high = false;
    for (char c : bytes) {
        const uchar b = uchar(c);
        if (b >= 0xE0)
            return TextEncoding::ISOLatin1;
        high = high || b >= 0x80;
    }
    return high ? TextEncoding::MacOSRoman : encoding(preferredEncodingName);
}

// The text between line ends is copied in whole runs, found with Qt's fast
// character search: a save rewrites every line of the file.
void tuneEndOfLines(QString& text, TextEncoding enc)
{
    const QStringView in(text);
    const qsizetype n = in.size();
    if (enc == TextEncoding::WindowsLatin1) {
        // Every LF without a CR before it gets one; a CR LF pair stays one.
        const qsizetype lineFeeds = in.count(u'\n');
        if (lineFeeds == 0)
            return;
        QString out(n + lineFeeds, Qt::Uninitialized);
        QChar* dst = out.data();
        qsizetype from = 0;
        for (qsizetype i = in.indexOf(u'\n'); i >= 0; i = in.indexOf(u'\n', i + 1)) {
            if (i > 0 && in[i - 1] == u'\r')
                continue;
            std::copy(in.data() + from, in.data() + i, dst);
            dst += i - from;
            *dst++ = u'\r';
            from = i;  // the LF starts the next run
        }
        if (from == 0 && dst == out.data())
            return;  // every LF already had its CR
        std::copy(in.data() + from, in.data() + n, dst);
        dst += n - from;
        out.truncate(dst - out.data());
        text = std::move(out);
        return;
    }
    // LF line ends: drop the CR of every CR LF pair, in place.
    qsizetype i = in.indexOf(u'\r');
    if (i < 0)
        return;
    QChar* data = text.data();  // detaches: look at the text through `data` from here on
    const QStringView own(data, n);
    qsizetype dst = i;
    qsizetype from = i;  // start of the run still to move down
    const auto moveRun = [&](qsizetype end) {
        if (dst != from)
            std::memmove(data + dst, data + from, size_t(end - from) * sizeof(QChar));
        dst += end - from;
    };
    for (; i >= 0; i = own.indexOf(u'\r', i + 1)) {
        if (i + 1 >= n || data[i + 1] != u'\n')
            continue;
        moveRun(i);
        from = i + 1;  // skip the CR; the LF starts the next run
    }
    moveRun(n);
    text.truncate(dst);
}

void normalizeLineEnds(QString& text)
{
    tuneEndOfLines(text, TextEncoding::MacOSRoman);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

std::optional<Decoded> decodeSource(const QByteArray& bytes, bool automatic, const QString& preferredEncodingName)
{
    TextEncoding enc = encoding(preferredEncodingName);
    if (automatic) {
        std::optional<QString> utf8 = tw::decodeText(bytes, TextEncoding::UTF8);
        if (utf8 && utf8->size() < bytes.size())
            return Decoded{TextEncoding::UTF8, *utf8};
        enc = guessEncoding(bytes, preferredEncodingName);
    }
    std::optional<QString> text = tw::decodeText(bytes, enc);
    if (!text)
        return std::nullopt;
    return Decoded{enc, *text};
}

ReadResult readSource(const QString& path, const SettingsDictionary& settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    const QString preferred = readString(settings, VRNPreferredEncodingKey);
    const bool automatic = readFlag(settings, VRNAutomaticEncodingKey);
    std::optional<Decoded> decoded = decodeSource(bytes, automatic, preferred);
    if (!decoded)
        return {std::nullopt, tw::localized(QStringLiteral("Not in encoding")).arg(encodingName(encoding(preferred)))};
    return {decoded, QString()};
}

QStringList allowedFileTypes(const std::optional<QString>& fileName, qint64 toplevelKind)
{
    const QString oml = QStringLiteral("oml");
    const QString ml = QStringLiteral("ml");
    if (fileName) {
        const QString ext = QFileInfo(*fileName).suffix();
        const QString second = ext.compare(oml, Qt::CaseInsensitive) == 0 ? ml : oml;
        // A file without an extension offers only the second type.
        if (ext.isEmpty())
            return {second};
        return {ext, second};
    }
    if (toplevelKind < 2)
        return {oml, ml};
    return {ml, oml};
}

} // namespace sourcefile
