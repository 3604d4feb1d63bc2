// The bytes a save writes: the pane's paragraph separators made line feeds,
// the line ends tuned for the encoding, the text encoded. The rewrite and the
// 8-bit encoders work on whole runs and blocks for speed; here they are held
// to the plain character-by-character walk they replace, over texts that put
// every awkward character at every position of a block, and to fixed bytes.

#include "document/sourcefile.h"
#include "platform/textencoding.h"

#include <QHash>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

using sourcefile::TextEncoding;

const TextEncoding kEncodings[] = {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1, TextEncoding::ISOLatin1,
                                   TextEncoding::UTF8};

// --- The walk the fast code must match ----------------------------------

void referenceTuneEndOfLines(QString& text, TextEncoding enc)
{
    const QString lineEnd = enc == TextEncoding::WindowsLatin1 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            out += lineEnd;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            out += lineEnd;
            ++i;
        } else {
            out += c;
        }
    }
    text = out;
}

// The reverse of an 8-bit table, from the decoder (which did not change).
QHash<char16_t, char> reverseTable(TextEncoding enc)
{
    QHash<char16_t, char> reverse;
    for (int b = 0x80; b < 0x100; ++b)
        reverse.insert(tw::decodeText(QByteArray(1, char(b)), enc)->at(0).unicode(), char(b));
    return reverse;
}

QByteArray referenceEncode(QStringView text, TextEncoding enc, bool* lossy)
{
    if (enc == TextEncoding::UTF8) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        *lossy = encoder.hasError();
        return bytes;
    }
    static const QHash<char16_t, char> mac = reverseTable(TextEncoding::MacOSRoman);
    static const QHash<char16_t, char> win = reverseTable(TextEncoding::WindowsLatin1);
    const auto map = [enc](char16_t u) -> std::optional<char> {
        if (enc == TextEncoding::ISOLatin1)
            return u < 0x100 ? std::optional<char>(char(u)) : std::nullopt;
        if (u < 0x80)
            return char(u);
        const QHash<char16_t, char>& table = enc == TextEncoding::MacOSRoman ? mac : win;
        if (auto it = table.constFind(u); it != table.cend())
            return *it;
        return std::nullopt;
    };
    QByteArray out;
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (std::optional<char> b = map(u)) {
            out.append(*b);
            continue;
        }
        out.append('?');
        lost = true;
    }
    *lossy = lost;
    return out;
}

// --- What a save does ----------------------------------------------------

struct Saved {
    QByteArray bytes;
    bool lossy = false;
};

Saved save(QString paneText, TextEncoding enc)
{
    paneText.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    sourcefile::tuneEndOfLines(paneText, enc);
    Saved s;
    s.bytes = tw::encodeText(paneText, enc, &s.lossy);
    return s;
}

Saved referenceSave(QString paneText, TextEncoding enc)
{
    paneText.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    referenceTuneEndOfLines(paneText, enc);
    Saved s;
    s.bytes = referenceEncode(paneText, enc, &s.lossy);
    return s;
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t c : list)
        s += QChar(c);
    return s;
}

// Characters where the fast paths branch: line ends, characters each
// encoding has or lacks, the five bytes Windows-1252 leaves undefined, NUL,
// surrogate pairs and lone halves.
const QList<QString>& awkward()
{
    static const QList<QString> list = {
        QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("\r\r\n"),
        QStringLiteral("\n\r"), QString(QChar::ParagraphSeparator), units({0x2029, 0x0A}),
        units({0x0D, 0x2029}), QString(QChar(0x2028)), QString(QChar(0xA0)), QString(QChar(0)),
        u("\xC3\xA9"),            // é: in all four
        u("\xC3\xBF"),            // ÿ: 0xFF in ISO Latin-1 and Windows-1252, 0xD8 in Mac OS Roman
        QString(QChar(0x7F)), QString(QChar(0x80)), QString(QChar(0x81)), QString(QChar(0x8D)),
        QString(QChar(0x8F)), QString(QChar(0x90)), QString(QChar(0x9D)),
        QString(QChar(0x100)),    // just beyond ISO Latin-1
        QString(QChar(0x178)),    // Ÿ: Windows-1252 0x9F, Mac OS Roman 0xD9
        u("\xE2\x82\xAC"),        // €
        QString(QChar(0xF8FF)), QString(QChar(0xFB01)), u("\xCE\xBB"),
        u("\xF0\x9F\x98\x80"),    // a surrogate pair
        units({0xD83D}), units({0xDE00}), units({0xDE00, 0xD83D}), units({0xD83D, 0xD83D, 0xDE00}),
        QString(QChar(0xFFFF)), QString(QChar(0xFEFF)),
    };
    return list;
}

void expectSameSave(const QString& text, const char* how)
{
    for (TextEncoding enc : kEncodings) {
        const Saved got = save(text, enc);
        const Saved want = referenceSave(text, enc);
        ASSERT_EQ(got.bytes, want.bytes) << how << ", encoding " << int(enc) << ", text of " << text.size()
                                         << " units: " << text.toStdString();
        ASSERT_EQ(got.lossy, want.lossy) << how << ", encoding " << int(enc) << ": " << text.toStdString();
    }
}

} // namespace

TEST(SaveBytes, EveryAwkwardCharacterAtEveryPlaceOfABlock)
{
    // Offsets past 32 cover the first two blocks and the end that is walked
    // one unit at a time; the filler alternates between the direct range
    // and an accent so that neighbouring units are looked up too.
    for (const QString& piece : awkward()) {
        for (const QString& filler : {QStringLiteral("x"), u("\xC3\xA8")}) {
            for (int at = 0; at <= 40; ++at) {
                expectSameSave(filler.repeated(at) + piece + filler.repeated(48 - at), "inside");
                expectSameSave(filler.repeated(at) + piece, "at the end");
            }
        }
    }
}

TEST(SaveBytes, MixedTextsMatchTheCharacterWalk)
{
    std::mt19937 random(19);
    const QList<QString>& pieces = awkward();
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = int(random() % 40);
        for (int k = 0; k < count; ++k) {
            // Mostly plain text, as source files are.
            if (random() % 3 != 0)
                text += QString(int(random() % 6) + 1, QChar(u'a' + char16_t(random() % 26)));
            else
                text += pieces[int(random() % pieces.size())];
        }
        expectSameSave(text, "mixed");
    }
}

TEST(SaveBytes, LineEndsMatchTheCharacterWalkInEveryEncoding)
{
    // The rewrite on its own, and reading's normalisation that uses it.
    std::mt19937 random(7);
    const char16_t alphabet[] = {u'\r', u'\n', u'a', 0x2029};
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int length = int(random() % 24);
        for (int k = 0; k < length; ++k)
            text += QChar(alphabet[random() % 4]);
        for (TextEncoding enc : kEncodings) {
            QString got = text;
            QString want = text;
            sourcefile::tuneEndOfLines(got, enc);
            referenceTuneEndOfLines(want, enc);
            ASSERT_EQ(got, want) << int(enc) << ": " << text.toStdString();
        }
        QString read = text;
        QString want = text;
        sourcefile::normalizeLineEnds(read);
        referenceTuneEndOfLines(want, TextEncoding::MacOSRoman);
        want.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ASSERT_EQ(read, want) << text.toStdString();
    }
}

TEST(SaveBytes, KnownTextsGiveKnownBytes)
{
    const QString nbsp(QChar(0xA0));
    const QString lineSep(QChar(0x2028));
    const QString paraSep(QChar::ParagraphSeparator);
    const QString pair = u("\xF0\x9F\x98\x80");
    const QString undefinedInWindows = units({0x81, 0x8D, 0x8F, 0x90, 0x9D});
    const struct {
        QString text;
        TextEncoding enc;
        QByteArray bytes;
        bool lossy;
    } cases[] = {
        {QStringLiteral("a\r\nb\nc") + paraSep + QStringLiteral("d\re"), TextEncoding::WindowsLatin1,
         "a\r\nb\r\nc\r\nd\re", false},
        {QStringLiteral("a\r\nb\nc") + paraSep + QStringLiteral("d\re"), TextEncoding::MacOSRoman, "a\nb\nc\nd\re",
         false},
        {QStringLiteral("\r") + paraSep, TextEncoding::WindowsLatin1, "\r\n", false},  // CR then the line end
        {QStringLiteral("\r") + paraSep, TextEncoding::UTF8, "\n", false},
        {nbsp + lineSep, TextEncoding::MacOSRoman, "\xCA?", true},
        {nbsp + lineSep, TextEncoding::WindowsLatin1, "\xA0?", true},
        {nbsp + lineSep, TextEncoding::ISOLatin1, "\xA0?", true},
        {nbsp + lineSep, TextEncoding::UTF8, "\xC2\xA0\xE2\x80\xA8", false},
        {undefinedInWindows, TextEncoding::WindowsLatin1, "\x81\x8D\x8F\x90\x9D", false},
        {undefinedInWindows, TextEncoding::MacOSRoman, "?????", true},
        {undefinedInWindows, TextEncoding::ISOLatin1, "\x81\x8D\x8F\x90\x9D", false},
        {QStringLiteral("x").repeated(15) + pair + QStringLiteral("y"), TextEncoding::ISOLatin1,
         QByteArray(15, 'x') + "?y", true},  // the pair straddles two blocks
        {units({0xD83D}) + QStringLiteral("x").repeated(20), TextEncoding::MacOSRoman, "?" + QByteArray(20, 'x'),
         true},
        {QStringLiteral("x").repeated(16) + units({0xDE00}), TextEncoding::WindowsLatin1, QByteArray(16, 'x') + "?",
         true},
        {QString(QChar(0)) + u("\xE2\x82\xAC\xC3\xBF\xC5\xB8") + QString(16, QChar(0)), TextEncoding::WindowsLatin1,
         QByteArray("\0\x80\xFF\x9F", 4) + QByteArray(16, '\0'), false},
        {u("\xE2\x82\xAC\xC3\xBF\xC5\xB8\xEF\xA3\xBF") + QString(16, QChar(u'z')), TextEncoding::MacOSRoman,
         "\xDB\xD8\xD9\xF0" + QByteArray(16, 'z'), false},
        {u("\xC4\x80") + QString(16, QChar(u'z')), TextEncoding::ISOLatin1, "?" + QByteArray(16, 'z'), true},
    };
    for (const auto& c : cases) {
        const Saved s = save(c.text, c.enc);
        EXPECT_EQ(s.bytes, c.bytes) << int(c.enc) << ": " << c.text.toStdString();
        EXPECT_EQ(s.lossy, c.lossy) << int(c.enc) << ": " << c.text.toStdString();
    }
}

TEST(SaveBytes, EveryByteOfTheEightBitEncodingsComesBackInALongText)
{
    // The whole table, twice over and shifted by one, so each byte is seen
    // at two places of a block.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QByteArray bytes = all + "." + all;
    for (TextEncoding enc : {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1, TextEncoding::ISOLatin1}) {
        const std::optional<QString> text = tw::decodeText(bytes, enc);
        ASSERT_TRUE(text);
        bool lossy = true;
        EXPECT_EQ(tw::encodeText(*text, enc, &lossy), bytes) << int(enc);
        EXPECT_FALSE(lossy);
    }
}
