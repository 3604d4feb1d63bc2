#pragma once
// Helpers for the document's toplevel tests: the environment a running
// child was given, and the graphics sockets present in the runtime folder.

#include "console/twoutputview.h"
#include "document/twdocument.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>

namespace toptest {

// The environment of a running process, as the system keeps it.
inline QMap<QString, QString> environmentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    QMap<QString, QString> env;
    if (!f.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray& entry : f.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            env.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    return env;
}

// Socket files named like a graphics connection (sockets are "system"
// entries for QDir).
inline QStringList graphicSockets()
{
    return QDir(twtest::tempRuntimeDir())
        .entryList({QStringLiteral("TarnwickServer*")}, QDir::System | QDir::Files, QDir::Name);
}

inline bool promptShown(TWDocument* d)
{
    return twtest::waitUntil([d] { return d->outputView()->rawText().contains(QLatin1String("# ")); });
}

inline qint64 childPid(TWDocument* d)
{
    return d->taskHandler() && d->taskHandler()->task() ? d->taskHandler()->task()->processId() : 0;
}

} // namespace toptest
