// The graphics server under abuse, through real sockets: clients past the
// cap are refused while the first keeps drawing, silent clients are closed,
// unfinished pictures stay under one bound for the whole server, and running
// out of descriptors never takes the socket away.

#include "document/twconnection.h"
#include "document/twgraphicprotocol.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "graphics_client.h"
#include "platform/locallistener.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace tw::graphics;

namespace {

// Carries out pending deleteLater() calls for all objects. Without it, objects released by one
// test could live on into the next.
void deliverDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The start of a picture frame announcing `total` pixel bytes.
QByteArray pictureHeader(qsizetype total)
{
    // One byte more than the frame header, for the byte that precedes the pixels in a picture's
    // payload.
    QByteArray header(kHeaderBytes + 1, '\0');
    // The length counts everything after itself: the operation byte, the byte before the pixels
    // and the pixels. Announcing 4194304 pixel bytes therefore writes 4194306.
    qToLittleEndian(quint32(total + 2), header.data());
    header[4] = char(Op::Picture);
    header[5] = 1;
    return header;
}

// Takes a count of pixels, not bytes, and makes them opaque whatever the alpha of the colour: 8
// pixels give 32 bytes, enough for a 4 x 2 window.
QByteArray pixels(qsizetype count, QRgb colour)
{
    QByteArray b;
    b.reserve(count * 4);
    for (qsizetype i = 0; i < count; ++i)
        b.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour))).append(char(255));
    return b;
}

// Gives each test its own registered server, living on the test's thread. Client calls that wait
// for the server go through offThread, because blocking the test's thread would also stop the
// server from answering.
class GraphicServerLimits : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TWGraphicServer>();
        ASSERT_TRUE(server->registerFirstFreeName());
        view = server->serverObject();
    }
    // The server goes first, since destroying it may schedule further deletions, which are then
    // delivered before the next test begins.
    void TearDown() override
    {
        server.reset();
        deliverDeletes();
    }

    TWConnection* connection() const { return server->connection(); }
    QString path() const { return connection()->socketPath(); }

    // Connects a client and completes its hello. The checks are EXPECT because a gtest ASSERT
    // cannot be used in a function that returns a value; a client whose hello failed is still
    // returned.
    std::unique_ptr<GraphicsTestClient> greeted()
    {
        auto c = std::make_unique<GraphicsTestClient>(path());
        EXPECT_TRUE(c->connected());
        EXPECT_TRUE(offThread([&] { return c->hello(); }));
        return c;
    }

    std::unique_ptr<TWGraphicServer> server;
    // Borrowed from the server, so it must not be used after the reset in TearDown().
    TWGraphicView* view = nullptr;
};

} // namespace

TEST_F(GraphicServerLimits, ClientsPastTheCapAreRefusedWhileTheFirstKeepsDrawing)
{
    std::vector<std::unique_ptr<GraphicsTestClient>> served;
    for (int i = 0; i < TWConnection::kMaxClients; ++i)
        served.push_back(greeted());
    ASSERT_TRUE(twtest::waitUntil([&] { return connection()->clientCount() == TWConnection::kMaxClients; }));

    for (int i = 0; i < 3; ++i) {
        GraphicsTestClient extra(path());
        // Connecting succeeds even past the cap. The refusal only shows afterwards, when the
        // server closes the connection.
        ASSERT_TRUE(extra.connected());
        EXPECT_TRUE(offThread([&] { return extra.closedByServer(); })) << i;
    }
    EXPECT_EQ(connection()->clientCount(), TWConnection::kMaxClients);

    GraphicsTestClient& first = *served.front();
    ASSERT_TRUE(offThread([&] { return first.setFrame(0, 0, 4, 2, QStringLiteral("capped")); }));
    const QByteArray red = pixels(8, qRgb(255, 0, 0));
    ASSERT_TRUE(offThread([&] { return first.picture(&red); }));
    // (3, 1) is the bottom right pixel of the 4 x 2 window, so the whole picture must have
    // arrived. The mask drops alpha.
    EXPECT_EQ(view->grab().toImage().pixel(3, 1) & 0xFFFFFF, 0xFF0000u);

    // A place that frees up is served again.
    served.pop_back();
    // The server learns of the departure only when it handles the closed socket. A client arriving
    // before that would still be counted past the cap and refused.
    ASSERT_TRUE(twtest::waitUntil([&] { return connection()->clientCount() == TWConnection::kMaxClients - 1; }));
    served.push_back(greeted());
    // The outer optional says that a reply came, the inner one that no event was queued. A lost
    // connection would leave the outer one empty and fail the comparison.
    EXPECT_EQ(offThread([&] { return served.back()->nextEvent(); }), std::make_optional(std::optional<TWEvent>()));
}

TEST_F(GraphicServerLimits, ClientsThatNeverSayHelloAreClosed)
{
    // Set before any client connects, so that it is in force for all three.
    connection()->setHelloTimeout(200);
    auto polite = greeted();
    GraphicsTestClient silent(path());
    ASSERT_TRUE(silent.connected());
    // Half a header is not a hello either.
    GraphicsTestClient halting(path());
    // Three bytes do not even complete the four-byte length, so the server cannot know what the
    // frame is.
    ASSERT_TRUE(halting.send(encodeHello().left(3)));

    EXPECT_TRUE(offThread([&] { return silent.closedByServer(); }));
    EXPECT_TRUE(offThread([&] { return halting.closedByServer(); }));
    ASSERT_TRUE(twtest::waitUntil([&] { return connection()->clientCount() == 1; }));
    // The client that did say hello outlives the timeout that closed the other two.
    EXPECT_EQ(offThread([&] { return polite->nextEvent(); }), std::make_optional(std::optional<TWEvent>()));
}

TEST_F(GraphicServerLimits, UnfinishedPicturesStayUnderOneBoundForTheServer)
{
    constexpr int side = 1024;
    // 4 * 1024 * 1024 = 4194304 bytes.
    constexpr qsizetype picture = qsizetype(4) * side * side;
    std::vector<std::unique_ptr<GraphicsTestClient>> clients;
    for (int i = 0; i < TWConnection::kMaxClients; ++i)
        clients.push_back(greeted());
    // The budget is a multiple of the window's picture size, so the frame has to be set before the
    // budget is read.
    ASSERT_TRUE(offThread([&] { return clients[0]->setFrame(0, 0, side, side, QStringLiteral("big")); }));
    ASSERT_EQ(view->pictureByteCount(), picture);
    const qsizetype budget = connection()->pictureBudget();
    EXPECT_EQ(budget, TWConnection::kPicturesInBudget * picture);

    // A header and a byte hold a little, not what the header claims.
    ASSERT_TRUE(clients[0]->send(pictureHeader(kMaxPictureBytes) + "x"));
    ASSERT_TRUE(twtest::waitUntil([&] { return connection()->heldPictureBytes() > 0; }));
    // Memory must follow the bytes received and not the announced length, or a few bytes from a
    // client could reserve a whole picture.
    EXPECT_LE(connection()->heldPictureBytes(), 64 * 1024);
    // That frame will never end: start afresh.
    clients[0].reset();
    ASSERT_TRUE(twtest::waitUntil([&] { return connection()->clientCount() == TWConnection::kMaxClients - 1; }));
    // Disconnecting in the middle of a frame must give back what that client held; otherwise the
    // figures below would start too high.
    EXPECT_EQ(connection()->heldPictureBytes(), 0);
    clients[0] = greeted();

    // Three clients hold most of a picture each, filling the bound...
    qsizetype most = picture - picture / 8;
    // A full picture of 1048576 pixels. Each client first sends 4194304 - 524288 = 3670016 bytes
    // of it and keeps the last 524288 back, so no frame is complete.
    const QByteArray redPixels = pixels(picture / 4, qRgb(255, 0, 0));
    qsizetype maxHeld = 0;
    // Samples the peak on every poll, because a brief rise above the budget would not show in a
    // check made only at the end.
    const auto watch = [&] { maxHeld = std::max(maxHeld, connection()->heldPictureBytes()); };
    for (int i = 0; i < 3; ++i) {
        // Sent from another thread: a write this large can block until the server reads, and the
        // server runs on the thread that polls here.
        auto send = std::async(std::launch::async,
                               [&, i] { return clients[i]->send(pictureHeader(picture) + redPixels.left(most)); });
        ASSERT_TRUE(twtest::waitUntil([&] {
            watch();
            return send.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        }));
        ASSERT_TRUE(send.get());
    }
    // A finished send only means that the bytes have left the client. The server may still have to
    // read them.
    ASSERT_TRUE(twtest::waitUntil([&] { watch(); return connection()->heldPictureBytes() == budget; }));

    // ...so the fourth's picture is dropped rather than held.
    const QByteArray blue = pixels(picture / 4, qRgb(0, 0, 255));
    auto fourth = std::async(std::launch::async, [&] { return clients[3]->picture(&blue); });
    ASSERT_TRUE(twtest::waitUntil([&] {
        watch();
        return fourth.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    // The dropped picture still gets its reply, so the client stays in step with the protocol and
    // its connection can be used again below.
    ASSERT_TRUE(fourth.get());
    EXPECT_LE(maxHeld, budget);
    EXPECT_EQ(connection()->heldPictureBytes(), budget);
    // Still the white of the first drawing: the three pictures are unfinished and the fourth was
    // not kept.
    EXPECT_EQ(view->grab().toImage().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);

    // The three finish; their pictures are shown, the fourth's never was.
    for (int i = 0; i < 3; ++i) {
        const QByteArray rest = redPixels.mid(most);
        // The reply is read explicitly because send() only writes. Its arrival shows that the
        // server has dealt with the completed frame.
        ASSERT_TRUE(offThread([&] { return clients[i]->send(rest) && clients[i]->readReply().has_value(); }));
    }
    EXPECT_EQ(connection()->heldPictureBytes(), 0);
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(side - 1, side - 1) & 0xFFFFFF, 0xFF0000u);
    // With room again, the fourth client draws.
    ASSERT_TRUE(offThread([&] { return clients[3]->picture(&blue); }));
    EXPECT_EQ(view->grab().toImage().pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
}

namespace {

// Counts this process's open descriptors through /proc, so it works on Linux. The System filter is
// needed to include sockets and pipes, which are not regular files.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

// Run by the test below in a child process, whose open-file limit it lowers.
TEST(GraphicServerDescriptors, DISABLED_ChildServesAgainAfterDescriptorsRunOut)
{
    TWGraphicServer server;
    ASSERT_TRUE(server.registerFirstFreeName());
    TWConnection* connection = server.connection();
    // A short interval, so that the repeated failures waited for below come quickly.
    connection->listener()->setRetryInterval(20);
    const QString path = connection->socketPath();

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Only the soft limit is lowered, to a little above what is already open. Client and server
    // share this process, so a served client uses two descriptors, one for each end.
    limit.rlim_cur = rlim_t(openDescriptors() + 24);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    // Clients until not one more socket can be made; the server takes each
    // as it comes (and refuses those past the cap).
    std::vector<std::unique_ptr<GraphicsTestClient>> clients;
    tw::LocalListener* listener = connection->listener();
    for (;;) {
        auto c = std::make_unique<GraphicsTestClient>(path);
        if (!c->connected())
            break;
        clients.push_back(std::move(c));
        // Each client must be settled before the next is made. Otherwise connections would wait
        // unaccepted and the count of used descriptors would be unpredictable.
        ASSERT_TRUE(twtest::waitUntil([&] {
            return listener->acceptedCount() == int(clients.size()) || listener->failedAccepts() > 0;
        }));
        // Ends the loop if the lowered limit has no effect.
        ASSERT_LT(clients.size(), 100u);
    }
    // At least one client past the cap is needed, because the erase below takes the one at index
    // kMaxClients.
    ASSERT_GT(clients.size(), size_t(TWConnection::kMaxClients));

    // The last descriptor goes to one more client, which the server cannot
    // accept; it keeps trying, and keeps its socket.
    clients.erase(clients.begin() + TWConnection::kMaxClients);
    auto waiting = std::make_unique<GraphicsTestClient>(path);
    ASSERT_TRUE(waiting->connected());
    const int failedBefore = listener->failedAccepts();
    // Two more failures, not one, show that the listener goes on trying after an accept has
    // failed.
    ASSERT_TRUE(twtest::waitUntil([&] { return listener->failedAccepts() >= failedBefore + 2; }));
    EXPECT_TRUE(connection->isRegistered());
    EXPECT_TRUE(QFile::exists(path));

    // Once the others leave, the server serves again.
    clients.clear();
    waiting.reset();
    ASSERT_TRUE(twtest::waitUntil([&] { return connection->clientCount() == 0; }));
    GraphicsTestClient later(path);
    ASSERT_TRUE(later.connected());
    EXPECT_TRUE(offThread([&] { return later.hello(); }));
    EXPECT_TRUE(offThread([&] { return later.setFrame(0, 0, 2, 2, QStringLiteral("again")); }));
    EXPECT_EQ(offThread([&] { return later.nextEvent(); }), std::make_optional(std::optional<TWEvent>()));
    EXPECT_TRUE(QFile::exists(path));
}

// The lowered limit would hinder every later test in this process, so the test above runs in a
// fresh copy of this program.
TEST(GraphicServerDescriptors, RunningOutOfDescriptorsNeverRemovesTheSocket)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GraphicServerDescriptors.DISABLED_ChildServesAgainAfterDescriptorsRunOut"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // The child goes through many connections and retries, so it is given a full minute.
    ASSERT_TRUE(twtest::waitUntil([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough: gtest also returns 0 when the filter matches no test. This line
    // proves that the child's test really ran.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(GraphicServerRuntimeFolder, AFolderThatCannotHoldAPrivateSocketIsNamed)
{
    QTemporaryDir base;
    const QString open = base.path() + QStringLiteral("/open");
    QDir().mkpath(open);
    // Set explicitly, since the mode that mkpath() gives depends on the umask. These flags make
    // 0755, the mode expected in the message.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Private, but too deep for a socket path.
    QString deep = base.path();
    // Measured in encoded bytes, as the system does. Linux allows 108 bytes for a socket path, so
    // a folder of 120 is too long before any file name is added.
    while (QFile::encodeName(deep).size() < 120)
        deep += QStringLiteral("/deeper");
    QDir().mkpath(deep);
    // Mode 0700, so that length is the only thing wrong with this folder.
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const struct {
        const char* name;
        QString folder;
        QString says;
    } cases[] = {
        {"open to others", open, QStringLiteral("is open to other users (mode 0755)")},
        {"path too long", deep, QStringLiteral("is too long for a local socket")},
        {"missing", base.path() + QStringLiteral("/none"), QStringLiteral("does not exist")},
    };
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the server is made and registered, so that the case's folder is the one it
        // finds.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.folder));
        testing::internal::CaptureStdout();
        TWGraphicServer s;
        EXPECT_FALSE(s.registerFirstFreeName());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "couldn't register Tarnwick graphic server\n");
        EXPECT_TRUE(s.unavailableReason().contains(c.says)) << s.unavailableReason().toStdString();
        EXPECT_TRUE(s.unavailableReason().contains(c.folder));
        // A folder problem must not be reported as a name already in use, which would send the
        // user looking for another server.
        EXPECT_FALSE(s.unavailableReason().contains(QStringLiteral("taken")));
    }
    qputenv("XDG_RUNTIME_DIR", saved);

    // A sound folder whose names are all taken still says so.
    TWGraphicServer fine;
    // With the saved folder back in place, registration succeeds and no reason is left to report.
    EXPECT_TRUE(fine.registerFirstFreeName());
    EXPECT_TRUE(fine.unavailableReason().isEmpty());
    deliverDeletes();
}
