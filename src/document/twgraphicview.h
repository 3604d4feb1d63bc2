#pragma once
// The graphics view: the content of the graphics window and the server side
// of the graphics connection. It keeps the toplevel's input events in a
// first-in-first-out queue and shows the pictures the toplevel hands over.
//
// Drawing goes through a canvas that always holds what the view shows (white
// at first, then the last picture), so an expose or partial repaint never
// loses the picture; a new picture is copied whole into the canvas at the
// next paint.

#include "document/serverprotocol.h"
#include "document/twevent.h"
#include "document/twwindow.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <deque>

class TWGraphicView : public QWidget, public ServerProtocol {
    Q_OBJECT
public:
    // The view with its window, both hidden; the window's top-left corner is
    // placed r.topLeft() from the top-left of the screen's visible area.
    // Null when the size is empty. The window owns the view.
    static TWGraphicView* create(const QRectF& r, const QString& title);

    // ServerProtocol
    std::optional<TWEvent> getNextEvent() override;
    void setServerFrame(const QRectF& r, const QString& title) override;
    void getImage(const QByteArray* data) override;
    void hideWindow() override;
    qsizetype pictureByteCount() const override;

    TWWindow* graphicWindow() const { return m_graphicWindow; }
    // Releases the graphics window, and with it this view (deleted once the
    // event loop runs).
    void releaseWindow();

    bool graphicContextInitialized() const { return m_graphicContextInitialized; }
    bool hasPendingPicture() const { return !m_bitmap.isNull(); }
    qsizetype queuedEventCount() const { return qsizetype(m_queue.size()); }

    // The queue keeps at most this many events; when a client stops reading,
    // the oldest go first.
    static constexpr qsizetype kMaxQueuedEvents = 10000;

    // From the window.
    void windowWillClose();
    void windowDidDeminiaturize();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TWGraphicView(const QSize& size);

    void placeWindow(const QPointF& topLeft);
    void queueEvent(const TWEvent& event);
    TWEvent eventAt(qint64 mask, const QPointF& position) const;
    void dropPendingPicture() { m_bitmap = QImage(); }

    bool m_graphicContextInitialized = false;
    QPointer<TWWindow> m_graphicWindow;
    std::deque<TWEvent> m_queue;
    QImage m_bitmap;   // the pending picture: received, not yet drawn
    QImage m_canvas;   // what the view shows
};
