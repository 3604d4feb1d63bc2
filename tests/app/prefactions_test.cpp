// The preferences window's actions: live colours and their notifications,
// the changes passed on to the current document, the save question, the
// quit check and the closing of the window.

#include "app_fixture.h"

#include "core/tokens.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using PrefActions = AppTest;

// Runs every well through the same steps. Tags 0 and 1 both belong to the input group, 2 to the
// output group, and 3 to 9 to the syntax group. Each change must reach its own key, send exactly
// one notification and raise only its group's flag.
TEST_F(PrefActions, EachWellChangesItsColourAndTellsItsGroup)
{
    TWPrefController* prefs = showPreferences();
    const QString input = tw::VRNInputColorChanged, output = tw::VRNOutputColorChanged,
                  syntax = tw::VRNSyntaxColorsChanged;
    const struct {
        int tag;
        const QString* key;
        QString notification;
    } cases[] = {
        {0, &VRNInputColorKey, input},     {1, &VRNInputBufferColorKey, input}, {2, &VRNOutputColorKey, output},
        {3, &VRNNumberColorKey, syntax},   {4, &VRNKeywordColorKey, syntax},    {5, &VRNDelimiterColorKey, syntax},
        {6, &VRNOperatorColorKey, syntax}, {7, &VRNStringColorKey, syntax},     {8, &VRNCommentColorKey, syntax},
        {9, &VRNMatchColorKey, syntax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Closing and reopening makes each case start with the three flags down. The record is
        // emptied only afterwards, so that notifications sent by the closing are not counted.
        prefs->closePanel();
        showPreferences();
        posted.clear();
        // The red part depends on the tag, from 0 up to 180 for tag 9, so a colour left by an
        // earlier case cannot pass for this one.
        const QColor colour(c.tag * 20, 7, 200);
        prefs->colorWell(c.tag)->setColor(colour);
        // Setting the well's colour from code does not run its action, so the test calls the
        // action itself. Were both to run it, two notifications would be recorded.
        prefs->changeColors(prefs->colorWell(c.tag));
        EXPECT_EQ(defaultsDictionary.value(*c.key), QVariant(colour));
        EXPECT_EQ(posted, QStringList{c.notification});
        EXPECT_EQ(prefs->inputColorChanged(), c.notification == input);
        EXPECT_EQ(prefs->outputColorChanged(), c.notification == output);
        EXPECT_EQ(prefs->syntaxColorsChanged(), c.notification == syntax);
    }
}

// A click on a well makes the shared colour panel serve it; what the user
// picks there is the well's colour at once.
TEST_F(PrefActions, TheSharedPanelServesTheWellLastClicked)
{
    TWDocument* d = newDocument();
    TWPrefController* prefs = showPreferences();
    QColorDialog* panel = tw::ColorWell::sharedPanel();
    prefs->colorWell(4)->click();
    EXPECT_TRUE(panel->isVisible());
    // Compared as 8-bit RGB, since QColor's own equality also looks at the colour model and at
    // finer component values.
    EXPECT_EQ(panel->currentColor().rgb(), prefs->colorWell(4)->color().rgb());
    // There is one panel for all wells, so activating this one must release the other; otherwise
    // the next pick would change both.
    prefs->colorWell(2)->click();
    EXPECT_TRUE(prefs->colorWell(2)->isActive());
    EXPECT_FALSE(prefs->colorWell(4)->isActive());
    posted.clear();
    // Stands for the user's pick. Here the test does not call changeColors: the panel must reach
    // the well, and the well its action.
    panel->setCurrentColor(QColor(12, 34, 56));
    EXPECT_EQ(prefs->colorWell(2)->color(), QColor(12, 34, 56));
    EXPECT_EQ(defaultsDictionary.value(VRNOutputColorKey), QVariant(QColor(12, 34, 56)));
    EXPECT_EQ(posted, QStringList{tw::VRNOutputColorChanged});
    EXPECT_NE(prefs->colorWell(4)->color(), QColor(12, 34, 56));
    // Closing the window closes the panel; the well no longer listens.
    prefs->cancel(nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(prefs->colorWell(2)->isActive());
    posted.clear();
    // The panel object outlives the window and can still change colour. A well that had stayed
    // connected would post a notification here.
    panel->setCurrentColor(QColor(1, 1, 1));
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(d);
}

TEST_F(PrefActions, MatchWellRebuildsTheSyntaxColourTable)
{
    TWPrefController* prefs = showPreferences();
    // Put straight into the dictionary, without a notification. The number colour then turns up in
    // the table although the match well was the one that acted, which shows that the whole table
    // is rebuilt and not just one entry.
    defaultsDictionary.insert(VRNNumberColorKey, QColor(3, 4, 5));
    prefs->changeColors(prefs->colorWell(9));
    EXPECT_EQ(tabColors[INTEGER], QColor(3, 4, 5));
}

TEST_F(PrefActions, AWellOutsideTheTenTagsChangesNothing)
{
    TWPrefController* prefs = showPreferences();
    const SettingsDictionary before = defaultsDictionary;
    // Valid tags run from 0 to 9: one value lies just below, one just above and one far above.
    for (int tag : {-1, 10, 1000}) {
        tw::ColorWell stray(tag);
        stray.setColor(QColor(1, 2, 3));
        prefs->changeColors(&stray);
    }
    EXPECT_EQ(defaultsDictionary, before);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(prefs->inputColorChanged() || prefs->outputColorChanged() || prefs->syntaxColorsChanged());
}

// Cancel drops the edit, tells the panes again, and the panes of a document
// show the stored colour once more.
TEST_F(PrefActions, CancelBringsBackTheStoredColours)
{
    TWDocument* d = newDocument();
    TWPrefController* prefs = showPreferences();
    // Read before the edits, since changing a colour overwrites this very dictionary entry.
    const QColor storedInput = defaultsDictionary.value(VRNInputColorKey).value<QColor>();
    prefs->colorWell(0)->setColor(QColor(255, 0, 255));
    prefs->changeColors(prefs->colorWell(0));
    prefs->colorWell(1)->setColor(QColor(0, 255, 255));
    prefs->changeColors(prefs->colorWell(1));
    EXPECT_EQ(posted, (QStringList{tw::VRNInputColorChanged, tw::VRNInputColorChanged}));
    ASSERT_TRUE(d->inputView());
    // The document's pane shows the new colour while the window is still open, before anything is
    // saved.
    EXPECT_EQ(d->inputView()->inputColor(), QColor(255, 0, 255));
    posted.clear();
    prefs->cancel(nullptr);
    // Two wells were edited and two notifications sent, but both belong to the input group, so
    // Cancel announces that group once.
    EXPECT_EQ(posted, QStringList{tw::VRNInputColorChanged});
    EXPECT_EQ(defaultsDictionary.value(VRNInputColorKey), QVariant(storedInput));
    EXPECT_EQ(d->inputView()->inputColor(), storedInput);
    EXPECT_FALSE(prefs->inputColorChanged());
    EXPECT_FALSE(prefPaneIsOpen);
    EXPECT_FALSE(prefs->window()->isVisible());
}

// The window's own close box is Cancel.
TEST_F(PrefActions, CloseBoxActsAsCancel)
{
    TWPrefController* prefs = showPreferences();
    prefs->colorWell(3)->setColor(QColor(9, 9, 9));
    prefs->changeColors(prefs->colorWell(3));
    // Shown directly, without a click on a well, so that its disappearance can come only from
    // closing the window.
    tw::ColorWell::sharedPanel()->show();
    posted.clear();
    prefs->window()->close();
    EXPECT_FALSE(prefPaneIsOpen);
    EXPECT_EQ(posted, QStringList{tw::VRNSyntaxColorsChanged});
    EXPECT_NE(defaultsDictionary.value(VRNNumberColorKey), QVariant(QColor(9, 9, 9)));
    EXPECT_FALSE(tw::ColorWell::sharedPanel()->isVisible());
    // New documents no longer copy the hidden window.
    prefs->spaceStepper()->blockSignals(true);
    prefs->spaceStepper()->setValue(11);
    prefs->spaceStepper()->blockSignals(false);
    TWDocument* d = newDocument();
    EXPECT_EQ(readInt(d->docDictionary(), VRNSpaceCountKey), 2);
    EXPECT_TRUE(d->docDictionary().contains(VRNNumberColorKey));
}

TEST_F(PrefActions, ForwardingWithoutADocumentKeepsTheValuesInTheWindow)
{
    TWPrefController* prefs = showPreferences();
    ASSERT_FALSE(controller.currentDocument());
    QSpinBox sender;
    // The range reaches below the smallest font size, so the limit tested next comes from the
    // controller and not from the spin box.
    sender.setRange(0, 100);
    sender.setValue(3);
    prefs->changeInputFontSize(&sender);
    // The size is raised from 3 to 5, and the corrected value is written back into the sender as
    // well as into the field. The output size below does the same with 4.
    EXPECT_EQ(sender.value(), 5);
    EXPECT_EQ(prefs->inputFontSizeField()->text(), QStringLiteral("5"));
    sender.setValue(4);
    prefs->changeOutputFontSize(&sender);
    EXPECT_EQ(sender.value(), 5);
    EXPECT_EQ(prefs->outputFontSizeField()->text(), QStringLiteral("5"));
    // A size above the minimum passes unchanged.
    sender.setValue(40);
    prefs->changeOutputFontSize(&sender);
    EXPECT_EQ(prefs->outputFontSizeField()->text(), QStringLiteral("40"));
    // The minimum of 5 is for font sizes only: a tab size of 0 is kept.
    sender.setValue(0);
    prefs->changeTabSize(&sender);
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("0"));
    // Pop-ups and check boxes have nothing to reach.
    prefs->outputModeButton()->setCurrentIndex(2);
    prefs->changeOutputMode(prefs->outputModeButton());
    prefs->inputWrapButton()->click();
    EXPECT_TRUE(prefs->inputWrapButton()->isChecked());
}

TEST_F(PrefActions, ForwardingReachesTheCurrentDocument)
{
    TWDocument* d = newDocument();
    TWPrefController* prefs = showPreferences();
    ASSERT_EQ(controller.currentDocument(), d);
    prefs->inputFontSizeStepper()->setValue(15);  // as the user's step
    EXPECT_EQ(readInt(d->docDictionary(), VRNInputFontSizeKey), 15);
    EXPECT_EQ(prefs->inputFontSizeField()->text(), QStringLiteral("15"));
    prefs->outputFontSizeStepper()->setValue(8);
    EXPECT_EQ(readInt(d->docDictionary(), VRNOutputFontSizeKey), 8);
    prefs->spaceStepper()->setValue(5);
    EXPECT_EQ(readInt(d->docDictionary(), VRNSpaceCountKey), 5);
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("5"));
    prefs->outputModeButton()->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for an index set from code, so the
    // action is called by hand.
    prefs->changeOutputMode(prefs->outputModeButton());
    EXPECT_EQ(readInt(d->docDictionary(), VRNOutputModeKey), 2);
    // The document's own pop-up must follow too, not just its dictionary.
    EXPECT_EQ(d->outputModeButton()->currentIndex(), 2);
    prefs->preferredEncodingButton()->setCurrentIndex(2);
    prefs->changePreferredEncoding(prefs->preferredEncodingButton());
    EXPECT_EQ(readString(d->docDictionary(), VRNPreferredEncodingKey), QStringLiteral("unix"));

    // The check boxes and the matrix reach the document's own actions.
    prefs->inputWrapButton()->click();
    EXPECT_EQ(readInt(d->docDictionary(), VRNInputWrappingKey), 1);
    EXPECT_TRUE(d->wrapInputButton()->isChecked());
    prefs->outlet<QCheckBox>("ocamlIndenterButton")->click();
    EXPECT_TRUE(readFlag(d->docDictionary(), VRNOCamlIndenterKey));
    prefs->toplevelMatrix()->button(1)->click();
    EXPECT_EQ(readInt(d->docDictionary(), VRNToplevelKey), 1);
    // Compared with the value before the click, so the test holds whichever way the split starts.
    const bool split = readFlag(d->docDictionary(), VRNSplitHorizontallyKey);
    prefs->splitHorizontallyButton()->click();
    EXPECT_NE(readFlag(d->docDictionary(), VRNSplitHorizontallyKey), split);
    // Nothing of this is stored for the next start.
    EXPECT_EQ(stored(VRNToplevelKey), QVariant(qint64(0)));
}

// --- Saving and quitting -----------------------------------------------------

TEST_F(PrefActions, SaveAndDontSave)
{
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save);
        TWPrefController* prefs = showPreferences();
        // Read anew in each pass, because the first one changes it. Starting from 2, Save stores
        // 3; the second pass then sets 4, and refusing it leaves 3.
        const qint64 before = stored(VRNSpaceCountKey).toLongLong();
        prefs->spaceStepper()->setValue(int(before) + 1);
        dialogs.queueSavePreferences(save);
        prefs->savePreferences(prefs->outlet<QObject>("saveButton"));
        // The question does not block: savePreferences returns while it is still open, and the
        // queued answer arrives through the event loop.
        EXPECT_TRUE(prefs->saveQuestionShowing());
        ASSERT_TRUE(twtest::waitUntil([&] { return !prefs->saveQuestionShowing(); }));
        EXPECT_EQ(stored(VRNSpaceCountKey).toLongLong(), save ? before + 1 : before);
        EXPECT_FALSE(prefs->window()->isVisible());
        EXPECT_FALSE(prefPaneIsOpen);
        // The question came from the Save button, so neither answer may end the application.
        EXPECT_EQ(quits, 0);
    }
    EXPECT_EQ(dialogs.asked, (QStringList{QStringLiteral("savePreferences"), QStringLiteral("savePreferences")}));
}

TEST_F(PrefActions, ASettingsFileThatCannotBeWrittenIsReported)
{
    // A folder that cannot be made, whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set before the window opens. The folder would have to be made inside a plain file, which no
    // permission allows.
    tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("plain-file/sub/settings.ini")));
    TWPrefController* prefs = showPreferences();
    dialogs.queueSavePreferences(true);
    // Quitting with the window open asks the save question first. The queued answer is to save,
    // and that is what fails here.
    controller.terminate(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return !dialogs.errors.isEmpty(); }));
    EXPECT_TRUE(dialogs.errors.first().contains(QStringLiteral("could not be saved")));
    // Gives a quit that was posted by mistake the time to arrive before the count is checked.
    settle();
    // The quit waits for the user, who now knows.
    EXPECT_EQ(quits, 0);
    // The pending quit is dropped, so a later answer to the question does not end the application
    // by surprise.
    EXPECT_FALSE(prefs->terminateNow());
}

// The quit check, as a table of what the window was doing.
TEST_F(PrefActions, QuitSequence)
{
    enum class Window { NeverShown, Visible, ShownThenClosed };
    // Each row gives the state of the window, the answer to the question, and whether the question
    // is to be asked at all. Where it is not asked, save is false and the stored value must stay
    // as it was.
    const struct {
        const char* name;
        Window window;
        bool save;
        bool asks;
    } cases[] = {
        {"never shown", Window::NeverShown, false, false},
        {"visible, Save", Window::Visible, true, true},
        {"visible, Dont Save", Window::Visible, false, true},
        {"shown then closed", Window::ShownThenClosed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an application whose window has not been shown yet, so the fixture is
        // taken down and set up again by hand.
        TearDown();
        // The store leaves settings.ini before the file is removed. SetUp then points it back, and
        // the row starts without values saved by the row before.
        tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("between.ini")));
        QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
        SetUp();
        // These members belong to the test object, and neither TearDown nor SetUp resets them.
        dialogs.asked.clear();
        quits = 0;
        if (c.window != Window::NeverShown) {
            TWPrefController* prefs = showPreferences();
            // Differs from the starting value 2, so the stored number tells whether the window's
            // values were saved.
            prefs->spaceStepper()->setValue(13);
            if (c.window == Window::ShownThenClosed)
                prefs->cancel(nullptr);
        }
        if (c.asks)
            dialogs.queueSavePreferences(c.save);
        // False holds the quit back while the question is open; true lets it go on at once.
        EXPECT_EQ(app->applicationShouldTerminate(), !c.asks);
        if (c.asks) {
            // The quit is remembered while the question is open and forgotten once the answer has
            // carried it out.
            EXPECT_TRUE(app->preferenceController()->terminateNow());
            ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
            EXPECT_FALSE(app->preferenceController()->terminateNow());
        } else {
            // Here applicationShouldTerminate only gave its consent and started nothing, so the
            // quit itself has to be requested.
            controller.terminate(nullptr);
            ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
        }
        EXPECT_EQ(dialogs.asked.count(QStringLiteral("savePreferences")), c.asks ? 1 : 0);
        EXPECT_EQ(stored(VRNSpaceCountKey).toLongLong(), c.save ? 13 : 2);
        EXPECT_FALSE(prefPaneIsOpen);
        // A second quit might still be on its way; after these rounds the count must remain 1.
        settle();
        EXPECT_EQ(quits, 1);
    }
}

// A quit the documents' review then stopped leaves no quit behind for the
// next answer to the question.
TEST_F(PrefActions, AQuitThatDidNotHappenIsForgotten)
{
    TWDocument* d = newDocument();
    // Unsaved text makes the quit go on to ask about the document after the preferences question.
    d->inputView()->insertPlainText(QStringLiteral("let x = 1;;"));
    ASSERT_TRUE(d->isDocumentEdited());
    TWPrefController* prefs = showPreferences();
    // Both answers are queued before the quit starts. The preferences question comes first and
    // lets the quit continue; the document's question then cancels it.
    dialogs.queueSavePreferences(false);
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Cancel);
    controller.terminate(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.contains(QStringLiteral("saveChanges")); }));
    settle();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(prefs->terminateNow());

    showPreferences();
    dialogs.queueSavePreferences(false);
    // Asked from the Save button this time, not by a quit. Had the cancelled quit been remembered,
    // this answer would set it off again.
    prefs->savePreferences(prefs->outlet<QObject>("saveButton"));
    ASSERT_TRUE(twtest::waitUntil([&] { return !prefs->saveQuestionShowing(); }));
    settle();
    EXPECT_EQ(quits, 0);
    // Still the one question from the first attempt, so the second answer did not start another
    // round over the documents.
    EXPECT_EQ(dialogs.asked.count(QStringLiteral("saveChanges")), 1);
}

// A second quit, or Save, while the question shows is answered by it.
TEST_F(PrefActions, OneQuestionAnswersEveryRequestMadeWhileItShows)
{
    TWPrefController* prefs = showPreferences();
    // One answer is queued for four requests: Save, two quits and Save again.
    dialogs.queueSavePreferences(true);
    prefs->savePreferences(prefs->outlet<QObject>("saveButton"));
    controller.terminate(nullptr);
    controller.terminate(nullptr);
    prefs->savePreferences(prefs->outlet<QObject>("saveButton"));
    // Checked before the event loop runs, while the question is still open: the later requests
    // joined it and opened no question of their own.
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("savePreferences")});
    // The question was opened by Save, yet its answer also carries out the quit requested
    // meanwhile, and does so once for both requests.
    ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("savePreferences")});
    EXPECT_EQ(dialogs.unscripted, 0);
}

} // namespace
