/*
 * Carries a document from its first read to its close, passing encoded bytes between the
 * subclass's hooks, the file on disk and a store of kept versions. Silent saves go through
 * writeInPlace and asked-for saves through writeExplicitly; both end in commitWrite, which records
 * the new stamp, path and unedited state together. Reverting and restoring write old bytes
 * straight to the file and then read it back, so that the window follows the disk. Questions are
 * answered through callbacks that may come late, so they are wrapped by asking(), which counts
 * them and holds autosaves back until the count is zero again.
 */
#include "platform/document.h"

#include "platform/base/localized.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"
#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace tw {

namespace {

QString typeOfPath(const QString& path)
{
    // Takes what follows the last dot: "notes.tar.gz" gives "gz", and a name without a dot gives
    // an empty type.
    return QFileInfo(path).suffix();
}

QString versionLabel(const VersionStore::Version& v)
{
    return QLocale().toString(v.savedAt.toLocalTime(), QLocale::LongFormat) + QStringLiteral("  (")
           + QLocale().formattedDataSize(v.size) + QLatin1Char(')');
}

} // namespace

Document::Document(QObject* parent) : QObject(parent)
{
    m_autosaveTimer = new QTimer(this);
    // Single shot, so one start leads to at most one autosave, and starting again while it runs
    // begins the delay anew.
    m_autosaveTimer->setSingleShot(true);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] { autosave(); });
}

Document::~Document()
{
    // The document deletes its window itself; deleting is harmless when makeWindowControllers was
    // never called and the pointer is still null.
    delete m_window;
}

QString Document::displayName() const
{
    if (!m_filePath.isEmpty())
        return QFileInfo(m_filePath).fileName();
    return DocumentController::untitledName(m_untitledNumber);
}

DialogService& Document::dialogs() const
{
    return DocumentController::shared().dialogs();
}

bool Document::prepareSavePanel(const std::shared_ptr<SavePanel>&)
{
    return true;
}

DocumentWindow* Document::makeWindow()
{
    return new DocumentWindow(this);
}

void Document::windowControllerDidLoadNib(DocumentWindow*) {}

bool Document::validateMenuItem(QAction*)
{
    return true;
}

void Document::makeWindowControllers()
{
    // A second call keeps the existing window, so makeWindow and the set-up hook run once per
    // document.
    if (m_window)
        return;
    m_window = makeWindow();
    updateWindowTitle();
    windowControllerDidLoadNib(m_window);
}

void Document::updateWindowTitle()
{
    if (!m_window)
        return;
    // Qt shows its modified marker in place of "[*]", so the placeholder must stay in the title
    // for setWindowModified to have an effect.
    m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_window->setWindowModified(m_edited);
    m_window->setWindowFilePath(m_filePath);
}

void Document::setFile(const QString& path)
{
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // Saving again to the same file stops here, so the title is not rebuilt and displayNameChanged
    // is not sent. Paths are compared in absolute form.
    if (absolute == m_filePath)
        return;
    m_filePath = absolute;
    m_fileType = typeOfPath(absolute);
    m_untitledNumber = 0;
    updateWindowTitle();
    emit displayNameChanged(displayName());
}

void Document::setDocumentEdited(bool edited)
{
    // Returning early on an unchanged state means documentEditedChanged marks real transitions,
    // and a repeated "edited" leaves a running timer alone.
    if (edited == m_edited)
        return;
    m_edited = edited;
    if (!edited)
        m_autosaveTimer->stop();
    if (m_window)
        m_window->setWindowModified(edited);
    emit documentEditedChanged(edited);
}

void Document::noteChange()
{
    // Each further change restarts the delay: with a delay of 5 seconds, changes at 0 and 3
    // seconds give one autosave at 8 seconds. Untitled documents have nowhere to write, so no
    // timer is started for them.
    if (!m_filePath.isEmpty() && !m_closing)
        m_autosaveTimer->start(DocumentController::shared().autosaveDelay());
}

void Document::documentSaved()
{
    setDocumentEdited(false);
}

void Document::savePanelFinished(bool) {}

template <typename... A>
std::function<void(A...)> Document::asking(std::type_identity_t<std::function<void(A...)>> done)
{
    // The count goes up when the wrapper is made, before the dialog is shown, and comes down when
    // the wrapper is called. A wrapper must therefore be called once: if the answer never arrives,
    // autosaves stay deferred and save() keeps refusing.
    ++m_questions;
    QPointer<Document> self(this);
    return [self, done](A... answer) {
        if (self)
            self->questionEnded();
        done(answer...);
    };
}

void Document::questionEnded()
{
    if (m_questions > 0)
        --m_questions;
    if (m_questions == 0 && m_autosaveDeferred) {
        m_autosaveDeferred = false;
        // Starts the delay again instead of saving here, since the answer's handler has not run
        // yet and may itself save, revert or close. The conditions are checked afresh because the
        // state may have changed while the question was up.
        if (m_edited && !m_filePath.isEmpty() && !m_closing)
            m_autosaveTimer->start(DocumentController::shared().autosaveDelay());
    }
}

bool Document::readFile(const QString& path, bool opened, QString* error)
{
    // The stamp is taken before the read: a change landing in between makes
    // the next write ask, instead of passing unseen.
    QByteArray bytes;
    const FileStamp stamp = FileStamp::of(path, &bytes);
    QString why;
    // The stamp and the opened bytes are recorded after a successful read, so a failed one leaves
    // the document's record of the file as it was.
    if (!read(path, typeOfPath(path), &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_stamp = stamp;
    // The window now holds the file's text, so an earlier "not now" about a difference no longer
    // applies.
    m_declinedChange.reset();
    if (opened) {
        m_openedPath = QFileInfo(path).absoluteFilePath();
        m_openedBytes = bytes;
    }
    return true;
}

Document::InPlace Document::diskState()
{
    const FileStamp now = FileStamp::of(m_filePath);
    // Contents decide, not the time: a file rewritten with identical bytes counts as Clean, and
    // its new time is taken over.
    if (now.sameContents(m_stamp)) {
        m_stamp.modified = now.modified;  // only touched
        return InPlace::Clean;
    }
    return now.exists ? InPlace::Changed : InPlace::Deleted;
}

std::optional<QByteArray> Document::versionData()
{
    const DocumentData d = data(m_fileType);
    if (!d.ok)
        return std::nullopt;
    return d.bytes;
}

bool Document::keepOursAsVersion()
{
    const std::optional<QByteArray> bytes = versionData();
    // Without bytes the store is not called and the result is false, which callers that check it
    // treat as "not kept" and stop.
    return bytes && DocumentController::shared().versions().keep(m_filePath, *bytes);
}

bool Document::keepDiskAsVersion()
{
    QFile f(m_filePath);
    if (!f.exists())
        return true;  // nothing there to lose
    // A file that exists but cannot be opened gives false, so Keep Mine does not go on to replace
    // contents that were not kept.
    return f.open(QIODevice::ReadOnly) && DocumentController::shared().versions().keep(m_filePath, f.readAll());
}

void Document::resolveExternalChange(bool deleted, std::function<void(bool)> done)
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
    }
    QPointer<Document> self(this);
    dialogs().askExternalChange(
        m_window, displayName(), deleted,
        asking<ExternalChangeAnswer>([self, done](ExternalChangeAnswer answer) {
            if (!self)
                return;
            auto fail = [&](const QString& why) {
                self->dialogs().showError(self->m_window, localized(QStringLiteral("Save failed")).arg(self->displayName()),
                                          why);
                done(false);
            };
            switch (answer) {
            case ExternalChangeAnswer::Reload: {
                // Our text must be in the store before revertNow replaces it in the window. If
                // keeping fails, nothing is reloaded and the edits stay.
                if (!self->keepOursAsVersion()) {
                    fail(localized(QStringLiteral("Version not kept")));
                    return;
                }
                QString error;
                if (!self->revertNow(&error)) {
                    self->dialogs().showError(self->m_window,
                                              localized(QStringLiteral("Revert failed")).arg(self->displayName()), error);
                }
                done(false);  // the other program's text stands; ours was not written
                break;
            }
            case ExternalChangeAnswer::KeepMine:
                if (!self->keepDiskAsVersion()) {
                    fail(localized(QStringLiteral("Version not kept")));
                    return;
                }
                // What is there now is what we knowingly replace.
                self->m_stamp = FileStamp::of(self->m_filePath);
                // With the stamp just renewed, the check inside writeExplicitly finds the file
                // Clean and does not ask the same question again. A further change landing after
                // the stamp was taken would still be noticed there.
                self->writeExplicitly(self->m_filePath, done);
                break;
            case ExternalChangeAnswer::Cancel:
                // Remembers exactly which contents were declined. autosave() stays quiet while the
                // file still matches them and asks again once it differs.
                self->m_declinedChange = FileStamp::of(self->m_filePath);
                done(false);
                break;
            }
        }));
}

bool Document::commitWrite(const QString& path, const QByteArray& bytes, bool keepVersionStrictly, QString* error)
{
    // The bytes on disk before the first in-place write of this session are
    // kept as a version.
    if (path != m_versionedPath && QFileInfo(path).isFile()) {
        QFile old(path);
        const bool kept = old.open(QIODevice::ReadOnly)
                          && DocumentController::shared().versions().keep(path, old.readAll());
        // In-place writes pass true and give up when the old bytes cannot be kept; an explicit
        // save passes false and goes on, since the user asked for the write.
        if (!kept && keepVersionStrictly) {
            if (error)
                *error = localized(QStringLiteral("Version not kept"));
            return false;
        }
        if (kept)
            m_versionedPath = path;
    }
    QString why;
    // A failed write returns before the stamp, path or edited state is touched, so the document
    // stays edited and can be saved again.
    if (!DocumentController::shared().fileWriter()(path, bytes, &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_versionedPath = path;  // later writes this session replace our own bytes
    // The stamp is made with the bytes just handed to the writer, giving the next diskState()
    // something to compare against.
    m_stamp = FileStamp::written(path, bytes);
    m_declinedChange.reset();
    // A file the document gets by Save As was never opened: what it holds
    // now is what Revert goes back to, as though opened from it just now.
    if (path != m_filePath) {
        m_openedPath = path;
        m_openedBytes = bytes;
    }
    // Has to follow the comparison with m_filePath above, which would otherwise always find the
    // paths equal and miss a Save As. The name and edited state are settled before saved() is
    // sent, so listeners see the finished state.
    setFile(path);
    documentSaved();
    emit saved();
    return true;
}

Document::InPlace Document::writeInPlace(QString* error)
{
    // An unedited document is Clean without a look at the disk, so another program's change raises
    // no question here.
    if (!m_edited)
        return InPlace::Clean;
    if (m_filePath.isEmpty())
        return InPlace::Refused;
    const DocumentData d = data(m_fileType);
    // Never replace characters behind the user's back: the document stays
    // edited and an explicit save asks.
    if (!d.ok || d.lossy)
        return InPlace::Refused;
    const InPlace disk = diskState();
    if (disk != InPlace::Clean)
        return disk;
    return commitWrite(m_filePath, d.bytes, true, error) ? InPlace::Written : InPlace::Failed;
}

bool Document::autosave()
{
    m_autosaveTimer->stop();
    // With nothing to write to, the result is whether anything is unsaved: false for an edited
    // untitled document, true for an unedited one.
    if (m_filePath.isEmpty() || !m_edited)
        return !m_edited;
    if (m_questions > 0) {
        m_autosaveDeferred = true;
        return false;
    }
    const InPlace r = writeInPlace(nullptr);
    if ((r == InPlace::Changed || r == InPlace::Deleted) && !m_closing) {
        // Asked already and told "not now": asking again at every pause in
        // the typing would take the keys being typed. A save, close or quit
        // asks again, and so does a further change.
        if (m_declinedChange && m_declinedChange->sameContents(FileStamp::of(m_filePath)))
            return false;
        // The question is answered later, so this call still returns false; nobody waits for the
        // outcome, hence the empty callback.
        resolveExternalChange(r == InPlace::Deleted, [](bool) {});
    }
    return r == InPlace::Written || r == InPlace::Clean;
}

void Document::saveBeforeEnding()
{
    m_autosaveTimer->stop();
    // A panel still up will never be answered: an encoding picked in it is
    // no save, and the file is written as it was.
    if (m_questions > 0)
        savePanelFinished(false);
    const InPlace r = writeInPlace(nullptr);
    // Versions are kept under the file's path, so an untitled document, which writeInPlace also
    // reports as Refused, is left out.
    if (r == InPlace::Changed || r == InPlace::Deleted || (r == InPlace::Refused && !m_filePath.isEmpty()))
        keepOursAsVersion();
}

void Document::save(SaveOperation op, std::function<void(bool)> done)
{
    // The menu commands pass an empty function; replacing it here lets the later code call done
    // without checking.
    if (!done)
        done = [](bool) {};
    if (m_questions > 0) {
        // Refused at once instead of queued, so two panels or questions of one document are not
        // stacked.
        done(false);
        return;
    }
    if (op == SaveOperation::SaveAs || m_filePath.isEmpty())
        runSavePanel(std::move(done));
    else
        writeExplicitly(m_filePath, std::move(done));
}

void Document::saveDocument(QObject*)
{
    save(SaveOperation::Save, {});
}

void Document::saveDocumentAs(QObject*)
{
    save(SaveOperation::SaveAs, {});
}

void Document::runSavePanel(std::function<void(bool)> done)
{
    // Shared because the answer's callback holds on to the panel, keeping it alive after this
    // method returns, and the subclass's hook may keep a reference too.
    auto panel = std::make_shared<SavePanel>();
    panel->title = localized(QStringLiteral("Save As"));
    if (m_filePath.isEmpty()) {
        panel->directory = QDir::homePath();
        panel->nameFieldValue = displayName();
    } else {
        panel->directory = QFileInfo(m_filePath).absolutePath();
        // Offers the name without its last extension: "report.v2.txt" is suggested as "report.v2".
        panel->nameFieldValue = QFileInfo(m_filePath).completeBaseName();
    }
    // A refusal by the hook comes before a panel exists, so savePanelFinished is not called, just
    // done(false).
    if (!prepareSavePanel(panel)) {
        done(false);
        return;
    }
    QPointer<Document> self(this);
    // Passed on as the callback of the whole write, so the subclass hears the final outcome after
    // any later question, and hears it before the caller does.
    auto finished = [self, done](bool saved) {
        if (self)
            self->savePanelFinished(saved);
        done(saved);
    };
    dialogs().chooseSaveLocation(m_window, *panel, asking<const QString&>([self, panel, finished](const QString& path) {
        if (!self)
            return;
        if (path.isEmpty()) {
            finished(false);
            return;
        }
        self->writeExplicitly(QFileInfo(path).absoluteFilePath(), finished);
    }));
}

void Document::writeExplicitly(const QString& path, std::function<void(bool)> done)
{
    // The target's extension picks the format, not the current type: saving "a.txt" as "a.md" asks
    // the subclass for "md" data.
    const DocumentData d = data(typeOfPath(path));
    if (!d.ok) {
        dialogs().showError(m_window, localized(QStringLiteral("Save failed")).arg(displayName()), d.errorMessage);
        done(false);
        return;
    }
    // Into our own file only over what we last read or wrote: checked now,
    // and again once a question about lost characters has been answered.
    auto changedBehindUs = [this, path](const std::function<void(bool)>& then) {
        if (m_filePath.isEmpty() || path != m_filePath)
            return false;
        const InPlace disk = diskState();
        if (disk != InPlace::Changed && disk != InPlace::Deleted)
            return false;
        resolveExternalChange(disk == InPlace::Deleted, then);
        return true;
    };
    if (changedBehindUs(done))
        return;
    // Holds the bytes encoded above, so the write after a question uses the very data the question
    // was about, without encoding again.
    auto write = [this, path, bytes = d.bytes, done] {
        QString error;
        if (commitWrite(path, bytes, false, &error)) {
            done(true);
            return;
        }
        dialogs().showError(m_window, localized(QStringLiteral("Save failed")).arg(displayName()), error);
        done(false);
    };
    if (!d.lossy) {
        write();
        return;
    }
    QPointer<Document> self(this);
    dialogs().askLossySave(m_window, displayName(), d.encodingName,
                           asking<bool>([self, write, done, changedBehindUs](bool anyway) {
                               if (!self)
                                   return;
                               if (!anyway)
                                   done(false);
                               else if (!changedBehindUs(done))
                                   write();
                           }));
}

void Document::canClose(std::function<void(bool)> done)
{
    if (!m_edited) {
        done(true);
        return;
    }
    // A question of ours is up: it is answered first, never stacked on.
    if (m_questions > 0) {
        // Brings the waiting question's window forward, so the user sees why the close did not go
        // through.
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            m_window->activateWindow();
        }
        done(false);
        return;
    }
    m_autosaveTimer->stop();
    // The error text is dropped because Refused and Failed both lead to the question below;
    // choosing Save there runs the explicit path, which shows its own errors.
    const InPlace written = writeInPlace(nullptr);
    switch (written) {
    case InPlace::Clean:
    case InPlace::Written:
        done(true);
        return;
    case InPlace::Changed:
    case InPlace::Deleted:
        // Keep Mine lets the close go on once the text is written. Reload and Cancel both answer
        // false, so the document stays open.
        resolveExternalChange(written == InPlace::Deleted, std::move(done));
        return;
    case InPlace::Refused:
    case InPlace::Failed:
        break;
    }
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
    }
    QPointer<Document> self(this);
    dialogs().askSaveChanges(m_window, displayName(), asking<SaveChangesAnswer>([self, done](SaveChangesAnswer answer) {
        if (!self)
            return;
        switch (answer) {
        case SaveChangesAnswer::Save:
            // Handing done on ties the close to the save: a cancelled panel or failed write
            // answers false and the document stays open.
            self->save(SaveOperation::Save, done);
            break;
        case SaveChangesAnswer::DontSave:
            done(true);
            break;
        case SaveChangesAnswer::Cancel:
            done(false);
            break;
        }
    }));
}

void Document::performClose(QObject*)
{
    if (m_closing)
        return;
    QPointer<Document> self(this);
    canClose([self](bool ok) {
        // The answer may come after the document was deleted or closed another way, so both are
        // checked again.
        if (self && ok && !self->m_closing)
            self->close();
    });
}

void Document::close()
{
    if (m_closing)
        return;
    // Set before the window is closed, so a close() that comes back in from there returns at the
    // check above. It also stops noteChange from starting the timer again.
    m_closing = true;
    m_autosaveTimer->stop();
    if (m_window)
        m_window->closeForDocument();
    // Comes last, so nothing here uses the document after the controller has been told to remove
    // it.
    DocumentController::shared().removeDocument(this);
}

bool Document::revertNow(QString* error)
{
    if (m_filePath.isEmpty())
        return false;
    // Passing false leaves the opened bytes alone, so Revert still goes back to the original text
    // after a reload or a restored version.
    if (!readFile(m_filePath, false, error))
        return false;
    documentSaved();
    return true;
}

bool Document::wroteOpenedFile() const
{
    // After opening "a.txt" this is false until its earlier bytes are kept or it is written, which
    // sets m_versionedPath. After Save As it is true at once, because commitWrite points all three
    // paths at the new file.
    return m_openedBytes && m_filePath == m_openedPath && m_versionedPath == m_openedPath;
}

bool Document::revertToOpened(QString* error)
{
    if (m_filePath.isEmpty())
        return false;
    // Until we first write into the file it still holds the opened text, or
    // what another program put there since: reading it again is the revert.
    // Edits that never reached the file are kept, as the question promises.
    if (!wroteOpenedFile()) {
        if (m_edited && !keepOursAsVersion()) {
            if (error)
                *error = localized(QStringLiteral("Version not kept"));
            return false;
        }
        return revertNow(error);
    }
    // Nothing the window or the file holds is thrown away: both are kept as
    // versions before the opened bytes come back.
    QByteArray disk;
    const FileStamp now = FileStamp::of(m_filePath, &disk);
    // When the disk already holds the opened bytes, there is no text to keep from it and no need
    // to write; the file is just read again.
    const bool diskIsOpened = now.exists && now.hash == FileStamp::hashOf(*m_openedBytes);
    VersionStore& store = DocumentController::shared().versions();
    // Skips what needs no keeping: a missing file, a disk that matches the opened bytes, or a
    // window without edits. A failure of either part stops the revert before anything is replaced.
    const bool kept = (diskIsOpened || !now.exists || store.keep(m_filePath, disk))
                      && (!m_edited || keepOursAsVersion());
    if (!kept) {
        if (error)
            *error = localized(QStringLiteral("Version not kept"));
        return false;
    }
    if (!diskIsOpened) {
        QString why;
        // The stamp is not renewed here, as the revertNow that follows reads the file and records
        // it.
        if (!DocumentController::shared().fileWriter()(m_filePath, *m_openedBytes, &why)) {
            if (error)
                *error = why;
            return false;
        }
        m_versionedPath = m_filePath;
    }
    return revertNow(error);
}

void Document::revertToSaved(QObject*)
{
    if (m_filePath.isEmpty())
        return;
    // Stopped first, so that a pending autosave does not write the edits while the user is being
    // asked whether to drop them.
    m_autosaveTimer->stop();
    auto revert = [self = QPointer<Document>(this)] {
        if (!self)
            return;
        QString error;
        if (!self->revertToOpened(&error))
            self->dialogs().showError(self->m_window, localized(QStringLiteral("Revert failed")).arg(self->displayName()),
                                      error);
    };
    // Edits already written in place are edits too.
    const bool differs = m_edited
                         || (wroteOpenedFile() && FileStamp::of(m_filePath).hash != FileStamp::hashOf(*m_openedBytes));
    // Example: opened as "abc", changed to "abcd" and autosaved. The document is not edited, but
    // the file's hash differs from the opened one, so the question is still asked.
    if (!differs) {
        // The window and the file hold the text as opened: reading it again
        // would only lose the caret and the undo history.
        const bool asOpened = m_openedBytes && m_filePath == m_openedPath
                              && m_stamp.hash == FileStamp::hashOf(*m_openedBytes)
                              && FileStamp::of(m_filePath).sameContents(m_stamp);
        // Reached without edits of ours, for instance when another program changed the file before
        // we wrote to it. There is nothing of ours to lose, so it is reread without a question.
        if (!asOpened)
            revert();
        return;
    }
    dialogs().askRevert(m_window, displayName(), asking<bool>([revert](bool yes) {
        if (yes)
            revert();
    }));
}

void Document::browseVersions(QObject*)
{
    if (m_filePath.isEmpty())
        return;
    const QList<VersionStore::Version> all = DocumentController::shared().versions().versions(m_filePath);
    QStringList labels;
    // Labels keep the store's order, because the answer comes back as a position that
    // restoreVersion uses as an index into the store's list.
    for (const auto& v : all)
        labels << versionLabel(v);
    QPointer<Document> self(this);
    dialogs().chooseVersion(m_window, displayName(), labels, asking<int>([self](int index) {
        // A negative index means no version was chosen; restoreVersion relies on this check, as it
        // tests the upper bound alone.
        if (self && index >= 0)
            self->restoreVersion(index);
    }));
}

void Document::restoreVersion(int index)
{
    VersionStore& store = DocumentController::shared().versions();
    const QList<VersionStore::Version> all = store.versions(m_filePath);
    auto fail = [this](const QString& why) {
        dialogs().showError(m_window, localized(QStringLiteral("Restore failed")).arg(displayName()), why);
    };
    if (index >= all.size()) {
        fail(localized(QStringLiteral("Version missing")));
        return;
    }
    // The chosen bytes are fetched before anything else is kept, so the restore does not depend on
    // what later additions do to the store.
    const std::optional<QByteArray> chosen = store.bytes(all[index]);
    if (!chosen) {
        fail(localized(QStringLiteral("Version missing")));
        return;
    }
    // Unsaved edits go to disk first, so that they become a version too.
    if (m_edited) {
        const InPlace r = writeInPlace(nullptr);
        // Any other result, such as a lossy encoding or another program's change, stops the
        // restore while the edits are still in the window.
        if (r != InPlace::Written && r != InPlace::Clean) {
            fail(localized(QStringLiteral("Restore needs save")));
            return;
        }
    }
    QByteArray current;
    if (QFile f(m_filePath); f.open(QIODevice::ReadOnly))
        current = f.readAll();
    // What the file holds now becomes a version before it is overwritten, so a restore can itself
    // be undone by restoring that version.
    if (!store.keep(m_filePath, current)) {
        fail(localized(QStringLiteral("Version not kept")));
        return;
    }
    // These bytes have just been kept, so the next commitWrite to this file does not keep a
    // version first.
    m_versionedPath = m_filePath;
    QString error;
    const auto& writeFile = DocumentController::shared().fileWriter();
    if (!writeFile(m_filePath, *chosen, &error)) {
        fail(error);
        return;
    }
    // Reading the file back brings the restored text into the window, renews the stamp and clears
    // the edited state.
    if (!revertNow(&error)) {
        // The restored bytes do not read: put the file back as it was.
        QString ignored;
        // The failed read left m_stamp as it was, so it is set anew to match the file just put
        // back; otherwise the record would predate this write.
        if (writeFile(m_filePath, current, &ignored))
            m_stamp = FileStamp::written(m_filePath, current);
        fail(error);
    }
}

} // namespace tw
