/*
 * Shows a client's pictures in a window and queues the user's input for it. Mouse, key and close
 * events go into m_queue, and getNextEvent takes them out oldest first. A picture passes through
 * two images: getImage copies its bytes into m_bitmap and asks for a repaint, then paintEvent
 * draws that onto m_canvas, which holds the lasting content, and copies the canvas to the screen.
 * The view's hidden flag also carries meaning, since windowWillClose reads it to tell who closed
 * the window.
 */
#include "document/twgraphicview.h"

#include "document/twwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Window positions far outside any screen are pulled in to a range an int
// holds comfortably.
constexpr double kMaxOffset = 100000;

// Cuts fractions and limits each side to 0 to 4096: 600.7 becomes 600 and 5000 becomes 4096. NaN
// or infinity gives 0, which the callers reject as an empty size.
QSize wholeSize(const QRectF& r)
{
    const auto side = [](double v) {
        return std::isfinite(v) ? int(std::clamp(v, 0.0, 4096.0)) : 0;
    };
    return QSize(side(r.width()), side(r.height()));
}

} // namespace

TWGraphicView* TWGraphicView::create(const QRectF& r, const QString& title)
{
    const QSize size = wholeSize(r);
    if (size.isEmpty())
        return nullptr;
    auto* view = new TWGraphicView(size);
    auto* window = new TWWindow(size);
    // Must be set before placeWindow, which returns at once without a window.
    view->m_graphicWindow = window;
    view->placeWindow(r.topLeft());
    window->setWindowTitle(title);
    window->setContentView(view);
    view->setHidden(true);
    return view;
}

TWGraphicView::TWGraphicView(const QSize& size)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    resize(size);
    m_canvas = QImage(size, QImage::Format_RGB32);
}

void TWGraphicView::placeWindow(const QPointF& topLeft)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!m_graphicWindow || !screen)
        return;
    const QRect vis = screen->availableGeometry();
    const auto offset = [](double v) {
        return std::isfinite(v) ? int(std::clamp(v, -kMaxOffset, kMaxOffset)) : 0;
    };
    m_graphicWindow->move(vis.x() + offset(topLeft.x()), vis.y() + offset(topLeft.y()));
}

std::optional<TWEvent> TWGraphicView::getNextEvent()
{
    if (m_queue.empty())
        return std::nullopt;
    const TWEvent e = m_queue.front();
    m_queue.pop_front();
    return e;
}

void TWGraphicView::setServerFrame(const QRectF& r, const QString& title)
{
    const QSize size = wholeSize(r);
    if (!m_graphicWindow || size.isEmpty())
        return;
    m_graphicWindow->setContentSize(size);
    m_graphicWindow->setWindowTitle(title);
    setHidden(false);
    placeWindow(r.topLeft());
    m_graphicWindow->show();
    m_graphicWindow->raise();
    m_graphicWindow->activateWindow();
}

// A picture that arrives before the last one was painted replaces it, and one that arrives while
// the window is minimized is ignored. At 600 x 400 a picture of 480000 bytes fills the upper 200
// rows and the rest stays zero.
void TWGraphicView::getImage(const QByteArray* data)
{
    if (!data || !m_graphicWindow || m_graphicWindow->isMinimized())
        return;
    const int w = width();
    const int h = height();
    dropPendingPicture();
    if (w <= 0 || h <= 0)
        return;
    QImage bitmap(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return;
    bitmap.fill(0);
    // Rows of 4 x w bytes need no padding, so the picture's bytes map onto
    // the image's buffer one to one.
    const qsizetype n = std::min<qsizetype>(pictureByteCount(), data->size());
    std::memcpy(bitmap.bits(), data->constData(), size_t(n));
    m_bitmap = std::move(bitmap);
    update();
}

void TWGraphicView::hideWindow()
{
    // Hidden before the close, so that windowWillClose takes it for the client's own and queues
    // nothing.
    setHidden(true);
    if (m_graphicWindow)
        m_graphicWindow->close();
}

qsizetype TWGraphicView::pictureByteCount() const
{
    return qsizetype(4) * width() * height();
}

void TWGraphicView::releaseWindow()
{
    if (TWWindow* window = m_graphicWindow) {
        // Cleared first, so that methods called during the hide find no window; the deletion
        // itself waits for the event loop.
        m_graphicWindow = nullptr;
        window->hide();
        window->deleteLater();
    }
}

void TWGraphicView::windowWillClose()
{
    // A hidden view means the client hid the window itself.
    if (isHidden())
        return;
    queueEvent(TWEvent{WINDOWCLOSED, 0, 0, 0});
    dropPendingPicture();
    m_graphicContextInitialized = false;
}

void TWGraphicView::windowDidDeminiaturize()
{
    if (m_graphicWindow) {
        m_graphicWindow->raise();
        m_graphicWindow->activateWindow();
    }
    update();
}

// The white fill must come before the picture, or it would erase it. Source mode replaces pixels
// outright, transparent ones included, instead of blending them with older content.
void TWGraphicView::paintEvent(QPaintEvent* event)
{
    if (!m_graphicContextInitialized) {
        m_canvas.fill(Qt::white);
        m_graphicContextInitialized = true;
    }
    if (!m_bitmap.isNull()) {
        QPainter canvas(&m_canvas);
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        canvas.drawImage(0, 0, m_bitmap);
        dropPendingPicture();
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(event->rect(), m_canvas, event->rect());
}

// Old content keeps its top-left place: growth adds white at the right and bottom, while shrinking
// cuts those edges off for good.
void TWGraphicView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_canvas.size() == size())
        return;
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, m_canvas);
    painter.end();
    m_canvas = std::move(canvas);
}

TWEvent TWGraphicView::eventAt(qint64 mask, const QPointF& position) const
{
    // Qt names a pixel by its top-left corner with y downwards; the client
    // counts from the bottom-left with y upwards, so pixel row y is row
    // height - 1 - y. Fractions are cut toward zero.
    TWEvent e;
    e.mask = mask;
    e.mouse_x = qint64(std::trunc(position.x()));
    // At height 400, y 0 gives 399 and y 10.4 gives 388. A drag that leaves the view at the bottom
    // goes negative: y 410 gives -11.
    e.mouse_y = qint64(std::trunc(height() - 1 - position.y()));
    return e;
}

// At the limit the oldest event is lost, not the new one.
void TWGraphicView::queueEvent(const TWEvent& event)
{
    if (qsizetype(m_queue.size()) >= kMaxQueuedEvents)
        m_queue.pop_front();
    m_queue.push_back(event);
}

void TWGraphicView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    queueEvent(eventAt(MOUSEDOWN, event->position()));
    event->accept();
}

void TWGraphicView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    queueEvent(eventAt(MOUSEUP, event->position()));
    event->accept();
}

void TWGraphicView::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no button of its own, so the held buttons are tested; moves without the left
    // button queue nothing.
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    queueEvent(eventAt(MOUSEMOVE, event->position()));
    event->accept();
}

bool TWGraphicView::event(QEvent* event)
{
    // Every key goes to the client, Tab included (which Qt would otherwise
    // take for moving the focus).
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void TWGraphicView::keyPressEvent(QKeyEvent* event)
{
    // Accepted even when nothing gets queued, so the key does not travel on to the parent widget.
    event->accept();
    // Keys that type nothing (modifiers, dead keys, arrows) queue nothing.
    const QString text = event->text();
    if (text.isEmpty())
        return;
    // A key event has no position, so the cursor's current place is used.
    TWEvent e = eventAt(KEYDOWN, mapFromGlobal(QCursor::pos()));
    e.key = text.at(0).unicode();
    queueEvent(e);
}
