// How long the input pane's highlighting takes: opening a 10,000-line text
// (the first full colouring), one character typed at its top, middle and end
// (against the same in a 100-line text), and a 2,000-line paste into it.
// Each figure is the median of several runs of the whole edit as the user
// makes it: Qt's own work on the document included.

#include "console/twinputview.h"
#include "core/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMicros(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1000.0;
}

std::unique_ptr<TWInputView> makePane(const QString& text)
{
    auto view = std::make_unique<TWInputView>();
    view->resize(800, 600);
    view->show();
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    view->prepare(dict);
    view->setPlainText(text);
    return view;
}

void press(QWidget* w, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

// Types one character at the start of a line's second word and takes it
// back again (untimed); returns the median time of the typing.
double keystroke(TWInputView& view, int line, int runs)
{
    const int pos = view.document()->findBlockByNumber(line).position() + 5;
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QTextCursor c = view.textCursor();
        c.setPosition(pos);
        view.setTextCursor(c);
        samples.push_back(timeMicros([&] { press(&view, Qt::Key_Z, QStringLiteral("z")); }));
        press(&view, Qt::Key_Backspace, QString());
    }
    return median(samples);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();

    const QString large = program(10000);
    const QString small = program(100);
    std::printf("highlighter benchmark: %d-line text of %lld UTF-16 units\n", 10000, qlonglong(large.size()));

    // The same edits in a pane without a highlighter give Qt's own share.
    std::vector<double> opens;
    std::vector<double> bareOpens;
    for (int i = 0; i < 5; ++i) {
        auto view = makePane(QString());
        opens.push_back(timeMicros([&] { view->setPlainText(large); }));
        auto bare = makePane(QString());
        bare->setHighlighter(nullptr);
        bareOpens.push_back(timeMicros([&] { bare->setPlainText(large); }));
    }
    std::printf("  open (first full colouring)        median %9.1f ms   (Qt alone %7.1f ms)\n",
                median(opens) / 1000.0, median(bareOpens) / 1000.0);

    auto view = makePane(large);
    auto shortView = makePane(small);
    const int runs = 201;
    const double top = keystroke(*view, 0, runs);
    const double middle = keystroke(*view, 5000, runs);
    const double end = keystroke(*view, 9999, runs);
    const double shortTop = keystroke(*shortView, 0, runs);
    const double shortMiddle = keystroke(*shortView, 50, runs);
    const double shortEnd = keystroke(*shortView, 99, runs);
    auto bare = makePane(large);
    bare->setHighlighter(nullptr);
    const double bareTop = keystroke(*bare, 0, runs);
    const double bareMiddle = keystroke(*bare, 5000, runs);
    const double bareEnd = keystroke(*bare, 9999, runs);
    std::printf("  one character, 10,000 lines: top    median %9.1f us   (Qt alone %7.1f us)\n", top, bareTop);
    std::printf("                               middle median %9.1f us   (Qt alone %7.1f us)\n", middle, bareMiddle);
    std::printf("                               end    median %9.1f us   (Qt alone %7.1f us)\n", end, bareEnd);
    std::printf("  one character, 100 lines:    top    median %9.1f us\n", shortTop);
    std::printf("                               middle median %9.1f us\n", shortMiddle);
    std::printf("                               end    median %9.1f us\n", shortEnd);
    std::printf("  ratio 10,000 / 100 lines: top %.2f, middle %.2f, end %.2f (goal: at most 2)\n", top / shortTop,
                middle / shortMiddle, end / shortEnd);

    const QString paste = program(2000);
    std::vector<double> pastes;
    for (int i = 0; i < 5; ++i) {
        const int pos = view->document()->findBlockByNumber(5000).position();
        pastes.push_back(timeMicros([&] {
            QTextCursor c = view->textCursor();
            c.setPosition(pos);
            c.insertText(paste);
            view->setTextCursor(c);
        }));
        view->undo();
    }
    std::printf("  2,000-line paste into the middle   median %9.1f ms\n", median(pastes) / 1000.0);
    std::printf("  lexer calls %lld, resynchronisation comparisons %lld in all\n",
                qlonglong(view->highlighter()->lexerCalls()), qlonglong(view->highlighter()->resyncComparisons()));
    return 0;
}
