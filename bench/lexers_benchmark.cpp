// Lexing speed of the three Caml lexers over real OCaml (the standard library
// sources, concatenated and repeated to a few megabytes), and the time for a
// text twice as long, which must stay at about twice the time.

#include "core/lexers.h"
#include "core/scanstate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>

namespace {

QByteArray standardLibrary()
{
    QByteArray all;
    const QDir dir(QStringLiteral("/usr/lib/ocaml"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ml")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll() + '\n';
    }
    return all;
}

struct Lexer {
    const char* name;
    void (*scan)();
    int (*lex)();
};

// Best of three full scans, in seconds.
double timeScan(const Lexer& lexer, const QString& text, long* tokens)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        scanString = text;
        lexer.scan();
        long n = 0;
        while (lexer.lex())
            ++n;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        *tokens = n;
    }
    return best;
}

} // namespace

int main()
{
    const QByteArray source = standardLibrary();
    if (source.isEmpty()) {
        std::printf("no OCaml sources in /usr/lib/ocaml\n");
        return 0;
    }
    QByteArray bytes;
    while (bytes.size() < 4 * 1024 * 1024)
        bytes += source;
    const QString text = QString::fromUtf8(bytes);
    const QString doubled = text + text;
    const double mb = double(bytes.size()) / (1024.0 * 1024.0);
    std::printf("text: %.2f MB of OCaml (%lld UTF-16 units)\n", mb, (long long)text.size());

    const Lexer lexers[] = {{"yylex (colouring)", yy_scan_string, yylex},
                            {"zzlex (Caml Light)", zz_scan_string, zzlex},
                            {"ttlex (OCaml)", tt_scan_string, ttlex}};
    for (const Lexer& l : lexers) {
        long tokens = 0;
        long tokens2 = 0;
        const double once = timeScan(l, text, &tokens);
        const double twice = timeScan(l, doubled, &tokens2);
        std::printf("%-20s %8.1f MB/s  %9ld tokens  %.3f s; doubled text %.3f s (x%.2f)\n", l.name,
                    mb / once, tokens, once, twice, twice / once);
    }

    // Preparing a scan of a long text and reading only its first tokens, as
    // the highlighter does after an edit near the end of what it re-scans.
    const auto start = std::chrono::steady_clock::now();
    constexpr int kEdits = 100;
    for (int i = 0; i < kEdits; ++i) {
        scanString = text;
        yy_scan_string();
        for (int k = 0; k < 50 && yylex(); ++k) {
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("yy_scan_string on %.2f MB and 50 tokens: %.3f ms per scan\n", mb,
                1000.0 * took.count() / kEdits);
    return 0;
}
