#pragma once
// The few POSIX facts the graphics connection needs about local sockets that
// Qt does not expose: whether the runtime folder is private to us, whether a
// socket file has a live server behind it, and the user id of a peer.

#include <QString>
#include <optional>
#include <sys/types.h>

namespace tw {

// The user's runtime folder (QStandardPaths::RuntimeLocation: XDG_RUNTIME_DIR,
// or Qt's own folder when that is unset) when it is a real directory, not a
// link, owned by us and closed to group and others; empty otherwise (also when
// Qt had to replace an unsafe XDG_RUNTIME_DIR), so that no socket is ever made
// where others can reach it or where a client would not look.
QString privateRuntimeDirectory();
bool isPrivateDirectory(const QString& path);

// What keeps a socket named `name` out of the runtime folder the
// environment names (XDG_RUNTIME_DIR, or Qt's own folder when that is
// unset), so that the user can be told what to mend.
enum class RuntimeFolderProblem { None, Missing, NotOurs, OpenToOthers, PathTooLong };
struct RuntimeFolderCheck {
    QString path;
    RuntimeFolderProblem problem = RuntimeFolderProblem::None;
    unsigned mode = 0;  // the folder's permission bits
};
RuntimeFolderCheck checkRuntimeFolder(const QString& name);

// What sits at a socket path. `Live`: a server accepts connections there;
// `Stale`: a socket file nobody listens on; `Foreign`: something else we must
// not remove (a regular file, a folder, an unknown answer).
enum class SocketFileState { Absent, Live, Stale, Foreign };
SocketFileState probeSocketFile(const QString& path);

// Removes the file at `path` when it is a socket file; false otherwise.
bool removeSocketFile(const QString& path);

// Longest path a local socket can be bound to.
qsizetype maxSocketPathLength();

// The effective user id of the process at the other end of a connected local
// socket; nothing when the system cannot tell.
std::optional<uid_t> peerUid(qintptr socketDescriptor);
uid_t ownUid();

} // namespace tw
