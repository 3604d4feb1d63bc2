// The Indent command: re-formats the input buffer (caret in it) or the
// finished phrases under the selection with the OCaml or the Caml Light
// indenter, as one undoable edit named "Indent".

#include "core/prefkeys.h"
#include "document/indentchoice.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"

#include <QTextCursor>

void TWDocument::indent(QObject*)
{
    if (!m_inputView)
        return;
    const TWRange range = m_inputView->inBuffer() ? m_inputView->bufferRange() : m_inputView->commandRange();
    const SettingsDictionary& settings = m_docDictionary;
    const int tabVal = indentTabValue(readFlag(settings, VRNTabKey), readInt(settings, VRNSpaceCountKey));

    IndentSituation situation;
    situation.ocamlIndenterSetting = readFlag(settings, VRNOCamlIndenterKey);
    situation.toplevelRunning = m_taskHandler && m_taskHandler->isRunning();
    situation.runningKind = m_toplevel;
    situation.fileName = m_fName;
    situation.omlIncluded = m_omlIncluded;
    situation.toplevelKey = readInt(settings, VRNToplevelKey);

    const QString text = m_inputView->textInRange(int(range.location), int(range.length));
    const std::optional<QString> result = runIndenter(chooseIndenter(situation), text, tabVal,
                                                      readFlag(settings, VRNIndentAfterInKey),
                                                      readFlag(settings, VRNIndentFilterKey));
    // A text that does not parse is left alone, undo history included; the
    // status strip says so, or it could not be told from one already
    // indented.
    if (!result) {
        m_inputView->setStatusNote(tw::localized(QStringLiteral("Indent left alone")));
        return;
    }
    if (m_inputView->isReadOnly())
        return;
    // Nothing to replace: an edit would only add an empty undo step.
    if (range.length == 0 && result->isEmpty())
        return;

    QTextCursor cursor(m_inputView->document());
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.location + range.length), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(*result);
    cursor.endEditBlock();
    if (m_undoNames)
        m_undoNames->nameLastEdit(QStringLiteral("Indent"));
    m_inputView->viewport()->update();
}
