// Ending on a signal (kill, logout, Ctrl+C) as Quit does, without questions:
// edits reach their files, toplevels stop, socket files go. In this process
// with the document's own toplevel, and with the application binary itself as
// a child process that is typed into.

#include "document_fixture.h"
#include "document_toplevel_support.h"
#include "platform/terminationsignals.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCursor>

#include <iostream>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

using DocumentSignals = DocumentTest;

// Both tests that send signals run a complete round for each of these, with a new document or
// process every time.
const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A file that can't be opened gives a marker text, so it is never mistaken for an empty one. The
// check for an early autosave below compares with empty contents.
QByteArray fileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool processGone(qint64 pid)
{
    // Gone, or a zombie nobody needs any more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or a ")", hence the search from the end. In "123 (ocaml) Z 1" the last ")" is
    // at 10 and the state at 12.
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
        // Noted while the document still exists, since it is closed by the time the process is
        // checked.
        const qint64 toplevel = toptest::childPid(d);
        ASSERT_GT(toplevel, 0);
        QTextCursor end(d->inputView()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("let b = 2;;\n"));
        ASSERT_TRUE(d->isDocumentEdited());

        // The counter replaces the real quit, which would end the test's own event loop.
        int quits = 0;
        controller.setQuitHandler([&] { ++quits; });
        // Must exist before the signal is sent, because the default action of each of these
        // signals would end the test process itself.
        tw::TerminationSignals endSignals;
        QObject::connect(&endSignals, &tw::TerminationSignals::terminationRequested, &endSignals,
                         [&] { controller.terminateWithoutQuestions(); });
        ASSERT_EQ(::kill(::getpid(), sig), 0);
        // The request reaches the controller through the event loop, not inside kill(), so the
        // test has to keep events running until the handler has been called.
        ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
        EXPECT_TRUE(dialogs.asked.isEmpty());
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_EQ(contents(p), QByteArray("let a = 1;;\nlet b = 2;;\n"));
        EXPECT_TRUE(toptest::graphicSockets().isEmpty()) << toptest::graphicSockets().join(' ').toStdString();
        // Waits, because the process may take a moment to disappear after the document has let go
        // of it.
        EXPECT_TRUE(twtest::waitUntil([&] { return processGone(toplevel); }));
    }
    // The handler of the last round refers to a counter that no longer exists, so it has to be
    // replaced.
    controller.setQuitHandler([] { QCoreApplication::quit(); });
}

TEST_F(DocumentSignals, ALossyConversionIsNotWrittenOnTheWayOut)
{
    const QString p = file(QStringLiteral("mac.ml"), "let a = \"\x8E\";;\n");  // Mac OS Roman
    // With automatic detection off the preferred encoding decides, so the byte 8E is read as "é".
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
    // The old bytes are untouched. The λ has no place in this encoding, and writing would have had
    // to replace it.
    EXPECT_EQ(contents(p), QByteArray("let a = \"\x8E\";;\n"));
    // The edits are not lost: they are a version, every character kept.
    const auto kept = controller.versions().versions(p);
    ASSERT_EQ(kept.size(), 1);
    // The version is in UTF-8, which can hold both characters: "é" was the single byte 8E in the
    // file and is C3 A9 here, and λ is CE BB.
    EXPECT_EQ(*controller.versions().bytes(kept.first()),
              QByteArray("let a = \"\xC3\xA9\";;\nlet l = \"\xCE\xBB\";;\n"));
}

// The application itself, as a child process on the VNC platform (headless,
// like offscreen, but it takes keys from a client): a file is opened, a
// phrase typed and sent, then the signal comes well within the autosave
// delay.
class VncKeyboard {
public:
    // Tries again until the deadline, as the application may not be listening yet. A half-finished
    // handshake also counts as a failure, and abort() resets the socket for the next try. The
    // deadline is looked at between tries, so the last one may run past it.
    bool connect(quint16 port, std::chrono::seconds deadline)
    {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            m_socket.connectToHost(QHostAddress::LocalHost, port);
            if (m_socket.waitForConnected(1000) && handshake())
                return true;
            m_socket.abort();
            // The condition never holds, so this is simply a pause of 100 milliseconds.
            twtest::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        }
        return false;
    }

    void type(const QString& text)
    {
        // The character code serves as the key symbol, which holds for Latin-1 text such as the
        // phrase typed here.
        for (QChar c : text)
            press(c.unicode());
    }

    // Ctrl+Return: the Send command.
    void send()
    {
        // Control stays down around the whole press of Return and is released afterwards, or later
        // keys would count as shortcuts.
        key(kControl, true);
        press(kReturn);
        key(kControl, false);
    }

private:
    static constexpr quint32 kControl = 0xFFE3;
    static constexpr quint32 kReturn = 0xFF0D;

    // Collects exactly n bytes across as many packets as it takes. It gives up after five seconds
    // without data and returns what it has, so callers check the size.
    QByteArray read(qint64 n)
    {
        QByteArray out;
        while (out.size() < n && (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(5000)))
            out += m_socket.read(n - out.size());
        return out;
    }

    // Protocol 3.3 with no security: version, security type, client and
    // server init.
    bool handshake()
    {
        if (!read(12).startsWith("RFB "))
            return false;
        m_socket.write("RFB 003.003\n");
        const QByteArray security = read(4);
        // In this protocol version the server alone picks the security type and sends it as a
        // big-endian number of four bytes. The last byte being 1 means none, so no further
        // exchange is due.
        if (security.size() != 4 || quint8(security[3]) != 1)
            return false;
        m_socket.write(QByteArray(1, '\1'));  // shared
        const QByteArray init = read(24);
        if (init.size() != 24)
            return false;
        // The size of the screen and the pixel format fill the first 20 bytes, and the length of
        // the desktop name follows, high byte first. The name is read too, so that nothing of the
        // handshake is left in the stream.
        const quint32 nameLength = (quint8(init[20]) << 24) | (quint8(init[21]) << 16) | (quint8(init[22]) << 8)
                                   | quint8(init[23]);
        return read(nameLength).size() == qint64(nameLength);
    }

    void key(quint32 sym, bool down)
    {
        // A key event: type 4, the down flag, two bytes of padding, then the symbol with the high
        // byte first. Return, 0xFF0D, ends the message as 0, 0, FF, 0D.
        const char message[8] = {4, char(down ? 1 : 0), 0, 0, char(sym >> 24), char(sym >> 16), char(sym >> 8),
                                 char(sym)};
        m_socket.write(message, sizeof message);
        m_socket.waitForBytesWritten(5000);
    }

    void press(quint32 sym)
    {
        key(sym, true);
        key(sym, false);
    }

    QTcpSocket m_socket;
};

quint16 freePort()
{
    // Port 0 lets the system choose an unused one. The probe closes on return, which frees the
    // port for the application, and a result of 0 means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

TEST(ApplicationSignals, TheApplicationEndsAsQuitDoes)
{
    const QString binary = QStringLiteral(TW_BUILD_APP_ROOT "/bin/tarnwick");
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << binary.toStdString();
    for (int sig : kEndSignals) {
        SCOPED_TRACE(strsignal(sig));
        QTemporaryDir home;
        QTemporaryDir runtime;
        // The XDG rules require a runtime directory that its owner alone can access.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString p = home.filePath(QStringLiteral("app.ml"));
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // empty
        }
        // The phrase makes the toplevel create this file, so its existence proves that the phrase
        // was received whole and run.
        const QString marker = home.filePath(QStringLiteral("sent"));
        const QString phrase = QStringLiteral("Sys.command \"touch %1\";;").arg(marker);

        const quint16 port = freePort();
        ASSERT_NE(port, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every directory the application uses is temporary and new for the round, so the user's
        // settings play no part and the socket list starts empty.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1000x700:port=%1").arg(port));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(binary, {p});
        ASSERT_TRUE(app.waitForStarted());

        // The factory settings start the toplevel with a graphics window.
        const auto sockets = [&] {
            // Sockets are neither regular files nor directories to QDir, so they are listed only
            // with the System filter.
            return QDir(runtime.path()).entryList({QStringLiteral("TarnwickServer*")}, QDir::System | QDir::Files);
        };
        ASSERT_TRUE(twtest::waitUntil([&] { return !sockets().isEmpty(); }, std::chrono::seconds(30)))
            << app.readAll().toStdString();
        qint64 toplevel = 0;
        ASSERT_TRUE(twtest::waitUntil([&] {
            // The kernel lists child processes separated by spaces, and the first is taken: "4321
            // 4330" gives 4321. An empty list converts to 0, and the wait goes on.
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(app.processId()));
            if (children.open(QIODevice::ReadOnly))
                toplevel = children.readAll().trimmed().split(' ').first().toLongLong();
            return toplevel > 0;
        }, std::chrono::seconds(30)));

        // Typed and sent: once the toplevel has run the phrase, every key
        // before it has reached the input pane.
        VncKeyboard keyboard;
        ASSERT_TRUE(keyboard.connect(port, std::chrono::seconds(20))) << app.readAll().toStdString();
        keyboard.type(phrase);
        keyboard.send();
        ASSERT_TRUE(twtest::waitUntil([&] { return QFileInfo::exists(marker); }, std::chrono::seconds(30)))
            << app.readAll().toStdString();
        // Read before the signal is sent. If the autosave came first, the contents check below no
        // longer shows that ending did the saving, so the test prints a note but doesn't fail.
        const bool autosavedFirst = fileContents(p) != QByteArray();

        ASSERT_EQ(::kill(pid_t(app.processId()), sig), 0);
        ASSERT_TRUE(app.waitForFinished(30000)) << app.readAll().toStdString();
        // A process ended by the signal's default action would report CrashExit. A normal exit
        // with code 0 shows that the application handled the signal and left its event loop.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        // Exactly the typed phrase, without a line break: Ctrl+Return sent it and added nothing to
        // the text.
        EXPECT_EQ(fileContents(p), phrase.toUtf8());
        if (autosavedFirst)
            std::cerr << "note: the autosave wrote the edits before the signal came\n";
        EXPECT_TRUE(sockets().isEmpty()) << sockets().join(' ').toStdString();
        EXPECT_TRUE(twtest::waitUntil([&] { return processGone(toplevel); }, std::chrono::seconds(15)));
    }
}

} // namespace
