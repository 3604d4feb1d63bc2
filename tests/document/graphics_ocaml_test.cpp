// End to end: the real OCaml toplevel, started through our launcher with
// CAMLSERVERNAME set, reaches the graphics server from a phrase using the
// unix library: it sets the window's frame and title, sends a picture, and
// reads back the click the user makes.

#include "document/twconnection.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "ocaml_graphics_client.h"
#include "support/graphics_toplevel.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The client side, as a toplevel session would type it. Frames: u32 length
// (the bytes after it), u8 operation, payload; one reply per request.
const QByteArray kPhrases = QByteArray(kOCamlGraphicsClientPrelude) + R"ocaml(let title = "From OCaml";;
let frame = Bytes.create (32 + String.length title);;
List.iteri (fun i v -> Bytes.set_int64_le frame (8 * i) (Int64.bits_of_float v)) [15.; 25.; 40.; 20.];;
Bytes.blit_string title 0 frame 32 (String.length title);;
call 3 frame;;
let picture = Bytes.make (1 + 4 * 40 * 20) '\000';;
Bytes.set_uint8 picture 0 1;;
for i = 0 to 40 * 20 - 1 do Bytes.set_uint8 picture (1 + 4 * i) 255; Bytes.set_uint8 picture (4 + 4 * i) 255 done;;
call 4 picture;;
print_endline "GRAPHICS READY";;
let rec wait tries =
  let r = call 2 Bytes.empty in
  if Bytes.get_uint8 r 0 = 1 then r
  else if tries = 0 then failwith "no event" else (Unix.sleepf 0.01; wait (tries - 1));;
let e = wait 2000;;
Printf.printf "EVENT %Ld %Ld %Ld %Ld\n%!" (Bytes.get_int64_le e 1) (Bytes.get_int64_le e 9) (Bytes.get_int64_le e 17) (Bytes.get_int64_le e 25);;
)ocaml";

} // namespace

TEST(GraphicsOCamlTest, ToplevelDrawsAndReadsAnEvent)
{
    const QString launcher = twtest::toplevelLauncher();
    ASSERT_TRUE(QFileInfo(launcher).isExecutable()) << launcher.toStdString();

    TWGraphicServer server;
    const std::optional<QString> name = server.registerFirstFreeName();
    ASSERT_TRUE(name);
    TWGraphicView* view = server.serverObject();

    QProcess toplevel;
    QByteArray output;
    QObject::connect(&toplevel, &QProcess::readyReadStandardOutput, [&] { output += toplevel.readAllStandardOutput(); });
    twtest::startToplevel(toplevel, name);
    ASSERT_TRUE(twtest::waitUntil([&] { return toplevel.state() == QProcess::Running; }));
    toplevel.write(kPhrases);

    ASSERT_TRUE(twtest::waitUntil([&] { return output.contains("GRAPHICS READY"); }))
        << output.toStdString();
    TWWindow* window = view->graphicWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("From OCaml"));
    EXPECT_EQ(view->size(), QSize(40, 20));
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(0, 0)).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(39, 19)).rgb(), qRgb(255, 0, 0));

    // The user clicks 3 points from the left and 5 from the top.
    const QPointF at(3, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);

    const QRegularExpression eventLine(QStringLiteral("EVENT (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\\n"));
    QRegularExpressionMatch m;
    ASSERT_TRUE(twtest::waitUntil([&] { return (m = eventLine.match(QString::fromUtf8(output))).hasMatch(); }))
        << output.toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), MOUSEDOWN);
    EXPECT_EQ(m.captured(2).toLongLong(), 3);
    EXPECT_EQ(m.captured(3).toLongLong(), 20 - 1 - 5);
    EXPECT_EQ(m.captured(4).toLongLong(), 0);

    toplevel.closeWriteChannel();
    EXPECT_TRUE(twtest::waitUntil([&] { return toplevel.state() == QProcess::NotRunning; }));
    server.shutDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
