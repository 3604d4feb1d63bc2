// Quit chosen from a window's own File menu: the menu is still inside its
// click when the item fires and goes on using itself afterwards, so the
// window (and with it the menu bar) must outlive that click. Deleting it
// there corrupted the heap and the application crashed on the way out.

#include "document_fixture.h"

#include <QAction>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

using DocumentQuit = DocumentTest;

TEST_F(DocumentQuit, QuitFromAWindowsMenuKeepsThatWindowUntilTheClickIsOver)
{
    TWDocument* d = newDocument();
    ASSERT_TRUE(d);
    QPointer<QWidget> window(d->window());
    QAction* quit = d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    QPointer<QAction> item(quit);
    int quits = 0;
    controller.setQuitHandler([&] { ++quits; });

    // Inside a running event loop, as the application's own.
    bool aliveAfterTrigger = false;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        item->trigger();
        aliveAfterTrigger = window && item;
        loop.quit();
    });
    loop.exec();
    controller.setQuitHandler([] { QCoreApplication::quit(); });

    EXPECT_TRUE(aliveAfterTrigger) << "the window was deleted inside its own menu's click";
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    // And it does go, once the click is over.
    EXPECT_TRUE(twtest::waitUntil([&] { return window.isNull(); }));
}

} // namespace
