#pragma once
// The questions and file panels the document layer shows, behind one
// interface so that tests script the answers. Every call returns at once; the
// answer arrives later through `done`, on the main thread (real dialogs are
// window-modal sheets, never nested event loops).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tw {

// What a document prepares before its save panel is shown.
struct SavePanel {
    QString title;
    QString directory;        // folder shown first
    QString nameFieldValue;   // file name suggested, without folder
    QStringList allowedFileTypes;  // extensions without the dot, preferred first
    QPointer<QWidget> accessoryView;  // shown inside the panel while it is up
    bool canSelectHiddenExtension = false;
};

enum class SaveChangesAnswer { Save, DontSave, Cancel };
// Reload: take the other program's text; KeepMine: write ours over it.
enum class ExternalChangeAnswer { Reload, KeepMine, Cancel };

class DialogService {
public:
    virtual ~DialogService() = default;

    // Open panel; `done` gets the chosen paths (empty when cancelled).
    virtual void chooseFilesToOpen(QWidget* parent, const QStringList& fileTypes,
                                   std::function<void(const QStringList&)> done) = 0;
    // Save panel; `done` gets the chosen path (empty when cancelled). The path
    // carries one of the allowed extensions.
    virtual void chooseSaveLocation(QWidget* parent, SavePanel& panel,
                                    std::function<void(const QString&)> done) = 0;
    // "Do you want to save the changes made to the document?"
    virtual void askSaveChanges(QWidget* parent, const QString& documentName,
                                std::function<void(SaveChangesAnswer)> done) = 0;
    // Some characters cannot be written in the document's encoding: save with
    // them replaced (true), or cancel (false).
    virtual void askLossySave(QWidget* parent, const QString& documentName, const QString& encodingName,
                              std::function<void(bool)> done) = 0;
    // Discard the current changes and go back to the file on disk?
    virtual void askRevert(QWidget* parent, const QString& documentName, std::function<void(bool)> done) = 0;
    // "The file has been changed by another program": Reload, Keep Mine or
    // Cancel. For a file that has gone (`deleted`) there is nothing to
    // reload, and only Keep Mine and Cancel are offered.
    virtual void askExternalChange(QWidget* parent, const QString& documentName, bool deleted,
                                   std::function<void(ExternalChangeAnswer)> done) = 0;
    // Lists earlier versions (newest first); `done` gets the index chosen, or -1.
    virtual void chooseVersion(QWidget* parent, const QString& documentName, const QStringList& versions,
                               std::function<void(int)> done) = 0;
    virtual void showError(QWidget* parent, const QString& message, const QString& details,
                           std::function<void()> done = {}) = 0;
    // "Really Save Preferences", with "Save" (true) and "Dont Save" (false).
    virtual void askSavePreferences(QWidget* parent, std::function<void(bool)> done) = 0;
};

} // namespace tw
