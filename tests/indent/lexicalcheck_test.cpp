// The compiler's reading of a text, by which the indenters judge their
// output: the token cuts where blanks decide them.
#include "indent/lexicalcheck.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using tw::indent::Dialect;

// The tokens' texts, separated by "¦".
std::string cuts(const char* text, Dialect d = Dialect::OCaml)
{
    const QString s = QString::fromUtf8(text);
    QStringList parts;
    for (const tw::indent::LexicalToken& t : tw::indent::lexicalTokens(s, d))
        parts << s.mid(t.begin, t.end - t.begin);
    return parts.join(u'\u00a6').toStdString();
}

struct CutCase {
    const char* text;
    const char* expected;
};

const CutCase kCuts[] = {
    // Labels, and a name with a constraint after it.
    {"f ~x:1 ?y:z ~x : int ?x", "f¦~x:¦1¦?y:¦z¦~¦x¦:¦int¦?¦x"},
    {"~- ?| !x !== a#b ##", "~-¦?|¦!¦x¦!==¦a¦#¦b¦##"},
    // Operator runs take every symbol character; ":" and "." do not start one.
    {"x ==-1 a|>b <- -> := :: :> :=> ||]", "x¦==-¦1¦a¦|>¦b¦<-¦->¦:=¦::¦:>¦:=¦>¦||¦]"},
    {"[| |] [< >] {< >} [> ] [@@ a] [%e]", "[|¦|]¦[<¦>]¦{<¦>}¦[>¦]¦[@@¦a¦]¦[%¦e¦]"},
    // Binding operators; "let" alone before a bracket.
    {"let* x and+ y let|z let(x) letx", "let*¦x¦and+¦y¦let|¦z¦let¦(¦x¦)¦letx"},
    // Index operators keep their bracket; ".." and ".~" are tokens.
    {"a.(i) s.[0] b.{j} m.?(k) a.%{x} 'a.?x: .. .~", "a¦.(¦i¦)¦s¦.[¦0¦]¦b¦.{¦j¦}¦m¦.?(¦k¦)¦a¦.%{¦x¦}¦'¦a¦.?¦x¦:¦..¦.~"},
    // Numbers with grouping, bases, exponents and a suffix letter.
    {"1_000 0x1F 0o17 0b101 1.5e-3 1e 1.2g 12z 0xFFl 1.", "1_000¦0x1F¦0o17¦0b101¦1.5e-3¦1e¦1.2g¦12z¦0xFFl¦1."},
    // Name characters after a number make one (invalid) literal with it.
    {"1do 0c 12zz 0x1p 0b2 1.x", "1do¦0c¦12zz¦0x1p¦0b2¦1.x"},
    // Strings, quoted strings, character literals and comments.
    {"\"a\\\"b\" {|x;;y|} {id|a|}b|id} {%ext|q|} {x = 1}", "\"a\\\"b\"¦{|x;;y|}¦{id|a|}b|id}¦{%ext|q|}¦{¦x¦=¦1¦}"},
    {"'a' '\\n' '\\065' '\\x41' 'a x'", "'a'¦'\\n'¦'\\065'¦'\\x41'¦'¦a¦x'"},
    {"'' ''a' 'a'", "''¦''¦a'¦'a'"},
    {"(* a (* b *) \"*)\" {|*)|} '\"' *) x (*) *) ( * )", "(* a (* b *) \"*)\" {|*)|} '\"' *)¦x¦(*) *)¦(¦*¦)"},
    {";; ; ;;; x;y", ";;¦;¦;;¦;¦x¦;¦y"},
    // A bracket that opens a longer token is not an index operator's.
    {"M.(*c*) a.[|x|] b.{|s|} m.?(*c*) M.( * )", "M¦.¦(*c*)¦a¦.¦[|¦x¦|]¦b¦.¦{|s|}¦m¦.?¦(*c*)¦M¦.(¦*¦)"},
    // Two quotes in a comment open no character literal: the string opens.
    {"(* ''\"*)\" *) x (* é'\"' *) y", "(* ''\"*)\" *)¦x¦(* é'\"' *)¦y"},
    // Latin-1 label names.
    {"~é: ~é : ?ß: ~É:", "~é:¦~¦é¦:¦?ß:¦~¦É¦:"},
    {"(* open", "(* open"},
};

TEST(LexicalCheck, CutsWhereTheCompilerCuts)
{
    for (const CutCase& c : kCuts)
        EXPECT_EQ(cuts(c.text), c.expected) << c.text;
}

TEST(LexicalCheck, CamlLightReadsBackquotedCharacters)
{
    EXPECT_EQ(cuts("`a` `\\n` `A", Dialect::CamlLight), "`a`¦`\\n`¦`¦A");
    EXPECT_EQ(cuts("`a` `A"), "`¦a¦`¦`¦A");
}

TEST(LexicalCheck, SameTokensIgnoresOnlyBlanks)
{
    using tw::indent::sameLexicalTokens;
    EXPECT_TRUE(sameLexicalTokens(u"let  x =\r\n\t1", u"let x =\n  1", Dialect::OCaml));
    EXPECT_TRUE(sameLexicalTokens(u"f ( )", u"f ()", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"f ~x : int", u"f ~x: int", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"x ==-1", u"x = = - 1", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"M.( * )", u"M.(* )", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"to 1 do", u"to 1do", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"f ~é : int", u"f ~é: int", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"(* a  b *)", u"(* a b *)", Dialect::OCaml));
    EXPECT_FALSE(sameLexicalTokens(u"a b", u"a b c", Dialect::OCaml));
}

TEST(LexicalCheck, JoinsCleanly)
{
    struct Join {
        const char16_t* left;
        const char16_t* right;
        bool clean;
    };
    const Join joins[] = {
        {u"f", u"(", true},    {u")", u"x", true},    {u"~x", u":", false}, {u"x", u":", true},
        {u".", u"?", false},   {u"'a.", u"?", false}, {u";", u";;", false}, {u">", u"}", false},
        {u"1.2", u"g", false}, {u"let", u"*", false}, {u"(", u"*", false},  {u"*", u")", true},
        {u"'", u"a'", false},  {u"a", u"b", false},   {u"\"s\"", u".", true}, {u"=", u"..", false},
    };
    for (const Join& j : joins)
        EXPECT_EQ(tw::indent::joinsCleanly(j.left, j.right, Dialect::OCaml), j.clean)
            << QString::fromUtf16(j.left).toStdString() << " " << QString::fromUtf16(j.right).toStdString();
}

TEST(LexicalCheck, TokenInteriorAnswersInOrder)
{
    // "f~x:1" is "f" "~x:" "1", then a comment from offset 6.
    tw::indent::TokenInteriorCheck check(u"f~x:1 (* c *)", Dialect::OCaml);
    const bool expected[] = {false, false, true, true, false, false, false, true, true};
    for (qsizetype offset = 0; offset < 9; ++offset)
        EXPECT_EQ(check.inside(offset), expected[offset]) << offset;
}

} // namespace
