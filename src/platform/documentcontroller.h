#pragma once
// The document controller: makes documents (untitled ones and one per file
// opened, a file already open only brings its window to the front), numbers
// the untitled ones, knows the current document (that of the most recently
// activated document window; other windows never change it), and reviews
// unsaved documents before the application quits.

#include "platform/dialogservice.h"
#include "platform/versionstore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace tw {

class Document;

class DocumentController : public QObject {
    Q_OBJECT
public:
    static DocumentController& shared();

    using Factory = std::function<Document*()>;
    void setDocumentFactory(Factory factory) { m_factory = std::move(factory); }

    // The dialogs shown; tests put a scripted service here (not owned).
    void setDialogService(DialogService* service);
    DialogService& dialogs() const;

    VersionStore& versions() { return *m_versions; }
    void setVersionStore(std::unique_ptr<VersionStore> store) { m_versions = std::move(store); }

    // How files are written: all at once, a failure leaving the file as it
    // was and saying why. Tests put a failing writer here.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& bytes, QString* error)>;
    void setFileWriter(FileWriter writer);
    const FileWriter& fileWriter() const { return m_writer; }

    // How long after the last change a document with a file is written back.
    void setAutosaveDelay(int ms) { m_autosaveDelay = ms; }
    int autosaveDelay() const { return m_autosaveDelay; }

    // The extensions of the documents the application reads and writes.
    static QStringList documentTypes();

    QList<Document*> documents() const;
    Document* currentDocument() const;
    Document* documentForFile(const QString& path) const;

    // New: an untitled document with its window shown.
    Document* newDocument(QObject* sender = nullptr);
    // Open: the open panel, then each chosen file.
    void openDocument(QObject* sender = nullptr);
    // Opens one file, or brings its window to the front when it is open
    // already. On failure returns null and says why in `error`.
    Document* openDocumentWithContentsOfFile(const QString& path, QString* error);
    // The files named on the command line (errors reported), or an untitled
    // document when none opened.
    void openCommandLine(const QStringList& paths);

    // Quit: asks the application check (the preferences window may cancel),
    // reviews unsaved documents, then quits.
    void terminate(QObject* sender = nullptr);
    void setTerminationCheck(std::function<bool()> check) { m_terminationCheck = std::move(check); }
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // Each document in turn may be closed (autosaved, or the user answered);
    // `done(false)` when the user cancelled.
    void reviewUnsavedDocuments(std::function<void(bool)> done);
    // Closes every document at once, after saving in place what can be
    // saved without a question (Document::saveBeforeEnding).
    void closeAllDocuments();
    // Ends as Quit does, without any question: what can be saved in place is
    // saved, every document closes (its toplevel stopped), and the
    // application quits. For a termination signal.
    void terminateWithoutQuestions();

    // The untitled name with number n ("Untitled", "Untitled 2", ...).
    static QString untitledName(int n);

signals:
    void currentDocumentChanged(tw::Document* document);
    void documentAdded(tw::Document* document);
    void documentRemoved(tw::Document* document);

private:
    friend class Document;
    friend class DocumentWindow;

    DocumentController();
    void addDocument(Document* doc);
    void removeDocument(Document* doc);
    void noteDocumentActivated(Document* doc);
    void announceCurrentDocument();
    int nextUntitledNumber() const;
    void showDocument(Document* doc);
    void reviewFrom(QList<QPointer<Document>> queue, std::function<void(bool)> done);

    Factory m_factory;
    std::unique_ptr<DialogService> m_ownDialogs;
    DialogService* m_dialogs = nullptr;
    std::unique_ptr<VersionStore> m_versions;
    FileWriter m_writer;
    QList<QPointer<Document>> m_documents;  // in creation order
    QList<QPointer<Document>> m_recent;     // most recently activated first
    QPointer<Document> m_announced;         // the current document last announced
    QList<QPointer<Document>> m_leaving;    // closed, not yet deleted
    std::function<bool()> m_terminationCheck;
    std::function<void()> m_quit;
    int m_autosaveDelay = 3000;
    bool m_reviewing = false;
};

} // namespace tw
