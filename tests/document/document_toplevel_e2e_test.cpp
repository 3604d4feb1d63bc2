// End to end: a document of kind 0 starts the real OCaml toplevel through
// the launcher; a phrase typed and sent is answered in the transcript, and
// phrases sent from the pane reach the document's graphics server through
// the socket CAMLSERVERNAME names: they set the frame and title, send a
// picture and read back the click the user makes.

#include "document_fixture.h"
#include "document_toplevel_support.h"
#include "ocaml_graphics_client.h"

#include "document/twconnection.h"
#include "document/twevent.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <csignal>
#include <sys/types.h>

using namespace toptest;

namespace {

// The client side as a user would type it in the input pane. Frames: u32
// length (the bytes after it), u8 operation, payload; one reply per request.
// What the client prints is put together at run time so that the echo of a
// phrase never passes for its answer.
const QByteArray kClient = QByteArray(kOCamlGraphicsClientPrelude) + R"ocaml(let title = "From" ^ " the pane";;
let frame = Bytes.create (32 + String.length title);;
List.iteri (fun i v -> Bytes.set_int64_le frame (8 * i) (Int64.bits_of_float v)) [15.; 25.; 40.; 20.];;
Bytes.blit_string title 0 frame 32 (String.length title);;
call 3 frame;;
let picture = Bytes.make (1 + 4 * 40 * 20) '\000';;
Bytes.set_uint8 picture 0 1;;
for i = 0 to 40 * 20 - 1 do Bytes.set_uint8 picture (3 + 4 * i) 255; Bytes.set_uint8 picture (4 + 4 * i) 255 done;;
call 4 picture;;
print_endline ("GRAPHICS" ^ " READY");;
let rec wait tries =
  let r = call 2 Bytes.empty in
  if Bytes.get_uint8 r 0 = 1 then r
  else if tries = 0 then failwith "no event" else (Unix.sleepf 0.01; wait (tries - 1));;
let e = wait 2000;;
Printf.printf "EVENT %Ld %Ld %Ld %Ld\n%!" (Bytes.get_int64_le e 1) (Bytes.get_int64_le e 9) (Bytes.get_int64_le e 17) (Bytes.get_int64_le e 25);;
)ocaml";

} // namespace

using DocumentToplevelEndToEnd = DocumentTest;

TEST_F(DocumentToplevelEndToEnd, TypedPhraseAnsweredAndTheToplevelDrawsAndReadsAClick)
{
    setSetting(VRNToplevelKey, 0);
    TWDocument* d = newDocument();
    d->window()->show();
    TWInputView* pane = d->inputView();
    pane->setFocus();

    // Typed and sent: the toplevel starts and answers.
    QTest::keyClicks(pane, QStringLiteral("6 * 7;;"));
    d->sendCommand(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return d->outputView()->rawText().contains(QLatin1String("- : int = 42")); }))
        << d->outputView()->rawText().toStdString();
    ASSERT_TRUE(d->serverObject());
    ASSERT_EQ(d->serverName(), QStringLiteral("TarnwickServer1"));
    EXPECT_EQ(environmentOf(childPid(d)).value(QStringLiteral("CAMLSERVERNAME")), *d->serverName());

    // The client program, selected and sent as one text.
    const qint64 start = pane->textLength();
    QTextCursor end = pane->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(kClient));
    end.setPosition(int(start));
    end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    pane->setTextCursor(end);
    d->sendCommand(nullptr);

    ASSERT_TRUE(twtest::waitUntil([&] { return d->outputView()->rawText().contains(QLatin1String("GRAPHICS READY")); }))
        << d->outputView()->rawText().toStdString();
    TWGraphicView* view = d->serverObject();
    TWWindow* window = view->graphicWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("From the pane"));
    EXPECT_EQ(view->size(), QSize(40, 20));
    EXPECT_EQ(d->connection()->clientCount(), 1);
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(0, 0)).rgb(), qRgb(0, 0, 255));
    EXPECT_EQ(QColor(shown.pixel(39, 19)).rgb(), qRgb(0, 0, 255));

    // The user clicks 7 points from the left and 4 from the top.
    const QPointF at(7, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);

    const QRegularExpression eventLine(QStringLiteral("EVENT (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\\n"));
    QRegularExpressionMatch m;
    ASSERT_TRUE(twtest::waitUntil([&] { return (m = eventLine.match(d->outputView()->rawText())).hasMatch(); }))
        << d->outputView()->rawText().toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), MOUSEDOWN);
    EXPECT_EQ(m.captured(2).toLongLong(), 7);
    EXPECT_EQ(m.captured(3).toLongLong(), 20 - 1 - 4);
    EXPECT_EQ(m.captured(4).toLongLong(), 0);

    // Stop cuts the client off and takes the socket away.
    const QString socket = d->connection()->socketPath();
    const qint64 pid = childPid(d);
    d->stopProcess(nullptr);
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(d->connection());
    EXPECT_TRUE(twtest::waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }));
}
