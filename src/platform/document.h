#pragma once
// The document base: one file (or none, while untitled), one window, the
// edited state, and the save, revert, close and version commands built on
// the subclass's read and data hooks. Documents autosave in place: a
// document with a file is written back a moment after each change, and on
// close and quit; an untitled one asks before its text is thrown away.
// Every write goes through QSaveFile, so a failed save leaves the file on
// disk as it was.

#include "platform/dialogservice.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QTimer;

namespace tw {

// Posted through the notifier after every undo in any window.
inline const QString UndoManagerDidUndoChangeNotification = QStringLiteral("UndoManagerDidUndoChange");

class DocumentController;
class DocumentWindow;

// What the subclass gives for a save.
struct DocumentData {
    QByteArray bytes;
    bool ok = true;
    bool lossy = false;      // characters the encoding lacks were replaced
    QString encodingName;    // named in the question about lost characters
    QString errorDomain;
    int errorCode = 0;
    QString errorMessage;
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // The file the document saves to; empty while untitled.
    QString filePath() const { return m_filePath; }
    // The document type name: the file's extension.
    QString fileType() const { return m_fileType; }
    bool isUntitled() const { return m_filePath.isEmpty(); }
    QString displayName() const;
    bool isDocumentEdited() const { return m_edited; }
    DocumentWindow* window() const { return m_window; }
    bool isClosing() const { return m_closing; }

    static bool autosavesInPlace() { return true; }

    // Hooks of the subclass.
    // Reads the file; on failure leaves the document as it was and says why.
    virtual bool read(const QString& path, const QString& typeName, QString* error) = 0;
    // The bytes to store.
    virtual DocumentData data(const QString& typeName) = 0;
    // Called before the save panel is shown; false cancels the save.
    virtual bool prepareSavePanel(const std::shared_ptr<SavePanel>& panel);
    // Builds the document's window (its interface).
    virtual DocumentWindow* makeWindow();
    // The window has been built: set it up.
    virtual void windowControllerDidLoadNib(DocumentWindow* window);
    // Whether a menu command of the document is enabled; may retitle it.
    virtual bool validateMenuItem(QAction* item);
    // Closes the window and lets the document go, without asking anything.
    virtual void close();

    // Commands.
    void saveDocument(QObject* sender = nullptr);
    void saveDocumentAs(QObject* sender = nullptr);
    virtual void revertToSaved(QObject* sender);
    virtual void browseVersions(QObject* sender);
    // The window's close command: saves or asks, then closes.
    void performClose(QObject* sender = nullptr);

    // Building blocks, also for the controller's quit review.
    enum class SaveOperation { Save, SaveAs };
    void save(SaveOperation op, std::function<void(bool saved)> done);
    // Writes a document that has a file in place, unless characters would be
    // lost or the write fails; true when the file now holds the text.
    bool autosave();
    // Autosaves or asks the unsaved-changes question; `done(true)` when the
    // document may be closed.
    void canClose(std::function<void(bool)> done);
    // Reads the file again (no question).
    bool revertNow(QString* error = nullptr);

signals:
    void documentEditedChanged(bool edited);
    void displayNameChanged(const QString& name);
    void saved();

protected:
    // The subclass reports changes of its text; edits start the autosave delay.
    void setDocumentEdited(bool edited);
    void noteChange();
    // The text was saved or read: the subclass resets its own modified state.
    virtual void documentSaved();

    DialogService& dialogs() const;

private:
    friend class DocumentController;
    friend class DocumentWindow;

    void setFile(const QString& path);
    void setUntitledNumber(int n) { m_untitledNumber = n; }
    int untitledNumber() const { return m_untitledNumber; }
    void makeWindowControllers();
    void runSavePanel(std::function<void(bool)> done);
    void writeExplicitly(const QString& path, std::function<void(bool)> done);
    bool commitWrite(const QString& path, const QByteArray& bytes, bool keepVersionStrictly, QString* error);
    void restoreVersion(int index);
    void updateWindowTitle();

    QString m_filePath;
    QString m_fileType;
    QString m_versionedPath;  // the file whose earlier bytes were kept this session
    int m_untitledNumber = 0;
    bool m_edited = false;
    bool m_closing = false;
    bool m_saving = false;
    DocumentWindow* m_window = nullptr;
    QTimer* m_autosaveTimer = nullptr;
};

} // namespace tw
