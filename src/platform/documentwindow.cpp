#include "platform/documentwindow.h"

#include "platform/document.h"
#include "platform/documentcontroller.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>

namespace tw {

namespace {

// Window frames are not preferences: they live in a file of their own.
QSettings& frameStore()
{
    static QSettings store(QSettings::IniFormat, QSettings::UserScope,
                           QCoreApplication::organizationName(), QStringLiteral("WindowFrames"));
    return store;
}

} // namespace

DocumentWindow::DocumentWindow(Document* document, QWidget* parent)
    : QMainWindow(parent), m_document(document)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 600);
}

Document* DocumentWindow::document() const
{
    return m_document;
}

void DocumentWindow::setFrameAutosaveName(const QString& name)
{
    m_frameName = name;
    const QByteArray geometry = frameStore().value(name).toByteArray();
    if (!geometry.isEmpty()) {
        m_restoring = true;
        restoreGeometry(geometry);
        m_restoring = false;
    }
}

void DocumentWindow::storeFrame()
{
    if (m_frameName.isEmpty() || m_restoring || !isVisible())
        return;
    frameStore().setValue(m_frameName, saveGeometry());
}

void DocumentWindow::closeForDocument()
{
    m_closeAllowed = true;
    close();
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed || !m_document) {
        storeFrame();
        event->accept();
        return;
    }
    // The document decides, perhaps after a question; it closes us itself.
    event->ignore();
    m_document->performClose(this);
}

void DocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_document && !m_document->isClosing())
        DocumentController::shared().noteDocumentActivated(m_document);
}

void DocumentWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    storeFrame();
}

void DocumentWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    storeFrame();
}

} // namespace tw
