/*
 * Keeps the open documents in two lists of guarded pointers, one in creation order and one by
 * latest activation, and derives the current document from the second. Making or opening a
 * document runs the factory, then addDocument, then showDocument, which ends in
 * noteDocumentActivated and so in the change signal. Quitting goes from terminate through a chain
 * of canClose answers to closeAllDocuments and the quit handler. A document that leaves goes
 * through removeDocument into m_leaving, where it waits for its deferred delete or for
 * closeAllDocuments to delete it at once.
 */
#include "platform/documentcontroller.h"

#include "platform/base/localized.h"
#include "platform/document.h"
#include "platform/documentwindow.h"
#include "platform/qtdialogservice.h"
#include "platform/safewrite.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>

namespace tw {

DocumentController& DocumentController::shared()
{
    // The application object is the parent and deletes the controller with itself. The guarded
    // pointer then reads null, so a later call makes a new controller instead of returning a
    // dangling one.
    static QPointer<DocumentController> instance;
    if (!instance)
        instance = new DocumentController();
    return *instance;
}

DocumentController::DocumentController()
    : QObject(QCoreApplication::instance()),
      m_ownDialogs(std::make_unique<QtDialogService>()),
      m_dialogs(m_ownDialogs.get()),
      m_versions(std::make_unique<VersionStore>()),
      m_writer(writeFileSafely),
      m_quit([] { QCoreApplication::quit(); })
{
    // However the application ends, what can be saved in place is saved and
    // every window goes while the application object still exists.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DocumentController::closeAllDocuments);
}

void DocumentController::setDialogService(DialogService* service)
{
    m_dialogs = service ? service : m_ownDialogs.get();
}

void DocumentController::setFileWriter(FileWriter writer)
{
    // An empty function brings back writeFileSafely, so users of fileWriter() can call it without
    // testing it first.
    m_writer = writer ? std::move(writer) : FileWriter(writeFileSafely);
}

DialogService& DocumentController::dialogs() const
{
    return *m_dialogs;
}

QStringList DocumentController::documentTypes()
{
    return {QStringLiteral("ml"), QStringLiteral("mli"), QStringLiteral("oml")};
}

QString DocumentController::untitledName(int n)
{
    const QString base = localized(QStringLiteral("Untitled"));
    return n <= 1 ? base : base + QLatin1Char(' ') + QString::number(n);
}

QList<Document*> DocumentController::documents() const
{
    QList<Document*> out;
    // An entry turns null when its document is deleted. Documents that are closing are left out
    // before removeDocument takes them off the list.
    for (const auto& d : m_documents)
        if (d && !d->isClosing())
            out << d.data();
    return out;
}

Document* DocumentController::currentDocument() const
{
    // With C, A, B in m_recent and C closing, A is current: the document activated before takes
    // over without any further bookkeeping.
    for (const auto& d : m_recent)
        if (d && !d->isClosing())
            return d.data();
    return nullptr;
}

Document* DocumentController::documentForFile(const QString& path) const
{
    const QFileInfo wanted(path);
    const QString canonical = wanted.canonicalFilePath();
    for (Document* d : documents()) {
        if (d->filePath().isEmpty())
            continue;
        const QFileInfo have(d->filePath());
        // The canonical path is empty when the file doesn't exist, and then absolute paths are
        // compared. Otherwise links are resolved, so a link and its target find the same document.
        if (canonical.isEmpty() ? have.absoluteFilePath() == wanted.absoluteFilePath()
                                : have.canonicalFilePath() == canonical)
            return d;
    }
    return nullptr;
}

int DocumentController::nextUntitledNumber() const
{
    // The lowest number no open untitled document has.
    for (int n = 1;; ++n) {
        // With untitled documents 1 and 3 open, 1 is taken and 2 is returned, so numbers are used
        // again once their document closes.
        bool used = false;
        for (Document* d : documents())
            used = used || (d->isUntitled() && d->untitledNumber() == n);
        if (!used)
            return n;
    }
}

void DocumentController::addDocument(Document* doc)
{
    m_documents << doc;
    emit documentAdded(doc);
}

void DocumentController::removeDocument(Document* doc)
{
    // Both lists drop the document before any signal goes out, so a slot that asks for the
    // documents no longer finds it. The object itself lives through both signals, since its
    // deletion is left to the event loop.
    m_documents.removeAll(doc);
    m_recent.removeAll(doc);
    m_documents.removeAll(nullptr);
    m_recent.removeAll(nullptr);
    emit documentRemoved(doc);
    announceCurrentDocument();
    m_leaving.removeAll(nullptr);
    m_leaving << doc;
    doc->deleteLater();
}

void DocumentController::noteDocumentActivated(Document* doc)
{
    // Without the closing test, a late activation event could put a document back into m_recent
    // after removeDocument took it out.
    if (!doc || doc->isClosing())
        return;
    // Removing before prepending keeps one entry per document.
    m_recent.removeAll(doc);
    m_recent.prepend(doc);
    announceCurrentDocument();
}

void DocumentController::announceCurrentDocument()
{
    Document* now = currentDocument();
    if (now == m_announced)
        return;
    // Stored before the signal, so a slot that activates the same document again stops at the
    // comparison above instead of announcing it twice.
    m_announced = now;
    emit currentDocumentChanged(now);
}

void DocumentController::showDocument(Document* doc)
{
    // Has to come before window(), whose result is used without a null test. It also runs for
    // documents that are already open, when a file is opened a second time.
    doc->makeWindowControllers();
    DocumentWindow* w = doc->window();
    if (w->isVisible())
        w->raise();  // a new window comes up on top anyway
    w->show();
    w->activateWindow();
    // A window just brought up is the main window, whether or not the
    // window system has reported its activation yet.
    noteDocumentActivated(doc);
}

Document* DocumentController::newDocument(QObject*)
{
    if (!m_factory)
        return nullptr;
    Document* doc = m_factory();
    if (!doc)
        return nullptr;
    // Numbered before it is added: the search for a free number doesn't meet the new document
    // itself, and slots of documentAdded see the final number.
    doc->setUntitledNumber(nextUntitledNumber());
    addDocument(doc);
    showDocument(doc);
    return doc;
}

Document* DocumentController::openDocumentWithContentsOfFile(const QString& path, QString* error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (Document* open = documentForFile(absolute)) {
        showDocument(open);
        return open;
    }
    if (!m_factory)
        return nullptr;
    // Owned here until the file has been read, so each early return deletes the document and the
    // lists never hold a half-loaded one.
    std::unique_ptr<Document> doc(m_factory());
    if (!doc)
        return nullptr;
    QString why;
    // A folder fails this test too, and is reported with the same message.
    if (!QFileInfo(absolute).isFile()) {
        if (error)
            *error = localized(QStringLiteral("No such file"));
        return nullptr;
    }
    if (!doc->readFile(absolute, true, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    doc->setFile(absolute);
    Document* d = doc.release();
    addDocument(d);
    showDocument(d);
    return d;
}

void DocumentController::openDocument(QObject*)
{
    Document* current = currentDocument();
    QWidget* parent = current ? current->window() : nullptr;
    dialogs().chooseFilesToOpen(parent, documentTypes(), [this](const QStringList& paths) {
        for (const QString& p : paths) {
            QString error;
            // A file that fails gets its own message and the loop goes on with the next.
            if (!openDocumentWithContentsOfFile(p, &error))
                dialogs().showError(nullptr, localized(QStringLiteral("Open failed")).arg(QFileInfo(p).fileName()), error);
        }
    });
}

void DocumentController::openCommandLine(const QStringList& paths)
{
    int opened = 0;
    for (const QString& p : paths) {
        QString error;
        if (openDocumentWithContentsOfFile(p, &error))
            ++opened;
        else
            dialogs().showError(nullptr, localized(QStringLiteral("Open failed")).arg(QFileInfo(p).fileName()), error);
    }
    // A file that was already open counts as opened. Of two paths with one failing, opened is 1
    // and no untitled document appears; with no paths at all, one does.
    if (opened == 0)
        newDocument();
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool)> done)
{
    QList<QPointer<Document>> queue;
    for (Document* d : documents())
        queue << d;
    reviewFrom(queue, std::move(done));
}

void DocumentController::reviewFrom(QList<QPointer<Document>> queue, std::function<void(bool)> done)
{
    // Documents may have gone or begun to close while an earlier question was waiting for its
    // answer.
    while (!queue.isEmpty() && (!queue.first() || queue.first()->isClosing()))
        queue.removeFirst();
    if (queue.isEmpty()) {
        done(true);
        return;
    }
    QPointer<Document> doc = queue.takeFirst();
    QPointer<DocumentController> self(this);
    // The callback carries the rest of the queue by value: from A, B, C it takes A and holds B, C.
    // The first refusal ends the chain, and B and C are not asked.
    doc->canClose([self, queue, done](bool ok) {
        if (!self)
            return;
        if (!ok) {
            done(false);
            return;
        }
        self->reviewFrom(queue, done);
    });
}

void DocumentController::terminate(QObject*)
{
    if (m_reviewing)
        return;
    // Runs before m_reviewing is set, so a refusal here leaves no flag behind that would block the
    // next Quit.
    if (m_terminationCheck && !m_terminationCheck())
        return;
    m_reviewing = true;
    QPointer<DocumentController> self(this);
    reviewUnsavedDocuments([self](bool proceed) {
        if (!self)
            return;
        // Cleared on a cancel as well, or Quit would do nothing from then on.
        self->m_reviewing = false;
        if (!proceed)
            return;
        self->closeAllDocuments();
        if (self->m_quit)
            self->m_quit();
    });
}

void DocumentController::closeAllDocuments()
{
    // A separate list, so removeDocument can shrink m_documents while the loop runs.
    const QList<Document*> all = documents();
    for (Document* d : all) {
        d->saveBeforeEnding();
        d->close();
    }
    // Inside the running loop this is the answer to an event of one of the
    // windows (its Quit item, its question's button), which goes on using
    // its menu or box after we return: their deferred deletes come, and the
    // end of the application deletes any still pending.
    if (QThread::currentThread()->loopLevel() > 0)
        return;
    // Delete at once, with those already on their way out: this may run
    // while the application is ending, when deferred deletes never come.
    for (const QPointer<Document>& d : std::as_const(m_leaving))
        delete d.data();
    // Entries whose document was already deleted read as null, and deleting null does nothing.
    m_leaving.clear();
}

void DocumentController::terminateWithoutQuestions()
{
    // A review may still be waiting for an answer; its flag must not outlast this call.
    m_reviewing = false;
    closeAllDocuments();
    if (m_quit)
        m_quit();
}

} // namespace tw
