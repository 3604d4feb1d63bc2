#pragma once
// A dialog service whose answers are scripted in advance, for tests. Answers
// are delivered from the event loop, as real sheets deliver them. A question
// with no scripted answer is answered with Cancel (or nothing chosen) and
// counted in `unscripted`.

#include "platform/dialogservice.h"

#include <QList>
#include <QQueue>
#include <functional>

namespace tw {

class ScriptedDialogService : public DialogService {
public:
    struct SaveScript {
        QString path;  // empty: cancel
        std::function<void(SavePanel&)> interact;  // run while the panel is up
    };

    // Scripting.
    void queueOpen(const QStringList& paths) { m_open.enqueue(paths); }
    void queueSave(const QString& path, std::function<void(SavePanel&)> interact = {})
    {
        m_save.enqueue({path, std::move(interact)});
    }
    void queueSaveChanges(SaveChangesAnswer a) { m_saveChanges.enqueue(a); }
    void queueLossySave(bool saveAnyway) { m_lossy.enqueue(saveAnyway); }
    void queueRevert(bool revert) { m_revert.enqueue(revert); }
    void queueVersion(int index) { m_version.enqueue(index); }
    void queueSavePreferences(bool save) { m_savePreferences.enqueue(save); }
    void queueExternalChange(ExternalChangeAnswer a) { m_external.enqueue(a); }

    // What was asked, in order ("open", "save", "saveChanges", "lossy",
    // "revert", "externalChange", "versions", "error", "savePreferences").
    QStringList asked;
    QStringList errors;           // messages of showError
    QStringList errorDetails;     // and their details
    bool lastExternalDeleted = false;  // the file had gone when asked last
    QStringList lastVersionList;  // the versions offered last
    QStringList lastAllowedFileTypes;
    QStringList lastOpenFileTypes;  // the types the open panel offered last
    QString lastEncodingShown;    // selected accessory item when the save panel came up
    bool lastCanSelectHiddenExtension = false;
    int unscripted = 0;

    // With `holdAnswers` set, questions stay up until releaseHeld() delivers
    // their answers (a question the user has not answered yet).
    bool holdAnswers = false;
    int heldCount() const { return int(m_held.size()); }
    void releaseHeld();

    void chooseFilesToOpen(QWidget* parent, const QStringList& fileTypes,
                           std::function<void(const QStringList&)> done) override;
    void chooseSaveLocation(QWidget* parent, SavePanel& panel, std::function<void(const QString&)> done) override;
    void askSaveChanges(QWidget* parent, const QString& documentName,
                        std::function<void(SaveChangesAnswer)> done) override;
    void askLossySave(QWidget* parent, const QString& documentName, const QString& encodingName,
                      std::function<void(bool)> done) override;
    void askRevert(QWidget* parent, const QString& documentName, std::function<void(bool)> done) override;
    void askExternalChange(QWidget* parent, const QString& documentName, bool deleted,
                           std::function<void(ExternalChangeAnswer)> done) override;
    void chooseVersion(QWidget* parent, const QString& documentName, const QStringList& versions,
                       std::function<void(int)> done) override;
    void showError(QWidget* parent, const QString& message, const QString& details,
                   std::function<void()> done) override;
    void askSavePreferences(QWidget* parent, std::function<void(bool)> done) override;

private:
    void deliver(std::function<void()> answer);

    template <typename T>
    T take(QQueue<T>& q, T fallback)
    {
        if (q.isEmpty()) {
            ++unscripted;
            return fallback;
        }
        return q.dequeue();
    }

    QQueue<QStringList> m_open;
    QQueue<SaveScript> m_save;
    QQueue<SaveChangesAnswer> m_saveChanges;
    QQueue<bool> m_lossy;
    QQueue<bool> m_revert;
    QQueue<int> m_version;
    QQueue<bool> m_savePreferences;
    QQueue<ExternalChangeAnswer> m_external;
    QList<std::function<void()>> m_held;
};

} // namespace tw
