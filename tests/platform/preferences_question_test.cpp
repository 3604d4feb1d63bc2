// The real "Really Save Preferences" sheet: window-modal on the preferences
// window, "Save" first, and the answer follows the button.

#include "platform/base/localized.h"
#include "platform/qtdialogservice.h"
#include "support/test_env.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The service does not hand out its box, so look through all widgets until a visible one turns up.
// Returns null after five seconds, which the caller must check. With several visible boxes the
// last one found wins, so an earlier box has to be gone first.
QMessageBox* shownBox()
{
    QMessageBox* found = nullptr;
    twtest::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QMessageBox*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    }, std::chrono::seconds(5));
    return found;
}

TEST(PreferencesQuestion, SaveOrDontSave)
{
    tw::QtDialogService service;
    QWidget parent;
    parent.show();
    for (const bool save : {true, false}) {
        // Empty means no answer yet, which a plain bool could not tell from the answer false.
        std::optional<bool> got;
        service.askSavePreferences(&parent, [&](bool s) { got = s; });
        QMessageBox* box = shownBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), &parent);
        EXPECT_EQ(box->text(), tw::localized(QStringLiteral("Really Save Preferences")));
        EXPECT_TRUE(box->informativeText().isEmpty());
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : buttons) {
            // Looking the button up by its localized text keeps the test independent of the
            // language and of the button order.
            const QString want = tw::localized(save ? QStringLiteral("Save") : QStringLiteral("Dont Save"));
            if (b->text() == want)
                target = b;
        }
        ASSERT_TRUE(target);
        target->click();
        ASSERT_TRUE(twtest::waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, save);
        ASSERT_TRUE(twtest::waitUntil([&] { return !box->isVisible(); }));
        // Deferred deletions are sent explicitly, as processEvents does not reliably deliver them
        // outside a running event loop; nothing awaiting deletion is then carried into the next
        // round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
