// Our OCaml graphics library, end to end: the real toplevel started through
// the launcher loads graphics.cma and draws into the graphics window served
// by a TWGraphicServer, reads the window's clicks and keys, and reports every
// failure as Graphic_failure.

#include "document/twconnection.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "platform/base/approot.h"
#include "support/graphics_toplevel.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// One toplevel started through the launcher, its output collected. Phrases
// go one to a line: the toplevel reads a line at a time and drops what
// follows the first phrase on it.
class Toplevel {
public:
    Toplevel(int kind, const std::optional<QString>& serverName)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        twtest::startToplevel(m_process, serverName, kind);
    }
    ~Toplevel()
    {
        // The toplevel may still talk to the window on its way out: keep
        // serving while it ends.
        m_process.closeWriteChannel();
        if (!twtest::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                               std::chrono::seconds(10)))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    void send(const QByteArray& phrases) { m_process.write(phrases); }
    void closeInput() { m_process.closeWriteChannel(); }

    // The first line of output starting with `tag`, without the tag; waits
    // for it.
    std::optional<QString> line(const QString& tag)
    {
        const QRegularExpression re(QStringLiteral("(?:^|\\n)[# ]*") + QRegularExpression::escape(tag)
                                    + QStringLiteral(" ?([^\\n]*)\\n"));
        QRegularExpressionMatch m;
        if (!twtest::waitUntil([&] { return (m = re.match(QString::fromUtf8(m_output))).hasMatch(); }))
            return std::nullopt;
        return m.captured(1);
    }

    const QByteArray& output() const { return m_output; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

const QByteArray kLoad = "#load \"graphics.cma\";;\nopen Graphics;;\n";

// What the window shows at (x, y), y counted upwards as the library does.
QRgb shownAt(TWGraphicView* view, int x, int y)
{
    return view->grab().toImage().pixel(x, view->height() - 1 - y) & 0xFFFFFF;
}

void click(TWGraphicView* view, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
}

void type(TWGraphicView* view, char c)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QLatin1Char(c)));
    QCoreApplication::sendEvent(view, &key);
}

class GraphicsLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(
            tw::appResourcePath(QStringLiteral("Contents/Resources/lib/ocaml/graphics.cma"))));
        m_name = m_server.registerFirstFreeName();
        ASSERT_TRUE(m_name);
        m_view = m_server.serverObject();
    }
    void TearDown() override
    {
        m_server.shutDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TWGraphicServer m_server;
    std::optional<QString> m_name;
    TWGraphicView* m_view = nullptr;
};

} // namespace

TEST_F(GraphicsLibrary, DrawsReadsEventsAndClosesInAKindZeroToplevel)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 200x100+10+20";;
set_window_title "Shapes";;
set_color red;;
fill_rect 10 10 50 30;;
set_color blue;;
draw_circle 150 50 20;;
set_color green;;
moveto 0 99;;
lineto 199 0;;
set_color black;;
moveto 100 80;;
draw_string "Hi";;
print_endline ("DRAWN " ^ string_of_int (current_x ()));;
)ocaml");
    ASSERT_EQ(top.line(QStringLiteral("DRAWN")), QStringLiteral("112")) << top.output().toStdString();
    TWWindow* window = m_view->graphicWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Shapes"));
    ASSERT_EQ(m_view->size(), QSize(200, 100));

    // The last drawing shows even though it came too soon after the one
    // before to be sent at once.
    EXPECT_TRUE(twtest::waitUntil([&] { return shownAt(m_view, 100, 82) == 0x000000; }));
    struct Pixel {
        int x, y;
        QRgb colour;
    };
    const Pixel pixels[] = {
        {10, 10, 0xFF0000},  {59, 39, 0xFF0000},  {60, 39, 0xFFFFFF},  {9, 10, 0xFFFFFF},
        {59, 40, 0xFFFFFF},  {170, 50, 0x0000FF}, {150, 70, 0x0000FF}, {130, 50, 0x0000FF},
        {150, 50, 0xFFFFFF}, {0, 99, 0x00FF00},   {199, 0, 0x00FF00},  {100, 88, 0x000000},
        {100, 82, 0x000000}, {102, 85, 0x000000}, {102, 88, 0xFFFFFF}, {5, 90, 0xFFFFFF},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(shownAt(m_view, p.x, p.y), p.colour) << p.x << "," << p.y;

    // A click queued before the program asks for it, 30 from the left and
    // 40 from the top: y = 100 - 1 - 40 upwards.
    click(m_view, QPointF(30, 40));
    top.send(R"ocaml(let s = wait_next_event [Button_down] in Printf.printf "CLICK %d %d %b\n%!" s.mouse_x s.mouse_y s.button;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("CLICK")), QStringLiteral("30 59 true"));
    top.send(R"ocaml(let (x, y) = mouse_pos () in Printf.printf "POS %d %d %b
%!" x y (button_down ());;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("POS")), QStringLiteral("30 59 true"));

    top.send(R"ocaml(Printf.printf "NOKEY %b\n%!" (key_pressed ());;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("NOKEY")), QStringLiteral("false"));
    type(m_view, 'q');
    top.send(R"ocaml(let rec pressed n = key_pressed () || (n > 0 && (Unix.sleepf 0.01; pressed (n - 1)));;
let p = pressed 500 in let k = read_key () in Printf.printf "KEY %b %c %b\n%!" p k (key_pressed ());;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("KEY")), QStringLiteral("true q false"));

    top.send(R"ocaml(close_graph ();;
let raised f = try f (); "none" with Graphic_failure m -> m;;
print_endline ("AFTERCLOSE " ^ raised (fun () -> fill_rect 0 0 5 5));;
)ocaml");
    const std::optional<QString> afterClose = top.line(QStringLiteral("AFTERCLOSE"));
    ASSERT_TRUE(afterClose);
    EXPECT_TRUE(afterClose->contains(QStringLiteral("not open"))) << afterClose->toStdString();
    EXPECT_TRUE(twtest::waitUntil([&] { return !window->isVisible(); }));

    // Opened again, then closed by the user: the next call says so.
    top.send(R"ocaml(open_graph " 50x40";;
print_endline "REOPENED";;
)ocaml");
    ASSERT_TRUE(top.line(QStringLiteral("REOPENED")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_view->size(), QSize(50, 40));
    window->close();
    // The call that learns of the close may still finish; every later one
    // raises.
    top.send(R"ocaml(let first = raised (fun () -> plot 1 1);;
let second = raised (fun () -> ignore (wait_next_event [Button_down]));;
print_endline ("USERCLOSED " ^ second ^ " / " ^ raised (fun () -> plot 1 1));;
print_endline ("FIRST " ^ first);;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("USERCLOSED")),
              QStringLiteral("The graphics window was closed / The graphics window was closed"))
        << top.output().toStdString();
    const std::optional<QString> first = top.line(QStringLiteral("FIRST"));
    EXPECT_TRUE(first == QStringLiteral("none") || first == QStringLiteral("The graphics window was closed"));
}

TEST_F(GraphicsLibrary, AnInterruptedWaitLeavesTheWindowUsable)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 60x40";;
print_endline "WAITING"; wait_next_event [Button_down];;
)ocaml");
    ASSERT_TRUE(top.line(QStringLiteral("WAITING")));
    // Interrupt as the Interrupt button does, while the program polls the
    // window (the marker is printed by the phrase that waits, so that the
    // interrupt cannot reach the toplevel before it runs).
    bool interrupted = false;
    for (int i = 0; i < 10 && !interrupted; ++i) {
        ::kill(pid_t(top.pid()), SIGINT);
        interrupted = twtest::waitUntil([&] { return top.output().contains("Interrupted"); },
                                        std::chrono::seconds(1));
    }
    ASSERT_TRUE(interrupted) << top.output().toStdString();
    click(m_view, QPointF(5, 10));
    top.send(R"ocaml(let s = wait_next_event [Button_down] in Printf.printf "AFTER %d %d\n%!" s.mouse_x s.mouse_y;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("AFTER")), QStringLiteral("5 29")) << top.output().toStdString();

    // Interrupts that land in the middle of a request: the next call goes
    // on over a new connection.
    for (int round = 0; round < 5; ++round) {
        const QString tag = QStringLiteral("BUSY%1").arg(round);
        top.send("print_endline \"" + tag.toLatin1()
                 + "\"; while true do fill_rect 0 0 60 40; ignore (key_pressed ()) done;;\n");
        ASSERT_TRUE(top.line(tag));
        // One interrupt at a time: one that reached the toplevel while it
        // reads would drop the phrases sent next.
        const qsizetype seen = top.output().count("Interrupted");
        bool interruptedBusy = false;
        for (int i = 0; i < 10 && !interruptedBusy; ++i) {
            ::kill(pid_t(top.pid()), SIGINT);
            interruptedBusy = twtest::waitUntil([&] { return top.output().count("Interrupted") > seen; },
                                                std::chrono::seconds(1));
        }
        ASSERT_TRUE(interruptedBusy) << top.output().toStdString();
    }
    click(m_view, QPointF(7, 3));
    top.send(R"ocaml(let s = wait_next_event [Button_down] in Printf.printf "STILL %d %d\n%!" s.mouse_x s.mouse_y;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("STILL")), QStringLiteral("7 36")) << top.output().toStdString();
}

TEST_F(GraphicsLibrary, LoopAtExitHandlesEventsWhenTheToplevelEnds)
{
    QByteArray output;
    {
        Toplevel top(0, m_name);
        top.send(kLoad + R"ocaml(open_graph " 40x30";;
loop_at_exit [Button_down] (fun s -> Printf.printf "LOOP %d %d\n%!" s.mouse_x s.mouse_y; if s.mouse_x > 20 then raise Exit);;
print_endline "INSTALLED";;
)ocaml");
        ASSERT_TRUE(top.line(QStringLiteral("INSTALLED")));
        click(m_view, QPointF(4, 5));
        click(m_view, QPointF(30, 2));
        // At the end of its input the toplevel ends, and the loop runs until
        // the handler raises Exit.
        top.closeInput();
        EXPECT_TRUE(top.line(QStringLiteral("LOOP 30")));
        output = top.output();
    }
    EXPECT_TRUE(output.contains("LOOP 4 24\nLOOP 30 27\n")) << output.toStdString();
}

TEST(GraphicsLibraryKinds, KindOneHasNoWindowToOpen)
{
    Toplevel top(1, std::nullopt);
    top.send(kLoad + R"ocaml(print_endline (try open_graph " 100x100"; "opened" with Graphic_failure m -> "FAILURE " ^ m);;
)ocaml");
    const std::optional<QString> failure = top.line(QStringLiteral("FAILURE"));
    ASSERT_TRUE(failure) << top.output().toStdString();
    EXPECT_TRUE(failure->contains(QStringLiteral("toplevel kind has no graphics window"))) << failure->toStdString();
}

TEST_F(GraphicsLibrary, EveryFailureIsAGraphicFailureThatSaysWhy)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(let raised f = try f (); "none" with Graphic_failure m -> m | e -> "OTHER " ^ Printexc.to_string e;;
let real = Sys.getenv "CAMLSERVERNAME";;
let case tag setup f = setup (); print_endline (tag ^ " " ^ raised f);;
case "BEFOREOPEN" ignore (fun () -> plot 1 1);;
case "NONAME" (fun () -> Unix.putenv "CAMLSERVERNAME" "") (fun () -> open_graph "");;
case "NOSERVER" (fun () -> Unix.putenv "CAMLSERVERNAME" "TarnwickServer9998") (fun () -> open_graph "");;
case "GEOMETRY" (fun () -> Unix.putenv "CAMLSERVERNAME" real) (fun () -> open_graph " 20y30");;
case "TOOLARGE" ignore (fun () -> open_graph " 5000x30");;
case "OPENED" ignore (fun () -> open_graph " 30x20");;
case "NOSPACE" ignore (fun () -> open_graph "45x35"; print_endline (Printf.sprintf "SIZE %dx%d" (size_x ()) (size_y ())));;
case "DISPLAYONLY" ignore (fun () -> open_graph ":0"; print_endline (Printf.sprintf "SIZE2 %dx%d" (size_x ()) (size_y ())));;
)ocaml");
    struct Case {
        const char* tag;
        const char* says;
    };
    const Case cases[] = {
        {"BEFOREOPEN", "not open"},         {"NONAME", "CAMLSERVERNAME is not set"},
        {"NOSERVER", "cannot connect"},     {"GEOMETRY", "cannot read the geometry"},
        {"TOOLARGE", "outside 1x1 to 4096x4096"}, {"OPENED", "none"},
        {"SIZE", "45x35"},                  {"SIZE2", "600x400"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> said = top.line(QString::fromLatin1(c.tag));
        ASSERT_TRUE(said) << c.tag << "\n" << top.output().toStdString();
        EXPECT_TRUE(said->contains(QString::fromLatin1(c.says))) << c.tag << ": " << said->toStdString();
    }

    // The editor goes away while the program draws.
    m_server.shutDown();
    top.send(R"ocaml(print_endline ("SERVERGONE " ^ raised (fun () -> for i = 1 to 500 do plot i 1; Unix.sleepf 0.002 done));;
)ocaml");
    const std::optional<QString> gone = top.line(QStringLiteral("SERVERGONE"));
    ASSERT_TRUE(gone) << top.output().toStdString();
    EXPECT_TRUE(gone->contains(QStringLiteral("closed the graphics connection"))) << gone->toStdString();
}

TEST(GraphicsLibraryKinds, TheUsersInitFileIsStillRead)
{
    QFile init(twtest::tempHome() + QStringLiteral("/.ocamlinit"));
    ASSERT_TRUE(init.open(QIODevice::WriteOnly));
    init.write("let from_init = 42;;\n");
    init.close();
    {
        Toplevel top(0, std::nullopt);
        top.send(kLoad + "print_endline (\"INIT \" ^ string_of_int from_init ^ \" \" ^ string_of_int (fst (text_size \"ab\")));;\n");
        EXPECT_EQ(top.line(QStringLiteral("INIT")), QStringLiteral("42 12")) << top.output().toStdString();
    }
    init.remove();
}

TEST_F(GraphicsLibrary, OpeningAgainAfterTheUserClosedTheIdleWindowStartsAfresh)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 60x40";;
let raised f = try f (); "none" with Graphic_failure m -> m;;
print_endline "DRAWN";;
)ocaml");
    ASSERT_TRUE(top.line(QStringLiteral("DRAWN")));
    // While nothing runs, the user clicks and then closes the window: both
    // wait in the window's queue.
    click(m_view, QPointF(5, 5));
    m_view->graphicWindow()->close();
    top.send(R"ocaml(open_graph " 60x40";;
print_endline ("REDRAWN " ^ raised (fun () -> fill_rect 0 0 5 5; fill_rect 10 10 5 5; plot 30 30));;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("REDRAWN")), QStringLiteral("none")) << top.output().toStdString();
    EXPECT_TRUE(m_view->graphicWindow()->isVisible());
    // The click made before the opening is not handed to the program.
    click(m_view, QPointF(20, 10));
    top.send(R"ocaml(let s = wait_next_event [Button_down] in Printf.printf "CLICKED %d %d\n%!" s.mouse_x s.mouse_y;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("CLICKED")), QStringLiteral("20 29")) << top.output().toStdString();

    // Closing and opening many times over never leaves old connections
    // counted against the new one.
    top.send("for i = 1 to " + QByteArray::number(3 * TWConnection::kMaxClients)
             + R"ocaml( do close_graph (); open_graph " 60x40" done;;
print_endline ("CYCLED " ^ raised (fun () -> fill_rect 0 0 5 5));;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("CYCLED")), QStringLiteral("none")) << top.output().toStdString();
    EXPECT_TRUE(twtest::waitUntil([&] { return m_server.connection()->clientCount() == 1; }));
}

TEST_F(GraphicsLibrary, APollUsesUpNoKey)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 60x40";;
print_endline "OPEN";;
)ocaml");
    ASSERT_TRUE(top.line(QStringLiteral("OPEN")));
    type(m_view, 'k');
    top.send(R"ocaml(let rec seen n = (wait_next_event [Poll; Key_pressed]).keypressed || (n > 0 && (Unix.sleepf 0.01; seen (n - 1)));;
let p = seen 500 in let p2 = key_pressed () in let k = read_key () in Printf.printf "POLLED %b %b %c\n%!" p p2 k;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("POLLED")), QStringLiteral("true true k")) << top.output().toStdString();
}

// A program sent again from its start loads the library again: the copy
// loaded before lets its connection go, so that sending it many times never
// uses up the connections a window serves, and the new copy's last drawing
// still shows.
TEST_F(GraphicsLibrary, LoadingTheLibraryAgainKeepsTheWindowServed)
{
    Toplevel top(0, m_name);
    for (int round = 0; round < TWConnection::kMaxClients + 2; ++round) {
        const QByteArray tag = "ROUND" + QByteArray::number(round);
        top.send(kLoad + R"ocaml(open_graph " 60x40";;
set_color red;;
fill_rect 0 0 10 10;;
fill_rect 20 0 10 10;;
print_endline (")ocaml" + tag + "\");;\n");
        ASSERT_TRUE(top.line(QString::fromLatin1(tag))) << top.output().toStdString();
        EXPECT_FALSE(top.output().contains("Graphic_failure")) << top.output().toStdString();
    }
    EXPECT_TRUE(twtest::waitUntil([&] { return m_server.connection()->clientCount() == 1; }))
        << m_server.connection()->clientCount();

    // Also when the copy loaded before had seen the user close its window.
    m_view->graphicWindow()->close();
    top.send(R"ocaml(print_endline ("SEEN " ^ (try ignore (key_pressed ()); "open" with Graphic_failure m -> m));;
)ocaml");
    ASSERT_EQ(top.line(QStringLiteral("SEEN")), QStringLiteral("The graphics window was closed"))
        << top.output().toStdString();
    top.send(kLoad + "open_graph \" 60x40\";;\n");
    top.send(R"ocaml(set_color blue;;
fill_rect 0 20 10 10; fill_rect 40 20 10 10;;
)ocaml");
    EXPECT_TRUE(twtest::waitUntil([&] { return shownAt(m_view, 45, 25) == 0x0000FF; }));
}

// The picture timer never takes the program's own alarm clock.
TEST_F(GraphicsLibrary, TheProgramsOwnAlarmStillRings)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 60x40";;
let rang = ref 0;;
let () = Sys.set_signal Sys.sigalrm (Sys.Signal_handle (fun _ -> incr rang));;
let () = fill_rect 0 0 5 5; fill_rect 0 0 6 6; ignore (Unix.alarm 1); fill_rect 0 0 7 7; Unix.sleepf 0.05; fill_rect 0 0 8 8; Unix.sleepf 1.5; Printf.printf "RANG %d\n%!" !rang;;
let () = Sys.set_signal Sys.sigalrm Sys.Signal_default; rang := 0;;
let () = fill_rect 0 0 5 5; fill_rect 0 0 6 6;;
let () = ignore (Unix.alarm 1); fill_rect 0 0 5 5; fill_rect 0 0 6 6; Sys.set_signal Sys.sigalrm (Sys.Signal_handle (fun _ -> incr rang)); Unix.sleepf 1.5; Printf.printf "RANGAGAIN %d\n%!" !rang;;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("RANG")), QStringLiteral("1")) << top.output().toStdString();
    EXPECT_EQ(top.line(QStringLiteral("RANGAGAIN")), QStringLiteral("1")) << top.output().toStdString();
}

TEST_F(GraphicsLibrary, EachMaskWaitsForItsOwnEvent)
{
    Toplevel top(0, m_name);
    top.send(kLoad + R"ocaml(open_graph " 60x40";;
let show tag s = Printf.printf "%s %d %d %b\n%!" tag s.mouse_x s.mouse_y s.button;;
print_endline "OPEN";;
)ocaml");
    ASSERT_TRUE(top.line(QStringLiteral("OPEN")));
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, m_view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &e);
    };
    // Press, drag, release; then a key.
    mouse(QEvent::MouseButtonPress, QPointF(10, 30), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(12, 28), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(15, 25), Qt::NoButton);
    type(m_view, 'x');
    top.send(R"ocaml(show "MOTION" (wait_next_event [Mouse_motion]);;
show "UP" (wait_next_event [Button_up]);;
let s = wait_next_event [Key_pressed; Button_down] in Printf.printf "KEYED %b %c\n%!" s.keypressed s.key;;
show "POLL" (wait_next_event [Poll]);;
)ocaml");
    EXPECT_EQ(top.line(QStringLiteral("MOTION")), QStringLiteral("12 11 true")) << top.output().toStdString();
    EXPECT_EQ(top.line(QStringLiteral("UP")), QStringLiteral("15 14 false"));
    EXPECT_EQ(top.line(QStringLiteral("KEYED")), QStringLiteral("true x"));
    EXPECT_EQ(top.line(QStringLiteral("POLL")), QStringLiteral("15 14 false"));
}
