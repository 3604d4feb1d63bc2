// Re-rendering the echoes of the transcript for a new output mode, folding
// and unfolding one echo, and the echo bookkeeping of the task handler that
// both rewrite. Transcripts are made the way the pump makes them, by driving
// the task handler's hooks without a toplevel.

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "core/settings.h"
#include "platform/base/notifier.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One line (L = F = 11), two lines (L = 19, F = 9), one line with a
// character outside the Basic Multilingual Plane (L = F = 14 UTF-16 units),
// three lines (L = 26, F = 7).
const QStringList kPhrases = {
    u"let x = 1;;"_qs,
    u"let f y =\n  y + 1;;"_qs,
    u"let s = \"\U0001F600\";;"_qs,
    u"let g =\n  fun z ->\n    z;;"_qs,
};
const QStringList kAnswers = {
    u"val x : int = 1\n# "_qs,
    u"val f : int -> int = <fun>\n# "_qs,
    u"val s : string = \"\\240\\159\\152\\128\"\n# "_qs,
    u"val g : 'a -> 'a = <fun>\n# "_qs,
};

const char* modeName(int mode)
{
    static const char* const names[] = {"short", "medium", "long"};
    return names[mode];
}

// An output pane with its task handler, and the transcript of the four
// phrases sent one per prompt under one output mode.
struct Transcript {
    Transcript()
    {
        view.resize(500, 300);
        view.setOutputColor(Qt::blue);
        handler.setToplevel(1);
    }

    // Sends every phrase; the last one's answer comes only when asked.
    void build(int mode, bool answerLast = true)
    {
        view.setOutputMode(mode);
        handler.setCanSend(true);
        handler.filterOutput("        OCaml version 4\n\n# ");
        handler.addCommands(u"\n"_qs + kPhrases.join(u"\n\n"_qs) + u"\n"_qs);
        for (qsizetype i = 0; i < kPhrases.size(); ++i) {
            ASSERT_TRUE(handler.filterInput()) << "phrase " << i;
            if (i + 1 < kPhrases.size() || answerLast)
                handler.filterOutput(kAnswers.at(i).toLatin1());
        }
    }

    void placeCaret(int position)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        view.setTextCursor(cursor);
    }
    void foldAt(int position)
    {
        placeCaret(position);
        view.showHide();
    }

    QString text() const { return view.rawText(); }
    QList<int> starts() const { return handler.commandStartArray(); }
    QList<bool> flags() const { return handler.expanded(); }
    QColor colorAt(int position) const
    {
        QTextCursor probe(view.document());
        probe.setPosition(position + 1);
        return probe.charFormat().foreground().color();
    }
    // The colour of every character but the line breaks, whose colour
    // nobody sees.
    QList<QColor> visibleColors() const
    {
        QList<QColor> colors;
        const QString all = text();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i) != QLatin1Char('\n'))
                colors << colorAt(i);
        }
        return colors;
    }

    TWOutputView view;
    TWTaskHandler handler{&view};
};

// --- Re-rendering --------------------------------------------------------

// A transcript re-rendered for another mode is the transcript that mode
// would have made: the same text, echo starts, flags, colours and answer
// start. A fold the user made before goes the way of the new mode; with the
// same mode nothing changes and the fold stays.
TEST(OutputFold, ReRenderingGivesTheTranscriptTheNewModeMakes)
{
    for (int from = SHORTOUTPUT; from <= LONGOUTPUT; ++from) {
        for (int to = SHORTOUTPUT; to <= LONGOUTPUT; ++to) {
            for (const bool folded : {false, true}) {
                for (const bool answered : {true, false}) {
                    SCOPED_TRACE(testing::Message() << modeName(from) << " to " << modeName(to)
                                                    << (folded ? ", phrase 1 folded" : "")
                                                    << (answered ? "" : ", last answer pending"));
                    Transcript t;
                    t.build(from, answered);
                    if (folded)
                        t.foldAt(t.starts().at(1));
                    const QString textBefore = t.text();
                    const QList<int> startsBefore = t.starts();
                    const QList<bool> flagsBefore = t.flags();
                    const int anchorBefore = t.handler.answerStart();

                    t.view.setMode(to);
                    EXPECT_EQ(t.view.outputMode(), to);

                    if (from == to) {
                        EXPECT_EQ(t.text(), textBefore);
                        EXPECT_EQ(t.starts(), startsBefore);
                        EXPECT_EQ(t.flags(), flagsBefore);
                        EXPECT_EQ(t.handler.answerStart(), anchorBefore);
                        continue;
                    }
                    Transcript fresh;
                    fresh.build(to, answered);
                    EXPECT_EQ(t.text(), fresh.text());
                    EXPECT_EQ(t.starts(), fresh.starts());
                    EXPECT_EQ(t.flags(), fresh.flags());
                    EXPECT_EQ(t.visibleColors(), fresh.visibleColors());
                    EXPECT_EQ(t.handler.answerStart(), fresh.handler.answerStart());
                    EXPECT_EQ(t.handler.promptShown(), fresh.handler.promptShown());
                }
            }
        }
    }
}

TEST(OutputFold, ModeChangeBeforeAnyPhraseOnlyStoresTheMode)
{
    Transcript t;
    t.handler.filterOutput("# ");
    t.view.setMode(LONGOUTPUT);
    EXPECT_EQ(t.view.outputMode(), LONGOUTPUT);
    EXPECT_EQ(t.text(), u"# "_qs);
    EXPECT_TRUE(t.starts().isEmpty());
    EXPECT_TRUE(t.flags().isEmpty());
}

// After a mode change the pump's next echo follows the new mode, and the
// answer to the phrase waiting when the mode changed is found after its
// re-rendered echo.
TEST(OutputFold, PhrasesSentAfterAModeChangeContinueTheBookkeeping)
{
    Transcript t;
    t.build(SHORTOUTPUT, false);
    t.view.setMode(LONGOUTPUT);
    t.handler.filterOutput(kAnswers.last().toLatin1());
    EXPECT_TRUE(t.handler.promptShown());
    t.handler.addCommands(u"let y = 2;;"_qs);
    const int start = t.view.textLength();
    ASSERT_TRUE(t.handler.filterInput());
    t.handler.filterOutput("val y : int = 2\n# ");
    ASSERT_EQ(t.starts().size(), 5);
    EXPECT_EQ(t.starts().last(), start);
    EXPECT_EQ(t.flags().last(), true);

    Transcript fresh;
    fresh.build(LONGOUTPUT);
    fresh.handler.addCommands(u"let y = 2;;"_qs);
    ASSERT_TRUE(fresh.handler.filterInput());
    fresh.handler.filterOutput("val y : int = 2\n# ");
    EXPECT_EQ(t.text(), fresh.text());
    EXPECT_EQ(t.starts(), fresh.starts());
}

// Re-rendering keeps the user's place: at the end of the transcript the
// view stays at the end, and scrolled back it keeps the first echo shown.
TEST(OutputFold, ReRenderingKeepsTheViewAtTheEndOrAtTheFirstEchoShown)
{
    Transcript t;
    t.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    t.view.setOutputMode(LONGOUTPUT);
    t.handler.setCanSend(true);
    t.handler.filterOutput("# ");
    const int kSent = 60;
    for (int i = 0; i < kSent; ++i) {
        t.handler.addCommands(u"let v%1 =\n  %1\n  + 1;;"_qs.arg(i));
        ASSERT_TRUE(t.handler.filterInput());
        t.handler.filterOutput(u"val v%1 : int = %1\n# "_qs.arg(i).toLatin1());
    }
    QScrollBar* bar = t.view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    auto firstShown = [&] { return t.view.cursorForPosition(QPoint(0, 0)).block().blockNumber(); };

    for (int mode : {SHORTOUTPUT, MEDIUMOUTPUT, LONGOUTPUT, SHORTOUTPUT, LONGOUTPUT}) {
        SCOPED_TRACE(modeName(mode));
        t.view.setMode(mode);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());
    }

    const int kept = 20;
    bar->setValue(t.view.document()->findBlock(t.starts().at(kept)).firstLineNumber());
    ASSERT_EQ(firstShown(), t.view.document()->findBlock(t.starts().at(kept)).blockNumber());
    ASSERT_LT(bar->value(), bar->maximum());
    for (int mode : {MEDIUMOUTPUT, SHORTOUTPUT, LONGOUTPUT}) {
        SCOPED_TRACE(modeName(mode));
        t.view.setMode(mode);
        QCoreApplication::processEvents();
        const int echo = t.view.document()->findBlock(t.starts().at(kept)).blockNumber();
        // Under the short mode there is no echo: its answer is shown first.
        EXPECT_EQ(firstShown(), echo);
    }
}

// --- Folding -------------------------------------------------------------

struct FoldCase {
    int mode;
    int phrase;
    // What the fold does to every later echo start, and what the echo then
    // reads.
    int shift;
    QString echoAfter;
};

TEST(OutputFold, FoldingOneEchoShiftsEveryLaterStartAndUnfoldingRestoresAll)
{
    const QString first3 = u"let g =\n"_qs;
    const FoldCase cases[] = {
        {SHORTOUTPUT, 0, 12, kPhrases[0] + u"\n"_qs},
        {SHORTOUTPUT, 1, 20, kPhrases[1] + u"\n"_qs},
        {SHORTOUTPUT, 2, 15, kPhrases[2] + u"\n"_qs},
        {SHORTOUTPUT, 3, 27, kPhrases[3] + u"\n"_qs},
        {MEDIUMOUTPUT, 0, 0, kPhrases[0] + u"\n"_qs},
        {MEDIUMOUTPUT, 1, 10, kPhrases[1] + u"\n"_qs},
        {MEDIUMOUTPUT, 2, 0, kPhrases[2] + u"\n"_qs},
        {MEDIUMOUTPUT, 3, 19, kPhrases[3] + u"\n"_qs},
        {LONGOUTPUT, 0, 0, kPhrases[0] + u"\n"_qs},
        {LONGOUTPUT, 1, -10, u"let f y =\n"_qs},
        {LONGOUTPUT, 2, 0, kPhrases[2] + u"\n"_qs},
        {LONGOUTPUT, 3, -19, first3},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << modeName(c.mode) << ", phrase " << c.phrase);
        Transcript t;
        t.build(c.mode);
        const QString textBefore = t.text();
        const QList<int> startsBefore = t.starts();
        const QList<bool> flagsBefore = t.flags();
        const int anchorBefore = t.handler.answerStart();
        const int s = startsBefore.at(c.phrase);

        t.foldAt(s);
        QList<int> expectedStarts = startsBefore;
        for (int i = c.phrase + 1; i < expectedStarts.size(); ++i)
            expectedStarts[i] += c.shift;
        QList<bool> expectedFlags = flagsBefore;
        expectedFlags[c.phrase] = !expectedFlags[c.phrase];
        EXPECT_EQ(t.starts(), expectedStarts);
        EXPECT_EQ(t.flags(), expectedFlags);
        EXPECT_EQ(t.view.textLength(), textBefore.size() + c.shift);
        EXPECT_EQ(t.view.textInRange(s, int(c.echoAfter.size())), c.echoAfter);
        EXPECT_EQ(t.view.textInRange(s + int(c.echoAfter.size()), 4), kAnswers.at(c.phrase).left(4));
        EXPECT_EQ(t.colorAt(s), QColor(Qt::blue));
        EXPECT_EQ(t.handler.answerStart(), anchorBefore + c.shift);
        EXPECT_EQ(t.view.outputMode(), c.mode);

        t.foldAt(s);
        EXPECT_EQ(t.text(), textBefore);
        EXPECT_EQ(t.starts(), startsBefore);
        EXPECT_EQ(t.flags(), flagsBefore);
        EXPECT_EQ(t.handler.answerStart(), anchorBefore);
    }
}

// Under the short mode the last phrase's echo start is also where its
// answer begins: an echo unfolded there goes before the answer, and the
// prompt check still looks only at what the toplevel printed.
TEST(OutputFold, UnfoldingTheWaitingPhraseKeepsItsAnswerAfterTheEcho)
{
    Transcript t;
    t.build(SHORTOUTPUT, false);
    const int s = t.starts().last();
    ASSERT_EQ(t.handler.answerStart(), s);
    t.foldAt(s);
    EXPECT_EQ(t.handler.answerStart(), s + 27);
    EXPECT_FALSE(t.handler.promptShown());
    t.handler.filterOutput(kAnswers.last().toLatin1());
    EXPECT_TRUE(t.handler.promptShown());
    EXPECT_EQ(t.view.textInRange(s, 27 + int(kAnswers.last().size())), kPhrases.last() + u"\n"_qs + kAnswers.last());
    t.foldAt(s);
    EXPECT_EQ(t.handler.answerStart(), s);
    EXPECT_EQ(t.view.textInRange(s, int(kAnswers.last().size())), kAnswers.last());
}

TEST(OutputFold, TheCaretChoosesTheLastEchoStartingAtMostOnePastIt)
{
    Transcript probe;
    probe.build(MEDIUMOUTPUT);
    const QList<int> s = probe.starts();
    const std::pair<int, int> cases[] = {
        {0, 0},                          // before every echo
        {s[1] - 2, 0},                   // inside the answer to phrase 0
        {s[1] - 1, 1},                   // the blank after the prompt
        {s[1], 1},
        {s[2] + 1, 2},
        {s[3] + 3, 3},
        {probe.view.textLength(), 3},    // after the last echo
    };
    for (const auto& [caret, phrase] : cases) {
        Transcript t;
        t.build(MEDIUMOUTPUT);
        t.foldAt(caret);
        QList<bool> expected(kPhrases.size(), false);
        expected[phrase] = true;
        EXPECT_EQ(t.flags(), expected) << "caret at " << caret;
    }
}

TEST(OutputFold, NothingSentMeansNothingToFold)
{
    Transcript t;
    t.handler.filterOutput("# ");
    t.view.showHide();
    EXPECT_EQ(t.text(), u"# "_qs);
    EXPECT_TRUE(t.starts().isEmpty());

    // Without a task handler neither operation touches the text.
    TWOutputView alone;
    alone.appendAnswer(u"# "_qs);
    alone.showHide();
    alone.setMode(LONGOUTPUT);
    EXPECT_EQ(alone.rawText(), u"# "_qs);
    EXPECT_EQ(alone.outputMode(), LONGOUTPUT);
}

// --- Mouse ---------------------------------------------------------------

TEST(OutputFold, ControlClickOrDoubleClickFoldsAndAPlainClickOnlyMovesTheCaret)
{
    Transcript t;
    t.build(MEDIUMOUTPUT);
    t.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    const auto pointAt = [&](int position) {
        QTextCursor cursor(t.view.document());
        cursor.setPosition(position);
        return t.view.cursorRect(cursor).center();
    };
    QWidget* viewport = t.view.viewport();

    const int inEcho3 = t.starts().at(3) + 2;
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pointAt(inEcho3));
    EXPECT_EQ(t.view.textCursor().position(), inEcho3);
    EXPECT_EQ(t.flags(), QList<bool>({false, false, false, false}));

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pointAt(t.starts().at(1) + 2));
    EXPECT_EQ(t.flags(), QList<bool>({false, true, false, false}));

    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pointAt(t.starts().at(3) + 2));
    EXPECT_EQ(t.flags(), QList<bool>({false, true, false, true}));
    EXPECT_EQ(t.view.textInRange(t.starts().at(3), 27), kPhrases[3] + u"\n"_qs);
}

// --- Copies after folding -----------------------------------------------

// An echo that follows a long answer line without a line feed starts on a
// line split only for display; folding and re-rendering it keep the copy of
// that answer as it was printed.
TEST(OutputFold, FoldingAfterALongAnswerLineKeepsItsCopyAsPrinted)
{
    const QString phrase = u"let g =\n  fun z ->\n    z;;"_qs;
    for (const int mode : {SHORTOUTPUT, MEDIUMOUTPUT, LONGOUTPUT}) {
        SCOPED_TRACE(modeName(mode));
        TWOutputView view;
        TWTaskHandler handler(&view);
        handler.setToplevel(1);
        handler.setQuietPromptMs(0);
        view.setOutputMode(mode);
        handler.setCanSend(true);
        handler.filterOutput("# ");
        handler.addCommands(u"let () = print_string (String.make 3000 'x');;\n"_qs + phrase);
        ASSERT_TRUE(handler.filterInput());
        handler.filterOutput(QByteArray(3000, 'x') + "# ");
        ASSERT_TRUE(handler.filterInput());
        handler.filterOutput("val g : 'a -> 'a = <fun>\n# ");
        const QString xs(3000, QLatin1Char('x'));
        ASSERT_TRUE(view.printedText(0, view.textLength()).contains(xs + u"# "_qs));

        const int s = handler.commandStartArray().at(1);
        for (int fold = 0; fold < 2; ++fold) {
            QTextCursor caret(view.document());
            caret.setPosition(s);
            view.setTextCursor(caret);
            view.showHide();
            EXPECT_TRUE(view.printedText(0, view.textLength()).contains(xs + u"# "_qs)) << "fold " << fold;
        }
        for (const int other : {SHORTOUTPUT, MEDIUMOUTPUT, LONGOUTPUT, mode}) {
            view.setMode(other);
            EXPECT_TRUE(view.printedText(0, view.textLength()).contains(xs + u"# "_qs)) << modeName(other);
        }
        EXPECT_TRUE(view.printedText(0, view.textLength()).endsWith(u"val g : 'a -> 'a = <fun>\n# "_qs));
    }
}

// --- Colour --------------------------------------------------------------

TEST(OutputFold, NewOutputColourReachesUnfoldedEchoesUnderTheShortMode)
{
    Transcript t;
    t.build(SHORTOUTPUT);
    const int s1 = t.starts().at(1);
    t.foldAt(s1);

    defaultsDictionary.insert(VRNOutputColorKey, QColor(Qt::magenta));
    tw::Notifier::instance().post(tw::VRNOutputColorChanged);
    defaultsDictionary.remove(VRNOutputColorKey);

    EXPECT_EQ(t.colorAt(s1), QColor(Qt::magenta));
    EXPECT_EQ(t.colorAt(s1 + 18), QColor(Qt::magenta)) << "the whole phrase";
    EXPECT_EQ(t.colorAt(s1 + 20), QColor(Qt::black)) << "its answer";
    for (int i : {0, 2, 3})
        EXPECT_EQ(t.colorAt(t.starts().at(i)), QColor(Qt::black)) << "no echo, answer " << i;
}

} // namespace

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Answers arriving in a burst are painted together; the last one shows
// without any further output, and a pane hidden or closed meanwhile is never
// left frozen.
TEST(TranscriptFrames, ABurstIsPaintedOnceItEndsWithoutMoreOutput)
{
    // Inside a window, as in a document window.
    QWidget window;
    window.resize(500, 300);
    auto* pane = new TWOutputView(&window);
    pane->setGeometry(0, 0, 500, 300);
    TWOutputView& view = *pane;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    for (int i = 0; i < 50; ++i)
        view.appendAnswer(u"val x : int = %1\n# "_qs.arg(i));
    EXPECT_FALSE(view.viewport()->updatesEnabled()) << "the answers after the first are held";
    counter.paints = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.viewport()->updatesEnabled() && counter.paints > 0; }, 5000));
    EXPECT_TRUE(view.document()->lastBlock().text() == u"# "_qs);

    // Hidden while answers are held, the pane comes back able to paint.
    view.appendAnswer(u"val y : int = 1\n# "_qs);
    view.appendAnswer(u"val z : int = 2\n# "_qs);
    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.viewport()->updatesEnabled(); }, 5000));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    counter.paints = 0;
    view.viewport()->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));

    // A pane destroyed while answers are held takes its frame with it.
    auto gone = std::make_unique<TWOutputView>(&window);
    gone->show();
    gone->appendAnswer(u"a\n"_qs);
    gone->appendAnswer(u"b\n"_qs);
    gone.reset();
    QTest::qWait(40);
}

} // namespace
