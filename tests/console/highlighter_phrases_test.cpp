// Phrase ranges, delimiter matching and the match flash of the highlighter.

#include "highlighter_support.h"
#include "core/prefkeys.h"
#include "platform/base/notifier.h"
#include "support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace hltest;

// ---------------------------------------------------------------------------
// Phrase ranges

struct PhraseCase {
    // Used as the test name suffix, so each name has to be unique in the table and made only of
    // letters, digits and underscores.
    const char* name;
    QString text;
    // Anchor and caret are positions between characters, from 0 to the text's length. An anchor
    // equal to the caret is a plain caret with no selection.
    qint64 anchor;  // selection from anchor to caret
    qint64 caret;
    bool inBuffer;
    // Rows that expect the caret in the buffer leave this as {}, since the test body skips the
    // comparison for them. A TWRange is written as start and length, so {3, 3} covers positions 3
    // to 6.
    TWRange commandRange;  // checked when the selection is not in the buffer
    TWRange bufferRange;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a parameter.
// Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.name; }

class PhraseRanges : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(PhraseRanges, FollowTheSelection)
{
    const PhraseCase& c = GetParam();
    auto view = makePane(c.text);
    placeCaret(*view, c.caret, c.anchor);
    EXPECT_EQ(view->inBuffer(), c.inBuffer);
    // The buffer range is compared in both cases because it depends on the last terminator and not
    // on the caret, while the command range is compared only where the selection touches a
    // finished phrase.
    if (!c.inBuffer) {
        EXPECT_EQ(view->commandRange(), c.commandRange);
    }
    EXPECT_EQ(view->bufferRange(), c.bufferRange);
}

// Offsets for the rows below: "a;;" is 0 to 3, "b;;" is 3 to 6, and "c", which no terminator
// closes, is the input buffer {6, 1}.
const QString kPhrases = QStringLiteral("a;;b;;c");

// A caret right after a terminator still belongs to the phrase before it: at 3 the command range
// is {0, 3}, at 4 it is {3, 3}. A selection widens the range to whole phrases and stops at the
// last terminator, so 2 to 7 gives {0, 6} although it reaches into the buffer. A terminator inside
// a comment, a string or a quoted string closes nothing. In "a;;;b" the first two semicolons are
// the terminator and the third opens the buffer at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, PhraseRanges,
    ::testing::Values(
        PhraseCase{"CaretAtTheStart", kPhrases, 0, 0, false, {0, 3}, {6, 1}},
        PhraseCase{"CaretRightAfterTheFirstTerminator", kPhrases, 3, 3, false, {0, 3}, {6, 1}},
        PhraseCase{"CaretInTheSecondPhrase", kPhrases, 4, 4, false, {3, 3}, {6, 1}},
        PhraseCase{"CaretRightAfterTheLastTerminator", kPhrases, 6, 6, false, {3, 3}, {6, 1}},
        PhraseCase{"CaretInTheInputBuffer", kPhrases, 7, 7, true, {}, {6, 1}},
        PhraseCase{"SelectionIntoTheBuffer", kPhrases, 2, 7, false, {0, 6}, {6, 1}},
        PhraseCase{"SelectionOverTwoPhrases", kPhrases, 1, 4, false, {0, 6}, {6, 1}},
        PhraseCase{"TerminatorInAComment", QStringLiteral("(* a;;b *) c"), 3, 3, true, {}, {0, 12}},
        PhraseCase{"TerminatorInAString", QStringLiteral("\"a;;b\" c;;d"), 2, 2, false, {0, 10}, {10, 1}},
        PhraseCase{"NoTerminator", QStringLiteral("let x = 1"), 4, 4, true, {}, {0, 9}},
        PhraseCase{"TripleSemicolon", QStringLiteral("a;;;b"), 5, 5, true, {}, {3, 2}},
        PhraseCase{"TerminatorInAQuotedString", QStringLiteral("let q = {|x;;y|};;"), 11, 11, false, {0, 18},
                   {18, 0}},
        PhraseCase{"QuotedStringEndsOnlyAtItsOwnId", QStringLiteral("{id|a|};;b|id};;c"), 2, 2, false, {0, 16},
                   {16, 1}},
        PhraseCase{"QuotedStringInACommentHoldsTheCommentCloser", QStringLiteral("(* {|*)|};; *) a;;b"), 9, 9,
                   false, {0, 18}, {18, 1}}),
    [](const ::testing::TestParamInfo<PhraseCase>& info) { return std::string(info.param.name); });

// Every selection of a text with terminators in and out of comments and
// strings gives the values of a walk over all its tokens.
TEST(PhraseRangesEdits, EverySelectionGivesTheValuesOfAWalkOverTheTokens)
{
    // The text is 28 characters long with terminators ending at 3, 17 and 26 that count, one in a
    // comment and one in a string that do not. With 29 positions for each end, the loops try 841
    // selections, backward ones included.
    auto view = makePane(QStringLiteral("a;;b (* ;; *) c;;\"x;;\" d;; e"));
    const int len = view->textLength();
    for (int anchor = 0; anchor <= len; ++anchor) {
        for (int caret = 0; caret <= len; ++caret) {
            placeCaret(*view, caret, anchor);
            // ASSERT and not EXPECT, so that the first wrong selection ends the test instead of
            // repeating the failure hundreds of times.
            ASSERT_TRUE(phrasesMatchFromScratch(*view));
        }
    }
}

TEST(PhraseRangesEdits, FollowTheTextAsPhrasesAreTypedAndDeleted)
{
    // The pane starts empty and the text grows by typing, so the ranges are the result of
    // successive edits and not of one pass over a finished text.
    auto view = makePane();
    QTest::keyClicks(view.get(), QStringLiteral("let x = 1"));
    EXPECT_TRUE(view->inBuffer());
    EXPECT_EQ(view->bufferRange(), (TWRange{0, 9}));
    // Right after the terminator the caret is on the phrase it closes.
    QTest::keyClicks(view.get(), QStringLiteral(";;"));
    EXPECT_FALSE(view->inBuffer());
    EXPECT_EQ(view->commandRange(), (TWRange{0, 11}));
    // With nothing typed after the terminator the buffer is empty but still has a place: it starts
    // at 11, the end of the text, with length 0.
    EXPECT_EQ(view->bufferRange(), (TWRange{11, 0}));
    QTest::keyClicks(view.get(), QStringLiteral(" "));
    // One blank is enough to bring the caret back into the buffer, because it now stands at 12,
    // past the terminator's end at 11.
    EXPECT_TRUE(view->inBuffer());
    EXPECT_EQ(view->bufferRange(), (TWRange{11, 1}));
    placeCaret(*view, 2);
    EXPECT_FALSE(view->inBuffer());
    EXPECT_EQ(view->commandRange(), (TWRange{0, 11}));
    // Opening a comment before the terminator swallows it.
    insertAt(*view, 0, QStringLiteral("(*"));
    // The text is now 12 + 2 = 14 characters in an unclosed comment. No terminator is left, so the
    // buffer runs from 0 over the whole text and the caret, which was in a finished phrase, is in
    // the buffer without having been moved across a terminator.
    EXPECT_TRUE(view->inBuffer());
    EXPECT_EQ(view->bufferRange(), (TWRange{0, 14}));
    // Taking the two characters out again has to bring the terminator back into force: the
    // expected range {11, 1} is the one from before the insertion.
    removeRange(*view, 0, 2);
    placeCaret(*view, 12);
    EXPECT_TRUE(view->inBuffer());
    EXPECT_EQ(view->bufferRange(), (TWRange{11, 1}));
}

TEST(PhraseRangesEdits, AnEmptiedTextKeepsTheBufferValuesAndTheCommandRangeGoesToZero)
{
    auto view = makePane(QStringLiteral("a;;b"));
    placeCaret(*view, 1);
    ASSERT_EQ(view->commandRange(), (TWRange{0, 3}));
    // Removing all four characters leaves no token to derive ranges from. The command range falls
    // to {0, 0}, while the buffer range stays at {3, 1} from the old text, so whoever reads it on
    // an empty text has to clip it.
    removeRange(*view, 0, 4);
    EXPECT_EQ(view->commandRange(), (TWRange{0, 0}));
    EXPECT_EQ(view->bufferRange(), (TWRange{3, 1}));
    EXPECT_EQ(view->highlighter()->tokenCount(), 0);
    // The stale range lies beyond the text; nothing is painted outside it.
    QTest::keyClicks(view.get(), QStringLiteral("x"));
    // The first character typed replaces the stale values: the buffer is again computed from the
    // tokens and starts at 0.
    EXPECT_EQ(view->bufferRange(), (TWRange{0, 1}));
    for (const auto& s : view->extraSelectionLayer(TWView::Layer::Background))
        EXPECT_LE(s.cursor.selectionEnd(), view->textLength());
}

TEST(PhraseRangesEdits, EveryEditAndCaretMoveClearTheDisabledMark)
{
    auto view = makePane(kPhrases);
    // The mark is set again before the second half, since the caret move has already cleared it
    // and the keystroke would otherwise have nothing to clear.
    view->setDisabledMark(true);
    placeCaret(*view, 4);
    EXPECT_FALSE(view->disabled());
    view->setDisabledMark(true);
    QTest::keyClicks(view.get(), QStringLiteral("x"));
    EXPECT_FALSE(view->disabled());
}

TEST(PhraseRangesEdits, TheBackgroundCoversTheBufferOrTheCommandRange)
{
    auto view = makePane(kPhrases);
    // Position 7 is the end of the text and in the buffer, so the background covers 6 to 7 in the
    // buffer's colour. Position 4 below is in the second phrase, which gives 3 to 6 in the other
    // colour. Either way the layer holds one selection, so the old background is replaced and not
    // added to.
    placeCaret(*view, 7);
    auto layer = view->extraSelectionLayer(TWView::Layer::Background);
    ASSERT_EQ(layer.size(), 1);
    EXPECT_EQ(layer[0].cursor.selectionStart(), 6);
    EXPECT_EQ(layer[0].cursor.selectionEnd(), 7);
    EXPECT_EQ(layer[0].format.background().color(), view->inputBufferColor());
    placeCaret(*view, 4);
    layer = view->extraSelectionLayer(TWView::Layer::Background);
    ASSERT_EQ(layer.size(), 1);
    EXPECT_EQ(layer[0].cursor.selectionStart(), 3);
    EXPECT_EQ(layer[0].cursor.selectionEnd(), 6);
    EXPECT_EQ(layer[0].format.background().color(), view->inputColor());
}

TEST(PhraseRangesEdits, BackgroundsAreClippedToTheText)
{
    auto view = makePane(QStringLiteral("abcdefg"));
    // The range asks for 5 to 105 in a text of 7 characters, so only 5 to 7 can be painted.
    view->addTemporaryBackground({5, 100}, Qt::red);
    const auto layer = view->extraSelectionLayer(TWView::Layer::Match);
    ASSERT_EQ(layer.size(), 1);
    EXPECT_EQ(layer[0].cursor.selectionStart(), 5);
    EXPECT_EQ(layer[0].cursor.selectionEnd(), 7);
    // This range starts past the end and has nothing left after clipping. It adds no selection,
    // and the one from the call before stays, which keeps the count at 1.
    view->addTemporaryBackground({20, 3}, Qt::red);
    EXPECT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
}

// The pane's phrase background lies over the input buffer or over the
// phrases under the selection, whichever its values name.
::testing::AssertionResult backgroundFollowsThePhrases(const TWInputView& view)
{
    const bool buffer = view.inBuffer();
    const TWRange range = buffer ? view.bufferRange() : view.commandRange();
    // The ranges may be stale and reach past the text, as after emptying it, so both ends are
    // clipped before they are compared. Using the clipped start as the lower bound of the end
    // keeps the pair in order: {3, 1} over an empty text becomes 0 to 0.
    const qint64 from = std::clamp<qint64>(range.location, 0, view.textLength());
    const qint64 to = std::clamp<qint64>(range.end(), from, view.textLength());
    const auto layer = view.extraSelectionLayer(TWView::Layer::Background);
    // An empty range must leave the layer without any selection, not with one of zero length.
    if (from == to)
        return layer.isEmpty() ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << "a background over nothing";
    if (layer.size() != 1 || layer[0].cursor.selectionStart() != from || layer[0].cursor.selectionEnd() != to
        || layer[0].format.background().color() != (buffer ? view.inputBufferColor() : view.inputColor()))
        return ::testing::AssertionFailure() << "the background is not over " << describe(range);
    return ::testing::AssertionSuccess();
}

// Qt's undo and redo of the pane put the caret back only after they have
// reported the change, and tell nothing when the caret stays where it was
// while the selection around it goes. Every selection an edit can leave,
// undone and redone by the pane's commands, by the keys and by the document
// (as the Edit menu does).
TEST(PhraseRangesEdits, UndoAndRedoLeaveTheValuesOfTheSelectionTheyLeave)
{
    const QString text = QStringLiteral("a;;b ;;c;; d");
    // An edit replaces the characters from pos to pos + removed with the inserted text, so one
    // form describes insertions, deletions and replacements.
    struct Edit {
        qint64 pos;
        qint64 removed;
        QString inserted;
    };
    // Each edit changes where phrases end. In order: a bracket put before the second terminator
    // shifts it, a new terminator goes in after "b", the second terminator is removed, and ";;b"
    // becomes "x", which takes the first terminator away.
    const Edit edits[] = {
        {5, 0, QStringLiteral("]")}, {4, 0, QStringLiteral(";;")}, {5, 2, QString()}, {1, 3, QStringLiteral("x")}};
    // Failure messages print the way as its number: 0 for the pane's commands, 1 for the keys, 2
    // for the document.
    enum Way { Commands, Keys, Document };
    auto view = makePane();
    // Takes one step in the given way, undo when back is true and redo otherwise. The document's
    // own undo and redo bypass the pane, which then has to learn of the change from the document's
    // signals.
    auto step = [&](Way way, bool back) {
        if (way == Commands)
            back ? view->undo() : view->redo();
        else if (way == Keys)
            QTest::keySequence(view.get(), back ? QKeySequence::Undo : QKeySequence::Redo);
        else
            back ? view->document()->undo() : view->document()->redo();
    };
    for (const Edit& e : edits) {
        for (Way way : {Commands, Keys, Document}) {
            // The bounds go one past the original length because an edit can lengthen the text.
            // Positions the edited text does not have are skipped further down.
            for (int anchor = 0; anchor <= text.size() + 1; ++anchor) {
                for (int caret = 0; caret <= text.size() + 1; ++caret) {
                    // Setting the plain text also clears the undo history, so each round starts
                    // with the edit below as its only step and one undo leads back to the original
                    // text.
                    view->setPlainText(text);
                    QTextCursor c = view->textCursor();
                    c.setPosition(int(e.pos));
                    c.setPosition(int(e.pos + e.removed), QTextCursor::KeepAnchor);
                    // Inserting over a selection removes it and adds the new text as a single undo
                    // step, which the replacing edit relies on.
                    c.insertText(e.inserted);
                    view->setTextCursor(c);
                    if (anchor > view->textLength() || caret > view->textLength())
                        continue;
                    // The selection is set after the edit and before the undo, so that the undo
                    // starts from every selection and not just from the caret the edit left.
                    placeCaret(*view, caret, anchor);
                    const std::string where = "edit at " + std::to_string(e.pos) + ", way " + std::to_string(way)
                        + ", selection " + std::to_string(anchor) + " to " + std::to_string(caret);
                    step(way, true);
                    // Shows that the undo took place. Without it a step that did nothing could
                    // pass, since the values would still fit the unchanged text.
                    ASSERT_EQ(view->rawText(), text) << where;
                    ASSERT_TRUE(phrasesMatchFromScratch(*view)) << "undo, " << where;
                    ASSERT_TRUE(backgroundFollowsThePhrases(*view)) << "undo, " << where;
                    step(way, false);
                    // The counterpart for redo: the text must differ from the original again, or
                    // the checks after it would only repeat those made after the undo.
                    ASSERT_NE(view->rawText(), text) << where;
                    ASSERT_TRUE(phrasesMatchFromScratch(*view)) << "redo, " << where;
                    ASSERT_TRUE(backgroundFollowsThePhrases(*view)) << "redo, " << where;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Matching

struct MatchCase {
    const char* name;
    QString before;  // the text, then the closer is typed at its end
    QString closer;
    // Position of the opener in the text. A negative value means that the typed closer must start
    // no flash, and the length is then ignored.
    qint64 openerBegin;  // -1: no flash
    qint64 openerLength;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, TypingACloserFlashesItsOpener)
{
    const MatchCase& c = GetParam();
    auto view = makePane(c.before);
    placeCaret(*view, c.before.size());
    // The closer arrives one key at a time, so "else" passes through "e", "el" and "els" before it
    // is a token that can match. The checks look at the layer after the last key.
    QTest::keyClicks(view.get(), c.closer);
    const auto flash = view->extraSelectionLayer(TWView::Layer::Match);
    // Both the painted layer and the pending request have to be empty, since a request left behind
    // could still act on a later repaint.
    if (c.openerBegin < 0) {
        EXPECT_TRUE(flash.isEmpty());
        EXPECT_FALSE(view->highlighter()->matchFlashPending());
        return;
    }
    ASSERT_EQ(flash.size(), 1);
    EXPECT_EQ(flash[0].cursor.selectionStart(), c.openerBegin);
    EXPECT_EQ(flash[0].cursor.selectionEnd(), c.openerBegin + c.openerLength);
    EXPECT_EQ(flash[0].format.background().color(), readColor(defaultsDictionary, VRNMatchColorKey));
    // The phrase background is still there under the flash.
    EXPECT_EQ(view->extraSelectionLayer(TWView::Layer::Background).size(), 1);
}

// The opener is the one left over once inner pairs are matched off. In "(a (b) c" the closer at 5
// takes the parenthesis at 3, so the one typed at the end flashes 0. In "if a then if b then c
// else d " the first else takes the inner if, and the typed one flashes the if at 0. Openers
// inside comments and quoted strings are passed over. A comment closer matches even after an open
// double quote inside the comment, but not inside a quoted string.
INSTANTIATE_TEST_SUITE_P(
    Table, Matching,
    ::testing::Values(
        MatchCase{"NestedParentheses", QStringLiteral("(a (b) c"), QStringLiteral(")"), 0, 1},
        MatchCase{"InnerParenthesis", QStringLiteral("(a (b"), QStringLiteral(")"), 3, 1},
        MatchCase{"ElseOfNestedIfs", QStringLiteral("if a then if b then c else d "), QStringLiteral("else"), 0, 2},
        MatchCase{"ElseAcrossParentheses", QStringLiteral("if a then (if b then c else d) "),
                  QStringLiteral("else"), 0, 2},
        MatchCase{"ElseAcrossBeginEnd", QStringLiteral("if a then begin if b then c else d end "),
                  QStringLiteral("else"), 0, 2},
        MatchCase{"WithOfTry", QStringLiteral("try (try a with b) "), QStringLiteral("with"), 0, 3},
        MatchCase{"WithOfMatch", QStringLiteral("let f = match x "), QStringLiteral("with"), 8, 5},
        MatchCase{"InOfLet", QStringLiteral("let x = let y = 1 in y "), QStringLiteral("in"), 0, 3},
        MatchCase{"DoneOfDo", QStringLiteral("while a do b "), QStringLiteral("done"), 8, 2},
        MatchCase{"EndOfBegin", QStringLiteral("begin begin a end "), QStringLiteral("end"), 0, 5},
        MatchCase{"NestedComments", QStringLiteral("(* a (* b *) c "), QStringLiteral("*)"), 0, 2},
        MatchCase{"CommentCloserInAString", QStringLiteral("(* x \"a "), QStringLiteral("*)"), 0, 2},
        MatchCase{"ArrayBrackets", QStringLiteral("[| 1; [2] "), QStringLiteral("|]"), 0, 2},
        MatchCase{"StreamBrackets", QStringLiteral("[< 'a "), QStringLiteral(">]"), 0, 2},
        MatchCase{"ObjectBraces", QStringLiteral("{< x = 1 "), QStringLiteral(">}"), 0, 2},
        MatchCase{"Braces", QStringLiteral("{ a = (1) "), QStringLiteral("}"), 0, 1},
        MatchCase{"OpenerInACommentIsNotCounted", QStringLiteral("((* ( *) a"), QStringLiteral(")"), 0, 1},
        MatchCase{"UnmatchedCloser", QStringLiteral("x "), QStringLiteral(")"), -1, 0},
        MatchCase{"CloserInAComment", QStringLiteral("(a (* b "), QStringLiteral(")"), -1, 0},
        MatchCase{"CloserInAString", QStringLiteral("(a \"b "), QStringLiteral(")"), -1, 0},
        MatchCase{"CloserInAQuotedString", QStringLiteral("(a {|b "), QStringLiteral(")"), -1, 0},
        // In a quoted string "*)" is text, even inside a comment.
        MatchCase{"CommentCloserInAQuotedString", QStringLiteral("(* x {|a "), QStringLiteral("*)"), -1, 0},
        MatchCase{"OpenerInAQuotedStringIsNotCounted", QStringLiteral("(a {|(|} "), QStringLiteral(")"), 0, 1}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(MatchFlash, AppearsAndIsGoneAfterAQuarterSecond)
{
    auto view = makePane(QStringLiteral("(a (b) c"));
    placeCaret(*view, 8);
    QElapsedTimer clock;
    // The clock starts before the key is sent, so the measured time can be longer than the flash
    // but not shorter. The bounds of 200 and 1000 ms leave room for timer granularity and a slow
    // machine around the expected 250 ms.
    clock.start();
    QTest::keyClicks(view.get(), QStringLiteral(")"));
    ASSERT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
    EXPECT_TRUE(view->highlighter()->matchFlashPending());
    ASSERT_TRUE(twtest::waitUntil([&] { return view->extraSelectionLayer(TWView::Layer::Match).isEmpty(); },
                                  std::chrono::seconds(2)));
    const qint64 shown = clock.elapsed();
    EXPECT_GE(shown, 200);
    EXPECT_LE(shown, 1000);
    EXPECT_FALSE(view->highlighter()->matchFlashPending());
    // Only the match layer is emptied when the flash ends; the phrase background is kept in a
    // layer of its own.
    EXPECT_EQ(view->extraSelectionLayer(TWView::Layer::Background).size(), 1);
}

TEST(MatchFlash, ACaretMoveEndsIt)
{
    auto view = makePane(QStringLiteral("(a) b"));
    placeCaret(*view, 2);
    QTest::keyClicks(view.get(), QStringLiteral(")"));
    ASSERT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
    // The layer is checked right after the move with no waiting, so it is the caret move that ends
    // the flash and not the timer.
    placeCaret(*view, 0);
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
}

TEST(MatchFlash, TypingOnDuringTheFlashKeepsItUntilItsTimerFires)
{
    auto view = makePane(QStringLiteral("(a"));
    placeCaret(*view, 2);
    QTest::keyClicks(view.get(), QStringLiteral(")"));
    // Typing moves the caret too, yet it must not end the flash the way a plain caret move does.
    QTest::keyClicks(view.get(), QStringLiteral(" x"));
    EXPECT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
    EXPECT_TRUE(matchesFromScratch(*view));
    ASSERT_TRUE(twtest::waitUntil([&] { return view->extraSelectionLayer(TWView::Layer::Match).isEmpty(); },
                                  std::chrono::seconds(2)));
}

TEST(MatchFlash, AStaleRequestIsDroppedWhenItsCloserIsDeleted)
{
    auto view = makePane();
    QTest::keyClicks(view.get(), QStringLiteral("(a)"));
    ASSERT_TRUE(view->highlighter()->matchFlashPending());
    // The tokens are "(", "a" and ")", so the stored index 2 names the closer. The backspace
    // removes that very token, and the index would then point past the end of the array.
    ASSERT_EQ(view->highlighter()->matchingTokenIndex(), 2);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_FALSE(view->highlighter()->matchFlashPending());
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
    EXPECT_TRUE(matchesFromScratch(*view));
    // The timer of the flash that was dropped only repaints.
    QTest::qWait(300);
    // The wait of 300 ms outlasts the quarter second of the flash, so the timer has had time to
    // fire with no request left for it.
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
    EXPECT_EQ(view->rawText(), QStringLiteral("(a"));
}

TEST(MatchFlash, AnEditThatRecoloursNothingLeavesTheFlashAlone)
{
    auto view = makePane(QStringLiteral("x (a"));
    placeCaret(*view, 4);
    QTest::keyClicks(view.get(), QStringLiteral(")"));
    ASSERT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
    // Deleting the first character (the caret stays after the closer) lines
    // up at once: no token is re-lexed or recoloured, and the stored index
    // now lies past the last token.
    QTextCursor first(view->document());
    // A new cursor on a document starts at 0, so keeping the anchor selects the first character.
    // It is separate from the pane's own cursor, which lets the text change without a caret move
    // made by the test.
    first.setPosition(1, QTextCursor::KeepAnchor);
    first.removeSelectedText();
    ASSERT_EQ(view->rawText(), QStringLiteral(" (a)"));
    EXPECT_TRUE(view->highlighter()->matchFlashPending());
    const auto flash = view->extraSelectionLayer(TWView::Layer::Match);
    ASSERT_EQ(flash.size(), 1);
    // Before the deletion the opener was at 2 to 3. The selection's cursor follows the text, so
    // the flash is now at 1 to 2, still on the parenthesis.
    EXPECT_EQ(flash[0].cursor.selectionStart(), 1);
    EXPECT_EQ(flash[0].cursor.selectionEnd(), 2);
    EXPECT_TRUE(matchesFromScratch(*view));
    // Waits for the request and not for the layer, so the timer really runs with the stored index
    // past the last token and has to cope with it.
    ASSERT_TRUE(twtest::waitUntil([&] { return !view->highlighter()->matchFlashPending(); },
                                  std::chrono::seconds(2)));
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
}

TEST(MatchFlash, DeletingTheCharacterAfterACloserRequestsNone)
{
    auto view = makePane(QStringLiteral("(a)x"));
    placeCaret(*view, 4);
    // The deletion leaves the caret right behind a closer, the same place as after typing one.
    // Only a closer that the edit produced may ask for a flash.
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_FALSE(view->highlighter()->matchFlashPending());
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
}

TEST(MatchFlash, APasteRepaintsTheBackgroundsAtOnce)
{
    auto view = makePane(QStringLiteral("(a"));
    placeCaret(*view, 2);
    QTest::keyClicks(view.get(), QStringLiteral(")"));
    ASSERT_EQ(view->extraSelectionLayer(TWView::Layer::Match).size(), 1);
    QApplication::clipboard()->setText(QStringLiteral(" xy"));
    // Typing the same kind of text would leave the flash alone until its timer fires; a paste
    // clears it in the same step. The flag checked at the end must not stay set, or later edits
    // would be taken for pastes.
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(view->rawText(), QStringLiteral("(a) xy"));
    EXPECT_TRUE(view->extraSelectionLayer(TWView::Layer::Match).isEmpty());
    EXPECT_FALSE(view->cutpasting());
}

// ---------------------------------------------------------------------------
// Lexical state and colours

TEST(LexicalState, AnOpeningCommentAtTheStartTurnsTheRestIntoComment)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("let a%1 = \"s\" ^ b;;\n").arg(i);
    auto view = makePane(text);
    placeCaret(*view, 0);
    QTest::keyClicks(view.get(), QStringLiteral("(*"));
    const auto tokens = view->highlighter()->tokenArray();
    // Starts at 1 because token 0 is the opener itself. The balanced strings in the lines do not
    // end the comment, so every later token sits at depth 1.
    for (size_t i = 1; i < tokens.size(); ++i)
        ASSERT_EQ(tokens[i].depth, 1) << i;
    EXPECT_TRUE(matchesFromScratch(*view));
    // All 200 terminators are now comment text, which leaves the whole text as the input buffer.
    EXPECT_TRUE(view->inBuffer());
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_TRUE(matchesFromScratch(*view));
    EXPECT_EQ(view->highlighter()->tokenArray().back().depth, 0);
}

TEST(LexicalState, AQuotedStringOpenedAtTheStartTurnsTheRestIntoString)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("let a%1 = \"s\" ^ b;; (* c *)\n").arg(i);
    auto view = makePane(text);
    placeCaret(*view, 0);
    QTest::keyClicks(view.get(), QStringLiteral("{|"));
    const auto tokens = view->highlighter()->tokenArray();
    // Unlike the comment test this starts at 0: the opening "{|" already carries the string state.
    // The depth stays 0 throughout, because the "(*" in each line is only text inside the quoted
    // string.
    for (size_t i = 0; i < tokens.size(); ++i) {
        ASSERT_NE(tokens[i].str, 0) << i;
        ASSERT_EQ(tokens[i].depth, 0) << i;
    }
    EXPECT_TRUE(matchesFromScratch(*view));
    const auto colours = layoutColours(*view);
    EXPECT_EQ(colours[6], tabColors[STRING]);    // "a0"
    EXPECT_EQ(colours[25], tabColors[STRING]);   // "(*"
    EXPECT_TRUE(view->inBuffer());
    // Closed again further down: the text after the closing is code again.
    placeCaret(*view, view->document()->findBlockByNumber(100).position());
    QTest::keyClicks(view.get(), QStringLiteral("|}"));
    EXPECT_TRUE(matchesFromScratch(*view));
    EXPECT_EQ(view->highlighter()->tokenArray().back().str, 0);
    EXPECT_FALSE(view->inBuffer());
    placeCaret(*view, 2);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_TRUE(matchesFromScratch(*view));
    // With "{|" gone the first line is "let a0 ..." again and position 4 is the start of its
    // identifier. The "|}" typed further down is still in the text.
    EXPECT_EQ(layoutColours(*view)[4], tabColors[IDENTIFIER]);
}

TEST(LexicalState, AStrayCommentCloserIsCommentColouredAtDepthZero)
{
    auto view = makePane(QStringLiteral("a *) b"));
    const auto tokens = view->highlighter()->tokenArray();
    ASSERT_EQ(tokens[2].tokenType, RCOMMENT);
    // A closer with no opener must not push the depth below zero, or the code after it would be
    // given a wrong state.
    EXPECT_EQ(tokens[2].depth, 0);
    EXPECT_EQ(layoutColours(*view)[2], tabColors[LCOMMENT]);
    EXPECT_EQ(layoutColours(*view)[5], tabColors[IDENTIFIER]);
}

TEST(LexicalState, UnitsOutsideTheBasicPlaneKeepTheColoursAligned)
{
    auto view = makePane(QStringLiteral("\U0001F600 12 \"x\""));
    const auto tokens = view->highlighter()->tokenArray();
    // The emoji takes two UTF-16 units, and token positions count units, as Qt's do. It covers 0
    // to 2, the blank is at 2, the number at 3 and 4, and the string starts at 6. Counting
    // characters instead would shift every colour after it by one.
    ASSERT_EQ(tokens[0].tokenLength, 2);
    EXPECT_EQ(tokens[2].tokenBegin, 3);
    const auto colours = layoutColours(*view);
    EXPECT_EQ(colours[3], tabColors[INTEGER]);
    EXPECT_EQ(colours[4], tabColors[INTEGER]);
    EXPECT_EQ(colours[6], tabColors[STRING]);
}

TEST(Colouring, AddsNoUndoStepNoEditedMarkAndNoChangeSignal)
{
    auto view = makePane(QStringLiteral("let x = (* c *) \"s\";;\n"));
    QTextDocument* doc = view->document();
    doc->setModified(false);
    const int undoSteps = doc->availableUndoSteps();
    // The spy stays connected to the end of the test, so its count is a running total: 0 after the
    // recolouring, 1 after the keystroke.
    QSignalSpy changes(doc, &QTextDocument::contentsChanged);
    const QColor old = layoutColours(*view)[0];
    tabColors[LET] = QColor(1, 2, 3);
    // Writing to the table changes nothing on screen by itself; the notification is what makes the
    // pane colour its text again.
    tw::Notifier::instance().post(tw::VRNSyntaxColorsChanged);
    EXPECT_NE(layoutColours(*view)[0], old);
    EXPECT_EQ(layoutColours(*view)[0], QColor(1, 2, 3));
    EXPECT_TRUE(matchesFromScratch(*view));
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(doc->availableUndoSteps(), undoSteps);
    EXPECT_EQ(changes.count(), 0);
    // A keystroke is one undo step: colouring it adds none.
    placeCaret(*view, 3);
    // The keystroke turns "let" into "lety", a keyword into an identifier, so it really causes
    // recolouring. That must still amount to one undo step and one change signal.
    QTest::keyClicks(view.get(), QStringLiteral("y"));
    EXPECT_EQ(doc->availableUndoSteps(), undoSteps + 1);
    EXPECT_EQ(changes.count(), 1);
}

TEST(Colouring, TheFirstEditLexesTheWholeText)
{
    auto view = std::make_unique<TWInputView>();
    installDistinctColours();
    // The text goes in before prepare, so there are no tokens yet. The caret at 22 is between the
    // last two semicolons of a text of 23 characters: the edit touches only the end, yet the
    // tokens must cover the text from its start.
    view->setPlainText(QStringLiteral("let x = 1;;\nlet y = 2;;"));
    view->prepare(factorySettings());
    EXPECT_EQ(view->highlighter()->tokenCount(), 0);
    placeCaret(*view, 22);
    QTest::keyClicks(view.get(), QStringLiteral(" "));
    EXPECT_TRUE(matchesFromScratch(*view));
}

// ---------------------------------------------------------------------------
// Cost guards: counts of work, not times.

QString program(int lineCount)
{
    // Each line has the same sequence of tokens whatever its number, since only the digits inside
    // an identifier, a number and a string vary. That makes counts from programs of different size
    // comparable.
    QString out;
    for (int i = 0; i < lineCount; ++i)
        out += QStringLiteral("let f%1 x = if x > %1 then (x * 2) else \"s%1\";; (* c *)\n").arg(i);
    return out;
}

// Differences of the highlighter's running counters over one edit, which unlike times do not
// depend on the machine.
struct Cost {
    qint64 lexerCalls;
    qint64 comparisons;
};

qint64 lineStart(const TWInputView& view, int line)
{
    return view.document()->findBlockByNumber(line).position();
}

Cost typeOneCharacter(TWInputView& view, qint64 pos)
{
    // The caret is placed before the counters are read, so that any work a caret move causes is
    // not charged to the keystroke.
    placeCaret(view, pos);
    const qint64 lex = view.highlighter()->lexerCalls();
    const qint64 cmp = view.highlighter()->resyncComparisons();
    QTest::keyClicks(&view, QStringLiteral("z"));
    return {view.highlighter()->lexerCalls() - lex, view.highlighter()->resyncComparisons() - cmp};
}

TEST(CostGuards, AKeystrokeCostsTheSameInALongTextAsInAShortOne)
{
    auto small = makePane(program(100));
    auto large = makePane(program(10000));
    for (int lineNo : {0, 50, 99}) {
        // Inside the identifier after "let " of a line.
        const Cost inSmall = typeOneCharacter(*small, lineStart(*small, lineNo) + 5);
        const Cost inLarge = typeOneCharacter(*large, lineStart(*large, lineNo * 100) + 5);
        EXPECT_EQ(inSmall.lexerCalls, inLarge.lexerCalls) << lineNo;
        EXPECT_EQ(inSmall.comparisons, inLarge.comparisons) << lineNo;
        // Equal counts alone would not show that the work is small, so a fixed limit is checked as
        // well.
        EXPECT_LE(inLarge.lexerCalls, 4);
        EXPECT_LE(inLarge.comparisons, 4);
    }
    EXPECT_TRUE(matchesFromScratch(*small));
}

TEST(CostGuards, AQuoteTypedAtTheTopReLexesOnlyNearIt)
{
    // Every later token changes its string state, but outside quoted
    // strings the lexer cuts the same tokens in and out of strings: only
    // the state runs on to the end, and a "{" is looked at again on its way.
    auto view = makePane(program(2000) + QStringLiteral("let r = { contents = 1 } and q = {|a|};;\n"));
    // Position 4 is just before the identifier of the first line, so the added quote flips the
    // string state of everything behind it across 2000 lines, while the limit is 30 lexer calls.
    placeCaret(*view, 4);
    const qint64 lex = view->highlighter()->lexerCalls();
    QTest::keyClicks(view.get(), QStringLiteral("\""));
    EXPECT_LE(view->highlighter()->lexerCalls() - lex, 30);
    EXPECT_TRUE(matchesFromScratch(*view));
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_TRUE(matchesFromScratch(*view));
}

TEST(CostGuards, AKeystrokeInsideALongQuotedStringReLexesOnlyNearIt)
{
    // Lexing resumes inside the quoted string, at the blank before the
    // keystroke, and lines up with the old tokens right after it. That needs
    // a state code of the id's own: a test run in the same process may have
    // used up every code, and then this guard has nothing to measure.
    if (stringStateCode({ColouringStringState::InQuotedString, QStringLiteral("x")}) == kUnnamedQuotedString)
        GTEST_SKIP() << "every quoted-string state code is taken in this process";
    auto view = makePane(QStringLiteral("let s = {x|\n") + program(5000) + QStringLiteral("|x};;\n"));
    // Five characters into the line is inside an identifier-like word of the quoted text, with a
    // blank shortly before it where lexing can resume.
    const Cost cost = typeOneCharacter(*view, lineStart(*view, 2500) + 5);
    EXPECT_LE(cost.lexerCalls, 4);
    EXPECT_LE(cost.comparisons, 4);
    EXPECT_TRUE(matchesFromScratch(*view));
}

TEST(CostGuards, TypingInsideAnIdentifierReLexesFromTheBlankBeforeIt)
{
    auto view = makePane(QStringLiteral("let foo = 1;;"));
    // " ", "fzoo", " " (which lines up with the old one).
    EXPECT_EQ(typeOneCharacter(*view, 5).lexerCalls, 3);
}

TEST(CostGuards, ALargePasteLinesUpWithLinearWork)
{
    auto view = makePane(program(10000));
    const QString paste = program(2000);
    const qint64 pasteTokens = qint64(referenceTokens(paste).size());
    const qint64 lex = view->highlighter()->lexerCalls();
    const qint64 cmp = view->highlighter()->resyncComparisons();
    insertAt(*view, lineStart(*view, 5000) + 7, paste);
    const qint64 lexed = view->highlighter()->lexerCalls() - lex;
    const qint64 compared = view->highlighter()->resyncComparisons() - cmp;
    // The allowance of 64 is for the tokens at the two seams. The bound has no share for the 10000
    // lines around the paste, so re-lexing the rest of the text would break it.
    EXPECT_LE(lexed, pasteTokens + 64);
    EXPECT_LE(compared, 2 * pasteTokens + 64);
    EXPECT_EQ(view->highlighter()->tokenCount(), qint64(referenceTokens(view->rawText()).size()));
}

TEST(CostGuards, APureDeletionLinesUpAtOnce)
{
    auto view = makePane(program(1000));
    const qint64 from = lineStart(*view, 500);
    const qint64 lex = view->highlighter()->lexerCalls();
    // The range runs from one line start to the next and so takes the line break along. Both ends
    // are token boundaries, and the tokens after the gap can be kept with only their positions
    // moved.
    removeRange(*view, from, lineStart(*view, 501) - from);
    EXPECT_LE(view->highlighter()->lexerCalls() - lex, 2);
    EXPECT_TRUE(matchesFromScratch(*view));
}

} // namespace

// A token of the colour the pane paints plain text in carries no range (a
// big text would hold millions of them); when the pane's own colour changes,
// such tokens get their colour as a range again, and lose it once more when
// it comes back.
TEST(PlainColour, TokensOfThePanesOwnColourNeedARangeOnlyWhileItDiffers)
{
    auto view = makePane();
    QPalette palette = view->palette();
    // Both colour groups are set, since the pane may or may not be the active window while the
    // test runs.
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    view->setPalette(palette);
    tabColors[IDENTIFIER] = Qt::black;
    tabColors[WHITESPACE] = Qt::black;
    // The text is set after the palette and the colour table, because no colour notification is
    // posted here; the colouring of the new text picks both up.
    view->setPlainText(QStringLiteral("let a = b;;"));
    ASSERT_TRUE(waitForColours(*view));
    const auto tokens = view->highlighter()->tokenArray();
    ASSERT_EQ(tokens[2].tokenType, IDENTIFIER);
    auto colours = layoutColours(*view);
    EXPECT_EQ(colours[0], ruleColour(tokens[0]));  // "let"
    // An invalid colour means that the layout has no range at that position, so the character is
    // painted in the pane's own text colour.
    EXPECT_FALSE(colours[3].isValid());  // " "
    EXPECT_FALSE(colours[4].isValid());  // "a"
    EXPECT_EQ(colours[6], ruleColour(tokens[4]));  // "="

    palette.setColor(QPalette::Active, QPalette::Text, Qt::blue);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::blue);
    view->setPalette(palette);
    ASSERT_TRUE(waitForColours(*view));
    colours = layoutColours(*view);
    // The table still says black while the pane now paints in blue, so blanks and identifiers need
    // an explicit range to stay black.
    EXPECT_EQ(colours[3], QColor(Qt::black));
    EXPECT_EQ(colours[4], QColor(Qt::black));
    EXPECT_EQ(colours[8], QColor(Qt::black));  // "b"

    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    view->setPalette(palette);
    ASSERT_TRUE(waitForColours(*view));
    colours = layoutColours(*view);
    EXPECT_FALSE(colours[4].isValid());
    // The tokens were read before the palette changes and can still be used, because only colours
    // have changed since then and not the text.
    EXPECT_EQ(colours[0], ruleColour(tokens[0]));
}
