// Starts the real toplevel through our launcher, the way a document does,
// with CAMLSERVERNAME naming the graphics server (or unset) and the output
// merged into one channel.
#pragma once

#include "platform/base/approot.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace twtest {

inline QString toplevelLauncher()
{
    return tw::appResourcePath(QStringLiteral("Contents/Resources/rodidadideve"));
}

// `kind` is the launcher's argument: which toplevel to run.
inline void startToplevel(QProcess& process, const std::optional<QString>& serverName, int kind = 0)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("CAMLSERVERNAME"));
    if (serverName)
        env.insert(QStringLiteral("CAMLSERVERNAME"), *serverName);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(tw::appRootParent());
    process.start(toplevelLauncher(), {QString::number(kind)});
}

}  // namespace twtest
