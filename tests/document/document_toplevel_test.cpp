// Starting and stopping the document's toplevel: the toolbar's states, the
// kind started, the graphics server and its name, the environment the real
// child gets, failed launches, restarts, Clear Output and closing.

#include "document_fixture.h"
#include "document_toplevel_support.h"

#include "document/twconnection.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "platform/base/localized.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

using namespace toptest;

namespace {

// Drives whole documents through starting, stopping, restarting and closing a toplevel, and
// compares toolbar, transcript, caret, graphics server and child environment after the steps. The
// children are real processes, so what they cause later is awaited with waitUntil, while what
// startProcess and stopProcess do themselves is checked straight after the call. The kind is set
// before the document is made. Tests that loop over cases close their documents and flush the
// deferred deletes each round, so that one case leaves nothing to the next.
class DocumentToplevel : public DocumentTest {
protected:
    void TearDown() override
    {
        // The base part goes first, so that deletions it posts are delivered by the flush below;
        // no event loop runs after the test to do it.
        DocumentTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The three items' enabled states: Interrupt, Stop, Clear Output.
    static std::array<bool, 3> items(TWDocument* d)
    {
        return {d->interruptButton()->isEnabled(), d->stopButton()->isEnabled(), d->clearButton()->isEnabled()};
    }

    // A count tells one exit line from two, which contains could not.
    static int count(const QString& text, const QString& what)
    {
        return int(text.count(what));
    }

    // Sets an environment variable of this process for the life of the
    // object (or removes it when the value is null).
    struct ScopedEnv {
        QByteArray name;
        QByteArray old;
        // Kept apart from the old value, because an unset variable and an empty one both read back
        // as an empty array but must be restored differently.
        bool had;
        ScopedEnv(const char* n, const QByteArray& value)
            : name(n)
            , old(qgetenv(n))
            , had(qEnvironmentVariableIsSet(n))
        {
            // Null and empty differ here: an empty but non-null value sets the variable to nothing
            // instead of removing it.
            if (value.isNull())
                qunsetenv(n);
            else
                qputenv(n, value);
        }
        // Runs on an early return from a failed ASSERT as well, so a changed variable does not
        // leak into the next test.
        ~ScopedEnv()
        {
            if (had)
                qputenv(name.constData(), old);
            else
                qunsetenv(name.constData());
        }
    };
};

// In the order items() returns them. Clear Output is the opposite of the other two, except in
// kNone, the state of a new or just cleared document, where all three are off.
const std::array<bool, 3> kRunning{true, true, false};
const std::array<bool, 3> kStopped{false, false, true};
const std::array<bool, 3> kNone{false, false, false};

} // namespace

// Walks one document through kNone, kRunning, kStopped, kStopped again and back to kNone. Kind 1
// has no graphics server, so only the process and the transcript matter here.
TEST_F(DocumentToplevel, ToolbarFollowsStartStopInterruptAndClear)
{
    setSetting(VRNToplevelKey, 1);
    TWDocument* d = newDocument();
    EXPECT_EQ(items(d), kNone);

    d->startProcess();
    EXPECT_EQ(items(d), kRunning);
    ASSERT_TRUE(promptShown(d)) << d->outputView()->rawText().toStdString();

    // Interrupt drops the pending phrases and changes nothing else.
    d->setOmlIncluded(true);
    // One text with two phrases puts two entries in the queue, so there is something for the
    // interrupt to drop.
    d->taskHandler()->addCommands(QStringLiteral("let a = 1;; let b = 2;;"));
    d->interrupt(nullptr);
    EXPECT_EQ(items(d), kRunning);
    EXPECT_TRUE(d->omlIncluded());
    // Equal size and index mean that nothing is pending. The check holds however many of the two
    // phrases had already gone when the interrupt came.
    EXPECT_EQ(d->taskHandler()->commandArray().size(), d->taskHandler()->currentCommand());

    d->stopProcess(nullptr);
    EXPECT_EQ(items(d), kStopped);
    // Left set, the mark would turn the next start of kind 2 into kind 0, although the new
    // toplevel has nothing included yet.
    EXPECT_FALSE(d->omlIncluded());
    EXPECT_FALSE(d->taskHandler()->isRunning());
    const QString exited = tw::localized(QStringLiteral("exited"));
    EXPECT_EQ(count(d->outputView()->rawText(), exited), 1);

    // Stop again: nothing runs, no second line, the same states.
    d->setOmlIncluded(true);
    d->stopProcess(nullptr);
    EXPECT_EQ(items(d), kStopped);
    // The mark is cleared even though there was no process to stop.
    EXPECT_FALSE(d->omlIncluded());
    EXPECT_EQ(count(d->outputView()->rawText(), exited), 1);

    // Clear Output empties the transcript and the records, and disables itself.
    d->taskHandler()->setCommandStartArray({0, 5});
    // Both arrays are filled by hand, since they might otherwise be empty already and the checks
    // after the clear would prove nothing.
    d->taskHandler()->setExpanded({false, true});
    d->clearOutputView(nullptr);
    EXPECT_EQ(items(d), kNone);
    EXPECT_TRUE(d->outputView()->rawText().isEmpty());
    EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
    EXPECT_TRUE(d->taskHandler()->commandStartArray().isEmpty());
    EXPECT_TRUE(d->taskHandler()->expanded().isEmpty());
    // The index has to go back together with the list, or it would point past the end of an empty
    // one.
    EXPECT_EQ(d->taskHandler()->currentCommand(), 0);

    // Interrupt with nothing running is harmless.
    d->interrupt(nullptr);
    EXPECT_EQ(items(d), kNone);
}

TEST_F(DocumentToplevel, AToplevelThatEndsByItselfShowsTheStoppedState)
{
    // Two ways of leaving by a phrase and one by a signal; the document must end in the same state
    // after each.
    const char* ends[] = {"exit 0;;", "#quit;;", "crash"};
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        setSetting(VRNToplevelKey, 0);
        TWDocument* d = newDocument();
        d->startProcess();
        ASSERT_TRUE(promptShown(d));
        // Read while the connection exists; after Stop there is no connection left to ask for the
        // path.
        const QString socket = d->connection()->socketPath();
        if (QByteArray(end) == "crash")
            ::kill(pid_t(childPid(d)), SIGKILL);
        else
            d->taskHandler()->sendCommand(QString::fromLatin1(end));
        const QString exited = tw::localized(QStringLiteral("exited"));
        // The exit line shows that the document has noticed the end, so the states are read only
        // after it.
        ASSERT_TRUE(twtest::waitUntil([&] { return d->outputView()->rawText().contains(exited); }));
        // As after Stop: toolbar and menus.
        EXPECT_EQ(items(d), kStopped);
        for (const char* title : {"Interrupt", "Stop", "Clear Output"}) {
            QAction* item = nullptr;
            // findChildren searches the whole tree below the window, so actions owned by its menus
            // are found too. The comparison uses the localized title, because that is what the
            // item shows.
            for (QAction* a : d->window()->findChildren<QAction*>())
                if (a->text() == tw::localized(QString::fromLatin1(title)))
                    item = a;
            ASSERT_TRUE(item) << title;
            EXPECT_EQ(item->isEnabled(), QByteArray(title) == "Clear Output") << title;
        }
        // Its graphics window stays until the user lets it go.
        ASSERT_TRUE(d->serverObject());
        EXPECT_TRUE(QFileInfo::exists(socket));

        // Here Stop has no process to end, only the graphics server to release, and it must not
        // add a second exit line.
        d->stopProcess(nullptr);
        EXPECT_EQ(items(d), kStopped);
        EXPECT_EQ(count(d->outputView()->rawText(), exited), 1);
        EXPECT_FALSE(d->connection());
        EXPECT_FALSE(QFileInfo::exists(socket));
        controller.closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Send starts the toplevel and steps the caret on; when the launch fails,
// nothing was sent, and the caret (and a disabled mark) are as before.
TEST_F(DocumentToplevel, AFailedLaunchLeavesTheCaretWhereItWas)
{
    // The cases fail at different points: the first two cannot be executed at all, while the third
    // does start, writes to stderr and exits with 127 without taking a phrase.
    struct Case {
        const char* name;
        const char* launcher; // nullptr: none at all
        int kind;
    } cases[] = {
        {"not executable", "", 1},
        {"missing", nullptr, 1},
        {"launcher gives up", "#!/bin/sh\necho 'no toplevel' >&2\nexit 127\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Contents/Resources"))));
        if (c.launcher) {
            QFile launcher(root.filePath(QStringLiteral("Contents/Resources/rodidadideve")));
            ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
            // An empty text in the table stands for a working script written without the execute
            // bit, so that the permission alone makes the launch fail.
            launcher.write(*c.launcher ? c.launcher : "#!/bin/sh\nexec ocaml\n");
            // Closing writes out the buffered text before the launcher is run.
            launcher.close();
            launcher.setPermissions(*c.launcher ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                : QFile::ReadOwner | QFile::WriteOwner);
        }
        // Declared after the folder, so the variable is restored before the folder is deleted.
        const ScopedEnv appRoot("TARNWICK_APP_ROOT", root.path().toLocal8Bit());
        setSetting(VRNToplevelKey, c.kind);
        TWDocument* d = newDocument();
        TWInputView* pane = d->inputView();
        pane->setPlainText(QStringLiteral("let x = 1;;\nlet y = 2;;\n"));
        QTextCursor at = pane->textCursor();
        // Position 3 lies inside the first phrase. That phrase and its newline take 12 characters,
        // so a caret that had stayed stepped on would be found at 12.
        at.setPosition(3);
        pane->setTextCursor(at);

        d->sendCommand(nullptr);
        ASSERT_TRUE(twtest::waitUntil([&] { return !d->taskHandler()->task(); }));
        // One more turn of the event loop lets work queued by the end of the task run before the
        // caret is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->textCursor().position(), 3);
        EXPECT_FALSE(pane->disabled());
        // A phrase that was not sent must not stay in the record of commands.
        EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
        EXPECT_TRUE(d->outputView()->rawText().contains(tw::localized(QStringLiteral("phrase not sent"))))
            << d->outputView()->rawText().toStdString();

        // The last phrase: Send marks the pane disabled; the failure lifts
        // the mark, so that the next Send queues it again.
        at.setPosition(14);
        pane->setTextCursor(at);
        d->sendCommand(nullptr);
        // Checked before the wait, while the failure has not been handled yet; afterwards the mark
        // is already lifted.
        EXPECT_TRUE(pane->disabled());
        ASSERT_TRUE(twtest::waitUntil([&] { return !d->taskHandler()->task(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->textCursor().position(), 14);
        EXPECT_FALSE(pane->disabled());
        controller.closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Phrases that did go keep the caret where Send put it; a user Stop too.
TEST_F(DocumentToplevel, TheCaretStaysWhenAPhraseWentOrTheUserStopped)
{
    setSetting(VRNToplevelKey, 1);
    TWDocument* d = newDocument();
    TWInputView* pane = d->inputView();
    // The first phrase ends the toplevel itself. It went, so this end must not be taken for a
    // failed launch that moves the caret back.
    pane->setPlainText(QStringLiteral("exit 0;;\nlet y = 2;;\nlet z = 3;;\n"));
    QTextCursor at = pane->textCursor();
    at.setPosition(0);
    pane->setTextCursor(at);
    d->sendCommand(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->taskHandler()->task(); }));
    QCoreApplication::processEvents();
    // The first phrase has 8 characters and a newline, so the second begins at 9.
    EXPECT_EQ(pane->textCursor().position(), 9);

    // The toplevel has ended, so this Send has to start a new one.
    d->sendCommand(nullptr);
    ASSERT_TRUE(d->taskHandler()->isRunning());
    // The second phrase and its newline take 12 characters: 9 + 12 = 21, the start of the third.
    EXPECT_EQ(pane->textCursor().position(), 21);
    // The test runs no event loop between Send and Stop, so the phrase may still be waiting; a
    // stop by the user leaves the caret alone even then.
    d->stopProcess(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->textCursor().position(), 21);
}

// The rules of the launch table seen through a real document: file name, setting and mark decide
// the kind together. For a.OML with key 2 the kind is 0 and a server must exist; for an untitled
// document with key 3 and the mark it is 1 and there must be none.
TEST_F(DocumentToplevel, KindStartedAndGraphicsServer)
{
    struct Case {
        const char* file;  // nullptr: untitled
        qint64 key;
        bool omlIncluded;
        qint64 kind;
    } cases[] = {
        {"a.OML", 3, false, 1}, {"a.OML", 2, false, 0}, {"b.oml", 0, false, 0}, {"b.oml", 1, false, 1},
        {nullptr, 2, false, 2}, {nullptr, 2, true, 0},  {nullptr, 3, true, 1},  {"c.ml", 3, false, 3},
        {"c.ml", 0, false, 0},  {"c.ml", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "untitled") + " key " + std::to_string(c.key)
                     + (c.omlIncluded ? " oml included" : ""));
        setSetting(VRNToplevelKey, c.key);
        TWDocument* d = c.file ? open(file(QString::fromLatin1(c.file), "let x = 1;;\n")) : newDocument();
        ASSERT_TRUE(d);
        // Has to come before the start, which is where the kind is chosen.
        d->setOmlIncluded(c.omlIncluded);
        d->startProcess();
        EXPECT_EQ(d->toplevel(), c.kind);
        EXPECT_EQ(d->taskHandler()->toplevel(), c.kind);
        const bool graphics = c.kind == 0 || c.kind == 2;
        EXPECT_EQ(d->serverObject() != nullptr, graphics);
        if (graphics) {
            ASSERT_TRUE(d->connection());
            EXPECT_TRUE(d->connection()->isRegistered());
            // The number is 1 in every round only because the round before gave its name back; a
            // server left behind would make it 2.
            EXPECT_EQ(d->serverName(), QStringLiteral("TarnwickServer1"));
            EXPECT_EQ(d->connection()->registeredName(), QStringLiteral("TarnwickServer1"));
            TWGraphicView* view = d->serverObject();
            EXPECT_EQ(view->size(), QSize(600, 400));
            EXPECT_EQ(view->graphicWindow()->windowTitle(), QStringLiteral("Caml graphics"));
            // The window is made with the server but stays hidden until a frame is set for it.
            EXPECT_FALSE(view->graphicWindow()->isVisible());
        }
        d->stopProcess(nullptr);
        EXPECT_FALSE(d->serverObject());
        EXPECT_FALSE(d->connection());
        controller.closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(graphicSockets().isEmpty());
}

TEST_F(DocumentToplevel, TheRealChildGetsItsNameAndLocaleAndNoInheritedName)
{
    // Stands in this process's own environment, which a child would inherit unless the launch
    // replaces or removes it. The number 77 cannot be confused with the first free name.
    const ScopedEnv inherited("CAMLSERVERNAME", "TarnwickServer77");
    // An empty list gives an empty string here, and the LOCALE checks are then skipped.
    const QString locale = QLocale::system().uiLanguages().value(0);

    setSetting(VRNToplevelKey, 0);
    TWDocument* graphics = newDocument();
    graphics->startProcess();
    // The prompt proves that the new program is running. Read earlier, between fork and exec, the
    // process entry could still show the environment of the parent.
    ASSERT_TRUE(promptShown(graphics));
    const QMap<QString, QString> env0 = environmentOf(childPid(graphics));
    ASSERT_FALSE(env0.isEmpty());
    EXPECT_EQ(env0.value(QStringLiteral("CAMLSERVERNAME")), QStringLiteral("TarnwickServer1"));
    EXPECT_EQ(env0.value(QStringLiteral("XDG_RUNTIME_DIR")), twtest::tempRuntimeDir());
    if (!locale.isEmpty()) {
        EXPECT_EQ(env0.value(QStringLiteral("LOCALE")), locale);
    }

    setSetting(VRNToplevelKey, 1);
    TWDocument* plain = newDocument();
    plain->startProcess();
    ASSERT_TRUE(promptShown(plain));
    const QMap<QString, QString> env1 = environmentOf(childPid(plain));
    // environmentOf returns an empty map when it cannot read the process, and the absence check
    // below would then pass for the wrong reason.
    ASSERT_FALSE(env1.isEmpty());
    EXPECT_FALSE(env1.contains(QStringLiteral("CAMLSERVERNAME")));
    EXPECT_EQ(env1.value(QStringLiteral("HOME")), twtest::tempHome());
    if (!locale.isEmpty()) {
        EXPECT_EQ(env1.value(QStringLiteral("LOCALE")), locale);
    }
}

TEST_F(DocumentToplevel, TwoDocumentsTakeTheFirstFreeNamesAndARestartLetsGoOfTheOldServerFirst)
{
    setSetting(VRNToplevelKey, 2);
    TWDocument* first = newDocument();
    TWDocument* second = newDocument();
    first->startProcess();
    second->startProcess();
    EXPECT_EQ(first->serverName(), QStringLiteral("TarnwickServer1"));
    EXPECT_EQ(second->serverName(), QStringLiteral("TarnwickServer2"));
    // The folder is listed by name, so the expected order is fixed.
    EXPECT_EQ(graphicSockets(), (QStringList{QStringLiteral("TarnwickServer1"), QStringLiteral("TarnwickServer2")}));

    // Caml Light is not installed here: the toplevel ends by itself and the
    // server stays. A restart releases it before making the next, so the
    // next takes the same first free name.
    ASSERT_TRUE(twtest::waitUntil([&] { return !first->taskHandler()->task(); }));
    QPointer<TWConnection> oldConnection(first->connection());
    QPointer<TWGraphicView> oldView(first->serverObject());
    QPointer<TWWindow> oldWindow(oldView->graphicWindow());
    ASSERT_TRUE(oldConnection && oldView && oldWindow);
    first->startProcess();
    // The connection must be gone as soon as startProcess returns, because its name is needed for
    // the next one. The window and view may wait for the deferred deletes flushed below.
    EXPECT_TRUE(oldConnection.isNull());
    EXPECT_NE(first->serverObject(), oldView.data());
    // The second document still holds number 2, so a restart that made the new server before
    // releasing the old one would have ended up with 3.
    EXPECT_EQ(first->serverName(), QStringLiteral("TarnwickServer1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldWindow.isNull());
    EXPECT_TRUE(oldView.isNull());

    // A restart as a kind without graphics lets go of it too.
    setSetting(VRNToplevelKey, 3);
    // Both the setting and the document's own dictionary get the new kind, so the restart sees 3
    // in either place.
    second->docDictionary().insert(VRNToplevelKey, qint64(3));
    second->startProcess();
    EXPECT_FALSE(second->connection());
    EXPECT_EQ(graphicSockets(), QStringList{QStringLiteral("TarnwickServer1")});
}

TEST_F(DocumentToplevel, NoFreeNameLeavesTheNameUnsetAndSaysSo)
{
    // Every name is held by something that is not ours to remove.
    QStringList made;
    // Plain files, not sockets, take every number from 1 to the maximum, so no free one is left.
    for (int i = 1; i <= kMaxServerNumber; ++i) {
        const QString path = twtest::tempRuntimeDir() + QStringLiteral("/TarnwickServer") + QString::number(i);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        made << path;
    }
    const ScopedEnv inherited("CAMLSERVERNAME", "TarnwickServer5");

    setSetting(VRNToplevelKey, 0);
    TWDocument* d = newDocument();
    // The message is printed during startProcess, so the capture surrounds just that call. It is
    // compared whole, which means nothing else may be printed to stdout there.
    testing::internal::CaptureStdout();
    d->startProcess();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "couldn't register Tarnwick graphic server\n");
    EXPECT_FALSE(d->serverName());
    EXPECT_TRUE(d->outputView()->rawText().contains(tw::localized(QStringLiteral("no graphics window"))));
    // A missing graphics server does not prevent the launch: the toplevel runs, only without a
    // name to connect to.
    EXPECT_EQ(items(d), kRunning);
    ASSERT_TRUE(promptShown(d));
    const QMap<QString, QString> env = environmentOf(childPid(d));
    ASSERT_FALSE(env.isEmpty());
    // The inherited number 5 must be removed, not passed on, or the child would look for a server
    // that is not this document's.
    EXPECT_FALSE(env.contains(QStringLiteral("CAMLSERVERNAME")));

    d->stopProcess(nullptr);
    for (const QString& path : made)
        QFile::remove(path);
}

TEST_F(DocumentToplevel, ARuntimeFolderOpenToOthersIsNamedInTheTranscript)
{
    QTemporaryDir base;
    const QString open = base.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(open));
    // Set explicitly, because the mode mkpath leaves depends on the umask. Owner read, write and
    // execute give 7, read and execute give 5 for group and others, hence the 0755 in the message.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const ScopedEnv folder("XDG_RUNTIME_DIR", QFile::encodeName(open));

    setSetting(VRNToplevelKey, 0);
    TWDocument* d = newDocument();
    testing::internal::CaptureStdout();
    d->startProcess();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(d->serverName());
    const QString text = d->outputView()->rawText();
    EXPECT_TRUE(text.contains(open + QStringLiteral("\u201d is open to other users (mode 0755)"))) << text.toStdString();
    // Both causes end without a server name, so the transcript has to give the right one.
    EXPECT_FALSE(text.contains(QStringLiteral("every graphics connection name is taken")));
    ASSERT_TRUE(promptShown(d));
    d->stopProcess(nullptr);
}

// Unlike the failed Send above, nothing is typed here, and kind 0 brings in the graphics server,
// which a launch that fails has to give up again.
TEST_F(DocumentToplevel, ALaunchThatFailsIsNotShownAsRunning)
{
    struct Case {
        const char* name;
        bool present;
    } cases[] = {{"not executable", true}, {"missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Contents/Resources"))));
        if (c.present) {
            QFile launcher(root.filePath(QStringLiteral("Contents/Resources/rodidadideve")));
            ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
            launcher.write("#!/bin/sh\nexec ocaml\n");
            launcher.close();
            launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const ScopedEnv appRoot("TARNWICK_APP_ROOT", root.path().toLocal8Bit());

        setSetting(VRNToplevelKey, 0);
        TWDocument* d = newDocument();
        d->startProcess();
        const QString why = tw::localized(QStringLiteral("toplevel not started"));
        ASSERT_TRUE(twtest::waitUntil([&] { return d->outputView()->rawText().contains(why); }))
            << d->outputView()->rawText().toStdString();
        EXPECT_EQ(items(d), kStopped);
        EXPECT_FALSE(d->taskHandler()->isRunning());
        // A toplevel that ran and ended keeps its server until Stop; one that never started keeps
        // none.
        EXPECT_FALSE(d->connection());
        EXPECT_TRUE(graphicSockets().isEmpty());
        controller.closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DocumentToplevel, ClosingWithARunningGraphicsToplevelLeavesNoChildTimerSocketOrWindow)
{
    setSetting(VRNToplevelKey, 0);
    // With this setting the new document starts its toplevel itself, so the test makes no call to
    // startProcess.
    setSetting(VRNStartToplevelKey, true);
    TWDocument* d = newDocument();
    ASSERT_TRUE(promptShown(d));
    // The pid, the socket path and the pointers are taken now, since the document cannot be asked
    // once it is closed.
    const qint64 pid = childPid(d);
    ASSERT_GT(pid, 0);
    const QString socket = d->connection()->socketPath();
    ASSERT_TRUE(QFileInfo::exists(socket));
    TWGraphicView* view = d->serverObject();
    // Setting a frame shows the window, as a drawing client would; with a hidden window the check
    // after closing would prove nothing.
    view->setServerFrame(QRectF(0, 0, 50, 40), QStringLiteral("shown"));
    QPointer<TWWindow> window(view->graphicWindow());
    ASSERT_TRUE(window->isVisible());
    // QPointer turns null when its object is deleted, so the checks below never touch freed
    // memory.
    QPointer<QObject> timer(d->taskHandler()->timer());
    QPointer<QObject> doc(d);

    d->performClose();
    // Right after the close the window may be hidden or already deleted; its deletion is required
    // further down.
    EXPECT_FALSE(window && window->isVisible());
    ASSERT_TRUE(gone(doc));
    EXPECT_TRUE(timer.isNull());
    EXPECT_TRUE(gone(window.data()));
    EXPECT_FALSE(QFileInfo::exists(socket));
    // Signal 0 sends nothing and only asks whether the pid exists. A child that has ended but was
    // not yet waited for still counts, so this succeeds only once it has been reaped as well.
    EXPECT_TRUE(twtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ::kill(pid_t(pid), 0) != 0;
    }));
}
