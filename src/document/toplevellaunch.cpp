/*
 * Works out what starting a toplevel needs purely from the values passed in: the launcher's
 * relative path, the kind to run and its environment.
 */
#include "document/toplevellaunch.h"

#include <QFileInfo>

namespace tw::launch {

QString launcherPath()
{
    return QStringLiteral("Contents/Resources/rodidadideve");
}

bool hasGraphicsWindow(qint64 kind)
{
    return kind == 0 || kind == 2;
}

bool isOmlFile(const std::optional<QString>& path)
{
    // An absent path gives false; "a.ml.OML" matches, "a.oml.ml" does not.
    return path && QFileInfo(*path).suffix().compare(QLatin1String("oml"), Qt::CaseInsensitive) == 0;
}

qint64 kindToStart(qint64 chosenKind, const std::optional<QString>& path, bool omlIncluded)
{
    // 2 becomes 0 and 3 becomes 1, so hasGraphicsWindow() answers the same before and after.
    if (chosenKind >= 2 && (isOmlFile(path) || omlIncluded))
        return chosenKind - 2;
    return chosenKind;
}

QMap<QString, QString> environment(const QProcessEnvironment& own, qint64 kind,
                                   const std::optional<QString>& serverName,
                                   const QStringList& preferredLanguages)
{
    QMap<QString, QString> env;
    for (const QString& name : own.keys())
        env.insert(name, own.value(name));
    // Removed unconditionally first, so a kind without a window, or a missing server name, leaves
    // the variable unset.
    env.remove(QStringLiteral("CAMLSERVERNAME"));
    if (hasGraphicsWindow(kind) && serverName)
        env.insert(QStringLiteral("CAMLSERVERNAME"), *serverName);
    if (!preferredLanguages.isEmpty())
        env.insert(QStringLiteral("LOCALE"), preferredLanguages.first());
    return env;
}

} // namespace tw::launch
