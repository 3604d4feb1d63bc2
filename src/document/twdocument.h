#pragma once
// The document of the application: one Caml source file (or none while
// untitled) in a window with an input pane and a transcript in a split view,
// a toolbar and a status strip, its own copy of the settings, and the link to
// its own toplevel.
//
// Reading and writing are in twdocument_files.cpp, the toolbar in
// twdocument_toolbar.cpp, the toplevel commands in twdocument_toplevel.cpp,
// the menu and edit commands in twdocument_commands.cpp, the settings
// actions in twdocument_actions.cpp, menu validation in
// twdocument_validation.cpp, Include in twdocument_include.cpp and printing
// in twdocument_print.cpp.

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/settings.h"
#include "document/sourceprinting.h"
#include "document/twdocumentui.h"
#include "platform/document.h"
#include "platform/textencoding.h"
#include "platform/toolbar.h"
#include "platform/undonames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPageLayout;
class QPrinter;
class TWConnection;
class TWGraphicServer;
class TWGraphicView;

class TWDocument : public tw::Document, public tw::ToolbarDelegate {
    Q_OBJECT
public:
    TWDocument();
    ~TWDocument() override;

    static bool autosavesInPlace() { return true; }
    // The interface the window is built from.
    static QString windowNibName() { return QStringLiteral("TWDocument"); }

    // Reading and writing.
    bool read(const QString& path, const QString& typeName, QString* error) override;
    tw::DocumentData data(const QString& typeName) override;
    // UTF-8 when the document's encoding would lose characters.
    std::optional<QByteArray> versionData() override;
    bool prepareSavePanel(const std::shared_ptr<tw::SavePanel>& panel) override;
    void changeEncoding(QObject* sender);

    // The window.
    tw::DocumentWindow* makeWindow() override;
    void windowControllerDidLoadNib(tw::DocumentWindow* window) override;
    void close() override;
    // Re-applies the input font of the settings (after an undo anywhere).
    void synchronizeFonts();
    // Hides the status strip (true) or shows it, giving its room to the panes.
    void showStatusBar(bool hide);

    // The toplevel.
    void startProcess();
    void stopProcess(QObject* sender);
    void interrupt(QObject* sender);
    void clearOutputView(QObject* sender);
    void sendCommand(QObject* sender);
    void indent(QObject* sender);
    // Brings a Caml source file the user picks into the input pane while the
    // toplevel runs: decoded like an opened file, appended as one undoable
    // edit named "Include" (after a line break when the pane's text does not
    // end with one) and, when the document feeds its toplevel on its own,
    // queued phrase by phrase. A file that cannot be read or decoded
    // changes nothing and is reported in a message.
    void includeFile(QObject* sender);

    // Printing: the input pane, fitted to the page width and set at the top
    // left of each page, with the page number at the foot of every page.
    // File > Print… shows the print dialog first.
    void printDocument(QObject* sender);
    // Prints with the document's own print information; the print dialog is
    // shown exactly when asked. A print that fails is reported in a message.
    void print(bool showPrintPanel);
    // File > Page Setup…: changes the document's own page layout.
    void runPageLayout(QObject* sender);
    // Accepts a page layout change. The layout is not part of the file, so
    // the document's edited state is left as it is.
    bool shouldChangePrintInfo(const QPageLayout& proposed);
    // The document's own print information: page layout and destination,
    // starting from the application's.
    std::shared_ptr<QPrinter> printInfo();
    // A print of the input pane with the application's print information
    // (the settings are not used).
    sourceprinting::PrintOperation printOperation(const QVariantMap& settings);

    // View and document settings actions. Each changes only this document's
    // settings and its window (never the stored user settings, the edited
    // mark or the undo steps) and shows the new value in the other controls
    // of the same setting: the toolbar's, the menu's and, once it exists,
    // the preferences window's (TWPreferenceControls). Those reached from a
    // control read the value it holds (tw::senderState and its kin: a check
    // box, a checkable menu item, a pop-up, a button group, a menu item that
    // carries its value); a sender that holds no value changes nothing. The
    // overloads that take the value act on the value given.
    void toggleInputWrapping(QObject* sender);
    void toggleInputWrapping(QObject* sender, int state);
    void toggleOutputWrapping(QObject* sender);
    void toggleOutputWrapping(QObject* sender, int state);
    // Flips the split direction, whatever the sender holds.
    void toggleSplitOrientation(QObject* sender);
    // Sizes only grow; a decrease leaves a size below 5 alone.
    void increaseInputFontSize(QObject* sender);
    void decreaseInputFontSize(QObject* sender);
    void increaseOutputFontSize(QObject* sender);
    void decreaseOutputFontSize(QObject* sender);
    void increaseFontSize(QObject* sender);
    void decreaseFontSize(QObject* sender);
    void changeInputFontSize(QObject* sender);
    void changeInputFontSize(QObject* sender, int size);
    void changeOutputFontSize(QObject* sender);
    void changeOutputFontSize(QObject* sender, int size);
    // Flip the toolbar's and the status bar's visibility.
    void showHideToolbar(QObject* sender);
    void showHideStatusBar(QObject* sender);

    // Re-renders the transcript for the mode (0 to 2; others are ignored).
    void setOutputMode(QObject* sender);
    void setOutputMode(QObject* sender, int mode);
    // Re-tabs both panes.
    void changeSpaceCount(QObject* sender);
    void changeSpaceCount(QObject* sender, int count);
    // Only stored: read at the next Indent, start, include or read.
    void setTabOrSpaces(QObject* sender);
    void setTabOrSpaces(QObject* sender, int state);
    void toggleIndentFilter(QObject* sender);
    void toggleIndentFilter(QObject* sender, int state);
    void toggleIndentAfterIn(QObject* sender);
    void toggleIndentAfterIn(QObject* sender, int state);
    void toggleOCamlIndenter(QObject* sender);
    void toggleOCamlIndenter(QObject* sender, int state);
    void changeStartToplevel(QObject* sender);
    void changeStartToplevel(QObject* sender, int state);
    void toggleAutomaticEncoding(QObject* sender);
    void toggleAutomaticEncoding(QObject* sender, int state);
    // The kind of the next toplevel started (0 to 3; others are ignored).
    void changeToplevel(QObject* sender);
    void changeToplevel(QObject* sender, int kind);
    void setPreferredEncoding(QObject* sender);
    void setPreferredEncoding(QObject* sender, const QString& name);

    // Menu commands of the Edit menu, on the pane that has the focus (the
    // input pane when neither has).
    void undo(QObject* sender);
    void redo(QObject* sender);
    void cut(QObject* sender);
    void copy(QObject* sender);
    void paste(QObject* sender);
    void selectAll(QObject* sender);
    void performFind(QObject* sender);
    // Interrupt, Stop and Clear Output follow their toolbar items, "Send
    // selection" a selection in the input buffer, Include a running
    // toplevel; the split, toolbar and status-bar commands are titled by
    // what they would do next; the menu items of on/off settings and
    // choices are checked by this document's settings. Every other command
    // is enabled.
    bool validateMenuItem(QAction* item) override;
    // Asks validateMenuItem() about every command of the window's menus. Run
    // whenever an answer may have changed (toolbar items enabled or
    // disabled, the input pane's selection or text, a settings action, the
    // window becoming current), so that no shortcut does what its disabled
    // command would not.
    void validateMenus();

    // The toolbar.
    void setupToolbar(tw::DocumentWindow* windowController);
    tw::ToolbarItem* setupToolbarItem(const QString& identifier, const QString& label, const QString& imageName,
                                      tw::ToolbarItem::Action action);
    tw::ToolbarItem* setupToolbarItemWithView(const QString& identifier, const QString& label, QWidget* view,
                                              tw::ToolbarItem::Action action);
    tw::ToolbarItem* toolbarItemForItemIdentifier(tw::Toolbar* toolbar, const QString& identifier,
                                                  bool willBeInserted) override;
    QStringList toolbarDefaultItemIdentifiers(tw::Toolbar* toolbar) override;
    QStringList toolbarAllowedItemIdentifiers(tw::Toolbar* toolbar) override;

    // What other parts of the application and the tests read.
    SettingsDictionary& docDictionary() { return m_docDictionary; }
    const SettingsDictionary& docDictionary() const { return m_docDictionary; }
    TWInputView* inputView() const { return m_inputView; }
    TWOutputView* outputView() const { return m_outputView; }
    TWTaskHandler* taskHandler() const { return m_taskHandler; }
    tw::Toolbar* toolbar() const { return m_toolbar; }
    tw::ToolbarItem* sendButton() const { return m_sendButton; }
    tw::ToolbarItem* interruptButton() const { return m_interruptButton; }
    tw::ToolbarItem* stopButton() const { return m_stopButton; }
    tw::ToolbarItem* clearButton() const { return m_clearButton; }
    QSplitter* splitView() const { return m_splitView; }
    QComboBox* encodingButton() const { return m_encodingButton; }
    QLineEdit* fileEncoding() const { return m_fileEncoding; }
    QCheckBox* wrapInputButton() const { return m_wrapInputButton; }
    QCheckBox* wrapOutputButton() const { return m_wrapOutputButton; }
    QComboBox* outputModeButton() const { return m_outputModeButton; }
    TWDocumentContentView* contentView() const { return m_contentView; }
    std::shared_ptr<tw::SavePanel> docSavePanel() const { return m_docSavePanel; }
    const std::optional<QString>& fName() const { return m_fName; }
    const std::optional<QString>& inputString() const { return m_inputString; }
    tw::TextEncoding docEncoding() const { return m_docEncoding; }
    qint64 toplevel() const { return m_toplevel; }
    bool runToplevel() const { return m_runToplevel; }
    bool omlIncluded() const { return m_omlIncluded; }
    void setOmlIncluded(bool included) { m_omlIncluded = included; }
    // The graphics server of the toplevel started last, when it has a
    // graphics window: the view (null once its window is released), the
    // connection that vends it and the name it was registered under
    // (nothing when no name was free).
    TWGraphicView* serverObject() const;
    TWConnection* connection() const;
    const std::optional<QString>& serverName() const { return m_serverName; }
    bool nibLoaded() const { return m_nibLoaded; }
    tw::UndoNames* undoNames() const { return m_undoNames; }

    // Copies what the preferences window's controls show into a settings
    // dictionary; set by the preferences controller. A document made while
    // that window is open takes its settings from there.
    static std::function<void(SettingsDictionary&)>& preferencesToDictionary();

protected:
    void documentSaved() override;
    void savePanelFinished(bool saved) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillSettings();
    // Stores an on/off setting's 1 or 0, or any other integer setting.
    void storeSetting(const QString& key, qint64 value);
    void storeState(const QString& key, QObject* sender);
    // Sets one pane's font size and stores it; `stepperToo` also shows it
    // in the preferences window's stepper beside the size field.
    void applyFontSize(bool input, int size, bool stepperToo);
    // One step up (+1) or down (-1) of one pane's size, or of both.
    void stepFontSize(bool input, int step);
    void stepFontSizes(int step);
    // Validates the menus again whenever an answer may have changed.
    void observeMenuState();
    // Whether the key is the shortcut of one of the document's commands
    // that is disabled; such a key does nothing at all.
    bool isShortcutOfDisabledCommand(const QKeyEvent* key) const;
    // Toolbar items of a running toplevel on (Interrupt, Stop), the one of a
    // stopped toplevel (Clear Output) off, or the reverse.
    void showToplevelRunning(bool running);
    // The task handler has handled the end of a toplevel.
    void toplevelEnded();
    // A Send has queued phrases from `firstPhrase` on; `before` is the
    // caret it found.
    void noteQueuedSend(const QTextCursor& before, bool disabledBefore, qsizetype firstPhrase);
    // When none of the phrases of the last Sends went before the toplevel
    // ended, the caret goes back to where it was, unless the user has
    // moved it or edited the text since.
    void restoreCaretOfUnsentPhrases();
    // Shows the names of the next undo and redo steps in the Edit menu.
    void updateUndoTitles();
    // The pane the Edit commands act on.
    TWView* focusedPane() const;
    // Include, once the user has chosen the file.
    void includeFileAtPath(const QString& path, const QStringList& allowedTypes);
    void appendIncludedText(const QString& text);

    QPointer<TWTaskHandler> m_taskHandler;
    SettingsDictionary m_docDictionary;
    bool m_nibLoaded = false;
    std::shared_ptr<tw::SavePanel> m_docSavePanel;
    qint64 m_toplevel = 2;
    std::optional<QString> m_fName;
    bool m_runToplevel = true;
    tw::TextEncoding m_docEncoding = tw::TextEncoding::MacOSRoman;
    // The encoding picked in the save panel's pop-up: the save from the panel
    // writes in it, and it becomes the document's only once that save has
    // written the file.
    std::optional<tw::TextEncoding> m_panelEncoding;
    bool m_savePanelUp = false;
    std::optional<QString> m_inputString;
    bool m_omlIncluded = false;
    std::unique_ptr<TWGraphicServer> m_graphicServer;
    std::optional<QString> m_serverName;
    QPointer<tw::Toolbar> m_toolbar;
    QPointer<TWInputView> m_inputView;
    QPointer<TWOutputView> m_outputView;
    QPointer<tw::ToolbarItem> m_sendButton;
    QPointer<tw::ToolbarItem> m_interruptButton;
    QPointer<tw::ToolbarItem> m_stopButton;
    QPointer<tw::ToolbarItem> m_clearButton;
    QPointer<QSplitter> m_splitView;
    QPointer<QComboBox> m_encodingButton;
    QPointer<QLineEdit> m_fileEncoding;
    QPointer<QCheckBox> m_wrapInputButton;
    QPointer<QCheckBox> m_wrapOutputButton;
    QPointer<QComboBox> m_outputModeButton;
    QPointer<TWDocumentContentView> m_contentView;
    QMetaObject::Connection m_undoObserver;
    // Names of the input pane's undo steps ("Undo Indent").
    QPointer<tw::UndoNames> m_undoNames;
    // The Sends whose phrases are all still queued: the caret before the
    // first of them, and what the last one left.
    struct UnsentSend {
        int anchorBefore = 0;
        int caretBefore = 0;
        bool disabledBefore = false;
        qsizetype firstPhrase = 0;
        int caretAfter = 0;
        int revisionAfter = 0;
    };
    std::optional<UnsentSend> m_unsentSend;
    std::shared_ptr<QPrinter> m_printInfo;  // made on first use
};
