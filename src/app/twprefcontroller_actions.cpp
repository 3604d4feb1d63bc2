// The preferences window's actions: live colours, the changes passed on to
// the current document, the save question and the closing of the window.

#include "app/twappcontroller.h"
#include "app/twprefcontroller.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/base/notifier.h"
#include "platform/base/settingsstore.h"
#include "platform/colorwell.h"
#include "platform/controlvalue.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

using Row = TWPrefController::ControlRow;
using Form = TWPrefController::Form;

// Null when there is no current document or it is of another class; the actions then do without a
// document.
TWDocument* currentTWDocument()
{
    return qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument());
}

// The well order's ten keys, by tag.
const QString* colourKeyOfTag(int tag)
{
    // The form is tested along with the index because other rows share the numbers: a row that
    // leaves its index out has 0, and the font rows use 0 and 1, so tag 0 alone could match a row
    // that is no colour.
    for (const Row& r : TWPrefController::controlTable())
        if (r.form == Form::ColorWell && r.index == tag)
            return r.key;
    return nullptr;
}

// Gives the integer back to the control that sent it.
void setSenderInt(QObject* sender, int value)
{
    // Signals are blocked because a stepper's valueChanged is connected to the change actions: an
    // unblocked setValue() with a new number would run the calling action again. A null sender, or
    // one of another class, is left alone.
    if (auto* stepper = qobject_cast<QSpinBox*>(sender)) {
        const QSignalBlocker quiet(stepper);
        stepper->setValue(value);
    } else if (auto* field = qobject_cast<QLineEdit*>(sender)) {
        const QSignalBlocker quiet(field);
        field->setText(QString::number(value));
    }
}

// Applied here only when no document takes the change. The two font size steppers go down to 4, so
// a 4 arriving without a document is put back as 5 in both the stepper and its field.
constexpr int kSmallestFontSize = 5;
constexpr int kSaveReturnCode = 1000;
constexpr int kDontSaveReturnCode = 1001;

} // namespace

void TWPrefController::changeColors(QObject* sender)
{
    const auto* well = qobject_cast<const tw::ColorWell*>(sender);
    const int tag = well ? well->tag() : 0;
    const QString* key = colourKeyOfTag(tag);
    // Only the ten wells name a colour; and a sender without a colour has
    // none to give.
    if (!key || !well)
        return;
    // The application's colour is replaced before the notification, so an observer that reads it
    // then finds the new one. Nothing is written to the user's settings until handler() runs.
    defaultsDictionary.insert(*key, QVariant::fromValue(well->color()));
    // Each branch raises the flag that tells closePanel() which notification to repeat once it has
    // reloaded the colours. Tags 0 and 1 share the input flag, 2 is the output text, and 3 to 9
    // are the syntax colours.
    if (tag == 0 || tag == 1) {
        m_inputColorChanged = true;
        tw::Notifier::instance().post(tw::VRNInputColorChanged, this);
    } else if (tag == 2) {
        m_outputColorChanged = true;
        tw::Notifier::instance().post(tw::VRNOutputColorChanged, this);
    } else {
        loadSyntaxColors();
        m_syntaxColorsChanged = true;
        tw::Notifier::instance().post(tw::VRNSyntaxColorsChanged, this);
    }
}

void TWPrefController::changeOutputMode(QObject* sender)
{
    if (TWDocument* doc = currentTWDocument())
        doc->setOutputMode(sender);
}

void TWPrefController::changeInputFontSize(QObject* sender)
{
    if (TWDocument* doc = currentTWDocument()) {
        doc->changeInputFontSize(sender);
        return;
    }
    if (const auto value = tw::senderIntValue(sender)) {
        const int size = qMax(*value, kSmallestFontSize);
        setSenderInt(sender, size);
        setSenderInt(inputFontSizeField(), size);
    }
}

void TWPrefController::changeOutputFontSize(QObject* sender)
{
    if (TWDocument* doc = currentTWDocument()) {
        doc->changeOutputFontSize(sender);
        return;
    }
    if (const auto value = tw::senderIntValue(sender)) {
        const int size = qMax(*value, kSmallestFontSize);
        setSenderInt(sender, size);
        setSenderInt(outputFontSizeField(), size);
    }
}

void TWPrefController::changeTabSize(QObject* sender)
{
    if (TWDocument* doc = currentTWDocument()) {
        doc->changeSpaceCount(sender);
        return;
    }
    // The stepper itself needs no correction, since its range already keeps it within 1 to 32;
    // only the field beside it has to follow.
    if (const auto value = tw::senderIntValue(sender))
        setSenderInt(spaceCountField(), *value);
}

void TWPrefController::changePreferredEncoding(QObject* sender)
{
    if (TWDocument* doc = currentTWDocument())
        doc->setPreferredEncoding(sender);
}

void TWPrefController::showFontWindow(QObject* sender)
{
    if (appController)
        appController->showFontWindow(sender);
}

void TWPrefController::savePreferences(QObject* sender)
{
    // The flag is raised before the test for a showing question, so a quit requested while the
    // user is still answering an ordinary Save takes effect with that same answer.
    if (sender && sender == QCoreApplication::instance())
        m_terminateNow = true;
    // The question already showing answers this request too.
    if (m_questionShowing)
        return;
    m_questionShowing = true;
    // The answer can arrive after the controller is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<TWPrefController> self(this);
    tw::DocumentController::shared().dialogs().askSavePreferences(m_window, [self](bool save) {
        if (!self)
            return;
        // Lowered before handler() runs, because handler() can start a quit, and a save request
        // made during it must be able to ask again.
        self->m_questionShowing = false;
        self->handler(save ? kSaveReturnCode : kDontSaveReturnCode);
    });
}

void TWPrefController::handler(int returnCode)
{
    // Stays true when the answer is not to save, so a pending quit still goes ahead.
    bool written = true;
    if (returnCode == kSaveReturnCode) {
        tw::SettingsStore& store = tw::SettingsStore::standard();
        // A control that is not found, or a matrix with no checked cell, leaves the stored value
        // as it was. Check states, indexes and stepper values are all stored as qint64.
        for (const Row* row : rowsInOrder(&Row::save)) {
            const QString& key = *row->key;
            switch (row->form) {
            case Form::ColorWell:
                if (tw::ColorWell* well = outlet<tw::ColorWell>(row->outlet))
                    store.setValue(key, QVariant::fromValue(well->color()));
                break;
            case Form::CheckBox:
                if (QCheckBox* box = outlet<QCheckBox>(row->outlet))
                    store.setValue(key, QVariant::fromValue(qint64(box->isChecked() ? 1 : 0)));
                break;
            case Form::PopUpIndex:
                if (QComboBox* popUp = outlet<QComboBox>(row->outlet))
                    store.setValue(key, QVariant::fromValue(qint64(popUp->currentIndex())));
                break;
            case Form::PopUpTitle:
                if (QComboBox* popUp = outlet<QComboBox>(row->outlet))
                    store.setValue(key, popUp->currentText());
                break;
            case Form::Matrix:
                if (m_toplevelMatrix && m_toplevelMatrix->checkedButton())
                    store.setValue(key, QVariant::fromValue(qint64(m_toplevelMatrix->checkedId())));
                break;
            case Form::Stepper:
                if (QSpinBox* stepper = outlet<QSpinBox>(row->outlet))
                    store.setValue(key, QVariant::fromValue(qint64(stepper->value())));
                break;
            case Form::FontTable:
                // With no row selected the stored name stays.
                if (const auto name = selectedFont(row->index))
                    store.setValue(key, *name);
                break;
            }
        }
        written = store.sync();
    }
    // This has to follow the writing: closing reloads the colours from the settings, so doing it
    // first would throw away the edits the user chose to save.
    closePanel();
    if (!written) {
        // The quit waits: the user has been told the settings were not kept.
        m_terminateNow = false;
        TWDocument* doc = currentTWDocument();
        tw::DocumentController::shared().dialogs().showError(
            doc ? doc->window() : nullptr, tw::localized(QStringLiteral("Preferences not saved")),
            tw::localized(QStringLiteral("Preferences not saved info"))
                .arg(QDir::toNativeSeparators(tw::SettingsStore::standard().filePath())));
        return;
    }
    if (m_terminateNow) {
        // Once acted on, a later answer must not quit again, whether or not
        // this quit goes through.
        m_terminateNow = false;
        tw::DocumentController::shared().terminate(nullptr);
    }
}

void TWPrefController::cancel(QObject*)
{
    closePanel();
}

void TWPrefController::closePanel()
{
    // The window's close box comes back here through the window's close.
    if (m_closing)
        return;
    // Raised before the window is closed below, since its close event calls this method again and
    // the two would otherwise keep calling each other.
    m_closing = true;
    // Reloading comes before the notifications, so that the panes repaint with the stored colours
    // and not with the edits being dropped.
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    if (m_inputColorChanged)
        tw::Notifier::instance().post(tw::VRNInputColorChanged, this);
    if (m_outputColorChanged)
        tw::Notifier::instance().post(tw::VRNOutputColorChanged, this);
    if (m_syntaxColorsChanged)
        tw::Notifier::instance().post(tw::VRNSyntaxColorsChanged, this);
    m_inputColorChanged = false;
    m_outputColorChanged = false;
    m_syntaxColorsChanged = false;
    if (m_window)
        m_window->close();
    if (appController && appController->colorPanel())
        appController->colorPanel()->close();
    prefPaneIsOpen = false;
    m_closing = false;
}
