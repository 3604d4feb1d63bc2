#include "platform/documentwindow.h"

#include "platform/document.h"
#include "platform/documentcontroller.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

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
    m_restoring = true;
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // The stored frame may come from another screen, or be anything at all
    // (a frame far larger than any screen takes the window system down).
    fitOnScreen();
    m_restoring = false;
}

void DocumentWindow::fitOnScreen()
{
    if (isMaximized() || isFullScreen())
        return;
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's border and title, once the window system has added them.
    const QSize border = frameGeometry().size() - geometry().size();
    const int maxWidth = std::max(1, area.width() - border.width());
    const int maxHeight = std::max(1, area.height() - border.height());
    const int width = std::clamp(geometry().width(), std::min(kMinimumWidth, maxWidth), maxWidth);
    const int height = std::clamp(geometry().height(), std::min(kMinimumHeight, maxHeight), maxHeight);
    const int frameWidth = width + border.width();
    const int frameHeight = height + border.height();
    const int x = std::clamp(frameGeometry().x(), area.left(), area.left() + area.width() - frameWidth);
    const int y = std::clamp(frameGeometry().y(), area.top(), area.top() + area.height() - frameHeight);
    resize(width, height);
    move(x, y);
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

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only now does the window system say how wide the frame's border is.
    if (!m_fitted && !m_frameName.isEmpty()) {
        m_fitted = true;
        m_restoring = true;
        fitOnScreen();
        m_restoring = false;
    }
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
