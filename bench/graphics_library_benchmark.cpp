// Our OCaml graphics library in the real toplevel, drawing into a 600 x 400
// graphics window: 1,000 fill_rect calls with auto_synchronize false and one
// synchronize, then the same auto-synchronised. Prints calls per second and
// the pictures the window received; auto-synchronised drawing must send
// about one picture per screen refresh (16 ms), not one per call. Prints
// figures; never fails on time.

#include "document/serverprotocol.h"
#include "document/twconnection.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "graphics_bench_support.h"
#include "support/graphics_toplevel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace {

// Hands every call on to the window's view, counting the pictures.
class CountingRoot : public QObject, public ServerProtocol {
public:
    // The view is borrowed, not owned: it must outlive this object, because each call is passed
    // straight to it.
    explicit CountingRoot(TWGraphicView* view)
        : m_view(view)
    {
    }
    std::optional<TWEvent> getNextEvent() override { return m_view->getNextEvent(); }
    void setServerFrame(const QRectF& r, const QString& title) override { m_view->setServerFrame(r, title); }
    void getImage(const QByteArray* data) override
    {
        // Counted before the view sees it, so the figure is pictures received, whatever the view
        // then does with them.
        ++pictures;
        m_view->getImage(data);
    }
    void hideWindow() override { m_view->hideWindow(); }
    qsizetype pictureByteCount() const override { return m_view->pictureByteCount(); }

    int pictures = 0;

private:
    TWGraphicView* m_view;
};

// Polls until the pattern appears in everything read so far; false after 120 s or once the process
// has ended without a match. Events must keep running here, since a blocking wait would stop the
// window from receiving pictures. The buffer is kept between calls, so each pattern has to differ
// from text already printed.
bool waitFor(QProcess& p, QByteArray& out, const QRegularExpression& re, QRegularExpressionMatch& m)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        out += p.readAllStandardOutput();
        // The whole buffer is decoded again on each pass, so a character or line split between two
        // reads still matches once its rest arrives.
        m = re.match(QString::fromUtf8(out));
        if (m.hasMatch())
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// Keeps events running for a fixed time, so that pictures still on their way are counted in the
// right phase.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    const twbench::GraphicsBenchEnvironment environment;
    QApplication app(argc, argv);

    TWGraphicServer server;
    const std::optional<QString> name = server.registerFirstFreeName();
    if (!name)
        return 1;
    CountingRoot root(server.serverObject());
    // Set before the toplevel starts, so that its first call already goes through the counter.
    server.connection()->setRootObject(&root);

    QProcess toplevel;
    twtest::startToplevel(toplevel, name);
    // The moduli keep each square inside the window: x is at most 549 + 50 = 599 and y at most 349
    // + 50 = 399.
    toplevel.write(R"ocaml(#load "graphics.cma";;
open Graphics;;
open_graph " 600x400";;
let calls = 1000;;
let time f = let t = Unix.gettimeofday () in f (); Unix.gettimeofday () -. t;;
let draw () = for i = 1 to calls do set_color (rgb (i land 255) 0 0); fill_rect (i mod 550) (i mod 350) 50 50 done;;
print_endline "READY";;
)ocaml");
    QByteArray out;
    QRegularExpressionMatch m;
    if (!waitFor(toplevel, out, QRegularExpression(QStringLiteral("READY\\n")), m))
        return std::fprintf(stderr, "%s\n", out.constData()), 1;
    settle(100);

    const int before = root.pictures;
    // The time includes the closing synchronize, and %! flushes the line, which could otherwise
    // wait in the toplevel's buffer.
    toplevel.write("auto_synchronize false;;\nlet manual = time (fun () -> draw (); synchronize ());;\n"
                   "Printf.printf \"MANUAL %f\\n%!\" manual;;\n");
    // The newline in the pattern keeps a half-received number from being taken as the result.
    if (!waitFor(toplevel, out, QRegularExpression(QStringLiteral("MANUAL ([0-9.]+)\\n")), m))
        return 1;
    const double manual = m.captured(1).toDouble();
    settle(100);
    const int manualPictures = root.pictures - before;

    const int beforeAuto = root.pictures;
    toplevel.write("auto_synchronize true;;\nlet auto = time draw;;\nPrintf.printf \"AUTO %f\\n%!\" auto;;\n");
    if (!waitFor(toplevel, out, QRegularExpression(QStringLiteral("AUTO ([0-9.]+)\\n")), m))
        return 1;
    const double automatic = m.captured(1).toDouble();
    settle(100);
    // auto_synchronize true itself sends one picture.
    const int autoPictures = root.pictures - beforeAuto - 1;
    toplevel.closeWriteChannel();
    toplevel.waitForFinished(10000);

    const int calls = 1000;
    // The run's length in 16 ms steps: 0.32 s gives 20 refreshes, so 40 pictures would print as
    // 2.00 per refresh.
    const double refreshes = automatic / 0.016;
    std::printf("1000 fill_rect 50x50 in a 600x400 window, through the real toplevel:\n");
    std::printf("  auto_synchronize false + synchronize: %.0f calls/s, %d picture(s) sent\n", calls / manual,
                manualPictures);
    std::printf("  auto-synchronised:                   %.0f calls/s, %d pictures sent\n", calls / automatic,
                autoPictures);
    // Both runs make the same number of calls, so the speed ratio is the inverse of the times: 0.1
    // s manual against 0.2 s automatic gives 0.50.
    std::printf("  auto-synchronised / manual speed:    %.2f\n", manual / automatic);
    std::printf("  pictures per call: %.3f; pictures per 16 ms screen refresh of the run: %.2f (%.1f refreshes)\n",
                double(autoPictures) / calls, refreshes > 0 ? autoPictures / refreshes : 0.0, refreshes);
    return 0;
}
