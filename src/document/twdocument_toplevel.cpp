// Starting, stopping and interrupting the document's toplevel, and clearing
// the transcript.

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/prefkeys.h"
#include "document/toplevellaunch.h"
#include "document/twconnection.h"
#include "document/twdocument.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "platform/base/localized.h"

#include <QLocale>
#include <QProcessEnvironment>

namespace {

void setEnabled(tw::ToolbarItem* item, bool on)
{
    if (item)
        item->setEnabled(on);
}

} // namespace

void TWDocument::showToplevelRunning(bool running)
{
    setEnabled(m_interruptButton, running);
    setEnabled(m_stopButton, running);
    setEnabled(m_clearButton, !running);
}

void TWDocument::startProcess()
{
    showToplevelRunning(true);

    m_toplevel = tw::launch::kindToStart(readInt(m_docDictionary, VRNToplevelKey), m_fName, m_omlIncluded);

    // A toplevel that ended by itself left its window and connection in
    // place; a new start lets go of them before it makes its own, so that no
    // socket and no window outlive the toplevel they served.
    m_graphicServer.reset();
    if (tw::launch::hasGraphicsWindow(m_toplevel)) {
        m_graphicServer = std::make_unique<TWGraphicServer>();
        m_serverName = m_graphicServer->registerFirstFreeName();
        if (!m_serverName && m_outputView) {
            m_outputView->appendString(QStringLiteral("\n") + m_graphicServer->unavailableReason()
                                           + QStringLiteral("\n"),
                                       QColor(255, 0, 0));
        }
    }

    const QMap<QString, QString> env =
        tw::launch::environment(QProcessEnvironment::systemEnvironment(), m_toplevel,
                                tw::launch::hasGraphicsWindow(m_toplevel) ? m_serverName : std::nullopt,
                                QLocale::system().uiLanguages());
    if (m_taskHandler)
        m_taskHandler->startWithPath(tw::launch::launcherPath(), env, int(m_toplevel));
    // Include follows the child itself, which exists only from here on.
    validateMenus();
}

void TWDocument::toplevelEnded()
{
    // Once the end line shows, the toolbar and the menus show a stopped
    // toplevel, as after Stop. A toplevel that ran keeps its graphics window
    // (its last picture stays to be seen) until the next start or closing;
    // one that could not be started never had a use for it.
    showToplevelRunning(false);
    if (m_taskHandler && !m_taskHandler->startError().isEmpty())
        m_graphicServer.reset();
    restoreCaretOfUnsentPhrases();
}

void TWDocument::stopProcess(QObject*)
{
    // The user stopped it: the caret stays where Send put it.
    m_unsentSend.reset();
    if (m_taskHandler)
        m_taskHandler->stopProcess();
    m_omlIncluded = false;
    showToplevelRunning(false);
    // Releases the graphics window and invalidates the connection.
    m_graphicServer.reset();
    validateMenus();
}

void TWDocument::interrupt(QObject*)
{
    if (m_taskHandler)
        m_taskHandler->interrupt();
}

void TWDocument::clearOutputView(QObject*)
{
    if (m_outputView) {
        if (m_outputView->textFinder())
            m_outputView->textFinder()->cancelFindIndicator();
        m_outputView->setPlainText(QString());
    }
    if (m_taskHandler)
        m_taskHandler->removeAllCommands();
    m_unsentSend.reset();
    setEnabled(m_clearButton, false);
}

TWGraphicView* TWDocument::serverObject() const
{
    return m_graphicServer ? m_graphicServer->serverObject() : nullptr;
}

TWConnection* TWDocument::connection() const
{
    return m_graphicServer ? m_graphicServer->connection() : nullptr;
}
