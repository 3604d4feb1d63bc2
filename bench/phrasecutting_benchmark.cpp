// Comment removal and phrase cutting on large texts with a comment on every
// line: the time for 4 MB and for twice that, as a ratio (2 for work linear
// in the text), beside the same texts without comments as the yardstick.
//
// Run: build/bin/phrasecutting_benchmark

#include "console/phrasecutting.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qsizetype kMegabyte = 1024 * 1024;

// Lines of code, each with a comment inside the line, and every fourth line
// a comment of its own, until the text holds `size` units.
QString text(qsizetype size, bool comments)
{
    QString out;
    out.reserve(size + 100);
    for (int i = 0; out.size() < size; ++i) {
        if (comments) {
            out += QStringLiteral("let v%1 = \"s;;\" ^ {|q(*|} (* note %1 *) ;;\n").arg(i);
            if (i % 4 == 0)
                out += QStringLiteral("(* a line of its own %1 *)\n").arg(i);
        } else {
            out += QStringLiteral("let v%1 = \"s;;\" ^ {|q(*|} ;;\n").arg(i);
        }
    }
    return out;
}

// The best of a few runs, in seconds.
double best(const std::function<void()>& work, int runs = 3)
{
    double fastest = 1e9;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        work();
        fastest = std::min(fastest, clock.nsecsElapsed() / 1e9);
    }
    return fastest;
}

double removal(const QString& input)
{
    return best([&] {
        QString copy = input;
        if (tw::phrases::removeComments(copy) != tw::phrases::kWellFormed)
            std::printf("  (unexpected: the text does not balance)\n");
    });
}

double cutting(const QString& input)
{
    return best([&] {
        if (tw::phrases::cutPhrases(input).isEmpty())
            std::printf("  (unexpected: no phrases)\n");
    });
}

void row(const char* what, double (*measure)(const QString&))
{
    const QString commented4 = text(4 * kMegabyte, true);
    const QString commented8 = text(8 * kMegabyte, true);
    const QString plain4 = text(4 * kMegabyte, false);
    const double c4 = measure(commented4);
    const double c8 = measure(commented8);
    const double p4 = measure(plain4);
    std::printf("  %-18s %9.3f s %9.3f s   ratio 8/4 MB %5.2f   %9.3f s   commented/plain %5.2f\n", what, c4,
                c8, c8 / c4, p4, c4 / p4);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("A comment on every line (and a whole-line comment every fourth line):\n");
    std::printf("  %-18s %11s %11s   %18s   %11s\n", "", "4 MB", "8 MB", "", "4 MB plain");
    row("removeComments", removal);
    row("cutPhrases", cutting);
    return 0;
}
