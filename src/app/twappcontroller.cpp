/*
 * Sets up the application around its documents and answers the commands that belong to none of
 * them. The constructor loads the settings, builds the fonts window and hands callbacks to the
 * document controller and the menu builder; start() then opens the first documents. From there
 * control comes back through those callbacks: the menu commands, the request to quit, and the
 * focus change that makes the fonts tables and the preferences follow the active document. The
 * callbacks hold a pointer to this object, so the destructor takes them back before anything else
 * can call them.
 */
#include "app/twappcontroller.h"

#include "app/twprefcontroller.h"
#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/twdocument.h"
#include "document/twdocumentmenus.h"
#include "platform/base/approot.h"
#include "platform/base/localized.h"
#include "platform/colorwell.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace {

TWDocument* currentTWDocument()
{
    return qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument());
}

// Gives nothing both for a missing key and for a value that is not a string, so that a caller can
// tell either from an empty string.
std::optional<QString> stringAt(const SettingsDictionary& dict, const QString& key)
{
    const auto it = dict.constFind(key);
    if (it == dict.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace

TWAppController::TWAppController()
    : m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // Before the first document exists, so that every document finds every
    // settings key.
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    createFontList();
    prefPaneIsOpen = false;
    appController = this;

    // The order matters: the window's tables are filled from the font list made above, and
    // awakeFromNib() then selects rows in them. createFontList() ran while there were no tables
    // yet, which fillFontTables() allows for by skipping null ones.
    buildFontWindow();
    awakeFromNib();

    tw::DocumentController& documents = tw::DocumentController::shared();
    // This callback and the menu builder below capture a bare `this`; the destructor has to clear
    // both.
    documents.setTerminationCheck([this] { return applicationShouldTerminate(); });
    twmenus::setApplicationMenuBuilder([this](QMenuBar* bar) { addApplicationMenus(bar); });
}

TWAppController::~TWAppController()
{
    // The connection would otherwise last until the QObject base is destroyed, and a focus change
    // caused by deleting the windows below could still run the lambda on a half-destroyed object.
    disconnect(m_focusObserver);
    twmenus::setApplicationMenuBuilder({});
    tw::DocumentController::shared().setTerminationCheck({});
    // As a child it would be deleted by the QObject base in any case; done here, its destructor
    // runs while this object is still whole. The pointer is null when the preferences were never
    // opened, and deleting null does nothing.
    delete m_preferenceController.data();
    // The fonts window has no parent, so nothing else deletes it; its two tables are its children
    // and go with it.
    delete m_fontWindow.data();
    prefPaneIsOpen = false;
    if (appController == this)
        appController = nullptr;
}

void TWAppController::awakeFromNib()
{
    selectFonts(stringAt(defaultsDictionary, VRNInputFontKey), stringAt(defaultsDictionary, VRNOutputFontKey));
    // Whichever window becomes the active one, fonts window or not, the
    // tables follow its document.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The signal carries null when no window of the application has the focus; the tables then
        // keep what they show.
        m_focusObserver = connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (!window)
                return;
            // The signal names a QWindow while documents are found through widgets, so the
            // top-level widget owning that native window is looked up first.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowHandle() == window) {
                    mainWindowHasChanged(w);
                    if (m_preferenceController)
                        m_preferenceController->mainWindowChanged(w);
                    return;
                }
            }
        });
    }
}

void TWAppController::start(const QStringList& arguments)
{
    tw::DocumentController& documents = tw::DocumentController::shared();
    // The factory must be set before the command line is opened, as opening needs it to make
    // documents. mid(1) drops the program's own name from the arguments.
    documents.setDocumentFactory([] { return new TWDocument(); });
    documents.openCommandLine(arguments.mid(1));
}

// --- Preferences ---------------------------------------------------------

void TWAppController::showPreferencePanel(QObject*)
{
    // An existing controller has its controls reloaded here each time. A new one is only created:
    // its first showWindow() loads the controls itself, through windowDidLoad().
    if (m_preferenceController) {
        if (TWDocument* doc = currentTWDocument()) {
            // A document whose settings are not there yet leaves the
            // controls as they are.
            if (!doc->docDictionary().isEmpty())
                m_preferenceController->getFromDictionary(doc->docDictionary(), true);
        } else {
            // With no document the defaults are shown, and `false` leaves the selection in the
            // fonts tables alone.
            m_preferenceController->getFromDictionary(defaultsDictionary, false);
        }
    } else {
        m_preferenceController = new TWPrefController(this);
        QColorDialog* panel = tw::ColorWell::sharedPanel();
        panel->close();
        m_colorPanel = panel;
        m_preferenceController->setInputColorChanged(false);
        m_preferenceController->setOutputColorChanged(false);
        m_preferenceController->setSyntaxColorsChanged(false);
    }
    m_preferenceController->showWindow();
    prefPaneIsOpen = true;
}

bool TWAppController::applicationShouldTerminate()
{
    if (!m_preferenceController)
        return true;
    // Only a visible preferences window puts the quit off; one that was closed or never opened
    // lets it go ahead.
    if (m_preferenceController->window() && m_preferenceController->window()->isVisible()) {
        // The answer to the save question quits again.
        m_preferenceController->savePreferences(QCoreApplication::instance());
        return false;
    }
    return true;
}

// --- Manuals ---------------------------------------------------------------

QString TWAppController::camllightManualPath()
{
    return QStringLiteral("Contents/Resources/Manual/Caml Light Manual.html");
}

QString TWAppController::ocamlManualPath()
{
    return QStringLiteral("Contents/Resources/Manual/htmlman/index.html");
}

QString TWAppController::camlp4ManualPath()
{
    return QStringLiteral("Contents/Resources/Manual/camlp4manual/index.html");
}

QString TWAppController::camlp4TutorialPath()
{
    return QStringLiteral("Contents/Resources/Manual/camlp4tutorial/index.html");
}

void TWAppController::camllightManual(QObject*) { openManual(camllightManualPath(), QStringLiteral("Caml Light Manual")); }
void TWAppController::ocamlManual(QObject*) { openManual(ocamlManualPath(), QStringLiteral("OCaml Manual")); }
void TWAppController::camlp4Manual(QObject*) { openManual(camlp4ManualPath(), QStringLiteral("Camlp4 Manual")); }
void TWAppController::camlp4Tutorial(QObject*) { openManual(camlp4TutorialPath(), QStringLiteral("Camlp4 Tutorial")); }

// Null when there is no current document; the message then has no window to belong to.
QWidget* TWAppController::messageParent() const
{
    TWDocument* doc = currentTWDocument();
    return doc ? doc->window() : nullptr;
}

// A manual that is not there, or that no application opens, is said so:
// otherwise a missing manual looks like a slow browser.
void TWAppController::openManual(const QString& relativePath, const QString& titleKey)
{
    const QString path = tw::appResourcePath(relativePath);
    const QString title = tw::localized(titleKey);
    tw::DialogService& dialogs = tw::DocumentController::shared().dialogs();
    // isFile() is false for a missing path and for a directory alike, so both are reported as a
    // missing manual.
    if (!QFileInfo(path).isFile()) {
        dialogs.showError(messageParent(), tw::localized(QStringLiteral("Manual missing")).arg(title),
                          tw::localized(QStringLiteral("Manual missing info")).arg(QDir::toNativeSeparators(path)));
        return;
    }
    // An empty opener counts as a failed opening, and the test before the call keeps an empty
    // std::function from throwing.
    if (!m_opener || !m_opener(QUrl::fromLocalFile(path)))
        dialogs.showError(messageParent(), tw::localized(QStringLiteral("Manual not opened")).arg(title),
                          tw::localized(QStringLiteral("Manual not opened info")).arg(QDir::toNativeSeparators(path)));
}

// --- Menus -------------------------------------------------------------------

namespace {

// The untranslated key serves as the object name, so an action can be found whatever the language
// of its title. The action is also the context of the connection, which therefore ends with it,
// and is passed to the command as the sender.
QAction* addCommand(QMenu* menu, const QString& key, const QKeySequence& shortcut, std::function<void(QObject*)> f)
{
    QAction* action = menu->addAction(tw::localized(key));
    action->setObjectName(key);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, action, [action, f] { f(action); });
    return action;
}

// Searches by object name, not by the translated title; null when the bar has no such menu.
QMenu* menuNamed(QMenuBar* bar, const QString& objectName)
{
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == objectName)
            return a->menu();
    return nullptr;
}

} // namespace

// Meant to run once for a menu bar: it appends without looking for entries added before, so a
// second run would repeat the commands and the Help menu.
void TWAppController::addApplicationMenus(QMenuBar* bar)
{
    // The menus belong to other windows, so each command checks a guarded pointer: triggered after
    // the controller is gone, it does nothing.
    QPointer<TWAppController> self(this);
    // Turns a member function into a callable that takes the sender, so that every command below
    // shares the one check.
    auto command = [self](void (TWAppController::*m)(QObject*)) {
        return [self, m](QObject* sender) {
            if (self)
                (self.data()->*m)(sender);
        };
    };
    // A bar without an Edit or View menu goes without that command, while the Help menu is always
    // created.
    if (QMenu* edit = menuNamed(bar, QStringLiteral("Edit menu"))) {
        edit->addSeparator();
        addCommand(edit, QStringLiteral("Preferences"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                   command(&TWAppController::showPreferencePanel));
    }
    if (QMenu* view = menuNamed(bar, QStringLiteral("View menu"))) {
        view->addSeparator();
        addCommand(view, QStringLiteral("Fonts"), {}, command(&TWAppController::showFontWindow));
    }
    QMenu* help = bar->addMenu(tw::localized(QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("Help menu"));
    addCommand(help, QStringLiteral("Caml Light Manual"), {}, command(&TWAppController::camllightManual));
    addCommand(help, QStringLiteral("OCaml Manual"), {}, command(&TWAppController::ocamlManual));
    addCommand(help, QStringLiteral("Camlp4 Manual"), {}, command(&TWAppController::camlp4Manual));
    addCommand(help, QStringLiteral("Camlp4 Tutorial"), {}, command(&TWAppController::camlp4Tutorial));
}
