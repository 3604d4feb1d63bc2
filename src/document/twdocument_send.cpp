// Send: hands the text under the caret to the toplevel.

#include "console/twinputview.h"
#include "console/twtaskhandler.h"
#include "document/sendplan.h"
#include "document/twdocument.h"

#include <QTextCursor>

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
    m_taskHandler->addCommands(plan.text);
    if (!plan.caret) {
        m_inputView->setDisabledMark(true);
        return;
    }
    QTextCursor cursor = m_inputView->textCursor();
    cursor.setPosition(int(*plan.caret));
    m_inputView->setTextCursor(cursor);
    m_inputView->ensureCursorVisible();
}
