/*
 * Sends one request frame at a time over a Unix socket and waits for its reply. The request
 * methods go through call, which writes the whole frame and then reads one reply, and they accept
 * it only if it repeats the operation. Replies carry no number and are matched by order alone, so
 * whoever uses send directly must read the replies before the next call. The methods share one
 * descriptor, which stays at -1 if connecting failed and makes them fail at once. The caller has
 * to say hello first.
 */
#include "graphics_client.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tw::graphics;

GraphicsTestClient::GraphicsTestClient(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    // A path that fills sun_path is refused too, as the zeroed address must keep a terminating
    // zero after it.
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return;
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    timeval timeout{10, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        // Keeps the destructor from closing the descriptor a second time.
        m_fd = -1;
    }
}

GraphicsTestClient::~GraphicsTestClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool GraphicsTestClient::send(const QByteArray& bytes)
{
    qsizetype off = 0;
    while (m_fd >= 0 && off < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the test program. A short write just goes round the loop again.
        const ssize_t k = ::send(m_fd, bytes.constData() + off, size_t(bytes.size() - off), MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        off += k;
    }
    return m_fd >= 0;
}

bool GraphicsTestClient::readExactly(char* out, qsizetype n)
{
    qsizetype off = 0;
    while (m_fd >= 0 && off < n) {
        const ssize_t k = ::recv(m_fd, out + off, size_t(n - off), 0);
        if (k < 0 && errno == EINTR)
            continue;
        // End of stream, error and timeout all end here. Bytes already read are gone, so the
        // connection is no longer at the start of a frame.
        if (k <= 0)
            return false;
        off += k;
    }
    return m_fd >= 0;
}

std::optional<GraphicsTestClient::Reply> GraphicsTestClient::readReply()
{
    char header[kHeaderBytes];
    if (!readExactly(header, kHeaderBytes))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(header);
    // The length includes the operation byte, so 0 is impossible and 1 means an empty payload. The
    // upper bound keeps a corrupt length from causing a huge allocation.
    if (length == 0 || length > 1024)
        return std::nullopt;
    Reply reply{Op(quint8(header[4])), QByteArray(qsizetype(length) - 1, '\0')};
    if (!readExactly(reply.payload.data(), reply.payload.size()))
        return std::nullopt;
    return reply;
}

std::optional<GraphicsTestClient::Reply> GraphicsTestClient::call(const QByteArray& frame)
{
    if (!send(frame))
        return std::nullopt;
    return readReply();
}

bool GraphicsTestClient::hello()
{
    const auto reply = call(encodeHello());
    // The size is tested before the four version bytes are read.
    return reply && reply->op == Op::Hello && reply->payload.size() == 4
        && qFromLittleEndian<quint32>(reply->payload.constData()) == kProtocolVersion;
}

std::optional<std::optional<TWEvent>> GraphicsTestClient::nextEvent()
{
    const auto reply = call(encodeFrame(Op::NextEvent));
    if (!reply || reply->op != Op::NextEvent)
        return std::nullopt;
    // A malformed payload also gives an empty outer optional, just like a failed call.
    return decodeEventReply(reply->payload);
}

bool GraphicsTestClient::setFrame(double x, double y, double width, double height, const QString& title)
{
    const auto reply = call(encodeSetFrame(x, y, width, height, title));
    return reply && reply->op == Op::SetFrame && reply->payload.isEmpty();
}

bool GraphicsTestClient::picture(const QByteArray* pixels)
{
    const auto reply = call(encodePicture(pixels));
    return reply && reply->op == Op::Picture && reply->payload.isEmpty();
}

bool GraphicsTestClient::hide()
{
    const auto reply = call(encodeFrame(Op::Hide));
    return reply && reply->op == Op::Hide && reply->payload.isEmpty();
}

bool GraphicsTestClient::closedByServer()
{
    char buf[256];
    for (;;) {
        const ssize_t k = ::recv(m_fd, buf, sizeof buf, 0);
        if (k > 0)
            continue;  // a reply sent before the close
        if (k < 0 && errno == EINTR)
            continue;
        // A timeout leaves another errno and gives false.
        return k == 0 || errno == ECONNRESET;
    }
}
