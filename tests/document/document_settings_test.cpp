// The view and document settings actions: what each does to the window,
// what it stores in the document's own settings, and what it shows in the
// preferences window's controls (a fake here, behind the same interface the
// preferences controller will implement).

#include "document_fixture.h"

#include "core/outputmodes.h"
#include "document/twpreferencecontrols.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <functional>
#include <map>

namespace {

using Control = TWPreferenceControls::Control;

// Records what the actions show, and carries one real check box wired the
// way the preferences window wires its controls: its action goes to the
// document when the user clicks it, never when code sets it.
class FakePreferences : public TWPreferenceControls {
public:
    // Every report is kept, even one that repeats the current value: the map holds the last value
    // and the counter how often the control was told. Of the controls, just the split one has a
    // real widget behind it.
    void showValue(Control control, int value) override
    {
        values[control] = value;
        ++shown[control];
        // setChecked emits toggled but not clicked, and the split test connects its action to
        // clicked. So a value shown here can't come back as a second flip.
        if (control == Control::splitHorizontallyButton)
            splitHorizontallyButton.setChecked(value != 0);
    }
    // An empty optional means the control has not been shown since the last forget(), which
    // differs from having been shown 0. EXPECT_FALSE on the result therefore passes just when
    // nothing was shown, as an optional holding 0 still tests true.
    std::optional<int> value(Control control) const
    {
        const auto it = values.find(control);
        return it == values.end() ? std::nullopt : std::optional<int>(it->second);
    }
    // Tells one report from two with the same value, which value() can't do.
    int timesShown(Control control) const
    {
        const auto it = shown.find(control);
        return it == shown.end() ? 0 : it->second;
    }
    // Drops the records between two steps of a test, so that an earlier report can't satisfy a
    // later expectation. The real check box keeps its state.
    void forget()
    {
        values.clear();
        shown.clear();
    }

    std::map<Control, int> values;
    std::map<Control, int> shown;
    QCheckBox splitHorizontallyButton;
};

class DocumentSettings : public DocumentTest {
protected:
    // The fake goes in after the base set-up, so reports made before that point are not recorded.
    void SetUp() override
    {
        DocumentTest::SetUp();
        TWPreferenceControls::setShared(&preferences);
    }
    void TearDown() override
    {
        // The shared pointer leads to a member of this fixture, which dies with the test, so it
        // must be cleared or the next test would start with a dangling one. It goes before the
        // base tear-down, which then finds no controls to show anything in.
        TWPreferenceControls::setShared(nullptr);
        DocumentTest::TearDown();
    }

    // Looks the item up by object name, not by its visible text, through the menu bar's whole
    // tree. A wrong name is recorded as a failure with that name, and null is returned.
    static QAction* menuItem(TWDocument* d, const char* name)
    {
        auto* item = d->window()->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item;
    }
    static qint64 stored(TWDocument* d, const QString& key) { return readInt(d->docDictionary(), key); }
    // No settings action is an edit of the document.
    static void expectNoEdit(TWDocument* d)
    {
        // Two separate signs of an edit: the modified flag and the undo stack. A font or tab
        // change made through a text cursor would land on the stack, so this also catches a
        // setting applied as formatting of the text.
        EXPECT_FALSE(d->isDocumentEdited());
        EXPECT_FALSE(d->inputView()->document()->isUndoAvailable());
    }

    FakePreferences preferences;
};

// --- Font sizes ------------------------------------------------------------

struct SizeCase {
    const char* name;
    std::function<void(TWDocument*)> action;
    // Put into the settings before the document is made, so they are the sizes it opens with.
    int input, output;                  // stored before
    int newInput, newOutput;            // panes and stored after
    // An empty field demands that the control was not shown at all, not merely that its value is
    // unknown.
    std::optional<int> fieldIn, stepperIn, fieldOut, stepperOut;  // shown
};

TEST_F(DocumentSettings, FontSizeStepsAndSettersChangeThePaneTheStoredSizeAndTheControls)
{
    // Senders for the two setter rows. Those rows' lambdas hold them by reference, so both must
    // outlive the table.
    QSpinBox two;
    two.setRange(1, 200);
    two.setValue(2);
    QSpinBox thirty;
    thirty.setRange(1, 200);
    thirty.setValue(30);
    const auto none = std::nullopt;
    // The single steps stop at 4: from 5 the pane goes to 4 and both its controls are shown 4,
    // from 4 nothing moves and nothing is shown. The combined step differs, since with the input
    // at 4 and the output at 12 it still shows 4 in the input's controls while the output goes to
    // 11. Stepping up passes 72. The setters accept 2, below the floor of the steps, and show just
    // the field, not the stepper that sent the value.
    const SizeCase cases[] = {
        {"input down from 5", [](TWDocument* d) { d->decreaseInputFontSize(nullptr); }, 5, 12, 4, 12, 4, 4, none, none},
        {"input down from 4", [](TWDocument* d) { d->decreaseInputFontSize(nullptr); }, 4, 12, 4, 12, none, none, none, none},
        {"input up from 72", [](TWDocument* d) { d->increaseInputFontSize(nullptr); }, 72, 12, 73, 12, 73, 73, none, none},
        {"output down from 5", [](TWDocument* d) { d->decreaseOutputFontSize(nullptr); }, 12, 5, 12, 4, none, none, 4, 4},
        {"output down from 4", [](TWDocument* d) { d->decreaseOutputFontSize(nullptr); }, 12, 4, 12, 4, none, none, none, none},
        {"output up from 72", [](TWDocument* d) { d->increaseOutputFontSize(nullptr); }, 12, 72, 12, 73, none, none, 73, 73},
        {"both down, input at 4", [](TWDocument* d) { d->decreaseFontSize(nullptr); }, 4, 12, 4, 11, 4, 4, 11, 11},
        {"both down, both at 5", [](TWDocument* d) { d->decreaseFontSize(nullptr); }, 5, 5, 4, 4, 4, 4, 4, 4},
        {"both up", [](TWDocument* d) { d->increaseFontSize(nullptr); }, 12, 72, 13, 73, 13, 13, 73, 73},
        {"input set to 2", [&](TWDocument* d) { d->changeInputFontSize(&two); }, 12, 12, 2, 12, 2, none, none, none},
        {"output set to 30", [&](TWDocument* d) { d->changeOutputFontSize(&thirty); }, 12, 12, 12, 30, none, none, 30, none},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: a document takes its sizes from the settings when it is created, so
        // they are written first. The assertion on the input size confirms that they arrived.
        setSetting(VRNInputFontSizeKey, qint64(c.input));
        setSetting(VRNOutputFontSizeKey, qint64(c.output));
        TWDocument* d = newDocument();
        ASSERT_EQ(d->inputView()->fontSize(), c.input);
        // Discards whatever opening the document showed, so the empty fields of a row are judged
        // on its action alone.
        preferences.forget();

        c.action(d);
        EXPECT_EQ(d->inputView()->fontSize(), c.newInput);
        EXPECT_EQ(d->outputView()->fontSize(), c.newOutput);
        EXPECT_EQ(stored(d, VRNInputFontSizeKey), c.newInput);
        EXPECT_EQ(stored(d, VRNOutputFontSizeKey), c.newOutput);
        EXPECT_EQ(preferences.value(Control::inputFontSizeField), c.fieldIn);
        EXPECT_EQ(preferences.value(Control::inputFontSizeStepper), c.stepperIn);
        EXPECT_EQ(preferences.value(Control::outputFontSizeField), c.fieldOut);
        EXPECT_EQ(preferences.value(Control::outputFontSizeStepper), c.stepperOut);
        // A change of size must keep the font family that the defaults name.
        EXPECT_EQ(d->inputView()->fontName(), readString(defaultsDictionary, VRNInputFontKey));
        expectNoEdit(d);
        // Each row works on a fresh document, so no size carries over from the row before.
        controller.closeAllDocuments();
    }
}

TEST_F(DocumentSettings, BeforeThePreferencesWindowExistsTheActionsStillChangeTheWindow)
{
    // Takes away the controls that SetUp installed, so the actions run with a null shared pointer.
    TWPreferenceControls::setShared(nullptr);
    TWDocument* d = newDocument();
    d->increaseFontSize(nullptr);
    d->showHideToolbar(menuItem(d, "Hide Toolbar"));
    // One step up from 12 in both panes. The input is checked in the view and the output in the
    // stored settings.
    EXPECT_EQ(d->inputView()->fontSize(), 13);
    EXPECT_EQ(stored(d, VRNOutputFontSizeKey), 13);
    EXPECT_FALSE(d->toolbar()->isToolbarVisible());
    // The fake still exists but is no longer shared, so a record in it would mean that an action
    // had kept the old pointer.
    EXPECT_TRUE(preferences.values.empty());
}

// --- Wrapping ----------------------------------------------------------------

TEST_F(DocumentSettings, WrappingFollowsTheSendersStateAndReachesTheOtherControls)
{
    TWDocument* d = newDocument();
    QCheckBox* toolbarBox = d->wrapInputButton();
    ASSERT_FALSE(toolbarBox->isChecked());

    // The toolbar's check box: the preferences window's follows.
    toolbarBox->click();
    // The click flips the box before the action runs, so the action reads the new state, checked,
    // and wraps.
    EXPECT_EQ(d->inputView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(stored(d, VRNInputWrappingKey), 1);
    EXPECT_EQ(preferences.value(Control::inputWrapButton), 1);

    // The preferences window's check box: the toolbar's follows.
    preferences.forget();
    QCheckBox preferencesBox;
    // The box is already in its new state when the action gets it as sender, as it would be after
    // a user's click.
    preferencesBox.setChecked(false);
    d->toggleInputWrapping(&preferencesBox);
    EXPECT_FALSE(toolbarBox->isChecked());
    EXPECT_EQ(d->inputView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(stored(d, VRNInputWrappingKey), 0);
    // Empty, not 0: the sender already shows its own state, so it is not told again.
    EXPECT_FALSE(preferences.value(Control::inputWrapButton));

    // The menu item is checkable: both others follow.
    QAction* item = menuItem(d, "Wrap Input");
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    // trigger() flips a checkable action before it signals. The item goes from unchecked to
    // checked, and the action reads 1 from it.
    item->trigger();
    EXPECT_TRUE(toolbarBox->isChecked());
    EXPECT_EQ(preferences.value(Control::inputWrapButton), 1);
    EXPECT_EQ(d->inputView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    item->trigger();
    EXPECT_FALSE(toolbarBox->isChecked());
    EXPECT_EQ(stored(d, VRNInputWrappingKey), 0);

    // A sender that holds no state changes nothing, rather than unwrapping.
    d->toggleInputWrapping(&preferencesBox, 1);
    // The call above passes 1 explicitly, and that wins over the unchecked box, so wrapping is on.
    // Starting from 1 is what gives the next two calls their meaning: had the plain action or the
    // null sender been read as unchecked, the stored value would now be 0.
    QAction plain(QStringLiteral("Wrap"));
    d->toggleInputWrapping(&plain);
    d->toggleInputWrapping(nullptr);
    EXPECT_EQ(stored(d, VRNInputWrappingKey), 1);
    EXPECT_EQ(d->inputView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // The output pane has its own pair.
    d->wrapOutputButton()->click();
    EXPECT_EQ(d->outputView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(stored(d, VRNOutputWrappingKey), 1);
    EXPECT_EQ(preferences.value(Control::outputWrapButton), 1);
    // The input pane is still wrapped from the explicit 1, so the output's action has touched its
    // own pane alone.
    EXPECT_EQ(d->inputView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    expectNoEdit(d);
}

// --- Split, toolbar, status bar -----------------------------------------------

TEST_F(DocumentSettings, SplitToggledFromTheMenuOrThePreferencesFlipsExactlyOnce)
{
    TWDocument* d = newDocument();
    // The splitter needs a real size and a finished layout before its panes' sizes mean anything
    // further down.
    d->window()->resize(700, 500);
    QCoreApplication::processEvents();
    // Joined to clicked, not toggled: toggled would also fire when showValue sets the box, and the
    // menu's flip would be undone at once.
    QObject::connect(&preferences.splitHorizontallyButton, &QCheckBox::clicked, d,
                     [&] { d->toggleSplitOrientation(&preferences.splitHorizontallyButton); });
    QAction* item = menuItem(d, "Split Horizontally");
    // Qt names the direction in which the panes are laid out, the setting names the dividing line.
    // Panes side by side are Qt::Horizontal with the setting at 0, and panes one above the other
    // are Qt::Vertical with the setting at 1.
    ASSERT_EQ(d->splitView()->orientation(), Qt::Horizontal);

    item->trigger();
    EXPECT_EQ(d->splitView()->orientation(), Qt::Vertical);
    EXPECT_EQ(stored(d, VRNSplitHorizontallyKey), 1);
    EXPECT_TRUE(preferences.splitHorizontallyButton.isChecked());
    // Exactly one report. A second one would mean that the action had run again through the check
    // box.
    EXPECT_EQ(preferences.timesShown(Control::splitHorizontallyButton), 1);
    // Lets the splitter lay its panes out in the new direction before their sizes are read.
    QCoreApplication::processEvents();
    for (int size : d->splitView()->sizes())
        EXPECT_GT(size, 0) << "both panes stay visible";

    // From the preferences window's check box: flipped back once, nothing
    // shown back in it.
    preferences.splitHorizontallyButton.click();
    // The box went from checked to unchecked by the click itself. The count of reports below stays
    // at 1 because the sender is not shown its own value.
    EXPECT_FALSE(preferences.splitHorizontallyButton.isChecked());
    EXPECT_EQ(d->splitView()->orientation(), Qt::Horizontal);
    EXPECT_EQ(stored(d, VRNSplitHorizontallyKey), 0);
    EXPECT_EQ(preferences.timesShown(Control::splitHorizontallyButton), 1);

    // Two flips in a row, 0 to 1 and back to 0, with the check box following through showValue
    // both times.
    item->trigger();
    item->trigger();
    EXPECT_EQ(d->splitView()->orientation(), Qt::Horizontal);
    EXPECT_EQ(stored(d, VRNSplitHorizontallyKey), 0);
    EXPECT_FALSE(preferences.splitHorizontallyButton.isChecked());
    expectNoEdit(d);
}

TEST_F(DocumentSettings, ToolbarAndStatusBarFlipAndOnlyAMenuItemReachesThePreferences)
{
    TWDocument* d = newDocument();
    // Stands for the preferences window's control. Its kind is what matters here: after a menu
    // item the preferences are shown the value, after a check box they are not, so the counts stay
    // at 1.
    QCheckBox preferencesBox;

    d->showHideToolbar(menuItem(d, "Hide Toolbar"));
    EXPECT_FALSE(d->toolbar()->isToolbarVisible());
    EXPECT_EQ(stored(d, VRNHideToolbarKey), 1);
    EXPECT_EQ(preferences.value(Control::hideToolbarButton), 1);
    d->showHideToolbar(&preferencesBox);
    EXPECT_TRUE(d->toolbar()->isToolbarVisible());
    EXPECT_EQ(stored(d, VRNHideToolbarKey), 0);
    EXPECT_EQ(preferences.timesShown(Control::hideToolbarButton), 1);

    d->showHideStatusBar(menuItem(d, "Hide Status Bar"));
    // isVisibleTo asks whether the label would show if the window did, so the answer doesn't
    // depend on the window being on screen. The label stands for the whole status bar.
    EXPECT_FALSE(d->inputView()->cursorPosition()->isVisibleTo(d->window()));
    EXPECT_EQ(stored(d, VRNHideStatusbarKey), 1);
    EXPECT_EQ(preferences.value(Control::hideStatusbarButton), 1);
    d->showHideStatusBar(&preferencesBox);
    EXPECT_TRUE(d->inputView()->cursorPosition()->isVisibleTo(d->window()));
    EXPECT_EQ(stored(d, VRNHideStatusbarKey), 0);
    EXPECT_EQ(preferences.timesShown(Control::hideStatusbarButton), 1);
    expectNoEdit(d);
}

TEST_F(DocumentSettings, StatusBarShownAndHiddenRepeatedlyKeepsTheSplitViewsTwoFrames)
{
    TWDocument* d = newDocument();
    d->window()->resize(600, 460);
    QCoreApplication::processEvents();
    const QRect content = d->contentView()->rect();
    ASSERT_GT(content.height(), 100);
    // The status bar takes 19 pixels off the height of the content. With a content height of 400
    // the split view gets 381 while the bar is shown and the full 400 while it is hidden.
    const QRect shown(content.x(), content.y(), content.width(), content.height() - 19);
    ASSERT_EQ(d->splitView()->geometry(), shown);
    QAction* item = menuItem(d, "Hide Status Bar");
    // Several rounds, because a frame worked out from the current one instead of from the content
    // would drift. One pixel lost per round would already fail the second comparison.
    for (int i = 0; i < 4; ++i) {
        item->trigger();
        EXPECT_EQ(d->splitView()->geometry(), content) << "hidden, round " << i;
        item->trigger();
        EXPECT_EQ(d->splitView()->geometry(), shown) << "shown, round " << i;
    }
}

// --- Output mode ---------------------------------------------------------------

TEST_F(DocumentSettings, OutputModeReRendersTheTranscriptFromAnyOfItsThreeControls)
{
    TWDocument* d = newDocument();
    TWTaskHandler* handler = d->taskHandler();
    TWOutputView* view = d->outputView();
    ASSERT_EQ(view->outputMode(), MEDIUMOUTPUT);
    // No toplevel runs in this test: the handler is told that it may send, and filterOutput is fed
    // the text a toplevel would have printed.
    handler->setCanSend(true);
    handler->filterOutput("# ");
    // Both phrases are queued by one call. Each filterInput sends one of them, after the prompt
    // before it has come in, so input and output alternate as in a real session.
    handler->addCommands(QStringLiteral("let f x =\n  x;;\nlet y = 1;;"));
    ASSERT_TRUE(handler->filterInput());
    handler->filterOutput("val f : 'a -> 'a = <fun>\n# ");
    ASSERT_TRUE(handler->filterInput());
    handler->filterOutput("val y : int = 1\n# ");
    // The same transcript in the three modes. Medium keeps the first line of a phrase, so "let f x
    // =" stays and "  x;;" goes. Full keeps both lines, and none drops the phrases but leaves
    // prompts and answers.
    const QString medium = QStringLiteral("# let f x =\nval f : 'a -> 'a = <fun>\n# let y = 1;;\nval y : int = 1\n# ");
    const QString full = QStringLiteral("# let f x =\n  x;;\nval f : 'a -> 'a = <fun>\n# let y = 1;;\nval y : int = 1\n# ");
    const QString none = QStringLiteral("# val f : 'a -> 'a = <fun>\n# val y : int = 1\n# ");
    ASSERT_EQ(view->rawText(), medium);

    // The toolbar's pop-up, as the user works it.
    QComboBox* toolbarPopUp = d->outputModeButton();
    // setCurrentIndex doesn't emit activated, which Qt keeps for a user's choice, so the test
    // emits it by hand.
    toolbarPopUp->setCurrentIndex(LONGOUTPUT);
    emit toolbarPopUp->activated(LONGOUTPUT);
    EXPECT_EQ(view->rawText(), full);
    EXPECT_EQ(stored(d, VRNOutputModeKey), LONGOUTPUT);
    EXPECT_EQ(preferences.value(Control::outputModeButton), LONGOUTPUT);

    // The preferences window's pop-up: the toolbar's follows.
    preferences.forget();
    QComboBox preferencesPopUp;
    // The action reads the index, not the text, so the labels are arbitrary. There must be three
    // of them, as an index beyond the last item would not be selected.
    preferencesPopUp.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    preferencesPopUp.setCurrentIndex(SHORTOUTPUT);
    d->setOutputMode(&preferencesPopUp);
    EXPECT_EQ(view->rawText(), none);
    EXPECT_EQ(toolbarPopUp->currentIndex(), SHORTOUTPUT);
    EXPECT_FALSE(preferences.value(Control::outputModeButton));

    // A menu item carries its mode: both pop-ups follow, and the item is checked.
    QAction* medium1 = menuItem(d, "Medium output");
    ASSERT_TRUE(medium1->isCheckable());
    medium1->trigger();
    EXPECT_EQ(view->rawText(), medium);
    EXPECT_EQ(toolbarPopUp->currentIndex(), MEDIUMOUTPUT);
    EXPECT_EQ(preferences.value(Control::outputModeButton), MEDIUMOUTPUT);
    EXPECT_TRUE(medium1->isChecked());
    // The mode items exclude one another, so checking one has to clear the mode chosen before.
    EXPECT_FALSE(menuItem(d, "Long output")->isChecked());

    // No mode, or one of none of the three: nothing happens.
    d->setOutputMode(d->outputModeButton(), 3);
    d->setOutputMode(nullptr);
    // The value 3 lies just past the last mode, and the null sender carries none. Both leave the
    // transcript and the stored mode at medium.
    EXPECT_EQ(view->rawText(), medium);
    EXPECT_EQ(stored(d, VRNOutputModeKey), MEDIUMOUTPUT);
    expectNoEdit(d);
}

// --- Space count -----------------------------------------------------------------

TEST_F(DocumentSettings, SpaceCountReTabsBothPanesAtOnceAndLeavesTheTextAlone)
{
    TWDocument* d = newDocument();
    d->inputView()->setPlainText(QStringLiteral("let f x =\n\tx;;"));
    // Gives expectNoEdit a clean start, so that what it finds at the end can come just from the
    // action.
    d->inputView()->document()->setModified(false);
    d->inputView()->document()->clearUndoRedoStacks();
    QSpinBox stepper;
    stepper.setValue(4);
    d->changeSpaceCount(&stepper);
    // The casts give the list one element type, the base that both panes share.
    for (TWView* pane : {static_cast<TWView*>(d->inputView()), static_cast<TWView*>(d->outputView())}) {
        EXPECT_EQ(pane->tabWidth(), 4);
        // A tab stop is the tab width times the advance of "m" in the pane's own font. With an
        // advance of 7.5 pixels and a width of 4 it lies at 30. The tolerance covers
        // floating-point rounding.
        const qreal m = QFontMetricsF(pane->paneFont(), pane).horizontalAdvance(QLatin1Char('m'));
        EXPECT_NEAR(pane->tabStopDistance(), 4 * m, 0.01);
    }
    EXPECT_EQ(stored(d, VRNSpaceCountKey), 4);
    EXPECT_EQ(preferences.value(Control::spaceCountField), 4);
    // The tab is still one character: its drawn width changes, and it is not turned into spaces.
    EXPECT_EQ(d->inputView()->rawText(), QStringLiteral("let f x =\n\tx;;"));
    expectNoEdit(d);
}

// --- Settings only stored -----------------------------------------------------------

TEST_F(DocumentSettings, CheckBoxSettingsStoreTheSendersStateAndNothingElse)
{
    // The six actions share one signature, so a key and a member pointer describe each of them
    // completely.
    struct Case {
        const QString* key;
        void (TWDocument::*action)(QObject*);
    };
    const Case cases[] = {
        {&VRNTabKey, &TWDocument::setTabOrSpaces},
        {&VRNIndentFilterKey, &TWDocument::toggleIndentFilter},
        {&VRNIndentAfterInKey, &TWDocument::toggleIndentAfterIn},
        {&VRNOCamlIndenterKey, &TWDocument::toggleOCamlIndenter},
        {&VRNStartToplevelKey, &TWDocument::changeStartToplevel},
        {&VRNAutomaticEncodingKey, &TWDocument::toggleAutomaticEncoding},
    };
    TWDocument* d = newDocument();
    d->inputView()->setPlainText(QStringLiteral("let x = 1;;"));
    d->inputView()->document()->setModified(false);
    d->inputView()->document()->clearUndoRedoStacks();
    QCheckBox box;
    QAction checkable(QStringLiteral("item"));
    checkable.setCheckable(true);
    QAction plain(QStringLiteral("item"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key->toStdString());
        box.setChecked(false);
        (d->*c.action)(&box);
        // Compared as a QVariant because a missing key gives an invalid one, which does not equal
        // 0. A plain integer read might not tell the two apart.
        EXPECT_EQ(d->docDictionary().value(*c.key), QVariant::fromValue(qint64(0)));
        box.setChecked(true);
        (d->*c.action)(&box);
        EXPECT_EQ(d->docDictionary().value(*c.key), QVariant::fromValue(qint64(1)));
        // The box has just left 1 behind, so reading 0 afterwards shows that the checkable
        // action's state was really taken.
        checkable.setChecked(false);
        (d->*c.action)(&checkable);
        EXPECT_EQ(stored(d, *c.key), 0);
        (d->*c.action)(&plain);  // holds no state
        EXPECT_EQ(stored(d, *c.key), 0);
    }
    EXPECT_EQ(d->inputView()->rawText(), QStringLiteral("let x = 1;;"));
    // One of the settings concerns starting the toplevel. Storing 1 for it must not start one in
    // the open document.
    EXPECT_FALSE(d->taskHandler()->isRunning());
    EXPECT_TRUE(preferences.values.empty());
    expectNoEdit(d);
}

TEST_F(DocumentSettings, ToplevelKindComesFromTheSelectedCellOrAMenuItemsValue)
{
    TWDocument* d = newDocument();
    // The kind this document already has, kept to show that the stored choice does not alter it.
    const qint64 kindAtStart = d->toplevel();
    // The group's ids are the column numbers, so the id of the checked cell is the kind. Checking
    // column 1 stores 1.
    QButtonGroup matrix;
    QRadioButton cells[4];
    for (int column = 0; column < 4; ++column)
        matrix.addButton(&cells[column], column);
    cells[1].setChecked(true);
    d->changeToplevel(&matrix);
    EXPECT_EQ(stored(d, VRNToplevelKey), 1);
    EXPECT_EQ(d->toplevel(), kindAtStart) << "only the next start takes it";

    QAction item(QStringLiteral("Caml Light"));
    // The kind comes from the item's data. Its text plays no part.
    item.setData(3);
    d->changeToplevel(&item);
    EXPECT_EQ(stored(d, VRNToplevelKey), 3);

    // No cell selected, no value, or no such kind: the kind stays.
    QButtonGroup empty;
    d->changeToplevel(&empty);
    // An explicit 4 is refused although column 1 is still checked. A fallback to the checked cell
    // would have stored 1 in place of 3.
    d->changeToplevel(&matrix, 4);
    d->changeToplevel(nullptr);
    EXPECT_EQ(stored(d, VRNToplevelKey), 3);
    expectNoEdit(d);
}

TEST_F(DocumentSettings, PreferredEncodingIsStoredAndTheDocumentsOwnEncodingStays)
{
    // Set before the document is made, so that it opens with this encoding as its own.
    setSetting(VRNPreferredEncodingKey, QStringLiteral("mac"));
    TWDocument* d = newDocument();
    const tw::TextEncoding before = d->docEncoding();
    QComboBox popUp;
    // The text of the chosen entry is what gets stored, so index 3 gives "utf-8".
    popUp.addItems({QStringLiteral("mac"), QStringLiteral("win"), QStringLiteral("unix"), QStringLiteral("utf-8")});
    popUp.setCurrentIndex(3);
    d->setPreferredEncoding(&popUp);
    EXPECT_EQ(readString(d->docDictionary(), VRNPreferredEncodingKey), QStringLiteral("utf-8"));
    EXPECT_EQ(d->docEncoding(), before);
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("mac"));
    EXPECT_EQ(d->inputView()->getEncoding(), QStringLiteral("mac"));

    QAction item(QStringLiteral("Windows Latin 1"));
    // The stored name comes from the data, "win", and not from the label that the user reads.
    item.setData(QStringLiteral("win"));
    d->setPreferredEncoding(&item);
    EXPECT_EQ(readString(d->docDictionary(), VRNPreferredEncodingKey), QStringLiteral("win"));
    // The stored user settings are not written.
    SettingsDictionary storedSettings;
    // Read afresh into a separate dictionary, so the check sees what is really stored and not a
    // copy in memory that the action might have changed.
    loadStandardDefaults(storedSettings);
    EXPECT_EQ(readString(storedSettings, VRNPreferredEncodingKey), QStringLiteral("mac"));
    expectNoEdit(d);
}

} // namespace
