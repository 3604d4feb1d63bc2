// A window frame stored in the settings is restored only inside the screen:
// huge, far-off, tiny or corrupt frames all give a window the user can see
// and reach.

#include "document_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

namespace {

using DocumentFrame = DocumentTest;

void storeFrame(const QByteArray& geometry)
{
    // This is a per-user ini file outside the fixture's temporary directory, so its contents
    // outlast the test. sync() writes the value out before the next window is created.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                    QStringLiteral("WindowFrames"));
    store.setValue(QStringLiteral("DocumentWindow"), geometry);
    store.sync();
}

QByteArray frameOf(const QRect& r)
{
    // The widget is never shown; it only yields bytes in Qt's own geometry format, which the
    // truncated case then cuts to 20.
    QWidget w;
    w.setGeometry(r);
    return w.saveGeometry();
}

TEST_F(DocumentFrame, AStoredFrameIsClampedToTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QByteArray stored;
    } cases[] = {
        {"huge", frameOf(QRect(0, 0, 100000, 100000))},
        {"far off", frameOf(QRect(-50000, 70000, 400, 300))},
        {"tiny", frameOf(QRect(10, 10, 1, 1))},
        {"corrupt", QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00garbage", 15)},
        {"truncated", frameOf(QRect(0, 0, 100000, 100000)).left(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeFrame(c.stored);
        TWDocument* d = newDocument();
        ASSERT_TRUE(d);
        QWidget* w = d->window();
        w->show();
        // Frame margins are only dependable once the window is on screen, so frameGeometry() is
        // read after exposure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        // The 400 by 300 minimum gives way on smaller screens: with 800 by 250 available, 400 by
        // 250 is enough.
        EXPECT_GE(w->width(), std::min(400, screen.width()));
        EXPECT_GE(w->height(), std::min(300, screen.height()));
        // It paints.
        EXPECT_FALSE(w->grab().isNull());
        controller.closeAllDocuments();
    }
    // An empty value replaces the last bad frame, so later windows do not pick it up.
    storeFrame(QByteArray());
}

} // namespace
