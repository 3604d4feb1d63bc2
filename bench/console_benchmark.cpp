// Console figures: phrases per second through the task handler to the real
// toplevel with a shown output pane, beside the same phrases piped straight
// into `ocaml`; 10 MB of answer lines through the task handler beside a plain
// QPlainTextEdit fed the same chunks, with the longest gap between pump
// ticks; the cost of one pump tick with an empty and with a 5 MB transcript;
// and a toplevel printing a million blank lines while a phrase waits.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/console_benchmark

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/settings.h"
#include "platform/base/approot.h"
#include "support/system_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Tied to pipedStraight(), which looks for the answer to phrase 999 by its text; a new count needs
// a new text there.
constexpr int kPhrases = 1000;

// Each phrase has a line of its own and a value that can be checked: for i = 999 the line is `let
// v999 = 999 * 2;;`, answered with 1998. Both `%1` marks are filled by the one arg().
QString phrases()
{
    QString text;
    for (int i = 0; i < kPhrases; ++i)
        text += QStringLiteral("let v%1 = %1 * 2;;\n").arg(i);
    return text;
}

// Runs the event loop until `done` holds, and returns false once the deadline has passed. `done`
// is tested first, so a condition that already holds costs no event round. The deadline is looked
// at between rounds only, so a slow slot can overrun it.
bool spinUntil(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

SettingsDictionary factorySettings()
{
    registerFactoryDefaults();
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    return dict;
}

// Launch to the last answer's prompt, through the task handler.
double throughHandler(int mode)
{
    TWOutputView view;
    view.resize(600, 400);
    view.show();
    view.prepare(factorySettings());
    view.setOutputMode(mode);
    // Declared after the view it points to, so it is destroyed first.
    TWTaskHandler handler(&view);
    // Queued before the clock starts, so building and queueing the thousand phrases is not part of
    // the figure.
    handler.addCommands(phrases());
    QElapsedTimer clock;
    clock.start();
    handler.startWithPath(QStringLiteral("Contents/Resources/rodidadideve"), twtest::systemEnvironment(), 1);
    // Both conditions are needed: the count reaches kPhrases as soon as the last phrase is sent,
    // and the prompt shows that it has been answered.
    const bool ok = spinUntil([&] { return handler.currentCommand() == kPhrases && handler.promptShown(); }, 300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The time is already taken, so shutting down is not counted. The pointer must be fetched
    // before invalidate(); it turns null when the process object is deleted, and waiting for that
    // keeps a dying toplevel from slowing the next run.
    QPointer<QProcess> child = handler.task();
    handler.invalidate();
    spinUntil([&] { return child.isNull(); }, 10000);
    if (!ok) {
        std::printf("  (did not finish: %d phrases sent)\n", handler.currentCommand());
        return -1;
    }
    return seconds;
}

// Launch to exit, all phrases written at once to the toplevel's input.
double pipedStraight()
{
    QProcess ocaml;
    ocaml.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray answers;
    QObject::connect(&ocaml, &QProcess::readyReadStandardOutput, [&] { answers += ocaml.readAllStandardOutput(); });
    QElapsedTimer clock;
    clock.start();
    ocaml.start(QStringLiteral("ocaml"), {});
    // QProcess buffers what is written while the child is still starting, and closes the channel
    // only after the buffer has gone out. The end of input is what makes `ocaml` exit, and the
    // wait below depends on that exit.
    ocaml.write(phrases().toLatin1());
    ocaml.closeWriteChannel();
    const bool ok = spinUntil([&] { return ocaml.state() == QProcess::NotRunning; }, 300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // A program that could not be started also ends as NotRunning, so the last phrase's answer is
    // the proof that all of them were run.
    if (!ok || !answers.contains("val v999 : int = 1998"))
        return -1;
    return seconds;
}

// 10 MB of answer lines, read from a child process as the toplevel's output
// is, into a shown pane: through the task handler, or straight into a plain
// QPlainTextEdit that follows the end. Also the longest gap between two
// ticks of a 2 ms timer (the pump's interval) while it runs.
struct FloodResult {
    // Stays negative for a run that timed out or received nothing.
    double seconds = -1;
    double longestGapMs = 0;
};

FloodResult flood(const QString& file, bool plain)
{
    FloodResult result;
    QPlainTextEdit bare;
    TWOutputView ours;
    QPlainTextEdit* shown = &bare;
    if (plain) {
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.setFont(TWView().paneFont());
        bare.setReadOnly(true);
        // With undo on, the document would record every insertion and the yardstick would pay for
        // that too.
        bare.setUndoRedoEnabled(false);
    } else {
        ours.prepare(factorySettings());
        shown = &ours;
    }
    shown->resize(600, 400);
    shown->show();
    QCoreApplication::processEvents();
    // Built in the plain case as well, but without a view, and it is then given no bytes.
    TWTaskHandler handler(plain ? nullptr : &ours);
    // The handler's own pump would add work to the loop; the `tick` timer below stands in for it
    // and only measures.
    handler.timer()->stop();

    QProcess cat;
    qint64 received = 0;
    QObject::connect(&cat, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray bytes = cat.readAllStandardOutput();
        received += bytes.size();
        if (plain) {
            // A cursor of its own leaves the widget's cursor alone, and so does not scroll; the
            // scroll bar is moved by hand to follow the end.
            QTextCursor c(bare.document());
            c.movePosition(QTextCursor::End);
            c.insertText(QString::fromLatin1(bytes));
            bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
        } else {
            handler.filterOutput(bytes);
        }
    });
    QTimer tick;
    tick.setInterval(TWProcess::kPumpIntervalMs);
    QElapsedTimer sinceTick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A timer cannot fire while a slot is running, so a chunk that takes 30 ms to insert shows
        // up as a gap of at least 30 ms. An idle loop gives about the interval itself.
        result.longestGapMs = std::max(result.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    tick.start();
    cat.start(QStringLiteral("cat"), {file});
    // The child can exit while its last output is still buffered here, so the buffer must be empty
    // as well.
    const bool ok = spinUntil([&] { return cat.state() == QProcess::NotRunning && cat.bytesAvailable() == 0; }, 300000);
    // What is still to be painted belongs to the run.
    QCoreApplication::processEvents();
    result.seconds = clock.nsecsElapsed() / 1e9;
    tick.stop();
    handler.invalidate();
    // If `cat` never started, the wait above ends at once, and the byte count tells that apart
    // from a very fast run.
    if (!ok || received == 0)
        result.seconds = -1;
    return result;
}

void floods()
{
    QTemporaryFile file;
    file.open();
    QByteArray lines;
    for (int i = 0; lines.size() < 10 * 1000 * 1000; ++i)
        lines += "- : int * string = (" + QByteArray::number(i) + ", \"answer line " + QByteArray::number(i) + "\")\n";
    file.write(lines);
    // Closing flushes the lines but leaves the file on disk until `file` goes out of scope, so
    // each `cat` can open it by name.
    file.close();
    std::printf("\n%lld bytes of answer lines from a child process into a shown pane (median of 3):\n",
                static_cast<long long>(lines.size()));
    std::vector<double> plainRuns, oursRuns, plainGaps, oursGaps;
    // The two kinds alternate, so a change in machine load falls on both.
    for (int i = 0; i < 3; ++i) {
        const FloodResult p = flood(file.fileName(), true);
        const FloodResult o = flood(file.fileName(), false);
        plainRuns.push_back(p.seconds);
        plainGaps.push_back(p.longestGapMs);
        oursRuns.push_back(o.seconds);
        oursGaps.push_back(o.longestGapMs);
    }
    // Takes a copy, so sorting leaves the runs in order. Three runs give index 1: 0.9, 0.5 and 0.7
    // yield 0.7.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("  plain QPlainTextEdit:      %8.3f s  longest tick gap %6.1f ms\n", median(plainRuns), median(plainGaps));
    std::printf("  through the task handler:  %8.3f s  longest tick gap %6.1f ms  ratio %.2f (goal: at most 1.1, gap "
                "at most 40 ms)\n",
                median(oursRuns), median(oursGaps), median(oursRuns) / median(plainRuns));
}

// Nanoseconds per pump tick in the given state.
double tickCost(TWTaskHandler& handler, int ticks)
{
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    for (int i = 0; i < ticks; ++i)
        sent += handler.filterInput() ? 1 : 0;
    const double ns = double(clock.nsecsElapsed()) / ticks;
    // The states measured are meant to send nothing. A phrase that goes out changes the state
    // halfway, and the average then mixes two kinds of tick.
    if (sent)
        std::printf("  (unexpected: %d phrases sent)\n", sent);
    return ns;
}

void idleTicks()
{
    constexpr int kTicks = 200000;
    const QString fiveMegabytes = [] {
        QString line = QString(79, QLatin1Char('x')) + QLatin1Char('\n');
        QString text;
        text.reserve(5 * 1024 * 1024);
        // Lines are 80 characters with their line feed, so 65536 of them make exactly 5242880 and
        // the reserved space is enough.
        while (text.size() < 5 * 1024 * 1024)
            text += line;
        return text;
    }();
    std::printf("\nPump tick cost (ns per tick, %d ticks):\n", kTicks);
    std::printf("  %-44s %12s %12s\n", "state", "empty", "5 MB");
    struct State {
        const char* name;
        bool canSend;
        bool queued;
        QString tail;
    };
    // Each row holds the queue back for a different reason: sending not allowed, no phrase to
    // send, or a transcript whose end is not a prompt. The tail is the text that the prompt check
    // finds at the end.
    const State states[] = {
        {"busy (waiting for an answer)", false, true, QString()},
        {"nothing queued", true, false, QString()},
        {"queued, answer without prompt yet", true, true, QStringLiteral("- : int = 1\n")},
        {"queued, blanks after the answer", true, true, QStringLiteral("partial answer  \n\n   ")},
    };
    for (const State& s : states) {
        double cost[2];
        for (int big = 0; big < 2; ++big) {
            TWOutputView view;
            TWTaskHandler handler(&view);
            handler.timer()->stop();
            // The bulk goes in before the tail, so both columns end in the same text and differ
            // only in what lies above it.
            if (big)
                view.appendAnswer(fiveMegabytes);
            view.appendAnswer(s.tail);
            handler.setCanSend(s.canSend);
            if (s.queued)
                handler.addCommands(QStringLiteral("1;;"));
            cost[big] = tickCost(handler, kTicks);
            handler.invalidate();
        }
        std::printf("  %-44s %12.1f %12.1f\n", s.name, cost[0], cost[1]);
    }
}

// Line feeds count as an answer, so while they arrive with a phrase queued
// every tick runs the prompt check: it must not read all the blanks again.
void blankLinesWhileAPhraseWaits()
{
    // 1048576 lines in chunks of 16384 make exactly 64 chunks, hence 64 ticks.
    constexpr int kLines = 1 << 20;
    const QByteArray chunk(16384, '\n');
    std::printf("\n%d blank lines in chunks of %lld, a tick after each chunk:\n", kLines,
                static_cast<long long>(chunk.size()));
    for (const bool queued : {false, true}) {
        TWOutputView view;
        TWTaskHandler handler(&view);
        handler.timer()->stop();
        handler.setCanSend(true);
        // The prompt lets the first tick send `1;;`, which leaves `2;;` waiting behind it. The run
        // without a queue takes the same path and then drops that second phrase, so the two differ
        // in nothing else.
        handler.filterOutput("# ");
        handler.addCommands(QStringLiteral("1;;\n2;;"));
        (void)handler.filterInput();
        if (!queued)
            handler.removePendingCommands();
        QElapsedTimer total;
        total.start();
        qint64 longest = 0;
        for (int sent = 0; sent < kLines; sent += int(chunk.size())) {
            QElapsedTimer one;
            one.start();
            handler.filterOutput(chunk);
            (void)handler.filterInput();
            longest = std::max(longest, one.elapsed());
        }
        std::printf("  %-44s %8lld ms  longest chunk and tick %lld ms\n",
                    queued ? "a phrase waiting (prompt check each tick)" : "nothing waiting",
                    static_cast<long long>(total.elapsed()), static_cast<long long>(longest));
        handler.invalidate();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, since that is when the platform plugin is
    // chosen. It replaces a value given by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // No ~/.ocamlinit of the user's.
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "factory") {
        std::printf("factory mode through the task handler: %.3f s\n", throughHandler(MEDIUMOUTPUT));
        return 0;
    }

    std::printf("%d one-line phrases to the real ocaml (launch to last answer, median of 3, interleaved):\n",
                kPhrases);
    const std::pair<int, const char*> modes[] = {
        {MEDIUMOUTPUT, "factory"}, {SHORTOUTPUT, "no echo"}, {LONGOUTPUT, "whole echo"}};
    std::vector<double> pipedRuns;
    std::vector<double> modeRuns[3];
    // Every round runs each variant once, so slow drift of the machine is spread over all four
    // medians.
    for (int round = 0; round < 3; ++round) {
        pipedRuns.push_back(pipedStraight());
        for (int m = 0; m < 3; ++m)
            modeRuns[m].push_back(throughHandler(modes[m].first));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double piped = median(pipedRuns);
    std::printf("  piped straight into ocaml:           %8.3f s  %8.0f phrases/s\n", piped, kPhrases / piped);
    for (int m = 0; m < 3; ++m) {
        const auto& [mode, name] = modes[m];
        const double through = median(modeRuns[m]);
        // The rate is the inverse of the time, so the ratio is piped over through: 0.4 s piped and
        // 0.8 s through the handler give 0.50, just at the goal.
        std::printf("  through the task handler (%-10s) %8.3f s  %8.0f phrases/s  %.2f of the raw rate%s\n", name,
                    through, kPhrases / through, piped / through, mode == MEDIUMOUTPUT ? " (goal: at least 0.5)" : "");
    }
    floods();
    idleTicks();
    blankLinesWhileAPhraseWaits();
    return 0;
}
