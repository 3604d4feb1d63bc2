// Document figures: opening a large source file into a document window
// (decoding, line ends, the pane and its highlighter) and saving it again,
// in each encoding; and the bare decode and encode of the same bytes; the
// line-end rewrite and the encoders of a save beside the Qt calls on the
// same 10 MB text; and the peak memory of a 10 MB file open in a window
// beside a plain Qt window with a QSyntaxHighlighter (each in a child
// process of this one, started in the same run).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/document_benchmark

#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/sourcefile.h"
#include "console/twinputview.h"
#include "document/twdocument.h"
#include "platform/base/settingsstore.h"
#include "platform/documentcontroller.h"
#include "platform/scripteddialogservice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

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

double medianMs(const std::function<void()>& f)
{
    // One untimed run first: the allocator then has the buffers at hand.
    f();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        runs.push_back(ms(t));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// About 10 MB of source text, in memory (LF line ends).
QString tenMegabytes()
{
    QString text;
    for (int i = 0; text.size() < 10 * 1000 * 1000; ++i)
        text += QStringLiteral("let caf\u00E9%1 = \"valeur %1\" and f%1 x = x * %1;; (* line %1 *)\n").arg(i);
    return text;
}

void savingAgainstQt()
{
    // Freed buffers stay with the allocator, so that neither side of a
    // comparison pays for fresh pages the other got reused.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    const QString text = tenMegabytes();
    std::printf("\nSaving %lld UTF-16 units (median of 5 ms, beside the Qt call on the same text; goal: ratio at most "
                "1.5):\n",
                static_cast<long long>(text.size()));
    {
        QString copy;
        const double ours = medianMs([&] {
            copy = text;
            sourcefile::tuneEndOfLines(copy, tw::TextEncoding::WindowsLatin1);
        });
        const double qt = medianMs([&] {
            copy = text;
            copy.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        });
        std::printf("  line ends to CR LF:        %8.1f ms  QString::replace %8.1f ms  ratio %.2f\n", ours, qt, ours / qt);
        const double oursLf = medianMs([&] {
            copy = text;
            sourcefile::tuneEndOfLines(copy, tw::TextEncoding::UTF8);
        });
        const double qtLf = medianMs([&] {
            copy = text;
            copy.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        });
        std::printf("  line ends kept as LF:      %8.1f ms  QString::replace %8.1f ms  ratio %.2f\n", oursLf, qtLf,
                    oursLf / qtLf);
    }
    const struct {
        const char* name;
        tw::TextEncoding enc;
        const char* yardstick;
        std::function<QByteArray(const QString&)> qt;
    } encoders[] = {
        {"ISO Latin-1", tw::TextEncoding::ISOLatin1, "toLatin1()", [](const QString& t) { return t.toLatin1(); }},
        {"Mac OS Roman", tw::TextEncoding::MacOSRoman, "toLatin1()", [](const QString& t) { return t.toLatin1(); }},
        {"Windows-1252", tw::TextEncoding::WindowsLatin1, "toLatin1()", [](const QString& t) { return t.toLatin1(); }},
        {"UTF-8", tw::TextEncoding::UTF8, "toUtf8()", [](const QString& t) { return t.toUtf8(); }},
    };
    for (const auto& e : encoders) {
        QByteArray bytes;
        const double ours = medianMs([&] { bytes = tw::encodeText(text, e.enc); });
        const double qt = medianMs([&] { bytes = e.qt(text); });
        std::printf("  encode %-14s     %8.1f ms  %-16s %8.1f ms  ratio %.2f\n", e.name, ours, e.yardstick, qt,
                    ours / qt);
    }
}

// The peak resident size of this process, in MB.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Colours words and numbers, as a syntax highlighter of the plainest kind.
class WordHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat word;
        word.setForeground(Qt::darkMagenta);
        QTextCharFormat number;
        number.setForeground(Qt::blue);
        QTextCharFormat other;
        other.setForeground(Qt::red);
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = i + 1;
            const bool letter = text[i].isLetter();
            const bool digit = text[i].isDigit();
            while (j < text.size() && (letter ? text[j].isLetterOrNumber() : digit ? text[j].isDigit() : false))
                ++j;
            if (!text[i].isSpace())
                setFormat(int(i), int(j - i), letter ? word : digit ? number : other);
            i = j;
        }
    }
};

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
    QTemporaryDir dir;
    registerFactoryDefaults();
    tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    tw::SettingsStore::standard().setValue(VRNStartToplevelKey, false);
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    tw::ScriptedDialogService dialogs;
    tw::DocumentController& controller = tw::DocumentController::shared();
    controller.setDialogService(&dialogs);
    controller.setDocumentFactory([] { return new TWDocument(); });
    controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--memory")
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const bool all = argc < 2;
    const QByteArray only = all ? QByteArray() : QByteArray(argv[1]);
    if (only == "save") {
        savingAgainstQt();
        return 0;
    }
    if (only == "memory") {
        memoryAgainstQt();
        return 0;
    }
    QTemporaryDir dir;
    registerFactoryDefaults();
    tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    tw::SettingsStore::standard().setValue(VRNStartToplevelKey, false);
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    tw::ScriptedDialogService dialogs;
    tw::DocumentController& controller = tw::DocumentController::shared();
    controller.setDialogService(&dialogs);
    controller.setDocumentFactory([] { return new TWDocument(); });
    controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));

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
    savingAgainstQt();
    memoryAgainstQt();
    return 0;
}
