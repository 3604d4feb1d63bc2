#pragma once
// The menu bar of every document window: File, Edit, Toplevel and View. The
// items the document validates carry the localised texts menu validation
// compares as their titles (no mnemonics, so the titles compare equal).

#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class TWDocument;

namespace twmenus {

// Builds the menus into the bar; the document's commands act on `document`.
void buildMenuBar(QMenuBar* bar, TWDocument* document);

// The preference key of a menu item that shows a setting, empty for every
// other item. The item is checkable: checked while the on/off setting is on,
// or, for an item whose data is one value of the setting, while the setting
// holds that value.
QString settingKey(const QAction* item);

// Whether the document validates the item (the application's own commands,
// such as New and Quit, are not asked about).
bool isDocumentCommand(const QAction* item);

// The application delegate's commands (preferences, fonts, manuals), added
// to every document window's menu bar after the document's menus.
void setApplicationMenuBuilder(std::function<void(QMenuBar*)> builder);

} // namespace twmenus
