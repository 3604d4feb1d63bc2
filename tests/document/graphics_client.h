#pragma once
// A small blocking client of the graphics connection, speaking the wire
// format from plain POSIX sockets, as a toplevel's graphics library would.
// Every read gives up after a timeout so that a broken server fails a test
// instead of hanging it. Use it off the GUI thread (see offThread).

#include "document/twevent.h"
#include "document/twgraphicprotocol.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <future>
#include <optional>

class GraphicsTestClient {
public:
    explicit GraphicsTestClient(const QString& socketPath);
    ~GraphicsTestClient();
    GraphicsTestClient(const GraphicsTestClient&) = delete;
    GraphicsTestClient& operator=(const GraphicsTestClient&) = delete;

    bool connected() const { return m_fd >= 0; }

    struct Reply {
        tw::graphics::Op op;
        QByteArray payload;
    };

    bool send(const QByteArray& bytes);
    // One reply frame; nothing on end of stream, error or timeout.
    std::optional<Reply> readReply();
    std::optional<Reply> call(const QByteArray& frame);

    bool hello();
    // Nothing when the call failed; else the event or its absence.
    std::optional<std::optional<TWEvent>> nextEvent();
    bool setFrame(double x, double y, double width, double height, const QString& title);
    bool picture(const QByteArray* pixels);
    bool hide();

    // True when the server has closed the connection: a read finds the end
    // of the stream (or a reset) rather than data or a timeout.
    bool closedByServer();

private:
    bool readExactly(char* out, qsizetype n);

    int m_fd = -1;
};

// Runs a blocking call on another thread while the GUI thread spins its
// event loop, so that the server (served by that loop) can answer.
template <class F>
auto offThread(F&& f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::forward<F>(f));
    twtest::waitUntil(
        [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30));
    return future.get();
}
