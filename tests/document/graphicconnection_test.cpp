// The graphics connection through real local sockets: registration under the
// first free name, the four operations answered in order, pictures checked
// pixel by pixel, malformed clients cut off alone, foreign peers refused, and
// the teardown on Stop.

#include "document/twconnection.h"
#include "document/twgraphicprotocol.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "graphics_client.h"
#include "platform/localsocket.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QLocalServer>
#include <QMouseEvent>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tw::graphics;

namespace {

// Small enough to compare each pixel, and wider than high so that swapped axes show up. The
// gradient still fits in a byte: 7 * 30 is 210 and 3 * 60 is 180.
constexpr int kW = 8;
constexpr int kH = 4;

// Objects released with deleteLater() stay alive until this event is delivered; calling this makes
// their end immediate and lets a test check for it.
void deliverDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString runtimePath(const QString& name)
{
    return twtest::tempRuntimeDir() + QLatin1Char('/') + name;
}

// Four bytes a pixel in the order red, green, blue, alpha, rows from the top: pixel (1, 2) is 30,
// 120, 200, 255. The whole picture has 8 * 4 * 4 = 128 bytes.
QByteArray gradient()
{
    QByteArray b;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            b.append(char(x * 30)).append(char(y * 60)).append(char(200)).append(char(255));
    return b;
}

QRgb gradientPixel(int x, int y) { return qRgb(x * 30, y * 60, 200); }

// A next-event call that was answered, with an empty queue.
std::optional<std::optional<TWEvent>> answeredNoEvent()
{
    // The outer optional says that a reply came, the inner one whether it carried an event. Empty
    // inside means "no event"; empty outside means the call itself failed.
    return std::make_optional(std::optional<TWEvent>());
}

// Gives each test a registered server with its view, and clients that talk to it over the real
// socket. Server and view live on the test's thread, so blocking client calls go through
// offThread; made directly, they would wait for a reply this thread is not free to send.
class GraphicConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TWGraphicServer>();
        name = server->registerFirstFreeName();
        ASSERT_TRUE(name);
        view = server->serverObject();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The server goes first and then the deletes it deferred, so the next test finds the first
        // name free and no old view.
        server.reset();
        deliverDeletes();
    }

    QString path() const { return server->connection()->socketPath(); }

    // A connected client that has said hello.
    std::unique_ptr<GraphicsTestClient> client()
    {
        auto c = std::make_unique<GraphicsTestClient>(path());
        EXPECT_TRUE(c->connected());
        EXPECT_TRUE(offThread([&] { return c->hello(); }));
        return c;
    }

    // Takes view coordinates, with y counted from the top. sendEvent() delivers synchronously, so
    // the click has been handled when this returns.
    void click(QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    }

    template <class F>
    void expectPixels(F expected)
    {
        // grab() renders the widget itself, so the result does not depend on what the screen
        // shows. The view must already have been sized to kW by kH with setFrame.
        const QImage img = view->grab().toImage();
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // statement.
        ASSERT_EQ(img.size(), QSize(kW, kH));
        // Both colours pass through QColor, which ignores the alpha of a QRgb, so just red, green
        // and blue are compared.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(QColor(img.pixel(x, y)).rgb(), QColor(expected(x, y)).rgb()) << x << "," << y;
    }

    std::unique_ptr<TWGraphicServer> server;
    std::optional<QString> name;
    // Not owned. It dangles once the server has shut down and the deferred deletes are delivered;
    // a test that goes that far needs a QPointer.
    TWGraphicView* view = nullptr;
};

} // namespace

TEST_F(GraphicConnectionTest, RegistersTheFirstFreeNameInThePrivateRuntimeFolder)
{
    EXPECT_EQ(*name, QStringLiteral("TarnwickServer1"));
    EXPECT_EQ(path(), runtimePath(*name));
    EXPECT_EQ(tw::probeSocketFile(path()), tw::SocketFileState::Live);
    EXPECT_EQ(TWConnection::socketPathForName(*name), path());
    // The mask picks out the read and write bits of group and others, none of which may be set on
    // the socket file.
    EXPECT_EQ(QFile::permissions(path()) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

    TWGraphicServer second;
    EXPECT_EQ(second.registerFirstFreeName(), QStringLiteral("TarnwickServer2"));
    // Frees number 1 while number 2 is still held. The third server then gets 1, which shows that
    // the search starts again from the bottom rather than after the last name given.
    server->shutDown();
    EXPECT_FALSE(QFile::exists(runtimePath(*name)));
    TWGraphicServer third;
    EXPECT_EQ(third.registerFirstFreeName(), QStringLiteral("TarnwickServer1"));
}

TEST_F(GraphicConnectionTest, EventsComeBackInOrderThenNone)
{
    auto c = client();
    EXPECT_EQ(offThread([&] { return c->nextEvent(); }), answeredNoEvent());
    ASSERT_TRUE(offThread([&] { return c->setFrame(0, 0, kW, kH, QStringLiteral("events")); }));
    // Events count y from the bottom, as kH - 1 - y: a click at y = 3 comes back as 0, and the
    // next one at y = 0 comes back as 3.
    click(QPointF(1, kH - 1));
    click(QPointF(2, 0));
    view->graphicWindow()->close();
    const std::vector<TWEvent> expected = {
        {MOUSEDOWN, 1, 0, 0}, {MOUSEDOWN, 2, kH - 1, 0}, {WINDOWCLOSED, 0, 0, 0}};
    for (const TWEvent& e : expected) {
        const auto got = offThread([&] { return c->nextEvent(); });
        // Checks both levels before the double dereference below: the reply arrived, and it holds
        // an event.
        ASSERT_TRUE(got && *got);
        EXPECT_EQ(**got, e);
    }
    const auto none = offThread([&] { return c->nextEvent(); });
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(GraphicConnectionTest, FrameTitleAndHide)
{
    auto c = client();
    // The check mark lies outside Latin-1, so the title arrives whole only if both ends agree on a
    // Unicode encoding.
    ASSERT_TRUE(offThread([&] { return c->setFrame(12, 34, 120, 80, QStringLiteral("Caml graphics ✓")); }));
    TWWindow* window = view->graphicWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Caml graphics ✓"));
    // The size sent is that of the drawing view, not of the window around it.
    EXPECT_EQ(view->size(), QSize(120, 80));
    ASSERT_TRUE(offThread([&] { return c->hide(); }));
    EXPECT_FALSE(window->isVisible());
    const auto afterHide = offThread([&] { return c->nextEvent(); });
    ASSERT_TRUE(afterHide);
    EXPECT_FALSE(*afterHide);  // hiding queues nothing
    // A hidden window must come back with the next frame; the user's close after it does queue an
    // event, unlike the hide before.
    ASSERT_TRUE(offThread([&] { return c->setFrame(0, 0, 120, 80, QStringLiteral("again")); }));
    EXPECT_TRUE(window->isVisible());
    window->close();  // as the user does
    const auto afterClose = offThread([&] { return c->nextEvent(); });
    ASSERT_TRUE(afterClose && *afterClose);
    EXPECT_EQ((*afterClose)->mask, WINDOWCLOSED);
}

TEST_F(GraphicConnectionTest, PicturesThroughTheSocketPixelByPixel)
{
    auto c = client();
    ASSERT_TRUE(offThread([&] { return c->setFrame(0, 0, kW, kH, QStringLiteral("pictures")); }));
    const QByteArray full = gradient();
    // 4 * 8 + 8 = 40 bytes, which is 10 pixels: row 0 and the first two of row 1.
    const QByteArray shortPicture = full.left(4 * kW + 8);          // one row and two pixels
    const QByteArray longPicture = full + QByteArray(1000, '\x7f'); // the rest is ignored
    // Expected colour when the given number of bytes was sent. With 40 bytes, pixel (1, 1) starts
    // at byte 36 and has its gradient colour, while pixel (2, 1) starts at byte 40 and is black.
    const auto given = [](qsizetype bytes) {
        return [bytes](int x, int y) { return (y * kW + x) * 4 < bytes ? gradientPixel(x, y) : qRgb(0, 0, 0); };
    };

    ASSERT_TRUE(offThread([&] { return c->picture(&full); }));
    expectPixels(given(full.size()));
    // Sent after a full picture on purpose: the missing pixels must turn black and not keep the
    // colours of the picture before.
    ASSERT_TRUE(offThread([&] { return c->picture(&shortPicture); }));
    expectPixels(given(shortPicture.size()));
    ASSERT_TRUE(offThread([&] { return c->picture(&longPicture); }));
    expectPixels(given(full.size()));
    ASSERT_TRUE(offThread([&] { return c->picture(nullptr); }));  // absent: nothing changes
    EXPECT_FALSE(view->hasPendingPicture());
    expectPixels(given(full.size()));
}

TEST_F(GraphicConnectionTest, TwoPicturesSentTogetherShowTheSecond)
{
    auto c = client();
    ASSERT_TRUE(offThread([&] { return c->setFrame(0, 0, kW, kH, QStringLiteral("two")); }));
    const QByteArray red = QByteArray::fromHex("ff0000ff").repeated(kW * kH);
    const QByteArray row = gradient().left(4 * kW);
    // Both frames leave in a single write, so the server can find the second already waiting
    // behind the first. It still owes one reply for each.
    const bool ok = offThread([&] {
        return c->send(encodePicture(&red) + encodePicture(&row)) && c->readReply() && c->readReply();
    });
    ASSERT_TRUE(ok);
    // Below row 0 the result is black, not red: the second picture replaces the first instead of
    // being drawn over it.
    expectPixels([](int x, int y) { return y == 0 ? gradientPixel(x, 0) : qRgb(0, 0, 0); });
}

TEST_F(GraphicConnectionTest, MalformedFramesCloseOnlyThatConnection)
{
    const QByteArray hello = encodeHello();
    // A four-byte little-endian length of almost 4 GiB, followed in the table by two bytes. The
    // server has to refuse on the length alone, as the announced body does not come.
    QByteArray hugeLength(4, '\0');
    qToLittleEndian(quint32(0xFFFFFF00u), hugeLength.data());
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // False for the one case where leaving out the greeting is itself the error; otherwise the
        // connection must be accepted before the bad bytes go out.
        bool sayHello;
        QByteArray bytes;
    } cases[] = {
        {"oversize length", true, hugeLength + char(Op::Picture) + "\x01"},
        {"unknown operation", true, encodeFrame(Op(42))},
        {"truncated frame values", true, encodeFrame(Op::SetFrame, QByteArray(20, '\0'))},
        {"no hello", false, encodeFrame(Op::NextEvent)},
        {"second hello", true, hello},
        {"infinite frame", true, encodeSetFrame(0, 0, inf, 10, QString())},
        {"size over 4096", true, encodeSetFrame(0, 0, 10, 5000, QString())},
        {"title too long", true, encodeSetFrame(0, 0, 10, 10, QString(2000, QLatin1Char('x')))},
    };
    // Stays connected through all the cases as the witness that a bad neighbour does it no harm.
    auto good = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsTestClient bad(path());
        ASSERT_TRUE(bad.connected());
        if (c.sayHello) {
            ASSERT_TRUE(offThread([&] { return bad.hello(); }));
        }
        EXPECT_TRUE(offThread([&] { return bad.send(c.bytes) && bad.closedByServer(); }));
        // Back to 1 means that the bad client was dropped and the good one kept. The server may
        // notice the close a little later, so this is waited for.
        EXPECT_TRUE(twtest::waitUntil([&] { return server->connection()->clientCount() == 1; }));
        const auto stillServed = offThread([&] { return good->nextEvent(); });
        EXPECT_TRUE(stillServed);
        EXPECT_TRUE(server->connection()->isRegistered());
    }
}

TEST_F(GraphicConnectionTest, ClientHangingUpMidFrameIsDropped)
{
    auto good = client();
    {
        // The inner scope hangs up: the destructor closes the connection after 12 bytes of a
        // longer frame, leaving the server with a partial message that cannot be completed.
        GraphicsTestClient partial(path());
        ASSERT_TRUE(offThread([&] { return partial.hello(); }));
        ASSERT_TRUE(partial.send(encodeSetFrame(0, 0, 10, 10, QStringLiteral("cut")).left(12)));
    }
    EXPECT_TRUE(twtest::waitUntil([&] { return server->connection()->clientCount() == 1; }));
    EXPECT_TRUE(offThread([&] { return good->nextEvent(); }));
}

TEST_F(GraphicConnectionTest, ForeignPeersAreRefused)
{
    const uid_t own = tw::ownUid();
    // The rule by itself, without a socket: the uid must be known and equal to our own. A peer
    // whose uid could not be read is refused like a stranger.
    EXPECT_TRUE(TWConnection::peerAllowed(own, own));
    EXPECT_FALSE(TWConnection::peerAllowed(own + 1, own));
    EXPECT_FALSE(TWConnection::peerAllowed(std::nullopt, own));

    const struct {
        const char* name;
        std::function<std::optional<uid_t>(qintptr)> reader;
        bool served;
    } cases[] = {
        {"another user", [own](qintptr) { return std::optional<uid_t>(own + 1); }, false},
        {"unknown peer", [](qintptr) { return std::optional<uid_t>(); }, false},
        {"our own uid from the socket", &tw::peerUid, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced before the client connects, since the server asks for the uid of a new
        // connection. The last case uses the real reader and is served, so earlier refusals leave
        // no trace.
        server->connection()->setPeerUidReader(c.reader);
        GraphicsTestClient peer(path());
        ASSERT_TRUE(peer.connected());  // the kernel accepts; we refuse
        EXPECT_EQ(offThread([&] { return peer.hello(); }), c.served);
        if (!c.served) {
            EXPECT_TRUE(offThread([&] { return peer.closedByServer(); }));
        }
    }
}

TEST_F(GraphicConnectionTest, PipeliningClientGetsEveryReplyInOrder)
{
    // A client that writes many requests before reading: every one is
    // answered, in order, and neither side stalls.
    auto c = client();
    constexpr int kRequests = 60000;
    // Writing has its own thread because the replies must be read meanwhile. If one thread wrote
    // all 60000 requests first, the unread replies could fill the socket buffers and block the
    // writing too.
    std::thread writer([&] {
        QByteArray all;
        for (int i = 0; i < kRequests; ++i)
            all += encodeFrame(Op::NextEvent);
        c->send(all);
    });
    const int answered = offThread([&] {
        int n = 0;
        while (n < kRequests) {
            const auto reply = c->readReply();
            // A payload of one zero byte is the answer "no event". Stopping at the first mismatch
            // makes the count show how far the replies were right.
            if (!reply || reply->op != Op::NextEvent || reply->payload != QByteArray(1, '\0'))
                break;
            ++n;
        }
        return n;
    });
    writer.join();
    EXPECT_EQ(answered, kRequests);
}

TEST_F(GraphicConnectionTest, ShutDownCutsClientsOffAndRemovesTheSocket)
{
    auto c = client();
    // Taken before the shutdown, because afterwards the path is needed to check that the file is
    // gone and that nobody answers there.
    const QString socket = path();
    QPointer<TWGraphicView> guard(view);
    server->shutDown();
    EXPECT_TRUE(offThread([&] { return c->closedByServer(); }));
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_FALSE(server->connection()->isValid());
    // The shutdown is final for this connection: even a free name is refused, and a new server is
    // needed to register again.
    EXPECT_FALSE(server->connection()->registerName(QStringLiteral("TarnwickServer5")));
    // The view goes by deferred delete, so the guard is checked after this delivery and not
    // straight after the shutdown.
    deliverDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(server->serverObject(), nullptr);
    EXPECT_FALSE(GraphicsTestClient(socket).connected());
}

TEST_F(GraphicConnectionTest, ReleasedViewGetsEmptyAnswers)
{
    auto c = client();
    // Takes the view away while the connection stays open. Requests must still get their normal
    // replies, or a client program waiting for one would hang or fail just because the window is
    // gone.
    view->releaseWindow();
    deliverDeletes();
    ASSERT_EQ(server->serverObject(), nullptr);
    const QByteArray pixels = gradient();
    EXPECT_EQ(offThread([&] { return c->nextEvent(); }), answeredNoEvent());
    EXPECT_TRUE(offThread([&] { return c->setFrame(0, 0, 10, 10, QStringLiteral("gone")); }));
    EXPECT_TRUE(offThread([&] { return c->picture(&pixels); }));
    EXPECT_TRUE(offThread([&] { return c->hide(); }));
}

// Registration on real socket files: a live server's name is taken, a dead
// server's stale file is reclaimed, a file that is no socket is left alone.
TEST(GraphicRegistrationTest, LiveStaleAndForeignFiles)
{
    const QString first = runtimePath(QStringLiteral("TarnwickServer1"));
    const QString second = runtimePath(QStringLiteral("TarnwickServer2"));
    {
        // A plain local server holds the first name here, so the probe has to recognise a live
        // socket whoever made it.
        QLocalServer live;
        ASSERT_TRUE(live.listen(first));
        TWGraphicServer s;
        EXPECT_EQ(s.registerFirstFreeName(), QStringLiteral("TarnwickServer2"));
        EXPECT_EQ(tw::probeSocketFile(first), tw::SocketFileState::Live);  // not stolen
    }
    {
        // A socket bound and closed without removing its file, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed so that the path copied in below, without its terminator, still ends in a null
        // byte.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(first);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        // Makes sure the set-up really left a dead socket; otherwise the next check could pass
        // merely because the name was free.
        ASSERT_EQ(tw::probeSocketFile(first), tw::SocketFileState::Stale);
        TWGraphicServer s;
        EXPECT_EQ(s.registerFirstFreeName(), QStringLiteral("TarnwickServer1"));
        // A connection and a greeting prove that the new server listens at this path and that the
        // old file was not just left there.
        GraphicsTestClient c(first);
        EXPECT_TRUE(c.connected());
        EXPECT_TRUE(offThread([&] { return c.hello(); }));
    }
    {
        QFile foreign(first);
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("not a socket");
        foreign.close();
        TWGraphicServer s;
        EXPECT_EQ(s.registerFirstFreeName(), QStringLiteral("TarnwickServer2"));
        EXPECT_TRUE(QFile::exists(first));
        EXPECT_EQ(tw::probeSocketFile(first), tw::SocketFileState::Foreign);
        // Removed by hand, as the server leaves a file that is not its own; otherwise later tests
        // would not get the first name.
        QFile::remove(first);
    }
    // The servers that took the second name ended with their blocks and removed their socket
    // files.
    EXPECT_FALSE(QFile::exists(second));
    deliverDeletes();
}

TEST(GraphicRegistrationTest, FirstFreeNameWithAnInjectedProbe)
{
    const struct {
        const char* name;
        // Numbers that the probe accepts; the others count as taken.
        std::set<int> free;
        std::optional<QString> expected;
        bool diagnostic;
    } cases[] = {
        {"first free", {1, 2, 3}, QStringLiteral("TarnwickServer1"), false},
        {"first taken", {2, 3}, QStringLiteral("TarnwickServer2"), false},
        {"only the last free", {9999}, QStringLiteral("TarnwickServer9999"), false},
        {"all taken", {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> tried;
        testing::internal::CaptureStdout();
        const auto got = registerFirstFreeName([&](const QString& n) {
            tried.push_back(n);
            // "TarnwickServer" has 14 letters, so mid(14) leaves the number: "TarnwickServer12"
            // gives 12.
            return c.free.count(n.mid(14).toInt()) > 0;
        });
        // Ends the capture before the checks, so that their own failure messages are not swallowed
        // with the output.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(out, c.diagnostic ? "couldn't register Tarnwick graphic server\n" : "");
        ASSERT_FALSE(tried.empty());
        EXPECT_EQ(tried.front(), QStringLiteral("TarnwickServer1"));
        // Names are tried upwards from 1 and the search stops at the first success, so the number
        // found equals the number of tries: 2 for TarnwickServer2. When all are taken, the search
        // gives up after 9999.
        EXPECT_EQ(tried.size(), c.expected ? size_t(c.expected->mid(14).toInt()) : size_t(9999));
        EXPECT_EQ(tried.back(), c.expected.value_or(QStringLiteral("TarnwickServer9999")));
    }
}

TEST(GraphicRegistrationTest, NoNameWhereOthersCouldReachTheSocket)
{
    QTemporaryDir base;
    const QString open = base.path() + QStringLiteral("/run");
    QDir().mkpath(open);
    // Set after the folder is made, because permissions at creation depend on the umask. Others
    // may read and enter the folder, though not write, and that is already enough for the server
    // to refuse it.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadOther | QFile::ExeOther);
    // The variable belongs to the whole test process and is put back below, before the checks, so
    // that a failure cannot leave later tests in this folder.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    std::optional<QString> got;
    testing::internal::CaptureStdout();
    {
        // The block ends the server while the variable still points to the open folder, so its
        // clean-up takes place under the same conditions as its registration.
        TWGraphicServer s;
        got = s.registerFirstFreeName();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    qputenv("XDG_RUNTIME_DIR", saved);
    deliverDeletes();
    EXPECT_FALSE(got);
    EXPECT_EQ(out, "couldn't register Tarnwick graphic server\n");
    // The refusal comes before anything is created: not even a socket file is left behind.
    EXPECT_TRUE(QDir(open).isEmpty());
}
