#include "core/lexers.h"
#include "core/scanstate.h"
#include "core/tokens.h"
#include "lexer_dump.h"

#include <gtest/gtest.h>

using lextest::DumpCase;
using lextest::qs;
using namespace std::literals;

namespace {

std::string dump(std::u16string_view text)
{
    return lextest::dumpIndenter(camlLightTokens(qs(text)));
}

// Input, then {breaks}KIND[text]LT per token (L, T: the spacing flags) and $
// for the end token.
const DumpCase kCamlLightCases[] = {
    {u""sv, "$"},
    {u"\n\n"sv, "{2}$"},
    {u"a\r\nb a\rb a\r\n\nb"sv,
     "IDENTIFIER[a]11 {1}IDENTIFIER[b]11 IDENTIFIER[a]11 {1}IDENTIFIER[b]11 IDENTIFIER[a]11 "
     "{2}IDENTIFIER[b]11 $"},
    {u"x \n"sv, "IDENTIFIER[x]11 {1}$"},
    // Comments and strings are single tokens.
    {u"(*a(*b*)c*)d"sv, "COMMENT[(*a(*b*)c*)]11 IDENTIFIER[d]11 $"},
    {u"(*(*x*)"sv, "OTHER[(*(*x*)]10 $"},
    {u"(* a\n b *)"sv, "COMMENT[(* a\\n b *)]11 $"},
    {u"\"a\\\"b\" \"a\\\\\" x"sv, "STRING[\"a\\\"b\"]11 STRING[\"a\\\\\"]11 IDENTIFIER[x]11 $"},
    {u"\"\" \"ab"sv, "STRING[\"\"]11 OTHER[\"ab]10 $"},
    {u"\"a\nb\" c"sv, "STRING[\"a\\nb\"]11 IDENTIFIER[c]11 $"},
    // Unit-like pairs and brackets.
    {u"() ( ) (\n) (x)"sv,
     "OTHER[()]11 OTHER[( )]11 OTHER[(\\n)]11 LPAR[(]10 IDENTIFIER[x]11 RPAR[)]01 $"},
    {u"(\r\n)"sv, "LPAR[(]10 {1}RPAR[)]01 $"},
    {u"[ ] [| |] [< >] { }"sv,
     "LPAR[[]10 RPAR[]]01 LPAR[[|]10 RPAR[|]]01 LSTREAM[[<]10 RSTREAM[>]]01 LBRACE[{]10 "
     "RBRACE[}]01 $"},
    // Character literals.
    {u"'a x"sv, "OTHER[']11 IDENTIFIER[a]11 IDENTIFIER[x]11 $"},
    {u"'\\n' 'a' '\\123' '\\x4f' '\\''"sv,
     "OTHER['\\n']11 OTHER['a']11 OTHER['\\123']11 OTHER['\\x4f']11 OTHER['\\'']11 $"},
    {u"'\\q'"sv, "OTHER['\\]00 IDENTIFIER[q']11 $"},
    {u"'"sv, "OTHER[']00 $"},
    {u"`a`"sv, "OTHER[`a`]11 $"},
    // Words and keywords.
    {u"_ _x x' downto to mod not where match"sv,
     "OTHER[_]11 IDENTIFIER[_x]11 IDENTIFIER[x']11 TO[downto]11 TO[to]11 OTHER[mod]11 "
     "OTHER[not]11 WHERE[where]11 MATCH[match]11 $"},
    {u"and begin do done else end for fun function if in let mutable of parser rec then try "
     u"type while with value"sv,
     "AND[and]11 BEGIN[begin]11 DO[do]11 DONE[done]11 ELSE[else]11 END[end]11 FOR[for]11 "
     "FUN[fun]11 FUNCTION[function]11 IF[if]11 IN[in]11 LET[let]11 MUTABLE[mutable]11 OF[of]11 "
     "PARSER[parser]11 REC[rec]11 THEN[then]11 TRY[try]11 TYPE[type]11 WHILE[while]11 "
     "WITH[with]11 IDENTIFIER[value]11 $"},
    {u"asr land lnot lor lsl lsr lxor or"sv,
     "OTHER[asr]11 OTHER[land]11 OTHER[lnot]11 OTHER[lor]11 OTHER[lsl]11 OTHER[lsr]11 "
     "OTHER[lxor]11 OTHER[or]11 $"},
    // Symbols.
    {u"; ;; : :: := -> # , . .( ! <- | \\\" \\ *)"sv,
     "SEMICOLON[;]01 ENDMARK[;;]00 COLON[:]01 OTHER[::]11 OTHER[:=]11 RIGHTARROW[->]11 "
     "SHARP[#]10 OTHER[,]01 OTHER[.]00 DOTPAR[.(]00 OTHER[!]10 OTHER[<-]11 VERTICALBAR[|]11 "
     "OTHER[\\\"]11 OTHER[\\]11 OTHER[*)]11 $"},
    // Mended: an operator run after "=" stays whole, so re-spacing cannot
    // turn "x ==-1" into "x = = - 1".
    {u"= == ==> ?"sv, "EQUAL[=]11 EQUALEQUAL[==]11 OTHER[==>]11 OTHER[?]11 $"},
    {u"x ==-1 y =-1 z =|"sv,
     "IDENTIFIER[x]11 OTHER[==-]11 OTHER[1]11 IDENTIFIER[y]11 OTHER[=-]11 OTHER[1]11 "
     "IDENTIFIER[z]11 OTHER[=|]11 $"},
    // Mended, for OCaml text: labels, "..", binding operators, quoted
    // strings and suffixed literals keep their tokens whole.
    {u"?dir: ~x:1 ~x ?y ~- exn = .. < .. >"sv,
     "OTHER[?dir:]11 OTHER[~x:]11 OTHER[1]11 OTHER[~]10 IDENTIFIER[x]11 OTHER[?]10 "
     "IDENTIFIER[y]11 OTHER[~]11 OTHER[-]11 IDENTIFIER[exn]11 EQUAL[=]11 OTHER[..]11 "
     "OTHER[<]11 OTHER[..]11 OTHER[>]11 $"},
    {u"let* x and+ y {|a;;b|} {id|\"|id} 12z 1.5g"sv,
     "OTHER[let*]11 IDENTIFIER[x]11 OTHER[and+]11 IDENTIFIER[y]11 STRING[{|a;;b|}]11 "
     "STRING[{id|\"|id}]11 OTHER[12z]11 OTHER[1.5g]11 $"},
    {u"x += y"sv, "IDENTIFIER[x]11 OTHER[+=]11 IDENTIFIER[y]11 $"},
    {u"->> "sv, "OTHER[->>]11 $"},
    {u"+*) +;; |> "sv, "OTHER[+]11 OTHER[*)]11 OTHER[+]11 ENDMARK[;;]00 OTHER[|>]11 $"},
    // Numbers.
    {u"1.5e-3 0x1F 12 1. 1e"sv, "OTHER[1.5e-3]11 OTHER[0x1F]11 OTHER[12]11 OTHER[1.]11 OTHER[1e]11 $"},
    // Characters no form names.
    {u"\f \u00a0 \u00a7"sv, "OTHER[\f]11 OTHER[\u00a0]11 OTHER[\u00a7]11 $"},
    {u"a\0b"sv, "IDENTIFIER[a]11 OTHER[\\0]11 IDENTIFIER[b]11 $"},
    // Mended: an operator run may take the text's last character, so a
    // re-spaced "<>" stays "<>".
    {u"x <>"sv, "IDENTIFIER[x]11 OTHER[<>]11 $"},
    {u"x >="sv, "IDENTIFIER[x]11 OTHER[>=]11 $"},
    {u"x ||"sv, "IDENTIFIER[x]11 OTHER[||]11 $"},
    {u"x +="sv, "IDENTIFIER[x]11 OTHER[+=]11 $"},
    {u"->>"sv, "OTHER[->>]11 $"},
    // Mended: a run goes on up to a ")", so an operator named in parentheses
    // stays whole; only "*)" is kept apart.
    {u"(<>) (@@) (+*)"sv, "LPAR[(]10 OTHER[<>]11 RPAR[)]01 LPAR[(]10 OTHER[@@]11 RPAR[)]01 LPAR[(]10 OTHER[+]11 OTHER[*)]11 $"},
    // Mended: strings inside comments are skipped, so their "*)" ends nothing.
    {u"(* \"*)\" *) \"a  b\""sv, "COMMENT[(* \"*)\" *)]11 STRING[\"a  b\"]11 $"},
    {u"(* '\"' don't '\\\"' *) x"sv, "COMMENT[(* '\"' don't '\\\"' *)]11 IDENTIFIER[x]11 $"},
    {u"(* a \" b *) x"sv, "COMMENT[(* a \" b *)]11 IDENTIFIER[x]11 $"},
    {u"(* x'\"'*)\" *) y"sv, "COMMENT[(* x'\"'*)\" *)]11 IDENTIFIER[y]11 $"},
    // Mended: quotes and brackets with combining marks keep their role.
    {u"\"\u0301a  b\" (\u0301* x *)"sv,
     "STRING[\"\u0301a  b\"]11 COMMENT[(\u0301* x *)]11 $"},
    // Mended: '\"' and '\ ' are character literals, not a broken escape and a
    // string.
    {u"'\\\"' \"a  b\" '\\ '"sv, "OTHER['\\\"']11 STRING[\"a  b\"]11 OTHER['\\ ']11 $"},
    // Mended: a number is one token whatever its base, digit groups or suffix.
    {u"1_000 0o17 0b101 0x7FFF_FFFF"sv,
     "OTHER[1_000]11 OTHER[0o17]11 OTHER[0b101]11 OTHER[0x7FFF_FFFF]11 $"},
};

TEST(CamlLightLexer, Table)
{
    for (const DumpCase& c : kCamlLightCases) {
        SCOPED_TRACE(lextest::visible(qs(c.input)));
        EXPECT_EQ(dump(c.input), c.expected);
    }
}

TEST(CamlLightLexer, ScanProtocol)
{
    scanString = qs(u"a\n\n");
    zz_scan_string();
    EXPECT_EQ(scanString, qs(u"a\n\n\0"sv));
    EXPECT_EQ(token_begin, 0);
    EXPECT_EQ(newlineCount, 0);
    EXPECT_EQ(zzlex(), IDENTIFIER);
    EXPECT_EQ(token_begin, 0);
    EXPECT_EQ(token_end, 1);
    // The end leaves an empty token on the sentinel and adds the breaks after
    // the last token; newlineCount only ever grows.
    for (int i = 0; i < 3; ++i) {
        leading = trailing = 1;
        EXPECT_EQ(zzlex(), 0);
        EXPECT_EQ(token_begin, 3);
        EXPECT_EQ(token_end, 3);
        EXPECT_EQ(leading, 0);
        EXPECT_EQ(trailing, 0);
        EXPECT_EQ(newlineCount, 2);
    }
    // An indenter scan keeps its text.
    EXPECT_EQ(scanString, qs(u"a\n\n\0"sv));
}

TEST(CamlLightLexer, PositionsCountUserPerceivedCharacters)
{
    const auto tokens = camlLightTokens(qs(u"\u00e9\u0301t\u00e9 \U0001F600 b\r\nc"));
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].text, qs(u"\u00e9\u0301t\u00e9"));
    EXPECT_EQ(tokens[0].end, 3);
    EXPECT_EQ(tokens[1].kind, OTHER);
    EXPECT_EQ(tokens[1].begin, 4);
    EXPECT_EQ(tokens[2].begin, 6);
    EXPECT_EQ(tokens[3].begin, 8);
    EXPECT_EQ(tokens[3].newlineCount, 1);
    EXPECT_EQ(tokens[4].begin, 9);
}

} // namespace
