// Source files: the encoding choice and guess, decoding, line ends, the
// 8-bit tables and the save panel's file types.

#include "document/sourcefile.h"
#include "platform/textencoding.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

using sourcefile::TextEncoding;

// Checks how source bytes become text and how text becomes bytes again. Reading goes through
// decodeSource, which settles the encoding from the bytes or from a preferred name, and then
// normalizeLineEnds. Saving goes through tuneEndOfLines and then encodeText, in that order. Tables
// of rows hold the expected results, and the save test compares with a simple reference encoder
// kept here. Expected text is mostly spelled as UTF-8 bytes that u converts.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Reading as the document does: the decoding rule, then LF line ends.
std::optional<sourcefile::Decoded> readBytes(const QByteArray& bytes, bool automatic, const QString& preferred)
{
    std::optional<sourcefile::Decoded> d = sourcefile::decodeSource(bytes, automatic, preferred);
    // Line ends come second because the choice of encoding looks at them: one CR LF is what makes
    // "a;;\r\nb;;\n" Windows Latin-1, and it would be gone after this call. A failed decoding is
    // passed on as nothing.
    if (d)
        sourcefile::normalizeLineEnds(d->text);
    return d;
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    bool automatic;
    const char* preferred;
    std::optional<TextEncoding> encoding;  // nothing: reading fails
    QString text;
};

// The automatic rows fix an order of evidence. Valid UTF-8 beyond 7 bits wins even over CR LF;
// next, one CR LF means Windows; then E9 means ISO Latin-1, while high bytes only in 80..DF mean
// Mac; the preferred name decides when none of these is present. With automatic off the name alone
// counts, so E9 under "mac" reads as U+00C8.
TEST(SourceFile, DecodingRuleChoosesOrGuessesTheEncoding)
{
    const DecodeCase cases[] = {
        {"7-bit, LF", "let x = 1;;\n", true, "mac", TextEncoding::MacOSRoman, u("let x = 1;;\n")},
        {"7-bit, preferred utf-8", "let x = 1;;\n", true, "utf-8", TextEncoding::UTF8, u("let x = 1;;\n")},
        {"7-bit, one CR LF", "a;;\r\nb;;\n", true, "mac", TextEncoding::WindowsLatin1, u("a;;\nb;;\n")},
        {"E9 with LF", "caf\xE9\n", true, "mac", TextEncoding::ISOLatin1, u("caf\xC3\xA9\n")},
        {"only 80..DF", "\x8Etude\xA5\n", true, "unix", TextEncoding::MacOSRoman, u("\xC3\xA9tude\xE2\x80\xA2\n")},
        {"E9 with CR LF", "caf\xE9\r\n", true, "mac", TextEncoding::WindowsLatin1, u("caf\xC3\xA9\n")},
        {"UTF-8 with CR LF", "caf\xC3\xA9\r\n", true, "mac", TextEncoding::UTF8, u("caf\xC3\xA9\n")},
        {"UTF-8 byte-order mark kept", "\xEF\xBB\xBFx", true, "mac", TextEncoding::UTF8,
         QString(QChar(0xFEFF)) + QLatin1Char('x')},
        {"empty, preferred win", "", true, "win", TextEncoding::WindowsLatin1, u("")},
        {"empty, unknown name", "", true, "Win", TextEncoding::MacOSRoman, u("")},
        {"off: bytes ignored", "a\r\nb\xE9", false, "mac", TextEncoding::MacOSRoman, u("a\nb\xC3\x88")},
        {"off: unix reads anything", QByteArray("\xFF\x00\x80", 3), false, "unix", TextEncoding::ISOLatin1,
         QString(QChar(0xFF)) + QChar(0) + QChar(0x80)},
        {"off: undefined cp1252 byte", "\x81\x80", false, "win", TextEncoding::WindowsLatin1,
         QString(QChar(0x81)) + QChar(0x20AC)},
        {"off: not UTF-8", "caf\xE9", false, "utf-8", std::nullopt, {}},
        {"lone CR becomes a line end", "a\rb\n", true, "mac", TextEncoding::MacOSRoman, u("a\nb\n")},
        {"NUL bytes survive", QByteArray("a\0b", 3), true, "mac", TextEncoding::MacOSRoman,
         QString(QLatin1Char('a')) + QChar(0) + QLatin1Char('b')},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = readBytes(c.bytes, c.automatic, QString::fromLatin1(c.preferred));
        // Fatal, so that past the check below both optionals hold a value and can be dereferenced.
        ASSERT_EQ(d.has_value(), c.encoding.has_value());
        if (!d)
            continue;
        EXPECT_EQ(d->encoding, *c.encoding);
        EXPECT_EQ(d->text, c.text);
    }
}

// Called directly, guessEncoding does not look for UTF-8 sequences: C3 A9 would be valid, yet the
// answer is Mac, since both bytes lie in 80..DF. A lone CR does not count as CR LF, so "a\rb"
// keeps the preferred "unix".
TEST(SourceFile, GuessNeverGivesUtf8UnlessPreferredForPlainText)
{
    EXPECT_EQ(sourcefile::guessEncoding("abc", QStringLiteral("utf-8")), TextEncoding::UTF8);
    EXPECT_EQ(sourcefile::guessEncoding("ab\xC3\xA9", QStringLiteral("utf-8")), TextEncoding::MacOSRoman);
    EXPECT_EQ(sourcefile::guessEncoding("\xE0", QStringLiteral("utf-8")), TextEncoding::ISOLatin1);
    EXPECT_EQ(sourcefile::guessEncoding("a\r\n\xC3", QStringLiteral("utf-8")), TextEncoding::WindowsLatin1);
    EXPECT_EQ(sourcefile::guessEncoding("a\rb", QStringLiteral("unix")), TextEncoding::ISOLatin1);
}

TEST(SourceFile, EncodingNamesAreComparedExactly)
{
    const struct {
        const char* name;
        TextEncoding enc;
    } cases[] = {
        {"mac", TextEncoding::MacOSRoman}, {"win", TextEncoding::WindowsLatin1},
        {"unix", TextEncoding::ISOLatin1}, {"utf-8", TextEncoding::UTF8},
        {"UTF-8", TextEncoding::MacOSRoman}, {"", TextEncoding::MacOSRoman},
        {"latin1", TextEncoding::MacOSRoman},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourcefile::encoding(QString::fromLatin1(c.name)), c.enc) << c.name;
    QLineEdit field;
    for (const char* name : {"mac", "win", "unix", "utf-8"}) {
        sourcefile::setEncoding(&field, sourcefile::encoding(QString::fromLatin1(name)));
        EXPECT_EQ(field.text(), QString::fromLatin1(name));
    }
}

// Only Windows Latin-1 writes CR LF, and a lone CR stays, unlike on reading. The text is rewritten
// in one pass: in "\r\r\n" the first CR is kept and the pair becomes LF, so the result "\r\n"
// would change again if it were tuned twice.
TEST(SourceFile, LineEndsFollowTheEncoding)
{
    const struct {
        const char* in;
        TextEncoding enc;
        const char* out;
    } cases[] = {
        {"a\nb", TextEncoding::MacOSRoman, "a\nb"},
        {"a\nb\n", TextEncoding::WindowsLatin1, "a\r\nb\r\n"},
        {"a\r\nb", TextEncoding::WindowsLatin1, "a\r\nb"},  // no CR CR LF
        {"a\r\nb", TextEncoding::UTF8, "a\nb"},
        {"a\rb", TextEncoding::WindowsLatin1, "a\rb"},
        {"\r\n\n\r", TextEncoding::WindowsLatin1, "\r\n\r\n\r"},
        {"\r\r\n", TextEncoding::ISOLatin1, "\r\n"},
        {"", TextEncoding::WindowsLatin1, ""},
    };
    for (const auto& c : cases) {
        QString s = QString::fromLatin1(c.in);
        sourcefile::tuneEndOfLines(s, c.enc);
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(TextEncoding, EightBitTablesRoundTripEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (TextEncoding enc : {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1, TextEncoding::ISOLatin1}) {
        const std::optional<QString> text = tw::decodeText(all, enc);
        ASSERT_TRUE(text);
        // Starts at the wrong answer, so a call that leaves the flag unset fails the check.
        bool lossy = true;
        EXPECT_EQ(tw::encodeText(*text, enc, &lossy), all);
        EXPECT_FALSE(lossy);
    }
    // Spot checks against the published tables.
    EXPECT_EQ(tw::decodeText("\xDB\xF0\xCA", TextEncoding::MacOSRoman),
              QString(QChar(0x20AC)) + QChar(0xF8FF) + QChar(0xA0));
    // A round trip would also pass with two table entries swapped, so fixed characters are needed
    // to pin the tables down.
    EXPECT_EQ(tw::decodeText("\x80\x9F\xA0", TextEncoding::WindowsLatin1),
              QString(QChar(0x20AC)) + QChar(0x178) + QChar(0xA0));
}

// One missing character gives one '?', whatever its length in UTF-16: U+1F600 is two units but one
// mark. In UTF-8 only a surrogate without its partner is lost, and it becomes U+FFFD, the bytes EF
// BF BD.
TEST(TextEncoding, MissingCharactersAreReplacedAndReported)
{
    const struct {
        QString text;
        TextEncoding enc;
        QByteArray bytes;
        bool lossy;
    } cases[] = {
        {u("\xCE\xBB x"), TextEncoding::MacOSRoman, "? x", true},
        {u("\xF0\x9F\x98\x80"), TextEncoding::WindowsLatin1, "?", true},  // one pair, one mark
        {u("\xE2\x82\xAC"), TextEncoding::ISOLatin1, "?", true},
        {u("\xE2\x82\xAC"), TextEncoding::WindowsLatin1, "\x80", false},
        {QString(QChar(0xD800)), TextEncoding::UTF8, "\xEF\xBF\xBD", true},
        {u("\xF0\x9F\x98\x80"), TextEncoding::UTF8, "\xF0\x9F\x98\x80", false},
        {QString(), TextEncoding::UTF8, "", false},
    };
    for (const auto& c : cases) {
        bool lossy = !c.lossy;
        EXPECT_EQ(tw::encodeText(c.text, c.enc, &lossy), c.bytes) << c.text.toStdString();
        EXPECT_EQ(lossy, c.lossy) << c.text.toStdString();
    }
}

// What a save wrote before the whole-string line ends and the table
// encoders: line ends rewritten character by character, then every code
// point looked up in the encoding's byte table (taken from its decoding of
// all 256 bytes), '?' for one that is missing.
QByteArray savedCharacterByCharacter(const QString& text, TextEncoding enc, bool* lossy)
{
    QString tuned;
    const QString lineEnd = enc == TextEncoding::WindowsLatin1 ? u("\r\n") : u("\n");
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            tuned += lineEnd;
        } else if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            tuned += lineEnd;
            // Steps over the LF of the pair; otherwise the next turn would write a second line
            // end.
            ++i;
        } else {
            tuned += text[i];
        }
    }
    *lossy = false;
    if (enc == TextEncoding::UTF8) {
        QByteArray out;
        for (qsizetype i = 0; i < tuned.size(); ++i) {
            const QChar c = tuned[i];
            if (c.isHighSurrogate() && i + 1 < tuned.size() && tuned[i + 1].isLowSurrogate()) {
                out += tuned.mid(i, 2).toUtf8();
                ++i;
            } else if (c.isSurrogate()) {
                out += "\xEF\xBF\xBD";
                *lossy = true;
            } else {
                out += QString(c).toUtf8();
            }
        }
        return out;
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Each byte decodes to one UTF-16 unit, so a character's index in this table is its byte: in
    // Windows Latin-1 the euro sign is found at 128, which is 0x80.
    const QString table = *tw::decodeText(all, enc);
    QByteArray out;
    for (qsizetype i = 0; i < tuned.size(); ++i) {
        const qsizetype b = table.indexOf(tuned[i]);
        if (b >= 0 && !tuned[i].isSurrogate()) {
            out.append(char(b));
            continue;
        }
        // Skips the low half, so that a whole pair leaves a single '?'; an unpaired surrogate
        // leaves one as well.
        if (tuned[i].isHighSurrogate() && i + 1 < tuned.size() && tuned[i + 1].isLowSurrogate())
            ++i;
        out.append('?');
        *lossy = true;
    }
    return out;
}

TEST(TextEncoding, SavesAreByteIdenticalToACharacterByCharacterEncoding)
{
    // Pieces every encoding has, some only some have, and none has.
    const QStringList pieces = {
        u("let x = 1;;"), u("\n"), u("\r\n"), u("\r"), u("\r\r\n"), u("\t"), QString(QChar(0)), u("\xC3\xA9"),
        u("\xC3\xBF"), u("\xC2\xA0"), u("\xE2\x82\xAC"), u("\xE2\x80\xA0"), u("\xEF\xA3\xBF"),
        u("\xC2\x81"), u("\xC2\x9D"), u("\xC5\x93"), u("\xCE\xBB"), u("\xE4\xB8\xAD"),
        u("\xF0\x9F\x98\x80"), QString(QChar(0xD800)), QString(QChar(0xDC00)), u("\xEF\xAC\x81"), u("?"),
    };
    QString mixed;
    quint32 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The fixed seed and the wrap at 32 bits give the same text on every run. The upper half
        // is used because the low bits of such a generator repeat quickly. The first step gives
        // 3554416254, upper half 54236, and 54236 % 23 is 2, so the text begins with CR LF.
        seed = seed * 1103515245u + 12345u;
        mixed += pieces[int((seed >> 16) % quint32(pieces.size()))];
    }
    QString plainAscii;
    for (int i = 0; i < 2000; ++i)
        plainAscii += u("let v ?(x = 1) = \"ascii only\";;\n");
    QString latin1Only = plainAscii;
    latin1Only.replace(QLatin1Char('a'), QChar(0xE9));
    // The last text ends in an unpaired high surrogate, which tries the look-ahead at the very end
    // of the string.
    const QString texts[] = {QString(), plainAscii, latin1Only, mixed, mixed + QChar(0xD800)};
    for (TextEncoding enc :
         {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1, TextEncoding::ISOLatin1, TextEncoding::UTF8}) {
        for (const QString& text : texts) {
            bool expectedLossy = false;
            const QByteArray expected = savedCharacterByCharacter(text, enc, &expectedLossy);
            QString tuned = text;
            sourcefile::tuneEndOfLines(tuned, enc);
            bool lossy = !expectedLossy;
            const QByteArray saved = tw::encodeText(tuned, enc, &lossy);
            EXPECT_EQ(saved, expected) << sourcefile::encodingName(enc).toStdString() << ", " << text.size()
                                       << " units";
            EXPECT_EQ(lossy, expectedLossy) << sourcefile::encodingName(enc).toStdString();
        }
    }
}

// A named file's own suffix comes first as it is spelled, then "oml", or "ml" if the suffix is
// already oml in either case. The kind matters in the rows without a file, where 0 and 1 put oml
// first and 2 and 3 put ml first. "Makefile" has no suffix, so it offers oml alone.
TEST(SourceFile, SavePanelTypesInOrderOfPreference)
{
    const struct {
        std::optional<QString> file;
        qint64 kind;
        QStringList types;
    } cases[] = {
        {QStringLiteral("/t/a.oml"), 3, {"oml", "ml"}},
        {QStringLiteral("/t/a.ml"), 0, {"ml", "oml"}},
        {QStringLiteral("/t/a.mli"), 0, {"mli", "oml"}},
        {QStringLiteral("/t/a.OML"), 2, {"OML", "ml"}},
        {QStringLiteral("/t/a.txt"), 2, {"txt", "oml"}},
        {QStringLiteral("/t/Makefile"), 2, {"oml"}},
        {std::nullopt, 0, {"oml", "ml"}},
        {std::nullopt, 1, {"oml", "ml"}},
        {std::nullopt, 2, {"ml", "oml"}},
        {std::nullopt, 3, {"ml", "oml"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourcefile::allowedFileTypes(c.file, c.kind), c.types) << c.file.value_or("untitled").toStdString();
}

} // namespace
