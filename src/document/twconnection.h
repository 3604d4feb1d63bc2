#pragma once
// The named local connection that serves a graphics view to the toplevel's
// graphics library: a local server on a socket in the user's private runtime
// folder, one session per client, each speaking the protocol of
// twgraphicprotocol.h. Served from the main event loop; a peer of another
// user is refused, and a peer that breaks the protocol loses its own
// connection only. A toplevel needs one or two connections: a few more are
// served, the rest refused at once; a client that does not say hello soon is
// closed; and what all clients hold in unfinished pictures stays under a few
// of the window's pictures.

#include "document/serverprotocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

class TWGraphicSession;

namespace tw {
class LocalListener;
}

class TWConnection : public QObject {
    Q_OBJECT
public:
    explicit TWConnection(QObject* parent = nullptr);
    ~TWConnection() override;

    // The object whose operations the clients call; a QObject adopting
    // ServerProtocol (the graphics view). Held weakly: once it is gone,
    // clients get empty answers.
    template <class View>
    void setRootObject(View* view)
    {
        m_root = view;
        m_protocol = view;
    }
    ServerProtocol* rootObject() const { return m_root ? m_protocol : nullptr; }

    // Listens under `name` in the private runtime folder. A name in use by a
    // live server is taken; a stale socket file left by a dead one is
    // removed and the name tried once more. False when not registered.
    bool registerName(const QString& name);
    bool isRegistered() const;
    QString registeredName() const { return m_name; }
    QString socketPath() const { return m_path; }

    // Closes the server and every client connection and removes the socket
    // file. The connection serves nothing afterwards.
    void invalidate();
    bool isValid() const { return m_valid; }

    // Clients being served.
    int clientCount() const;

    // Clients served at once; more are refused as they come.
    static constexpr int kMaxClients = 4;
    // A client that has not said hello after this long is closed.
    void setHelloTimeout(int ms) { m_helloTimeoutMs = ms; }
    int helloTimeout() const { return m_helloTimeoutMs; }

    // Bytes held for pictures still arriving, across all clients, and the
    // bound on them: a picture that would pass it is dropped.
    qsizetype heldPictureBytes() const;
    qsizetype pictureBudget() const;
    static constexpr qsizetype kPicturesInBudget = 3;
    static constexpr qsizetype kMinPictureBudget = 4 * 1024 * 1024;

    // The listening socket (for tests that starve it of descriptors).
    tw::LocalListener* listener() const { return m_server; }

    // Who may connect: by default the peer's uid from the socket, compared
    // with our own. Tests replace the reader to see a foreign peer refused.
    using PeerUidReader = std::function<std::optional<uid_t>(qintptr socketDescriptor)>;
    void setPeerUidReader(PeerUidReader reader) { m_peerUid = std::move(reader); }
    static bool peerAllowed(std::optional<uid_t> peer, uid_t own);

    // The socket path a client resolves a connection name to.
    static QString socketPathForName(const QString& name);

private:
    void acceptClient(int descriptor);

    tw::LocalListener* m_server = nullptr;
    QPointer<QObject> m_root;
    ServerProtocol* m_protocol = nullptr;
    std::optional<QString> m_runtimeDir;
    QString m_name;
    QString m_path;
    bool m_valid = true;
    PeerUidReader m_peerUid;
    int m_helloTimeoutMs = 5000;
};

// The first free connection name, "TarnwickServer1" to "TarnwickServer9999":
// asks `tryName` for each in turn and returns the first it registers. When
// none registers, prints the diagnostic line on standard output and returns
// nothing: no name may then be handed to a toplevel, which would otherwise
// reach someone else's server.
std::optional<QString> registerFirstFreeName(const std::function<bool(const QString&)>& tryName);

inline constexpr int kMaxServerNumber = 9999;
QString serverName(int number);
