// Graphics connection throughput: whole 600 x 400 pictures sent over the
// local socket and painted, and next-event round trips, as a toplevel's
// graphics library would make them. Prints figures; never fails on time.

#include "document/twconnection.h"
#include "document/twgraphicprotocol.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "graphics_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tw::graphics;

namespace {

// A blocking client that owns its socket. `fd` is -1 when the connection failed, and main() checks
// that before the first call.
struct Client {
    int fd = -1;
    explicit Client(const QString& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Client() { if (fd >= 0) ::close(fd); }
    // A stream socket may move fewer bytes than asked, so this loops until all `n` are through. An
    // error or a closed peer gives false. MSG_NOSIGNAL turns a write to a closed peer into an
    // error instead of a fatal SIGPIPE.
    bool io(bool out, char* p, qsizetype n)
    {
        while (n > 0) {
            const ssize_t k = out ? ::send(fd, p, size_t(n), MSG_NOSIGNAL) : ::recv(fd, p, size_t(n), 0);
            if (k <= 0)
                return false;
            p += k;
            n -= k;
        }
        return true;
    }
    bool call(QByteArray frame)
    {
        char header[kHeaderBytes];
        if (!io(true, frame.data(), frame.size()) || !io(false, header, kHeaderBytes))
            return false;
        // The length in the header counts one byte that was already read with the header: a length
        // of 5 leaves 4 to read, and 1 leaves an empty payload. Reading the whole reply keeps the
        // next call aligned on a frame.
        QByteArray payload(qsizetype(qFromLittleEndian<quint32>(header)) - 1, '\0');
        return io(false, payload.data(), payload.size());
    }
};

// Runs `work` on another thread while this one serves the connection.
template <class F>
void serveWhile(F work)
{
    QEventLoop loop;
    std::thread t([&] {
        work();
        // Queued, so the quit waits for the loop even if `work` ends before exec() begins.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
}

} // namespace

int main(int argc, char** argv)
{
    const twbench::GraphicsBenchEnvironment environment;
    QApplication app(argc, argv);

    TWGraphicServer server;
    if (!server.registerFirstFreeName())
        return 1;
    TWGraphicView* view = server.serverObject();
    Client client(server.connection()->socketPath());
    if (client.fd < 0)
        return 1;

    constexpr int kW = 600, kH = 400, kPictures = 200, kEvents = 20000;
    bool ok = true;
    // The calls block until answered, and the server answers from this thread's event loop, so
    // they must run on the other one. `ok` needs no lock: it is read here only after the join.
    serveWhile([&] {
        ok = client.call(encodeHello()) && client.call(encodeSetFrame(0, 0, kW, kH, QStringLiteral("bench")));
    });

    QByteArray pixels(4 * kW * kH, '\0');
    for (qsizetype i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 7);
    // Encoded once, outside the clock, so the figure leaves out the client's encoding.
    const QByteArray pictureFrame = encodePicture(&pixels);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPictures && ok; ++i) {
        serveWhile([&] { ok = client.call(pictureFrame); });
        // repaint() paints at once, where update() would only schedule it and might merge several
        // pictures.
        view->repaint();
    }
    const double pictureMs = double(timer.nsecsElapsed()) / 1e6 / kPictures;

    timer.restart();
    // One thread makes all the round trips, so its start is spread over 20000 events.
    serveWhile([&] {
        for (int i = 0; i < kEvents && ok; ++i)
            ok = client.call(encodeFrame(Op::NextEvent));
    });
    const double eventUs = double(timer.nsecsElapsed()) / 1e3 / kEvents;

    std::printf("picture %dx%d (%.0f KiB) sent, decoded and painted: %.2f ms each (%.0f per second)\n",
                kW, kH, pixels.size() / 1024.0, pictureMs, 1000.0 / pictureMs);
    std::printf("next-event round trip: %.1f us each (%.0f per second)\n", eventUs, 1e6 / eventUs);
    return ok ? 0 : 1;
}
