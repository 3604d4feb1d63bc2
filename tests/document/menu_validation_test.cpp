// Menu validation: the document's commands follow its toolbar items, its
// input pane's selection and its settings, and the state reaches the menus
// as it changes, not only when a menu opens, so that shortcuts obey it. The
// menu items are read as they stand; nothing here asks for validation.

#include "document_fixture.h"

#include "platform/base/localized.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

class MenuValidation : public DocumentTest {
protected:
    // Looks the item up by object name, not by its visible text. The name stays the same when a
    // title changes, so "Hide Toolbar" still finds the item after it reads "Show Toolbar".
    static QAction* item(TWDocument* d, const char* name)
    {
        auto* action = d->window()->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(action) << name;
        return action;
    }
    // The anchor goes to from and the caret to to; equal positions give a bare caret with no
    // selection.
    static void placeSelection(TWDocument* d, int from, int to)
    {
        QTextCursor cursor(d->inputView()->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // textCursor objects are detached copies, so the view's selection changes only here.
        d->inputView()->setTextCursor(cursor);
    }
};

TEST_F(MenuValidation, CommandsFollowTheToplevelAsTheToolbarItemsDo)
{
    TWDocument* d = newDocument();
    // The enabled arrays below use this order. A name added without a new column in each row would
    // be expected disabled, because the missing bools are initialized to false.
    const char* const items[] = {"Interrupt", "Stop", "Clear Output", "Send", "Indent", "Save", "Revert to Saved"};
    struct State {
        const char* name;
        std::function<void()> enter;
        bool enabled[std::size(items)];
    };
    // The rows are successive steps of one session, not independent cases. Each enter acts on what
    // the row before it left: "cleared" can show Clear Output going off only because "stopped"
    // turned it on. Keep them in order.
    const State states[] = {
        // Untitled: nothing to revert to.
        {"just opened", [] {}, {false, false, false, true, true, true, false}},
        {"started", [&] { d->startProcess(); }, {true, true, false, true, true, true, false}},
        {"stopped", [&] { d->stopProcess(nullptr); }, {false, false, true, true, true, true, false}},
        {"cleared", [&] { d->clearOutputView(nullptr); }, {false, false, false, true, true, true, false}},
        {"started again", [&] { d->startProcess(); }, {true, true, false, true, true, true, false}},
    };
    for (const State& s : states) {
        s.enter();
        for (size_t i = 0; i < std::size(items); ++i) {
            // Read straight after the step, with no menu opened, so it passes only if the change
            // was pushed to the action.
            EXPECT_EQ(item(d, items[i])->isEnabled(), s.enabled[i]) << s.name << ": " << items[i];
            // What the menu shows when it opens agrees with what was pushed.
            EXPECT_EQ(d->validateMenuItem(item(d, items[i])), s.enabled[i]) << s.name << ": " << items[i];
        }
    }
    // The last row leaves the toplevel running, so it is stopped before the test ends.
    d->stopProcess(nullptr);
}

TEST_F(MenuValidation, RevertAndVersionsWaitForAFile)
{
    TWDocument* untitled = newDocument();
    for (const char* name : {"Revert to Saved", "Browse Versions"}) {
        EXPECT_FALSE(item(untitled, name)->isEnabled()) << name;
        EXPECT_FALSE(untitled->validateMenuItem(item(untitled, name))) << name;
    }
    // Saved under a name, it has one: the menus follow without being opened.
    ASSERT_TRUE(saveAs(untitled, dir.filePath(QStringLiteral("named.ml"))));
    // One document got its file by being saved and the other by being opened; both ways must
    // enable the two items.
    TWDocument* opened = open(file(QStringLiteral("opened.ml"), "let a = 1;;\n"));
    for (TWDocument* d : {untitled, opened})
        for (const char* name : {"Revert to Saved", "Browse Versions"})
            EXPECT_TRUE(item(d, name)->isEnabled()) << name;
}

TEST_F(MenuValidation, AToolbarItemThatWasNeverMadeDisablesItsCommand)
{
    TWDocument* d = newDocument();
    // With the button gone, validation has to answer false for Stop, while Clear Output still
    // follows its own button.
    delete d->stopButton();
    EXPECT_FALSE(d->validateMenuItem(item(d, "Stop")));
    EXPECT_TRUE(d->validateMenuItem(item(d, "Clear Output")) == d->clearButton()->isEnabled());
}

TEST_F(MenuValidation, SendSelectionWantsASelectionInTheInputBuffer)
{
    TWDocument* d = newDocument();
    // Shortcuts reach an action only when its window is active, so the test stops here if
    // activation fails; otherwise the key checks would mean nothing.
    d->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d->window()));
    d->inputView()->setFocus();
    const QString text = QStringLiteral("let a = 1;;\nlet b = a");
    d->inputView()->setPlainText(text);
    // The first phrase and its line feed take 12 characters, so buffer is 12 and the enabled case
    // selects 12 to 17, which is "let b".
    const int buffer = int(text.indexOf(QStringLiteral("let b")));
    QAction* sendSelection = item(d, "Send selection");
    // A disabled action doesn't emit triggered, so the count tells whether the shortcut got
    // through.
    QSignalSpy sent(sendSelection, &QAction::triggered);

    const struct {
        const char* name;
        int from, to;
        bool enabled;
    } cases[] = {
        {"caret in a finished phrase", 3, 3, false},
        {"selection in a finished phrase", 0, 5, false},
        {"caret in the input buffer", buffer + 2, buffer + 2, false},
        {"selection in the input buffer", buffer, buffer + 5, true},
        {"caret back in a finished phrase", 2, 2, false},
    };
    // The order matters for the last case: it follows the enabled one, so it shows the command
    // being switched off again.
    for (const auto& c : cases) {
        placeSelection(d, c.from, c.to);
        EXPECT_EQ(sendSelection->isEnabled(), c.enabled) << c.name;
        // Its shortcut does exactly what the command would.
        sent.clear();
        QTest::keySequence(d->inputView(), sendSelection->shortcut());
        EXPECT_EQ(sent.count(), c.enabled ? 1 : 0) << c.name;
        // Disabled, the keys do nothing else either (no new line over the selection).
        EXPECT_EQ(d->inputView()->rawText(), text) << c.name;
    }

    // Typing at the end of the input buffer keeps it current too.
    placeSelection(d, buffer, int(text.size()));
    ASSERT_TRUE(sendSelection->isEnabled());
    // The selection is dropped first, so the typed ";;" is added after the text instead of
    // replacing it.
    placeSelection(d, int(text.size()), int(text.size()));
    QTest::keyClicks(d->inputView(), QStringLiteral(";;"));
    EXPECT_FALSE(sendSelection->isEnabled());
}

// The pane's own meaning of a key (Ctrl+K deletes to the end of the line)
// must not stand in for a disabled command that has it as its shortcut.
TEST_F(MenuValidation, TheKeysOfADisabledCommandDoNothingInThePanes)
{
    TWDocument* d = newDocument();
    d->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d->window()));
    d->inputView()->setFocus();
    const QString text = QStringLiteral("let a = 1;;");
    d->inputView()->setPlainText(text);
    // The caret sits before "a = 1;;", so a deletion to the end of the line would leave "let " and
    // the text comparison below would notice it.
    placeSelection(d, 4, 4);
    QAction* clear = item(d, "Clear Output");
    // The key presses prove nothing unless the command starts out disabled.
    ASSERT_FALSE(clear->isEnabled());
    QSignalSpy cleared(clear, &QAction::triggered);
    for (const char* name : {"Clear Output", "Interrupt", "Stop", "Send selection"})
        QTest::keySequence(d->inputView(), item(d, name)->shortcut());
    EXPECT_EQ(d->inputView()->rawText(), text);
    EXPECT_EQ(cleared.count(), 0);

    // Enabled, the shortcut runs the command.
    d->clearButton()->setEnabled(true);
    // Some output has to be there first, or the empty pane checked below wouldn't show that the
    // command ran.
    d->outputView()->appendAnswer(QStringLiteral("old"));
    QTest::keySequence(d->inputView(), clear->shortcut());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(d->outputView()->rawText().isEmpty());
    // The shortcut is consumed by the command, so the pane's own meaning of the key still doesn't
    // apply.
    EXPECT_EQ(d->inputView()->rawText(), text);
}

TEST_F(MenuValidation, TwoWayCommandsOfferTheirNextEffectPerDocument)
{
    TWDocument* a = newDocument();
    TWDocument* b = newDocument();
    // item is the lookup name, now the title at the start and next the title after one trigger.
    // The last two go through tw::localized before they are compared.
    const struct {
        const char* item;
        const char* now;
        const char* next;
    } pairs[] = {
        {"Split Horizontally", "Split Horizontally", "Split Vertically"},
        {"Hide Toolbar", "Hide Toolbar", "Show Toolbar"},
        {"Hide Status Bar", "Hide Status Bar", "Show Status Bar"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.item);
        const QString now = tw::localized(QString::fromLatin1(p.now));
        const QString next = tw::localized(QString::fromLatin1(p.next));
        QAction* mine = item(a, p.item);
        QAction* theirs = item(b, p.item);
        EXPECT_EQ(mine->text(), now);
        // Only the first document is triggered; the second must keep its title, which shows that
        // the state belongs to each document.
        mine->trigger();
        EXPECT_EQ(mine->text(), next);
        EXPECT_EQ(theirs->text(), now);
        EXPECT_TRUE(mine->isEnabled());
        // The other document's window becoming current does not change it.
        b->window()->activateWindow();
        // Lets the pending activation events be delivered, so a title update caused by the window
        // change would show in the checks that follow.
        QCoreApplication::processEvents();
        EXPECT_EQ(theirs->text(), now);
        EXPECT_EQ(mine->text(), next);
        mine->trigger();
        EXPECT_EQ(mine->text(), now);
    }
    // The split was triggered twice, so the stored value is back at 0.
    EXPECT_EQ(readInt(a->docDictionary(), VRNSplitHorizontallyKey), 0);
}

TEST_F(MenuValidation, TitlesFollowSettingsChangedWithoutTheMenu)
{
    TWDocument* d = newDocument();
    QCheckBox preferencesBox;
    // The sender is a check box outside the menu, so the titles must follow the changed settings
    // rather than a click on the menu item. Each setting is toggled once, which leaves all three
    // titles at their second form.
    d->toggleSplitOrientation(&preferencesBox);
    d->showHideToolbar(&preferencesBox);
    d->showHideStatusBar(&preferencesBox);
    EXPECT_EQ(item(d, "Split Horizontally")->text(), tw::localized(QStringLiteral("Split Vertically")));
    EXPECT_EQ(item(d, "Hide Toolbar")->text(), tw::localized(QStringLiteral("Show Toolbar")));
    EXPECT_EQ(item(d, "Hide Status Bar")->text(), tw::localized(QStringLiteral("Show Status Bar")));
}

TEST_F(MenuValidation, SettingItemsAreCheckedByTheDocumentsSettings)
{
    // Written before newDocument so that the document starts with them. Output mode 2 is the one
    // that checks "Long output".
    setSetting(VRNOutputWrappingKey, true);
    setSetting(VRNOutputModeKey, qint64(2));
    TWDocument* d = newDocument();
    EXPECT_FALSE(item(d, "Wrap Input")->isChecked());
    EXPECT_TRUE(item(d, "Wrap Output")->isChecked());
    EXPECT_TRUE(item(d, "Long output")->isChecked());
    EXPECT_FALSE(item(d, "Short output")->isChecked());

    d->wrapInputButton()->click();
    EXPECT_TRUE(item(d, "Wrap Input")->isChecked());
    // setCurrentIndex doesn't emit activated, which Qt reserves for a user's choice, so the signal
    // is emitted by hand to act out picking the first entry. Index 0 corresponds to "Short
    // output", and choosing it must also uncheck "Long output".
    d->outputModeButton()->setCurrentIndex(0);
    emit d->outputModeButton()->activated(0);
    EXPECT_TRUE(item(d, "Short output")->isChecked());
    EXPECT_FALSE(item(d, "Long output")->isChecked());
    for (const char* name : {"Wrap Input", "Wrap Output", "Short output", "Increase Font Size", "Indent"})
        EXPECT_TRUE(item(d, name)->isEnabled()) << name;
}

} // namespace
