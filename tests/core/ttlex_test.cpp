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
    return lextest::dumpIndenter(ocamlTokens(qs(text)));
}

// Input, then {breaks}KIND[text]LT per token (L, T: the spacing flags) and $
// for the end token.
const DumpCase kOCamlCases[] = {
    {u""sv, "$"},
    {u"   "sv, "$"},
    {u"x\n\n"sv, "LOWERCASE_IDENT[x]11 {2}$"},
    {u"a\r\nb"sv, "LOWERCASE_IDENT[a]11 {1}LOWERCASE_IDENT[b]11 $"},
    // Words.
    {u"method! x val! y inherit! z let!"sv,
     "METHOD[method!]11 LOWERCASE_IDENT[x]11 VAL[val!]11 LOWERCASE_IDENT[y]11 "
     "INHERIT[inherit!]11 LOWERCASE_IDENT[z]11 LET[let]11 PREFIX_SYMBOL[!]10 $"},
    {u"Some _x x' _ true false private not where mod"sv,
     "CAPITALIZED_IDENT[Some]11 LOWERCASE_IDENT[_x]11 LOWERCASE_IDENT[x']11 OTHER[_]11 "
     "BOOLVALUE[true]11 BOOLVALUE[false]11 PRIVATE[private]11 LOWERCASE_IDENT[not]11 "
     "LOWERCASE_IDENT[where]11 INFIX_SYMBOL[mod]11 $"},
    {u"downto to lnot lazy assert \u00c9t\u00e9 \u00e9t\u00e9"sv,
     "DOWNTO[downto]11 TO[to]11 INFIX_SYMBOL[lnot]11 LAZY[lazy]11 ASSERT[assert]11 "
     "CAPITALIZED_IDENT[\u00c9t\u00e9]11 LOWERCASE_IDENT[\u00e9t\u00e9]11 $"},
    {u"and as begin class constraint do done else end exception external for fun function "
     u"functor if in include initializer let match module mutable new object of open or "
     u"parser rec sig struct then try type val virtual when while with"sv,
     "AND[and]11 AS[as]11 BEGIN[begin]11 CLASS[class]11 CONSTRAINT[constraint]11 DO[do]11 "
     "DONE[done]11 ELSE[else]11 END[end]11 EXCEPTION[exception]11 EXTERNAL[external]11 "
     "FOR[for]11 FUN[fun]11 FUNCTION[function]11 FUNCTOR[functor]11 IF[if]11 IN[in]11 "
     "INCLUDE[include]11 INITIALIZER[initializer]11 LET[let]11 MATCH[match]11 MODULE[module]11 "
     "MUTABLE[mutable]11 NEW[new]11 OBJECT[object]11 OF[of]11 OPEN[open]11 INFIX_SYMBOL[or]11 "
     "PARSER[parser]11 REC[rec]11 SIG[sig]11 STRUCT[struct]11 THEN[then]11 TRY[try]11 "
     "TYPE[type]11 VAL[val]11 VIRTUAL[virtual]11 WHEN[when]11 WHILE[while]11 WITH[with]11 $"},
    // Unit, empty list and the bracket pairs.
    {u"() ( ) (\n) [ ] [x]"sv,
     "UNIT[()]11 UNIT[( )]11 UNIT[(\\n)]11 EMPTYLIST[[ ]]11 LBRACKET[[]10 LOWERCASE_IDENT[x]11 "
     "RBRACKET[]]01 $"},
    {u"[| |] {< >} [> [< >] { }"sv,
     "LLIST[[|]11 RLIST[|]]11 LOBJECT[{<]11 ROBJECT[>}]11 LBRACKETSUP[[>]11 LSTREAM[[<]11 "
     "RSTREAM[>]]11 LBRACE[{]10 RBRACE[}]01 $"},
    // Prefix and infix symbols.
    {u"!= !x !! !== ~- ?x ~x"sv,
     "INFIX_SYMBOL[!=]11 PREFIX_SYMBOL[!]10 LOWERCASE_IDENT[x]11 PREFIX_SYMBOL[!!]10 "
     "PREFIX_SYMBOL[!==]10 PREFIX_SYMBOL[~-]10 PREFIX_SYMBOL[?]10 LOWERCASE_IDENT[x]11 "
     "PREFIX_SYMBOL[~]10 LOWERCASE_IDENT[x]11 $"},
    {u"(!*) !;;"sv, "LPAR[(]10 PREFIX_SYMBOL[!*]10 RPAR[)]01 PREFIX_SYMBOL[!;;]10 $"},
    {u"= == | -> ->> := :> :: : <- <-- *)"sv,
     "INFIX_SYMBOL[=]11 INFIX_SYMBOL[==]11 INFIX_SYMBOL[|]11 RIGHTARROW[->]11 "
     "INFIX_SYMBOL[->>]11 INFIX_SYMBOL[:=]11 COLONSUP[:>]11 COLONCOLON[::]11 COLON[:]01 "
     "LEFTARROW[<-]11 INFIX_SYMBOL[<--]11 OTHER[*)]11 $"},
    {u"; ;; , . .. .( # \\\" \\ @ ^ $ % & + / *"sv,
     "SEMICOLON[;]01 ENDMARK[;;]00 COMMA[,]01 DOT[.]00 DOTDOT[..]00 DOT[.]00 LPAR[(]10 "
     "SHARP[#]00 OTHER[\\\"]11 OTHER[\\]11 INFIX_SYMBOL[@]11 INFIX_SYMBOL[^]11 "
     "INFIX_SYMBOL[$]11 INFIX_SYMBOL[%]11 INFIX_SYMBOL[&]11 INFIX_SYMBOL[+]11 "
     "INFIX_SYMBOL[/]11 INFIX_SYMBOL[*]11 $"},
    // Literals.
    {u"12 1.5 1e5 1. 0xFF 1.5e-3"sv,
     "INTEGER[12]11 FLOAT[1.5]11 FLOAT[1e5]11 FLOAT[1.]11 OTHER[0xFF]11 FLOAT[1.5e-3]11 $"},
    {u"'a' 'abc `Abc '\\n' '\\q'"sv,
     "CHAR['a']11 QUOTE[']11 LOWERCASE_IDENT[abc]11 BACKQUOTE[`]10 CAPITALIZED_IDENT[Abc]11 "
     "CHAR['\\n']11 OTHER['\\]00 LOWERCASE_IDENT[q']11 $"},
    {u"x '"sv, "LOWERCASE_IDENT[x]11 OTHER[']00 $"},
    {u"\"a\\\"b\" \"ab"sv, "STRING[\"a\\\"b\"]11 OTHER[\"ab]10 $"},
    {u"(* a (* b *) *) (* c"sv, "COMMENT[(* a (* b *) *)]11 OTHER[(* c]10 $"},
    {u"\f\u00a7"sv, "OTHER[\f]11 OTHER[\u00a7]11 $"},
    // Mended: an operator run may take the text's last character.
    {u"x <>"sv, "LOWERCASE_IDENT[x]11 INFIX_SYMBOL[<>]11 $"},
    {u"x >="sv, "LOWERCASE_IDENT[x]11 INFIX_SYMBOL[>=]11 $"},
    {u"x ||"sv, "LOWERCASE_IDENT[x]11 INFIX_SYMBOL[||]11 $"},
    {u"x |>"sv, "LOWERCASE_IDENT[x]11 INFIX_SYMBOL[|>]11 $"},
    // Mended: a run goes on up to a ")", so an operator named in parentheses
    // stays whole; only "*)" is kept apart.
    {u"(<>) (++) (+*)"sv,
     "LPAR[(]10 INFIX_SYMBOL[<>]11 RPAR[)]01 LPAR[(]10 INFIX_SYMBOL[++]11 RPAR[)]01 LPAR[(]10 INFIX_SYMBOL[+]11 OTHER[*)]11 $"},
    // Mended: strings inside comments are skipped.
    {u"(* \"*)\" *) \"a  b\""sv, "COMMENT[(* \"*)\" *)]11 STRING[\"a  b\"]11 $"},
    {u"(* it's '\"' *) x"sv, "COMMENT[(* it's '\"' *)]11 LOWERCASE_IDENT[x]11 $"},
    {u"(* \" *) x"sv, "COMMENT[(* \" *)]11 LOWERCASE_IDENT[x]11 $"},
    // Mended: quotes and brackets with combining marks keep their role.
    {u"\"\u0301a  b\" [\u0301 ]"sv, "STRING[\"\u0301a  b\"]11 EMPTYLIST[[\u0301 ]]11 $"},
    {u"'\u00e9\u0301'"sv, "CHAR['\u00e9\u0301']11 $"},
    // Mended: '\"' and '\ ' are character literals.
    {u"'\\\"' \"a  b\" '\\ '"sv, "CHAR['\\\"']11 STRING[\"a  b\"]11 CHAR['\\ ']11 $"},
    // Mended: a number is one token whatever its digit groups, base or suffix.
    {u"1_000 1L 2l 3n 1_0.5_0e1_0 0x7FFF_FFFF 0o17 0B101 0xFFL"sv,
     "INTEGER[1_000]11 INTEGER[1L]11 INTEGER[2l]11 INTEGER[3n]11 FLOAT[1_0.5_0e1_0]11 "
     "OTHER[0x7FFF_FFFF]11 OTHER[0o17]11 OTHER[0B101]11 OTHER[0xFFL]11 $"},
    // Mended: a literal's suffix letter (for preprocessors) belongs to it.
    {u"0 0x 1.5L 0x1.8p+1 0x1p-2 1.2g 12z 0xFFg"sv,
     "INTEGER[0]11 OTHER[0x]11 FLOAT[1.5L]11 OTHER[0x1.8p+1]11 OTHER[0x1p-2]11 FLOAT[1.2g]11 "
     "INTEGER[12z]11 OTHER[0xFFg]11 $"},
    // Mended: a binding operator is one token; a quoted string is one STRING
    // whatever it holds.
    {u"let* x and+ y let|z let (and)"sv,
     "OTHER[let*]11 LOWERCASE_IDENT[x]11 OTHER[and+]11 LOWERCASE_IDENT[y]11 OTHER[let|]11 "
     "LOWERCASE_IDENT[z]11 LET[let]11 LPAR[(]10 AND[and]11 RPAR[)]01 $"},
    {u"{|x;;y|} {id|a|}b|id} {A|} {x = 1} (* {|*)|} *) {a| open"sv,
     "STRING[{|x;;y|}]11 STRING[{id|a|}b|id}]11 LBRACE[{]10 CAPITALIZED_IDENT[A]11 "
     "INFIX_SYMBOL[|]11 RBRACE[}]01 LBRACE[{]10 LOWERCASE_IDENT[x]11 INFIX_SYMBOL[=]11 "
     "INTEGER[1]11 RBRACE[}]01 COMMENT[(* {|*)|} *)]11 OTHER[{a| open]10 $"},
};

TEST(OCamlLexer, Table)
{
    for (const DumpCase& c : kOCamlCases) {
        SCOPED_TRACE(lextest::visible(qs(c.input)));
        EXPECT_EQ(dump(c.input), c.expected);
    }
}

TEST(OCamlLexer, ScanProtocol)
{
    scanString = qs(u"let x = 1\n\n");
    tt_scan_string();
    EXPECT_EQ(token_begin, 0);
    EXPECT_EQ(newlineCount, 0);
    std::vector<int> kinds;
    while (const int kind = ttlex())
        kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<int>{LET, LOWERCASE_IDENT, INFIX_SYMBOL, INTEGER}));
    EXPECT_EQ(token_begin, 11);
    EXPECT_EQ(token_end, 11);
    EXPECT_EQ(newlineCount, 2);
    EXPECT_EQ(ttlex(), 0);
    EXPECT_EQ(token_begin, 11);
    EXPECT_EQ(scanText(0, 3), qs(u"let"));
}

TEST(OCamlLexer, EachLexerKeepsItsOwnCursor)
{
    // A scan prepared for one lexer does not move another lexer's cursor;
    // the position helpers answer for the scan prepared last.
    scanString = qs(u"a b");
    tt_scan_string();
    EXPECT_EQ(ttlex(), LOWERCASE_IDENT);
    scanString = qs(u"(* c *)");
    zz_scan_string();
    EXPECT_EQ(zzlex(), COMMENT);
    EXPECT_EQ(ttlex(), LOWERCASE_IDENT);
    EXPECT_EQ(token_begin, 2);
    EXPECT_EQ(ttlex(), 0);
    EXPECT_EQ(scanText(0, 2), qs(u"(*"));
}

} // namespace
