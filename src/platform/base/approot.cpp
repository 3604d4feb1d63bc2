/*
 * Finds the root folder by trying candidates in order and derives resource paths and the parent
 * folder from it. Nothing is cached: each call repeats the search.
 */
#include "platform/base/approot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tw {

namespace {

bool looksLikeRoot(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/Contents/Resources")).isDir();
}

} // namespace

QString appRoot()
{
    const QString fromEnv = qEnvironmentVariable("TARNWICK_APP_ROOT");
    // A value naming a folder without Contents/Resources is passed over, and the search goes on.
    if (!fromEnv.isEmpty() && looksLikeRoot(fromEnv))
        return QDir(fromEnv).absolutePath();
    // applicationDirPath() needs the application object, so earlier calls skip this candidate.
    if (QCoreApplication::instance()) {
        const QString up = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
        if (looksLikeRoot(up))
            return up;
    }
#ifdef TW_BUILD_APP_ROOT
    // The last resort is returned without the looksLikeRoot check.
    return QStringLiteral(TW_BUILD_APP_ROOT);
#else
    return QDir::currentPath();
#endif
}

QString appResourcePath(const QString& relative)
{
    return appRoot() + QLatin1Char('/') + relative;
}

QString appRootParent()
{
    return QFileInfo(appRoot()).absolutePath();
}

} // namespace tw
