/*
 * Carries settings between dictionaries and the controls of the preferences window. One table of
 * rows ties each control to its key, to the form of its value and to its place in each pass;
 * getFromDictionary() and putToDictionary() walk the rows in that order and switch on the form. A
 * value that is missing or of the wrong type is replaced on loading by the factory value from the
 * settings schema. The constructor registers the writing pass with TWDocument, so that new
 * documents take what the controls show, and the destructor withdraws it. The fonts are the
 * exception to the pattern: their lists belong to the application controller and are reached
 * through appController.
 */
#include "app/twprefcontroller.h"

#include "app/twappcontroller.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"
#include "platform/base/settingsstore.h"
#include "platform/colorwell.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace {

using Form = TWPrefController::Form;
using Row = TWPrefController::ControlRow;

// An unknown key gets an empty specification instead of a failure, so the helpers below end up
// with 0, an empty string or an invalid colour. The fallback is static because a reference to it
// is returned.
const tw::SettingSpec& specOf(const QString& key)
{
    for (const tw::SettingSpec& s : settingsSchema())
        if (s.key == key)
            return s;
    static const tw::SettingSpec none;
    return none;
}

// A number object: a flag, an integer, or a float that holds an integer.
std::optional<qint64> numberIn(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // 12.0 passes as 12, while 12.5, infinity and NaN are refused. The bound lies just under
        // 2^53, up to which a double holds every integer exactly, so the conversion loses nothing.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The value under the key when it has the key's form, else the key's
// factory value.
qint64 integerOrFactory(const SettingsDictionary& dict, const QString& key)
{
    if (auto n = numberIn(dict.value(key)))
        return *n;
    // Gives 0 when even the factory value is not a number.
    return numberIn(specOf(key).factory).value_or(0);
}

// Only the type is checked: an empty string under the key is returned as it is and does not bring
// in the factory value.
QString stringOrFactory(const SettingsDictionary& dict, const QString& key)
{
    const QVariant v = dict.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return specOf(key).factory.toString();
}

// A stored colour that is invalid counts as missing.
QColor colorOrFactory(const SettingsDictionary& dict, const QString& key)
{
    const QVariant v = dict.value(key);
    if (v.typeId() == QMetaType::QColor && v.value<QColor>().isValid())
        return v.value<QColor>();
    return specOf(key).factory.value<QColor>();
}

// The dictionary form of an integer setting: a flag key holds a bool.
QVariant storedForm(const QString& key, qint64 value)
{
    // For a flag key, 1 is stored as true and 0 as false; for any other key, 1 stays a 64-bit
    // integer. numberIn() reads both forms back.
    if (specOf(key).type == tw::SettingType::Flag)
        return QVariant(value != 0);
    return QVariant::fromValue(value);
}

// Unlike stringOrFactory(), tells the caller that there was no string, which the font handling
// needs to know.
std::optional<QString> stringIn(const SettingsDictionary& dict, const QString& key)
{
    const QVariant v = dict.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void setField(QLineEdit* field, int value)
{
    if (field)
        field->setText(QString::number(value));
}

} // namespace

// The three numbers are the row's places in the get, put and save passes, and 0 leaves it out of a
// pass: the syntax colours have no put step and so never reach a new document's dictionary. After
// them come the text field that mirrors a stepper, then an index: the tag of a colour well, or 0
// and 1 for the input and output fonts. Outlets are found by name, so the strings must match the
// names of the controls. The get order is not the table's order: the matrix is 25th, after the
// indenter boxes.
const std::vector<TWPrefController::ControlRow>& TWPrefController::controlTable()
{
    // outlet, key, form, get, put, save
    static const std::vector<ControlRow> table = {
        {"inputColorWell", &VRNInputColorKey, Form::ColorWell, 1, 1, 1, nullptr, 0},
        {"inputBufferColorWell", &VRNInputBufferColorKey, Form::ColorWell, 2, 2, 2, nullptr, 1},
        {"outputColorWell", &VRNOutputColorKey, Form::ColorWell, 3, 3, 3, nullptr, 2},
        {"numberColorWell", &VRNNumberColorKey, Form::ColorWell, 4, 0, 4, nullptr, 3},
        {"keywordColorWell", &VRNKeywordColorKey, Form::ColorWell, 5, 0, 5, nullptr, 4},
        {"delimiterColorWell", &VRNDelimiterColorKey, Form::ColorWell, 6, 0, 6, nullptr, 5},
        {"operatorColorWell", &VRNOperatorColorKey, Form::ColorWell, 7, 0, 7, nullptr, 6},
        {"stringColorWell", &VRNStringColorKey, Form::ColorWell, 8, 0, 8, nullptr, 7},
        {"commentColorWell", &VRNCommentColorKey, Form::ColorWell, 9, 0, 9, nullptr, 8},
        {"matchColorWell", &VRNMatchColorKey, Form::ColorWell, 10, 0, 10, nullptr, 9},
        {"inputWrapButton", &VRNInputWrappingKey, Form::CheckBox, 11, 4, 11},
        {"outputWrapButton", &VRNOutputWrappingKey, Form::CheckBox, 12, 5, 12},
        {"splitHorizontallyButton", &VRNSplitHorizontallyKey, Form::CheckBox, 13, 6, 13},
        {"hideToolbarButton", &VRNHideToolbarKey, Form::CheckBox, 14, 7, 14},
        {"hideStatusbarButton", &VRNHideStatusbarKey, Form::CheckBox, 15, 8, 15},
        {"outputModeButton", &VRNOutputModeKey, Form::PopUpIndex, 16, 9, 16},
        {"startToplevelButton", &VRNStartToplevelKey, Form::CheckBox, 17, 10, 17},
        {"automaticEncodingButton", &VRNAutomaticEncodingKey, Form::CheckBox, 18, 11, 18},
        {"preferredEncodingButton", &VRNPreferredEncodingKey, Form::PopUpTitle, 19, 12, 19},
        {"toplevelMatrix", &VRNToplevelKey, Form::Matrix, 25, 13, 20},
        {"tabButton", &VRNTabKey, Form::CheckBox, 26, 14, 21},
        {"spaceStepper", &VRNSpaceCountKey, Form::Stepper, 27, 15, 22, "spaceCountField"},
        {"indentFilterButton", &VRNIndentFilterKey, Form::CheckBox, 20, 16, 23},
        {"indentAfterInButton", &VRNIndentAfterInKey, Form::CheckBox, 21, 17, 24},
        {"ocamlIndenterButton", &VRNOCamlIndenterKey, Form::CheckBox, 22, 18, 25},
        {"inputFontSizeStepper", &VRNInputFontSizeKey, Form::Stepper, 23, 19, 26, "inputFontSizeField"},
        {"outputFontSizeStepper", &VRNOutputFontSizeKey, Form::Stepper, 24, 20, 27, "outputFontSizeField"},
        {"inputFontTable", &VRNInputFontKey, Form::FontTable, 28, 21, 28, nullptr, 0},
        {"outputFontTable", &VRNOutputFontKey, Form::FontTable, 28, 22, 29, nullptr, 1},
    };
    return table;
}

// The pointer to member chooses which column to sort by. For put, numberColorWell has 0 and is
// dropped, so inputWrapButton at 4 comes straight after outputColorWell at 3. The pointers stay
// good because the table is static.
std::vector<const TWPrefController::ControlRow*> TWPrefController::rowsInOrder(int ControlRow::*step)
{
    std::vector<const ControlRow*> rows;
    for (const ControlRow& r : controlTable())
        if (r.*step > 0)
            rows.push_back(&r);
    // Equal numbers keep their table order: both font rows are 28 in the get column, and the input
    // font stays first.
    std::stable_sort(rows.begin(), rows.end(),
                     [step](const ControlRow* a, const ControlRow* b) { return a->*step < b->*step; });
    return rows;
}

TWPrefController::TWPrefController(QObject* parent)
    : QObject(parent)
{
    // These names stand in for a font that cannot be read from its list. They are set before any
    // dictionary is loaded, so putToDictionary() has something to fall back on from the start.
    m_shownFont[0] = readString(defaultsDictionary, VRNInputFontKey);
    m_shownFont[1] = readString(defaultsDictionary, VRNOutputFontKey);
    loadWindow();
    TWPreferenceControls::setShared(this);
    // While the window is shown, a new document takes what it shows.
    TWDocument::preferencesToDictionary() = [this](SettingsDictionary& dict) { putToDictionary(dict); };
}

TWPrefController::~TWPrefController()
{
    // Withdraws only its own registration, in case another object has taken the place since.
    if (TWPreferenceControls::shared() == this)
        TWPreferenceControls::setShared(nullptr);
    // The registered function captures `this`, so it must be gone before the object is.
    TWDocument::preferencesToDictionary() = {};
    delete m_window.data();
}

void TWPrefController::showWindow()
{
    // The first showing fills the controls from the current settings. Later ones only bring the
    // window forward: refreshing it is the caller's task, as in
    // TWAppController::showPreferencePanel().
    if (!m_windowLoaded) {
        m_windowLoaded = true;
        windowDidLoad();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The current document's settings come before the defaults. Only a document's fonts are also
// selected in the fonts window; the defaults leave the tables alone.
void TWPrefController::windowDidLoad()
{
    if (auto* doc = qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument()))
        getFromDictionary(doc->docDictionary(), true);
    else
        getFromDictionary(defaultsDictionary, false);
}

// Called for whichever window becomes active. The preferences and fonts windows are not document
// windows, so moving to them keeps the controls as they are; so does a document whose settings are
// still empty.
void TWPrefController::mainWindowChanged(QWidget* window)
{
    auto* documentWindow = qobject_cast<tw::DocumentWindow*>(window);
    if (!documentWindow)
        return;
    auto* doc = qobject_cast<TWDocument*>(documentWindow->document());
    if (!doc || doc->docDictionary().isEmpty())
        return;
    getFromDictionary(doc->docDictionary(), true);
}

// Loads every control that has a get step. `selectFontName` says whether the fonts are taken over
// as well; when it is false, the remembered names and the fonts tables stay unchanged.
void TWPrefController::getFromDictionary(const SettingsDictionary& dict, bool selectFontName)
{
    if (!m_window)
        return;
    for (const Row* row : rowsInOrder(&Row::get)) {
        const QString& key = *row->key;
        switch (row->form) {
        case Form::ColorWell:
            // Colours come from the defaults even when a document's dictionary is being shown, so
            // the wells look the same for every document.
            if (tw::ColorWell* well = outlet<tw::ColorWell>(row->outlet))
                well->setColor(colorOrFactory(defaultsDictionary, key));
            break;
        case Form::CheckBox:
            if (QCheckBox* box = outlet<QCheckBox>(row->outlet)) {
                // Without the blocker, setting the box would signal a change as if the user had
                // clicked it. The pop-ups and steppers below are silenced for the same reason.
                const QSignalBlocker quiet(box);
                box->setChecked(integerOrFactory(dict, key) != 0);
            }
            break;
        case Form::PopUpIndex:
            if (QComboBox* popUp = outlet<QComboBox>(row->outlet)) {
                qint64 index = integerOrFactory(dict, key);
                // An index the pop-up does not have is replaced by the factory one: with three
                // entries, 3 and -1 are both refused.
                if (index < 0 || index >= popUp->count())
                    index = numberIn(specOf(key).factory).value_or(0);
                const QSignalBlocker quiet(popUp);
                popUp->setCurrentIndex(int(index));
            }
            break;
        case Form::PopUpTitle:
            if (QComboBox* popUp = outlet<QComboBox>(row->outlet)) {
                // The setting holds the title itself, so it must match an entry exactly, case
                // included. If it does not, the factory title is tried, and then the first entry.
                int index = popUp->findText(stringOrFactory(dict, key), Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (index < 0)
                    index = popUp->findText(specOf(key).factory.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
                const QSignalBlocker quiet(popUp);
                popUp->setCurrentIndex(qMax(index, 0));
            }
            break;
        case Form::Matrix:
            if (m_toplevelMatrix) {
                // The setting is the id of a button in the group. An unknown id falls back to the
                // factory button; if that is missing too, the checked button stays as it was.
                QAbstractButton* cell = m_toplevelMatrix->button(int(integerOrFactory(dict, key)));
                if (!cell)
                    cell = m_toplevelMatrix->button(int(numberIn(specOf(key).factory).value_or(0)));
                if (cell) {
                    // Silences the group only; the button's own signals are still sent.
                    const QSignalBlocker quiet(m_toplevelMatrix);
                    cell->setChecked(true);
                }
            }
            break;
        case Form::Stepper:
            if (QSpinBox* stepper = outlet<QSpinBox>(row->outlet)) {
                const qint64 v = integerOrFactory(dict, key);
                // A silenced stepper announces nothing, so its text field is set by hand below.
                const QSignalBlocker quiet(stepper);
                // The limits are applied in 64 bits, before narrowing to int: a stored 5000000000
                // becomes the stepper's maximum and not some wrapped number.
                stepper->setValue(int(std::clamp<qint64>(v, stepper->minimum(), stepper->maximum())));
                // The field shows what the stepper took, its limits applied.
                setField(outlet<QLineEdit>(row->mirror), stepper->value());
            }
            break;
        case Form::FontTable:
            break;  // both at once, below
        }
    }
    // A font missing from the dictionary is treated in two ways: the remembered name becomes the
    // factory font, while selectFonts() receives no name and clears that table. A later put then
    // still has a name to write.
    if (selectFontName) {
        const std::optional<QString> input = stringIn(dict, VRNInputFontKey);
        const std::optional<QString> output = stringIn(dict, VRNOutputFontKey);
        m_shownFont[0] = input.value_or(specOf(VRNInputFontKey).factory.toString());
        m_shownFont[1] = output.value_or(specOf(VRNOutputFontKey).factory.toString());
        if (appController)
            appController->selectFonts(input, output);
    }
}

// Reads the choice from the fonts window, 0 for input and anything else for output. Gives nothing
// when there is no application controller, no list or no selected row. The row counts as an index
// into fontArray(), from which the lists were filled.
std::optional<QString> TWPrefController::selectedFont(int table) const
{
    if (!appController)
        return std::nullopt;
    QListWidget* list = table == 0 ? appController->inputFontTable() : appController->outputFontTable();
    if (!list)
        return std::nullopt;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = list->row(selected.first());
    const QStringList& fonts = appController->fontArray();
    if (row < 0 || row >= fonts.size())
        return std::nullopt;
    return fonts.at(row);
}

// Writes only the keys of rows with a put step and leaves the rest of the dictionary alone. A
// control that cannot be found leaves its key as it was. The fonts are written last, by their step
// numbers.
void TWPrefController::putToDictionary(SettingsDictionary& dict) const
{
    if (!m_window)
        return;
    for (const Row* row : rowsInOrder(&Row::put)) {
        const QString& key = *row->key;
        switch (row->form) {
        case Form::ColorWell:
            if (tw::ColorWell* well = outlet<tw::ColorWell>(row->outlet))
                dict.insert(key, QVariant::fromValue(well->color()));
            break;
        case Form::CheckBox:
            if (QCheckBox* box = outlet<QCheckBox>(row->outlet))
                dict.insert(key, storedForm(key, box->isChecked() ? 1 : 0));
            break;
        case Form::PopUpIndex:
            if (QComboBox* popUp = outlet<QComboBox>(row->outlet))
                dict.insert(key, storedForm(key, popUp->currentIndex()));
            break;
        case Form::PopUpTitle:
            // Stores the title and not the position, so a change in the order of the entries does
            // not alter the meaning of a saved setting.
            if (QComboBox* popUp = outlet<QComboBox>(row->outlet))
                dict.insert(key, popUp->currentText());
            break;
        case Form::Matrix:
            // With no button checked the id would be -1, so the key is left untouched instead.
            if (m_toplevelMatrix && m_toplevelMatrix->checkedButton())
                dict.insert(key, storedForm(key, m_toplevelMatrix->checkedId()));
            break;
        case Form::Stepper:
            if (QSpinBox* stepper = outlet<QSpinBox>(row->outlet))
                dict.insert(key, storedForm(key, stepper->value()));
            break;
        case Form::FontTable:
            // A list with no selection stands for a font that is not in
            // it: the name the controls were loaded with.
            if (const auto name = selectedFont(row->index))
                dict.insert(key, *name);
            else if (!stringIn(dict, key))
                dict.insert(key, m_shownFont[row->index]);
            break;
        }
    }
}

// Shows a value that was changed elsewhere, without announcing it as a change made here. The
// enumerator is turned into an outlet name, and the class of the control found decides what the
// number means: nonzero checks a box, a field shows it as text, a pop-up takes it as an index. A
// stepper and its field are separate controls, so a caller that wants both to agree must call this
// for each.
void TWPrefController::showValue(Control control, int value)
{
    const char* name = nullptr;
    switch (control) {
    case Control::inputWrapButton: name = "inputWrapButton"; break;
    case Control::outputWrapButton: name = "outputWrapButton"; break;
    case Control::splitHorizontallyButton: name = "splitHorizontallyButton"; break;
    case Control::hideToolbarButton: name = "hideToolbarButton"; break;
    case Control::hideStatusbarButton: name = "hideStatusbarButton"; break;
    case Control::inputFontSizeField: name = "inputFontSizeField"; break;
    case Control::inputFontSizeStepper: name = "inputFontSizeStepper"; break;
    case Control::outputFontSizeField: name = "outputFontSizeField"; break;
    case Control::outputFontSizeStepper: name = "outputFontSizeStepper"; break;
    case Control::outputModeButton: name = "outputModeButton"; break;
    case Control::spaceCountField: name = "spaceCountField"; break;
    }
    // The name stays null for a control the switch does not list, and nothing happens.
    QObject* target = name ? outlet<QObject>(name) : nullptr;
    if (!target)
        return;
    const QSignalBlocker quiet(target);
    if (auto* box = qobject_cast<QCheckBox*>(target))
        box->setChecked(value != 0);
    else if (auto* stepper = qobject_cast<QSpinBox*>(target))
        stepper->setValue(value);
    else if (auto* field = qobject_cast<QLineEdit*>(target))
        setField(field, value);
    else if (auto* popUp = qobject_cast<QComboBox*>(target))
        popUp->setCurrentIndex(value);
}

// These accessors look the control up by name on each call and keep no pointer. The same strings
// stand in controlTable() and showValue(), so renaming an outlet means changing all of them
// together.
QCheckBox* TWPrefController::inputWrapButton() const { return outlet<QCheckBox>("inputWrapButton"); }
QCheckBox* TWPrefController::outputWrapButton() const { return outlet<QCheckBox>("outputWrapButton"); }
QCheckBox* TWPrefController::splitHorizontallyButton() const { return outlet<QCheckBox>("splitHorizontallyButton"); }
QCheckBox* TWPrefController::hideToolbarButton() const { return outlet<QCheckBox>("hideToolbarButton"); }
QCheckBox* TWPrefController::hideStatusbarButton() const { return outlet<QCheckBox>("hideStatusbarButton"); }
QComboBox* TWPrefController::outputModeButton() const { return outlet<QComboBox>("outputModeButton"); }
QComboBox* TWPrefController::preferredEncodingButton() const { return outlet<QComboBox>("preferredEncodingButton"); }
QSpinBox* TWPrefController::spaceStepper() const { return outlet<QSpinBox>("spaceStepper"); }
QSpinBox* TWPrefController::inputFontSizeStepper() const { return outlet<QSpinBox>("inputFontSizeStepper"); }
QSpinBox* TWPrefController::outputFontSizeStepper() const { return outlet<QSpinBox>("outputFontSizeStepper"); }
QLineEdit* TWPrefController::spaceCountField() const { return outlet<QLineEdit>("spaceCountField"); }
QLineEdit* TWPrefController::inputFontSizeField() const { return outlet<QLineEdit>("inputFontSizeField"); }
QLineEdit* TWPrefController::outputFontSizeField() const { return outlet<QLineEdit>("outputFontSizeField"); }

// The tag is the index column of the colour rows: 3 finds numberColorWell, and 10 finds nothing
// and gives null. The form has to be tested as well, because the font rows use the indexes 0 and 1
// too.
tw::ColorWell* TWPrefController::colorWell(int tag) const
{
    for (const Row& r : controlTable())
        if (r.form == Form::ColorWell && r.index == tag)
            return outlet<tw::ColorWell>(r.outlet);
    return nullptr;
}
