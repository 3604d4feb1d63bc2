// The toplevel's text encoding: UTF-8 for the OCaml kinds, with bytes that
// are no UTF-8 read as ISO Latin-1 and characters split across reads put
// together; ISO Latin-1 for the Caml Light kinds.

#include "console/toplevelcodec.h"

#include <QList>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <vector>

namespace {

using tw::toplevel::OutputDecoder;

struct DecodeCase {
    const char* name;
    std::vector<QByteArray> chunks;
    QString text;      // all the chunks decoded, then the end of the stream
    QString beforeEnd; // what was shown before the end of the stream
};

TEST(ToplevelCodec, OCamlOutputIsUtf8AndNothingIsEverDropped)
{
    const DecodeCase cases[] = {
        {"ASCII", {"val x : int = 1\n# "}, u"val x : int = 1\n# "_qs, u"val x : int = 1\n# "_qs},
        {"two, three and four bytes", {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xAB"}, u"\u00E9\u20AC\U0001F42B"_qs,
         u"\u00E9\u20AC\U0001F42B"_qs},
        {"Latin-1 byte", {"caf\xE9-"}, u"caf\u00E9-"_qs, u"caf\u00E9-"_qs},
        {"split after the lead", {"caf\xC3", "\xA9"}, u"caf\u00E9"_qs, u"caf\u00E9"_qs},
        {"split in a four-byte sequence", {"\xF0\x9F", "\x90", "\xAB!"}, u"\U0001F42B!"_qs, u"\U0001F42B!"_qs},
        {"lead at the end of the stream", {"caf\xE9"}, u"caf\u00E9"_qs, u"caf"_qs},
        {"cut-short sequence at the end", {"x\xE2\x82"}, u"x\u00E2\u0082"_qs, u"x"_qs},
        {"lead followed by no continuation", {"\xC3(\xE2\x82("}, u"\u00C3(\u00E2\u0082("_qs,
         u"\u00C3(\u00E2\u0082("_qs},
        {"stray continuation bytes", {"\x80\xBF"}, u"\u0080\u00BF"_qs, u"\u0080\u00BF"_qs},
        {"overlong forms", {"\xC0\xAF\xE0\x80\xAF"}, u"\u00C0\u00AF\u00E0\u0080\u00AF"_qs,
         u"\u00C0\u00AF\u00E0\u0080\u00AF"_qs},
        {"surrogates are no characters", {"\xED\xA0\x80"}, u"\u00ED\u00A0\u0080"_qs, u"\u00ED\u00A0\u0080"_qs},
        {"past U+10FFFF", {"\xF4\x90\x80\x80\xF5"}, u"\u00F4\u0090\u0080\u0080\u00F5"_qs,
         u"\u00F4\u0090\u0080\u0080\u00F5"_qs},
        {"NUL kept", {QByteArray("a\0b", 3)}, QString(u"a\0b"_qs.data(), 3), QString(u"a\0b"_qs.data(), 3)},
    };
    for (const DecodeCase& c : cases) {
        OutputDecoder decoder;
        decoder.reset(1);
        QString shown;
        for (const QByteArray& chunk : c.chunks)
            shown += decoder.decode(chunk);
        EXPECT_EQ(shown, c.beforeEnd) << c.name;
        shown += decoder.flush();
        EXPECT_EQ(shown, c.text) << c.name;
        EXPECT_FALSE(decoder.holdsTail()) << c.name;
    }
}

TEST(ToplevelCodec, CamlLightIsLatin1BothWays)
{
    OutputDecoder decoder;
    decoder.reset(3);
    EXPECT_EQ(decoder.decode("caf\xC3"), u"caf\u00C3"_qs);
    EXPECT_FALSE(decoder.holdsTail());
    EXPECT_EQ(tw::toplevel::encode(u"caf\u00E9 \u20AC"_qs, 2), QByteArray("caf\xE9 ?"));
    EXPECT_EQ(tw::toplevel::encode(u"caf\u00E9 \u20AC"_qs, 0), QByteArray("caf\xC3\xA9 \xE2\x82\xAC"));
}

TEST(ToplevelCodec, AStartOverDropsTheHeldTail)
{
    OutputDecoder decoder;
    decoder.reset(0);
    EXPECT_EQ(decoder.decode("a\xC3"), u"a"_qs);
    EXPECT_TRUE(decoder.holdsTail());
    decoder.reset(0);
    EXPECT_EQ(decoder.decode("\xA9"), u"\u00A9"_qs);
}

} // namespace

namespace {

// What the whole stream must show, worked out without the decoder: at each
// byte, the well-formed UTF-8 character that starts there (one that the
// strict converter reads and writes back unchanged), else the byte as
// ISO Latin-1.
QString byteByByteReference(const QByteArray& bytes)
{
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        bool found = false;
        for (qsizetype length = 1; length <= 4 && i + length <= bytes.size() && !found; ++length) {
            const QByteArray candidate = bytes.mid(i, length);
            QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString text = strict.decode(candidate);
            if (!strict.hasError() && text.toUtf8() == candidate && !text.isEmpty()
                && QStringView(text).toUcs4().size() == 1) {
                out += text;
                i += length;
                found = true;
            }
        }
        if (!found)
            out += QChar(uchar(bytes[i++]));
    }
    return out;
}

} // namespace

// Every way a read can cut the stream gives the same text as the whole
// stream at once, for good characters of each length and for each kind of
// bad sequence (overlong forms, encoded surrogates, values past U+10FFFF,
// stray and missing continuation bytes), and a stream cut off inside a
// character.
TEST(ToplevelCodec, TheTextDoesNotDependOnWhereReadsEnd)
{
    const QByteArray pieces[] = {
        "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x90\xAB", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD",
        "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x80\x80\xAF", "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\x9F\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE",
        "\x80", "\xBF", "\xC3(", "\xE2\x82(", "\xF0\x9F\x90(", "\xE9t\xE9", "#",
    };
    QByteArray corpus;
    for (const QByteArray& p : pieces)
        corpus += p;
    std::vector<QByteArray> streams{corpus};
    // Cut off inside a character at the very end of the stream.
    for (const char* cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x90", "\xF4\x8F"})
        streams.push_back(corpus + cut);

    for (const QByteArray& stream : streams) {
        const QString expected = byteByByteReference(stream);
        SCOPED_TRACE(stream.toHex().toStdString());
        auto decodeInChunks = [&](const std::vector<qsizetype>& cuts) {
            OutputDecoder decoder;
            decoder.reset(0);
            QString shown;
            qsizetype from = 0;
            for (qsizetype cut : cuts) {
                shown += decoder.decode(stream.mid(from, cut - from));
                from = cut;
            }
            shown += decoder.decode(stream.mid(from));
            return shown + decoder.flush();
        };
        EXPECT_EQ(decodeInChunks({}), expected);
        for (qsizetype cut = 1; cut < stream.size(); ++cut)
            ASSERT_EQ(decodeInChunks({cut}), expected) << "one cut at " << cut;
        // Two cuts close together put a short character into three reads.
        for (qsizetype cut = 1; cut + 2 < stream.size(); ++cut)
            ASSERT_EQ(decodeInChunks({cut, cut + 1, cut + 2}), expected) << "cuts from " << cut;
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < stream.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(decodeInChunks(everyByte), expected) << "a byte per read";
    }
}
