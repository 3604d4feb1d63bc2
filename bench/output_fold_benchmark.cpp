// Output-pane figures: re-rendering every echo of a long transcript for a
// new output mode, and folding one echo near its start and near its end.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/output_fold_benchmark

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

namespace {

// A transcript of `count` phrases sent one per prompt, one in three of them
// three lines long, each with a one-line answer.
void build(TWOutputView& view, TWTaskHandler& handler, int count)
{
    view.setOutputMode(MEDIUMOUTPUT);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            text += QStringLiteral("let f%1 x =\n  x\n  + %1;;\n").arg(i);
        else
            text += QStringLiteral("let v%1 = %1 * 2;;\n").arg(i);
    }
    handler.addCommands(text);
    for (int i = 0; i < count; ++i) {
        handler.filterInput();
        handler.filterOutput(QStringLiteral("val v%1 : int = %2\n# ").arg(i).arg(i * 2).toLatin1());
    }
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("Re-rendering and folding (ms, pane shown):\n");
    std::printf("  %-10s %10s %10s %10s %10s %12s %12s\n", "phrases", "chars", "->long", "->short", "->medium",
                "fold first", "fold last");
    for (const int count : {1000, 10000, 30000}) {
        TWOutputView view;
        view.resize(600, 400);
        view.show();
        TWTaskHandler handler(&view);
        handler.timer()->stop();
        build(view, handler, count);
        const int chars = view.textLength();
        const double toLong = milliseconds([&] { view.setMode(LONGOUTPUT); });
        const double toShort = milliseconds([&] { view.setMode(SHORTOUTPUT); });
        const double toMedium = milliseconds([&] { view.setMode(MEDIUMOUTPUT); });
        const auto foldAt = [&](int position) {
            QTextCursor cursor(view.document());
            cursor.setPosition(position);
            view.setTextCursor(cursor);
            view.showHide();
        };
        const double foldFirst = milliseconds([&] { foldAt(handler.commandStartArray().first()); });
        const double foldLast = milliseconds([&] { foldAt(handler.commandStartArray().last()); });
        std::printf("  %-10d %10d %10.1f %10.1f %10.1f %12.2f %12.2f\n", count, chars, toLong, toShort, toMedium,
                    foldFirst, foldLast);
        handler.invalidate();
    }
    return 0;
}
