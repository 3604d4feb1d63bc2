// What Send does for each place of the caret, read from the real input pane
// with its real highlighter, and the caret's step by one character.

#include "console/twinputview.h"
#include "core/settings.h"
#include "document/sendplan.h"

#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>

using tw::send::Plan;

namespace {

// Checks the plan that Send derives from a pane's text and selection, and the character step that
// places the caret afterwards. Each plan case builds a fresh pane with the standard settings, sets
// anchor and caret, asks for the plan and compares action, text and next caret. Positions count
// UTF-16 units, so an accent or a surrogate pair makes one step longer than one. Both tables are
// parameterized tests whose case names become the test names.
std::unique_ptr<TWInputView> makePane(const QString& text)
{
    registerFactoryDefaults();
    SettingsDictionary settings;
    loadStandardDefaults(settings);
    auto pane = std::make_unique<TWInputView>();
    pane->resize(600, 400);
    pane->prepare(settings);
    pane->setPlainText(text);
    return pane;
}

void select(TWInputView& pane, qint64 anchor, qint64 caret)
{
    // textCursor() returns a copy, so the selection takes effect only once it is set back. The
    // first setPosition moves both ends and the second only the caret: an anchor of 26 with a
    // caret of 14 selects backwards, and equal values select nothing.
    QTextCursor c = pane.textCursor();
    c.setPosition(int(anchor));
    c.setPosition(int(caret), QTextCursor::KeepAnchor);
    pane.setTextCursor(c);
}

// Five phrases, each ending with ";;" at the end of its line of 11
// characters: phrase k (0-based) starts at 12 k, its ";;" ends at 12 k + 11.
const QString kFive = QStringLiteral("let a = 1;;\nlet b = 2;;\nlet c = 3;;\nlet d = 4;;\nlet e = 5;;\n");

struct SendCase {
    const char* name;
    QString text;
    qint64 anchor;
    qint64 caret;
    Plan::Action action;
    QString sent;
    std::optional<qint64> nextCaret;  // Queue: nothing means the pane is marked disabled
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// SendCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendTable : public ::testing::TestWithParam<SendCase> {};

} // namespace

TEST_P(SendTable, PlanFollowsTheCaret)
{
    const SendCase& c = GetParam();
    auto pane = makePane(c.text);
    select(*pane, c.anchor, c.caret);
    const Plan plan = tw::send::plan(*pane);
    EXPECT_EQ(plan.action, c.action);
    EXPECT_EQ(plan.text, c.sent);
    // For Queue an empty caret is itself an expected result, so the optionals are compared whole;
    // a Write plan must never carry a caret.
    if (c.action == Plan::Action::Queue)
        EXPECT_EQ(plan.caret, c.nextCaret);
    else
        EXPECT_FALSE(plan.caret);
    // Planning changes nothing in the pane.
    EXPECT_EQ(pane->textCursor().anchor(), c.anchor);
    // Anchor and caret are checked separately, so a backward selection that came back turned round
    // would fail.
    EXPECT_EQ(pane->textCursor().position(), c.caret);
    EXPECT_FALSE(pane->disabled());
}

// With the caret at 28 in kFive, the phrase's ";;" ends at 35. The text sent runs from 23, just
// after the previous ";;", so it begins with the line feed, and one step over the next line feed
// gives 36. In the last phrase ";;" ends at 59 and a step would reach the end of the text at 60,
// so no caret is expected. Queue widens a selection to whole phrases, while Write sends exactly
// what is selected. A ";;" inside a comment ends no phrase, hence Write in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendTable,
    ::testing::Values(
        SendCase{"ThirdOfFiveStepsToTheFourth", kFive, 28, 28, Plan::Action::Queue,
                 QStringLiteral("\nlet c = 3;;"), 36},
        SendCase{"FirstPhraseFromItsStart", kFive, 0, 0, Plan::Action::Queue, QStringLiteral("let a = 1;;"), 12},
        SendCase{"LastOfFiveMarksDisabled", kFive, 50, 50, Plan::Action::Queue, QStringLiteral("\nlet e = 5;;"),
                 std::nullopt},
        SendCase{"SelectionOverTwoPhrasesIsOneText", kFive, 14, 26, Plan::Action::Queue,
                 QStringLiteral("\nlet b = 2;;\nlet c = 3;;"), 36},
        SendCase{"BackwardSelectionToo", kFive, 26, 14, Plan::Action::Queue,
                 QStringLiteral("\nlet b = 2;;\nlet c = 3;;"), 36},
        SendCase{"TerminatorEndsTheText", QStringLiteral("a;;b;;"), 4, 4, Plan::Action::Queue,
                 QStringLiteral("b;;"), std::nullopt},
        SendCase{"CaretRightAfterTheTerminator", QStringLiteral("a;;\nb;;"), 3, 3, Plan::Action::Queue,
                 QStringLiteral("a;;"), 4},
        SendCase{"StepsOverALetterWithItsAccent", QStringLiteral("1;;e\u0301;;x"), 1, 1, Plan::Action::Queue,
                 QStringLiteral("1;;"), 5},
        SendCase{"StepsOverASurrogatePair", QStringLiteral("1;;\U0001F600 2;;x"), 1, 1, Plan::Action::Queue,
                 QStringLiteral("1;;"), 5},
        SendCase{"BufferWithoutSelectionWritesTheBuffer", QStringLiteral("a;;\nlet x = 1"), 12, 12,
                 Plan::Action::Write, QStringLiteral("\nlet x = 1"), std::nullopt},
        SendCase{"BufferWithoutTerminatorAtAll", QStringLiteral("1 + 2"), 2, 2, Plan::Action::Write,
                 QStringLiteral("1 + 2"), std::nullopt},
        SendCase{"BufferWithSelectionWritesTheSelection", QStringLiteral("a;;\nlet x = 1"), 8, 13,
                 Plan::Action::Write, QStringLiteral("x = 1"), std::nullopt},
        SendCase{"SelectionInACommentOfTheBuffer", QStringLiteral("a;;(* b;; *)"), 6, 9, Plan::Action::Write,
                 QStringLiteral("b;;"), std::nullopt}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST(SendPlan, AnEmptiedPaneSendsNothing)
{
    auto pane = makePane(QStringLiteral("let a = 1;;\nlet b"));
    // The text is 17 units long (11, a line feed, then 5), so this selects all of it. Removing it
    // through a cursor copy still empties the pane, because cursors edit the shared document.
    select(*pane, 0, 17);
    pane->textCursor().removeSelectedText();
    ASSERT_TRUE(pane->rawText().isEmpty());
    EXPECT_TRUE(tw::send::plan(*pane).text.isEmpty());
    // A pane that never held text must give the same result as one that was emptied.
    auto fresh = makePane(QString());
    EXPECT_TRUE(tw::send::plan(*fresh).text.isEmpty());
}

namespace {

// Both positions are offsets in UTF-16 units, and from may lie beyond the end of the text.
struct StepCase {
    const char* name;
    QString text;
    qint64 from;
    qint64 to;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class CharacterStep : public ::testing::TestWithParam<StepCase> {};

} // namespace

TEST_P(CharacterStep, ByOneUserPerceivedCharacter)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(tw::send::nextCharacter(c.text, c.from), c.to);
}

// A start at or past the end yields the text's length, so 5 in "ab" gives 2. Carriage return plus
// line feed is one step (1 to 3), and a flag made of two surrogate pairs is one step of 4 units.
// An accent joins its letter but not the line feed after it. A lone high surrogate still advances
// by 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterStep,
    ::testing::Values(StepCase{"Letter", QStringLiteral("ab"), 0, 1},
                      StepCase{"LineFeed", QStringLiteral("a\nb"), 1, 2},
                      StepCase{"AtTheEnd", QStringLiteral("ab"), 2, 2},
                      StepCase{"BeyondTheEnd", QStringLiteral("ab"), 5, 2},
                      StepCase{"CarriageReturnLineFeed", QStringLiteral("a\r\nb"), 1, 3},
                      StepCase{"LoneCarriageReturn", QStringLiteral("a\rb"), 1, 2},
                      StepCase{"CombiningAccents", QStringLiteral("e\u0301\u0302x"), 0, 3},
                      StepCase{"SurrogatePair", QStringLiteral("\U0001F600x"), 0, 2},
                      StepCase{"FlagOfTwoPairs", QStringLiteral("\U0001F1EB\U0001F1F7x"), 0, 4},
                      StepCase{"AccentBeforeALineFeed", QStringLiteral("e\u0301\nx"), 0, 2},
                      StepCase{"LoneHighSurrogateAtTheEnd", QString(QChar(0xD83D)), 0, 1}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });
