#include "platform/scripteddialogservice.h"

#include <QComboBox>
#include <QTimer>

namespace tw {

namespace {

// Answers come from the event loop, never from inside the call.
void later(std::function<void()> f)
{
    QTimer::singleShot(0, [f = std::move(f)] { f(); });
}

} // namespace

void ScriptedDialogService::chooseFilesToOpen(QWidget*, const QStringList& fileTypes,
                                              std::function<void(const QStringList&)> done)
{
    asked << QStringLiteral("open");
    lastOpenFileTypes = fileTypes;
    QStringList paths = take(m_open, QStringList());
    later([done, paths] { done(paths); });
}

void ScriptedDialogService::chooseSaveLocation(QWidget*, SavePanel& panel, std::function<void(const QString&)> done)
{
    asked << QStringLiteral("save");
    lastAllowedFileTypes = panel.allowedFileTypes;
    lastCanSelectHiddenExtension = panel.canSelectHiddenExtension;
    lastEncodingShown.clear();
    if (auto* combo = qobject_cast<QComboBox*>(panel.accessoryView.data()))
        lastEncodingShown = combo->currentText();
    SaveScript script = take(m_save, SaveScript{});
    if (script.interact)
        script.interact(panel);
    later([done, path = script.path] { done(path); });
}

void ScriptedDialogService::askSaveChanges(QWidget*, const QString&, std::function<void(SaveChangesAnswer)> done)
{
    asked << QStringLiteral("saveChanges");
    SaveChangesAnswer a = take(m_saveChanges, SaveChangesAnswer::Cancel);
    later([done, a] { done(a); });
}

void ScriptedDialogService::askLossySave(QWidget*, const QString&, const QString&, std::function<void(bool)> done)
{
    asked << QStringLiteral("lossy");
    bool a = take(m_lossy, false);
    later([done, a] { done(a); });
}

void ScriptedDialogService::askRevert(QWidget*, const QString&, std::function<void(bool)> done)
{
    asked << QStringLiteral("revert");
    bool a = take(m_revert, false);
    later([done, a] { done(a); });
}

void ScriptedDialogService::chooseVersion(QWidget*, const QString&, const QStringList& versions,
                                          std::function<void(int)> done)
{
    asked << QStringLiteral("versions");
    lastVersionList = versions;
    int a = take(m_version, -1);
    later([done, a] { done(a); });
}

void ScriptedDialogService::showError(QWidget*, const QString& message, const QString&, std::function<void()> done)
{
    asked << QStringLiteral("error");
    errors << message;
    if (done)
        later(done);
}

void ScriptedDialogService::askSavePreferences(QWidget*, std::function<void(bool)> done)
{
    asked << QStringLiteral("savePreferences");
    bool a = take(m_savePreferences, false);
    later([done, a] { done(a); });
}

} // namespace tw
