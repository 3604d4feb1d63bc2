// What one keystroke costs the window: the rows of the viewport it repaints,
// and how the pane copes with very long lines (colours in a window that
// follows the view, typing and caret moves that do not grow with the line).

#include "highlighter_support.h"
#include "support/painted_rows.h"

#include "platform/base/notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace hltest;

using twtest::PaintedRows;

QString numberedLines(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("let v%1 = (%1 + 2) * 3;; (* line %1 *)\n").arg(i);
    return out;
}

std::unique_ptr<TWInputView> shownPane(const QString& text)
{
    auto view = makePane(text);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QApplication::processEvents();
    return view;
}

int lineHeight(const TWInputView& view)
{
    return QFontMetrics(view.font()).lineSpacing();
}

// Types a key with the caret at `pos` and lets the pane lay out and paint.
int rowsPaintedByTyping(TWInputView& view, PaintedRows& rows, qint64 pos, char key)
{
    placeCaret(view, pos);
    QApplication::processEvents();
    rows.reset();
    QTest::keyClick(&view, key);
    QApplication::processEvents();
    return rows.count();
}

TEST(KeystrokeRepaint, ACharacterThatChangesNoOtherLineRepaintsItsOwnLine)
{
    auto view = shownPane(numberedLines(60));
    PaintedRows rows(view->viewport());
    const qint64 inLineFive = view->document()->findBlockByNumber(5).position() + 5;
    const int painted = rowsPaintedByTyping(*view, rows, inLineFive, 'z');
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, 2 * lineHeight(*view));
    EXPECT_TRUE(matchesFromScratch(*view));
}

TEST(KeystrokeRepaint, AQuoteThatRecoloursTheLinesBelowRepaintsThem)
{
    auto view = shownPane(numberedLines(60));
    PaintedRows rows(view->viewport());
    const qint64 inLineFive = view->document()->findBlockByNumber(5).position() + 5;
    const int painted = rowsPaintedByTyping(*view, rows, inLineFive, '"');
    EXPECT_GE(painted, 10 * lineHeight(*view));
    EXPECT_TRUE(matchesFromScratch(*view));
}

// In wrap mode, a keystroke that makes its line take a second row moves
// every line below it: they are painted again.
TEST(KeystrokeRepaint, ALineThatWrapsOntoASecondRowRepaintsTheLinesBelow)
{
    auto view = shownPane(QStringLiteral("x\n") + numberedLines(20));
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QApplication::processEvents();
    PaintedRows rows(view->viewport());
    const QTextBlock first = view->document()->firstBlock();
    int painted = 0;
    for (int i = 0; i < 500 && first.layout()->lineCount() < 2; ++i)
        painted = rowsPaintedByTyping(*view, rows, first.length() - 1, 'x');
    ASSERT_EQ(first.layout()->lineCount(), 2);
    EXPECT_GT(painted, 10 * lineHeight(*view));
}

// In wrap mode, a keystroke that makes its line take a second row moves
// every line below it, and so does the one that takes the row away again:
// they are painted again.
TEST(KeystrokeRepaint, ALineThatWrapsOntoASecondRowAndBackRepaintsTheLinesBelow)
{
    auto view = shownPane(QStringLiteral("x\n") + numberedLines(20));
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QApplication::processEvents();
    PaintedRows rows(view->viewport());
    const QTextBlock first = view->document()->firstBlock();
    int painted = 0;
    for (int i = 0; i < 500 && first.layout()->lineCount() < 2; ++i)
        painted = rowsPaintedByTyping(*view, rows, first.length() - 1, 'x');
    ASSERT_EQ(first.layout()->lineCount(), 2);
    EXPECT_GT(painted, 10 * lineHeight(*view)) << "wrapped";
    painted = rowsPaintedByTyping(*view, rows, first.length() - 1, '\b');
    ASSERT_EQ(first.layout()->lineCount(), 1);
    EXPECT_GT(painted, 10 * lineHeight(*view)) << "unwrapped";
}

// A line of `1 + 1 + ...` about `units` long, ending a phrase.
QString longLine(qsizetype units)
{
    QString line;
    while (line.size() < units)
        line += QStringLiteral("1 + ");
    return line + QStringLiteral("1;;");
}

// The incremental tokens equal a from-scratch lex, and the characters in
// [from, to) carry their rule's colour.
::testing::AssertionResult coloursRightIn(const TWInputView& view, qint64 from, qint64 to)
{
    const QString text = view.rawText();
    const std::vector<Token> expected = referenceTokens(text);
    if (!(view.highlighter()->tokenArray() == expected))
        return ::testing::AssertionFailure() << "the tokens differ from a from-scratch lex";
    const std::vector<QColor> colours = layoutColours(view);
    for (const Token& t : expected) {
        for (qint64 i = std::max(t.tokenBegin, from); i < std::min(t.tokenEnd, to); ++i) {
            // Line feeds are not laid out.
            if (text.at(i) != QLatin1Char('\n') && colours[size_t(i)] != ruleColour(t))
                return ::testing::AssertionFailure() << "character " << i << " of " << describe(t) << " has colour "
                                                     << colours[size_t(i)].name().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// Opening a comment at the top of a long text: the tokens, the phrase
// values and the lines shown are right at once; the colours of the rest
// follow in idle slices, and edits and scrolling meanwhile lose nothing.
TEST(DeferredColouring, TheShownLinesAtOnceAndTheRestInIdleSlices)
{
    auto view = shownPane(numberedLines(3000));
    ASSERT_TRUE(waitForColours(*view));
    placeCaret(*view, 0);
    QApplication::processEvents();
    QTest::keyClicks(view.get(), QStringLiteral("(*"));
    EXPECT_TRUE(view->highlighter()->colouringPending());
    EXPECT_TRUE(coloursRightIn(*view, 0, view->shownRange().end()));
    EXPECT_TRUE(phrasesMatchFromScratch(*view));
    EXPECT_TRUE(view->inBuffer()) << "every terminator is inside the comment now";

    // An edit far below and a scroll to the end while colours are pending.
    insertAt(*view, view->document()->findBlockByNumber(2500).position(), QStringLiteral("\"x"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QApplication::processEvents();
    const TWRange shown = view->shownRange();
    EXPECT_GT(shown.location, view->document()->findBlockByNumber(2900).position());
    EXPECT_TRUE(coloursRightIn(*view, shown.location, view->textLength()));
    EXPECT_TRUE(matchesFromScratch(*view));
    EXPECT_FALSE(view->highlighter()->colouringPending());

    // Closing the comment again brings every colour back.
    placeCaret(*view, 2);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_TRUE(matchesFromScratch(*view));
}

// The lines shown take their colours with the keystroke; the idle slices
// that colour the rest must not lay them out and paint them once more.
TEST(DeferredColouring, TheSlicesLeaveTheLinesShownAlone)
{
    auto view = shownPane(numberedLines(3000));
    ASSERT_TRUE(waitForColours(*view));
    PaintedRows rows(view->viewport());
    rowsPaintedByTyping(*view, rows, 0, '(');
    EXPECT_GE(rowsPaintedByTyping(*view, rows, 1, '*'), 10 * lineHeight(*view));
    ASSERT_TRUE(view->highlighter()->colouringPending());
    rows.reset();
    ASSERT_TRUE(waitForColours(*view));
    EXPECT_LE(rows.count(), 2 * lineHeight(*view)) << "the caret's blink at most";
    EXPECT_TRUE(matchesFromScratch(*view));
}

// New syntax colours while colours of an earlier edit still wait, then an
// undo of that edit and a font change: every line ends in the new colours.
TEST(DeferredColouring, NewSyntaxColoursUndoAndAFontChangeWhileColoursWait)
{
    auto view = shownPane(numberedLines(3000));
    ASSERT_TRUE(waitForColours(*view));
    placeCaret(*view, 0);
    QApplication::processEvents();
    QTest::keyClicks(view.get(), QStringLiteral("(*"));
    ASSERT_TRUE(view->highlighter()->colouringPending());
    for (QColor& c : tabColors)
        if (c.isValid())
            c = c.darker(150);
    tw::Notifier::instance().post(tw::VRNSyntaxColorsChanged);
    EXPECT_TRUE(coloursRightIn(*view, 0, view->shownRange().end()));
    ASSERT_TRUE(waitForColours(*view));
    EXPECT_TRUE(matchesFromScratch(*view));

    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(view->rawText(), numberedLines(3000));
    QFont smaller = view->font();
    smaller.setPointSize(std::max(smaller.pointSize() / 2, 4));
    view->setFont(smaller);
    QApplication::processEvents();
    EXPECT_TRUE(coloursRightIn(*view, 0, view->shownRange().end()));
    ASSERT_TRUE(waitForColours(*view));
    EXPECT_TRUE(matchesFromScratch(*view));
}

TEST(LongLine, TypingAndCaretMovesOnAHundredKilobyteLineStayQuick)
{
    auto view = shownPane(longLine(100000));
    const qint64 middle = view->textLength() / 2;
    placeCaret(*view, middle);
    QApplication::processEvents();
    // Each of these took about a second before the line's colours were
    // limited to a window; now they take a small part of one.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(view.get(), Qt::Key_Z);
        QApplication::processEvents();
        QTest::keyClick(view.get(), Qt::Key_Right);
        QApplication::processEvents();
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(view->textCursor().position(), middle + 8);
    const qint64 caret = view->textCursor().position();
    EXPECT_TRUE(coloursRightIn(*view, caret - 500, caret + 500));
}

TEST(LongLine, TheColouredPartFollowsTheViewWhenItScrolls)
{
    auto view = shownPane(longLine(100000));
    placeCaret(*view, 0);
    QApplication::processEvents();
    const qint64 len = view->textLength();
    EXPECT_TRUE(coloursRightIn(*view, 0, 500));
    // Scrolled to the far end without moving the caret.
    QScrollBar* bar = view->horizontalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QApplication::processEvents();
    const QList<TWRange> shown = view->shownSpans(0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_GT(shown.first().location, len - 1000);
    EXPECT_TRUE(coloursRightIn(*view, shown.first().location, shown.first().end()));
}

// The characters of the pane's first line that lie inside the viewport,
// found from the pixels, not from the pane's own reckoning.
TWRange visibleOfFirstLine(const TWInputView& view)
{
    const QRect area = view.viewport()->rect();
    const int y = QFontMetrics(view.font()).lineSpacing() / 2;
    const int from = view.cursorForPosition(QPoint(area.left(), y)).position();
    const int to = view.cursorForPosition(QPoint(area.right(), y)).position();
    return {from, to - from};
}

// Scrolled sideways to a part of a long line, or shown wider without any
// scroll: the coloured part follows what the viewport shows.
TEST(LongLine, TheColouredPartFollowsWhatTheViewportShows)
{
    auto view = shownPane(longLine(100000));
    placeCaret(*view, 0);
    QApplication::processEvents();
    QScrollBar* bar = view->horizontalScrollBar();
    const qreal advance = QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char('1'));
    for (const int column : {30000, 1900}) {
        bar->setValue(int(column * advance));
        QApplication::processEvents();
        QApplication::processEvents();
        const TWRange shown = visibleOfFirstLine(*view);
        ASSERT_GT(shown.location, column - 100);
        ASSERT_LT(shown.end(), column + 200);
        EXPECT_TRUE(coloursRightIn(*view, shown.location, shown.end())) << "scrolled to " << column;
    }
    view->resize(view->width() * 20, view->height());
    QApplication::processEvents();
    QApplication::processEvents();
    const TWRange shown = visibleOfFirstLine(*view);
    ASSERT_GT(shown.end(), 3100) << "wider than the window round the part shown before";
    EXPECT_TRUE(coloursRightIn(*view, shown.location, shown.end())) << "grown";
}

TEST(LongLine, AShortLineStaysColouredWhole)
{
    const QString text = numberedLines(3) + longLine(10000) + QStringLiteral("\n") + numberedLines(3);
    auto view = shownPane(text);
    placeCaret(*view, 5);
    QApplication::processEvents();
    EXPECT_TRUE(coloursRightIn(*view, 0, view->document()->findBlockByNumber(3).position()));
    EXPECT_TRUE(coloursRightIn(*view, view->document()->findBlockByNumber(4).position(), view->textLength()));
}

// A printed copy takes each block's colours whole from the highlighter: a
// long line's far end and the lines whose colours still wait for idle time
// print in their rule's colour like the rest.
::testing::AssertionResult wholeColoursRight(const TWInputView& view)
{
    const QString text = view.rawText();
    std::vector<QColor> colours(size_t(text.size()));
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& r : view.highlighter()->wholeBlockFormats(b)) {
            for (int i = r.start; i < r.start + r.length && b.position() + i < int(colours.size()); ++i)
                colours[size_t(b.position() + i)] = r.format.foreground().color();
        }
    }
    for (const Token& t : referenceTokens(text)) {
        for (qint64 i = t.tokenBegin; i < t.tokenEnd; ++i) {
            if (text.at(i) != QLatin1Char('\n') && colours[size_t(i)] != ruleColour(t))
                return ::testing::AssertionFailure() << "character " << i << " of " << describe(t) << " has colour "
                                                     << colours[size_t(i)].name().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(PrintedColours, ALongLineAndLinesStillWaitingForTheirColoursComeWhole)
{
    auto view = shownPane(longLine(20000) + QStringLiteral("\n") + numberedLines(3000));
    ASSERT_TRUE(waitForColours(*view));
    placeCaret(*view, 0);
    QApplication::processEvents();
    ASSERT_FALSE(coloursRightIn(*view, 0, view->document()->firstBlock().length() - 1))
        << "the pane paints only a window of the long line";
    EXPECT_TRUE(wholeColoursRight(*view));

    QTest::keyClicks(view.get(), QStringLiteral("(*"));
    ASSERT_TRUE(view->highlighter()->colouringPending());
    EXPECT_TRUE(wholeColoursRight(*view));
}

} // namespace
