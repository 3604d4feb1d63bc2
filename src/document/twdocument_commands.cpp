// The Edit menu's commands on the focused pane, and the menus' validation.

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "document/twdocument.h"
#include "document/twdocumentmenus.h"
#include "platform/base/notifier.h"
#include "platform/documentwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

TWView* TWDocument::focusedPane() const
{
    if (m_outputView && m_outputView->hasFocus())
        return m_outputView;
    return m_inputView;
}

void TWDocument::undo(QObject*)
{
    TWView* pane = focusedPane();
    if (!pane || !pane->document()->isUndoAvailable())
        return;
    if (pane == m_inputView && m_undoNames)
        m_undoNames->undo();
    else
        pane->undo();
    tw::Notifier::instance().post(tw::UndoManagerDidUndoChangeNotification, pane);
}

void TWDocument::redo(QObject*)
{
    TWView* pane = focusedPane();
    if (pane == m_inputView && m_undoNames)
        m_undoNames->redo();
    else if (pane)
        pane->redo();
}

void TWDocument::updateUndoTitles()
{
    tw::DocumentWindow* w = window();
    if (!w || !m_undoNames)
        return;
    if (auto* undoItem = w->menuBar()->findChild<QAction*>(QStringLiteral("Undo")))
        undoItem->setText(m_undoNames->undoTitle());
    if (auto* redoItem = w->menuBar()->findChild<QAction*>(QStringLiteral("Redo")))
        redoItem->setText(m_undoNames->redoTitle());
}

void TWDocument::cut(QObject*)
{
    TWView* pane = focusedPane();
    if (pane == m_inputView)
        m_inputView->cut();  // marks the pane while it runs
    else if (pane && !pane->isReadOnly())
        pane->cut();
}

void TWDocument::copy(QObject*)
{
    if (TWView* pane = focusedPane())
        pane->copy();
}

void TWDocument::paste(QObject*)
{
    TWView* pane = focusedPane();
    if (pane == m_inputView)
        m_inputView->paste();
    else if (pane && !pane->isReadOnly())
        pane->paste();
}

void TWDocument::selectAll(QObject*)
{
    if (TWView* pane = focusedPane())
        pane->selectAll();
}

void TWDocument::performFind(QObject*)
{
    if (TWView* pane = focusedPane(); pane && pane->textFinder())
        pane->textFinder()->showFindBar();
}

void TWDocument::validateMenus()
{
    if (!window())
        return;
    const QList<QMenu*> menus = window()->menuBar()->findChildren<QMenu*>();
    for (QMenu* menu : menus)
        for (QAction* item : menu->actions())
            if (twmenus::isDocumentCommand(item))
                item->setEnabled(validateMenuItem(item));
}

bool TWDocument::eventFilter(QObject* watched, QEvent* event)
{
    // The panes would take the undo and redo keys for themselves; leave them
    // to the menu commands, which also tell the other windows.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
        }
    }
    // Nor may the keys of a disabled command reach them (Ctrl+K would cut a
    // line of the input pane while Clear Output is disabled).
    if (event->type() == QEvent::KeyPress && isShortcutOfDisabledCommand(static_cast<QKeyEvent*>(event)))
        return true;
    return tw::Document::eventFilter(watched, event);
}
