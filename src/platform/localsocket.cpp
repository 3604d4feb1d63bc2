/*
 * Decides where a local socket may live, what an existing socket file is worth and who is at the
 * other end of a connection. The folder and file checks use lstat, so a symbolic link is judged as
 * a link and not by its target. The functions keep no state between calls, and each answer
 * describes the moment of the call. When a check can't be completed, the answer is the cautious
 * one: false, an empty value or Foreign.
 */
#include "platform/localsocket.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw {

bool isPrivateDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Mode 0700 passes; 0750 leaves 050 under the mask and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString privateRuntimeDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt replaces an XDG_RUNTIME_DIR it finds unsafe by a folder of its own;
    // a client that follows the variable would then look elsewhere, in a
    // folder others can write to. Serve nowhere rather than there.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Cleaning both paths keeps a trailing slash from counting as a difference. An unset variable
    // skips the comparison.
    if (!xdg.isEmpty() && QDir::cleanPath(xdg) != QDir::cleanPath(dir))
        return QString();
    return isPrivateDirectory(dir) ? dir : QString();
}

RuntimeFolderCheck checkRuntimeFolder(const QString& name)
{
    RuntimeFolderCheck check;
    // Takes the variable as it is set, so that the report names the folder the user configured and
    // not Qt's replacement.
    check.path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (check.path.isEmpty())
        check.path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    struct stat st;
    if (check.path.isEmpty() || ::lstat(QFile::encodeName(check.path).constData(), &st) != 0
        || !S_ISDIR(st.st_mode)) {
        check.problem = RuntimeFolderProblem::Missing;
        return check;
    }
    // Keeps the permission, set-id and sticky bits and drops the file type. The tests below run in
    // order and the first that fails is reported.
    check.mode = unsigned(st.st_mode & 07777);
    if (st.st_uid != ::geteuid())
        check.problem = RuntimeFolderProblem::NotOurs;
    else if ((st.st_mode & 077) != 0)
        check.problem = RuntimeFolderProblem::OpenToOthers;
    else if (QFile::encodeName(check.path + QLatin1Char('/') + name).size() > maxSocketPathLength())
        check.problem = RuntimeFolderProblem::PathTooLong;
    return check;
}

qsizetype maxSocketPathLength()
{
    // One byte is kept for the terminating zero: the 108 bytes on Linux leave 107.
    return qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
}

SocketFileState probeSocketFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // Only a missing file counts as Absent; a path that can't be examined, for instance for want
    // of permission, is Foreign.
    if (::lstat(encoded.constData(), &st) != 0)
        return errno == ENOENT ? SocketFileState::Absent : SocketFileState::Foreign;
    if (!S_ISSOCK(st.st_mode) || encoded.size() > maxSocketPathLength())
        return SocketFileState::Foreign;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SocketFileState::Foreign;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The length was checked above and addr starts zeroed, so the copied name stays terminated.
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    // A non-blocking connect answers at once: a full backlog (EAGAIN) still
    // means that someone listens.
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // Saved at once, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc == 0 || err == EAGAIN || err == EINPROGRESS)
        return SocketFileState::Live;
    // The file is there but nobody listens, as when a server ended without removing it.
    if (err == ECONNREFUSED)
        return SocketFileState::Stale;
    return SocketFileState::Foreign;
}

bool removeSocketFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // Regular files, folders and links stay untouched. A missing file gives false as well.
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    return ::unlink(encoded.constData()) == 0;
}

std::optional<uid_t> peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel recorded these credentials when the connection was made. An answer of another
    // size is treated as a failure.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
        || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

uid_t ownUid()
{
    // The effective id, the same one the folder checks compare owners with.
    return ::geteuid();
}

} // namespace tw
