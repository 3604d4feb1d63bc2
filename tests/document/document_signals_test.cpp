// Ending on a signal (kill, logout, Ctrl+C) as Quit does, without questions:
// edits reach their files, toplevels stop, socket files go. In this process
// with the document's own toplevel, and with the real application binary as a
// child process.

#include "document_fixture.h"
#include "document_toplevel_support.h"
#include "platform/terminationsignals.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextCursor>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

using DocumentSignals = DocumentTest;

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

bool processGone(qint64 pid)
{
    // Gone, or a zombie nobody needs any more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.mid(close + 2, 1) == "Z";
}

TEST_F(DocumentSignals, AnEndSignalSavesEditsStopsTheToplevelAndRemovesItsSocket)
{
    setSetting(VRNStartToplevelKey, true);
    setSetting(VRNToplevelKey, qint64(0));
    for (int sig : kEndSignals) {
        SCOPED_TRACE(strsignal(sig));
        const QString p = file(QStringLiteral("sig.ml"), "let a = 1;;\n");
        TWDocument* d = open(p);
        ASSERT_TRUE(d);
        ASSERT_TRUE(toptest::promptShown(d));
        ASSERT_FALSE(toptest::graphicSockets().isEmpty());
        const qint64 toplevel = toptest::childPid(d);
        ASSERT_GT(toplevel, 0);
        QTextCursor end(d->inputView()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("let b = 2;;\n"));
        ASSERT_TRUE(d->isDocumentEdited());

        int quits = 0;
        controller.setQuitHandler([&] { ++quits; });
        tw::TerminationSignals endSignals;
        QObject::connect(&endSignals, &tw::TerminationSignals::terminationRequested, &endSignals,
                         [&] { controller.terminateWithoutQuestions(); });
        ASSERT_EQ(::kill(::getpid(), sig), 0);
        ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
        EXPECT_TRUE(dialogs.asked.isEmpty());
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_EQ(contents(p), QByteArray("let a = 1;;\nlet b = 2;;\n"));
        EXPECT_TRUE(toptest::graphicSockets().isEmpty()) << toptest::graphicSockets().join(' ').toStdString();
        EXPECT_TRUE(twtest::waitUntil([&] { return processGone(toplevel); }));
    }
    controller.setQuitHandler([] { QCoreApplication::quit(); });
}

TEST_F(DocumentSignals, ALossyConversionIsNotWrittenOnTheWayOut)
{
    const QString p = file(QStringLiteral("mac.ml"), "let a = \"\x8E\";;\n");  // Mac OS Roman
    setSetting(VRNAutomaticEncodingKey, false);
    setSetting(VRNPreferredEncodingKey, QStringLiteral("mac"));
    TWDocument* d = open(p);
    ASSERT_TRUE(d);
    QTextCursor end(d->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8("let l = \"\xCE\xBB\";;\n"));  // lambda: not in Mac OS Roman
    controller.setQuitHandler([] {});
    controller.terminateWithoutQuestions();
    controller.setQuitHandler([] { QCoreApplication::quit(); });
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(contents(p), QByteArray("let a = \"\x8E\";;\n"));
}

// The application itself: started on a file with a toplevel and its graphics
// socket, then signalled.
TEST(ApplicationSignals, TheApplicationEndsAsQuitDoes)
{
    const QString binary = QStringLiteral(TW_BUILD_APP_ROOT "/bin/tarnwick");
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << binary.toStdString();
    for (int sig : kEndSignals) {
        SCOPED_TRACE(strsignal(sig));
        QTemporaryDir home;
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString p = home.filePath(QStringLiteral("app.ml"));
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("let a = 6 * 7;;\n");
        }
        const QDateTime written = QFileInfo(p).lastModified();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(binary, {p});
        ASSERT_TRUE(app.waitForStarted());

        // The factory settings start the toplevel with a graphics window.
        const auto sockets = [&] {
            return QDir(runtime.path()).entryList({QStringLiteral("TarnwickServer*")}, QDir::System | QDir::Files);
        };
        ASSERT_TRUE(twtest::waitUntil([&] { return !sockets().isEmpty(); }, std::chrono::seconds(30)))
            << app.readAll().toStdString();
        qint64 toplevel = 0;
        ASSERT_TRUE(twtest::waitUntil([&] {
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(app.processId()));
            if (children.open(QIODevice::ReadOnly))
                toplevel = children.readAll().trimmed().split(' ').first().toLongLong();
            return toplevel > 0;
        }, std::chrono::seconds(30)));

        ASSERT_EQ(::kill(pid_t(app.processId()), sig), 0);
        ASSERT_TRUE(app.waitForFinished(30000)) << app.readAll().toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_TRUE(sockets().isEmpty()) << sockets().join(' ').toStdString();
        EXPECT_TRUE(twtest::waitUntil([&] { return processGone(toplevel); }, std::chrono::seconds(15)));
        // Not edited: not written.
        EXPECT_EQ(QFileInfo(p).lastModified(), written);
    }
}

} // namespace
