// Document figures: opening a large source file into a document window
// (decoding, line ends, the pane and its highlighter) and saving it again,
// in each encoding; and the bare decode and encode of the same bytes.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/document_benchmark

#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/sourcefile.h"
#include "document/twdocument.h"
#include "platform/base/settingsstore.h"
#include "platform/documentcontroller.h"
#include "platform/scripteddialogservice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    return 0;
}
