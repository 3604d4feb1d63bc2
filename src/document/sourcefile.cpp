#include "document/sourcefile.h"

#include "core/prefkeys.h"
#include "platform/base/localized.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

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

// Whole-string replacements, not a copy character by character: saving a
// big file spends its time here.
void tuneEndOfLines(QString& text, TextEncoding enc)
{
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (enc == TextEncoding::WindowsLatin1)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void normalizeLineEnds(QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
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
