// Prints how long the Caml Light re-formatter takes on texts of growing size
// and on deep nesting, so that a slow path shows up as a figure.

#include "indent/twindenter.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace {

// Eight lines, each ended by a newline: main() multiplies the copies by 8 to print the line count,
// so a line added or removed here must change that factor too. The last newline keeps repeated
// copies from running together on one line.
const char* const kPhrase =
    "let rec fold f acc l =\n"
    "  match l with\n"
    "    [] -> acc\n"
    "  | x :: rest -> (* the tail *) fold f (f acc x) rest;;\n"
    "type shape = Circle of float | Rect of float * float\n"
    "and point = {x : float; mutable y : float};;\n"
    "let area s = if s = Circle 1.0 then 3.14 else begin\n"
    "  for i = 0 to 10 do print_int i; done; 0.0 end;;\n";

// Mean wall time of one run, unlike a best-of figure: a single slow run raises the result. `runs`
// must be above zero, since it divides the total.
double millisecondsFor(const QString& text, int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        const auto out = TWIndenter::doIndent(text, 2, true, true);
        if (!out)
            std::printf("  (refused)\n");
    }
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main()
{
    std::printf("Caml Light indenter\n");
    for (const int copies : {10, 100, 1000, 10000}) {
        const QString text = QString::fromLatin1(kPhrase).repeated(copies);
        const double ms = millisecondsFor(text, copies >= 1000 ? 3 : 20);
        // Each UTF-16 unit is two bytes: 1,000,000 units in 100 ms are 2 MB in 0.1 s, printed as
        // 20 MB/s.
        std::printf("  %6d lines, %8lld chars: %9.3f ms (%.1f MB/s of UTF-16)\n", copies * 8,
                    static_cast<long long>(text.size()), ms,
                    double(text.size()) * 2 / 1e6 / (ms / 1e3));
    }
    const int depth = TWIndenter::kMaxNesting;
    const QString nested = QString(depth, u'(') + u'x' + QString(depth, u')');
    std::printf("  %d nested brackets: %.3f ms\n", depth, millisecondsFor(nested, 20));
    return 0;
}
