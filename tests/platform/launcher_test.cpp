/*
 * Checks the launcher in the application resources by running it as a child process and judging
 * its exit code and merged output. runLauncher does the whole exchange: it starts the child, feeds
 * the input, closes the channel, waits and collects. The first test looks only at the file itself,
 * so a missing or non-executable launcher shows up apart from wrong behaviour.
 */
#include "platform/base/approot.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct LauncherRun {
    int exitCode;
    QString output;
};

LauncherRun runLauncher(const QStringList& args, const QByteArray& input, const QByteArray& path = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!path.isEmpty()) {
        // A process environment replaces the inherited one as a whole, so start from a copy in
        // which PATH alone differs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(path));
        p.setProcessEnvironment(env);
    }
    p.start(tw::appResourcePath(QStringLiteral("Contents/Resources/rodidadideve")), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // End of input lets a toplevel that reads its standard input finish; otherwise the wait below
    // could use up its 30 seconds.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromLatin1(p.readAll())};
}

TEST(Launcher, IsInTheApplicationRoot)
{
    const QFileInfo info(tw::appResourcePath(QStringLiteral("Contents/Resources/rodidadideve")));
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.isExecutable());
}

TEST(Launcher, RejectsBadKinds)
{
    // The last case begins with a valid kind, 0, so it is refused only if the launcher judges the
    // whole argument.
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("4")}, QStringList{QStringLiteral("x")},
                                    QStringList{QStringLiteral("0; rm")}}) {
        const LauncherRun r = runLauncher(args, {});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.output.contains(QStringLiteral("usage"))) << r.output.toStdString();
    }
}

TEST(Launcher, OCamlKindsRunTheToplevel)
{
    for (const char* kind : {"0", "1"}) {
        const LauncherRun r = runLauncher({QString::fromLatin1(kind)}, "1 + 1;;\n");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.output.contains(QStringLiteral("- : int = 2"))) << r.output.toStdString();
    }
}

TEST(Launcher, CamlLightKindsSayWhatIsMissing)
{
    // A PATH without any Caml Light toplevel.
    const LauncherRun r = runLauncher({QStringLiteral("3")}, {}, "/usr/bin:/bin");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains(QStringLiteral("Caml Light"))) << r.output.toStdString();
}

} // namespace
