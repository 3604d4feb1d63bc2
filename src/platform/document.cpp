#include "platform/document.h"

#include "platform/base/localized.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTimer>

namespace tw {

namespace {

QString typeOfPath(const QString& path)
{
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
    m_autosaveTimer->setSingleShot(true);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] { autosave(); });
}

Document::~Document()
{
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
    m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_window->setWindowModified(m_edited);
    m_window->setWindowFilePath(m_filePath);
}

void Document::setFile(const QString& path)
{
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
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
    if (!m_filePath.isEmpty() && !m_closing)
        m_autosaveTimer->start(DocumentController::shared().autosaveDelay());
}

void Document::documentSaved()
{
    setDocumentEdited(false);
}

bool Document::commitWrite(const QString& path, const QByteArray& bytes, bool keepVersionStrictly, QString* error)
{
    // The bytes on disk before the first in-place write of this session are
    // kept as a version.
    if (path != m_versionedPath && QFileInfo(path).isFile()) {
        QFile old(path);
        const bool kept = old.open(QIODevice::ReadOnly)
                          && DocumentController::shared().versions().keep(path, old.readAll());
        if (!kept && keepVersionStrictly) {
            if (error)
                *error = localized(QStringLiteral("Version not kept"));
            return false;
        }
        if (kept)
            m_versionedPath = path;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    m_versionedPath = path;  // later writes this session replace our own bytes
    setFile(path);
    documentSaved();
    emit saved();
    return true;
}

bool Document::autosave()
{
    m_autosaveTimer->stop();
    if (m_filePath.isEmpty() || !m_edited || m_saving)
        return !m_edited;
    const DocumentData d = data(m_fileType);
    // Never replace characters behind the user's back: the document stays
    // edited and an explicit save asks.
    if (!d.ok || d.lossy)
        return false;
    return commitWrite(m_filePath, d.bytes, true, nullptr);
}

void Document::save(SaveOperation op, std::function<void(bool)> done)
{
    if (!done)
        done = [](bool) {};
    if (m_saving) {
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
    auto panel = std::make_shared<SavePanel>();
    panel->title = localized(QStringLiteral("Save As"));
    if (m_filePath.isEmpty()) {
        panel->directory = QDir::homePath();
        panel->nameFieldValue = displayName();
    } else {
        panel->directory = QFileInfo(m_filePath).absolutePath();
        panel->nameFieldValue = QFileInfo(m_filePath).completeBaseName();
    }
    if (!prepareSavePanel(panel)) {
        done(false);
        return;
    }
    m_saving = true;
    QPointer<Document> self(this);
    dialogs().chooseSaveLocation(m_window, *panel, [self, panel, done](const QString& path) {
        if (!self)
            return;
        self->m_saving = false;
        if (path.isEmpty()) {
            done(false);
            return;
        }
        self->writeExplicitly(QFileInfo(path).absoluteFilePath(), done);
    });
}

void Document::writeExplicitly(const QString& path, std::function<void(bool)> done)
{
    const DocumentData d = data(typeOfPath(path));
    if (!d.ok) {
        dialogs().showError(m_window, localized(QStringLiteral("Save failed")).arg(displayName()), d.errorMessage);
        done(false);
        return;
    }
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
    m_saving = true;
    QPointer<Document> self(this);
    dialogs().askLossySave(m_window, displayName(), d.encodingName, [self, write, done](bool anyway) {
        if (!self)
            return;
        self->m_saving = false;
        if (anyway)
            write();
        else
            done(false);
    });
}

void Document::canClose(std::function<void(bool)> done)
{
    if (!m_edited || autosave()) {
        done(true);
        return;
    }
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
    }
    QPointer<Document> self(this);
    dialogs().askSaveChanges(m_window, displayName(), [self, done](SaveChangesAnswer answer) {
        if (!self)
            return;
        switch (answer) {
        case SaveChangesAnswer::Save:
            self->save(SaveOperation::Save, done);
            break;
        case SaveChangesAnswer::DontSave:
            done(true);
            break;
        case SaveChangesAnswer::Cancel:
            done(false);
            break;
        }
    });
}

void Document::performClose(QObject*)
{
    if (m_closing)
        return;
    QPointer<Document> self(this);
    canClose([self](bool ok) {
        if (self && ok && !self->m_closing)
            self->close();
    });
}

void Document::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_autosaveTimer->stop();
    if (m_window)
        m_window->closeForDocument();
    DocumentController::shared().removeDocument(this);
}

bool Document::revertNow(QString* error)
{
    if (m_filePath.isEmpty())
        return false;
    QString why;
    if (!read(m_filePath, m_fileType, &why)) {
        if (error)
            *error = why;
        return false;
    }
    documentSaved();
    return true;
}

void Document::revertToSaved(QObject*)
{
    if (m_filePath.isEmpty())
        return;
    auto revert = [self = QPointer<Document>(this)] {
        if (!self)
            return;
        QString error;
        if (!self->revertNow(&error))
            self->dialogs().showError(self->m_window, localized(QStringLiteral("Revert failed")).arg(self->displayName()),
                                      error);
    };
    if (!m_edited) {
        revert();
        return;
    }
    dialogs().askRevert(m_window, displayName(), [revert](bool yes) {
        if (yes)
            revert();
    });
}

void Document::browseVersions(QObject*)
{
    if (m_filePath.isEmpty())
        return;
    const QList<VersionStore::Version> all = DocumentController::shared().versions().versions(m_filePath);
    QStringList labels;
    for (const auto& v : all)
        labels << versionLabel(v);
    QPointer<Document> self(this);
    dialogs().chooseVersion(m_window, displayName(), labels, [self](int index) {
        if (self && index >= 0)
            self->restoreVersion(index);
    });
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
    const std::optional<QByteArray> chosen = store.bytes(all[index]);
    if (!chosen) {
        fail(localized(QStringLiteral("Version missing")));
        return;
    }
    // Unsaved edits go to disk first, so that they become a version too.
    if (m_edited && !autosave()) {
        fail(localized(QStringLiteral("Restore needs save")));
        return;
    }
    QByteArray current;
    if (QFile f(m_filePath); f.open(QIODevice::ReadOnly))
        current = f.readAll();
    if (!store.keep(m_filePath, current)) {
        fail(localized(QStringLiteral("Version not kept")));
        return;
    }
    m_versionedPath = m_filePath;
    QString error;
    QSaveFile out(m_filePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(*chosen) != chosen->size() || !out.commit()) {
        fail(out.errorString());
        return;
    }
    if (!revertNow(&error)) {
        // The restored bytes do not read: put the file back as it was.
        QSaveFile back(m_filePath);
        if (back.open(QIODevice::WriteOnly) && back.write(current) == current.size())
            back.commit();
        fail(error);
    }
}

} // namespace tw
