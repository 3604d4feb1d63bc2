/*
 * Fills a window's menu bar from one static table and connects each entry to a command of the
 * document, of the shared document controller or of the platform document. buildMenuBar walks the
 * menus and addItems turns each entry into a separator, a submenu or an action. Document actions
 * are tagged with dynamic properties, which isDocumentCommand and settingKey read back during
 * validation. The table is shared by all windows, while the target document is held by a QPointer
 * in each connection, so an action triggered after its document has gone does nothing. The
 * application's own menus come last, from a builder that must be set before the bar is built.
 */
#include "document/twdocumentmenus.h"

#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/documentcontroller.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace twmenus {

namespace {

// Names of the dynamic properties that addItems sets and the two query functions read. An action
// without them reads as false and as an empty key.
const char* const kDocumentCommand = "twDocumentCommand";
const char* const kSettingKey = "twSettingKey";

using DocumentAction = void (TWDocument::*)(QObject*);
using ControllerAction = void (*)(QObject*);

// addItems tests the fields in a fixed order: no title makes a separator, then a submenu wins,
// then a controller command, and what remains belongs to the document. An entry with neither
// command pointer is looked up by its title key in platformCommand.
struct Item {
    const char* titleKey;       // nullptr: a separator
    QKeySequence shortcut;
    DocumentAction document = nullptr;
    ControllerAction controller = nullptr;
    // Items of a setting: checkable, checked by validation from the
    // document's settings. Without a choice, an on/off setting; with one,
    // that value of the setting (the item carries it as its data).
    const QString* setting = nullptr;
    // Any negative value means no choice, so a setting's selectable values must be 0 or more to be
    // grouped and carried as data.
    int choice = -1;
    // A submenu, whose items follow the same rules.
    const std::vector<Item>* submenu = nullptr;
};

struct Menu {
    const char* titleKey;
    std::vector<Item> items;
};

// These need no document, so New, Open and Quit still work from a bar whose document has gone.
void newDocument(QObject* s) { tw::DocumentController::shared().newDocument(s); }
void openDocument(QObject* s) { tw::DocumentController::shared().openDocument(s); }
void quit(QObject* s) { tw::DocumentController::shared().terminate(s); }

// Wrappers that give the platform document's commands one signature. They use the document without
// a check; the caller in addItems has made it.
void closeDocument(TWDocument* d, QObject* s) { d->performClose(s); }
void saveDocument(TWDocument* d, QObject* s) { d->saveDocument(s); }
void saveDocumentAs(TWDocument* d, QObject* s) { d->saveDocumentAs(s); }
void revertDocument(TWDocument* d, QObject* s) { d->revertToSaved(s); }
void browseVersions(TWDocument* d, QObject* s) { d->browseVersions(s); }

// The three items run the same command and differ only in the value they carry, which validation
// compares with the setting to check one of them. The vector is static because the menu table
// keeps its address.
const std::vector<Item>& outputFormatItems()
{
    static const std::vector<Item> items = {
        {"Short output", {}, &TWDocument::setOutputMode, nullptr, &VRNOutputModeKey, SHORTOUTPUT},
        {"Medium output", {}, &TWDocument::setOutputMode, nullptr, &VRNOutputModeKey, MEDIUMOUTPUT},
        {"Long output", {}, &TWDocument::setOutputMode, nullptr, &VRNOutputModeKey, LONGOUTPUT},
    };
    return items;
}

// The platform's key for a standard command, or the usual desktop one where
// the platform has none (Save As and Quit have no key on some desktops).
QKeySequence standardOr(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    // An empty sequence means the platform defines no key. Quit then gets Ctrl+Q; where the
    // platform has one, the fallback is ignored.
    const QKeySequence platform(key);
    return platform.isEmpty() ? fallback : platform;
}

// Built on the first call rather than at program start, since the standard shortcuts are looked up
// through the platform, which needs the application object. A title key serves three ends: text to
// localise, object name and, for Close, Save and the like, the key for platformCommand. Renaming
// one here means changing it there and in the validation table too. Send and Send selection run
// the same command but are enabled by different rules, told apart by title.
const std::vector<Menu>& menus()
{
    static const std::vector<Menu> table = {
        {"File",
         {{"New", QKeySequence::New, nullptr, newDocument},
          {"Open", QKeySequence::Open, nullptr, openDocument},
          {nullptr, {}},
          {"Close", QKeySequence::Close, nullptr},
          {"Save", QKeySequence::Save, nullptr},
          {"Save As", standardOr(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), nullptr},
          {"Revert to Saved", {}, nullptr},
          {"Browse Versions", {}, nullptr},
          {nullptr, {}},
          {"Page Setup", {}, &TWDocument::runPageLayout},
          {"Print", QKeySequence::Print, &TWDocument::printDocument},
          {nullptr, {}},
          {"Quit", standardOr(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)), nullptr, quit}}},
        {"Edit",
         {{"Undo", QKeySequence::Undo, &TWDocument::undo},
          {"Redo", QKeySequence::Redo, &TWDocument::redo},
          {nullptr, {}},
          {"Cut", QKeySequence::Cut, &TWDocument::cut},
          {"Copy", QKeySequence::Copy, &TWDocument::copy},
          {"Paste", QKeySequence::Paste, &TWDocument::paste},
          {"Select All", QKeySequence::SelectAll, &TWDocument::selectAll},
          {nullptr, {}},
          {"Find", QKeySequence::Find, &TWDocument::performFind}}},
        {"Toplevel",
         {{"Send", QKeySequence(Qt::CTRL | Qt::Key_Return), &TWDocument::sendCommand},
          {"Send selection", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), &TWDocument::sendCommand},
          {"Indent", QKeySequence(Qt::CTRL | Qt::Key_I), &TWDocument::indent},
          {"Include file", {}, &TWDocument::includeFile},
          {nullptr, {}},
          {"Interrupt", QKeySequence(Qt::CTRL | Qt::Key_Period), &TWDocument::interrupt},
          {"Stop", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), &TWDocument::stopProcess},
          {"Clear Output", QKeySequence(Qt::CTRL | Qt::Key_K), &TWDocument::clearOutputView}}},
        {"View",
         {{"Split Horizontally", {}, &TWDocument::toggleSplitOrientation},
          {"Hide Toolbar", {}, &TWDocument::showHideToolbar},
          {"Hide Status Bar", {}, &TWDocument::showHideStatusBar},
          {nullptr, {}},
          {"Wrap Input", {}, &TWDocument::toggleInputWrapping, nullptr, &VRNInputWrappingKey},
          {"Wrap Output", {}, &TWDocument::toggleOutputWrapping, nullptr, &VRNOutputWrappingKey},
          {"Output Format", {}, nullptr, nullptr, nullptr, -1, &outputFormatItems()},
          {nullptr, {}},
          {"Increase Font Size", QKeySequence::ZoomIn, &TWDocument::increaseFontSize},
          {"Decrease Font Size", QKeySequence::ZoomOut, &TWDocument::decreaseFontSize},
          {"Increase Input Font Size", {}, &TWDocument::increaseInputFontSize},
          {"Decrease Input Font Size", {}, &TWDocument::decreaseInputFontSize},
          {"Increase Output Font Size", {}, &TWDocument::increaseOutputFontSize},
          {"Decrease Output Font Size", {}, &TWDocument::decreaseOutputFontSize}}},
    };
    return table;
}

// The platform document's own commands, which take no member pointer of
// TWDocument.
void (*platformCommand(const char* key))(TWDocument*, QObject*)
{
    // Compares the untranslated key, so the choice does not depend on the language. An unknown key
    // gives null, and addItems then leaves the action unconnected.
    const QString k = QString::fromLatin1(key);
    if (k == QLatin1String("Close"))
        return closeDocument;
    if (k == QLatin1String("Save"))
        return saveDocument;
    if (k == QLatin1String("Save As"))
        return saveDocumentAs;
    if (k == QLatin1String("Revert to Saved"))
        return revertDocument;
    if (k == QLatin1String("Browse Versions"))
        return browseVersions;
    return nullptr;
}

// A local static exists from its first use, so the builder can be set at any point of startup. The
// reference lets the setter and buildMenuBar share the same object.
std::function<void(QMenuBar*)>& applicationMenuBuilder()
{
    static std::function<void(QMenuBar*)> builder;
    return builder;
}

} // namespace

bool isDocumentCommand(const QAction* item)
{
    return item && item->property(kDocumentCommand).toBool();
}

void setApplicationMenuBuilder(std::function<void(QMenuBar*)> builder)
{
    // Replaces the earlier builder; bars already built are not touched. An empty function means no
    // application menus.
    applicationMenuBuilder() = std::move(builder);
}

namespace {

void addItems(QMenu* menu, const std::vector<Item>& items, const QPointer<TWDocument>& doc)
{
    // Made only when an item with a choice turns up, and once per call, so the choices of one menu
    // exclude each other but not those of another. Menus without choices get no group.
    QActionGroup* choices = nullptr;
    for (const Item& item : items) {
        if (!item.titleKey) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu* sub = menu->addMenu(tw::localized(QString::fromLatin1(item.titleKey)));
            sub->setObjectName(QString::fromLatin1(item.titleKey) + QStringLiteral(" menu"));
            // The submenu goes through the same steps with its own choice group, which keeps the
            // output formats apart from the on/off items of the View menu.
            addItems(sub, *item.submenu, doc);
            continue;
        }
        QAction* action = menu->addAction(tw::localized(QString::fromLatin1(item.titleKey)));
        action->setObjectName(QString::fromLatin1(item.titleKey));
        action->setShortcut(item.shortcut);
        if (item.controller) {
            const ControllerAction a = item.controller;
            // The action is both context and sender, so the connection ends with it. The loop
            // moves on before the document tag is set, which keeps these commands out of the
            // document's validation.
            QObject::connect(action, &QAction::triggered, action,
                             [a, action] { a(action); });
            continue;
        }
        action->setProperty(kDocumentCommand, true);
        if (item.setting) {
            // Qt flips a checkable action before it emits triggered, so the check mark can run
            // ahead of the setting until validation sets it again from the stored value.
            action->setCheckable(true);
            action->setProperty(kSettingKey, *item.setting);
            if (item.choice >= 0) {
                action->setData(item.choice);
                if (!choices)
                    choices = new QActionGroup(menu);
                choices->addAction(action);
            }
        }
        if (item.document) {
            // The QPointer is tested at each trigger, not when connecting. The command receives
            // the action as its sender, which is how the data of an output format item reaches
            // setOutputMode.
            const DocumentAction a = item.document;
            QObject::connect(action, &QAction::triggered, action, [doc, a, action] {
                if (doc)
                    (doc.data()->*a)(action);
            });
        } else if (auto f = platformCommand(item.titleKey)) {
            QObject::connect(action, &QAction::triggered, action, [doc, f, action] {
                if (doc)
                    f(doc, action);
            });
        }
    }
}

} // namespace

// A null or untagged action gives an empty string, which validateMenuItem takes as having no check
// mark to set.
QString settingKey(const QAction* item)
{
    return item ? item->property(kSettingKey).toString() : QString();
}

// Titles are localised, but object names keep the untranslated key, as in "File menu", so a menu
// can be found by name in any language.
void buildMenuBar(QMenuBar* bar, TWDocument* document)
{
    QPointer<TWDocument> doc(document);
    for (const Menu& m : menus()) {
        QMenu* menu = bar->addMenu(tw::localized(QString::fromLatin1(m.titleKey)));
        menu->setObjectName(QString::fromLatin1(m.titleKey) + QStringLiteral(" menu"));
        addItems(menu, m.items, doc);
        // Asked each time the menu opens; the document also pushes state
        // changes itself through validateMenus().
        QObject::connect(menu, &QMenu::aboutToShow, menu, [doc] {
            if (doc)
                doc->validateMenus();
        });
    }
    // Calling an empty std::function throws, hence the test. Running it after the loop puts the
    // application's menus behind View.
    if (applicationMenuBuilder())
        applicationMenuBuilder()(bar);
}

} // namespace twmenus
