// The Include command: another Caml source file brought into the input pane
// of a running toplevel, decoded by the rule files are opened with, appended
// as one undoable edit named "Include", and queued phrase by phrase when the
// document feeds its toplevel on its own.

#include "console/twinputview.h"
#include "console/twtaskhandler.h"
#include "core/prefkeys.h"
#include "document/sourcefile.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/documentwindow.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool sameExtension(const QString& extension, const char* type)
{
    return extension.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

} // namespace

void TWDocument::includeFile(QObject*)
{
    if (!m_taskHandler || !m_taskHandler->isRunning())
        return;
    // "oml" files switch the document to the OCaml kinds, so only an OCaml
    // toplevel takes them.
    QStringList types{QStringLiteral("ml")};
    if (m_toplevel == 0 || m_toplevel == 1)
        types << QStringLiteral("oml");
    QPointer<TWDocument> self(this);
    dialogs().chooseFilesToOpen(window(), types, [self, types](const QStringList& paths) {
        if (self && !self->isClosing() && !paths.isEmpty())
            self->includeFileAtPath(paths.first(), types);
    });
}

void TWDocument::includeFileAtPath(const QString& path, const QStringList& allowedTypes)
{
    if (!m_inputView)
        return;
    const QFileInfo info(path);
    auto refuse = [this, &info](const QString& why) {
        dialogs().showError(window(), tw::localized(QStringLiteral("Include failed")).arg(info.fileName()), why);
    };
    // The open panel can also show files it does not offer. Any of them may
    // be included, except an "oml" file into a Caml Light toplevel: it would
    // turn the next start of that document into an OCaml one.
    const QString extension = info.suffix();
    if (sameExtension(extension, "oml") && !allowedTypes.contains(QStringLiteral("oml"))) {
        refuse(tw::localized(QStringLiteral("Include types")).arg(allowedTypes.join(QStringLiteral(", "))));
        return;
    }
    if (!info.exists()) {
        refuse(tw::localized(QStringLiteral("No such file")));
        return;
    }
    // Only a plain file: reading a pipe or a device could wait forever.
    if (!info.isFile()) {
        refuse(tw::localized(info.isDir() ? QStringLiteral("Is a folder") : QStringLiteral("Not a plain file")));
        return;
    }
    // Decoded before anything changes: a file that cannot be read or does
    // not decode leaves the document exactly as it was.
    const sourcefile::ReadResult r = sourcefile::readSource(path, m_docDictionary);
    if (!r.decoded) {
        refuse(r.error);
        return;
    }

    m_omlIncluded = sameExtension(extension, "oml");
    m_runToplevel = !sameExtension(extension, "mli");
    m_docEncoding = r.decoded->encoding;
    m_inputView->setEncoding(sourcefile::encodingName(m_docEncoding));
    sourcefile::setEncoding(m_fileEncoding, m_docEncoding);

    QString text = r.decoded->text;
    if (text.isEmpty())
        return;
    sourcefile::normalizeLineEnds(text);
    appendIncludedText(text);

    // Queued even when the pane refused the edit: the toplevel still gets
    // the file. The task handler drops whatever follows the last ";;".
    if (readFlag(m_docDictionary, VRNStartToplevelKey) && m_runToplevel && m_taskHandler) {
        if (!m_taskHandler->isRunning())
            startProcess();
        m_taskHandler->addCommands(text);
    }
}

void TWDocument::appendIncludedText(const QString& text)
{
    if (m_inputView->isReadOnly())
        return;
    // Unfinished text at the end of the pane would otherwise run on into the
    // file's first line and change what the user wrote.
    const int length = m_inputView->textLength();
    const bool needsBreak = length > 0 && m_inputView->textInRange(length - 1, 1) != QLatin1String("\n");

    // One edit block, so that the break and the text are one undo step that
    // never merges with the typing before it.
    QTextCursor step(m_inputView->document());
    step.beginEditBlock();
    m_inputView->appendString(needsBreak ? QStringLiteral("\n") + text : text);
    step.endEditBlock();
    if (m_undoNames)
        m_undoNames->nameLastEdit(QStringLiteral("Include"));
}
