// The real dialogs: answers come back from the buttons, the save panel lends
// the accessory and gives it back, the frame is shared by document windows.

#include "platform/documentwindow.h"
#include "platform/qtdialogservice.h"
#include "support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the real Qt dialogs and checks the answers that come back through callbacks. A dialog
// test puts its question over a visible parent, polls the application's widgets until the dialog
// shows, clicks or accepts it as a user would, and then waits for the callback, since the answer
// may come after the click has returned. The finder below and the save question struct carry the
// first two steps for several tests. The closing tests need no dialog: one checks how file names
// get an extension, the other that two windows with one autosave name share a size.
template <typename T>
T* shownDialog()
{
    T* found = nullptr;
    // Polls for up to five seconds, because the dialog may show only once events have run. On a
    // timeout the result is null, so callers assert on it before use.
    twtest::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                found = d;
        // Looks through every widget when no window matched, which also finds a dialog shown as a
        // child of another widget.
        if (!found)
            for (QWidget* w : QApplication::allWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                    found = d;
        return found != nullptr;
    }, std::chrono::seconds(5));
    return found;
}

// A save panel for ".ml" files in `folder`, put up over `home`; `chosen` is
// its answer once `done`.
struct MlSaveQuestion {
    tw::SavePanel panel;
    bool done = false;
    QString chosen;

    // The callback writes into this object, so it must stay alive and in place until the answer
    // has come. Returns null if no panel appears.
    QFileDialog* ask(tw::QtDialogService& service, QWidget& home, const QString& folder)
    {
        panel.allowedFileTypes = {QStringLiteral("ml")};
        panel.directory = folder;
        service.chooseSaveLocation(&home, panel, [this](const QString& p) {
            chosen = p;
            done = true;
        });
        return shownDialog<QFileDialog>();
    }
};

TEST(QtDialogs, SaveChangesAnswersFollowTheButtons)
{
    tw::QtDialogService service;
    QWidget parent;
    parent.show();
    const struct {
        int button;  // 0 Save, 1 Don't Save, 2 Cancel
        tw::SaveChangesAnswer answer;
    } cases[] = {{0, tw::SaveChangesAnswer::Save}, {1, tw::SaveChangesAnswer::DontSave},
                 {2, tw::SaveChangesAnswer::Cancel}};
    for (const auto& c : cases) {
        // Empty until the callback runs, so a missing answer can't be mistaken for one of the
        // three.
        std::optional<tw::SaveChangesAnswer> got;
        service.askSaveChanges(&parent, QStringLiteral("a.ml"), [&](tw::SaveChangesAnswer a) { got = a; });
        QMessageBox* box = shownDialog<QMessageBox>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(box->text().contains(QStringLiteral("a.ml")));
        QAbstractButton* target = nullptr;
        // Buttons are picked by role, which keeps the test independent of their labels and order.
        for (QAbstractButton* b : box->buttons()) {
            const auto role = box->buttonRole(b);
            if ((c.button == 0 && role == QMessageBox::AcceptRole) || (c.button == 1 && role == QMessageBox::DestructiveRole)
                || (c.button == 2 && role == QMessageBox::RejectRole))
                target = b;
        }
        ASSERT_TRUE(target);
        target->click();
        ASSERT_TRUE(twtest::waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.answer);
    }
}

TEST(QtDialogs, SavePanelLendsTheAccessoryAndGivesItBack)
{
    tw::QtDialogService service;
    QWidget home;
    home.show();
    // Starts as a hidden child of the home widget; both facts are checked again once the panel has
    // closed.
    auto* popUp = new QComboBox(&home);
    popUp->addItems({QStringLiteral("mac"), QStringLiteral("win")});
    popUp->hide();
    tw::SavePanel panel;
    panel.allowedFileTypes = {QStringLiteral("oml"), QStringLiteral("ml")};
    panel.accessoryView = popUp;
    bool done = false;
    // A non-empty start value, so that an empty path at the end proves the callback delivered it.
    QString chosen = QStringLiteral("unset");
    service.chooseSaveLocation(&home, panel, [&](const QString& p) {
        chosen = p;
        done = true;
    });
    QFileDialog* dialog = shownDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isAncestorOf(popUp));
    // One filter for each allowed type, in the given order; the first type, "oml", is also the
    // default suffix.
    EXPECT_EQ(dialog->nameFilters().size(), 2);
    EXPECT_TRUE(dialog->nameFilters().first().contains(QStringLiteral("*.oml")));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("oml"));
    // Rejecting the panel answers with an empty path. By the time that answer arrives the
    // accessory must be back under its old parent and hidden.
    dialog->reject();
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(popUp->parentWidget(), &home);
    EXPECT_FALSE(popUp->isVisible());
}

TEST(QtDialogs, AddedExtensionNamingAnExistingFileIsAskedAbout)
{
    // The user types "notes.txt"; the panel adds ".ml", and "notes.txt.ml"
    // already exists: replacing it needs a yes, like any other replacement.
    QTemporaryDir dir;
    // An empty file will do, since only its existence matters.
    QFile existing(dir.filePath(QStringLiteral("notes.txt.ml")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    tw::QtDialogService service;
    QWidget home;
    home.show();
    // In this test a no ends the whole question with an empty path, so each round puts up a new
    // panel. A yes answers with the name that has the extension added.
    for (const bool replace : {false, true}) {
        MlSaveQuestion question;
        QFileDialog* dialog = question.ask(service, home, dir.path());
        ASSERT_TRUE(dialog);
        dialog->selectFile(dir.filePath(QStringLiteral("notes.txt")));
        // Invoked by name because accept is a protected slot of QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
        QMessageBox* box = shownDialog<QMessageBox>();
        ASSERT_TRUE(box);
        // The panel's answer must wait until the replacement question has been settled.
        EXPECT_FALSE(question.done);
        EXPECT_TRUE(box->text().contains(QStringLiteral("notes.txt.ml")));
        // With replace true the comparison picks the destructive button; with false it picks a
        // button of another role.
        for (QAbstractButton* b : box->buttons())
            if ((box->buttonRole(b) == QMessageBox::DestructiveRole) == replace)
                b->click();
        ASSERT_TRUE(twtest::waitUntil([&] { return question.done; }));
        EXPECT_EQ(question.chosen, replace ? dir.filePath(QStringLiteral("notes.txt.ml")) : QString());
    }
}

TEST(QtDialogs, ReplacingAnExistingFileIsAskedFromTheEventLoop)
{
    // Asked from a nested loop, the question would hold the panel's accept on
    // the stack while the application might end under it.
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("taken.ml"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    tw::QtDialogService service;
    QWidget home;
    home.show();
    MlSaveQuestion question;
    // One panel serves both rounds: keeping the file returns to it, and the second round accepts
    // it again.
    QFileDialog* dialog = question.ask(service, home, dir.path());
    ASSERT_TRUE(dialog);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        dialog->selectFile(existing);
        bool returned = false, nested = false;
        // A zero timer fires only when events are processed. If accept ran a nested loop, this
        // would fire before returned is set, record the fact and close the modal widget, so that
        // the test fails instead of hanging. Otherwise it fires later and does nothing.
        QTimer::singleShot(0, dialog, [&] {
            if (returned)
                return;
            nested = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        QMetaObject::invokeMethod(dialog, "accept");
        returned = true;
        EXPECT_FALSE(nested);
        QMessageBox* box = shownDialog<QMessageBox>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->text().contains(QStringLiteral("taken.ml")));
        for (QAbstractButton* b : box->buttons())
            if ((box->buttonRole(b) == QMessageBox::DestructiveRole) == replace)
                b->click();
        if (!replace) {
            // Back in the panel, which is still up.
            ASSERT_TRUE(twtest::waitUntil([&] { return !box->isVisible(); }));
            // The condition is never true, so this just runs events for 30 ms and gives an
            // unwanted answer time to arrive.
            twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
            EXPECT_FALSE(question.done);
            EXPECT_TRUE(dialog->isVisible());
        }
    }
    // Only the replace round answers the question, so the wait comes after the loop.
    ASSERT_TRUE(twtest::waitUntil([&] { return question.done; }));
    EXPECT_EQ(question.chosen, existing);
}

TEST(QtDialogs, VersionListShowsWholeLabelsAndAnswersWithTheRow)
{
    tw::QtDialogService service;
    QWidget parent;
    parent.show();
    const QStringList versions{QStringLiteral("Wednesday, 17 September 2025 23:59:59 Central European Summer Time  (1.2 MB)"),
                               QStringLiteral("Tuesday, 16 September 2025 08:00:00 Central European Summer Time  (14 bytes)")};
    // Starts at a number that is no row, so a change shows that the callback ran.
    int chosen = -2;
    service.chooseVersion(&parent, QStringLiteral("a.ml"), versions, [&](int i) { chosen = i; });
    QDialog* dialog = nullptr;
    QListWidget* list = nullptr;
    // The dialog is recognised by the list inside it, as a visible QDialog with a QListWidget.
    ASSERT_TRUE(twtest::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QListWidget*>()) {
                dialog = d;
                list = d->findChild<QListWidget*>();
            }
        return dialog != nullptr;
    }));
    // Pending layout and resize events have to run before the widths below mean anything.
    QCoreApplication::processEvents();
    // The first label is the longer one, so if it fits in the viewport the second does too.
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(versions.first()));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    list->setCurrentRow(1);
    dialog->accept();
    ASSERT_TRUE(twtest::waitUntil([&] { return chosen != -2; }));
    EXPECT_EQ(chosen, 1);
}

TEST(QtDialogs, ChosenNamesGetAnAllowedExtension)
{
    // The order matters: a name without an extension gets the first type. A listed extension is
    // matched without regard to case and left as typed, while an unlisted one such as ".txt" stays
    // in the name and the preferred type is added after it. With no types the name is unchanged.
    const QStringList types{QStringLiteral("oml"), QStringLiteral("ml")};
    EXPECT_EQ(tw::withAllowedExtension(QStringLiteral("/t/a"), types), QStringLiteral("/t/a.oml"));
    EXPECT_EQ(tw::withAllowedExtension(QStringLiteral("/t/a.ML"), types), QStringLiteral("/t/a.ML"));
    EXPECT_EQ(tw::withAllowedExtension(QStringLiteral("/t/a.txt"), types, QStringLiteral("ml")),
              QStringLiteral("/t/a.txt.ml"));
    EXPECT_EQ(tw::withAllowedExtension(QStringLiteral("/t/a"), {}), QStringLiteral("/t/a"));
}

TEST(DocumentWindowFrame, DocumentWindowsShareTheStoredFrame)
{
    tw::DocumentWindow first(nullptr);
    first.setFrameAutosaveName(QStringLiteral("SharedFrameTest"));
    first.show();
    first.resize(640, 420);
    // Lets the resize reach the first window before the second one asks for the stored frame.
    QCoreApplication::processEvents();
    tw::DocumentWindow second(nullptr);
    second.setFrameAutosaveName(QStringLiteral("SharedFrameTest"));
    EXPECT_EQ(second.size(), QSize(640, 420));
}

} // namespace
