// This process's environment as the task handler takes it for a child.
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

namespace twtest {

inline QMap<QString, QString> systemEnvironment()
{
    QMap<QString, QString> env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    return env;
}

}  // namespace twtest
