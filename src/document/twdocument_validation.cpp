// Menu validation: which of the document's commands are enabled, and the
// titles of the three two-way commands, from the document's own state. The
// document pushes the answers into its menus whenever they may change, not
// only when a menu opens, so that a shortcut never does what its disabled
// command would not.

#include "console/twinputview.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"
#include "document/twdocumentmenus.h"
#include "platform/base/localized.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTextDocument>

namespace {

enum class Answer {
    ToolbarItem,    // enabled as the toolbar item is; disabled without one
    SendSelection,  // a non-empty selection in the input buffer
    TitlePair,      // enabled, titled by the next effect
    Running,        // enabled while a toplevel runs
    HasFile,        // enabled once the document has a file
};

using ItemOutlet = tw::ToolbarItem* (TWDocument::*)() const;

struct Row {
    const char* title;
    // TitlePair rows: the title while the setting is on, and the setting.
    const char* titleWhenOn;
    Answer answer;
    ItemOutlet item;
    const QString* setting;
};

// Compared in this order; the first row with an equal title decides.
const Row kRows[] = {
    {"Interrupt", nullptr, Answer::ToolbarItem, &TWDocument::interruptButton, nullptr},
    {"Stop", nullptr, Answer::ToolbarItem, &TWDocument::stopButton, nullptr},
    {"Send selection", nullptr, Answer::SendSelection, nullptr, nullptr},
    {"Clear Output", nullptr, Answer::ToolbarItem, &TWDocument::clearButton, nullptr},
    {"Include file", nullptr, Answer::Running, nullptr, nullptr},
    {"Split Horizontally", "Split Vertically", Answer::TitlePair, nullptr, &VRNSplitHorizontallyKey},
    {"Hide Toolbar", "Show Toolbar", Answer::TitlePair, nullptr, &VRNHideToolbarKey},
    {"Hide Status Bar", "Show Status Bar", Answer::TitlePair, nullptr, &VRNHideStatusbarKey},
    {"Revert to Saved", nullptr, Answer::HasFile, nullptr, nullptr},
    {"Browse Versions", nullptr, Answer::HasFile, nullptr, nullptr},
};

QString text(const char* key)
{
    return tw::localized(QString::fromLatin1(key));
}

} // namespace

bool TWDocument::validateMenuItem(QAction* item)
{
    // Items that show a setting are checked by it.
    const QString setting = twmenus::settingKey(item);
    if (!setting.isEmpty()) {
        const bool on = item->data().isValid() ? readInt(m_docDictionary, setting) == item->data().toInt()
                                               : readFlag(m_docDictionary, setting);
        item->setChecked(on);
    }

    const QString title = item->text();
    for (const Row& row : kRows) {
        const bool matches = title == text(row.title) || (row.titleWhenOn && title == text(row.titleWhenOn));
        if (!matches)
            continue;
        switch (row.answer) {
        case Answer::ToolbarItem: {
            const tw::ToolbarItem* toolbarItem = (this->*row.item)();
            return toolbarItem && toolbarItem->isEnabled();
        }
        case Answer::SendSelection:
            return m_inputView && m_inputView->inBuffer() && m_inputView->textCursor().hasSelection();
        case Answer::Running:
            return m_taskHandler && m_taskHandler->isRunning();
        case Answer::HasFile:
            return !isUntitled();
        case Answer::TitlePair:
            item->setText(text(readFlag(m_docDictionary, *row.setting) ? row.titleWhenOn : row.title));
            return true;
        }
    }
    return true;
}

// Connected once the panes are prepared, after the highlighter's own
// connections, so that the phrase values are current when they are read.
void TWDocument::observeMenuState()
{
    if (m_inputView) {
        QObject::connect(m_inputView, &QPlainTextEdit::selectionChanged, this, [this] { validateMenus(); });
        QObject::connect(m_inputView, &QPlainTextEdit::cursorPositionChanged, this, [this] { validateMenus(); });
        QObject::connect(m_inputView->document(), &QTextDocument::contentsChanged, this,
                         [this] { validateMenus(); });
    }
    // Save As gives an untitled document its file.
    QObject::connect(this, &tw::Document::displayNameChanged, this, [this] { validateMenus(); });
    QObject::connect(&tw::DocumentController::shared(), &tw::DocumentController::currentDocumentChanged, this,
                     [this](tw::Document* current) {
                         if (current == this)
                             validateMenus();
                     });
    validateMenus();
}

bool TWDocument::isShortcutOfDisabledCommand(const QKeyEvent* key) const
{
    if (!window() || key->key() == Qt::Key_unknown)
        return false;
    const QKeySequence pressed(key->keyCombination());
    const QList<QAction*> items = window()->menuBar()->findChildren<QAction*>();
    for (const QAction* item : items) {
        if (twmenus::isDocumentCommand(item) && !item->isEnabled()
            && item->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}
