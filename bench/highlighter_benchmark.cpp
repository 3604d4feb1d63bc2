// How the input pane feels to type in. Every edit is made with real key
// events into a shown pane and timed over one whole event-loop pass: Qt's
// key handling, the edit, the colouring, the layout and the paint. Each
// figure stands beside a yardstick measured in the same run:
//   - one character typed in a 10,000-line text against a 100-line one
//     (interleaved), with the number of viewport rows each keystroke paints;
//   - opening a comment at the top of a 100,000-line text: the longest time
//     the window is blocked, until every colour has been painted, also in
//     processor time, beside the machine's own pauses and one repaint of a
//     whole viewport of coloured text by Qt (a QSyntaxHighlighter pane);
//   - a line of 100 KB of "1 + 1 + ...": typing, caret moves and a pasted
//     5 MB line, against a bare QPlainTextEdit doing the same.

#include "console/twinputview.h"
#include "core/settings.h"
#include "platform/base/allocator.h"
#include "support/painted_rows.h"

#include "word_highlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

QString program(int lineCount)
{
    static const char* const kShapes[] = {
        "let rec f%1 x = if x <= %1 then 1 else x * f%1 (x - 1);;",
        "(* helper %1: keeps \"state\" *) let g%1 = ref 0 and h%1 = 'a';;",
        "type t%1 = A%1 of int * string | B%1 of float list;;",
        "let s%1 = match l with [] -> 0 | _ :: t -> 1 + List.length t;;",
        "  print_string \"line %1\\n\"; print_newline ();",
        "let a%1 = [| 1; 2; 3 |] and b%1 = 0x%1F and c%1 = 2.5e-3;;",
    };
    QString out;
    for (int i = 0; i < lineCount; ++i)
        out += QString::fromLatin1(kShapes[i % 6]).arg(i) + QLatin1Char('\n');
    return out;
}

QString longLine(qsizetype units)
{
    QString line;
    line.reserve(units + 8);
    while (line.size() < units)
        line += QStringLiteral("1 + ");
    line += QStringLiteral("1;;");
    return line;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Pane {
    std::unique_ptr<QPlainTextEdit> edit;
    std::unique_ptr<twtest::PaintedRows> counter;
};

Pane makePane(const QString& text, bool bare)
{
    Pane p;
    if (bare) {
        p.edit = std::make_unique<QPlainTextEdit>();
        p.edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        p.edit->setFont(TWView().paneFont());
    } else {
        auto view = std::make_unique<TWInputView>();
        SettingsDictionary dict;
        loadStandardDefaults(dict);
        view->prepare(dict);
        p.edit = std::move(view);
    }
    p.edit->resize(800, 600);
    p.edit->show();
    p.edit->setPlainText(text);
    QApplication::processEvents();
    p.counter = std::make_unique<twtest::PaintedRows>(p.edit->viewport());
    return p;
}

void send(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

// One key and the event-loop pass that lays out and paints its effect.
double pass(Pane& p, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    p.counter->reset();
    QElapsedTimer t;
    t.start();
    send(p.edit.get(), key, text, mods);
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

void placeCaret(Pane& p, int position)
{
    QTextCursor c = p.edit->textCursor();
    c.setPosition(position);
    p.edit->setTextCursor(c);
    QApplication::processEvents();
}

struct Sample {
    std::vector<double> ms;
    std::vector<double> rows;
};

// Types "z" at `position` and takes it back (untimed).
void typeAt(Pane& p, int position, Sample& s)
{
    placeCaret(p, position);
    s.ms.push_back(pass(p, Qt::Key_Z, QStringLiteral("z")));
    s.rows.push_back(p.counter->count());
    send(p.edit.get(), Qt::Key_Backspace, QString());
    QApplication::processEvents();
}

void keystrokes()
{
    Pane large = makePane(program(10000), false);
    Pane small = makePane(program(100), false);
    Pane bare = makePane(program(10000), true);
    const int lines[] = {0, 5000, 9999};
    const int smallLines[] = {0, 50, 99};
    const char* names[] = {"top", "middle", "end"};
    std::printf("One character typed (key event to painted pixels), median of 101, sizes interleaved:\n");
    std::printf("  %-8s %14s %14s %8s %14s   rows painted (10,000 / 100 / Qt)\n", "where", "10,000 lines",
                "100 lines", "ratio", "bare Qt");
    for (int w = 0; w < 3; ++w) {
        Sample big, little, plain;
        const int pos = large.edit->document()->findBlockByNumber(lines[w]).position() + 5;
        const int smallPos = small.edit->document()->findBlockByNumber(smallLines[w]).position() + 5;
        for (int i = 0; i < 101; ++i) {
            typeAt(large, pos, big);
            typeAt(small, smallPos, little);
            typeAt(bare, pos, plain);
        }
        std::printf("  %-8s %11.3f ms %11.3f ms %8.2f %11.3f ms   %5.0f / %5.0f / %5.0f of %d\n", names[w],
                    median(big.ms), median(little.ms), median(big.ms) / median(little.ms), median(plain.ms),
                    median(big.rows), median(little.rows), median(plain.rows), large.edit->viewport()->height());
    }
}

// One repaint of the whole viewport of a QSyntaxHighlighter pane, its lines
// laid out anew as a change of their colours makes Qt do.
double wholeColouredRepaint(Pane& p)
{
    for (QTextBlock b = p.edit->document()->begin(); b.isValid() && b.blockNumber() < 100; b = b.next())
        b.layout()->clearLayout();
    QElapsedTimer t;
    t.start();
    p.edit->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

// The processor time this thread has used, in milliseconds: on a shared
// machine the wall clock also counts time the processor was given to others.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Opens a comment at the top of a long text and runs the event loop until
// every colour has been painted; the longest single pass is the stall.
void commentOpen()
{
    const int kLines = 100000;
    const int kRounds = 5;
    Pane p = makePane(program(kLines), false);
    auto* view = static_cast<TWInputView*>(p.edit.get());
    placeCaret(p, 0);
    Pane yard = makePane(program(1000), true);
    new WordHighlighter(yard.edit->document());
    QApplication::processEvents();
    std::vector<double> repaints;
    std::vector<double> stalls;
    std::vector<double> cpuStalls;
    std::vector<double> totals;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool open : {true, false}) {
            QElapsedTimer total;
            total.start();
            double longest = 0;
            double longestCpu = 0;
            auto timed = [&](const std::function<void()>& step) {
                const double cpu = threadMs();
                QElapsedTimer one;
                one.start();
                step();
                longest = std::max(longest, double(one.nsecsElapsed()) / 1e6);
                longestCpu = std::max(longestCpu, threadMs() - cpu);
            };
            if (open) {
                timed([&] { pass(p, Qt::Key_ParenLeft, QStringLiteral("(")); });
                timed([&] { pass(p, Qt::Key_Asterisk, QStringLiteral("*")); });
            } else {
                timed([&] { pass(p, Qt::Key_Backspace, QString()); });
                timed([&] { pass(p, Qt::Key_Backspace, QString()); });
            }
            while (view->highlighter()->colouringPending())
                timed([] { QApplication::processEvents(QEventLoop::WaitForMoreEvents); });
            stalls.push_back(longest);
            cpuStalls.push_back(longestCpu);
            for (int i = 0; i < 5; ++i)
                repaints.push_back(wholeColouredRepaint(yard));
            totals.push_back(double(total.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("Opening and closing a comment at the top of %d lines (%d edits of two keys):\n", kLines, 2 * kRounds);
    std::printf("  longest block of the window: median %.1f ms, worst %.1f ms (goal: at most 16 ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::printf("  the same in processor time of the window's thread: median %.1f ms, worst %.1f ms\n",
                median(cpuStalls), *std::max_element(cpuStalls.begin(), cpuStalls.end()));
    std::printf("  until every colour is painted: median %.1f ms\n", median(totals));
    // The machine's own pauses: a fixed quarter-millisecond of arithmetic,
    // timed over and over for as long as the rounds took.
    double longestUnit = 0;
    {
        QElapsedTimer run;
        run.start();
        volatile quint64 sink = 0;
        quint64 steps = 1;
        for (QElapsedTimer probe; ; steps *= 2) {
            probe.start();
            for (quint64 k = 0; k < steps; ++k)
                sink = sink * 6364136223846793005ULL + k;
            if (probe.nsecsElapsed() > 250000)
                break;
        }
        const double budget = std::accumulate(totals.begin(), totals.end(), 0.0);
        std::vector<double> units;
        while (double(run.nsecsElapsed()) / 1e6 < budget) {
            QElapsedTimer one;
            one.start();
            for (quint64 k = 0; k < steps; ++k)
                sink = sink * 6364136223846793005ULL + k;
            units.push_back(double(one.nsecsElapsed()) / 1e6);
        }
        longestUnit = *std::max_element(units.begin(), units.end());
        std::printf("  the machine's own pauses: a %.2f ms piece of arithmetic took at worst %.1f ms in %zu runs\n",
                    median(units), longestUnit, units.size());
    }
    std::printf("  yardstick, Qt repainting a whole viewport of coloured text laid out anew (a QSyntaxHighlighter\n"
                "  pane): median %.1f ms; the longest block is %.2f of it\n",
                median(repaints), median(stalls) / median(repaints));
}

void longLineCase(qsizetype units, int runs)
{
    const QString line = longLine(units);
    Pane ours = makePane(line, false);
    Pane bare = makePane(line, true);
    const int middle = int(line.size() / 2);
    Sample typing[2], moves[2];
    for (int i = 0; i < runs; ++i) {
        Pane* panes[2] = {&ours, &bare};
        for (int k = 0; k < 2; ++k) {
            typeAt(*panes[k], middle, typing[k]);
            placeCaret(*panes[k], middle);
            moves[k].ms.push_back(pass(*panes[k], Qt::Key_Right, QString()));
            moves[k].ms.push_back(pass(*panes[k], Qt::Key_Left, QString()));
        }
    }
    std::printf("  %4lld KB line: typing %8.1f ms (bare Qt %7.1f ms, ratio %.2f); caret move %8.1f ms (bare Qt %7.1f "
                "ms, ratio %.2f)\n",
                qlonglong(units / 1000), median(typing[0].ms), median(typing[1].ms),
                median(typing[0].ms) / median(typing[1].ms), median(moves[0].ms), median(moves[1].ms),
                median(moves[0].ms) / median(moves[1].ms));
}

void pasteCase(qsizetype units)
{
    const QString line = longLine(units);
    double took[2];
    for (int k = 0; k < 2; ++k) {
        Pane p = makePane(program(100), k == 1);
        placeCaret(p, p.edit->document()->findBlockByNumber(50).position());
        QApplication::clipboard()->setText(line);
        took[k] = pass(p, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
        if (p.edit->document()->characterCount() < units)
            std::printf("  (the paste did not arrive)\n");
    }
    std::printf("  %4lld KB line pasted into a 100-line text: %8.1f ms (bare Qt %7.1f ms, ratio %.2f)\n",
                qlonglong(units / 1000), took[0], took[1], took[0] / took[1]);
}

void longLines()
{
    std::printf("Long lines of \"1 + 1 + ...\", edits in the middle (median; goal: ratio at most 2):\n");
    longLineCase(100000, 15);
    longLineCase(800000, 5);
    pasteCase(5000000);
}

} // namespace

int main(int argc, char** argv)
{
    // As the application does at start.
    tw::spreadAllocatorWork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();

    const bool all = argc < 2;
    const QString only = all ? QString() : QString::fromLocal8Bit(argv[1]);
    if (all || only == QLatin1String("keys"))
        keystrokes();
    if (all || only == QLatin1String("comment"))
        commentOpen();
    if (all || only == QLatin1String("long"))
        longLines();
    if (only == QLatin1String("long1"))
        longLineCase(100000, 5);
    if (only == QLatin1String("paste"))
        pasteCase(5000000);
    return 0;
}
