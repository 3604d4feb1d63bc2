#pragma once
// The application delegate: prepares the settings at start, owns the fonts
// window and the one preferences controller, opens the manuals kept in the
// application root, adds the application's commands to every document
// window's menus, and decides whether the application may quit.
//
// The fonts window's code is in twappcontroller_fonts.cpp.

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QMenuBar;
#include <QColorDialog>
#include "app/twprefcontroller.h"

class TWAppController : public QObject {
    Q_OBJECT
public:
    TWAppController();
    ~TWAppController() override;

    // Called by main() once the event loop is about to run: opens the files
    // named on the command line, or an untitled document.
    void start(const QStringList& arguments);

    // Menu commands.
    void showPreferencePanel(QObject* sender);
    void showFontWindow(QObject* sender);
    void camllightManual(QObject* sender);
    void ocamlManual(QObject* sender);
    void camlp4Manual(QObject* sender);
    void camlp4Tutorial(QObject* sender);

    // Asked on every request to quit: false puts the quit off (the
    // preferences window is asking whether to save first).
    bool applicationShouldTerminate();

    // Opens a location with the user's default application; true when one
    // took it. Tests put a fake here so that nothing is launched.
    using Opener = std::function<bool(const QUrl&)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // The manuals, relative to the application root.
    static QString camllightManualPath();
    static QString ocamlManualPath();
    static QString camlp4ManualPath();
    static QString camlp4TutorialPath();

    TWPrefController* preferenceController() const { return m_preferenceController; }
    QColorDialog* colorPanel() const { return m_colorPanel; }

    // The fonts window (Part of the application shell): two lists of the
    // fixed-pitch fonts, one per pane.
    QWidget* fontWindow() const { return m_fontWindow; }
    QListWidget* inputFontTable() const { return m_inputFontTable; }
    QListWidget* outputFontTable() const { return m_outputFontTable; }
    const QStringList& fontArray() const { return m_fontArray; }
    // Replaces the list (and both tables' rows); tests inject their own.
    void setFontArray(const QStringList& fonts);
    // The fonts that are fixed-pitch at 12 points, in the font database's
    // order.
    void createFontList();
    QString fontAtIndex(int index) const { return m_fontArray.value(index); }
    // Selects each name in its table; a name not in the list leaves its
    // table with no selection (rather than another document's font).
    // Selecting never applies a font: the names are those of the current
    // document already.
    void selectFonts(const std::optional<QString>& inputFont, const std::optional<QString>& outputFont);
    // The user chose a row: the current document's pane takes that font.
    void tableViewSelectionDidChange(QListWidget* table);
    // A window became the active one: the tables show its document's fonts.
    void mainWindowHasChanged(QWidget* window);

private:
    void awakeFromNib();
    void buildFontWindow();
    void fillFontTables();
    void addApplicationMenus(QMenuBar* bar);
    void openManual(const QString& relativePath, const QString& titleKey);
    // The window a message about the application goes on: the current
    // document's, else none.
    QWidget* messageParent() const;

    QPointer<QListWidget> m_inputFontTable;
    QPointer<QListWidget> m_outputFontTable;
    QPointer<QWidget> m_fontWindow;
    QPointer<TWPrefController> m_preferenceController;
    QStringList m_fontArray;
    QPointer<QColorDialog> m_colorPanel;
    Opener m_opener;
    QMetaObject::Connection m_focusObserver;
};
