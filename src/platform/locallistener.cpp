#include "platform/locallistener.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int kBacklog = 16;

} // namespace

LocalListener::LocalListener(QObject* parent)
    : QObject(parent)
{
}

LocalListener::~LocalListener()
{
    close();
}

LocalListener::Result LocalListener::listen(const QString& path)
{
    if (isListening())
        return Result::Failed;
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un addr{};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof addr.sun_path)
        return Result::Failed;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Result::Failed;
    // The folder is private already; the file is closed to others as well
    // just after (the umask is the whole process's, not ours to change).
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int bindError = errno;
    if (bound != 0) {
        ::close(fd);
        return bindError == EADDRINUSE ? Result::AddressInUse : Result::Failed;
    }
    struct stat st;
    if (::listen(fd, kBacklog) != 0 || ::lstat(encoded.constData(), &st) != 0) {
        ::unlink(encoded.constData());
        ::close(fd);
        return Result::Failed;
    }
    ::chmod(encoded.constData(), 0600);
    m_fd = fd;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_accepted = 0;
    m_failedAccepts = 0;

    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
    return Result::Listening;
}

void LocalListener::acceptPending()
{
    while (m_fd >= 0) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
            ++m_accepted;
            emit accepted(client);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;  // that one connection is gone; the next may be fine
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return;
        default:
            // Out of descriptors or memory: the connection waits in the
            // backlog. Stop watching (the socket stays readable) and look
            // again later.
            ++m_failedAccepts;
            m_notifier->setEnabled(false);
            m_retry->start(m_retryMs);
            return;
        }
    }
}

void LocalListener::close()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    delete m_retry;
    m_retry = nullptr;
    // Only our own socket file: another server may have taken the name
    // since.
    const QByteArray encoded = QFile::encodeName(m_path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_device
        && st.st_ino == m_inode)
        ::unlink(encoded.constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tw
