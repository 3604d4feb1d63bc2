// Console figures: phrases per second through the task handler to the real
// toplevel, beside the same phrases piped straight into `ocaml`; and the
// cost of one pump tick with an empty and with a 5 MB transcript; and a
// toplevel printing a million blank lines while a phrase waits.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/console_benchmark

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "platform/base/approot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPhrases = 1000;

QString phrases()
{
    QString text;
    for (int i = 0; i < kPhrases; ++i)
        text += QStringLiteral("let v%1 = %1 * 2;;\n").arg(i);
    return text;
}

QMap<QString, QString> environment()
{
    QMap<QString, QString> env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    return env;
}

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

// Launch to the last answer's prompt, through the task handler.
double throughHandler(int mode)
{
    TWOutputView view;
    view.resize(600, 400);
    view.show();
    view.setOutputMode(mode);
    TWTaskHandler handler(&view);
    handler.addCommands(phrases());
    QElapsedTimer clock;
    clock.start();
    handler.startWithPath(QStringLiteral("Contents/Resources/rodidadideve"), environment(), 1);
    const bool ok = spinUntil([&] { return handler.currentCommand() == kPhrases && handler.promptShown(); }, 300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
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
    ocaml.write(phrases().toLatin1());
    ocaml.closeWriteChannel();
    const bool ok = spinUntil([&] { return ocaml.state() == QProcess::NotRunning; }, 300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ok || !answers.contains("val v999 : int = 1998"))
        return -1;
    return seconds;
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
    constexpr int kLines = 1 << 20;
    const QByteArray chunk(16384, '\n');
    std::printf("\n%d blank lines in chunks of %lld, a tick after each chunk:\n", kLines,
                static_cast<long long>(chunk.size()));
    for (const bool queued : {false, true}) {
        TWOutputView view;
        TWTaskHandler handler(&view);
        handler.timer()->stop();
        handler.setCanSend(true);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // No ~/.ocamlinit of the user's.
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);

    std::printf("%d one-line phrases to the real ocaml (launch to last answer):\n", kPhrases);
    const double piped = pipedStraight();
    std::printf("  piped straight into ocaml:           %8.3f s  %8.0f phrases/s\n", piped, kPhrases / piped);
    for (const auto& [mode, name] : {std::pair{SHORTOUTPUT, "no echo"}, std::pair{LONGOUTPUT, "whole echo"}}) {
        const double through = throughHandler(mode);
        std::printf("  through the task handler (%-10s) %8.3f s  %8.0f phrases/s  ratio %.2f\n", name, through,
                    kPhrases / through, through / piped);
    }
    idleTicks();
    blankLinesWhileAPhraseWaits();
    return 0;
}
