#include "document/twconnection.h"

#include "document/twgraphicprotocol.h"
#include "platform/locallistener.h"
#include "platform/localsocket.h"

#include <QFile>
#include <QLocalSocket>
#include <QScopedValueRollback>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace tw::graphics;

namespace {

// Qt's socket buffer for one client, and how far replies may pile up before
// we stop reading that client's requests until it reads its answers.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kReadChunkBytes = 64 * 1024;
constexpr qint64 kMaxPendingReplyBytes = 1024 * 1024;

} // namespace

// One client: decodes its requests, calls the root object, writes one reply
// per request. A protocol error closes this client only.
class TWGraphicSession : public QObject {
    Q_OBJECT
public:
    TWGraphicSession(QLocalSocket* socket, TWConnection* connection)
        : QObject(connection)
        , m_socket(socket)
        , m_connection(connection)
        , m_decoder(
              [this] {
                  const ServerProtocol* root = m_connection->rootObject();
                  return root ? root->pictureByteCount() : qsizetype(0);
              },
              [this](qsizetype more) {
                  return m_connection->heldPictureBytes() + more <= m_connection->pictureBudget();
              })
    {
        socket->setParent(this);
        socket->setReadBufferSize(kReadBufferBytes);
        connect(socket, &QLocalSocket::readyRead, this, &TWGraphicSession::readRequests);
        connect(socket, &QLocalSocket::bytesWritten, this, &TWGraphicSession::readRequests);
        connect(socket, &QLocalSocket::disconnected, this, &TWGraphicSession::close);
        // A connection that never speaks would hold one of the few places.
        m_helloTimer.setSingleShot(true);
        connect(&m_helloTimer, &QTimer::timeout, this, &TWGraphicSession::close);
        m_helloTimer.start(connection->helloTimeout());
        readRequests();
    }

    bool isClosed() const { return m_closed; }
    qsizetype heldPictureBytes() const { return m_closed ? 0 : m_decoder.heldPictureBytes(); }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_helloTimer.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        deleteLater();
    }

private:
    void readRequests()
    {
        // flush() may report written bytes at once; the loop below already
        // looks again.
        if (m_reading)
            return;
        const QScopedValueRollback<bool> reading(m_reading, true);
        while (!m_closed && m_socket->bytesAvailable() > 0
               && m_socket->bytesToWrite() < kMaxPendingReplyBytes) {
            const QByteArray chunk = m_socket->read(kReadChunkBytes);
            if (!m_decoder.feed(chunk, [this](Request&& r) { serve(std::move(r)); })) {
                close();
                return;
            }
        }
        // Hand the replies to the system now rather than on the next turn of
        // the event loop; this never blocks.
        if (!m_closed && m_socket->bytesToWrite() > 0)
            m_socket->flush();
    }

    void serve(Request&& r)
    {
        ServerProtocol* root = m_connection->rootObject();
        switch (r.op) {
        case Op::Hello:
            m_helloTimer.stop();
            m_socket->write(encodeHello(kProtocolVersion));
            return;
        case Op::NextEvent:
            m_socket->write(encodeEventReply(root ? root->getNextEvent() : std::nullopt));
            return;
        case Op::SetFrame:
            if (root)
                root->setServerFrame(QRectF(r.x, r.y, r.width, r.height), r.title);
            break;
        case Op::Picture:
            if (root)
                root->getImage(r.hasPicture ? &r.picture : nullptr);
            break;
        case Op::Hide:
            if (root)
                root->hideWindow();
            break;
        }
        m_socket->write(encodeFrame(r.op));
    }

    QLocalSocket* m_socket;
    TWConnection* m_connection;
    RequestDecoder m_decoder;
    QTimer m_helloTimer;
    bool m_closed = false;
    bool m_reading = false;
};

TWConnection::TWConnection(QObject* parent)
    : QObject(parent)
    , m_peerUid(&tw::peerUid)
{
}

TWConnection::~TWConnection()
{
    invalidate();
}

QString TWConnection::socketPathForName(const QString& name)
{
    const QString dir = tw::privateRuntimeDirectory();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

bool TWConnection::peerAllowed(std::optional<uid_t> peer, uid_t own)
{
    return peer && *peer == own;
}

bool TWConnection::isRegistered() const
{
    return m_server && m_server->isListening();
}

bool TWConnection::registerName(const QString& name)
{
    if (!m_valid || isRegistered() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    // Looked up once: a start tries up to 9999 names.
    if (!m_runtimeDir)
        m_runtimeDir = tw::privateRuntimeDirectory();
    if (m_runtimeDir->isEmpty())
        return false;
    const QString path = *m_runtimeDir + QLatin1Char('/') + name;
    if (QFile::encodeName(path).size() > tw::maxSocketPathLength())
        return false;

    // Our own listener rather than QLocalServer: with Qt's access options it
    // renames its socket over whatever file holds the name, a live server's
    // included, and a single failed accept closes it for good. The folder is
    // private to us already.
    auto* server = new tw::LocalListener(this);
    tw::LocalListener::Result result = server->listen(path);
    if (result == tw::LocalListener::Result::AddressInUse
        && tw::probeSocketFile(path) == tw::SocketFileState::Stale && tw::removeSocketFile(path))
        result = server->listen(path);
    if (result != tw::LocalListener::Result::Listening) {
        delete server;
        return false;
    }
    m_server = server;
    m_name = name;
    m_path = path;
    connect(m_server, &tw::LocalListener::accepted, this, &TWConnection::acceptClient);
    return true;
}

void TWConnection::acceptClient(int descriptor)
{
    if (!m_valid || clientCount() >= kMaxClients
        || !peerAllowed(m_peerUid(descriptor), tw::ownUid())) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QLocalSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(descriptor);
        return;
    }
    new TWGraphicSession(socket, this);
}

qsizetype TWConnection::heldPictureBytes() const
{
    qsizetype held = 0;
    for (const TWGraphicSession* session : findChildren<TWGraphicSession*>(Qt::FindDirectChildrenOnly))
        held += session->heldPictureBytes();
    return held;
}

qsizetype TWConnection::pictureBudget() const
{
    const ServerProtocol* root = rootObject();
    const qsizetype picture = root ? root->pictureByteCount() : 0;
    return std::max(kPicturesInBudget * picture, kMinPictureBudget);
}

int TWConnection::clientCount() const
{
    int open = 0;
    for (const TWGraphicSession* session : findChildren<TWGraphicSession*>(Qt::FindDirectChildrenOnly))
        open += !session->isClosed();
    return open;
}

void TWConnection::invalidate()
{
    m_valid = false;
    m_root = nullptr;
    m_protocol = nullptr;
    for (TWGraphicSession* session : findChildren<TWGraphicSession*>(Qt::FindDirectChildrenOnly)) {
        session->close();
    }
    if (m_server) {
        m_server->close();  // also removes the socket file
        delete m_server;
        m_server = nullptr;
    }
}

QString serverName(int number)
{
    return QStringLiteral("TarnwickServer") + QString::number(number);
}

std::optional<QString> registerFirstFreeName(const std::function<bool(const QString&)>& tryName)
{
    for (int i = 1; i <= kMaxServerNumber; ++i) {
        const QString name = serverName(i);
        if (tryName(name))
            return name;
    }
    std::fputs("couldn't register Tarnwick graphic server\n", stdout);
    std::fflush(stdout);
    return std::nullopt;
}

#include "twconnection.moc"
