/*
 * Checks how typed text is cut into phrases ended by ;;, mostly by comparing exact results for
 * given texts. The table at the top sends its texts through cutPhrases as a whole, while the later
 * tests call single steps on their own: line ends, comment removal, error reports and leading
 * tabs. Comment removal is also run on 20000 random texts beside the slower in-place remover in
 * the namespace previous, which serves as the reference. Message texts come from a shared lookup,
 * so the one test that overrides them empties the override again before it ends.
 */
#include "console/phrasecutting.h"

#include "platform/base/localized.h"

#include <QHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <variant>

using namespace tw::phrases;

namespace {

// Either the phrases expected or the error code whose report replaces them.
using Expected = std::variant<QStringList, int>;

struct CutCase {
    const char* name;
    QString input;
    // An empty list is a real expectation and differs from an error: text without a complete
    // phrase gives no phrases and no report either.
    Expected expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages
// instead of dumping the bytes of the struct.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PhraseCutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(PhraseCutting, CutsIntoPhrasesOrReportsTheError)
{
    const CutCase& c = GetParam();
    const QStringList got = cutPhrases(c.input);
    // A null pointer from get_if means that the variant holds an error code, and the other branch
    // then runs.
    if (const auto* phrases = std::get_if<QStringList>(&c.expected)) {
        EXPECT_EQ(got, *phrases) << c.name;
    } else {
        const int error = std::get<int>(c.expected);
        // The report stands alone, so phrases completed before the error are not returned. For
        // "let x = 1;; *)" the list holds just the report on the stray *), not the first phrase.
        EXPECT_EQ(got, QStringList{errorReportPhrase(error)}) << c.name;
    }
}

const QString kLf = QStringLiteral("\n");

// A phrase gets a line feed after its ;;, and a line break already standing there opens the next
// phrase instead, which is why the second phrase of the first case starts with \n. Text after the
// last ;; is dropped. A comment leaves one blank, so that "let(*c*)x" does not become "letx",
// unless it fills whole lines, when it goes together with its line break, or ends the text, when
// nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Table, PhraseCutting,
    ::testing::Values(
        CutCase{"two phrases on two lines", u"let x = 1;;\nlet y = 2;;\n"_qs,
                QStringList{u"let x = 1;;\n"_qs, u"\nlet y = 2;;\n"_qs}},
        CutCase{"text after the last ;; dropped", u"let x = 1;; let y"_qs, QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"no ;; gives nothing", u"let x = 1"_qs, QStringList{}},
        CutCase{"empty text", QString(), QStringList{}},
        CutCase{"four semicolons", u";;;;"_qs, QStringList{u";;\n"_qs, u";;\n"_qs}},
        CutCase{"semicolons apart", u"1; ;"_qs, QStringList{}},
        CutCase{";; inside a string", u"\"a;;b\";;"_qs, QStringList{u"\"a;;b\";;\n"_qs}},
        CutCase{"escaped quote in a string", u"\"a\\\";;\";;"_qs, QStringList{u"\"a\\\";;\";;\n"_qs}},
        CutCase{"string of one backslash", u"\"\\\\\";;"_qs, QStringList{u"\"\\\\\";;\n"_qs}},
        CutCase{"string of one quote", u"\"\\\"\";;"_qs, QStringList{u"\"\\\"\";;\n"_qs}},
        CutCase{"semicolon literal resets the count", u"';';;"_qs, QStringList{u"';';;\n"_qs}},
        CutCase{"semicolon literal then text", u"let c = ';' in c;;"_qs,
                QStringList{u"let c = ';' in c;;\n"_qs}},
        CutCase{"quote literal opens no string", u"let c = '\"';;"_qs, QStringList{u"let c = '\"';;\n"_qs}},
        CutCase{"backquoted quote opens no string", u"`\"`;;"_qs, QStringList{u"`\"`;;\n"_qs}},
        CutCase{"escaped quote literal opens no string", u"let c = '\\\"';;\nlet d = 1;;"_qs,
                QStringList{u"let c = '\\\"';;\n"_qs, u"\nlet d = 1;;\n"_qs}},
        CutCase{"whole-line comment goes with its line break", u"(* c *)\nlet x = 1;;"_qs,
                QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"comment before ;; leaves a blank", u"let x = 1 (* c *);;"_qs,
                QStringList{u"let x = 1  ;;\n"_qs}},
        CutCase{"comment between tokens keeps them apart", u"let(*c*)x = 1;;"_qs,
                QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"((*c*)*x) opens no comment", u"((*c*)*x);;"_qs, QStringList{u"( *x);;\n"_qs}},
        CutCase{"string right after a leading comment", u"(*c*)\"a;;b\";;"_qs,
                QStringList{u" \"a;;b\";;\n"_qs}},
        CutCase{"nested comments", u"(* a (* b *) c *)\nlet x = 1;;"_qs, QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"string holding *) inside a comment", u"(* \"*)\" *)\nlet x = 1;;"_qs,
                QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"(*) is a whole comment", u"(*)\nlet x = 1;;"_qs, QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"(* and *) inside a string are text", u"\"(*\";;\"*)\";;"_qs,
                QStringList{u"\"(*\";;\n"_qs, u"\"*)\";;\n"_qs}},
        CutCase{"comment at the end of the text", u"let x = 1;;(* c *)"_qs, QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"multi-line comment inside a line", u"let x = (* a\nb *) 1;;"_qs,
                QStringList{u"let x =   1;;\n"_qs}},
        CutCase{"lone CR", u"let x = 1;;\rlet y = 2;;\r"_qs,
                QStringList{u"let x = 1;;\n"_qs, u"\nlet y = 2;;\n"_qs}},
        CutCase{"CR LF", u"let x = 1;;\r\nlet y = 2;;\r\n"_qs,
                QStringList{u"let x = 1;;\n"_qs, u"\nlet y = 2;;\n"_qs}},
        CutCase{"combining mark: a quote with a mark is no quote", u"\"\u0301a;;\";;"_qs,
                QStringList{u"\"\u0301a;;\n"_qs}},
        CutCase{"combining mark: a semicolon with a mark is no semicolon", u"1;\u0301;"_qs, QStringList{}},
        CutCase{"stray *)", u"let x = 1;; *)"_qs, int(StrayCommentClose)},
        CutCase{"ends inside a comment", u"(* let x = 1;;"_qs, int(EndsInComment)},
        CutCase{"ends inside a comment and a string", u"(* \"abc"_qs, int(EndsInCommentAndString)},
        CutCase{"ends inside a string", u"let s = \"abc;;"_qs, int(EndsInString)},
        // Quoted strings.
        CutCase{"quoted string holding ;;", u"let q = {|x;;y|};;"_qs, QStringList{u"let q = {|x;;y|};;\n"_qs}},
        CutCase{"quoted string holding a comment and quotes",
                u"let q = {|(* \" \\|} (* c *);;\nlet r = 1;;"_qs,
                QStringList{u"let q = {|(* \" \\|}  ;;\n"_qs, u"\nlet r = 1;;\n"_qs}},
        CutCase{"quoted string with an id ends only at its own closing",
                u"{id|a|}b;;|i};;|id};;"_qs, QStringList{u"{id|a|}b;;|i};;|id};;\n"_qs}},
        CutCase{"quoted string holding *) inside a comment", u"(* {|*)|} *)\nlet x = 1;;"_qs,
                QStringList{u"let x = 1;;\n"_qs}},
        CutCase{"quoted string holding a quote inside a comment", u"(* {|\"|} *)let x = 1;;"_qs,
                QStringList{u" let x = 1;;\n"_qs}},
        CutCase{"quoted string opening inside a string is text", u"\"{|\";;\"|}\";;"_qs,
                QStringList{u"\"{|\";;\n"_qs, u"\"|}\";;\n"_qs}},
        CutCase{"no quoted string: capital, digit, blank", u"{A|;;{a1|;;{ |;;"_qs,
                QStringList{u"{A|;;\n"_qs, u"{a1|;;\n"_qs, u"{ |;;\n"_qs}},
        CutCase{"character literal of { opens nothing", u"'{'|};;"_qs, QStringList{u"'{'|};;\n"_qs}},
        CutCase{"quoted string over lines", u"let s = {|\n;;\n|};;"_qs, QStringList{u"let s = {|\n;;\n|};;\n"_qs}},
        CutCase{"ends inside a quoted string", u"let s = {a|x|};;"_qs, int(EndsInString)},
        CutCase{"ends inside a quoted string inside a comment", u"(* {| *)"_qs, int(EndsInCommentAndString)},
        CutCase{"combining mark on the last | of the opening", u"{|\u0301;;|};;"_qs,
                QStringList{u"{|\u0301;;|};;\n"_qs}}),
    [](const ::testing::TestParamInfo<CutCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and wants each name once,
        // so "CR LF" becomes CR_LF. Two case names that differ in punctuation alone would collide.
        std::string name;
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The plain tests can share the suite name with the fixture above because the instantiated cases
// run under Table/PhraseCutting.
TEST(PhraseCutting, UnixEndOfLineTurnsEveryLineEndIntoOneLineFeed)
{
    // CR LF has to be taken as one pair before a lone CR is looked at. After the c come \n, \r and
    // \r\n, which make three line feeds; the order \n\r is not a pair.
    QString text = u"a\r\nb\rc\n\r\r\nd"_qs;
    setUnixEndOfLine(text);
    EXPECT_EQ(text, u"a\nb\nc\n\n\nd"_qs);
}

TEST(PhraseCutting, RemoveCommentsReportsEachImbalanceAndLeavesGoodTextClean)
{
    // The first comment takes its line break with it, the (* in the string stays, and the second
    // comment becomes a blank between the two blanks around it, hence three blanks before the ;;.
    QString good = u"(* x *)\nlet a = \"(*\" (* y *) ;;"_qs;
    EXPECT_EQ(removeComments(good), kWellFormed);
    EXPECT_EQ(good, u"let a = \"(*\"   ;;"_qs);

    const std::pair<QString, int> bad[] = {
        {u"(*"_qs, EndsInComment},
        {u"a *)"_qs, StrayCommentClose},
        {u"(* \""_qs, EndsInCommentAndString},
        {u"\"abc"_qs, EndsInString},
    };
    for (const auto& [text, code] : bad) {
        // The remover edits its argument in place and the table is const, so it works on a copy.
        QString copy = text;
        EXPECT_EQ(removeComments(copy), code) << text.toStdString();
    }
}

TEST(PhraseCutting, ErrorReportPhrasePrintsTheLocalisedMessageEscaped)
{
    // The report is itself a phrase for the toplevel. The line feed before the closing quote is a
    // real one inside the string literal, not a backslash and an n, so the report spans two lines.
    EXPECT_EQ(errorReportPhrase(EndsInComment),
              u"print_string \""_qs + tw::localized(u"message1"_qs) + u"\n\";;\n"_qs);
    // A translation holding a quote or a backslash must not end the literal.
    tw::setLocalizedOverlay({{u"message4"_qs, u"bad \" ; exit 1 ; \\"_qs}});
    // The quote gains one backslash and the final backslash is doubled. Left single, it would
    // escape the quote that closes the literal.
    EXPECT_EQ(errorReportPhrase(EndsInString), u"print_string \"bad \\\" ; exit 1 ; \\\\\n\";;\n"_qs);
    // The overlay is shared by the whole process. The check above does not end the test when it
    // fails, so this reset runs in either case and later tests read the real texts.
    tw::setLocalizedOverlay({});
}

TEST(PhraseCutting, EachMessageKeyHasItsOwnText)
{
    QStringList texts;
    for (int i = 1; i <= 4; ++i) {
        const QString key = u"message%1"_qs.arg(i);
        // A lookup that hands back its own key would mean that no text stands behind it.
        EXPECT_NE(tw::localized(key), key);
        texts << tw::localized(key);
    }
    // Only four different texts survive this as four entries; two keys with the same wording would
    // leave three.
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), 4);
}

// The comment remover as it was, editing the text in place once per
// comment: the one-pass remover must give the same result on every text
// without quoted strings, which it alone knows.
namespace previous {

bool is(char16_t unit, char16_t c) { return unit == c; }

// Reads one unit at a time and tells whether it lies in a string. It opens strings itself but does
// not close them: a closing quote just gives Outside, and the caller must then clear inString and
// call moveTo.
struct Scanner {
    enum class Step { InString, Outside };
    char16_t prev{};
    char16_t beforePrev{};
    bool inString = false;
    // Tells, while prev is a backslash inside a string, whether that backslash escapes the unit
    // after it.
    bool escape = true;

    Step step(char16_t c, char16_t next, bool hasNext)
    {
        // A unit between two apostrophes or two backquotes is the body of a character literal.
        // Whatever it is, it neither opens nor closes a string, so the state stays as it was.
        const bool literalBody = hasNext && ((is(prev, u'\'') && is(next, u'\'')) || (is(prev, u'`') && is(next, u'`')));
        if (literalBody)
            return inString ? Step::InString : Step::Outside;
        if (!inString) {
            // Covers '\"', where the quote follows a backslash and the one-unit test above misses
            // it. It needs the unit before the backslash, which is why two units are remembered.
            const bool escapedQuoteLiteral =
                hasNext && is(c, u'"') && is(prev, u'\\') && is(beforePrev, u'\'') && is(next, u'\'');
            if (is(c, u'"') && !escapedQuoteLiteral) {
                inString = true;
                escape = false;
                return Step::InString;
            }
            return Step::Outside;
        }
        // Backslashes pair up. In "\\" the first sets escape and the second clears it, so the
        // quote after them closes the string; in "\"" escape is still set at the inner quote,
        // which stays part of the string.
        if (is(prev, u'\\')) {
            if (is(c, u'"')) {
                if (escape) {
                    escape = false;
                    return Step::InString;
                }
                return Step::Outside;
            }
            escape = !escape && is(c, u'\\');
            return Step::InString;
        }
        if (is(c, u'\\')) {
            escape = true;
            return Step::InString;
        }
        if (is(c, u'"'))
            return Step::Outside;
        return Step::InString;
    }
    void moveTo(char16_t c)
    {
        beforePrev = prev;
        prev = c;
    }
};

// Works on a copy and writes it back only when the text is well formed, so a text with an error
// comes out unchanged. Each removal moves the whole rest of the text, which makes many comments
// slow.
int removeComments(QString& text)
{
    if (text.isEmpty())
        return kWellFormed;
    QString s = text;
    Scanner scan;
    int depth = 0;
    qsizetype commentStart = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        const bool hasNext = i + 1 < s.size();
        const char16_t next = hasNext ? s[i + 1].unicode() : 0;
        if (scan.step(c, next, hasNext) == Scanner::Step::Outside) {
            // The star that opens a comment can also close it: in (*) the star raises depth to 1
            // and the parenthesis after it brings it back to 0.
            if (c == u'*' && scan.prev == u'(') {
                if (depth == 0)
                    commentStart = i - 1;
                ++depth;
            } else if (c == u')' && scan.prev == u'*') {
                if (depth == 0)
                    return StrayCommentClose;
                // Inner comments only count down. The text is cut once, when the outermost one
                // closes.
                if (--depth == 0) {
                    // For "(* c *)\nlet" the comment starts at 0, i is 6 and a line feed follows,
                    // so end is 7 and eight units go. Without a line feed on both sides only the
                    // comment itself goes.
                    const bool startsLine = commentStart == 0 || s[commentStart - 1] == QLatin1Char('\n');
                    const bool wholeLines = startsLine && next == u'\n' && hasNext;
                    const qsizetype end = wholeLines ? i + 1 : i;
                    // Nothing follows the comment, so the text is cut off there and no blank is
                    // added.
                    if (end + 1 >= s.size()) {
                        s.truncate(commentStart);
                        text = s;
                        return kWellFormed;
                    }
                    scan.inString = false;
                    // Indexes before the start give 0, which equals none of the units the scanner
                    // looks for.
                    auto unitAt = [&s](qsizetype k) { return k < 0 ? char16_t(0) : s[k].unicode(); };
                    if (wholeLines) {
                        // What followed the comment now stands at commentStart, so reading resumes
                        // there, with the two remembered units taken from the text before it.
                        s.remove(commentStart, end - commentStart + 1);
                        i = commentStart;
                        scan.beforePrev = unitAt(commentStart - 2);
                        scan.prev = unitAt(commentStart - 1);
                    } else {
                        // Reading resumes after the blank, and prev is that blank. In "((*c*)*x)"
                        // the outer parenthesis therefore does not meet the star behind the
                        // comment and opens nothing.
                        s.replace(commentStart, end - commentStart + 1, QStringLiteral(" "));
                        i = commentStart + 1;
                        scan.beforePrev = unitAt(commentStart - 1);
                        scan.prev = u' ';
                    }
                    // Skips the step forward below, which would jump over a unit not yet read.
                    continue;
                }
            }
            scan.inString = false;
        }
        scan.moveTo(c);
        ++i;
    }
    // The comment is checked first, because a string left open inside it has a code of its own.
    if (depth > 0)
        return scan.inString ? EndsInCommentAndString : EndsInComment;
    if (scan.inString)
        return EndsInString;
    text = s;
    return kWellFormed;
}

} // namespace previous

// No piece holds a vertical bar, so the braces can never form the opening of a quoted string.
TEST(PhraseCutting, OnePassRemovalGivesWhatTheInPlaceRemovalGave)
{
    // Texts made of the units that open, close and escape comments, strings
    // and character literals, with line breaks and blanks around them.
    const QStringList pieces = {
        u"("_qs, u")"_qs, u"*"_qs, u"(*"_qs, u"*)"_qs, u"\""_qs, u"\\"_qs, u"'"_qs, u"`"_qs,
        u"\n"_qs, u" "_qs, u"a"_qs, u";"_qs, u"'\"'"_qs, u"'\\\"'"_qs, u"{"_qs, u"}"_qs,
    };
    // The fixed seed makes a failing round come back on the next run.
    QRandomGenerator rng(20261219);
    int wellFormed = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int n = int(rng.bounded(24));
        for (int k = 0; k < n; ++k)
            text += pieces[int(rng.bounded(pieces.size()))];
        QString expected = text;
        QString got = text;
        const int want = previous::removeComments(expected);
        ASSERT_EQ(removeComments(got), want) << text.toStdString();
        // The texts are compared only when well formed; for a text with an error just the code has
        // to agree.
        if (want == kWellFormed) {
            ++wellFormed;
            ASSERT_EQ(got, expected) << text.toStdString();
        }
    }
    // Keeps the comparison from becoming empty: more than a tenth of the rounds must reach the
    // check of the texts.
    EXPECT_GT(wellFormed, 2000);
}

TEST(PhraseCutting, RemovingManyCommentsKeepsEverythingElse)
{
    QString text;
    QString expected;
    for (int i = 0; i < 2000; ++i) {
        // One arg call fills every %1. Round 7 gives "let x7 = 7 (* c7 *) ;;", whose comment
        // leaves three blanks, and a comment line that disappears altogether.
        text += u"let x%1 = %1 (* c%1 *) ;;\n(* line %1 *)\n"_qs.arg(i);
        expected += u"let x%1 = %1   ;;\n"_qs.arg(i);
    }
    EXPECT_EQ(removeComments(text), kWellFormed);
    EXPECT_EQ(text, expected);
}

struct TabCase {
    const char* name;
    QString phrase;
    QString sent;
};

TEST(PhraseCutting, LeadingTabsBecomeSpacesOutsideStrings)
{
    // Each leading tab becomes exactly one blank, so "\n \t \t1" gets four. A line that begins
    // inside a string is exempt, since its tabs belong to the value, and CR, LF and CR LF all
    // count as line ends.
    const TabCase cases[] = {
        {"leading tabs", u"\tlet x =\n\t\t1;;\n"_qs, u" let x =\n  1;;\n"_qs},
        {"tabs inside a line stay", u"let x =\t1;;\n"_qs, u"let x =\t1;;\n"_qs},
        {"mixed leading run", u"let x =\n \t \t1;;\n"_qs, u"let x =\n    1;;\n"_qs},
        {"line inside a string keeps its tabs", u"let s = \"a\n\tb\";;\n"_qs, u"let s = \"a\n\tb\";;\n"_qs},
        {"escaped quote keeps the string open", u"let s = \"a\\\"\n\tb\";;\n"_qs,
         u"let s = \"a\\\"\n\tb\";;\n"_qs},
        {"quote literal opens no string", u"let c = '\"' in\n\tc;;\n"_qs, u"let c = '\"' in\n c;;\n"_qs},
        {"after the string closes", u"let s = \"a\n\tb\" in\n\ts;;\n"_qs, u"let s = \"a\n\tb\" in\n s;;\n"_qs},
        {"CR LF line ends copied", u"\ta\r\n\tb\r\tc"_qs, u" a\r\n b\r c"_qs},
        {"line inside a quoted string keeps its tabs", u"let s = {x|a\"\n\tb|x} in\n\ts;;\n"_qs,
         u"let s = {x|a\"\n\tb|x} in\n s;;\n"_qs},
    };
    for (const TabCase& c : cases)
        EXPECT_EQ(replaceLeadingTabs(c.phrase), c.sent) << c.name;
}

} // namespace
