/*
 * Keeps the content view filling the fixed-size window and turns Qt's close and state events into
 * calls on the view; until setContentView has run, these events and size changes touch only the
 * window.
 */
#include "document/twwindow.h"

#include "document/twgraphicview.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>

TWWindow::TWWindow(const QSize& contentSize)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setContentSize(contentSize);
}

void TWWindow::setContentView(TWGraphicView* view)
{
    m_view = view;
    view->setParent(this);
    view->move(0, 0);
    view->resize(size());
    setFocusProxy(view);
}

void TWWindow::setContentSize(const QSize& size)
{
    setFixedSize(size);
    if (m_view)
        m_view->resize(size);
}

void TWWindow::closeEvent(QCloseEvent* event)
{
    if (m_view)
        m_view->windowWillClose();
    event->accept();
}

void TWWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && m_view) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // oldState holds the state before the change and windowState() the one after, so only
        // leaving the minimised state is reported; minimising itself is not.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            m_view->windowDidDeminiaturize();
    }
    QWidget::changeEvent(event);
}
