#pragma once
// The document base: one file (or none, while untitled), one window, the
// edited state, and the save, revert, close and version commands built on
// the subclass's read and data hooks. Documents autosave in place: a
// document with a file is written back a moment after each change, and on
// close and quit; an untitled one asks before its text is thrown away.
// Every write replaces the file at once, so a failed save leaves the file on
// disk as it was, and every write into the document's own file first checks
// that the file still holds what we last read or wrote: another program's
// changes are never overwritten without asking, and whichever text loses is
// kept as a version. No autosave runs while one of the document's questions
// is showing. Revert goes back to the text the file had when the document
// was opened, or when Save As gave the document that file.

#include "platform/dialogservice.h"
#include "platform/filestamp.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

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
    // The text as bytes to keep as a version: the file's bytes, unless the
    // file's encoding would lose characters. Nothing when there are none.
    virtual std::optional<QByteArray> versionData();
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
    // lost, a question is showing, another program changed the file (then
    // the window asks what to do) or the write fails; true when the file
    // now holds the text.
    bool autosave();
    // Autosaves or asks the unsaved-changes question (or, for a file changed
    // by another program, what to do about it); `done(true)` when the
    // document may be closed.
    void canClose(std::function<void(bool)> done);
    // Reads the file again (no question).
    bool revertNow(QString* error = nullptr);
    // Goes back to the text the file had when the document was opened (no
    // question). Once we have written into that file, what the file and the
    // window hold instead is kept as a version, the file gets the opened
    // bytes back and is read again; before that, the file is read again.
    bool revertToOpened(QString* error = nullptr);
    // As the application ends without questions: writes the text in place
    // when that loses nothing. When another program has changed or removed
    // the file, or the file's encoding lacks some characters, the file is
    // left as it is and our text is kept as a version.
    void saveBeforeEnding();
    // One of the document's questions or panels is showing.
    bool isAsking() const { return m_questions > 0; }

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
    // A save begun from the save panel has ended: written, or not (the panel
    // or a question after it was cancelled, or the write failed).
    virtual void savePanelFinished(bool saved);

    DialogService& dialogs() const;

private:
    friend class DocumentController;
    friend class DocumentWindow;

    void setFile(const QString& path);
    void setUntitledNumber(int n) { m_untitledNumber = n; }
    int untitledNumber() const { return m_untitledNumber; }
    enum class InPlace { Clean, Written, Refused, Changed, Deleted, Failed };

    void makeWindowControllers();
    // Reads `path` and records what it held; `opened` when this is the
    // document's first read (what Revert goes back to).
    bool readFile(const QString& path, bool opened, QString* error);
    // Writes the text into the document's file unless that loses characters
    // or another program changed the file.
    InPlace writeInPlace(QString* error);
    // How the file on disk stands against what we last read or wrote.
    InPlace diskState();
    // Asks what to do about another program's change, then does it;
    // `done(true)` once our text is in the file.
    void resolveExternalChange(bool deleted, std::function<void(bool)> done);
    // Keeps our text, or the file's current bytes, as a version.
    bool keepOursAsVersion();
    // We have written into the file the document was opened from.
    bool wroteOpenedFile() const;
    bool keepDiskAsVersion();
    // Counts a question or panel while it shows; `done` runs after.
    template <typename... A>
    std::function<void(A...)> asking(std::type_identity_t<std::function<void(A...)>> done);
    void questionEnded();
    void runSavePanel(std::function<void(bool)> done);
    void writeExplicitly(const QString& path, std::function<void(bool)> done);
    bool commitWrite(const QString& path, const QByteArray& bytes, bool keepVersionStrictly, QString* error);
    void restoreVersion(int index);
    void updateWindowTitle();

    QString m_filePath;
    QString m_fileType;
    QString m_versionedPath;  // the file whose earlier bytes were kept this session
    FileStamp m_stamp;        // what the file held when we last read or wrote it
    // What the file held when the user last answered Cancel about another
    // program's change: autosaves then wait for a save, close or quit.
    std::optional<FileStamp> m_declinedChange;
    QString m_openedPath;     // the file the document was opened from or saved as
    std::optional<QByteArray> m_openedBytes;  // and the bytes it held then
    int m_untitledNumber = 0;
    bool m_edited = false;
    bool m_closing = false;
    int m_questions = 0;      // questions and panels showing
    bool m_autosaveDeferred = false;  // an autosave fell due while asking
    DocumentWindow* m_window = nullptr;
    QTimer* m_autosaveTimer = nullptr;
};

} // namespace tw
