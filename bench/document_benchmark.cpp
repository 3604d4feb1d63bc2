// Document figures: opening a large source file into a document window
// (decoding, line ends, the pane and its highlighter) and saving it again,
// in each encoding; and the bare decode and encode of the same bytes.
// Then the steps of a save on a 10 MB text, each next to the Qt call that
// does the same kind of work on the same text, as a ratio (median of runs);
// the check that the file still holds what we last wrote, next to the
// read and the write it guards; and last, the peak memory of a 10 MB file
// open in a window beside a plain Qt window with a QSyntaxHighlighter
// (each in a child process of this one, started in the same run).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/document_benchmark

#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/sourcefile.h"
#include "console/twinputview.h"
#include "document/twdocument.h"
#include "platform/base/allocator.h"
#include "platform/base/settingsstore.h"
#include "platform/documentcontroller.h"
#include "platform/filestamp.h"
#include "platform/safewrite.h"
#include "platform/scripteddialogservice.h"

#include "word_highlighter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

using tw::TextEncoding;

QByteArray source(int lines, const QByteArray& lineEnd, const QByteArray& accent)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "let caf" + accent + QByteArray::number(i) + " = \"valeur " + QByteArray::number(i) + "\";;" + lineEnd;
    return text;
}

double ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// About ten million UTF-16 units of source lines, with accents every line
// encodes in all four encodings, and a no-break space. `extra` goes into
// every line too (a character some encodings lack, for the lossy figures).
QString saveText(const QString& extra)
{
    QString line;
    QString text;
    text.reserve(10'100'000);
    for (int i = 0; text.size() < 10'000'000; ++i) {
        line = QStringLiteral("let caf\u00E9%1 =\u00A0\"valeur %1\"%2;;\n").arg(i).arg(extra);
        text += line;
    }
    return text;
}

// Median milliseconds of `ours` and of `yardstick`, run alternately so that
// both see the same machine load.
struct Pair {
    double ours;
    double qt;
};

Pair timePair(const std::function<void()>& ours, const std::function<void()>& yardstick)
{
    constexpr int kRuns = 9;
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        ours();
        a.push_back(ms(t));
        t.restart();
        yardstick();
        b.push_back(ms(t));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[kRuns / 2], b[kRuns / 2]};
}

void printPair(const char* step, const char* qtCall, Pair p, bool same)
{
    std::printf("%-34s %9.2f   %-34s %9.2f   %6.2fx%s\n", step, p.ours, qtCall, p.qt, p.ours / p.qt,
                same ? "" : "  (bytes differ from the Qt call)");
}

// `sink` keeps the compiler from dropping work whose result is not looked at.
volatile qsizetype sink = 0;

void saveStepFigures()
{
    const QString text = saveText(QString());
    const QString lossyText = saveText(QStringLiteral(" \u03BB"));  // not in ISO Latin-1
    std::printf("\nSave steps on %lld UTF-16 units (median ms of 9 runs, ratio = ours / Qt)\n",
                static_cast<long long>(text.size()));
    std::printf("%-34s %9s   %-34s %9s   %7s\n", "step", "ms", "Qt call on the same text", "ms", "ratio");

    {
        QString ours;
        QString qt;
        const Pair p = timePair(
            [&] {
                ours = text;
                sourcefile::tuneEndOfLines(ours, TextEncoding::WindowsLatin1);
            },
            [&] {
                qt = text;
                qt.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            });
        printPair("line ends LF -> CR LF (win)", "replace(\"\\n\", \"\\r\\n\")", p, ours == qt);
        // Qt's growing replace is slow; its fastest string replace (a search
        // that finds nothing to change) is the sterner yardstick.
        const Pair fast = timePair(
            [&] {
                ours = text;
                sourcefile::tuneEndOfLines(ours, TextEncoding::WindowsLatin1);
            },
            [&] {
                qt = text;
                qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                sink = qt.size();
            });
        printPair("line ends LF -> CR LF (win)", "replace(\"\\r\\n\", \"\\n\")", fast, true);
    }
    {
        QString ours;
        QString qt;
        const Pair p = timePair(
            [&] {
                ours = text;
                sourcefile::tuneEndOfLines(ours, TextEncoding::UTF8);
                sink = ours.size();
            },
            [&] {
                qt = text;
                qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                sink = qt.size();
            });
        printPair("line ends kept LF (mac/unix/utf-8)", "replace(\"\\r\\n\", \"\\n\")", p, ours == qt);
    }
    {
        QString withSeparators = text;
        withSeparators.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        QString ours;
        QString qt;
        const Pair p = timePair(
            [&] {
                // What a save does with the pane's raw text.
                ours = withSeparators;
                ours.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
                sourcefile::tuneEndOfLines(ours, TextEncoding::WindowsLatin1);
            },
            [&] {
                qt = withSeparators;
                qt.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
            });
        printPair("U+2029 -> LF -> CR LF (win)", "replace(U+2029, \"\\r\\n\")", p, ours == qt);
    }

    const struct {
        const char* step;
        TextEncoding enc;
        bool utf8;
    } encoders[] = {
        {"encode mac", TextEncoding::MacOSRoman, false},
        {"encode win", TextEncoding::WindowsLatin1, false},
        {"encode unix", TextEncoding::ISOLatin1, false},
        {"encode utf-8", TextEncoding::UTF8, true},
    };
    for (const auto& e : encoders) {
        QByteArray ours;
        QByteArray qt;
        const Pair p = timePair([&] { ours = tw::encodeText(text, e.enc); },
                                [&] { qt = e.utf8 ? text.toUtf8() : text.toLatin1(); });
        // The 8-bit encodings differ from ISO Latin-1 only in the accents.
        const bool same = e.enc == TextEncoding::ISOLatin1 || e.enc == TextEncoding::UTF8 ? ours == qt
                                                                                          : ours.size() == qt.size();
        printPair(e.step, e.utf8 ? "toUtf8()" : "toLatin1()", p, same);
    }
    {
        QByteArray ours;
        QByteArray qt;
        bool lossy = false;
        const Pair p = timePair([&] { ours = tw::encodeText(lossyText, TextEncoding::ISOLatin1, &lossy); },
                                [&] { qt = lossyText.toLatin1(); });
        printPair(lossy ? "encode unix, a lambda a line" : "encode unix (lossy NOT reported)", "toLatin1()", p,
                  ours == qt);
    }
    {
        QByteArray ours;
        QByteArray qt;
        const Pair p = timePair([&] { ours = tw::encodeText(lossyText, TextEncoding::MacOSRoman); },
                                [&] { qt = lossyText.toLatin1(); });
        printPair("encode mac, a lambda a line", "toLatin1()", p, ours.size() == qt.size());
    }
}

// About 10 MB of source text, in memory (LF line ends).
QString tenMegabytes()
{
    QString text;
    for (int i = 0; text.size() < 10 * 1000 * 1000; ++i)
        text += QStringLiteral("let caf\u00E9%1 = \"valeur %1\" and f%1 x = x * %1;; (* line %1 *)\n").arg(i);
    return text;
}

// The peak resident size of this process, in MB. Read from VmHWM, which
// belongs to the address space: getrusage's maxrss survives fork and exec, so
// a child started by a large parent would report the parent's peak.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Factory settings kept in `dir`, no toplevel at start, and the shared
// controller making document windows, its questions answered by `dialogs`
// and its versions kept in `dir`.
tw::DocumentController& documentsIn(const QTemporaryDir& dir, tw::ScriptedDialogService& dialogs)
{
    registerFactoryDefaults();
    tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    tw::SettingsStore::standard().setValue(VRNStartToplevelKey, false);
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    tw::DocumentController& controller = tw::DocumentController::shared();
    controller.setDialogService(&dialogs);
    controller.setDocumentFactory([] { return new TWDocument(); });
    controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));
    return controller;
}

// The child's side: opens the file and prints its peak memory.
int memoryChild(const QString& which, const QString& path)
{
    const double before = peakMegabytes();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    if (which == QLatin1String("yardstick")) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        new WordHighlighter(edit.document());
        edit.resize(800, 600);
        edit.show();
        edit.setPlainText(QString::fromUtf8(bytes));
        QCoreApplication::processEvents();
        std::printf("%.1f %.1f\n", before, peakMegabytes());
        return 0;
    }
    // The allocator set up as the application does it at start.
    tw::spreadAllocatorWork();
    QTemporaryDir dir;
    tw::ScriptedDialogService dialogs;
    tw::DocumentController& controller = documentsIn(dir, dialogs);
    QString error;
    auto* doc = static_cast<TWDocument*>(controller.openDocumentWithContentsOfFile(path, &error));
    QCoreApplication::processEvents();
    if (!doc) {
        std::printf("-1 -1\n");
        return 1;
    }
    if (TWHighlighter* h = doc->inputView()->highlighter())
        h->finishColouring();
    QCoreApplication::processEvents();
    std::printf("%.1f %.1f\n", before, peakMegabytes());
    controller.closeAllDocuments();
    controller.setDialogService(nullptr);
    return 0;
}

void memoryAgainstQt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ten.ml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(tenMegabytes().toUtf8());
    file.close();
    std::printf("\nPeak memory with a %lld-byte file open in a shown window (child processes):\n",
                static_cast<long long>(QFileInfo(path).size()));
    double peak[2] = {0, 0};
    const char* names[2] = {"yardstick", "ours"};
    for (int k = 0; k < 2; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory"), QString::fromLatin1(names[k]), path});
        child.waitForFinished(300000);
        const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        peak[k] = figures.value(1).toDouble();
        std::printf("  %-48s %8.1f MB (at start %s MB)\n",
                    k == 0 ? "QPlainTextEdit with a QSyntaxHighlighter:" : "document window with its highlighter:",
                    peak[k], qPrintable(figures.value(0)));
    }
    std::printf("  ratio %.2f (goal: at most 1.3)\n", peak[1] / peak[0]);
}

// Every write into a document's file first takes a fresh stamp of the file
// and compares it with the one kept, then writes, then stamps what it wrote.
void writeCheckFigures(const QString& dir)
{
    const QByteArray bytes = saveText(QString()).toUtf8();
    const QString path = dir + QStringLiteral("/checked.ml");
    QString error;
    if (!tw::writeFileSafely(path, bytes, &error)) {
        std::printf("cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return;
    }
    tw::FileStamp kept = tw::FileStamp::written(path, bytes);
    std::printf("\nThe check before each write, on a %lld-byte file (median ms of 9 runs, ratio = ours / Qt)\n",
                static_cast<long long>(bytes.size()));
    std::printf("%-34s %9s   %-34s %9s   %7s\n", "step", "ms", "yardstick", "ms", "ratio");
    bool same = true;
    const Pair check = timePair([&] { same = tw::FileStamp::of(path).sameContents(kept) && same; },
                                [&] {
                                    QFile f(path);
                                    f.open(QIODevice::ReadOnly);
                                    sink = f.readAll().size();
                                });
    printPair("stamp of the file on disk", "QFile::readAll()", check, same);
    const Pair write = timePair(
        [&] {
            same = tw::FileStamp::of(path).sameContents(kept) && same;
            tw::writeFileSafely(path, bytes, &error);
            kept = tw::FileStamp::written(path, bytes);
        },
        [&] { tw::writeFileSafely(path, bytes, &error); });
    printPair("check + write + stamp", "writeFileSafely() alone", write, same);

    // The same at the level of a document window: an autosave (the bytes from
    // the pane, the check, the write, the stamp) next to the bytes from the
    // pane written without any check. An edit before each run keeps each
    // autosave a real one; the bytes written after it are the same, so the
    // next check still finds what the document last wrote.
    tw::DocumentController& controller = tw::DocumentController::shared();
    auto* doc = static_cast<TWDocument*>(controller.openDocumentWithContentsOfFile(path, &error));
    if (!doc) {
        std::printf("cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return;
    }
    QCoreApplication::processEvents();
    constexpr int kRuns = 9;
    std::vector<double> a;
    std::vector<double> b;
    bool saved = true;
    for (int i = 0; i < kRuns; ++i) {
        doc->inputView()->insertPlainText(QStringLiteral(" "));
        QElapsedTimer t;
        t.start();
        saved = doc->autosave() && saved;
        a.push_back(ms(t));
        t.restart();
        saved = tw::writeFileSafely(path, doc->data(QString()).bytes, &error) && saved;
        b.push_back(ms(t));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    printPair("autosave of a 10 MB document", "data() + writeFileSafely()", {a[kRuns / 2], b[kRuns / 2]}, saved);
    controller.closeAllDocuments();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--memory")
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 2 && QByteArray(argv[1]) == "memory") {
        memoryAgainstQt();
        return 0;
    }
    QTemporaryDir dir;
    tw::ScriptedDialogService dialogs;
    tw::DocumentController& controller = documentsIn(dir, dialogs);

    constexpr int kLines = 50000;
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"mac", source(kLines, "\n", "\x8E")},
        {"win", source(kLines, "\r\n", "\xE9")},
        {"unix", source(kLines, "\n", "\xE9")},
        {"utf-8", source(kLines, "\n", "\xC3\xA9")},
    };
    std::printf("%d lines per file\n", kLines);
    std::printf("%-6s %10s %12s %12s %12s %12s\n", "enc", "bytes", "decode ms", "encode ms", "open ms", "save ms");
    for (const auto& f : files) {
        QElapsedTimer t;
        t.start();
        auto decoded = sourcefile::decodeSource(f.bytes, true, QStringLiteral("mac"));
        sourcefile::normalizeLineEnds(decoded->text);
        const double decodeMs = ms(t);
        t.restart();
        QString out = decoded->text;
        sourcefile::tuneEndOfLines(out, decoded->encoding);
        const QByteArray again = tw::encodeText(out, decoded->encoding);
        const double encodeMs = ms(t);

        const QString path = dir.filePath(QStringLiteral("big-%1.ml").arg(QLatin1String(f.name)));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(f.bytes);
        file.close();
        t.restart();
        QString error;
        auto* doc = static_cast<TWDocument*>(controller.openDocumentWithContentsOfFile(path, &error));
        QCoreApplication::processEvents();
        const double openMs = ms(t);
        doc->inputView()->insertPlainText(QStringLiteral(" "));
        t.restart();
        doc->autosave();
        const double saveMs = ms(t);
        std::printf("%-6s %10lld %12.1f %12.1f %12.1f %12.1f%s\n", f.name, static_cast<long long>(f.bytes.size()),
                    decodeMs, encodeMs, openMs, saveMs, again == f.bytes ? "" : "  (round trip differs)");
        controller.closeAllDocuments();
    }
    controller.setDialogService(nullptr);
    saveStepFigures();
    writeCheckFigures(dir.path());
    memoryAgainstQt();
    return 0;
}
