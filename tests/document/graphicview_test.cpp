// The graphics view and its window, driven directly: placement, pictures
// checked pixel by pixel, the white first drawing, partial repaints, and the
// user's mouse, key and close events in the client's coordinates.

#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Small enough to compare every pixel and to keep the gradient within a byte: red reaches 7 * 30 =
// 210 and green 3 * 60 = 180. A full picture is 4 * 8 * 4 = 128 bytes.
constexpr int kW = 8;
constexpr int kH = 4;

// The screen without panels and docks. Window positions are expected relative to its top left
// corner, not to that of the screen.
QRect visibleArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A picture whose every pixel differs: red = x * 30, green = y * 60, blue =
// 200, opaque; rows top down, RGBA.
QByteArray gradient(int w = kW, int h = kH)
{
    QByteArray b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.append(char(x * 30)).append(char(y * 60)).append(char(200)).append(char(255));
    return b;
}

// Must stay in step with gradient(), whose bytes it predicts.
QRgb gradientPixel(int x, int y)
{
    return qRgb(x * 30, y * 60, 200);
}

// Takes a size in bytes, unlike a pixel count: 64 gives 16 pixels. The channels, alpha included,
// are written as given, so a translucent colour must be passed already premultiplied.
QByteArray solid(int bytes, QRgb c)
{
    QByteArray b;
    for (int i = 0; i < bytes / 4; ++i)
        b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c))).append(char(qAlpha(c)));
    return b;
}

// Calls the view and its window without any server or socket. The window owns the view, so the
// tests hold the view by a plain pointer and only the window is deleted.
class GraphicViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = TWGraphicView::create(QRectF(0, 0, 600, 400), QStringLiteral("Caml graphics"));
        ASSERT_NE(view, nullptr);
        window = view->graphicWindow();
    }
    // The pointer is null if the test has already had the window deleted, and deleting null does
    // nothing.
    void TearDown() override { delete window.data(); }

    void showSmall() { view->setServerFrame(QRectF(0, 0, kW, kH), QStringLiteral("small")); }

    // Grabbing paints at once, without an event loop, and that paint also takes up a pending
    // picture. Tests therefore call this for its effect too, ignoring the image.
    QImage shown(const QRect& part = QRect()) { return view->grab(part.isNull() ? view->rect() : part).toImage(); }

    // Every pixel of the shown view, compared with `expected(x, y)`.
    template <class F>
    void expectPixels(const QImage& img, F expected)
    {
        // The view must have its small size, so showSmall() comes first. Passing both sides
        // through QColor drops alpha, so only the colours are compared.
        ASSERT_EQ(img.size(), QSize(kW, kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(QColor(img.pixel(x, y)).rgb(), QColor(expected(x, y)).rgb()) << "pixel " << x << "," << y;
    }

    // Delivery is immediate: when this returns, the view has handled the event and whatever it
    // queues is there to read.
    void send(QEvent&& e) { QCoreApplication::sendEvent(view, &e); }
    // As in Qt, `button` is the one that changed and `buttons` those still held, so a move has no
    // `button` and a release no longer lists its own.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        send(QMouseEvent(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier));
    }
    void key(int code, const QString& text) { send(QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text)); }

    // Empties the queue, oldest event first, so a second call sees only what came in between.
    std::vector<TWEvent> drain()
    {
        std::vector<TWEvent> out;
        while (auto e = view->getNextEvent())
            out.push_back(*e);
        return out;
    }

    TWGraphicView* view = nullptr;
    QPointer<TWWindow> window;
};

} // namespace

TEST_F(GraphicViewTest, StartsHiddenAtTheTopLeftOfTheVisibleArea)
{
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Caml graphics"));
    EXPECT_EQ(view->size(), QSize(600, 400));
    EXPECT_EQ(window->pos(), visibleArea().topLeft());
    // Equal minimum and maximum sizes are what fix the size of the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // the user cannot resize it
    EXPECT_FALSE(view->graphicContextInitialized());
    EXPECT_FALSE(view->getNextEvent());
    // A frame without area gives no view at all, which is why SetUp() checks for null.
    EXPECT_EQ(TWGraphicView::create(QRectF(0, 0, 0, 10), QString()), nullptr);
}

TEST_F(GraphicViewTest, SetServerFrameSizesPlacesTitlesAndShows)
{
    view->setServerFrame(QRectF(30, 20, 320.9, 200), QStringLiteral("Drawing"));
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Drawing"));
    // The fraction is cut off, not rounded: 320.9 becomes 320.
    EXPECT_EQ(view->size(), QSize(320, 200));
    EXPECT_EQ(window->size(), QSize(320, 200));
    EXPECT_EQ(window->pos(), visibleArea().topLeft() + QPoint(30, 20));
    EXPECT_EQ(view->pictureByteCount(), 4 * 320 * 200);
    // The window is already visible here, so this checks that a later frame moves it and not only
    // the first.
    view->setServerFrame(QRectF(0, 0, 10, 10), QStringLiteral("Drawing"));
    EXPECT_EQ(window->pos(), visibleArea().topLeft());
}

TEST_F(GraphicViewTest, FirstDrawingIsWhite)
{
    showSmall();
    expectPixels(shown(), [](int, int) { return qRgb(255, 255, 255); });
    // The grab above was the first paint, and that paint is what sets up the drawing context.
    EXPECT_TRUE(view->graphicContextInitialized());
}

TEST_F(GraphicViewTest, PicturesArePaintedPixelByPixel)
{
    showSmall();
    const QByteArray full = gradient();
    const struct {
        const char* name;
        QByteArray bytes;
        int fullRows;  // rows of the gradient; the rest transparent black
    } cases[] = {
        {"exact", full, kH},
        {"short: the missing rows stay transparent black", full.left(4 * kW * 2 + 4 * 3), 2},
        {"long: the bytes beyond are ignored", full + solid(64, qRgb(1, 2, 3)), kH},
        {"empty: all transparent black", QByteArray(), 0},
    };
    // The same view goes through all the cases, so each picture must fully replace the one before.
    // The empty one follows a complete gradient and still has to come out black.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->getImage(&c.bytes);
        EXPECT_TRUE(view->hasPendingPicture());
        // The short case has 4 * 8 * 2 + 12 = 76 bytes, which is 19 pixels: two full rows and
        // three pixels of the third. The long one has 192 bytes, or 48 pixels, of which the view
        // shows its 32.
        const qsizetype given = c.bytes.size() / 4;
        expectPixels(shown(), [&](int x, int y) {
            return y * kW + x < given ? gradientPixel(x, y) : qRgb(0, 0, 0);
        });
        // Painting takes the pending picture, so later paints do not need the client's bytes.
        EXPECT_FALSE(view->hasPendingPicture());
    }
}

TEST_F(GraphicViewTest, PremultipliedColoursShowAsOverBlack)
{
    showSmall();
    // The colours are already multiplied by alpha, so they show unchanged over black. Multiplying
    // again would give about (50, 25, 0), and a white background would add 127 to each channel.
    const QByteArray half = solid(4 * kW * kH, qRgba(100, 50, 0, 128));
    view->getImage(&half);
    expectPixels(shown(), [](int, int) { return qRgb(100, 50, 0); });
}

TEST_F(GraphicViewTest, AbsentPictureChangesNothing)
{
    showSmall();
    const QByteArray g = gradient();
    view->getImage(&g);
    shown();
    // Null means no picture, unlike the empty array in the test above, which clears everything to
    // transparent.
    view->getImage(nullptr);
    EXPECT_FALSE(view->hasPendingPicture());
    expectPixels(shown(), gradientPixel);
}

TEST_F(GraphicViewTest, TwoPicturesBeforeOneRedrawShowTheSecondOnly)
{
    showSmall();
    const QByteArray first = solid(4 * kW * kH, qRgb(255, 0, 0));
    const QByteArray second = gradient().left(4 * kW);  // one row, the rest transparent
    view->getImage(&first);
    view->getImage(&second);
    // If the first picture had been painted underneath, the rows below the first would be red
    // instead of black.
    expectPixels(shown(), [](int x, int y) { return y == 0 ? gradientPixel(x, 0) : qRgb(0, 0, 0); });
    EXPECT_FALSE(view->hasPendingPicture());
}

TEST_F(GraphicViewTest, PartialRepaintKeepsTheWholePicture)
{
    showSmall();
    const QByteArray g = gradient();
    view->getImage(&g);
    // The first paint after the picture covers only a corner; the rest of
    // the picture must still show at the next paints.
    const QImage corner = shown(QRect(0, 0, 2, 2));
    EXPECT_EQ(QColor(corner.pixel(1, 1)).rgb(), gradientPixel(1, 1));
    // The pending flag is cleared even by a paint of one corner, so that paint must have stored
    // the whole picture.
    EXPECT_FALSE(view->hasPendingPicture());
    expectPixels(shown(), gradientPixel);
    // A second full paint, with nothing pending, shows that the stored picture is not used up.
    expectPixels(shown(), gradientPixel);
}

TEST_F(GraphicViewTest, MiniaturisedWindowDropsPictures)
{
    showSmall();
    const QByteArray g = gradient();
    view->getImage(&g);
    shown();
    window->setWindowState(Qt::WindowMinimized);
    // An ASSERT, since the rest means nothing if the platform did not minimise the window.
    ASSERT_TRUE(window->isMinimized());
    const QByteArray red = solid(4 * kW * kH, qRgb(255, 0, 0));
    view->getImage(&red);
    EXPECT_FALSE(view->hasPendingPicture());
    window->setWindowState(Qt::WindowNoState);
    // The red picture was dropped, not put off until the window came back.
    expectPixels(shown(), gradientPixel);
}

TEST_F(GraphicViewTest, HideQueuesNothingAndKeepsThePicture)
{
    showSmall();
    const QByteArray g = gradient();
    view->getImage(&g);
    shown();
    view->hideWindow();
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(window->isVisible());
    // Only a close by the user is reported; hiding at the client's request queues nothing.
    EXPECT_FALSE(view->getNextEvent());
    showSmall();
    EXPECT_TRUE(window->isVisible());
    expectPixels(shown(), gradientPixel);  // no white fill after a hide
}

TEST_F(GraphicViewTest, UserCloseQueuesOneEventDropsThePendingPictureAndStartsWhite)
{
    showSmall();
    const QByteArray g = gradient();
    view->getImage(&g);
    shown();
    const QByteArray red = solid(4 * kW * kH, qRgb(255, 0, 0));
    // Left unpainted on purpose, so that the close finds a picture pending.
    view->getImage(&red);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(view->hasPendingPicture());
    EXPECT_FALSE(view->graphicContextInitialized());
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (TWEvent{WINDOWCLOSED, 0, 0, 0}));
    showSmall();
    // White shows that neither the painted gradient nor the pending red survived the close, in
    // contrast to a hide.
    expectPixels(shown(), [](int, int) { return qRgb(255, 255, 255); });
    // The window was not deleted by the close, and closing it again while
    // shown queues again.
    window->close();
    EXPECT_EQ(drain().size(), 1u);
}

TEST_F(GraphicViewTest, PrimaryButtonEventsInViewCoordinates)
{
    showSmall();
    const int h = view->height();
    mouse(QEvent::MouseButtonPress, QPointF(0, h - 1), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(3, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(-5, h + 9), Qt::NoButton, Qt::LeftButton);
    // With a height of 4, y becomes 3 minus the truncated position: 3.7 is cut to 3 and gives 0.
    mouse(QEvent::MouseMove, QPointF(-0.7, h - 0.3), Qt::NoButton, Qt::LeftButton);
    // Positions outside the view are passed on without clamping: x is 28, and y is 3 - (-3) = 6,
    // which is h + 2.
    mouse(QEvent::MouseButtonRelease, QPointF(kW + 20, -3), Qt::LeftButton, Qt::NoButton);
    // Queue nothing: moves without a button, other buttons, drags with them.
    mouse(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPointF(2, 2), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, QPointF(3, 3), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::RightButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPointF(2, 2), Qt::MiddleButton, Qt::MiddleButton);

    const std::vector<TWEvent> expected = {
        {MOUSEDOWN, 0, 0, 0},
        {MOUSEMOVE, 3, h - 1, 0},
        {MOUSEMOVE, -5, -10, 0},
        {MOUSEMOVE, 0, 0, 0},  // -0.7 is cut to 0, not -1
        {MOUSEUP, kW + 20, h + 2, 0},
    };
    EXPECT_EQ(drain(), expected);
    EXPECT_FALSE(view->getNextEvent());
}

TEST_F(GraphicViewTest, KeysQueueTheirFirstUnitWithTheMousePosition)
{
    showSmall();
    QCursor::setPos(view->mapToGlobal(QPoint(-10, 1)));
    // Read back instead of assumed, because the platform may not put the cursor where it was asked
    // to. The expected coordinates then hold wherever it is.
    const QPoint at = view->mapFromGlobal(QCursor::pos());
    const qint64 x = at.x();
    const qint64 y = view->height() - 1 - at.y();
    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_Eacute, QStringLiteral("é"));
    key(Qt::Key_Tab, QStringLiteral("\t"));
    // A character outside the basic plane takes two UTF-16 units, D83D and DE00. One event is
    // queued, carrying only the first.
    key(Qt::Key_unknown, QString::fromUtf8("\xF0\x9F\x98\x80"));  // U+1F600: its high surrogate
    key(Qt::Key_Shift, QString());                                  // types nothing
    key(Qt::Key_Left, QString());

    const std::vector<TWEvent> expected = {
        {KEYDOWN, x, y, 'a'},
        {KEYDOWN, x, y, 233},
        {KEYDOWN, x, y, 9},
        {KEYDOWN, x, y, 0xD83D},
    };
    EXPECT_EQ(drain(), expected);
}

TEST_F(GraphicViewTest, QueueIsFirstInFirstOutAndBounded)
{
    showSmall();
    const qsizetype extra = 5;
    for (qsizetype i = 0; i < TWGraphicView::kMaxQueuedEvents + extra; ++i)
        mouse(QEvent::MouseMove, QPointF(qreal(i % 1000), 0), Qt::NoButton, Qt::LeftButton);
    // The queue stays at its limit, and each further event pushes out the oldest one.
    EXPECT_EQ(view->queuedEventCount(), TWGraphicView::kMaxQueuedEvents);
    const auto events = drain();
    ASSERT_EQ(qsizetype(events.size()), TWGraphicView::kMaxQueuedEvents);
    // Events 0 to 4 were pushed out, so the front is the move to x = 5. The last move sent is
    // still at the back.
    EXPECT_EQ(events.front().mouse_x, extra);  // the oldest went first
    EXPECT_EQ(events.back().mouse_x, (TWGraphicView::kMaxQueuedEvents + extra - 1) % 1000);
    EXPECT_FALSE(view->getNextEvent());
}

TEST_F(GraphicViewTest, ClosingTheWindowNeverQuitsTheApplication)
{
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    // A close must only hide the window, since the view and its window are used again when the
    // client next sets a frame.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(GraphicViewTest, ReleasingTheWindowDeletesItWithTheView)
{
    QPointer<TWGraphicView> guard(view);
    showSmall();
    view->releaseWindow();
    // Hidden at once, while the deletion itself is still to come, so the window pointer is valid
    // here.
    EXPECT_FALSE(window->isVisible());
    // Deleted by the event loop; tests run none, so deliver the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The view goes with its window, so the fixture's plain view pointer must not be used from
    // here on.
    EXPECT_TRUE(guard.isNull());
}
