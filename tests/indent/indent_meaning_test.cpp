// Indent never changes what a program means: one table of texts for both
// indenters, each with its exact output or "left alone", for the junctions
// where a blank decides how the compiler reads the text (labels, index and
// binding operators, suffixed literals, quoted strings, "..", operator runs)
// and for blanks at the end of lines. Every accepted output must also parse
// with the OCaml compiler when the row says it is OCaml.
#include "indent/lexicalcheck.h"
#include "indent/twindenter.h"
#include "indent/twocamlindenter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

enum class Indenter { OCaml, CamlLight };

struct Row {
    const char* name;
    Indenter indenter;
    const char* input;
    int tabVal;
    bool afterIn;
    bool filter;
    const char* expected;  // nullptr: the text is left alone
    bool isOCaml;          // the input (and so the output) is OCaml 4.13
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

constexpr Indenter kO = Indenter::OCaml;
constexpr Indenter kCL = Indenter::CamlLight;
constexpr const char* kLeftAlone = nullptr;

std::optional<QString> indent(const Row& r, const QString& text)
{
    if (r.indenter == Indenter::OCaml)
        return doOCamlIndent(text, r.tabVal, r.afterIn, r.filter);
    TWIndenter::DiagnosticSink quiet = TWIndenter::setDiagnosticSink([](const QString&) {});
    std::optional<QString> out = TWIndenter::doIndent(text, r.tabVal, r.afterIn, r.filter);
    TWIndenter::setDiagnosticSink(std::move(quiet));
    return out;
}

const Row kRows[] = {
    // A label's name and a type constraint after it: "~x:" would be a label.
    {"LabelThenConstraint", kO, "let f ~x : int = x", 2, false, false, "let f ~x : int = x", true},
    {"OptionalThenConstraint", kO, "let f ?x : int option = x", 2, false, false,
     "let f ?x : int option = x", true},
    {"FunLabelThenConstraint", kO, "let g = fun ~x : int -> x", 2, false, false,
     "let g = fun ~x : int -> x", true},
    {"ArgumentThenConstraint", kO, "let y = (f ~x : int)", 2, false, false, "let y = (f ~x : int)",
     true},
    {"MethodLabelThenConstraint", kO, "let o = object method m ~x : int = x end", 2, false, false,
     "let o = object method m ~x : int = x end", true},
    {"LongLabelThenConstraint", kO,
     "let f ~a_label_name_that_is_longer_than_any_small_window_of_text : int = 1", 2, false,
     false, "let f ~a_label_name_that_is_longer_than_any_small_window_of_text : int = 1", true},
    {"CLLongLabelThenConstraint", kCL,
     "let f ~a_label_name_that_is_longer_than_any_small_window_of_text : int = 1;;", 2, false,
     false, "let f ~a_label_name_that_is_longer_than_any_small_window_of_text : int = 1;;", true},
    // Latin-1 label names are still labels for the compiler (in a Latin-1
    // file); the text here is UTF-8, so the compiler cannot judge the row.
    {"Latin1LabelThenConstraint", kO, "let f ~\u00e9 : int = \u00e9", 2, false, false,
     "let f ~\u00e9 : int = \u00e9", false},
    {"CLLatin1LabelThenConstraint", kCL, "let f ~\u00e9 : int = \u00e9;;", 2, false, false,
     "let f ~\u00e9 : int = \u00e9;;", false},
    {"LabelsStayLabels", kO, "let x = f ~x:1 ?y:None ~z", 2, false, false,
     "let x = f ~x: 1 ?y: None ~z", true},
    // A polymorphic type before an optional argument: ".?" is an operator.
    {"PolyTypeBeforeOptional", kO, "let f : 'a. ?x:int -> 'a -> unit = fun ?x _ -> ()", 2, false,
     false, "let f: 'a. ?x: int -> 'a -> unit = fun ?x _ -> ()", true},
    // Binding operators: one token, which the grammar has no place for.
    {"LetStar", kO, "let ( let* ) = f\nlet x = let* y = z in y", 2, false, false, kLeftAlone, true},
    {"LetBar", kO, "let x = let| y = z in y", 2, false, false, kLeftAlone, true},
    {"AndPlus", kO, "let x = let+ a = b and+ c = d in a", 2, false, false, kLeftAlone, true},
    // Literals with a suffix letter stay whole.
    {"FloatSuffix", kO, "let x = 1.2g", 2, false, false, "let x = 1.2g", true},
    {"IntegerSuffix", kO, "let x = f 12z 0x1Fg", 2, false, false, kLeftAlone, true},
    {"IntegerSuffixAlone", kO, "let x = f 12z", 2, false, false, "let x = f 12z", true},
    // Quoted strings are copied as they stand, ";;" and all.
    {"QuotedString", kO, "let q = {|x;;y|};;\nlet r = {id|a |} \"b|id}", 2, false, false,
     "let q = {|x;;y|};;\nlet r = {id|a |} \"b|id}", true},
    {"QuotedStringCommentLike", kO, "let q = {|(* x|}", 2, false, false, "let q = {|(* x|}", true},
    // A record nested 16 deep (each level used to cost twice the one inside).
    {"DeepRecord", kO, "let r =\n{a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = 1}}}}}}}}}}}}}}}}", 0, true, true, "let r =\n\t{a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = {a = 1}}}}}}}}}}}}}}}}", true},
    // Labels on lines of their own, with tabs and both flags.
    {"LabelConstraintOnItsLine", kO, "let f\n~x : int\n= x", 0, true, true,
     "let f\n\t~x : int\n\t= x", true},
    // No blank at the end of a line.
    {"NoBlankAfterUnitAtLineEnd", kO, "let () =\nf ()\nlet y = 2", 2, false, false,
     "let () =\n  f ()\nlet y = 2", true},
    {"NoBlankAfterOperatorNameAtLineEnd", kO, "let f = ( +\n)", 2, false, false,
     "let f = ( +\n  )", true},

    // The Caml Light indenter on OCaml text.
    {"CLOptionalLabel", kCL, "let f ?dir:d x = d + x;;", 2, false, false,
     "let f ?dir: d x = d + x;;", true},
    {"CLLabelThenConstraint", kCL, "let f ~x : int = x;;", 2, false, false, "let f ~x : int = x;;",
     true},
    {"CLDotDotAfterEquals", kCL, "let v = x = .. ;;", 2, false, false, "let v = x = ..;;", false},
    {"CLOpenObjectType", kCL, "let f (x : < .. >) = x;;", 2, false, false,
     "let f (x: < .. >) = x;;", true},
    {"CLOperatorRunAfterEquals", kCL, "let b = x ==-1;;", 2, false, false, "let b = x ==- 1;;",
     true},
    {"CLQuotedString", kCL, "let q = {|x;;y|};;", 2, false, false, "let q = {|x;;y|};;", true},
    {"CLBindingOperatorStaysWhole", kCL, "let x = let*  y = z in y;;", 2, false, false,
     "let x = let* y = z in y;;", true},
    {"CLSuffixedLiteral", kCL, "let x = 1.2g;;", 2, false, false, "let x = 1.2g;;", true},
    {"CLLabelsWithTabs", kCL, "let f ?dir:d\n~x : int =\nd + x;;", 0, true, true,
     "let f ?dir: d\n~x : int =\n\td + x;;", true},
    {"CLBlankLinesStayEmpty", kCL, "let f x =\n(\n\n\nx);;", 2, false, false,
     "let f x =\n  (\n\n\n    x);;", true},
};

class IndentMeaning : public ::testing::TestWithParam<Row> {};

bool ocamlParses(const QString& source, QString* message)
{
    const QString compiler = QStandardPaths::findExecutable("ocamlc");
    if (compiler.isEmpty())
        return true;
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ml");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(source.toUtf8());
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(compiler, {"-stop-after", "parsing", "-c", path});
    if (!p.waitForFinished(60000))
        return false;
    *message = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_P(IndentMeaning, ExactOutputOrLeftAlone)
{
    const Row& r = GetParam();
    const QString input = QString::fromUtf8(r.input);
    QString message;
    if (r.isOCaml) {
        ASSERT_TRUE(ocamlParses(input, &message)) << "the row's input: " << message.toStdString();
    }
    const std::optional<QString> out = indent(r, input);
    if (!r.expected) {
        EXPECT_FALSE(out.has_value()) << "accepted:\n" << out->toStdString();
        return;
    }
    ASSERT_TRUE(out.has_value()) << "left alone";
    EXPECT_EQ(out->toStdString(), std::string(r.expected));
    EXPECT_TRUE(tw::indent::sameLexicalTokens(input, *out, tw::indent::Dialect::OCaml));
    if (r.isOCaml) {
        EXPECT_TRUE(ocamlParses(*out, &message)) << message.toStdString();
    }
    const std::optional<QString> again = indent(r, *out);
    ASSERT_TRUE(again.has_value()) << "the output is left alone";
    EXPECT_EQ(again->toStdString(), out->toStdString());
}

INSTANTIATE_TEST_SUITE_P(Rows, IndentMeaning, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace
