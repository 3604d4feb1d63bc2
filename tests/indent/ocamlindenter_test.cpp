/*
 * Runs the OCaml indenter over tables of small texts, over generated texts at its limits and over
 * real source files. A table row goes through indent, which hands the text and its Flags to
 * doOCamlIndent; the result must equal the expected text or, where none is given, be absent.
 * Accepted outputs of the tables and of real code then go through expectInvariants, and real code
 * is also given to ocamlc to parse. The tests share nothing but constants, so they can run in any
 * order; those on real code skip themselves when ocamlc is not installed.
 */
#include "indent/twocamlindenter.h"

#include "core/lexers.h"
#include "core/tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace {

// Rows may write the flags in braces in field order, as in {3, true, false}. A tabVal of 2 or 3
// gives that many blanks per level, while 0 gives one tab per level.
struct Flags {
    int tabVal = 2;
    bool in = true;      // "Indent after in"
    bool filter = true;  // "Indent Filter"
};

struct Case {
    const char* name;
    const char* input;
    Flags flags;
    std::optional<const char*> expected;  // nothing: the text is left alone
};

// Parameterised tests print a case by its name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Flags kInOn{2, true, false};
constexpr Flags kInOff{2, false, false};
constexpr Flags kFilterOn{2, false, true};
constexpr Flags kFilterOff{2, false, false};
// A refusal differs from an empty result: the row Empty expects "" back, while
// CommentAloneLeftAlone expects no value at all.
constexpr std::nullopt_t kLeftAlone = std::nullopt;

std::optional<QString> indent(const QString& text, Flags f)
{
    return doOCamlIndent(text, f.tabVal, f.in, f.filter);
}

// The tokens of a text as the indenter lexer sees them; a unit is compared
// by kind only, since it is written "()" whatever blanks it held.
std::vector<std::pair<int, QString>> tokensOf(const QString& text)
{
    std::vector<std::pair<int, QString>> out;
    for (const IndenterToken& t : ocamlTokens(text)) {
        if (t.kind == 0)
            continue;
        out.emplace_back(t.kind, t.kind == UNIT ? QString() : t.text);
    }
    return out;
}

// The two invariants of every accepted text: re-lexing the output gives the
// tokens of the input, and indenting the output changes nothing.
void expectInvariants(const QString& input, const QString& output, Flags f, const std::string& what)
{
    // An EXPECT here lets the stability check run even when the tokens differ. The ASSERT below
    // has to stop, as the line after it reads the value.
    EXPECT_EQ(tokensOf(input), tokensOf(output)) << what << ": tokens changed";
    const std::optional<QString> again = indent(output, f);
    ASSERT_TRUE(again.has_value()) << what << ": output does not indent again";
    EXPECT_EQ(again->toStdString(), output.toStdString()) << what << ": indenting twice differs";
}

class IndentCases : public ::testing::TestWithParam<Case> {};

// All the tables below share this body. Each instantiation adds its own prefix, giving names such
// as Let/IndentCases.GivesExactOutput/RecAnd, so a case name has to be unique within its table
// only.
TEST_P(IndentCases, GivesExactOutput)
{
    const Case& c = GetParam();
    const QString input = QString::fromUtf8(c.input);
    const std::optional<QString> out = indent(input, c.flags);
    if (!c.expected) {
        EXPECT_FALSE(out.has_value()) << "accepted: " << out.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(out.has_value()) << "left alone: " << c.input;
    EXPECT_EQ(out->toStdString(), std::string(*c.expected));
    expectInvariants(input, *out, c.flags, c.name);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The engine: line breaks, blanks, the indentation unit, ";;" and comments.
const Case kEngineCases[] = {
    {"Empty", "", kInOn, ""},
    {"BlanksOnly", "  \n\t\n ", kInOn, ""},
    {"EndmarkAlone", ";;", kInOn, ";;"},
    {"RepeatedEndmarks", ";; ;;\n;;\nlet x = 1;;", kInOn, ";;;;\n;;\nlet x = 1;;"},
    {"BlankLinesStayEmpty", "let x = 1\n   \n\nlet y = 2", kInOn, "let x = 1\n\n\nlet y = 2"},
    {"LeadingLinesKeptTrailingDropped", "\n\n  let x = 1\n\n", kInOn, "\n\nlet x = 1"},
    {"CrLfIsOneBreak", "let x =\r\n1", kInOn, "let x =\n  1"},
    {"TabsPerLevel", "let x =\n1", {0, true, false}, "let x =\n\t1"},
    {"ThreeSpacesPerLevel", "let x =\nlet y = 1 in\ny", {3, true, false},
     "let x =\n   let y = 1 in\n      y"},
    {"SpacingNormalised", "let   x=f   (a,b)  ;;", kInOn, "let x = f (a, b);;"},
    {"UnitNormalised", "let () = f ( ) ( \n ) ( );;", kInOn, "let () = f () () ();;"},
    {"LastUnitCopiedAsItIs", "let () = f ( ) ( \n )", kInOn, "let () = f () ( \n )"},
    {"NoBlankAfterUnitAtLineEnd", "let () =\nf ()\nlet y = 2", kInOn, "let () =\n  f ()\nlet y = 2"},
    {"UnitBeforeEndmark", "let () =\nf ()\n;;", kInOn, "let () =\n  f ()\n;;"},
    {"OperatorNameSpaced", "let f = List.fold_left (+) 0 and g = ( * )", kInOn,
     "let f = List.fold_left ( + ) 0 and g = ( * )"},
    {"LeadingComment", "(* hello *)\nlet x = 1", kInOn, "(* hello *)\nlet x = 1"},
    {"CommentsTakeTheTokenLevel", "let x =\n1 (* one *)\n(* two *)\n+ 2", kInOn,
     "let x =\n  1 (* one *)\n  (* two *)\n  + 2"},
    {"CommentAfterInAtItsLevel", "let x = 1 in\n(* c *)\nx;;", kInOn, "let x = 1 in\n(* c *)\n  x;;"},
    {"CommentAloneLeftAlone", "(* only *)", kInOn, kLeftAlone},
    {"ExpressionNeedsEndmark", "print_int 1", kInOn, kLeftAlone},
    {"CutOffLeftAlone", "let x =", kInOn, kLeftAlone},
    {"LastPhraseBrokenLeftAlone", "let x = 1;;\nlet y = (2;;", kInOn, kLeftAlone},
    {"DirectiveString", "#use \"lib.ml\";;", kInOn, "#use \"lib.ml\";;"},
    {"DirectiveNoArgument", "#quit;;", kInOn, "#quit;;"},
    {"DirectivePath", "#install_printer Foo.Bar.pp;;", kInOn, "#install_printer Foo.Bar.pp;;"},
};
// Line breaks between tokens stay, blank lines lose their blanks, and line breaks after the last
// token are dropped. A unit written ( ) becomes () unless it is the last token, which is copied as
// it stands. With tabVal 3 the inner let stands at 3 blanks and its body at 6. A text of blanks or
// ;; alone is accepted, whereas a lone comment, an expression without ;; or a broken last phrase
// means that the whole text is refused, earlier phrases included.
INSTANTIATE_TEST_SUITE_P(Engine, IndentCases, ::testing::ValuesIn(kEngineCases), caseName);

// Phrase and structure-item forms chosen by what follows their keyword.
const Case kPhraseCases[] = {
    {"CommentBeforeModuleType", "module (* c *)\ntype S =\nsig end", kInOn,
     "module (* c *)\ntype S =\n  sig end"},
    {"CommentsBeforeItemForms", "module M = struct\nmodule (* c *) rec A : S = struct end\nmodule (* d *) type T = sig end\nend",
     kInOn,
     "module M = struct\n    module (* c *) rec A: S = struct end\n    module (* d *) type T = sig end\n  end"},
    {"IncludeOfConstrainedModuleType", "include S\nwith type t := t\ninclude M\ninclude (S with type t = int)",
     kInOn, "include S\n  with type t := t\ninclude M\ninclude (S with type t = int)"},
    {"RecursiveModuleLaterTypeGoesOnToEquals",
     "module M = struct module rec A : S = struct end and B : module type of with type t = int = struct end end",
     kInOn,
     "module M = struct module rec A: S = struct end and B: module type of with type t = int = struct end end"},
};
// A comment between module and type or rec must not hide the word that decides the form. In the
// last row the = after "with type t" belongs to the constraint and the next one begins the module
// body, so reading the module type may not stop at the first.
INSTANTIATE_TEST_SUITE_P(Phrases, IndentCases, ::testing::ValuesIn(kPhraseCases), caseName);

// Two tokens the spacing rules would glue together into another token.
const Case kFusionCases[] = {
    {"SemicolonBeforeEndmark", "print_int 1; ;;", kInOn, "print_int 1; ;;"},
    {"BarAfterBracket", "type t = [ | `A ]", kInOn, "type t = [ | `A]"},
    {"ObjectTypeBeforeBrace", "type t = { f : < m : int > }", kInOn, "type t = {f: < m: int > }"},
    {"OpenObjectType", "let f (x : < .. >) = x", kInOn, "let f (x: < .. > ) = x"},
};
// Without the blank the tokens would change: ; before ;; would read as ;; and then ;, [ before |
// as [|, and > before } as >}. The blank keeps them apart, and the token comparison in
// expectInvariants would fail if it were dropped.
INSTANTIATE_TEST_SUITE_P(Fusion, IndentCases, ::testing::ValuesIn(kFusionCases), caseName);

// Let, in and bindings.
const Case kLetCases[] = {
    {"HandWorked", "let x =\n1 in\nprint_int x ; print_newline ( );;", kInOn,
     "let x =\n  1 in\n  print_int x; print_newline ();;"},
    {"TopInOff", "let x =\n1 in\nprint_int x;;", kInOff, "let x =\n  1 in\nprint_int x;;"},
    {"NestedInOn", "let f x =\nlet y = x in\ny;;", kInOn, "let f x =\n  let y = x in\n    y;;"},
    {"NestedInOff", "let f x =\nlet y = x in\ny;;", kInOff, "let f x =\n  let y = x in\n  y;;"},
    {"ChainOfLetsInOff", "let a =\nlet b = 1 in\nlet c = 2 in\nb + c", kInOff,
     "let a =\n  let b = 1 in\n  let c = 2 in\n  b + c"},
    {"RecAnd", "let rec f x =\ng x\nand g x =\nf x", kInOn, "let rec f x =\n  g x\nand g x =\n  f x"},
    {"AnnotatedValue", "let x : int =\n3", kInOn, "let x: int =\n  3"},
    {"Parameters", "let f ~x ?(y = 1) (z, w) =\nx + y", kInOn, "let f ~x ?(y = 1) (z, w) =\n  x + y"},
    {"LocallyAbstractType", "let f (type t) x = x", kInOn, "let f (type t) x = x"},
    {"LocalOpen", "let x =\nlet open List.Labels in\nmap f l", kInOn,
     "let x =\n  let open List.Labels in\n    map f l"},
    {"DefinitionsWithoutEndmarks", "let x = 1\nlet y = x\nlet z = y", kInOn,
     "let x = 1\nlet y = x\nlet z = y"},
    {"FirstBindingBrokenLeftAlone", "let x = in 1;;", kInOn, kLeftAlone},
};
// With the in flag on, the body after in goes one level below its let: in NestedInOn the let
// stands at 2 blanks and its y at 4. With the flag off the body stays at the column of the let, so
// in ChainOfLetsInOff both lets and the final b + c all stand at 2. An and returns to the column
// of its let.
INSTANTIATE_TEST_SUITE_P(Let, IndentCases, ::testing::ValuesIn(kLetCases), caseName);

// Cases of match, function and try.
const Case kMatchCases[] = {
    {"MatchFilterOn", "match x with\n| A -> 1\n| B -> 2;;", kFilterOn, "match x with\n  | A -> 1\n  | B -> 2;;"},
    {"MatchFilterOff", "match x with\n| A -> 1\n| B -> 2;;", kFilterOff, "match x with\n| A -> 1\n| B -> 2;;"},
    {"BodiesOnTheirLinesOn", "match x with\n| A ->\nfoo\n| B ->\nbar;;", kFilterOn,
     "match x with\n  | A ->\n      foo\n  | B ->\n      bar;;"},
    {"BodiesOnTheirLinesOff", "match x with\n| A ->\nfoo\n| B ->\nbar;;", kFilterOff,
     "match x with\n| A ->\n    foo\n| B ->\n    bar;;"},
    {"FunctionOn", "let f = function\n| 0 -> 1\n| n -> n", kFilterOn,
     "let f = function\n    | 0 -> 1\n    | n -> n"},
    {"FunctionOff", "let f = function\n| 0 -> 1\n| n -> n", kFilterOff,
     "let f = function\n  | 0 -> 1\n  | n -> n"},
    {"TryOn", "try f x with\nNot_found -> 0;;", kFilterOn, "try f x with\n    Not_found -> 0;;"},
    {"TryOff", "try f x with\nNot_found -> 0;;", kFilterOff, "try f x with\n  Not_found -> 0;;"},
    {"GuardsFirstDeeperThanLater", "match x with\n| A when\nc -> 1\n| B when\nd -> 2;;", kFilterOff,
     "match x with\n| A when\n    c -> 1\n| B when\n  d -> 2;;"},
    {"PatternForms",
     "match v with\n| (a, b) :: _ -> 1\n| Some (`A x) | None -> 2\n| {f = 1; M.g; _} -> 3\n| [x; y] | [|z|] -> 4\n| 'a'..'z' as c -> 5\n| M.C -> 6;;",
     kFilterOff,
     "match v with\n| (a, b) :: _ -> 1\n| Some (`A x) | None -> 2\n| {f = 1; M.g; _} -> 3\n| [x; y] | [| z |] -> 4\n| 'a'..'z' as c -> 5\n| M.C -> 6;;"},
    {"SequenceInCase", "match x with\n| A ->\nf ();\ng ()\n| B -> ();;", kFilterOff,
     "match x with\n| A ->\n    f ();\n    g ()\n| B -> ();;"},
    {"MissingArrowLeftAlone", "match x with A 1;;", kFilterOff, kLeftAlone},
};
// The filter flag adds one level to the cases: bars of a match move from 0 to 2 blanks, bodies on
// their own lines from 4 to 6, and the cases of a function from 2 to 4. The guard row records an
// uneven rule: with the filter off, the line after when stands at 4 in the first case but at 2 in
// the later one. Code that treats all cases alike would break it.
INSTANTIATE_TEST_SUITE_P(Match, IndentCases, ::testing::ValuesIn(kMatchCases), caseName);

// if, while, for, fun and sequences.
const Case kControlCases[] = {
    {"IfThenElse", "if c then\na\nelse\nb;;", kInOn, "if c then\n  a\nelse\n  b;;"},
    {"ElseIfDoesNotDrift", "if a then\nx\nelse if b then\ny\nelse\nz;;", kInOn,
     "if a then\n  x\nelse if b then\n  y\nelse\n  z;;"},
    {"BeginEndBranches", "if c then begin\nf 1;\ng 2\nend else (\nh 3\n);;", kInOn,
     "if c then begin\n  f 1;\n  g 2\nend else (\n  h 3\n);;"},
    {"IfEndsAtSemicolon", "let () =\nif c then x;\ny", kInOn, "let () =\n  if c then x;\n  y"},
    {"While", "while !i < n do\nincr i;\nprint_int !i\ndone;;", kInOn,
     "while !i < n do\n  incr i;\n  print_int !i\ndone;;"},
    {"For", "for i =\n0\nto\n10\ndo\nf i\ndone;;", kInOn, "for i =\n    0\nto\n  10\ndo\n  f i\ndone;;"},
    {"ForDownto", "for i = n - 1 downto 0 do f i done;;", kInOn, "for i = n - 1 downto 0 do f i done;;"},
    {"FunFilterOff", "let f = fun x y ->\nx + y", kFilterOff, "let f = fun x y ->\n      x + y"},
    {"FunFilterOn", "let f = fun x y ->\nx + y", kFilterOn, "let f = fun x y ->\n        x + y"},
    {"TrailingSemicolonBeforeDone", "while true do\nf ();\ndone;;", kInOn, "while true do\n  f ();\ndone;;"},
    {"AssignmentsAndFields", "let () =\nr.f <- x + 1;\na.(i) <- b.[j];\nv <-\nw", kInOn,
     "let () =\n  r.f <- x + 1;\n  a.(i) <- b.[j];\n  v <-\n      w"},
    {"WhileWithoutDoneLeftAlone", "while c do f ();;", kInOn, kLeftAlone},
};
// An else if goes on at the column of the first if, so its branches stay at 2 blanks instead of
// moving right with every arm. A begin or ( at the end of a then or else line adds one level in
// total, and its closer returns to the column of the if. The start value of a for on its own line
// stands at 4 but the limit at 2. The filter flag reaches fun as well, moving its body from 6 to
// 8.
INSTANTIATE_TEST_SUITE_P(Control, IndentCases, ::testing::ValuesIn(kControlCases), caseName);

// Records, lists, arrays, streams, applications and infix chains.
const Case kBracketCases[] = {
    {"RecordOnLines", "let r = {\na = 1;\nb = 2\n};;", kInOn, "let r = {\n    a = 1;\n    b = 2\n  };;"},
    {"RecordCopy", "let r2 = { r with a = 1; b = 2 };;", kInOn, "let r2 = {r with a = 1; b = 2};;"},
    {"RecordCopyOnLines", "let r2 = { r with\na = 1;\nb = 2 }", kInOn,
     "let r2 = {r with\n      a = 1;\n      b = 2}"},
    {"RecordCopyPunned", "let r2 = { r with\na;\nb = 2 }", kInOn, "let r2 = {r with\n      a;\n      b = 2}"},
    {"NestedRecords", "let r = {a = {b = {c = 1}}; d = 2}", kInOn, "let r = {a = {b = {c = 1}}; d = 2}"},
    {"ListOnLines", "let l = [\n1;\n2;\n3;\n]", kInOn, "let l = [\n    1;\n    2;\n    3;\n  ]"},
    {"Array", "let a = [| 1; 2 |]", kInOn, "let a = [| 1; 2 |]"},
    {"Stream", "let s = [< '1; s >] and e = [< >]", kInOn, "let s = [< '1; s >] and e = [< >]"},
    {"ConsAndTuple", "let l = a :: b :: c and t = a, b, c", kInOn, "let l = a :: b :: c and t = a, b, c"},
    {"Arguments", "let x = f a\nb\n(g c)", kInOn, "let x = f a\n    b\n    (g c)"},
    {"LabelledArguments", "let x = f ~x:1 ?y ~z:(g\nw)", kInOn, "let x = f ~x: 1 ?y ~z: (g\n        w)"},
    {"InfixChain", "let x = a +\nb *\nc\n|| d", kInOn, "let x = a +\n  b *\n  c\n  || d"},
    {"ParenthesisedExpression", "let x = (\na + b\n)", kInOn, "let x = (\n    a + b\n  )"},
    {"ConstructorsGoDeeper", "let x = Some\n(A ::\nB :: l)", kInOn, "let x = Some\n    (A ::\n        B :: l)"},
    {"QualifiedNames", "let x = List.map f (M.N.g y)", kInOn, "let x = List.map f (M.N.g y)"},
    {"PolymorphicVariant", "let x = `A (`B 1, `C)", kInOn, "let x = `A (`B 1, `C)"},
    {"ObjectCopy", "let o = {< x = 1; y = 2 >}", kInOn, "let o = {< x = 1; y = 2 >}"},
    {"EmptyListToken", "let x = [ \n ]", kInOn, "let x = [ \n ]"},
    {"EmptyArrayLeftAlone", "let y = [| |]", kInOn, kLeftAlone},
};
// A bracket opened at the end of a let line puts its content at 4 blanks and its closer at 2;
// fields after a record copy's with go to 6. The lines of an infix chain all stay at 2, so it does
// not drift, but constructors nest: the argument of Some stands at 4 and the rest of its :: list
// at 8. An empty list with blanks inside is accepted, while an empty array written [| |] is not.
INSTANTIATE_TEST_SUITE_P(Brackets, IndentCases, ::testing::ValuesIn(kBracketCases), caseName);

// The other operand forms.
const Case kFormCases[] = {
    {"StreamParser", "let rec p = parser\n| [< 'x; s >] -> x\n| [< >] -> 0", kFilterOn,
     "let rec p = parser\n    | [< 'x; s >] -> x\n    | [< >] -> 0"},
    {"StreamParserOnLines", "let p = parser\n[< 'x when x > 0;\ny = q >] ->\nx + y", kFilterOff,
     "let p = parser\n    [< 'x when x > 0;\n        y = q >] ->\n    x + y"},
    {"ImmediateObject", "let o = object (self)\nval mutable x = 0\nmethod get = x\nend", kInOn,
     "let o = object (self)\n    val mutable x = 0\n    method get = x\n  end"},
    {"NewObject", "let p = new point 1 2", kInOn, "let p = new point 1 2"},
    {"Coercion", "let x = (o :> point) and y = (o : point :> shape)", kInOn,
     "let x = (o :> point) and y = (o: point :> shape)"},
    {"PackedModule", "let m = (module M : S)", kInOn, "let m = (module M: S)"},
    {"ModulePattern", "let f (module M : S) = M.x", kInOn, "let f (module M: S) = M.x"},
    {"LocalOpenExpression", "let x = M.(a +\nb)", kInOn, "let x = M.(a +\n      b)"},
    {"LocalOpenOperator", "let x = M.(+)", kInOn, "let x = M.( + )"},
    {"PrefixOperatorAndMinus", "let x = !r + -1 - f (-. 2.0)", kInOn, "let x = !r + - 1 - f (-. 2.0)"},
    {"AssertAndLazy", "let () = assert (x > 0) and l = lazy (f 1)", kInOn,
     "let () = assert (x > 0) and l = lazy (f 1)"},
    {"MethodCall", "let n = o#size + o#get 1", kInOn, "let n = o#size + o#get 1"},
    {"LocalModule", "let x =\nlet module M = Set.Make (String) in\nM.empty", kInOn,
     "let x =\n  let module M = Set.Make (String) in\n    M.empty"},
    {"EmptyBeginLeftAlone", "let x = begin end", kInOn, kLeftAlone},
    {"HexadecimalLeftAlone", "let x = 0xFF", kInOn, kLeftAlone},
};
// Operator names get blanks inside their parentheses, (+) to ( + ), which a name such as * needs
// since (* opens a comment. A minus sign is parted from its number, -1 to - 1. Members of an
// object stand at 4 and its end at 2. The last two rows are valid OCaml that is refused: being
// left alone means that the indenter does not take a form, not that the form is wrong.
INSTANTIATE_TEST_SUITE_P(Forms, IndentCases, ::testing::ValuesIn(kFormCases), caseName);

// Texts whose nesting is deeper than any real program: they are left alone,
// and neither the stack nor the time spent grows without bound.
TEST(OCamlIndenterLimits, DeepNestingIsLeftAlone)
{
    // The brackets in both texts balance, so depth is what sets them apart from the short rows
    // above. Recursion without a bound could use up the stack here.
    const int depth = 200000;
    const QString text = "let x = " + QString(depth, u'(') + "1" + QString(depth, u')');
    EXPECT_FALSE(indent(text, kInOn).has_value());
    const QString lists = "let x = " + QString("[").repeated(depth) + "1" + QString("]").repeated(depth);
    EXPECT_FALSE(indent(lists, kInOn).has_value());
}

TEST(OCamlIndenterLimits, LongCommentRunsAreWrittenInALoop)
{
    QString text = "let x = 1";
    for (int i = 0; i < 300000; ++i)
        text += " (**)";
    const std::optional<QString> out = indent(text, kInOn);
    ASSERT_TRUE(out.has_value());
    // Nine characters plus 300000 times five make 1500009. The input already has the spacing the
    // indenter writes, so a lost comment or an added blank would show in the length.
    EXPECT_EQ(out->size(), text.size());
}

// Valid texts nested 30 deep are accepted, whatever the construct; records
// used to cost twice the time per level and ran out of budget at 16.
TEST(OCamlIndenterLimits, NestingThirtyDeepIsAccepted)
{
    struct Nesting {
        const char* open;
        const char* close;
    };
    // The open text is repeated 30 times, then comes the 1, then the close text 30 times, so opens
    // and closes pair up from the inside. Entries that open two brackets at once, such as "[{a =
    // ", reach 60 levels.
    const Nesting kinds[] = {
        {"{a = ", "}"},          {"{a = 1; b = ", "}"}, {"{r with a = ", "}"},
        {"[{a = ", "}]"},        {"{a = {b = ", "}; c = 1}"}, {"(", ")"},
        {"[", "]"},              {"(fun x -> ", ")"},  {"(match x with A -> ", " | B -> 2)"},
        {"let x = 1 in (", ")"}, {"{a = (match x with A -> ", " | B -> 1)}"},
    };
    for (const Nesting& k : kinds) {
        QString text = "let r = ";
        for (int i = 0; i < 30; ++i)
            text += k.open;
        text += "1";
        for (int i = 0; i < 30; ++i)
            text += k.close;
        const std::optional<QString> out = indent(text, kInOn);
        ASSERT_TRUE(out.has_value()) << k.open;
        // The pieces are written in the indenter's own spacing and without line breaks, so the
        // expected output is the input itself.
        EXPECT_EQ(out->toStdString(), text.toStdString());
    }
}

// Line breaks between two tokens are kept however many there are.
TEST(OCamlIndenterLimits, HugeRunsOfLineBreaksAreKept)
{
    const QString breaks(300000, u'\n');
    const std::optional<QString> out = indent("let x =" + breaks + "1" + breaks + "let y = 2", kInOn);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->toStdString(), ("let x =" + breaks + "  1" + breaks + "let y = 2").toStdString());
}

// The budget is per phrase: many phrases, each nested 8 deep, are accepted.
TEST(OCamlIndenterLimits, BudgetIsPerPhrase)
{
    QString text;
    // Here arg fills both places marked %1, so phrase 7 begins with "let r7" and has 7 as its
    // innermost value. No ;; stands between the phrases; the next let is what ends one.
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("let r%1 = {a = {b = {c = {d = {e = {f = {g = {h = %1}}}}}}}}\n").arg(i);
    const std::optional<QString> out = indent(text, kInOn);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->toStdString(), text.chopped(1).toStdString());
}

TEST(OCamlIndenterLimits, ManyDefinitionsWithoutEndmarks)
{
    // Each definition tries to take the next ones as arguments; that must
    // neither exhaust the budgets nor grow out of proportion.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("let f%1 x =\nx + %1\n").arg(i);
    const std::optional<QString> out = indent(text, kInOn);
    ASSERT_TRUE(out.has_value());
    // The start of the output shows that the search for arguments gives up at the next let: the
    // bodies stand at 2 blanks and "let f1" is back at column 0.
    EXPECT_TRUE(out->startsWith("let f0 x =\n  x + 0\nlet f1 x =\n  x + 1\n"));
}

// Real code: Debian's OCaml standard library and our own sample programs.
// Every text the indenter accepts must keep its tokens, be stable, and still
// parse with the OCaml compiler.
class RealCode : public ::testing::Test {
protected:
    // Writes the text to sample.ml in a temporary directory, removed on return, and lets ocamlc
    // parse it there. If the file cannot be opened or the compiler does not finish within a
    // minute, the result is false and message stays as it was.
    static bool compilerParses(const QString& source, QString* message)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sample.ml");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(source.toUtf8());
        f.close();
        QProcess ocamlc;
        ocamlc.setWorkingDirectory(dir.path());
        ocamlc.start("ocamlc", {"-stop-after", "parsing", "-c", path});
        if (!ocamlc.waitForFinished(60000))
            return false;
        *message = QString::fromUtf8(ocamlc.readAllStandardError());
        // An exit code means nothing after a crash, so the exit status is tested first.
        return ocamlc.exitStatus() == QProcess::NormalExit && ocamlc.exitCode() == 0;
    }

    static QString read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    // Returns how many of the files were accepted.
    static int check(const QStringList& paths, Flags flags)
    {
        int accepted = 0;
        for (const QString& path : paths) {
            const QString text = read(path);
            const std::optional<QString> out = indent(text, flags);
            // A refused file is passed over here; the callers judge by the returned count how many
            // refusals they allow.
            if (!out)
                continue;
            ++accepted;
            const std::string name = QFileInfo(path).fileName().toStdString();
            // The ASSERT inside returns from that function alone, so the compiler is asked about
            // the output even when it does not indent again.
            expectInvariants(text, *out, flags, name);
            QString message;
            EXPECT_TRUE(compilerParses(*out, &message)) << name << ": " << message.toStdString();
        }
        return accepted;
    }
};

TEST_F(RealCode, OwnSamplesAreAcceptedAndStillParse)
{
    if (QStandardPaths::findExecutable("ocamlc").isEmpty())
        GTEST_SKIP() << "ocamlc is not installed";
    QStringList paths;
    for (const QFileInfo& fi : QDir(TW_TEST_DATA_DIR).entryInfoList({"*.ml"}, QDir::Files))
        paths << fi.filePath();
    // With no samples, check would return 0, equal to paths.size(), and the test would pass
    // without having tested anything.
    ASSERT_FALSE(paths.isEmpty());
    // The two settings lie far apart: two blanks with both flags on, then tabs with both off. A
    // sample that the indenter refuses under either one fails the test.
    for (Flags f : {Flags{2, true, true}, Flags{0, false, false}})
        EXPECT_EQ(check(paths, f), paths.size());
}

TEST_F(RealCode, StandardLibraryOutputStillParses)
{
    if (QStandardPaths::findExecutable("ocamlc").isEmpty())
        GTEST_SKIP() << "ocamlc is not installed";
    QStringList paths;
    for (const QFileInfo& fi : QDir("/usr/lib/ocaml").entryInfoList({"*.ml"}, QDir::Files))
        paths << fi.filePath();
    if (paths.isEmpty())
        GTEST_SKIP() << "no standard library sources";
    // Unlike the samples, library files may be refused. The count is kept because the second pass
    // below, with tabs and both flags off, has to reach the same one.
    const int accepted = check(paths, Flags{2, true, true});
    std::cout << "standard library: " << accepted << " of " << paths.size()
              << " .ml files accepted\n";
    RecordProperty("accepted", accepted);
    // The settings change levels only, never what is accepted.
    EXPECT_EQ(check(paths, Flags{0, false, false}), accepted);
}

} // namespace
