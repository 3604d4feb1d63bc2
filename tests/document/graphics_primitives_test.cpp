// The drawing primitives of our OCaml graphics library against a table of
// small pictures. The toplevel draws and reads its own picture back with
// point_color, so no graphics window is needed: the server's root object is
// a recorder that keeps the pictures sent.

#include "document/twconnection.h"
#include "support/graphics_toplevel.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Stands in for the window at the server end of the connection. It keeps the latest frame size and
// picture bytes, which the test body reads between waits; a new picture replaces the one before.
class RecordingRoot : public QObject, public ServerProtocol {
public:
    // The event queue is permanently empty here, so a phrase that waits for a click or key would
    // never be answered. The cases below only draw and read back.
    std::optional<TWEvent> getNextEvent() override { return std::nullopt; }
    // The size has to be current before a picture is looked at, because inkAt() turns coordinates
    // into byte offsets with it.
    void setServerFrame(const QRectF& r, const QString&) override { size = r.size().toSize(); }
    // A null pointer leaves both the last picture and the count as they were.
    void getImage(const QByteArray* data) override
    {
        if (data) {
            last = *data;
            ++pictures;
        }
    }
    void hideWindow() override {}
    qsizetype pictureByteCount() const override { return qsizetype(4) * size.width() * size.height(); }

    // Whether the last picture has a non-white pixel at (x, y), y upwards.
    bool inkAt(int x, int y) const
    {
        // Rows are stored top first while y counts upwards, so the row is flipped. In a 24 x 8
        // frame, (1, 1) lies in stored row 6 and starts at byte (6 * 24 + 1) * 4 = 580.
        const qsizetype o = (qsizetype(size.height() - 1 - y) * size.width() + x) * 4;
        // A picture too short to reach the pixel counts as having no ink, so a false result may
        // also mean that nothing has arrived yet. The casts matter where char is signed: 255 would
        // otherwise compare as -1. Alpha is not looked at.
        return last.size() >= o + 4 && !(uchar(last[o]) == 255 && uchar(last[o + 1]) == 255 && uchar(last[o + 2]) == 255);
    }

    QSize size;
    QByteArray last;
    int pictures = 0;
};

// Prints the picture of the w x h corner, top row first, '#' for ink.
const QByteArray kPrelude = R"ocaml(#load "graphics.cma";;
open Graphics;;
let dump tag w h = print_endline ("CASE " ^ tag); for y = h - 1 downto 0 do (for x = 0 to w - 1 do print_char (if point_color x y = white then '.' else '#') done; print_newline ()) done; print_endline "END";;
open_graph " 16x16";;
)ocaml";

QString picture(const char* rows) { return QString::fromLatin1(rows); }

} // namespace

// All cases share one toplevel session, so colour, line width and drawing carry over from one to
// the next. The phrases before each case reset colour and canvas only; a case that changes
// anything else must restore it, as "line width" does.
TEST(GraphicsPrimitives, SmallPicturesDrawnByTheLibrary)
{
    // Declared before the connection that points to it, so it is destroyed after it.
    RecordingRoot root;
    TWConnection connection;
    connection.setRootObject(&root);
    // The name must be registered before the toplevel starts, since the same name is handed to
    // that process below.
    ASSERT_TRUE(connection.registerName(QStringLiteral("TarnwickServer77")));

    // Each expected picture needs exactly `height` rows of 7 characters, the area that dump
    // prints. Rectangle outlines include both ends: draw_rect 1 1 4 3 inks x from 1 to 5 and y
    // from 1 to 4. In "images", the yellow point plotted at (2, 2) shows through the transparent
    // pixel of the image drawn at (1, 1), which is why the read-back has yellow there.
    const struct {
        const char* tag;
        const char* phrases;
        QString expected;
        // Cases that leave this out are dumped 7 rows high; draw_string asks for 10 because its
        // glyph is taller than 7.
        int height = 7;
    } cases[] = {
        {"fill_rect", "fill_rect 1 1 5 5;;",
         picture(".......\n.#####.\n.#####.\n.#####.\n.#####.\n.#####.\n.......\n")},
        {"diagonal", "moveto 0 0;;\nlineto 6 6;;",
         picture("......#\n.....#.\n....#..\n...#...\n..#....\n.#.....\n#......\n")},
        {"rlineto", "moveto 1 5;;\nrlineto 4 0;;\nrlineto 0 (-4);;",
         picture(".......\n.#####.\n.....#.\n.....#.\n.....#.\n.....#.\n.......\n")},
        {"draw_rect", "draw_rect 1 1 4 3;;",
         picture(".......\n.......\n.#####.\n.#...#.\n.#...#.\n.#####.\n.......\n")},
        {"draw_circle", "draw_circle 3 3 3;;",
         picture("..###..\n.#...#.\n#.....#\n#.....#\n#.....#\n.#...#.\n..###..\n")},
        {"draw_arc", "draw_arc 3 3 3 3 0 90;;",
         picture("...##..\n.....#.\n......#\n......#\n.......\n.......\n.......\n")},
        {"fill_circle", "fill_circle 3 3 2;;",
         picture(".......\n..###..\n.#####.\n.#####.\n.#####.\n..###..\n.......\n")},
        {"fill_poly", "fill_poly [| (0, 0); (6, 0); (0, 6) |];;",
         picture(".......\n.......\n#......\n##.....\n###....\n####...\n#####..\n")},
        {"line width", "set_line_width 3;;\nmoveto 1 3;;\nlineto 5 3;;\nset_line_width 1;;",
         picture(".......\n.......\n#######\n#######\n#######\n.......\n.......\n")},
        {"draw_string", "moveto 0 0;;\ndraw_string \"L\";;",
         picture(".......\n#......\n#......\n#......\n#......\n#......\n#......\n#####..\n.......\n.......\n"), 10},
        {"images", "let img = make_image [| [| red; transp; blue |]; [| green; white; black |] |];;\n"
                   "set_color yellow;;\nplot 2 2;;\ndraw_image img 1 1;;\n"
                   "let back = dump_image (get_image 1 1 3 2);;\n"
                   "print_endline (\"ROUNDTRIP \" ^ string_of_bool (back = [| [| red; yellow; blue |]; [| green; white; black |] |] && dump_image img = [| [| red; transp; blue |]; [| green; white; black |] |]));;\n"
                   "let t = make_image [| [| transp; red |] |];;\nblit_image t 1 1;;\n"
                   "print_endline (\"BLIT \" ^ string_of_bool (dump_image t = [| [| transp; white |] |]));;",
         picture(".......\n.......\n.......\n.......\n.###...\n.#.#...\n.......\n")},
    };

    QProcess toplevel;
    QByteArray output;
    // Output arrives in pieces that can end anywhere, even inside a row, so it is gathered in one
    // buffer and the whole buffer is searched each time.
    QObject::connect(&toplevel, &QProcess::readyReadStandardOutput, [&] { output += toplevel.readAllStandardOutput(); });
    twtest::startToplevel(toplevel, QStringLiteral("TarnwickServer77"));
    QByteArray phrases = kPrelude;
    // For "fill_rect" this adds the two reset phrases, the drawing itself and then: dump
    // "fill_rect" 7 7;;
    for (const auto& c : cases)
        phrases += QByteArray("set_color black;;\nclear_graph ();;\n") + c.phrases + "\ndump \"" + c.tag + "\" 7 "
                   + QByteArray::number(c.height) + ";;\n";
    toplevel.write(phrases);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Requiring END keeps a half-received picture from matching. The newline right after the
        // tag stops one tag from matching as the beginning of a longer one.
        const QRegularExpression re(QStringLiteral("CASE ") + QRegularExpression::escape(QLatin1String(c.tag))
                                    + QStringLiteral("\\n((?:[.#]+\\n)*)END\\n"));
        QRegularExpressionMatch m;
        // The predicate stores its match in m, so the captured rows are still there once the wait
        // succeeds.
        ASSERT_TRUE(twtest::waitUntil([&] { return (m = re.match(QString::fromUtf8(output))).hasMatch(); }))
            << output.toStdString();
        EXPECT_EQ(m.captured(1), c.expected) << m.captured(1).toStdString();
    }
    // No wait is needed: both of these lines are printed before the dump of the last case, which
    // the loop has already matched.
    EXPECT_TRUE(output.contains("ROUNDTRIP true")) << output.toStdString();
    // Blitting leaves the image's transparent pixels transparent.
    EXPECT_TRUE(output.contains("BLIT true")) << output.toStdString();

    // Without auto-synchronisation the window sees nothing until
    // synchronize, and it draws in the backing store even after
    // remember_mode false; remember_mode false draws on the window only.
    toplevel.write(R"ocaml(clear_graph ();;
synchronize ();;
remember_mode false;;
auto_synchronize false;;
fill_rect 10 10 3 3;;
print_endline (if point_color 11 11 <> white then "HIDDEN drawn" else "HIDDEN missing");;
)ocaml");
    ASSERT_TRUE(twtest::waitUntil([&] { return output.contains("HIDDEN"); })) << output.toStdString();
    EXPECT_TRUE(output.contains("HIDDEN drawn"));
    // The toplevel has just read ink at this point from its own store, so a white pixel here shows
    // that the drawing was held back, not lost.
    EXPECT_FALSE(root.inkAt(11, 11));
    toplevel.write("synchronize ();;\n");
    // The picture travels through the socket, so its arrival has to be waited for.
    EXPECT_TRUE(twtest::waitUntil([&] { return root.inkAt(11, 11); }));
    // With automatic synchronisation on again, the plotted point should reach the window but not
    // the store. So point_color reads white at (14, 14), while the recorder must receive ink
    // there.
    toplevel.write(R"ocaml(auto_synchronize true;;
remember_mode false;;
plot 14 14;;
remember_mode true;;
print_endline (if point_color 14 14 = white then "SCREENONLY yes" else "SCREENONLY no");;
)ocaml");
    ASSERT_TRUE(twtest::waitUntil([&] { return output.contains("SCREENONLY"); })) << output.toStdString();
    EXPECT_TRUE(output.contains("SCREENONLY yes"));
    EXPECT_TRUE(twtest::waitUntil([&] { return root.inkAt(14, 14); }));

    // A resized window keeps its bottom-left part.
    toplevel.write(R"ocaml(clear_graph ();;
fill_rect 0 0 2 2;;
resize_window 24 8;;
Printf.printf "RESIZED %d %d %b\n%!" (size_x ()) (size_y ()) (point_color 1 1 <> white && point_color 3 3 = white);;
)ocaml");
    ASSERT_TRUE(twtest::waitUntil([&] { return output.contains("RESIZED"); })) << output.toStdString();
    EXPECT_TRUE(output.contains("RESIZED 24 8 true")) << output.toStdString();
    EXPECT_EQ(root.size, QSize(24, 8));
    // Both points are tested in one condition, since the absence of ink at (3, 3) alone would also
    // hold with no usable picture. The 2 x 2 square covers 0 and 1 on each axis, so (1, 1) is
    // inside and (3, 3) outside.
    EXPECT_TRUE(twtest::waitUntil([&] { return root.inkAt(1, 1) && !root.inkAt(3, 3); }));

    // End of input makes the toplevel leave by itself, so the process is finished before its
    // QProcess is destroyed.
    toplevel.closeWriteChannel();
    EXPECT_TRUE(twtest::waitUntil([&] { return toplevel.state() == QProcess::NotRunning; }));
}
