/*
 * Stands in for the real dialogs by recording each question and answering from queues filled
 * beforehand. A method notes what it was asked, takes the next answer with take(), which falls
 * back to a cancelling one, and passes a closure to deliver(). The closure then waits in the event
 * loop, or in `m_held` until releaseHeld(). Closures hold copies of the answer and of `done`,
 * because they run after the call has returned.
 */
#include "platform/scripteddialogservice.h"

#include <QComboBox>
#include <QTimer>

#include <utility>

namespace tw {

namespace {

// Answers come from the event loop, never from inside the call.
void later(std::function<void()> f)
{
    QTimer::singleShot(0, [f = std::move(f)] { f(); });
}

} // namespace

void ScriptedDialogService::deliver(std::function<void()> answer)
{
    if (holdAnswers)
        m_held.append(std::move(answer));
    else
        later(std::move(answer));
}

// Emptying `m_held` first means an answer is released once. `holdAnswers` stays as it is, so a
// question asked in response to a released answer is held again.
void ScriptedDialogService::releaseHeld()
{
    const QList<std::function<void()>> now = std::exchange(m_held, {});
    for (const auto& answer : now)
        later(answer);
}

void ScriptedDialogService::chooseFilesToOpen(QWidget*, const QStringList& fileTypes,
                                              std::function<void(const QStringList&)> done)
{
    asked << QStringLiteral("open");
    lastOpenFileTypes = fileTypes;
    QStringList paths = take(m_open, QStringList());
    deliver([done, paths] { done(paths); });
}

void ScriptedDialogService::chooseSaveLocation(QWidget*, SavePanel& panel, std::function<void(const QString&)> done)
{
    asked << QStringLiteral("save");
    lastAllowedFileTypes = panel.allowedFileTypes;
    lastCanSelectHiddenExtension = panel.canSelectHiddenExtension;
    // Cleared first, so that a panel whose accessory is not a combo box does not show the encoding
    // of an earlier one.
    lastEncodingShown.clear();
    if (auto* combo = qobject_cast<QComboBox*>(panel.accessoryView.data()))
        lastEncodingShown = combo->currentText();
    SaveScript script = take(m_save, SaveScript{});
    // Runs inside the call, while `panel` is still valid, and after the shown encoding was
    // recorded, so a script may change the selection. The path is then delivered as scripted, with
    // no extension added.
    if (script.interact)
        script.interact(panel);
    deliver([done, path = script.path] { done(path); });
}

void ScriptedDialogService::askSaveChanges(QWidget*, const QString&, std::function<void(SaveChangesAnswer)> done)
{
    asked << QStringLiteral("saveChanges");
    SaveChangesAnswer a = take(m_saveChanges, SaveChangesAnswer::Cancel);
    deliver([done, a] { done(a); });
}

void ScriptedDialogService::askLossySave(QWidget*, const QString&, const QString&, std::function<void(bool)> done)
{
    asked << QStringLiteral("lossy");
    bool a = take(m_lossy, false);
    deliver([done, a] { done(a); });
}

void ScriptedDialogService::askRevert(QWidget*, const QString&, std::function<void(bool)> done)
{
    asked << QStringLiteral("revert");
    bool a = take(m_revert, false);
    deliver([done, a] { done(a); });
}

void ScriptedDialogService::askExternalChange(QWidget*, const QString&, bool deleted,
                                              std::function<void(ExternalChangeAnswer)> done)
{
    asked << QStringLiteral("externalChange");
    lastExternalDeleted = deleted;
    // The answer leaves the queue even if the check below turns it into Cancel.
    ExternalChangeAnswer a = take(m_external, ExternalChangeAnswer::Cancel);
    // Nothing to reload from a file that has gone.
    if (deleted && a == ExternalChangeAnswer::Reload)
        a = ExternalChangeAnswer::Cancel;
    deliver([done, a] { done(a); });
}

void ScriptedDialogService::chooseVersion(QWidget*, const QString&, const QStringList& versions,
                                          std::function<void(int)> done)
{
    asked << QStringLiteral("versions");
    lastVersionList = versions;
    int a = take(m_version, -1);
    deliver([done, a] { done(a); });
}

// No answer is scripted for an error, so it does not count in `unscripted`.
void ScriptedDialogService::showError(QWidget*, const QString& message, const QString& details,
                                      std::function<void()> done)
{
    asked << QStringLiteral("error");
    errors << message;
    errorDetails << details;
    if (done)
        deliver(done);
}

void ScriptedDialogService::askSavePreferences(QWidget*, std::function<void(bool)> done)
{
    asked << QStringLiteral("savePreferences");
    bool a = take(m_savePreferences, false);
    deliver([done, a] { done(a); });
}

} // namespace tw
