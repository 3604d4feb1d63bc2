/*
 * These tests drive a real TWView widget, mostly through its public setters, and then read back
 * the Qt state those setters leave: tab stop distance, scroll bar position, wrap mode, selections
 * and geometry. The early tests need no window, since text, font and tab state can be read from a
 * hidden widget. The later ones show the view because scrolling and the find bar depend on layout,
 * and the last puts it in an active window so that simulated keys pass through focus and
 * shortcuts. Expected match positions come from counting UTF-16 units in the short sample texts.
 */
#include "console/twview.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Works out the expected width of an m apart from the view's own tab code. The view is passed as
// the paint device because font metrics depend on the device's resolution, so the result can be
// compared with tabStopDistance() to within 1e-6.
qreal advanceOfM(const TWView& view, const QString& name, int size)
{
    // The hints matter when the named family is not installed: Qt then uses them to choose a
    // substitute, and a different substitute would have another advance.
    QFont font(name);
    font.setPointSize(size);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return QFontMetricsF(font, &view).horizontalAdvance(QLatin1Char('m'));
}

// The check for a non-empty name is needed because the comparison before it would also hold if
// both names were empty.
TEST(TWView, StartsWithTheUsersFixedPitchFontAtTwelvePointsAndTabWidthTwo)
{
    TWView view;
    EXPECT_EQ(view.fontSize(), 12);
    EXPECT_EQ(view.tabWidth(), 2);
    EXPECT_EQ(view.fontName(), TWView::userFixedPitchFontName());
    EXPECT_FALSE(view.fontName().isEmpty());
    EXPECT_FALSE(view.outputWrap());
}

// The null string in the middle must add nothing. The tail has seven units (line break, two for
// the emoji, x, U+00A0, U+2028, y), so the length is 9. Position 3 is the first half of the emoji,
// and three units from there give the emoji and x. QPlainTextEdit::toPlainText() would turn the
// no-break space into a plain space, so rawText() cannot simply return that.
TEST(TWView, AppendKeepsEveryCharacterAndCountsUtf16Units)
{
    TWView view;
    view.appendString(QStringLiteral("ab"));
    view.appendString(QString());
    EXPECT_EQ(view.rawText(), QStringLiteral("ab"));
    // A character outside the BMP is two UTF-16 units; U+2028 and the
    // no-break space stay as they are.
    const QString tail = QStringLiteral("\n\U0001F600x\u00A0\u2028y");
    view.appendString(tail);
    EXPECT_EQ(view.rawText(), QStringLiteral("ab") + tail);
    EXPECT_EQ(view.textLength(), 2 + tail.size());
    EXPECT_EQ(view.textInRange(3, 3), QStringLiteral("\U0001F600x"));
}

// Text inserted through a cursor takes the format of the character before it unless a format is
// given. Here "red" fills positions 0 to 2, and charFormat() at position 5 describes the character
// just before it, the l of "plain", which must carry no foreground.
TEST(TWView, AppendDoesNotInheritTheFormatOfTheTextBefore)
{
    TWView view;
    QTextCursor cursor(view.document());
    QTextCharFormat red;
    red.setForeground(Qt::red);
    cursor.insertText(QStringLiteral("red"), red);
    view.appendString(QStringLiteral("plain"));
    QTextCursor probe(view.document());
    probe.setPosition(5);
    EXPECT_FALSE(probe.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

// The font is set to 20 points first, so the stops must follow the new font and not the one the
// view started with. The distance goes from 2 to 5 advances, stays at 5 while only the field says
// 3, and becomes 3 after setTabs().
TEST(TWView, TabStopsAreTabWidthAdvancesOfM)
{
    TWView view;
    view.setFontWithName(view.fontName(), 20);
    EXPECT_NEAR(view.tabStopDistance(), 2 * advanceOfM(view, view.fontName(), 20), 1e-6);
    view.setTabsWithWidth(5);
    EXPECT_EQ(view.tabWidth(), 5);
    EXPECT_NEAR(view.tabStopDistance(), 5 * advanceOfM(view, view.fontName(), 20), 1e-6);
    // The field alone does not re-tab; setTabs() does.
    view.setTabWidth(3);
    EXPECT_NEAR(view.tabStopDistance(), 5 * advanceOfM(view, view.fontName(), 20), 1e-6);
    view.setTabs();
    EXPECT_NEAR(view.tabStopDistance(), 3 * advanceOfM(view, view.fontName(), 20), 1e-6);
}

// The interval is exactly 0, but the widget's distance is only required to be below 0.1, which
// leaves room for a tiny positive value.
TEST(TWView, TabWidthZeroGivesTabsThatAdvanceByNothing)
{
    TWView view;
    view.setTabsWithWidth(0);
    EXPECT_EQ(view.tabInterval(), 0);
    // Not Qt's default of 80 pixels.
    EXPECT_LT(view.tabStopDistance(), 0.1);
}

// Size and name are set one at a time, and the other must survive each call. The last check shows
// that a change of font also recomputes the tab stops, with the width still at 2.
TEST(TWView, FontSizeChangeKeepsTheNameAndNameChangeKeepsTheSize)
{
    TWView view;
    const QString name = view.fontName();
    view.setFontWithSize(17);
    EXPECT_EQ(view.fontName(), name);
    EXPECT_EQ(view.font().pointSize(), 17);
    view.setFontWithName(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(view.fontSize(), 17);
    EXPECT_EQ(view.fontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(view.font().pointSize(), 17);
    EXPECT_NEAR(view.tabStopDistance(), 2 * advanceOfM(view, QStringLiteral("DejaVu Sans Mono"), 17), 1e-6);
}

// With wrapping off the policy only has to differ from always off, so the view may show the
// scroller as needed or at all times.
TEST(TWView, WrappingSwitchesLineBreaksAndTheHorizontalScroller)
{
    TWView view;
    view.resize(200, 100);
    view.setWrapping(true);
    EXPECT_TRUE(view.outputWrap());
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view.setWrapping(false);
    EXPECT_FALSE(view.outputWrap());
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_NE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Two hundred lines cannot fit into 120 pixels, so the bar has a range and its maximum means the
// end of the text.
TEST(TWView, AppendScrollsToTheEndAndFontChangesKeepTheSelectionInView)
{
    TWView view;
    view.resize(300, 120);
    view.show();
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    view.appendString(lines);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Position 3 lies in the first line. After the font change the bar must be at 0, so the resize
    // must not jump back to the end where the append had left it.
    QTextCursor top(view.document());
    top.setPosition(3);
    view.setTextCursor(top);
    view.setFontWithSize(14);
    EXPECT_EQ(bar->value(), 0);
}

// Qt keeps a single list of extra selections, so each layer has to be merged into it. Clearing the
// background layer must leave one selection, the indicator's, which is recognised by its start at
// 3.
TEST(TWView, ExtraSelectionLayersDoNotWipeOutOneAnother)
{
    TWView view;
    view.appendString(QStringLiteral("abcdef"));
    auto selection = [&](int from, int to) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(view.document());
        s.cursor.setPosition(from);
        s.cursor.setPosition(to, QTextCursor::KeepAnchor);
        s.format.setBackground(Qt::yellow);
        return s;
    };
    view.setExtraSelectionLayer(TWView::Layer::Background, {selection(0, 2)});
    view.setExtraSelectionLayer(TWView::Layer::FindIndicator, {selection(3, 4)});
    EXPECT_EQ(view.extraSelections().size(), 2);
    view.setExtraSelectionLayer(TWView::Layer::Background, {});
    ASSERT_EQ(view.extraSelections().size(), 1);
    EXPECT_EQ(view.extraSelections().first().cursor.selectionStart(), 3);
}

TEST(TWView, FindBarSearchesIncrementallyAndItsIndicatorCanBeCancelled)
{
    TWView view;
    view.resize(400, 200);
    view.show();
    view.appendString(QStringLiteral("let x = 1\nlet y = x\n"));
    view.setUsesFindBar(true);
    view.setIncrementalSearchingEnabled(true);
    tw::TextFinder* finder = view.textFinder();
    ASSERT_NE(finder, nullptr);
    finder->showFindBar();
    EXPECT_TRUE(finder->findBar()->isVisible());
    EXPECT_GT(view.viewport()->y(), finder->findBar()->y());

    // The cursor goes back to the start after the string is set, so the first findNext() counts
    // from 0 whatever the incremental search has selected. The matches of "let" start at 0 and 10,
    // so three calls give 0, 10 and 0 again.
    finder->setSearchString(QStringLiteral("let"));
    QTextCursor start(view.document());
    view.setTextCursor(start);
    ASSERT_TRUE(finder->findNext());
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    ASSERT_TRUE(finder->findNext());
    EXPECT_EQ(view.textCursor().selectionStart(), 10);
    ASSERT_TRUE(finder->findNext()); // round the end
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    EXPECT_TRUE(finder->isFindIndicatorShown());
    EXPECT_EQ(view.extraSelectionLayer(TWView::Layer::FindIndicator).size(), 1);

    finder->cancelFindIndicator();
    EXPECT_FALSE(finder->isFindIndicatorShown());
    EXPECT_TRUE(view.extraSelectionLayer(TWView::Layer::FindIndicator).isEmpty());

    finder->setSearchString(QStringLiteral("zzz"));
    EXPECT_FALSE(finder->findNext());
    finder->hideFindBar();
    EXPECT_FALSE(finder->findBar()->isVisible());
    // With the bar hidden the viewport must move back up to the frame, giving up the room it had
    // made for the bar.
    EXPECT_LE(view.viewport()->y(), view.frameWidth());
}

// The document's window has a Find menu item on the same key as the pane's
// own: the key must still reach the pane's find bar, not be ambiguous.
TEST(TWView, FindKeysReachTheFindBarBesideAMenuItemOfTheSameKey)
{
    QMainWindow window;
    // The window takes ownership of its central widget, so the view is allocated on the heap and
    // not deleted here.
    auto* view = new TWView;
    window.setCentralWidget(view);
    view->appendString(QStringLiteral("let x = 1\nlet y = x\n"));
    view->setUsesFindBar(true);
    view->setIncrementalSearchingEnabled(true);
    tw::TextFinder* finder = view->textFinder();
    int menuFinds = 0;
    QAction* find = window.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Find"));
    find->setShortcut(QKeySequence::Find);
    QObject::connect(find, &QAction::triggered, [&] { ++menuFinds; });
    window.show();
    // Shortcuts are matched against the active window, so the keys below mean nothing until
    // activation has been confirmed.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    view->setTextCursor(QTextCursor(view->document()));

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(finder->isFindBarVisible());
    EXPECT_EQ(menuFinds, 0);
    QWidget* field = finder->findBar()->findChild<QWidget*>(QStringLiteral("findField"));
    ASSERT_NE(field, nullptr);
    // Typing alone must select the first match, at 0, without Return. From there the keys step
    // between 0 and 10: F3 forward, Ctrl+Shift+G back, Return forward, Shift+Return back.
    QTest::keyClicks(field, QStringLiteral("let"));
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    QTest::keyClick(field, Qt::Key_F3);
    EXPECT_EQ(view->textCursor().selectionStart(), 10);
    QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view->textCursor().selectionStart(), 10);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    // Keys the field does not use end at the bar: the match is not replaced
    // by a line break, the selection does not move.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_PageDown);
    EXPECT_EQ(view->rawText(), QStringLiteral("let x = 1\nlet y = x\n"));
    // The keypad's Enter has moved the match from 0 to 10, and Down and Page Down must leave it
    // there.
    EXPECT_EQ(view->textCursor().selectionStart(), 10);
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("let"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(finder->isFindBarVisible());
}

} // namespace
