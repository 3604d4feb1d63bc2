#pragma once
// The document of the application: one Caml source file (or none while
// untitled) in a window with an input pane and a transcript in a split view,
// a toolbar and a status strip, its own copy of the settings, and the link to
// its own toplevel.
//
// Reading and writing are in twdocument_files.cpp, the toolbar in
// twdocument_toolbar.cpp, the toplevel commands in twdocument_toplevel.cpp,
// the menu and edit commands in twdocument_commands.cpp.

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/settings.h"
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
#include <optional>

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

    // View and document settings actions.
    void toggleInputWrapping(QObject* sender);
    void toggleOutputWrapping(QObject* sender);
    void setOutputMode(QObject* sender);
    void toggleSplitOrientation(QObject* sender);
    void setTabOrSpaces(QObject* sender);
    void changeSpaceCount(QObject* sender);
    void toggleIndentFilter(QObject* sender);
    void toggleIndentAfterIn(QObject* sender);
    void toggleOCamlIndenter(QObject* sender);
    void changeStartToplevel(QObject* sender);
    void changeToplevel(QObject* sender);
    void toggleAutomaticEncoding(QObject* sender);
    void setPreferredEncoding(QObject* sender);
    void increaseInputFontSize(QObject* sender);
    void decreaseInputFontSize(QObject* sender);
    void increaseOutputFontSize(QObject* sender);
    void decreaseOutputFontSize(QObject* sender);
    void increaseFontSize(QObject* sender);
    void decreaseFontSize(QObject* sender);
    void changeInputFontSize(QObject* sender);
    void changeOutputFontSize(QObject* sender);
    void showHideToolbar(QObject* sender);
    void showHideStatusBar(QObject* sender);

    // Menu commands of the Edit menu, on the pane that has the focus (the
    // input pane when neither has).
    void undo(QObject* sender);
    void redo(QObject* sender);
    void cut(QObject* sender);
    void copy(QObject* sender);
    void paste(QObject* sender);
    void selectAll(QObject* sender);
    void performFind(QObject* sender);
    bool validateMenuItem(QAction* item) override;
    // Asks validateMenuItem() about every command of the window's menus.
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
    bool nibLoaded() const { return m_nibLoaded; }
    tw::UndoNames* undoNames() const { return m_undoNames; }

    // Copies what the preferences window's controls show into a settings
    // dictionary; set by the preferences controller. A document made while
    // that window is open takes its settings from there.
    static std::function<void(SettingsDictionary&)>& preferencesToDictionary();

protected:
    void documentSaved() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillSettings();
    // Shows the names of the next undo and redo steps in the Edit menu.
    void updateUndoTitles();
    // The pane the Edit commands act on.
    TWView* focusedPane() const;

    QPointer<TWTaskHandler> m_taskHandler;
    SettingsDictionary m_docDictionary;
    bool m_nibLoaded = false;
    std::shared_ptr<tw::SavePanel> m_docSavePanel;
    qint64 m_toplevel = 2;
    std::optional<QString> m_fName;
    bool m_runToplevel = true;
    tw::TextEncoding m_docEncoding = tw::TextEncoding::MacOSRoman;
    std::optional<QString> m_inputString;
    bool m_omlIncluded = false;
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
};
