#include "core/lexers.h"
#include "core/scanstate.h"
#include "core/tokens.h"
#include "lexer_dump.h"

#include <gtest/gtest.h>

using lextest::DumpCase;
using lextest::dumpColouring;
using lextest::qs;
using namespace std::literals;

namespace {

// Input, then the token stream as KIND[text].
const DumpCase kColouringCases[] = {
    {u""sv, ""},
    {u"let x = 1;;"sv,
     "LET[let] WHITESPACE[ ] IDENTIFIER[x] WHITESPACE[ ] OPERATOR[=] WHITESPACE[ ] INTEGER[1] "
     "KEYSYM[;;]"},
    // Comments are brackets, not single tokens.
    {u"(* a *)"sv, "LCOMMENT[(*] WHITESPACE[ ] IDENTIFIER[a] WHITESPACE[ ] RCOMMENT[*)]"},
    {u"(*)"sv, "LCOMMENT[(*] RPAR[)]"},
    // Escaped quote and escaped backslash inside strings.
    {u"\"a\\\"b\""sv, "STRING[\"] IDENTIFIER[a] UNKNOWN[\\\"] IDENTIFIER[b] STRING[\"]"},
    {u"\"a\\\\\""sv, "STRING[\"] IDENTIFIER[a] KEYSYM[\\\\] STRING[\"]"},
    // Keywords.
    {u"match try with"sv, "TRY[match] WHITESPACE[ ] TRY[try] WHITESPACE[ ] WITH[with]"},
    {u"method! inherit! val! val !"sv,
     "KEYWORD[method!] WHITESPACE[ ] KEYWORD[inherit!] WHITESPACE[ ] KEYWORD[val!] "
     "WHITESPACE[ ] KEYWORD[val] WHITESPACE[ ] OPERATOR[!]"},
    {u"not mod land lor lxor lsl lsr asr lnot or"sv,
     "OPERATOR[not] WHITESPACE[ ] OPERATOR[mod] WHITESPACE[ ] OPERATOR[land] WHITESPACE[ ] "
     "OPERATOR[lor] WHITESPACE[ ] OPERATOR[lxor] WHITESPACE[ ] OPERATOR[lsl] WHITESPACE[ ] "
     "OPERATOR[lsr] WHITESPACE[ ] OPERATOR[asr] WHITESPACE[ ] OPERATOR[lnot] WHITESPACE[ ] "
     "OPERATOR[or]"},
    {u"downto where value prefix assert lazy external private"sv,
     "KEYWORD[downto] WHITESPACE[ ] KEYWORD[where] WHITESPACE[ ] KEYWORD[value] WHITESPACE[ ] "
     "KEYWORD[prefix] WHITESPACE[ ] IDENTIFIER[assert] WHITESPACE[ ] IDENTIFIER[lazy] "
     "WHITESPACE[ ] IDENTIFIER[external] WHITESPACE[ ] IDENTIFIER[private]"},
    // Words and quotes.
    {u"x' "sv, "IDENTIFIER[x] KEYSYM['] WHITESPACE[ ]"},
    {u"x'"sv, "IDENTIFIER[x] UNKNOWN[']"},
    {u"_ _x Some \u00e9t\u00e9"sv,
     "KEYSYM[_] WHITESPACE[ ] IDENTIFIER[_x] WHITESPACE[ ] IDENTIFIER[Some] WHITESPACE[ ] "
     "IDENTIFIER[\u00e9t\u00e9]"},
    // Character literals.
    {u"'a'"sv, "CHAR['a']"},
    {u"'a"sv, "KEYSYM['] IDENTIFIER[a]"},
    {u"'\\n'"sv, "CHAR['\\n']"},
    {u"'\\123'"sv, "CHAR['\\123']"},
    {u"'\\x4F'"sv, "CHAR['\\x4F']"},
    {u"'\\12x"sv, "UNKNOWN['\\] INTEGER[12] IDENTIFIER[x]"},
    {u"'\\xZ'"sv, "UNKNOWN['\\] IDENTIFIER[xZ] UNKNOWN[']"},
    {u"'\\q' "sv, "CHAR['\\q'] WHITESPACE[ ]"},
    {u"`A"sv, "KEYSYM[`] IDENTIFIER[A]"},
    // Bracket pairs.
    {u"[| |] [< [> >] {< >}"sv,
     "LLIST[[|] WHITESPACE[ ] RLIST[|]] WHITESPACE[ ] LSTREAM[[<] WHITESPACE[ ] LSTREAM[[>] "
     "WHITESPACE[ ] RSTREAM[>]] WHITESPACE[ ] LOBJECT[{<] WHITESPACE[ ] ROBJECT[>}]"},
    {u"( ) { } [ ]"sv,
     "LPAR[(] WHITESPACE[ ] RPAR[)] WHITESPACE[ ] LBRACE[{] WHITESPACE[ ] RBRACE[}] "
     "WHITESPACE[ ] LBRACKET[[] WHITESPACE[ ] RBRACKET[]]"},
    // Symbols and operator runs.
    {u"->"sv, "KEYSYM[->]"},
    {u"->> "sv, "OPERATOR[->>] WHITESPACE[ ]"},
    {u":: := :> : ;; ; # , ."sv,
     "OPERATOR[::] WHITESPACE[ ] OPERATOR[:=] WHITESPACE[ ] OPERATOR[:>] WHITESPACE[ ] "
     "KEYSYM[:] WHITESPACE[ ] KEYSYM[;;] WHITESPACE[ ] KEYSYM[;] WHITESPACE[ ] KEYSYM[#] "
     "WHITESPACE[ ] KEYSYM[,] WHITESPACE[ ] KEYSYM[.]"},
    {u"|| "sv, "OPERATOR[||] WHITESPACE[ ]"},
    {u"|a"sv, "KEYSYM[|] IDENTIFIER[a]"},
    // The end of the text cuts operator runs (only colours depend on it).
    {u"+= "sv, "OPERATOR[+=] WHITESPACE[ ]"},
    {u"+="sv, "OPERATOR[+] OPERATOR[=]"},
    {u"||"sv, "OPERATOR[|] KEYSYM[|]"},
    {u"(+)"sv, "LPAR[(] OPERATOR[+] RPAR[)]"},
    {u"x+*)"sv, "IDENTIFIER[x] OPERATOR[+] RCOMMENT[*)]"},
    {u"+;;"sv, "OPERATOR[+] KEYSYM[;;]"},
    {u"<*> "sv, "OPERATOR[<*>] WHITESPACE[ ]"},
    // Numbers.
    {u"0x1F 0XfF 0xC 0x"sv, "INTEGER[0x1F] WHITESPACE[ ] INTEGER[0XfF] WHITESPACE[ ] "
                          "INTEGER[0xC] WHITESPACE[ ] INTEGER[0x]"},
    {u"2.5e-3 1. 1e"sv, "FLOAT[2.5e-3] WHITESPACE[ ] FLOAT[1.] WHITESPACE[ ] FLOAT[1e]"},
    {u"1_0"sv, "INTEGER[1] IDENTIFIER[_0]"},
    {u"0o1"sv, "INTEGER[0] IDENTIFIER[o1]"},
    // White space and characters of several units.
    {u"\r\n\t\r\n"sv, "WHITESPACE[\\r\\n] WHITESPACE[\\t] WHITESPACE[\\r\\n]"},
    {u"\u00a7\u20ac\f\u00a0"sv, "UNKNOWN[\u00a7] UNKNOWN[\u20ac] UNKNOWN[\f] UNKNOWN[\u00a0]"},
    {u"a\0b"sv, "IDENTIFIER[a] UNKNOWN[\\0] IDENTIFIER[b]"},
    {u"\\ \\"sv, "OPERATOR[\\] WHITESPACE[ ] OPERATOR[\\]"},
    // Mended: a backslash takes exactly the character after it, so every
    // string literal shows two STRING tokens.
    {u"\"\\\\\\\"\""sv, "STRING[\"] KEYSYM[\\\\] UNKNOWN[\\\"] STRING[\"]"},
    {u"\"\\n\\\"\""sv, "STRING[\"] KEYSYM[\\n] UNKNOWN[\\\"] STRING[\"]"},
    {u"\"\\\\\"\\ "sv, "STRING[\"] KEYSYM[\\\\] STRING[\"] OPERATOR[\\] WHITESPACE[ ]"},
    {u"\"\\na\""sv, "STRING[\"] KEYSYM[\\n] IDENTIFIER[a] STRING[\"]"},
    // Mended: '\"' is a character literal whose quote opens no string.
    {u"'\\\"' "sv, "CHAR['\\\"'] WHITESPACE[ ]"},
    {u"\"'\\\"x\""sv, "STRING[\"] KEYSYM['\\\"] IDENTIFIER[x] STRING[\"]"},
    // Mended: quotes and brackets carrying combining marks keep their role.
    {u"\"\u0301a\" (\u0301* *\u0301)"sv,
     "STRING[\"\u0301] IDENTIFIER[a] STRING[\"] WHITESPACE[ ] LCOMMENT[(\u0301*] WHITESPACE[ ] "
     "RCOMMENT[*\u0301)]"},
    {u"e\u0301 +\u0301"sv, "IDENTIFIER[e\u0301] WHITESPACE[ ] UNKNOWN[+\u0301]"},
    // Quoted strings: the delimiters are STRING tokens, and inside nothing
    // but blanks, runs and a "|" that does not close is told apart.
    {u"let q = {|x;;y|};;"sv,
     "LET[let] WHITESPACE[ ] IDENTIFIER[q] WHITESPACE[ ] OPERATOR[=] WHITESPACE[ ] STRING[{|] "
     "UNKNOWN[x;;y] STRING[|}] KEYSYM[;;]"},
    {u"{|\"(* *)\\|}"sv, "STRING[{|] UNKNOWN[\"(*] WHITESPACE[ ] UNKNOWN[*)\\] STRING[|}]"},
    {u"{id|a|}b|ib}|id}x"sv,
     "STRING[{id|] UNKNOWN[a] UNKNOWN[|] UNKNOWN[}b] UNKNOWN[|] UNKNOWN[ib}] STRING[|id}] IDENTIFIER[x]"},
    {u"{a_z|\n|a_z}"sv, "STRING[{a_z|] WHITESPACE[\\n] STRING[|a_z}]"},
    {u"{||}{|}"sv, "STRING[{|] STRING[|}] STRING[{|] UNKNOWN[}]"},
    {u"{|+|}"sv, "STRING[{|] UNKNOWN[+] STRING[|}]"},
    // Not an opening: an id with a capital or a digit, a blank before the
    // bar, "{<"; inside a string "{|" is text.
    {u"{A|"sv, "LBRACE[{] IDENTIFIER[A] KEYSYM[|]"},
    {u"{a1|"sv, "LBRACE[{] IDENTIFIER[a1] KEYSYM[|]"},
    {u"{ |x"sv, "LBRACE[{] WHITESPACE[ ] KEYSYM[|] IDENTIFIER[x]"},
    {u"{<|"sv, "LOBJECT[{<] KEYSYM[|]"},
    {u"\"{|\" \"|}\""sv,
     "STRING[\"] LBRACE[{] KEYSYM[|] STRING[\"] WHITESPACE[ ] STRING[\"] KEYSYM[|] RBRACE[}] STRING[\"]"},
    // In a comment a quoted string is a string, as OCaml has it.
    {u"(* {|*)|} *)"sv,
     "LCOMMENT[(*] WHITESPACE[ ] STRING[{|] UNKNOWN[*)] STRING[|}] WHITESPACE[ ] RCOMMENT[*)]"},
    // A character literal of "{" opens nothing.
    {u"'{'|}"sv, "CHAR['{'] KEYSYM[|] RBRACE[}]"},
    // Combining marks: a marked "{" or inner "|" is no delimiter; the last
    // "|" of the opening and the "}" of the closing may carry one.
    {u"{\u0301|"sv, "LBRACE[{\u0301] KEYSYM[|]"},
    {u"{|\u0301a|\u0301}|}\u0301"sv, "STRING[{|\u0301] UNKNOWN[a|\u0301}] STRING[|}\u0301]"},
    {u"{|a \u0301b\n\u0301|}"sv, "STRING[{|] UNKNOWN[a] UNKNOWN[ \u0301b] WHITESPACE[\\n] UNKNOWN[\u0301] STRING[|}]"},
};

TEST(ColouringLexer, Table)
{
    for (const DumpCase& c : kColouringCases) {
        SCOPED_TRACE(lextest::visible(qs(c.input)));
        EXPECT_EQ(dumpColouring(qs(c.input)), c.expected);
    }
}

TEST(ColouringLexer, ReportsTheStringStateAfterEachToken)
{
    const auto tokens = colouringTokens(qs(u"\"a\" {xy|\"|xy} {|b|}"));
    std::vector<int64_t> states;
    for (const auto& t : tokens)
        states.push_back(t.str);
    const int64_t xy = stringStateCode({ColouringStringState::InQuotedString, qs(u"xy")});
    const int64_t empty = stringStateCode({ColouringStringState::InQuotedString, QString()});
    EXPECT_GE(xy, 2);
    EXPECT_GE(empty, 2);
    EXPECT_EQ(states, (std::vector<int64_t>{1, 1, 0, 0, xy, xy, 0, 0, empty, empty, 0}));
    // (Unless another test of this process has given out every code.)
    if (xy != kUnnamedQuotedString) {
        EXPECT_NE(xy, empty);
        EXPECT_EQ(stringStateOfCode(xy), (ColouringStringState{ColouringStringState::InQuotedString, qs(u"xy")}));
    }
    EXPECT_EQ(stringCodeOpenedBy(u"{xy|"), xy);
    EXPECT_EQ(stringCodeOpenedBy(u"\""), 1);
}

TEST(ColouringLexer, ResumesInTheStateItIsGiven)
{
    // The second half of a quoted string, lexed on its own.
    scanString = qs(u"a\" (* |q} x");
    yy_scan_string();
    yy_resume_in({ColouringStringState::InQuotedString, qs(u"q")});
    std::vector<int> kinds;
    while (const int kind = yylex())
        kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<int>{UNKNOWN, WHITESPACE, UNKNOWN, WHITESPACE, STRING, WHITESPACE, IDENTIFIER}));
    EXPECT_EQ(yy_string_state(), ColouringStringState());
    // A new scan starts outside strings again.
    scanString = qs(u"|q}");
    yy_scan_string();
    EXPECT_EQ(yylex(), KEYSYM);
}

TEST(ColouringLexer, DelimiterCodesStayWithinTheirRange)
{
    // Far more ids than there are codes: each keeps one code, and the ids
    // past the last code share the unnamed one, which names no state.
    std::vector<int64_t> codes;
    for (int i = 0; i < 300; ++i) {
        QString id;
        for (int n = i; n > 0 || id.isEmpty(); n /= 26)
            id += QChar(u'a' + n % 26);
        id += QStringLiteral("_many");
        const int64_t code = stringStateCode({ColouringStringState::InQuotedString, id});
        EXPECT_GE(code, 2);
        EXPECT_LE(code, kUnnamedQuotedString);
        EXPECT_EQ(stringStateCode({ColouringStringState::InQuotedString, id}), code);
        if (code != kUnnamedQuotedString) {
            EXPECT_EQ(stringStateOfCode(code)->delimiter, id);
        }
        codes.push_back(code);
    }
    EXPECT_EQ(codes.back(), kUnnamedQuotedString);
    EXPECT_FALSE(stringStateOfCode(kUnnamedQuotedString).has_value());
}

TEST(ColouringLexer, BracketingKeywordsHaveTheirOwnKinds)
{
    const auto tokens = colouringTokens(qs(u"begin end do done if then else in let"));
    std::vector<int> kinds;
    for (const auto& t : tokens)
        if (t.kind != WHITESPACE)
            kinds.push_back(t.kind);
    EXPECT_EQ(kinds, (std::vector<int>{BEGIN, END, DO, DONE, IF, THEN, ELSE, IN, LET}));
}

TEST(ColouringLexer, CountsUserPerceivedCharacters)
{
    // CR LF, a letter with a combining mark and a character outside the BMP
    // each count one.
    const QString text = qs(u"a\r\ne\u0301x \U0001F600y");
    const auto tokens = colouringTokens(text);
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[1].kind, WHITESPACE);
    EXPECT_EQ(tokens[1].begin, 1);
    EXPECT_EQ(tokens[1].length, 1);
    EXPECT_EQ(tokens[2].begin, 2);
    EXPECT_EQ(tokens[2].length, 2);  // "e\u0301x"
    EXPECT_EQ(tokens[4].kind, UNKNOWN);
    EXPECT_EQ(tokens[4].length, 1);
    EXPECT_EQ(tokens[5].begin, 6);
    EXPECT_EQ(scanUtf16Offset(6), 9);
    EXPECT_EQ(scanUtf16Offset(7), text.size());
}

TEST(ColouringLexer, ScanProtocol)
{
    scanString = qs(u"a b");
    yy_scan_string();
    EXPECT_EQ(scanString, qs(u"a b\0"sv));
    EXPECT_EQ(tokenBegin, 0);
    EXPECT_EQ(tokenLength, 0);
    EXPECT_EQ(yylex(), IDENTIFIER);
    EXPECT_EQ(yylex(), WHITESPACE);
    EXPECT_EQ(yylex(), IDENTIFIER);
    EXPECT_EQ(tokenBegin, 2);
    EXPECT_EQ(tokenLength, 1);
    EXPECT_EQ(yylex(), 0);
    // The end empties scanString and keeps the last token's place.
    EXPECT_TRUE(scanString.isEmpty());
    EXPECT_EQ(tokenBegin, 2);
    EXPECT_EQ(tokenLength, 1);
    EXPECT_EQ(yylex(), 0);
    EXPECT_EQ(yylex(), 0);
    // The scan's characters stay readable after scanString was emptied.
    EXPECT_EQ(scanText(0, 3), qs(u"a b"));
    EXPECT_EQ(scanUtf16Offset(3), 3);
}

} // namespace
