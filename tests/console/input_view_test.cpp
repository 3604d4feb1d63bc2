// The input pane: preparing, the status text, Return and the keypad's Enter,
// cut and paste marking, the context menu, colours and page numbers.

#include "highlighter_support.h"
#include "core/prefkeys.h"
#include "platform/base/localized.h"
#include "platform/base/notifier.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace hltest;

// Until prepare runs the pane has no highlighter and reports an empty buffer range, so this
// follows one pane from that bare state through two calls of prepare to a highlighter taken away
// again.
TEST(InputViewPrepare, TakesTheSettingsAndMakesAFreshHighlighter)
{
    installDistinctColours();
    TWInputView view;
    EXPECT_EQ(view.highlighter(), nullptr);
    EXPECT_FALSE(view.inBuffer());
    EXPECT_EQ(view.bufferRange(), TWRange());
    EXPECT_EQ(view.getEncoding(), QStringLiteral("mac"));
    view.setPlainText(QStringLiteral("let x = 1;;"));

    SettingsDictionary dict = factorySettings();
    dict.insert(VRNInputColorKey, QColor(10, 20, 30));
    dict.insert(VRNInputBufferColorKey, QColor(40, 50, 60));
    dict.insert(VRNSpaceCountKey, qint64(5));
    dict.insert(VRNInputWrappingKey, true);
    dict.insert(VRNInputFontSizeKey, qint64(17));
    // Set beforehand so that the later check proves prepare clears the mark; on a pane never
    // disabled it would pass anyway.
    view.setDisabledMark(true);
    view.prepare(dict);
    EXPECT_EQ(view.inputColor(), QColor(10, 20, 30));
    EXPECT_EQ(view.inputBufferColor(), QColor(40, 50, 60));
    EXPECT_EQ(view.tabWidth(), 5);
    EXPECT_TRUE(view.outputWrap());
    EXPECT_EQ(view.fontSize(), 17);
    EXPECT_FALSE(view.disabled());
    EXPECT_FALSE(view.cutpasting());
    ASSERT_NE(view.highlighter(), nullptr);
    // The text was in the pane before prepare, yet the count is zero: a new highlighter holds no
    // tokens until the text next changes.
    EXPECT_EQ(view.highlighter()->tokenCount(), 0);
    EXPECT_TRUE(view.inBuffer());

    view.setPlainText(QStringLiteral("let y = 2;;"));
    EXPECT_GT(view.highlighter()->tokenCount(), 0);
    // The text set above has given the highlighter tokens, so a count back at zero shows that a
    // second prepare starts over even with the same settings.
    view.prepare(dict);
    EXPECT_EQ(view.highlighter()->tokenCount(), 0);
    view.setHighlighter(nullptr);
    EXPECT_EQ(view.highlighter(), nullptr);
    QTest::keyClicks(&view, QStringLiteral("z"));  // no highlighter: nothing to do
    // Setting the plain text leaves the caret at position 0, which is why the typed letter lands
    // in front.
    EXPECT_EQ(view.rawText(), QStringLiteral("zlet y = 2;;"));
}

// ---------------------------------------------------------------------------
// Status text

struct StatusCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters and
    // digits.
    const char* name;
    QString text;
    // Counted from 0 in UTF-16 units, while the row and column expected below count from 1.
    int caret;
    int row;
    int column;
};

// GoogleTest finds this by argument lookup and prints the name for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, ShowsRowAndColumn)
{
    const StatusCase& c = GetParam();
    auto view = makePane(c.text);
    QLabel field;
    view->setCursorPosition(&field);
    // The label is refreshed by a caret move, and a caret set where it already stands reports
    // none. Moving it elsewhere first makes the next move a real one, also for the case at 0; this
    // needs a text of at least one character.
    placeCaret(*view, c.caret == 0 ? 1 : 0);
    placeCaret(*view, c.caret);
    const QString expected = QStringLiteral("    Row: %1         Column: %2").arg(c.row).arg(c.column);
    EXPECT_EQ(field.text(), expected);
    EXPECT_EQ(view->cursorPositionText(), expected);
}

// Only a line feed starts a row. In "ab\ncd" row 2 begins at position 3, so caret 5 gives column 5
// - 3 + 1 = 3. The line separator just counts as one unit, and the emoji as two: with the x after
// it the caret stands at 3, column 4.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusText,
    ::testing::Values(StatusCase{"Start", QStringLiteral("ab"), 0, 1, 1},
                      StatusCase{"SecondLineEnd", QStringLiteral("ab\ncd"), 5, 2, 3},
                      StatusCase{"AfterALineFeed", QStringLiteral("ab\ncd"), 3, 2, 1},
                      StatusCase{"LineSeparatorStartsNoRow", QStringLiteral("a\u2028b"), 3, 1, 4},
                      StatusCase{"ColumnsCountUnits", QStringLiteral("\U0001F600x\ny"), 3, 1, 4}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(StatusTextUpdates, FollowTypingAndTheLocalisedWords)
{
    tw::setLocalizedOverlay({{QStringLiteral("Row"), QStringLiteral("Zeile")},
                             {QStringLiteral("Column"), QStringLiteral("Spalte")}});
    auto view = makePane();
    QLabel field;
    view->setCursorPosition(&field);
    QTest::keyClicks(view.get(), QStringLiteral("ab"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClicks(view.get(), QStringLiteral("c"));
    EXPECT_EQ(field.text(), QStringLiteral("    Zeile: 2         Spalte: 2"));
    // The overlay outlives the pane, so it is emptied here or later tests would read the replaced
    // words. The check above is a non-fatal one, so this line is reached even when it fails.
    tw::setLocalizedOverlay({});
}

// ---------------------------------------------------------------------------
// Return and the keypad's Enter

struct ReturnCase {
    const char* name;
    QString text;
    int caret;
    QString after;
    // Old caret plus one for the line break plus the length of the copied indentation.
    int caretAfter;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class ReturnKey : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(ReturnKey, StartsTheNewLineWithTheLeadingBlanksAndTabs)
{
    const ReturnCase& c = GetParam();
    auto view = makePane(c.text);
    placeCaret(*view, c.caret);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->rawText(), c.after);
    EXPECT_EQ(view->textCursor().position(), c.caretAfter);
    EXPECT_TRUE(matchesFromScratch(*view));
    // The line break and its indentation are undone together.
    view->undo();
    EXPECT_EQ(view->rawText(), c.text);
}

// For "  \tx" with the caret at 4, three leading characters are copied: 4 + 1 + 3 = 8. With the
// caret at 1 only the one blank before it counts, giving 1 + 1 + 1 = 3. A line of blanks that ends
// the text copies nothing (4 + 1 = 5), but the same line with another after it does (2 + 1 + 2 =
// 5).
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnKey,
    ::testing::Values(
        ReturnCase{"BlanksAndTab", QStringLiteral("  \tx"), 4, QStringLiteral("  \tx\n  \t"), 8},
        ReturnCase{"OnlyUpToTheCaret", QStringLiteral("  \tx"), 1, QStringLiteral(" \n  \tx"), 3},
        ReturnCase{"LineStartingWithALetter", QStringLiteral("x  y"), 4, QStringLiteral("x  y\n"), 5},
        ReturnCase{"LastLineOfBlanksOnly", QStringLiteral("a\n  "), 4, QStringLiteral("a\n  \n"), 5},
        ReturnCase{"EmptyText", QString(), 0, QStringLiteral("\n"), 1},
        ReturnCase{"LineOfBlanksBeforeAnother", QStringLiteral("  \nx"), 2, QStringLiteral("  \n  \nx"), 5},
        ReturnCase{"MiddleOfAnIndentedLine", QStringLiteral("    let x"), 8, QStringLiteral("    let \n    x"), 13}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

TEST(NewLineKeys, TheKeypadEnterAsksForSendAndInsertsNothing)
{
    auto view = makePane(QStringLiteral("let x = 1;;"));
    placeCaret(*view, 4);
    QSignalSpy send(view.get(), &TWInputView::sendCommandRequested);
    // Qt gives the keypad's Enter a key code of its own, distinct from Return, and the pane tells
    // the two apart by the last code it stored.
    QTest::keyClick(view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(send.count(), 1);
    EXPECT_EQ(view->rawText(), QStringLiteral("let x = 1;;"));
    EXPECT_EQ(view->keyCode(), int(Qt::Key_Enter));
    QTest::keyClick(view.get(), Qt::Key_Return);
    // The spy's count is cumulative, so still 1 means that Return added no request.
    EXPECT_EQ(send.count(), 1);
    EXPECT_EQ(view->rawText(), QStringLiteral("let \nx = 1;;"));
}

TEST(NewLineKeys, ANewLineCommandBeforeAnyKeyPressAsksForSend)
{
    auto view = makePane(QStringLiteral("x"));
    QSignalSpy send(view.get(), &TWInputView::sendCommandRequested);
    EXPECT_EQ(view->keyCode(), 0);
    // Called directly, with no key event before it, the stored code is 0, and that is handled like
    // Enter, not like Return.
    view->insertNewline();
    EXPECT_EQ(send.count(), 1);
    EXPECT_EQ(view->rawText(), QStringLiteral("x"));
}

TEST(NewLineKeys, ShiftReturnIsReturn)
{
    auto view = makePane(QStringLiteral("  x"));
    placeCaret(*view, 3);
    // A plain QTextEdit answers Shift+Return with a line separator, which would start no new row
    // in the status text; here a real line feed and the indentation are expected.
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->rawText(), QStringLiteral("  x\n  "));
}

// ---------------------------------------------------------------------------
// Cut, paste and the context menu

TEST(CutAndPaste, AreMarkedWhileTheyRun)
{
    auto view = makePane(QStringLiteral("abc def"));
    // One entry for each change of the document, holding the mark as it stood at that moment;
    // reading it after the call would come too late.
    std::vector<bool> seen;
    QObject::connect(view->document(), &QTextDocument::contentsChanged, view.get(),
                     [&] { seen.push_back(view->cutpasting()); });
    placeCaret(*view, 3, 0);
    QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(view->rawText(), QStringLiteral(" def"));
    QTest::keyClick(view.get(), Qt::Key_End);
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(view->rawText(), QStringLiteral(" defabc"));
    // Selects the leading blank. The cut and paste that follow call the pane directly instead of
    // through shortcuts, and put the blank back where it was.
    placeCaret(*view, 0, 1);
    view->cut();
    view->paste();
    QTest::keyClicks(view.get(), QStringLiteral("q"));
    // Cut and paste by key, cut and paste by call, then the typed letter: five changes, of which
    // only the last is unmarked.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(view->cutpasting());
    EXPECT_TRUE(matchesFromScratch(*view));
}

TEST(ContextMenu, OffersCutCopyAndPasteOnly)
{
    auto view = makePane(QStringLiteral("abc"));
    placeCaret(*view, 2, 0);
    QApplication::clipboard()->setText(QStringLiteral("z"));
    // The caller owns the returned menu, hence the smart pointer.
    std::unique_ptr<QMenu> menu(view->createReducedContextMenu(QPoint(1, 1)));
    QStringList titles;
    // Drops the mnemonic's ampersand and the shortcut after the tab, so that "Cu&t\tCtrl+X"
    // compares as "Cut".
    for (QAction* a : menu->actions())
        titles << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}));
    // Its Cut runs through the pane's own cut.
    bool marked = false;
    QObject::connect(view->document(), &QTextDocument::contentsChanged, view.get(),
                     [&] { marked = view->cutpasting(); });
    menu->actions().at(0)->trigger();
    EXPECT_EQ(view->rawText(), QStringLiteral("c"));
    EXPECT_TRUE(marked);
}

// ---------------------------------------------------------------------------
// Colours, buffer test and encoding

TEST(InputColours, TheNotificationTakesTheSharedColoursAndRepaints)
{
    auto view = makePane(QStringLiteral("a;;b"));
    placeCaret(*view, 4);
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    defaultsDictionary.insert(VRNInputBufferColorKey, QColor(1, 2, 3));
    defaultsDictionary.insert(VRNInputColorKey, QColor(4, 5, 6));
    // Delivered before post returns: the checks below run without an event loop in between.
    tw::Notifier::instance().post(tw::VRNInputColorChanged);
    EXPECT_EQ(view->inputBufferColor(), QColor(1, 2, 3));
    EXPECT_EQ(view->inputColor(), QColor(4, 5, 6));
    const auto layer = view->extraSelectionLayer(TWView::Layer::Background);
    // Fatal on a mismatch, because the next line indexes the first entry.
    ASSERT_EQ(layer.size(), 1);
    EXPECT_EQ(layer[0].format.background().color(), QColor(1, 2, 3));
    // The dictionary is shared by the whole process, so the standard values are loaded again over
    // the test colours.
    loadStandardDefaults(defaultsDictionary);
}

TEST(InputBuffer, StartsAtTheEndOfTheLastTerminator)
{
    auto view = makePane(QStringLiteral("a;;b;;c"));
    // The second terminator fills positions 4 and 5, so the buffer begins at 6; position 5 lies
    // between its two semicolons and is still outside.
    EXPECT_TRUE(view->isInBuffer(6));
    EXPECT_FALSE(view->isInBuffer(5));
    view->setEncoding(QStringLiteral("utf-8"));
    EXPECT_EQ(view->getEncoding(), QStringLiteral("utf-8"));
}

TEST(InputText, AppendedTextIsHighlighted)
{
    auto view = makePane(QStringLiteral("let x"));
    view->appendString(QStringLiteral(" = \"s\";;"));
    EXPECT_EQ(view->rawText(), QStringLiteral("let x = \"s\";;"));
    EXPECT_TRUE(matchesFromScratch(*view));
}

// ---------------------------------------------------------------------------
// Page numbers

TEST(PageNumbers, SitCentredInTheMiddleOfTheBottomMargin)
{
    // Centred across the page: (600 - 20) / 2 = 290. Down the page the origin is 800 - (72 + 12) /
    // 2 = 758.
    const QPointF origin = TWInputView::pageNumberOrigin(QSizeF(600, 800), QSizeF(20, 12), 72);
    EXPECT_DOUBLE_EQ(origin.x(), 290.0);
    EXPECT_DOUBLE_EQ(origin.y(), 800.0 - (72.0 + 12.0) * 0.5);

    QImage page(600, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&page);
        TWInputView::drawPageBorder(painter, QSizeF(600, 800), 7, 72);
    }
    int inked = 0;
    int outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Pixels lighter than mid grey count as paper, so faint smoothing at the glyph edges
            // is ignored.
            if (qGray(page.pixel(x, y)) > 128)
                continue;
            // The area allowed for ink is the bottom 72 rows, from y = 728, and columns 261 to 339
            // around the middle.
            const bool inFoot = y >= 800 - 72 && std::abs(x - 300) < 40;
            (inFoot ? inked : outside)++;
        }
    }
    // Without some ink the next check would pass on a blank page.
    EXPECT_GT(inked, 0);
    EXPECT_EQ(outside, 0);
}

} // namespace
