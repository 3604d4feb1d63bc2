// The local-socket facts the graphics connection relies on: which folders
// count as private, what a socket path holds, and a peer's user id.

#include "platform/localsocket.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The mode is set by a separate chmod because the umask filters the permissions mkpath gives,
// whereas chmod applies exactly the bits asked for.
QString makeDir(const QTemporaryDir& base, const char* name, mode_t mode)
{
    const QString path = base.path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

} // namespace

TEST(LocalSocketTest, PrivateDirectories)
{
    QTemporaryDir base;
    const QString priv = makeDir(base, "private", 0700);
    const QString open = makeDir(base, "open", 0755);
    // A single execute bit for the group, with nothing for others, is already enough to make a
    // folder not private.
    const QString group = makeDir(base, "group", 0710);
    // The link leads to the folder that passes, so its refusal shows that the link itself is
    // judged and not its target. Likewise the file below has mode 0700 and differs from a good
    // folder only in its type.
    const QString link = base.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(priv, link));
    QFile file(base.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(file.fileName()).constData(), 0700);

    const struct {
        QString path;
        bool expected;
    } cases[] = {
        {priv, true}, {open, false}, {group, false}, {link, false},
        {file.fileName(), false}, {base.path() + QStringLiteral("/missing"), false}, {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tw::isPrivateDirectory(c.path), c.expected) << c.path.toStdString();
    // Holds because the test main points XDG_RUNTIME_DIR at a folder that only its owner can use.
    EXPECT_EQ(tw::privateRuntimeDirectory(), twtest::tempRuntimeDir());
}

TEST(LocalSocketTest, RuntimeFolderOpenToOthersIsNotUsed)
{
    QTemporaryDir base;
    const QString open = makeDir(base, "run", 0755);
    // The variable belongs to the whole process and other tests depend on it, so it is put back
    // right after the call, before the result is checked.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    const QString got = tw::privateRuntimeDirectory();
    qputenv("XDG_RUNTIME_DIR", saved);
    // Qt would fall back to a folder of its own, where a client following
    // the variable would not look: no folder at all.
    EXPECT_TRUE(got.isEmpty()) << got.toStdString();
}

TEST(LocalSocketTest, WhatASocketPathHolds)
{
    const QString dir = twtest::tempRuntimeDir();
    const QString live = dir + QStringLiteral("/probe-live");
    const QString stale = dir + QStringLiteral("/probe-stale");
    const QString regular = dir + QStringLiteral("/probe-file");

    QLocalServer server;
    // The server stays in scope to the end of the test, so this path still has a listener when it
    // is probed.
    ASSERT_TRUE(server.listen(live));
    // Binding creates the socket file, and closing the descriptor leaves it on disk with nobody
    // behind it. A QLocalServer would not do here, since it removes its file when it closes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(stale);
    // The copy leaves out the terminating zero; the zero-initialised addr supplies it, provided
    // the path is shorter than sun_path.
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(tw::probeSocketFile(live), tw::SocketFileState::Live);
    EXPECT_EQ(tw::probeSocketFile(stale), tw::SocketFileState::Stale);
    EXPECT_EQ(tw::probeSocketFile(regular), tw::SocketFileState::Foreign);
    EXPECT_EQ(tw::probeSocketFile(dir), tw::SocketFileState::Foreign);
    EXPECT_EQ(tw::probeSocketFile(dir + QStringLiteral("/probe-none")), tw::SocketFileState::Absent);

    // Removal has to refuse what is not a socket and leave it in place, so the file's survival is
    // checked as well as the return value.
    EXPECT_FALSE(tw::removeSocketFile(regular));
    EXPECT_TRUE(QFile::exists(regular));
    EXPECT_TRUE(tw::removeSocketFile(stale));
    EXPECT_EQ(tw::probeSocketFile(stale), tw::SocketFileState::Absent);
    QFile::remove(regular);
}

TEST(LocalSocketTest, PeerUidIsOurs)
{
    int fds[2];
    // Both ends of the pair belong to this process, so the peer's user id is known without a
    // server or a second process.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(tw::peerUid(fds[0]), std::optional<uid_t>(tw::ownUid()));
    ::close(fds[0]);
    ::close(fds[1]);
    // A bad descriptor must give no value rather than a number, because 0 is a real user id.
    EXPECT_FALSE(tw::peerUid(-1));
}
