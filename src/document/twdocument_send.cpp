// Send: hands the text under the caret to the toplevel.

#include "console/twinputview.h"
#include "console/twtaskhandler.h"
#include "document/sendplan.h"
#include "document/twdocument.h"

#include <QTextCursor>
#include <QTextDocument>

#include <utility>

// Gets a toplevel running before it plans, then either writes the planned text straight to it or
// appends phrases to the handler's queue. Only the queued path moves the caret and leaves a record
// for restoreCaretOfUnsentPhrases.
void TWDocument::sendCommand(QObject*)
{
    if (!m_inputView || m_inputView->disabled())
        return;
    if (m_taskHandler && !m_taskHandler->isRunning())
        startProcess();
    if (!m_taskHandler)
        return;

    const tw::send::Plan plan = tw::send::plan(*m_inputView);
    if (plan.action == tw::send::Plan::Action::Write) {
        m_taskHandler->sendCommand(plan.text);
        return;
    }
    // Caret, mark and queue length are read before addCommands and the caret move change them;
    // noteQueuedSend needs the old values.
    const QTextCursor before = m_inputView->textCursor();
    const bool disabledBefore = m_inputView->disabled();
    const qsizetype firstPhrase = m_taskHandler->commandArray().size();
    m_taskHandler->addCommands(plan.text);
    if (!plan.caret) {
        m_inputView->setDisabledMark(true);
    } else {
        QTextCursor cursor = m_inputView->textCursor();
        cursor.setPosition(int(*plan.caret));
        m_inputView->setTextCursor(cursor);
        m_inputView->ensureCursorVisible();
    }
    // A Send that added no phrase leaves no record, so there is no caret move to take back for it.
    if (m_taskHandler->commandArray().size() > firstPhrase)
        noteQueuedSend(before, disabledBefore, firstPhrase);
}

// Sends queued in a row share one record: the first sets where to return, later ones only advance
// the expected caret and revision. With Sends moving the caret from 10 to 25 and then to 40, none
// taken yet, caretBefore stays 10 and caretAfter becomes 40.
void TWDocument::noteQueuedSend(const QTextCursor& before, bool disabledBefore, qsizetype firstPhrase)
{
    // A toplevel that has taken a phrase of the earlier Sends has begun on
    // them: only this Send is unsent.
    if (!m_unsentSend || !m_taskHandler || m_taskHandler->currentCommand() > m_unsentSend->firstPhrase) {
        m_unsentSend = UnsentSend{};
        m_unsentSend->anchorBefore = before.anchor();
        m_unsentSend->caretBefore = before.position();
        m_unsentSend->disabledBefore = disabledBefore;
        m_unsentSend->firstPhrase = firstPhrase;
    }
    m_unsentSend->caretAfter = m_inputView->textCursor().position();
    m_unsentSend->revisionAfter = m_inputView->document()->revision();
}

void TWDocument::restoreCaretOfUnsentPhrases()
{
    // Emptied before the checks, so whatever they decide, the same record cannot be applied again
    // at a later end.
    const std::optional<UnsentSend> unsent = std::exchange(m_unsentSend, std::nullopt);
    if (!unsent || !m_taskHandler || !m_inputView)
        return;
    if (m_taskHandler->currentCommand() > unsent->firstPhrase)
        return;
    // Stored positions are plain offsets, valid only for the same text. A caret moved since, a
    // selection or a changed revision means the user has gone on working, and the caret is left
    // there.
    const QTextCursor now = m_inputView->textCursor();
    if (now.hasSelection() || now.position() != unsent->caretAfter
        || m_inputView->document()->revision() != unsent->revisionAfter)
        return;
    QTextCursor cursor = now;
    // The first call moves both ends and the second only the caret, which rebuilds a selection in
    // its old direction.
    cursor.setPosition(unsent->anchorBefore);
    cursor.setPosition(unsent->caretBefore, QTextCursor::KeepAnchor);
    m_inputView->setTextCursor(cursor);
    m_inputView->setDisabledMark(unsent->disabledBefore);
    m_inputView->ensureCursorVisible();
}
