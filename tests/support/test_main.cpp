// Test main: every test process runs on the offscreen platform, with its own
// HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, so that no real settings, no
// ~/.ocamlinit and no sockets of another process are ever seen.

#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QTemporaryDir* g_home = nullptr;
QTemporaryDir* g_runtime = nullptr;
} // namespace

namespace twtest {
QString tempHome() { return g_home->path(); }
QString tempRuntimeDir() { return g_runtime->path(); }
} // namespace twtest

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tw-home-XXXXXX"));
    g_runtime = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tw-run-XXXXXX"));
    QFile::setPermissions(g_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", g_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_home->path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", g_runtime->path().toLocal8Bit());
    QDir().mkpath(g_home->path() + QStringLiteral("/.config"));

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TarnwickTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-tests"));
    const int rc = RUN_ALL_TESTS();
    delete g_runtime;
    delete g_home;
    return rc;
}
