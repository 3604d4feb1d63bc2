#pragma once
// The four operations a graphics client calls through the connection. The
// graphics view is the one real adopter; the connection dispatches decoded
// requests to it.

#include "document/twevent.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <optional>

class ServerProtocol {
public:
    virtual ~ServerProtocol() = default;

    // The oldest queued event, removed from the queue; nothing when empty.
    virtual std::optional<TWEvent> getNextEvent() = 0;
    // r: the window's top-left corner from the top-left of the screen's
    // visible area (y downwards) and the content size in points.
    virtual void setServerFrame(const QRectF& r, const QString& title) = 0;
    // A whole picture (rows top down, RGBA premultiplied); null for none.
    virtual void getImage(const QByteArray* data) = 0;
    virtual void hideWindow() = 0;

    // Bytes of a picture for the current size (4 x width x height): more is
    // never kept.
    virtual qsizetype pictureByteCount() const = 0;
};
