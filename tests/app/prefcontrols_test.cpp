// The preferences window's control table: what loading, copying into a new
// document and saving do with every row, and the values they fall back to.

#include "app_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QSpinBox>

namespace {

using Form = TWPrefController::Form;

const QStringList kFonts = {QStringLiteral("Mono A"), QStringLiteral("Mono B"), QStringLiteral("Mono C")};

// A value other than the factory one for every key, in the form a settings
// dictionary holds it.
QVariant caseValue(const QString& key)
{
    static const QHash<QString, QVariant> values = {
        {VRNInputColorKey, QColor(10, 20, 30)},
        {VRNInputBufferColorKey, QColor(40, 50, 60)},
        {VRNOutputColorKey, QColor(70, 80, 90)},
        {VRNNumberColorKey, QColor(1, 2, 3)},
        {VRNKeywordColorKey, QColor(4, 5, 6)},
        {VRNDelimiterColorKey, QColor(7, 8, 9)},
        {VRNOperatorColorKey, QColor(11, 12, 13)},
        {VRNStringColorKey, QColor(14, 15, 16)},
        {VRNCommentColorKey, QColor(17, 18, 19)},
        {VRNMatchColorKey, QColor(20, 21, 22)},
        {VRNInputWrappingKey, true},
        {VRNOutputWrappingKey, true},
        {VRNSplitHorizontallyKey, true},
        {VRNHideToolbarKey, true},
        {VRNHideStatusbarKey, true},
        {VRNOutputModeKey, qint64(2)},
        {VRNStartToplevelKey, true},
        {VRNAutomaticEncodingKey, false},
        {VRNPreferredEncodingKey, QStringLiteral("win")},
        {VRNToplevelKey, qint64(3)},
        {VRNTabKey, qint64(0)},
        {VRNSpaceCountKey, qint64(7)},
        {VRNIndentFilterKey, qint64(0)},
        {VRNIndentAfterInKey, qint64(0)},
        {VRNOCamlIndenterKey, true},
        {VRNInputFontSizeKey, qint64(17)},
        {VRNOutputFontSizeKey, qint64(9)},
        {VRNInputFontKey, QStringLiteral("Mono B")},
        {VRNOutputFontKey, QStringLiteral("Mono C")},
    };
    return values.value(key);
}

bool isColourKey(const QString& key)
{
    for (const auto& r : TWPrefController::controlTable())
        if (*r.key == key)
            return r.form == Form::ColorWell;
    return false;
}

using PrefControls = AppTest;

TEST_F(PrefControls, TheTableGivesTheCountsOfEachTransfer)
{
    int readFromDictionary = 0, fonts = 0, colours = 0, put = 0, saved = 0;
    QSet<QString> keys;
    for (const auto& r : TWPrefController::controlTable()) {
        keys << *r.key;
        colours += r.form == Form::ColorWell;
        fonts += r.form == Form::FontTable;
        readFromDictionary += r.get > 0 && r.form != Form::ColorWell && r.form != Form::FontTable;
        put += r.put > 0;
        saved += r.save > 0;
    }
    EXPECT_EQ(readFromDictionary, 17);
    EXPECT_EQ(readFromDictionary + fonts, 19);
    EXPECT_EQ(colours, 10);
    EXPECT_EQ(put, 22);
    EXPECT_EQ(saved, 29);
    // Every stored setting, each once.
    QSet<QString> schema;
    for (const auto& s : settingsSchema())
        schema << s.key;
    EXPECT_EQ(keys, schema);
    EXPECT_EQ(keys.size(), 29);

    // The wells carry their place in the well order as their tag.
    TWPrefController* prefs = showPreferences();
    const QString order[] = {VRNInputColorKey, VRNInputBufferColorKey, VRNOutputColorKey, VRNNumberColorKey,
                             VRNKeywordColorKey, VRNDelimiterColorKey, VRNOperatorColorKey, VRNStringColorKey,
                             VRNCommentColorKey, VRNMatchColorKey};
    for (int tag = 0; tag < 10; ++tag) {
        ASSERT_TRUE(prefs->colorWell(tag)) << tag;
        EXPECT_EQ(prefs->colorWell(tag)->tag(), tag);
        bool found = false;
        for (const auto& r : TWPrefController::controlTable())
            found = found || (r.form == Form::ColorWell && r.index == tag && *r.key == order[tag]);
        EXPECT_TRUE(found) << tag;
    }
    // Every outlet is in the window.
    for (const auto& r : TWPrefController::controlTable()) {
        if (r.form == Form::FontTable)
            continue;
        EXPECT_TRUE(prefs->outlet<QObject>(r.outlet)) << r.outlet;
        if (r.mirror) {
            EXPECT_TRUE(prefs->outlet<QLineEdit>(r.mirror)) << r.mirror;
        }
    }
}

// Each row: a value in the dictionary is shown by its control, copied into
// a new document's settings and saved under the same key in the same form.
TEST_F(PrefControls, EveryRowRoundTripsThroughItsControl)
{
    app->setFontArray(kFonts);
    TWPrefController* prefs = showPreferences();
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    for (const auto& r : TWPrefController::controlTable()) {
        if (isColourKey(*r.key))
            defaultsDictionary.insert(*r.key, caseValue(*r.key));
        else
            dict.insert(*r.key, caseValue(*r.key));
    }
    prefs->getFromDictionary(dict, true);

    // The controls show it.
    EXPECT_TRUE(prefs->inputWrapButton()->isChecked());
    EXPECT_EQ(prefs->outputModeButton()->currentIndex(), 2);
    EXPECT_EQ(prefs->preferredEncodingButton()->currentText(), QStringLiteral("win"));
    EXPECT_EQ(prefs->toplevelMatrix()->checkedId(), 3);
    EXPECT_EQ(prefs->spaceStepper()->value(), 7);
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("7"));
    EXPECT_EQ(prefs->inputFontSizeField()->text(), QStringLiteral("17"));
    EXPECT_EQ(prefs->outputFontSizeField()->text(), QStringLiteral("9"));
    EXPECT_EQ(prefs->colorWell(9)->color(), QColor(20, 21, 22));
    EXPECT_EQ(app->inputFontTable()->currentRow(), 1);
    EXPECT_EQ(app->outputFontTable()->currentRow(), 2);

    SettingsDictionary copy;
    prefs->putToDictionary(copy);
    EXPECT_EQ(copy.size(), 22);
    for (const auto& r : TWPrefController::controlTable()) {
        const QString& key = *r.key;
        if (r.put == 0) {
            EXPECT_FALSE(copy.contains(key)) << key.toStdString();
            continue;
        }
        ASSERT_TRUE(copy.contains(key)) << key.toStdString();
        EXPECT_EQ(copy.value(key).typeId(), caseValue(key).typeId()) << key.toStdString();
        EXPECT_EQ(copy.value(key), caseValue(key)) << key.toStdString();
    }

    prefs->handler(1000);
    for (const auto& r : TWPrefController::controlTable()) {
        const QVariant v = stored(*r.key);
        EXPECT_EQ(v.typeId(), caseValue(*r.key).typeId()) << r.key->toStdString();
        EXPECT_EQ(v, caseValue(*r.key)) << r.key->toStdString();
    }
    // Written to the file at once.
    tw::SettingsStore reread(tw::SettingsStore::standard().filePath());
    reread.registerDefaults(settingsSchema());
    EXPECT_EQ(reread.value(VRNSpaceCountKey).value_or(QVariant()), QVariant(qint64(7)));
    EXPECT_EQ(reread.value(VRNMatchColorKey).value_or(QVariant()), QVariant(QColor(20, 21, 22)));
}

// Loading never leaves a control showing the previous dictionary's value:
// what is missing or of another form shows the factory value.
TEST_F(PrefControls, MissingAndMisformedValuesShowTheFactoryValue)
{
    app->setFontArray(kFonts);
    TWPrefController* prefs = showPreferences();
    SettingsDictionary first;
    loadStandardDefaults(first);
    for (const auto& r : TWPrefController::controlTable())
        if (!isColourKey(*r.key))
            first.insert(*r.key, caseValue(*r.key));
    prefs->getFromDictionary(first, true);

    SettingsDictionary bad;
    bad.insert(VRNInputWrappingKey, QStringLiteral("yes"));
    bad.insert(VRNOutputModeKey, qint64(7));
    bad.insert(VRNPreferredEncodingKey, QStringLiteral("latin9"));
    bad.insert(VRNToplevelKey, qint64(9));
    bad.insert(VRNSpaceCountKey, QStringLiteral("seven"));
    bad.insert(VRNInputFontSizeKey, QVariant::fromValue(QColor(Qt::red)));
    bad.insert(VRNInputFontKey, qint64(4));
    defaultsDictionary.insert(VRNInputColorKey, QStringLiteral("not a colour"));
    // Every other key is missing.
    prefs->getFromDictionary(bad, true);

    SettingsDictionary shown;
    prefs->putToDictionary(shown);
    for (const auto& spec : settingsSchema()) {
        if (!shown.contains(spec.key) || spec.key == VRNInputFontKey || spec.key == VRNOutputFontKey)
            continue;
        QVariant expected = spec.factory;
        if (spec.key == VRNTabKey)
            expected = QVariant::fromValue(qint64(1));  // a check box holds 1 for the factory 2
        EXPECT_EQ(shown.value(spec.key), expected) << spec.key.toStdString();
    }
    // A font name that is no string selects nothing in its list; the other
    // list does not keep the previous document's font either.
    EXPECT_TRUE(app->inputFontTable()->selectedItems().isEmpty());
    EXPECT_TRUE(app->outputFontTable()->selectedItems().isEmpty());
}

TEST_F(PrefControls, FieldsShowWhatTheSteppersTook)
{
    TWPrefController* prefs = showPreferences();
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    dict.insert(VRNInputFontSizeKey, qint64(100000));
    dict.insert(VRNSpaceCountKey, qint64(-3));
    prefs->getFromDictionary(dict, false);
    EXPECT_EQ(prefs->inputFontSizeField()->text().toInt(), prefs->inputFontSizeStepper()->value());
    EXPECT_EQ(prefs->inputFontSizeStepper()->value(), prefs->inputFontSizeStepper()->maximum());
    EXPECT_EQ(prefs->spaceCountField()->text().toInt(), prefs->spaceStepper()->minimum());
}

// Showing the window: the first time with no document loads the
// application's settings and leaves the font lists; later showings load the
// current document's settings and select its fonts.
TEST_F(PrefControls, ShowingLoadsTheCurrentDocumentOrTheDefaults)
{
    app->setFontArray(kFonts);
    app->selectFonts(QStringLiteral("Mono C"), QStringLiteral("Mono C"));
    tw::ColorWell::sharedPanel()->show();
    defaultsDictionary.insert(VRNOutputModeKey, qint64(0));
    TWPrefController* prefs = showPreferences();
    EXPECT_FALSE(tw::ColorWell::sharedPanel()->isVisible());
    EXPECT_EQ(app->colorPanel(), tw::ColorWell::sharedPanel());
    EXPECT_TRUE(prefPaneIsOpen);
    EXPECT_EQ(prefs->outputModeButton()->currentIndex(), 0);
    EXPECT_EQ(app->inputFontTable()->currentRow(), 2);

    prefs->cancel(nullptr);
    EXPECT_FALSE(prefPaneIsOpen);
    TWDocument* d = newDocument();
    d->docDictionary().insert(VRNOutputModeKey, qint64(2));
    d->docDictionary().insert(VRNInputFontKey, QStringLiteral("Mono A"));
    d->docDictionary().insert(VRNOutputFontKey, QStringLiteral("Mono B"));
    showPreferences();
    EXPECT_EQ(app->preferenceController(), prefs);
    EXPECT_EQ(prefs->outputModeButton()->currentIndex(), 2);
    EXPECT_EQ(app->inputFontTable()->currentRow(), 0);
    EXPECT_EQ(app->outputFontTable()->currentRow(), 1);
}

// The controls follow the document whose window becomes the active one,
// also while the preferences window is hidden; other windows change nothing.
TEST_F(PrefControls, ControlsFollowTheActiveDocumentWindow)
{
    TWPrefController* prefs = showPreferences();
    TWDocument* a = newDocument();
    TWDocument* b = newDocument();
    a->docDictionary().insert(VRNSpaceCountKey, qint64(3));
    b->docDictionary().insert(VRNSpaceCountKey, qint64(6));
    prefs->cancel(nullptr);
    prefs->mainWindowChanged(a->window());
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("3"));
    prefs->mainWindowChanged(b->window());
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("6"));
    prefs->mainWindowChanged(app->fontWindow());
    prefs->mainWindowChanged(prefs->window());
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("6"));
    // A document whose settings are empty is passed over, here and when
    // the window is shown again.
    a->docDictionary().clear();
    prefs->mainWindowChanged(a->window());
    a->window()->activateWindow();
    ASSERT_TRUE(twtest::waitUntil([&] { return controller.currentDocument() == a; }));
    showPreferences();
    EXPECT_EQ(prefs->spaceCountField()->text(), QStringLiteral("6"));
}

// The documents' settings actions show their changes in the window.
TEST_F(PrefControls, DocumentActionsMirrorIntoTheWindow)
{
    TWDocument* d = newDocument();
    TWPrefController* prefs = showPreferences();
    d->wrapInputButton()->setChecked(true);
    d->toggleInputWrapping(d->wrapInputButton());
    EXPECT_TRUE(prefs->inputWrapButton()->isChecked());
    d->increaseInputFontSize(nullptr);
    EXPECT_EQ(prefs->inputFontSizeField()->text().toInt(), int(readInt(d->docDictionary(), VRNInputFontSizeKey)));
    EXPECT_EQ(prefs->inputFontSizeStepper()->value(), int(readInt(d->docDictionary(), VRNInputFontSizeKey)));
    d->outputModeButton()->setCurrentIndex(0);
    d->setOutputMode(d->outputModeButton());
    EXPECT_EQ(prefs->outputModeButton()->currentIndex(), 0);
}

// A new document made while the window is open takes what it shows, unsaved
// colour edits included, and no syntax colour.
TEST_F(PrefControls, NewDocumentTakesTheWindowsControls)
{
    TWPrefController* prefs = showPreferences();
    prefs->colorWell(2)->setColor(QColor(1, 99, 1));
    prefs->changeColors(prefs->colorWell(2));
    prefs->spaceStepper()->blockSignals(true);
    prefs->spaceStepper()->setValue(9);
    prefs->spaceStepper()->blockSignals(false);
    TWDocument* d = newDocument();
    EXPECT_EQ(d->docDictionary().value(VRNOutputColorKey), QVariant(QColor(1, 99, 1)));
    EXPECT_EQ(readInt(d->docDictionary(), VRNSpaceCountKey), 9);
    EXPECT_FALSE(d->docDictionary().contains(VRNNumberColorKey));
    EXPECT_FALSE(d->docDictionary().contains(VRNMatchColorKey));
    EXPECT_EQ(d->docDictionary().size(), 22);
}

// A document whose font is not in the list: the list shows no font rather
// than the previous document's, and new documents and Save keep names that
// are really in use.
TEST_F(PrefControls, FontMissingFromTheListIsNeitherShownNorSaved)
{
    app->setFontArray(kFonts);
    TWPrefController* prefs = showPreferences();
    SettingsDictionary first;
    loadStandardDefaults(first);
    first.insert(VRNInputFontKey, QStringLiteral("Mono A"));
    first.insert(VRNOutputFontKey, QStringLiteral("Mono A"));
    prefs->getFromDictionary(first, true);
    ASSERT_EQ(app->inputFontTable()->currentRow(), 0);

    tw::SettingsStore::standard().setValue(VRNInputFontKey, QStringLiteral("Stored Mono"));
    SettingsDictionary second = first;
    second.insert(VRNInputFontKey, QStringLiteral("Gone Mono"));
    second.insert(VRNOutputFontKey, QStringLiteral("Mono C"));
    prefs->getFromDictionary(second, true);
    EXPECT_TRUE(app->inputFontTable()->selectedItems().isEmpty());
    EXPECT_EQ(app->outputFontTable()->currentRow(), 2);

    SettingsDictionary fresh;
    prefs->putToDictionary(fresh);
    EXPECT_EQ(fresh.value(VRNInputFontKey), QVariant(QStringLiteral("Gone Mono")));
    EXPECT_EQ(fresh.value(VRNOutputFontKey), QVariant(QStringLiteral("Mono C")));
    SettingsDictionary own;
    own.insert(VRNInputFontKey, QStringLiteral("Own Mono"));
    prefs->putToDictionary(own);
    EXPECT_EQ(own.value(VRNInputFontKey), QVariant(QStringLiteral("Own Mono")));

    prefs->handler(1000);
    EXPECT_EQ(stored(VRNInputFontKey), QVariant(QStringLiteral("Stored Mono")));
    EXPECT_EQ(stored(VRNOutputFontKey), QVariant(QStringLiteral("Mono C")));
}

} // namespace
