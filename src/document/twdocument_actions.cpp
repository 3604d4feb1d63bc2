// The view and document settings actions. Each changes only this document's
// own settings and its window, then shows the new value in the other
// controls of the same setting.
//
// Controls that code sets never send their action again: the toolbar's
// controls send theirs when clicked or activated, menu items when
// triggered, and the preferences window promises the same (see
// TWPreferenceControls), so a toggle from any of them happens exactly once.

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"
#include "document/twpreferencecontrols.h"
#include "platform/controlvalue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>

namespace {

using Control = TWPreferenceControls::Control;

void showInPreferences(Control control, int value)
{
    if (TWPreferenceControls* preferences = TWPreferenceControls::shared())
        preferences->showValue(control, value);
}

bool isMenuItem(const QObject* sender)
{
    return qobject_cast<const QAction*>(sender) != nullptr;
}

// The smallest size a step down starts from.
constexpr int kSmallestSteppedSize = 5;

} // namespace

void TWDocument::storeSetting(const QString& key, qint64 value)
{
    m_docDictionary.insert(key, QVariant::fromValue(value));
    validateMenus();
}

void TWDocument::storeState(const QString& key, QObject* sender)
{
    if (const auto state = tw::senderState(sender))
        storeSetting(key, *state);
}

// --- Wrapping ------------------------------------------------------------
//
// Three controls show each pane's wrapping: the toolbar's check box, the
// menu item and the preferences window's check box. The one that sent the
// action shows the state already; the toolbar's check box gets it from the
// two others, the preferences window's from the toolbar and the menu.

void TWDocument::toggleInputWrapping(QObject* sender)
{
    if (const auto state = tw::senderState(sender))
        toggleInputWrapping(sender, *state);
}

void TWDocument::toggleInputWrapping(QObject* sender, int state)
{
    state = state != 0 ? 1 : 0;
    if (sender == m_wrapInputButton || isMenuItem(sender))
        showInPreferences(Control::inputWrapButton, state);
    if (sender != m_wrapInputButton && m_wrapInputButton)
        m_wrapInputButton->setChecked(state == 1);
    if (m_inputView)
        m_inputView->setWrapping(state == 1);
    storeSetting(VRNInputWrappingKey, state);
}

void TWDocument::toggleOutputWrapping(QObject* sender)
{
    if (const auto state = tw::senderState(sender))
        toggleOutputWrapping(sender, *state);
}

void TWDocument::toggleOutputWrapping(QObject* sender, int state)
{
    state = state != 0 ? 1 : 0;
    if (sender == m_wrapOutputButton || isMenuItem(sender))
        showInPreferences(Control::outputWrapButton, state);
    if (sender != m_wrapOutputButton && m_wrapOutputButton)
        m_wrapOutputButton->setChecked(state == 1);
    if (m_outputView)
        m_outputView->setWrapping(state == 1);
    storeSetting(VRNOutputWrappingKey, state);
}

// --- Split, toolbar and status bar ----------------------------------------
//
// These flip the stored value whatever the sender holds. Sent from a menu
// item, the new value is shown in the preferences window's check box; sent
// from that check box, it shows it already.

void TWDocument::toggleSplitOrientation(QObject* sender)
{
    const bool old = readFlag(m_docDictionary, VRNSplitHorizontallyKey);
    const int value = old ? 0 : 1;
    if (m_splitView) {
        // Panes one above the other (split horizontally) or side by side.
        m_splitView->setOrientation(value == 1 ? Qt::Vertical : Qt::Horizontal);
        m_splitView->refresh();
        m_splitView->update();
    }
    if (isMenuItem(sender))
        showInPreferences(Control::splitHorizontallyButton, value);
    storeSetting(VRNSplitHorizontallyKey, value);
}

void TWDocument::showHideToolbar(QObject* sender)
{
    const int value = readFlag(m_docDictionary, VRNHideToolbarKey) ? 0 : 1;
    if (isMenuItem(sender))
        showInPreferences(Control::hideToolbarButton, value);
    if (m_toolbar)
        m_toolbar->setToolbarVisible(value == 0);
    storeSetting(VRNHideToolbarKey, value);
}

void TWDocument::showHideStatusBar(QObject* sender)
{
    const int value = readFlag(m_docDictionary, VRNHideStatusbarKey) ? 0 : 1;
    if (isMenuItem(sender))
        showInPreferences(Control::hideStatusbarButton, value);
    showStatusBar(value != 0);
    storeSetting(VRNHideStatusbarKey, value);
}

// --- Font sizes ------------------------------------------------------------
//
// The stored size is the one stepped, not the pane's font. There is no upper
// limit; a step down gives 4 at the least and leaves a size below 5 alone.

void TWDocument::applyFontSize(bool input, int size, bool stepperToo)
{
    TWView* pane = input ? static_cast<TWView*>(m_inputView) : static_cast<TWView*>(m_outputView);
    if (pane)
        pane->setFontWithSize(size);
    showInPreferences(input ? Control::inputFontSizeField : Control::outputFontSizeField, size);
    if (stepperToo)
        showInPreferences(input ? Control::inputFontSizeStepper : Control::outputFontSizeStepper, size);
    storeSetting(input ? VRNInputFontSizeKey : VRNOutputFontSizeKey, size);
}

void TWDocument::stepFontSize(bool input, int step)
{
    const int size = int(readInt(m_docDictionary, input ? VRNInputFontSizeKey : VRNOutputFontSizeKey));
    if (step < 0 && size < kSmallestSteppedSize)
        return;
    applyFontSize(input, size + step, true);
}

void TWDocument::stepFontSizes(int step)
{
    for (const bool input : {true, false}) {
        const int size = int(readInt(m_docDictionary, input ? VRNInputFontSizeKey : VRNOutputFontSizeKey));
        if (step > 0 || size >= kSmallestSteppedSize) {
            applyFontSize(input, size + step, true);
        } else {
            // Left alone, but shown and stored all the same.
            showInPreferences(input ? Control::inputFontSizeField : Control::outputFontSizeField, size);
            showInPreferences(input ? Control::inputFontSizeStepper : Control::outputFontSizeStepper, size);
            storeSetting(input ? VRNInputFontSizeKey : VRNOutputFontSizeKey, size);
        }
    }
}

void TWDocument::increaseInputFontSize(QObject*) { stepFontSize(true, +1); }
void TWDocument::decreaseInputFontSize(QObject*) { stepFontSize(true, -1); }
void TWDocument::increaseOutputFontSize(QObject*) { stepFontSize(false, +1); }
void TWDocument::decreaseOutputFontSize(QObject*) { stepFontSize(false, -1); }
void TWDocument::increaseFontSize(QObject*) { stepFontSizes(+1); }
void TWDocument::decreaseFontSize(QObject*) { stepFontSizes(-1); }

// Sent by the preferences window's size control, whose range bounds the
// value; its stepper shows it already.
void TWDocument::changeInputFontSize(QObject* sender)
{
    if (const auto size = tw::senderIntValue(sender))
        changeInputFontSize(sender, *size);
}

void TWDocument::changeInputFontSize(QObject*, int size)
{
    applyFontSize(true, size, false);
}

void TWDocument::changeOutputFontSize(QObject* sender)
{
    if (const auto size = tw::senderIntValue(sender))
        changeOutputFontSize(sender, *size);
}

void TWDocument::changeOutputFontSize(QObject*, int size)
{
    applyFontSize(false, size, false);
}

// --- Output mode and space count -------------------------------------------

void TWDocument::setOutputMode(QObject* sender)
{
    if (const auto mode = tw::senderIndex(sender))
        setOutputMode(sender, *mode);
}

void TWDocument::setOutputMode(QObject* sender, int mode)
{
    if (mode < SHORTOUTPUT || mode > LONGOUTPUT)
        return;
    if (sender == m_outputModeButton || isMenuItem(sender))
        showInPreferences(Control::outputModeButton, mode);
    if (sender != m_outputModeButton && m_outputModeButton)
        m_outputModeButton->setCurrentIndex(mode);
    if (m_outputView)
        m_outputView->setMode(mode);
    storeSetting(VRNOutputModeKey, mode);
}

void TWDocument::changeSpaceCount(QObject* sender)
{
    if (const auto count = tw::senderIntValue(sender))
        changeSpaceCount(sender, *count);
}

void TWDocument::changeSpaceCount(QObject*, int count)
{
    showInPreferences(Control::spaceCountField, count);
    if (m_inputView)
        m_inputView->setTabsWithWidth(count);
    if (m_outputView)
        m_outputView->setTabsWithWidth(count);
    storeSetting(VRNSpaceCountKey, count);
}

// --- Settings read when next needed ------------------------------------------

void TWDocument::setTabOrSpaces(QObject* sender) { storeState(VRNTabKey, sender); }
void TWDocument::setTabOrSpaces(QObject*, int state) { storeSetting(VRNTabKey, state != 0 ? 1 : 0); }
void TWDocument::toggleIndentFilter(QObject* sender) { storeState(VRNIndentFilterKey, sender); }
void TWDocument::toggleIndentFilter(QObject*, int state) { storeSetting(VRNIndentFilterKey, state != 0 ? 1 : 0); }
void TWDocument::toggleIndentAfterIn(QObject* sender) { storeState(VRNIndentAfterInKey, sender); }
void TWDocument::toggleIndentAfterIn(QObject*, int state) { storeSetting(VRNIndentAfterInKey, state != 0 ? 1 : 0); }
void TWDocument::toggleOCamlIndenter(QObject* sender) { storeState(VRNOCamlIndenterKey, sender); }
void TWDocument::toggleOCamlIndenter(QObject*, int state) { storeSetting(VRNOCamlIndenterKey, state != 0 ? 1 : 0); }
void TWDocument::changeStartToplevel(QObject* sender) { storeState(VRNStartToplevelKey, sender); }
void TWDocument::changeStartToplevel(QObject*, int state) { storeSetting(VRNStartToplevelKey, state != 0 ? 1 : 0); }
void TWDocument::toggleAutomaticEncoding(QObject* sender) { storeState(VRNAutomaticEncodingKey, sender); }
void TWDocument::toggleAutomaticEncoding(QObject*, int state)
{
    storeSetting(VRNAutomaticEncodingKey, state != 0 ? 1 : 0);
}

// The sender's selected choice is the kind: the preferences window's four
// cells, or a menu item carrying it. A running toplevel keeps its kind.
void TWDocument::changeToplevel(QObject* sender)
{
    if (const auto kind = tw::senderIndex(sender))
        changeToplevel(sender, *kind);
}

void TWDocument::changeToplevel(QObject*, int kind)
{
    // Only the four kinds the launcher knows.
    if (kind < 0 || kind > 3)
        return;
    storeSetting(VRNToplevelKey, kind);
}

// Stored as given; readers take a name other than the four for Mac OS Roman.
// The document's own encoding stays.
void TWDocument::setPreferredEncoding(QObject* sender)
{
    if (const auto name = tw::senderTitle(sender))
        setPreferredEncoding(sender, *name);
}

void TWDocument::setPreferredEncoding(QObject*, const QString& name)
{
    m_docDictionary.insert(VRNPreferredEncodingKey, name);
    validateMenus();
}
