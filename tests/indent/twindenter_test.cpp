/*
 * Runs Caml Light source through TWIndenter::doIndent and checks the returned text, or the empty
 * result and the diagnostic of a rejected input. Three tables drive the parameterized tests:
 * accepted rows hold exact output, rejected rows hold one diagnostic line, and level rows hold the
 * indentation depth of each output line. Accepted rows run twice, once for the output and once to
 * compare tokens and repeat the pass. The diagnostic sink is static state shared by the tests, so
 * whoever replaces it must put the former one back, either through DiagnosticCapture or by hand.
 * The remaining tests cover the nesting limit, the default sink and independence between calls.
 */
#include "core/lexers.h"
#include "indent/twindenter.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

// Collects the indenter's diagnostics for the lifetime of a test.
class DiagnosticCapture {
public:
    // Installing the new sink returns the old one, so a single call in the initializer list does
    // both jobs. The lambda keeps a pointer to this object, which therefore has to stay where it
    // is while the sink is installed.
    DiagnosticCapture()
        : m_previous(TWIndenter::setDiagnosticSink(
              [this](const QString& line) { m_lines << line; }))
    {
    }
    // The former sink goes back before the members are destroyed, so the lambda can no longer be
    // called through TWIndenter once m_lines is gone.
    ~DiagnosticCapture() { TWIndenter::setDiagnosticSink(std::move(m_previous)); }
    // The reference is into this object and must not outlive it. Lines collected later show up
    // through it as well.
    const QStringList& lines() const { return m_lines; }

private:
    // Must stay declared before m_previous: members are initialized in declaration order, and the
    // sink that appends here is installed while m_previous is being initialized.
    QStringList m_lines;
    // May itself be the sink of an enclosing capture, so nested captures have to end in reverse
    // order of their creation.
    TWIndenter::DiagnosticSink m_previous;
};

// The three settings passed to doIndent, in the order of its parameters after the text.
struct Options {
    // Zero selects one tab per level, a positive number that many blanks per level. A line at
    // level two starts with two tabs for 0 and with four blanks for 2.
    int tabVal;
    // Puts what follows a let's "in" one level deeper: "let x = 1 in\nx" keeps its second line at
    // the margin when this is off, and gets four blanks there when it is on with a tabVal of 4.
    bool afterIn;
    // Sets match cases one level below their match, and pushes a case body on its own line further
    // in than it would be otherwise.
    bool filter;
};

// The initializers are positional: tabVal, afterIn, filter. Exchanging the two flags would still
// compile and would silently test the other setting.
constexpr Options kTabs{0, false, false};
constexpr Options kTabsBoth{0, true, true};
constexpr Options kTwo{2, false, false};
constexpr Options kTwoFilter{2, false, true};
constexpr Options kTwoAfterIn{2, true, false};
constexpr Options kFour{4, false, false};
constexpr Options kFourAfterIn{4, true, false};

// An empty optional means the text was rejected, which differs from an accepted empty text: that
// one yields an empty string.
std::optional<QString> indent(const QString& text, Options o)
{
    return TWIndenter::doIndent(text, o.tabVal, o.afterIn, o.filter);
}

// The input and expected texts are read up to their terminating null, so a row cannot contain a
// null character.
struct Accepted {
    const char* name;
    const char16_t* input;
    Options options;
    const char16_t* expected;
};

// Expected texts are exact, down to blanks and line breaks. As a worked case, take "let f x
// =\nmatch x with\nA -> 1\n| B ->\n2;;" with two blanks per level. With the filter off, the lines
// after the first start with 2, 2, 2 and 4 blanks; with it on, with 2, 4, 4 and 8. On tabs the
// filtered body gets five tabs, three more than its case, whereas on blanks it is only two levels
// deeper, so both variants need their own row.
const Accepted kAccepted[] = {
    // The worked examples.
    {"example_spaces", u"let f x =\n    match x with\n\n    0 -> 1\n  | n -> n*f(n-1);;", kTwo,
     u"let f x =\n  match x with\n\n  0 -> 1\n  | n -> n * f (n - 1);;"},
    {"example_tabs_both_flags", u"let x = 1 in\nfunction\n0 -> x\n|n ->\nn+x", kTabsBoth,
     u"let x = 1 in\n\tfunction\n\t\t0 -> x\n\t\t| n ->\n\t\t\t\t\tn + x"},

    // Whole-text edges.
    {"empty", u"", kFour, u""},
    {"blanks_only", u"  \n\t\n ", kFour, u""},
    {"comment_only", u"(* only *)", kFour, u"(* only *)"},
    {"leading_breaks_kept_trailing_dropped", u"\n\n   f x  \n\n", kFour, u"\n\nf x"},
    {"crlf_and_cr_become_lf", u"let x =\r\n  1;;\r\na\rb", kTwo, u"let x =\n  1;;\na\nb"},
    {"lone_endmark", u";;", kFour, u";;"},
    {"last_phrase_without_endmark", u"let x = 1;;\nlet y = 2", kFour, u"let x = 1;;\nlet y = 2"},
    {"directive", u"# open   \"foo\";;", kFour, u"#open \"foo\";;"},
    {"unterminated_string_copied", u"let s =  \"abc\n  d", kFour, u"let s = \"abc\n  d"},
    {"unterminated_comment_copied", u"f   (* open\n  x", kFour, u"f (* open\n  x"},
    {"non_ascii_kept", u"let s = \"h\u00e9llo \U0001F600\";;", kFour, u"let s = \"h\u00e9llo \U0001F600\";;"},

    // Spacing.
    {"application_gets_blank", u"f(x)", kFour, u"f (x)"},
    {"comma", u"x,y", kFour, u"x, y"},
    {"blanks_collapse", u"a   +    b", kFour, u"a + b"},
    {"braces_and_semicolon", u"let r = {a=1 ;b = 2}", kFour, u"let r = {a = 1; b = 2}"},
    {"no_comment_opener_formed", u"let f = (  *  );;", kFour, u"let f = ( * );;"},
    {"no_comment_opener_with_combining_mark", u"let f = ( *\u0301 );;", kFour, u"let f = ( *\u0301 );;"},
    {"no_comment_opener_after_combining_mark", u"f (\u0301 *x)", kFour, u"f (\u0301 * x)"},
    {"comment_after_dot_stays_a_comment", u"r .  (* field *) f", kFour, u"r. (* field *) f"},
    {"no_index_opener_formed", u"x .\t(y)", kFour, u"x. (y)"},
    {"quote_before_one_character", u"type 'a tree = Leaf | Node of 'abc tree;;", kFour,
     u"type ' a tree = Leaf | Node of 'abc tree;;"},
    {"quote_no_blank_at_line_end", u"let c = '\nx", kTwo, u"let c = '\n  x"},
    {"character_literal", u"let c = 'a';;", kFour, u"let c = 'a';;"},
    {"backquote", u"f `abc ` 1", kFour, u"f `abc ` 1"},
    {"string_verbatim", u"let s = \"a\n   b  c\";;", kFour, u"let s = \"a\n   b  c\";;"},

    // Line levels.
    {"after_in_off", u"let x = 1 in\nx", kFour, u"let x = 1 in\nx"},
    {"after_in_on", u"let x = 1 in\nx", kFourAfterIn, u"let x = 1 in\n    x"},
    {"blank_line_stays_empty", u"let f x =\n(\n\nx)", kTwo, u"let f x =\n  (\n\n    x)"},
    {"comment_takes_level_before", u"let f x =\n(x\n(* c *)\n)", kTwo,
     u"let f x =\n  (x\n    (* c *)\n  )"},
    {"comment_inner_lines_verbatim", u"(* a\n   b *)\n  x", kTwo, u"(* a\n   b *)\nx"},
    {"filter_on_spaces", u"let f x =\nmatch x with\nA -> 1\n| B ->\n2;;", kTwoFilter,
     u"let f x =\n  match x with\n    A -> 1\n    | B ->\n        2;;"},
    {"filter_on_tabs", u"let f x =\nmatch x with\nA -> 1\n| B ->\n2;;", Options{0, false, true},
     u"let f x =\n\tmatch x with\n\t\tA -> 1\n\t\t| B ->\n\t\t\t\t\t2;;"},
    {"filter_off_spaces", u"let f x =\nmatch x with\nA -> 1\n| B ->\n2;;", kTwo,
     u"let f x =\n  match x with\n  A -> 1\n  | B ->\n    2;;"},
    {"else_if_chain", u"let f c d =\nif c\nthen\na\nelse if d\nthen\nb\nelse\ne;;", kTwo,
     u"let f c d =\n  if c\n  then\n    a\n  else if d\n  then\n    b\n  else\n    e;;"},
    {"semicolon_after_if_branch", u"let f c =\nif c then\na;\nb;;", kTwo,
     u"let f c =\n  if c then\n    a;\n  b;;"},
    {"try_bar_at_try_level", u"try f x with\n| E -> 0\n| F -> 1", kTwoFilter,
     u"try f x with\n| E -> 0\n  | F -> 1"},
    {"try_bars_filter_off", u"try f x with\n| E -> 0\n| F -> 1", kTwo,
     u"try f x with\n| E -> 0\n| F -> 1"},
    {"match_bar_at_case_level", u"match x with\n| A -> 0", kTwoFilter, u"match x with\n  | A -> 0"},
    {"match_bar_filter_off", u"match x with\n| A -> 0", kTwo, u"match x with\n| A -> 0"},
    {"nested_match_takes_following_cases",
     u"let f x y =\nmatch x with\n0 -> (match y with\n0 -> 1\n| _ -> 2)\n| _ -> 3;;", kTwo,
     u"let f x y =\n  match x with\n  0 -> (match y with\n      0 -> 1\n      | _ -> 2)\n  | _ -> 3;;"},
    {"indices_at_level_of_array", u"let v =\na.(\ni).(\nj);;", kTwo, u"let v =\n  a.(\n  i).(\n  j);;"},
    {"any_closer_closes_any_opener", u"[1; 2)", kFour, u"[1; 2)"},
    {"for_loop", u"for i = 0 to n - 1 do\nprint_int i;\nprint_newline ()\ndone;;", kTwo,
     u"for i = 0 to n - 1 do\n  print_int i;\n  print_newline ()\ndone;;"},
    {"downto", u"for i = n downto 1 do\nf i done", kTwo, u"for i = n downto 1 do\n  f i done"},
    {"while_loop", u"while !r > 0 do\ndecr r\ndone", kTwo, u"while !r > 0 do\n  decr r\ndone"},
    {"begin_end", u"begin\nf x;\ng y\nend", kTwo, u"begin\n  f x;\n  g y\nend"},
    {"where", u"let f x = y * y\nwhere y =\nx + 1;;", kTwo, u"let f x = y * y\n  where y =\n    x + 1;;"},
    {"local_let_and", u"let f x =\nlet a = 1\nand b = 2 in\na + b;;", kTwo,
     u"let f x =\n  let a = 1\n  and b = 2 in\n  a + b;;"},
    {"local_let_after_in", u"let f x =\nlet a = 1\nand b = 2 in\na + b;;", kTwoAfterIn,
     u"let f x =\n  let a = 1\n  and b = 2 in\n    a + b;;"},
    {"toplevel_let_rec_and", u"let rec f x = g x\nand g x = f x;;", kFour, u"let rec f x = g x\nand g x = f x;;"},
    {"record_pattern_in_head", u"let {a = x} = r in\nx", kFour, u"let {a = x} = r in\nx"},
    {"fun_body", u"let f = fun x ->\nx + 1;;", kTwo, u"let f = fun x ->\n    x + 1;;"},
    {"stream_parser", u"let rec p = parser\n[< 'x; s >] -> x\n| [< >] -> 0;;", kTwo,
     u"let rec p = parser\n  [<' x; s>] -> x\n  | [<>] -> 0;;"},
    {"arrow_inside_stream_pattern", u"parser\n[< a -> b >] -> c", kTwo, u"parser\n[<a -> b>] -> c"},
    {"stream_expression", u"let s = [< '1;\n'2 >];;", kTwo, u"let s = [<' 1;\n    ' 2>];;"},

    // Type definitions.
    {"record_type", u"type r = {a : int;\nb : string};;", kTwo, u"type r = {a: int;\n    b: string};;"},
    {"record_type_mutable_last_line", u"type r = {\na : int;\nmutable b : string\n};;", kTwo,
     u"type r = {\n    a: int;\n    mutable b: string\n  };;"},
    {"record_type_trailing_semicolon", u"type r = {mutable a : int;};;", kFour, u"type r = {mutable a: int;};;"},
    {"fields_without_braces", u"type r = a : int;\nmutable b : int;;", kTwo, u"type r = a: int;\n  mutable b: int;;"},
    {"variant_type", u"type t = A\n| B of int;;", kTwo, u"type t = A\n  | B of int;;"},
    {"variant_and_abbreviation", u"type t =\n| A\n| B of int * int\nand u == t list;;", kTwo,
     u"type t =\n  | A\n  | B of int * int\n  and u == t list;;"},
    {"abbreviation", u"type t == int list;;", kFour, u"type t == int list;;"},
    {"type_after_other", u"type 'a t = 'a\nlist;;", kTwo, u"type ' a t = ' a\n  list;;"},
    {"mutable_without_braces", u"type r = mutable a : int;;", kFour, u"type r = mutable a: int;;"},

    // The indenter lexer keeps a final operator and strings inside comments whole.
    {"operator_at_end_of_text", u"let b = a <>", kFour, u"let b = a <>"},
    {"operator_named_in_parentheses", u"let f = (<>) (@@);;", kFour, u"let f = (<>) (@@);;"},
    {"string_inside_comment", u"(* \"*)\" *) x", kFour, u"(* \"*)\" *) x"},
};

// GoogleTest finds this overload through the namespace of the argument type, so it must stay
// beside Accepted. Without it a failure would show the raw bytes of the struct instead of the
// row's name.
void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << c.name;
}

// Every test written against this fixture runs once for each row of kAccepted, so a new row needs
// no further code.
class AcceptedTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTest, ExactOutputAndNoDiagnostic)
{
    const Accepted& c = GetParam();
    // Has to exist before the indenter runs, or a diagnostic would go to the sink that was
    // installed earlier.
    DiagnosticCapture diagnostics;
    const auto out = indent(QString::fromUtf16(c.input), c.options);
    // Stops here on a rejected text, because the next line dereferences the result. The collected
    // diagnostics are printed to show the reason.
    ASSERT_TRUE(out.has_value()) << diagnostics.lines().join(u'\n').toStdString();
    // Converting both sides to UTF-8 strings makes a mismatch readable in the test log, including
    // the non-ASCII rows.
    EXPECT_EQ(out->toStdString(), QString::fromUtf16(c.expected).toStdString());
    EXPECT_TRUE(diagnostics.lines().isEmpty());
}

// Reduces a text to what must survive indentation. Positions are left out because moving a token
// to another column or line is the very thing being tested. Since the kinds and texts are compared
// in order, a lost, split, joined or reordered token makes the lists differ.
std::vector<std::pair<int, QString>> kindsAndTexts(const QString& text)
{
    std::vector<std::pair<int, QString>> out;
    for (const IndenterToken& t : camlLightTokens(text))
        out.emplace_back(t.kind, t.text);
    return out;
}

// Only white space changes: re-lexing gives the same tokens, and a second
// pass has nothing left to do.
TEST_P(AcceptedTest, SameTokensAndIdempotent)
{
    // The spacing rows depend on this check: if "(  *  )" were tightened to "(*", the output would
    // open a comment and the token list would change.
    const Accepted& c = GetParam();
    const QString input = QString::fromUtf16(c.input);
    const auto once = indent(input, c.options);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(kindsAndTexts(*once), kindsAndTexts(input));
    // Feeds the result back with the same options, since other options could legitimately move
    // lines again.
    const auto twice = indent(*once, c.options);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->toStdString(), once->toStdString());
}

// The row name becomes part of the test name, so names must be unique within the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TWIndenter, AcceptedTest, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// The diagnostic is the whole line as the sink receives it, without a line break at the end.
struct Rejected {
    const char* name;
    const char16_t* input;
    const char* diagnostic;
};

// The messages are compared literally, including the two blanks before "got", so a change to the
// token numbers or the wording has to be made here too. Opposite mistakes swap the numbers: "f
// (x;;" reports expected 15, got 120, while "f x ) y;;" reports expected 120, got 15. The last two
// rows fix what happens around an error: correct phrases before and after it do not produce
// partial output, and three unclosed brackets still give a single line.
const Rejected kRejected[] = {
    {"example_missing_closer", u"let x = (1 +\n2;;", "match error: expected: 15  got: 120"},
    {"application_missing_closer", u"f (x;;", "match error: expected: 15  got: 120"},
    {"stray_closer", u")", "match error: expected: 120  got: 15"},
    {"leftover_before_endmark", u"f x ) y;;", "match error: expected: 120  got: 15"},
    {"let_without_equal", u"let x;;", "match error: expected: 282  got: 120"},
    {"local_let_without_in", u"let f x = let y = 1;;", "match error: expected: 29  got: 120"},
    {"if_without_then", u"if c a", "match error: expected: 34  got: 0"},
    {"match_without_with", u"match x 0 -> 1", "match error: expected: 31  got: 0"},
    {"try_without_with", u"try x", "match error: expected: 31  got: 0"},
    {"for_without_name", u"for 1 = 0 to 2 do x done", "match error: expected: 6  got: 204"},
    {"for_without_equal", u"for i in l do x done", "match error: expected: 282  got: 29"},
    {"for_without_do", u"for i = 0 to n done", "match error: expected: 24  got: 0"},
    {"while_without_done", u"while c do x", "match error: expected: 25  got: 0"},
    {"begin_without_end", u"begin x", "match error: expected: 27  got: 0"},
    {"brace_without_closer", u"{a = 1", "match error: expected: 17  got: 0"},
    {"stream_without_closer", u"[< 1", "match error: expected: 23  got: 0"},
    {"index_without_closer", u"a.(1", "match error: expected: 15  got: 0"},
    {"abstract_type_alone", u"type t;;", "erreur dans type_def"},
    {"type_of_no_known_form", u"type t = (int * int) list;;", "erreur dans type_def"},
    {"record_field_without_colon", u"type r = {a int};;", "match error: expected: 110  got: 6"},
    {"record_without_closer", u"type r = {a : int", "match error: expected: 17  got: 0"},
    {"constructor_missing", u"type t = A | 1;;", "match error: expected: 6  got: 204"},
    {"error_in_later_phrase", u"let x = 1;;\nlet y = (2;;\nlet z = 3;;", "match error: expected: 15  got: 120"},
    {"nested_errors_one_line", u"let x = (1 + (2 + [3;;", "match error: expected: 15  got: 120"},
};

void PrintTo(const Rejected& c, std::ostream* os)
{
    *os << c.name;
}

// Runs once for each row of kRejected; the settings are varied inside the test rather than in the
// table.
class RejectedTest : public testing::TestWithParam<Rejected> {};

TEST_P(RejectedTest, NothingAndOneDiagnostic)
{
    const Rejected& c = GetParam();
    // Rejection must not depend on the layout settings, so the same message is expected for tabs,
    // blanks and both flags switched on.
    for (const Options o : {kTabs, kFour, kTabsBoth}) {
        // A new capture for every setting keeps the line count at one; a shared one would hold
        // three lines by the end.
        DiagnosticCapture diagnostics;
        EXPECT_FALSE(indent(QString::fromUtf16(c.input), o).has_value());
        EXPECT_EQ(diagnostics.lines(), QStringList{QString::fromLatin1(c.diagnostic)});
    }
}

INSTANTIATE_TEST_SUITE_P(TWIndenter, RejectedTest, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

// One token per line with tabs: the number of leading tabs of each line is
// that token's level.
struct LevelRow {
    // Also serves as the test name suffix, with the same limits on its characters as in the other
    // tables.
    const char* name;
    const char16_t* input;
    bool afterIn;
    bool filter;
    // One entry for each output line, in order. A different number of lines fails as well, because
    // the vectors are compared with their sizes.
    std::vector<int> levels;
};

// Each number belongs to a line, which may hold several tokens, such as "let f =" or "else if". In
// the brackets row the level climbs from 0 to 5 at x, and each closer returns to the level of its
// opener. In match_filter the case tokens sit at 1 and the bodies at 4, against 0 and 1 without
// the filter. In try_filter the first bar stays at 0 with the try, while the later bar moves to 1.
const LevelRow kLevels[] = {
    {"toplevel_let", u"let\nx\n=\n1\nin\nx", false, false, {0, 0, 1, 1, 0, 0}},
    {"toplevel_let_after_in", u"let\nx\n=\n1\nin\nx", true, false, {0, 0, 1, 1, 0, 1}},
    {"local_let", u"let f =\nlet\na\n=\n1\nand\nb\n=\n2\nin\na\n;;", false, false,
     {0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 0}},
    {"local_let_after_in", u"let f =\nlet\na\n=\n1\nin\na", true, false, {0, 1, 1, 2, 2, 1, 2}},
    {"if_then_else", u"let f =\nif\nc\nthen\na\nelse\nb", false, false, {0, 1, 2, 1, 2, 1, 2}},
    {"else_if", u"if\nc\nthen\na\nelse if\nd\nthen\nb\nelse\ne", false, false,
     {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    {"brackets", u"let f =\n(\n{\n[<\nbegin\nx\nend\n>]\n}\n)", false, false,
     {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}},
    {"indices", u"let f =\na\n.(\ni\n)\n.(\nj\n)", false, false, {0, 1, 1, 1, 1, 1, 1, 1}},
    {"match", u"match\nx\nwith\nA\n->\n1\n|\nB\n->\n2", false, false, {0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"match_filter", u"match\nx\nwith\nA\n->\n1\n|\nB\n->\n2", false, true, {0, 0, 0, 1, 1, 4, 1, 1, 1, 4}},
    {"try", u"try\nx\nwith\n|\nE\n->\n0\n|\nF", false, false, {0, 1, 0, 0, 0, 0, 1, 0, 0}},
    {"try_filter", u"try\nx\nwith\n|\nE\n->\n0\n|\nF", false, true, {0, 1, 0, 0, 1, 1, 4, 1, 1}},
    {"function_fun_parser", u"function\nx\n->\nfun\ny\n->\nparser\nz\n->\nw", false, false,
     {0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},
    {"for", u"for\ni\n=\n0\nto\nn\ndo\nx\ndone", false, false, {0, 1, 1, 1, 0, 1, 0, 1, 0}},
    {"while", u"while\nc\ndo\nx\ndone", false, false, {0, 1, 0, 1, 0}},
    {"where", u"x\nwhere\ny\n=\n1\nand\nz\n=\n2", false, false, {0, 0, 0, 1, 1, 0, 0, 1, 1}},
    {"record_and_variant_types",
     u"type\nt\n=\n{\na\n:\nint\n;\nmutable\nb\n:\nstring\n}\nand\nu\n=\nA\n|\nB\nof\nint\n;;", false, false,
     {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    {"directive", u"#\nopen\n\"m\"", false, false, {0, 0, 0}},
};

void PrintTo(const LevelRow& row, std::ostream* os)
{
    *os << row.name;
}

class LevelTest : public testing::TestWithParam<LevelRow> {};

TEST_P(LevelTest, LeadingTabsPerLine)
{
    const LevelRow& row = GetParam();
    DiagnosticCapture diagnostics;
    // The width of 0 is fixed because the count below relies on one tab per level.
    const auto out = TWIndenter::doIndent(QString::fromUtf16(row.input), 0, row.afterIn, row.filter);
    ASSERT_TRUE(out.has_value()) << diagnostics.lines().join(u'\n').toStdString();
    std::vector<int> levels;
    // Splitting keeps empty parts, so a blank line would still take its place in the list, with
    // level 0.
    for (const QString& line : out->split(u'\n')) {
        int tabs = 0;
        // The size is tested first, since an empty line, or one made only of tabs, would otherwise
        // be read past its end.
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        levels.push_back(tabs);
    }
    EXPECT_EQ(levels, row.levels) << out->toStdString();
}

INSTANTIATE_TEST_SUITE_P(TWIndenter, LevelTest, testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds x inside the given number of parentheses: a depth of 2 gives "((x))", and 0 gives just
// "x".
QString nested(int depth)
{
    return QString(depth, u'(') + u'x' + QString(depth, u')');
}

TEST(TWIndenterNesting, AcceptedUpToTheLimit)
{
    DiagnosticCapture diagnostics;
    // Exactly kMaxNesting parentheses must still pass inside a let, so the let itself may not use
    // up one of the permitted levels.
    const QString text = QStringLiteral("let y = ") + nested(TWIndenter::kMaxNesting) + QStringLiteral(";;");
    const auto out = TWIndenter::doIndent(text, 4, false, false);
    ASSERT_TRUE(out.has_value());
    // The text is already in its final layout on a single line, so acceptance means getting it
    // back unchanged.
    EXPECT_EQ(*out, text);
    EXPECT_TRUE(diagnostics.lines().isEmpty());
}

TEST(TWIndenterNesting, DeeperIsAnErrorNotACrash)
{
    // The first depth tests the boundary just above the limit. The second is large enough to show
    // that the work stops at the limit, as a call for each parenthesis could exhaust the stack.
    for (const int depth : {TWIndenter::kMaxNesting + 1, 300000}) {
        DiagnosticCapture diagnostics;
        EXPECT_FALSE(TWIndenter::doIndent(nested(depth), 4, false, false).has_value());
        EXPECT_EQ(diagnostics.lines(),
                  QStringList{QStringLiteral("indent error: nesting deeper than 1000 levels")});
    }
    // Nesting through the other compound forms is counted the same way.
    QString matches;
    // Each round opens another match inside the case body of the one before, giving 5000 levels
    // without a single bracket. The x added in the call below supplies the innermost body.
    for (int i = 0; i < 5000; ++i)
        matches += u"match x with A -> ";
    DiagnosticCapture diagnostics;
    EXPECT_FALSE(TWIndenter::doIndent(matches + u'x', 0, true, true).has_value());
    // Only the number of lines is checked: passing the limit must be reported once, not again for
    // each enclosing match.
    EXPECT_EQ(diagnostics.lines().size(), 1);
}

TEST(TWIndenterDiagnostics, DefaultSinkIsStandardOutput)
{
    // An empty function selects the default sink. The sink in force until now is kept so that it
    // can be put back.
    const auto previous = TWIndenter::setDiagnosticSink({});
    testing::internal::CaptureStdout();
    const auto out = TWIndenter::doIndent(QStringLiteral("let x = (1 +\n2;;"), 4, false, false);
    // Reading the captured text also ends the capture, so it has to follow the doIndent call.
    // Redirection is off again before the expectations run.
    const std::string printed = testing::internal::GetCapturedStdout();
    TWIndenter::setDiagnosticSink(previous);
    EXPECT_FALSE(out.has_value());
    // Unlike the lines handed to a custom sink, the printed text ends with a line break.
    EXPECT_EQ(printed, "match error: expected: 15  got: 120\n");
}

TEST(TWIndenterDiagnostics, AcceptedTextPrintsNothing)
{
    // The default sink is needed here too: with a custom one installed, standard output could stay
    // empty even if a diagnostic were issued.
    const auto previous = TWIndenter::setDiagnosticSink({});
    testing::internal::CaptureStdout();
    const auto out = TWIndenter::doIndent(QStringLiteral("let x = 1;;"), 4, false, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    TWIndenter::setDiagnosticSink(previous);
    EXPECT_TRUE(out.has_value());
    EXPECT_EQ(printed, "");
}

// Nothing carries over from a failed run to the next one.
TEST(TWIndenterRuns, FreshStateEachCall)
{
    DiagnosticCapture diagnostics;
    // Fails inside an open parenthesis with both flags on, which gives the next call a level and
    // settings that it could wrongly inherit.
    EXPECT_FALSE(TWIndenter::doIndent(QStringLiteral("f (x"), 2, true, true).has_value());
    const auto out = TWIndenter::doIndent(QStringLiteral("let x = 1 in\nx"), 2, false, false);
    ASSERT_TRUE(out.has_value());
    // A leftover level or a retained afterIn flag would show up as blanks before the second x.
    EXPECT_EQ(*out, QStringLiteral("let x = 1 in\nx"));
    // The one line comes from the failed call; the accepted call must not add another or repeat
    // it.
    EXPECT_EQ(diagnostics.lines().size(), 1);
}

} // namespace
