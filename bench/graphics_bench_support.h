// What the graphics benchmarks need before their QApplication: no display
// unless one is asked for, and a runtime folder of their own that only we
// can enter, as the graphics server insists on.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace twbench {

class GraphicsBenchEnvironment {
public:
    GraphicsBenchEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

private:
    QTemporaryDir m_runtime;
};

}  // namespace twbench
