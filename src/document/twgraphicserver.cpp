/*
 * Starts and stops the graphics service of one document. The constructor makes the view, whose
 * window is still hidden, and sets it as the connection's root object; registerFirstFreeName then
 * puts that connection under a name or records why it could not. Destruction goes through shutDown
 * as well.
 */
#include "document/twgraphicserver.h"

#include "document/twconnection.h"
#include "document/twgraphicview.h"
#include "platform/base/localized.h"
#include "platform/localsocket.h"

TWGraphicServer::TWGraphicServer()
    : m_serverObject(TWGraphicView::create(QRectF(0, 0, 600, 400), QStringLiteral("Caml graphics")))
    , m_connection(std::make_unique<TWConnection>())
{
    m_connection->setRootObject(m_serverObject.data());
}

TWGraphicServer::~TWGraphicServer()
{
    shutDown();
}

namespace {

QString folderReason(const tw::RuntimeFolderCheck& folder)
{
    using P = tw::RuntimeFolderProblem;
    switch (folder.problem) {
    case P::Missing:
        return tw::localized(QStringLiteral("no graphics window: no runtime folder")).arg(folder.path);
    case P::NotOurs:
        return tw::localized(QStringLiteral("no graphics window: runtime folder not ours")).arg(folder.path);
    case P::OpenToOthers:
        // The mode is shown as at least four octal digits, zero-filled: 493 reads 0755.
        return tw::localized(QStringLiteral("no graphics window: runtime folder open"))
            .arg(folder.path, QStringLiteral("%1").arg(folder.mode, 4, 8, QLatin1Char('0')));
    case P::PathTooLong:
        return tw::localized(QStringLiteral("no graphics window: runtime folder too long"))
            .arg(folder.path)
            .arg(tw::maxSocketPathLength());
    case P::None:
        break;
    }
    return QString();
}

} // namespace

std::optional<QString> TWGraphicServer::registerFirstFreeName()
{
    // A folder that cannot hold a private socket fails every name alike; say
    // what is wrong with it rather than that the names are taken.
    const tw::RuntimeFolderCheck folder = tw::checkRuntimeFolder(serverName(1));
    if (folder.problem != tw::RuntimeFolderProblem::None) {
        m_unavailableReason = folderReason(folder);
        // Runs the shared search with a callback that refuses each name, so its usual failure path
        // is taken and the connection is not asked to register.
        return ::registerFirstFreeName([](const QString&) { return false; });
    }
    TWConnection* connection = m_connection.get();
    std::optional<QString> name = ::registerFirstFreeName(
        [connection](const QString& name) { return connection->registerName(name); });
    m_unavailableReason = name ? QString() : tw::localized(QStringLiteral("no graphics window"));
    return name;
}

// May run twice, by hand and again from the destructor: a view already gone is null in its
// QPointer, and releaseWindow does nothing the second time. The connection is invalidated on each
// call.
void TWGraphicServer::shutDown()
{
    if (m_serverObject)
        m_serverObject->releaseWindow();
    m_connection->invalidate();
}
