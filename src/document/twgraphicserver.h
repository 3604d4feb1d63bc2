#pragma once
// What a document owns while a toplevel with graphics (kind 0 or 2) runs: the
// graphics view with its hidden 600 x 400 "Caml graphics" window, and the
// connection that vends the view under a TarnwickServer name.
//
// Start: make one, then registerFirstFreeName(); hand the name to the
// toplevel in CAMLSERVERNAME only when there is one. Stop, restart and the
// document's destruction: shutDown() (or destroy it) before making the next.

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class TWConnection;
class TWGraphicView;

class TWGraphicServer {
public:
    TWGraphicServer();
    ~TWGraphicServer();
    TWGraphicServer(const TWGraphicServer&) = delete;
    TWGraphicServer& operator=(const TWGraphicServer&) = delete;

    // The first free name, "TarnwickServer1" to "TarnwickServer9999"; when
    // none is free, prints "couldn't register Tarnwick graphic server" on
    // standard output and returns nothing.
    std::optional<QString> registerFirstFreeName();
    // After a registration that found no name: why, in a line for the user
    // (a runtime folder that cannot hold a private socket, or every name
    // taken).
    QString unavailableReason() const { return m_unavailableReason; }

    // Null once the window has been released.
    TWGraphicView* serverObject() const { return m_serverObject; }
    TWConnection* connection() const { return m_connection.get(); }

    // Releases the window (and the view with it) and invalidates the
    // connection: clients are cut off and the socket file removed.
    void shutDown();

private:
    QPointer<TWGraphicView> m_serverObject;
    std::unique_ptr<TWConnection> m_connection;
    QString m_unavailableReason;
};
