#include "document/twgraphicserver.h"

#include "document/twconnection.h"
#include "document/twgraphicview.h"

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

std::optional<QString> TWGraphicServer::registerFirstFreeName()
{
    TWConnection* connection = m_connection.get();
    return ::registerFirstFreeName(
        [connection](const QString& name) { return connection->registerName(name); });
}

void TWGraphicServer::shutDown()
{
    if (m_serverObject)
        m_serverObject->releaseWindow();
    m_connection->invalidate();
}
