// Properties of the three lexers over generated texts: random runs of Caml
// punctuation, quotes, backslashes, line ends, combining marks, NUL and
// characters outside the BMP, and random valid string literals.

#include "core/lexers.h"
#include "core/scanstate.h"
#include "core/tokens.h"
#include "lexer_checks.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Pieces a generated text is made of. Several are lexer pairs so that the
// interesting two-character forms come up often.
const char16_t* const kPieces[] = {
    u"(", u")", u"[", u"]", u"{", u"}", u"*", u";", u":", u"=", u"<", u">", u"|", u"-",
    u"+", u"!", u"?", u"~", u".", u",", u"#", u"'", u"`", u"\"", u"\\", u"_", u"@", u"^",
    u"$", u"%", u"&", u"/", u"a", u"Z", u"x", u"e", u"n", u"0", u"1", u"9", u" ", u"\t",
    u"\n", u"\r", u"\r\n", u"\u0301", u"\U0001F600", u"\u00e9", u"\u00a0", u"\f", u"(*",
    u"*)", u";;", u"->", u"let", u"method", u"!", u"0x", u"\"a\"", u"'a'", u"\\\"",
};

// The distribution includes both its ends, so with withNul the index kCount, one past the table,
// can be drawn and stands for a single NUL. The NUL cannot be a table entry: fromUtf16 without a
// length stops at the first NUL and would give an empty string.
QString piece(std::mt19937& rng, bool withNul)
{
    constexpr size_t kCount = std::size(kPieces);
    std::uniform_int_distribution<size_t> pick(0, withNul ? kCount : kCount - 1);
    const size_t i = pick(rng);
    return i == kCount ? QString(QChar(u'\0')) : QString::fromUtf16(kPieces[i]);
}

// The seed is fixed, so each call builds the same 3000 texts and a failing one comes up again on
// the next run. A length of 0 is allowed, which puts empty texts among them.
std::vector<QString> generatedTexts()
{
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 24);
    std::vector<QString> texts;
    for (int n = 0; n < 3000; ++n) {
        QString text;
        const int pieces = length(rng);
        // Only texts whose number divides by 4, 750 of the 3000, may contain a NUL, so a fault
        // that needs one does not hide what the other texts show.
        for (int i = 0; i < pieces; ++i)
            text += piece(rng, n % 4 == 0);
        texts.push_back(text);
    }
    return texts;
}

TEST(LexerProperties, ColouringTokensTileGeneratedTexts)
{
    for (const QString& text : generatedTexts()) {
        const std::string fault = lextest::checkColouring(text);
        ASSERT_EQ(fault, "") << lextest::visible(text);
    }
}

TEST(LexerProperties, IndenterTokensReproduceGeneratedTexts)
{
    for (const QString& text : generatedTexts()) {
        ASSERT_EQ(lextest::checkIndenter(text, camlLightTokens(text)), "")
            << "Caml Light: " << lextest::visible(text);
        ASSERT_EQ(lextest::checkIndenter(text, ocamlTokens(text)), "")
            << "OCaml: " << lextest::visible(text);
    }
}

TEST(LexerProperties, EveryLexerKeepsReturningZeroAfterItsEnd)
{
    struct Lexer {
        const char* name;
        void (*scan)();
        int (*lex)();
    };
    const Lexer lexers[] = {{"yylex", yy_scan_string, yylex},
                            {"zzlex", zz_scan_string, zzlex},
                            {"ttlex", tt_scan_string, ttlex}};
    const auto texts = generatedTexts();
    for (const Lexer& l : lexers) {
        // Steps of 7 keep 429 texts for each lexer. As 7 and 4 share no factor, texts with and
        // without NULs both stay in the sample.
        for (size_t i = 0; i < texts.size(); i += 7) {
            // The scan function takes its text from this global, so it must be set first. The
            // lexer works on that copy, which leaves texts[i] whole for the failure messages.
            scanString = texts[i];
            l.scan();
            // The cap turns a lexer that never reaches its end into a failure instead of a hang.
            // The longest text is 24 pieces of 6 units, 144 in all, so one token per unit still
            // stays under 200.
            int calls = 0;
            while (l.lex() != 0)
                ASSERT_LT(++calls, 200) << l.name << ": " << lextest::visible(texts[i]);
            const int64_t begin = token_begin;
            const int64_t end = token_end;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(l.lex(), 0) << l.name << ": " << lextest::visible(texts[i]);
            ASSERT_EQ(token_begin, begin);
            ASSERT_EQ(token_end, end);
        }
    }
}

// A random valid string literal: plain characters and every kind of escape.
QString stringLiteral(std::mt19937& rng)
{
    // Each part is complete by itself, so parts joined in any order stay valid: no bare quote and
    // no backslash without its partner. The last one is an escaped backslash followed by a plain
    // n, not a line end escape.
    const char16_t* const parts[] = {
        u"a", u" ", u"'", u"`", u"(*", u"*)", u"*", u";;", u"\u00e9", u"\u0301", u"\n",
        u"\\\\", u"\\\"", u"\\'", u"\\n", u"\\t", u"\\b", u"\\r", u"\\ ", u"\\065", u"\\x4F",
        u"\\o101", u"\\u{1F600}", u"\\\n   ", u"'\\\"", u"'\\\\", u"'a'", u"\\\\n",
    };
    std::uniform_int_distribution<size_t> pick(0, std::size(parts) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    QString s = QStringLiteral("\"");
    for (int i = length(rng); i > 0; --i)
        s += QString::fromUtf16(parts[pick(rng)]);
    return s + u'"';
}

TEST(LexerProperties, AStringLiteralIsOneStringForEveryLexer)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        const QString literal = stringLiteral(rng);
        const QString text = QStringLiteral("let s = ") + literal + QStringLiteral(" in f s;;");
        SCOPED_TRACE(lextest::visible(text));

        // The colouring lexer reports the two delimiters of a string, not the whole literal. A
        // third STRING would mean that a quote inside the literal was taken for a delimiter.
        int quotes = 0;
        for (const ColouringToken& t : colouringTokens(text))
            quotes += t.kind == STRING;
        EXPECT_EQ(quotes, 2);

        for (const auto& tokens : {camlLightTokens(text), ocamlTokens(text)}) {
            // Blanks make no tokens here, so let, s and = take places 0 to 2 and the literal must
            // be at 3.
            ASSERT_GE(tokens.size(), 4u);
            EXPECT_EQ(tokens[3].kind, STRING);
            EXPECT_EQ(tokens[3].text, literal);
        }
    }
}

TEST(LexerProperties, ACommentHoldingAStringIsOneToken)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 1000; ++n) {
        const QString comment = QStringLiteral("(* ") + stringLiteral(rng) + QStringLiteral(" *)");
        const QString text = comment + QStringLiteral(" x");
        SCOPED_TRACE(lextest::visible(text));
        for (const auto& tokens : {camlLightTokens(text), ocamlTokens(text)}) {
            // The three are the comment, x and the end token. A "*)" inside the literal that
            // closed the comment early would give more.
            ASSERT_EQ(tokens.size(), 3u);
            EXPECT_EQ(tokens[0].kind, COMMENT);
            EXPECT_EQ(tokens[0].text, comment);
        }
    }
}

} // namespace

namespace {

TEST(LexerProperties, PositionsAgreeWithTheBoundaryTableOverLongTexts)
{
    // The lexers find character boundaries a stretch at a time; across the
    // stretches they must agree with one boundary table over the whole text.
    std::mt19937 rng(3);
    for (int n = 0; n < 6; ++n) {
        QString text;
        while (text.size() < 20000)
            text += piece(rng, true);
        // The tail adds 9003 UTF-16 units but only 9001 characters, since the e and its two marks
        // count as one. Offsets and character numbers therefore part at the very end of the text.
        if (n % 2)
            text += QString(9000, u'x') + QStringLiteral("e\u0301\u0301");  // one long line
        const tw::GraphemeTable chars(text);
        const auto tokens = colouringTokens(text);
        ASSERT_EQ(lextest::checkColouring(text), "");
        // The loop includes chars.count() itself, the position just after the last character. The
        // next check goes 5 further and expects the end of the text again.
        for (qsizetype i = 0; i <= chars.count(); ++i)
            ASSERT_EQ(scanUtf16Offset(i), chars.offset(i)) << "character " << i;
        EXPECT_EQ(scanUtf16Offset(chars.count() + 5), text.size());
        EXPECT_EQ(lextest::checkIndenter(text, ocamlTokens(text)), "");
    }
}

} // namespace
