// The task handler against real children: Debian's `ocaml` through our
// launcher, and small launchers of the tests' own for process faults.

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "platform/base/approot.h"
#include "platform/base/localized.h"
#include "support/test_env.h"
#include "support/system_environment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kLauncher = QStringLiteral("Contents/Resources/rodidadideve");

// CPU ticks the process has used, from /proc.
long cpuTicks(qint64 pid)
{
    // In /proc stat the command name may itself hold blanks and parentheses, so the line is cut
    // after the last ")" and the blank behind it. Index 0 is then the state, which is field 3 of
    // the whole line, so indexes 11 and 12 are fields 14 and 15, the user and system time.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no stat file. The -1 keeps a wait for a growing count from
    // succeeding on a dead child, because -1 is never above an earlier reading plus 20.
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString line = QString::fromLatin1(stat.readAll());
    // Fields after the command name (which is in parentheses).
    const QStringList fields = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.value(11).toLong() + fields.value(12).toLong();
}

// Fixture that gives each test a fresh view and handler. The view is declared before the handler,
// which is built with its address, so it is also destroyed after it.
class ToplevelTest : public ::testing::Test {
protected:
    ToplevelTest()
        : handler(&view)
    {
        view.resize(600, 400);
        view.show();
        // Counts the ends that the handler reports. Tests compare the count with 1 to catch both a
        // missing and a doubled report, and set it back to 0 when they start several children in
        // one loop.
        QObject::connect(&handler, &TWTaskHandler::toplevelEnded, [this] { ++ended; });
    }

    // Runs while all the members still exist, so a child left over by a test that failed early is
    // let go without an end being reported.
    ~ToplevelTest() override { handler.invalidate(); }

    QString transcript() const { return view.rawText(); }
    int count(const QString& what) const { return int(transcript().count(what)); }
    // Looks through the whole transcript, echoes included, so a test must wait for text that its
    // own phrase does not contain. The caller has to check the result, since a passed deadline
    // only shows as false.
    bool waitFor(const QString& what, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        return twtest::waitUntil([&] { return transcript().contains(what); }, deadline);
    }
    bool waitForPrompt()
    {
        return twtest::waitUntil([&] { return handler.promptShown(); });
    }
    // Phrases may be queued before this call; they stay in the handler until the toplevel shows a
    // prompt. The output mode is set first so that it holds from the first byte of output.
    void startOCaml(int mode = LONGOUTPUT)
    {
        view.setOutputMode(mode);
        handler.startWithPath(kLauncher, twtest::systemEnvironment(), 1);
    }
    // A launcher of the test's own, given by its path relative to the
    // application root as the document's launcher is.
    QString fakeLauncher(const QByteArray& script, bool executable = true)
    {
        // The counter gives every script its own name, launcher1, launcher2 and so on. A test can
        // then write a second launcher while the first is still running without overwriting its
        // file.
        const QString path = dir.filePath(QStringLiteral("launcher%1").arg(++launchers));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        // Closing writes out the buffered script and must come before the start: Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QDir(tw::appRoot()).relativeFilePath(path);
    }
    // Waits until the retired child has finished and been deleted, so that
    // nothing about it can arrive any more.
    bool waitUntilGone(const QPointer<QProcess>& child)
    {
        // QPointer becomes null when its object is destroyed. The caller must take the pointer
        // before it stops the child, because handler.task() is null from then on, and a pointer
        // that was null from the outset would end this wait at once.
        return twtest::waitUntil([&] { return child.isNull(); });
    }

    QTemporaryDir dir;
    int launchers = 0;
    TWOutputView view;
    TWTaskHandler handler;
    int ended = 0;
};

TEST_F(ToplevelTest, QueuedPhrasesAreAnsweredInOrderOnePerPrompt)
{
    handler.addCommands(u"let a = 1;;\nlet b = a + 1;;\nlet c = b * 10;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"val c : int = 20"_qs)) << transcript().toStdString();
    // The answer is in the transcript before the prompt that follows it, so the prompt needs a
    // wait of its own.
    ASSERT_TRUE(waitForPrompt());
    const QString t = transcript();
    const qsizetype a = t.indexOf(u"val a : int = 1"_qs);
    const qsizetype b = t.indexOf(u"val b : int = 2"_qs);
    const qsizetype c = t.indexOf(u"val c : int = 20"_qs);
    // indexOf gives -1 for missing text, so a > 0 together with the rising order also proves that
    // all three answers were found.
    EXPECT_TRUE(a > 0 && a < b && b < c);
    EXPECT_EQ(handler.currentCommand(), 3);
    // Each echo stands where its start says, before its answer.
    ASSERT_EQ(handler.commandStartArray().size(), 3);
    // The phrase "let b = a + 1;;" is 15 characters long, so the range read from the recorded
    // start must be exactly the echo.
    EXPECT_EQ(view.textInRange(handler.commandStartArray()[1], 15), u"let b = a + 1;;"_qs);
    EXPECT_LT(handler.commandStartArray()[1], b);
    EXPECT_TRUE(handler.isRunning());
}

// The pump also looks when output arrives: with its timer stopped, every
// phrase still goes as soon as the prompt that makes it due is shown, and
// still one per prompt.
TEST_F(ToplevelTest, APromptArrivingSendsTheNextPhraseWithoutWaitingForATick)
{
    handler.timer()->stop();
    handler.addCommands(u"let a = 1;;\nlet b = a + 1;;\nlet c = b * 10;;\n"_qs);
    startOCaml(SHORTOUTPUT);
    ASSERT_TRUE(waitFor(u"val c : int = 20"_qs)) << transcript().toStdString();
    EXPECT_EQ(handler.currentCommand(), 3);
    EXPECT_EQ(count(u"val "_qs), 3);
    const QString t = transcript();
    EXPECT_LT(t.indexOf(u"val a"_qs), t.indexOf(u"val b"_qs));
    EXPECT_LT(t.indexOf(u"val b"_qs), t.indexOf(u"val c"_qs));
}

TEST_F(ToplevelTest, MultiLinePhraseLosesItsContinuationPrompts)
{
    // The toplevel prints a continuation prompt of two blanks for each further line of a phrase.
    // Two such lines would put four blanks before "val f", so the check wants the answer directly
    // after the echo.
    handler.addCommands(u"let f x =\n  x\n  + 1;;\nf 41;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"- : int = 42"_qs)) << transcript().toStdString();
    EXPECT_TRUE(transcript().contains(u"  + 1;;\nval f : int -> int = <fun>\n"_qs)) << transcript().toStdString();
}

TEST_F(ToplevelTest, SyntaxErrorDoesNotStopTheQueue)
{
    // After a syntax error the toplevel prompts again, and that prompt must release the next
    // phrase just as one after a value does.
    handler.addCommands(u"let x = ;;\nlet y = 2;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"val y : int = 2"_qs)) << transcript().toStdString();
    EXPECT_TRUE(transcript().contains(u"Syntax error"_qs)) << transcript().toStdString();
}

TEST_F(ToplevelTest, UnbalancedTextMakesTheToplevelPrintTheMessage)
{
    // The string is never closed, so the toplevel would go on reading for its end. The "- : unit =
    // ()" after the message is the toplevel's answer to a phrase of type unit, which shows that
    // the message was printed by the toplevel and not written into the view by the handler.
    handler.addCommands(u"let s = \"open;;"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(tw::localized(u"message4"_qs) + u"\n- : unit = ()"_qs)) << transcript().toStdString();
}

TEST_F(ToplevelTest, InterruptStopsALoopAndLaterPhrasesStillRun)
{
    handler.addCommands(u"let rec loop () = loop () in loop ();;\nlet dropped = 0;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(twtest::waitUntil([&] { return handler.currentCommand() == 1; }));
    // Wait until the loop burns CPU, so that the signal reaches it running.
    const qint64 pid = handler.task()->processId();
    const long before = cpuTicks(pid);
    // With the usual 100 ticks a second, 20 ticks are 0.2 s of computing. The figures leave out
    // child processes, so this also relies on the launcher replacing itself with the toplevel
    // instead of running it as a child.
    ASSERT_TRUE(twtest::waitUntil([&] { return cpuTicks(pid) > before + 20; }));
    handler.interrupt();
    // The phrase already sent stays in the array and the unsent one goes, so two entries become
    // one. This has happened by the time interrupt() returns.
    EXPECT_EQ(handler.commandArray().size(), 1) << "pending phrases are dropped";
    ASSERT_TRUE(waitFor(u"Interrupted."_qs)) << transcript().toStdString();
    handler.addCommands(u"let after = 5;;"_qs);
    ASSERT_TRUE(waitFor(u"val after : int = 5"_qs)) << transcript().toStdString();
    // Checked only after a later phrase has been answered: a phrase wrongly kept in the queue
    // would have been echoed before that one.
    EXPECT_FALSE(transcript().contains(u"dropped"_qs));
}

TEST_F(ToplevelTest, StopShowsExitedOnce)
{
    startOCaml();
    ASSERT_TRUE(waitForPrompt());
    // Taken before the stop, which sets handler.task() to null while the process itself may still
    // be ending.
    QPointer<QProcess> child = handler.task();
    handler.addCommands(u"let rec loop () = loop () in loop ();;\nlet never = 1;;"_qs);
    ASSERT_TRUE(twtest::waitUntil([&] { return handler.currentCommand() == 1; }));
    handler.stopProcess();
    // The handler forgets the child within stopProcess(), without waiting for the process to
    // finish. The wait further down is for the child alone.
    EXPECT_FALSE(handler.isRunning());
    EXPECT_EQ(handler.task(), nullptr);
    EXPECT_EQ(handler.commandArray().size(), 1);
    ASSERT_TRUE(waitUntilGone(child));
    // Delivers what is still queued, so that a second report of the same end would be seen by the
    // counts below.
    QCoreApplication::processEvents();
    const QString exited = tw::localized(u"exited"_qs);
    EXPECT_EQ(count(exited), 1);
    // The phrase still queued is named.
    EXPECT_TRUE(transcript().endsWith(u"\n"_qs + exited + u"\n"_qs + tw::localized(u"phrase not sent"_qs) + u"\n"_qs))
        << transcript().toStdString();
    EXPECT_EQ(ended, 1);
    // A second Stop finds nothing to stop.
    handler.stopProcess();
    EXPECT_EQ(count(exited), 1);
}

TEST_F(ToplevelTest, InvalidateTerminatesARunningToplevelQuietly)
{
    handler.addCommands(u"let rec loop () = loop () in loop ();;\n1;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(twtest::waitUntil([&] { return handler.currentCommand() == 1; }));
    QPointer<QProcess> child = handler.task();
    // Unlike stopProcess(), this also empties both arrays, detaches the handler from the view and
    // reports no end, neither by signal nor in the transcript.
    handler.invalidate();
    EXPECT_TRUE(handler.commandArray().isEmpty());
    EXPECT_TRUE(handler.commandStartArray().isEmpty());
    EXPECT_EQ(view.taskHandler(), nullptr);
    ASSERT_TRUE(waitUntilGone(child)) << "terminated";
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(count(tw::localized(u"exited"_qs)), 0);
}

TEST_F(ToplevelTest, ToplevelThatEndsByItselfIsOneEnd)
{
    for (const QString& end : {u"exit 0;;"_qs, u"#quit;;"_qs}) {
        view.setPlainText(QString());
        // Phrases already sent stay in the array after the child has ended, so without this the
        // second round would find more than the two entries it expects.
        handler.removeAllCommands();
        ended = 0;
        handler.addCommands(u"let a = 1;;\n"_qs + end + u"\nlet b = 2;;\n"_qs);
        startOCaml();
        // Fetched straight after the start, because the handler gives up its pointer when the
        // toplevel ends by itself.
        QPointer<QProcess> child = handler.task();
        ASSERT_TRUE(twtest::waitUntil([&] { return ended > 0; })) << transcript().toStdString();
        ASSERT_TRUE(waitUntilGone(child));
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1) << end.toStdString();
        EXPECT_EQ(count(tw::localized(u"exited"_qs)), 1) << end.toStdString();
        EXPECT_FALSE(handler.isRunning());
        EXPECT_EQ(handler.commandArray().size(), 2) << "the phrase after the end is dropped";
        EXPECT_TRUE(transcript().contains(u"val a : int = 1"_qs));
        EXPECT_TRUE(transcript().endsWith(tw::localized(u"exited"_qs) + u"\n"_qs
                                          + tw::localized(u"phrase not sent"_qs) + u"\n"_qs))
            << transcript().toStdString();
    }
}

TEST_F(ToplevelTest, TheEndLineSaysHowManyPhrasesWereNotSent)
{
    const QString exited = tw::localized(u"exited"_qs);
    // Nothing queued: the end line alone.
    handler.addCommands(u"exit 0;;"_qs);
    startOCaml();
    ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; })) << transcript().toStdString();
    EXPECT_TRUE(transcript().endsWith(u"\n"_qs + exited + u"\n"_qs)) << transcript().toStdString();

    // The exit status 3 does not change the end line. Of the four phrases only the first is sent,
    // which leaves three to be named.
    handler.addCommands(u"exit 3;;\nlet b = 2;;\nlet c = 3;;\nlet d = 4;;"_qs);
    startOCaml();
    ASSERT_TRUE(twtest::waitUntil([&] { return ended == 2; })) << transcript().toStdString();
    EXPECT_TRUE(transcript().endsWith(u"\n"_qs + exited + u"\n"_qs
                                      + tw::localized(u"phrases not sent"_qs).arg(3) + u"\n"_qs))
        << transcript().toStdString();
    // The check above builds its expected text from the same localized string, so it would pass
    // with a wrong wording. This one pins the wording and the place of the number.
    EXPECT_EQ(tw::localized(u"phrases not sent"_qs).arg(3), u"3 phrases were not sent"_qs);
}

// --- The toplevel's text: one table per concern ------------------------

struct Exchange {
    QString phrase;
    QString answer; // what follows the phrase's echo in the transcript
};

// Compares the toplevel's text phrase by phrase. An answer in a table may run on into the next
// prompt and echo, which is how a table shows what must directly follow a phrase's output.
class ToplevelText : public ToplevelTest {
protected:
    // Queues the phrases one after another, waits until the last has been
    // answered, then finds each echo followed by its answer.
    void expectAnswers(const std::vector<Exchange>& exchanges, int kind = 1)
    {
        QString text;
        for (const Exchange& e : exchanges)
            text += e.phrase + u"\n"_qs;
        // One phrase goes per prompt, so once the sentinel is answered and the prompt after it is
        // shown, every earlier answer is complete.
        text += u"let sentinel = 6 * 7;;\n"_qs;
        view.setOutputMode(LONGOUTPUT);
        handler.addCommands(text);
        handler.startWithPath(kLauncher, twtest::systemEnvironment(), kind);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitFor(u"val sentinel : int = 42\n# "_qs)) << transcript().toStdString();
        for (const Exchange& e : exchanges)
            EXPECT_TRUE(transcript().contains(u"# "_qs + e.phrase + u"\n"_qs + e.answer))
                << "phrase: " << e.phrase.toStdString() << "\nwanted: " << e.answer.toStdString()
                << "\ntranscript:\n" << transcript().toStdString();
    }
};

TEST_F(ToplevelText, OCamlSpeaksUtf8AndLatin1BytesAreShownAsPrinted)
{
    // The lengths count bytes: the accented e takes two in UTF-8, so "café" has 5, and the euro
    // sign alone has 3. OCaml's \ddd escapes are decimal: \233 alone is no valid UTF-8 and appears
    // as Latin-1, as do \226\130 before "!", which start a three-byte character but lack its last
    // byte. \240\159\144\171 is complete and becomes the single character U+1F42B.
    expectAnswers({
        {u"let s = \"\u20ACuro \u03BB\";;"_qs, u"val s : string = \"\u20ACuro \u03BB\"\n"_qs},
        {u"String.length \"caf\u00E9\";;"_qs, u"- : int = 5\n"_qs},
        {u"String.length \"\u20AC\";;"_qs, u"- : int = 3\n"_qs},
        {u"print_string \"caf\\233\";;"_qs, u"caf\u00E9- : unit = ()\n"_qs},
        {u"print_string \"\\226\\130!\";;"_qs, u"\u00E2\u0082!- : unit = ()\n"_qs},
        {u"print_string \"\\255\\128\";;"_qs, u"\u00FF\u0080- : unit = ()\n"_qs},
        {u"print_string \"\\240\\159\\144\\171\";;"_qs, u"\U0001F42B- : unit = ()\n"_qs},
    });
}

TEST_F(ToplevelText, OnlyTheContinuationPromptsAreDropped)
{
    // Blanks printed by the phrase itself must survive. For "   x" after one continuation line the
    // toplevel sends five blanks: two are the prompt and go, three belong to the answer and stay.
    // The one-line phrase has no continuation prompt, so all its three blanks stay.
    expectAnswers({
        {u"print_endline \"   y\";;"_qs, u"   y\n- : unit = ()\n# "_qs},
        {u"let () =\n  print_endline \"   x\";;"_qs, u"   x\n# "_qs},
        {u"let () =\n  print_string\n    \"  z\\n\";;"_qs, u"  z\n# "_qs},
        {u"let () =\n  print_endline \"w\";;"_qs, u"w\n# "_qs},
        {u"let f x =\n  x\n  + 1;;"_qs, u"val f : int -> int = <fun>\n# "_qs},
        {u"let z = 1 in\n  z + ) ;;"_qs, u"Line 2"_qs},
        {u"let t =\n\t\"  tab\";;"_qs, u"val t : string = \"  tab\"\n# "_qs},
    });
}

// A "#" printed while the phrase still computes must not send the next
// phrase early: its echo would land inside the answer.
TEST_F(ToplevelText, AHashPrintedMidComputationIsNoPrompt)
{
    // The flush brings the "#" to the handler at once, and the sleep then leaves it as the last
    // output for 0.4 s. A handler that took it for a prompt would send the next phrase in that
    // time, and "let a1 = 1;;" would stand before "- : unit = ()".
    const QString wait = u"; flush stdout; ignore (Sys.command \"sleep 0.4\");;"_qs;
    expectAnswers({
        {u"print_string \"50%#\""_qs + wait, u"50%#- : unit = ()\n# let a1 = 1;;\nval a1"_qs},
        {u"let a1 = 1;;"_qs, u"val a1 : int = 1\n# "_qs},
        {u"print_string \"row\\n#\""_qs + wait, u"row\n#- : unit = ()\n# let a2 = 2;;\nval a2"_qs},
        {u"let a2 = 2;;"_qs, u"val a2 : int = 2\n# "_qs},
        {u"print_string \"#\""_qs + wait, u"#- : unit = ()\n# let a3 = 3;;\nval a3"_qs},
        {u"let a3 = 3;;"_qs, u"val a3 : int = 3\n# "_qs},
        // Output that does not end its line: the prompt follows on it.
        {u"let () = print_string \"x\";;"_qs, u"x# let a4 = 4;;\nval a4"_qs},
        {u"let a4 = 4;;"_qs, u"val a4 : int = 4\n# "_qs},
        // Nothing printed at all: the prompt opens the answer.
        {u"let () = ();;"_qs, u"# let a5 = 5;;\nval a5"_qs},
        {u"let a5 = 5;;"_qs, u"val a5 : int = 5\n# "_qs},
        // A character that would join a "#" after it into one (U+0600).
        {u"let () = print_string \"\\216\\128\";;"_qs, u"\u0600# let a6 = 6;;\nval a6"_qs},
        {u"let a6 = 6;;"_qs, u"val a6 : int = 6\n# "_qs},
    });
}

// A line that the transcript breaks for display may put the break between
// the "#" and the blank of the prompt that follows the line, or just before
// the "#": neither is the toplevel's own line end.
TEST_F(ToplevelText, APromptAfterALongUnfinishedLineIsStillThePrompt)
{
    // With one character less than the limit the "#" fills the line and the break falls before the
    // blank. With the full limit the break falls before the "#".
    for (const qsizetype length : {TWOutputView::kMaxAnswerLine - 1, TWOutputView::kMaxAnswerLine}) {
        SCOPED_TRACE(length);
        view.clear();
        handler.removeAllCommands();
        handler.addCommands(u"let () = print_string (String.make %1 'a');;\nlet b = 6 * 7;;\n"_qs.arg(length));
        startOCaml();
        ASSERT_TRUE(waitFor(u"val b : int = 42\n# "_qs)) << transcript().right(200).toStdString();
        // Printed as it came: the line, the prompt, the next phrase.
        const QString shown = view.printedText(0, view.textLength());
        // The transcript may hold a display break inside this text, so the check uses the text as
        // printed, where the line, the prompt and the echo must follow each other directly.
        EXPECT_TRUE(shown.contains(QString(length, QLatin1Char('a')) + u"# let b = 6 * 7;;\n"_qs))
            << shown.right(200).toStdString();
        // The next round starts a toplevel of its own on an emptied view and queue.
        handler.stopProcess();
    }
}

TEST_F(ToplevelText, TheCopyOfALongAnswerLineIsTheLinePrinted)
{
    // Builds the same text as the OCaml phrase below: 1000 numbers of four digits, each with a
    // blank, make 5000 characters.
    QString line;
    for (int i = 0; i < 1000; ++i)
        line += QStringLiteral("%1 ").arg(i, 4, 10, QLatin1Char('0'));
    ASSERT_EQ(line.size(), 5000);
    handler.addCommands(u"print_endline (String.concat \"\" (List.init 1000 (Printf.sprintf \"%04d \")));;"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"- : unit = ()\n# "_qs)) << transcript().toStdString();
    const QString t = transcript();
    // The echoed phrase contains "1000 " but not "0000 ", so the first match is the start of the
    // answer.
    const int start = int(t.indexOf(u"0000 "_qs));
    const int end = int(t.indexOf(u"\n- : unit = ()"_qs));
    // The line feeds added for display make the shown range longer than the 5000 characters
    // printed. Copying has to leave them out again.
    ASSERT_GT(end - start, 5000) << "shown over several lines";
    QTextCursor selection(view.document());
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
}

TEST_F(ToplevelTest, PhraseReadingStandardInputDoesNotSwallowTheNextOne)
{
    // The phrase waits in read_line after printing an empty line. If that line feed counted as a
    // prompt, "let t = 42;;" would be sent and become the value of s, and t would never be
    // defined.
    handler.addCommands(u"let s = print_newline (); read_line ();;\nlet t = 42;;\n"_qs);
    startOCaml(SHORTOUTPUT);
    // The line feed printed before reading is an answer, but no prompt.
    ASSERT_TRUE(twtest::waitUntil([&] { return handler.currentCommand() == 1 && handler.canSend(); }));
    EXPECT_FALSE(handler.promptShown());
    handler.sendCommand(u"hello"_qs);
    ASSERT_TRUE(waitFor(u"val t : int = 42"_qs)) << transcript().toStdString();
    EXPECT_TRUE(transcript().contains(u"val s : string = \"hello\""_qs)) << transcript().toStdString();
}

TEST_F(ToplevelTest, RestartContinuesTheEchoBookkeeping)
{
    handler.addCommands(u"1;;"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"- : int = 1"_qs));
    handler.stopProcess();
    handler.addCommands(u"2;;"_qs);
    startOCaml();
    ASSERT_TRUE(waitFor(u"- : int = 2"_qs)) << transcript().toStdString();
    EXPECT_EQ(handler.currentCommand(), 2);
    ASSERT_EQ(handler.commandStartArray().size(), 2);
    // The transcript is not cleared between the two children, so the second echo starts further on
    // and the count of sent phrases goes on from 1 to 2.
    EXPECT_LT(handler.commandStartArray()[0], handler.commandStartArray()[1]);
    EXPECT_EQ(view.textInRange(handler.commandStartArray()[1], 3), u"2;;"_qs);
}

TEST_F(ToplevelTest, StartingAgainLetsTheOldChildGoWithoutReportingItsEnd)
{
    // With exec the shell becomes the sleep, so ending the child ends the sleep too. Otherwise the
    // sleep could outlive the shell and hold its output open.
    const QString sleeper = fakeLauncher("echo first\nexec sleep 60\n");
    handler.startWithPath(sleeper, twtest::systemEnvironment(), 1);
    ASSERT_TRUE(waitFor(u"first"_qs));
    QPointer<QProcess> old = handler.task();
    // Started while the first child is still running. The old one is retired silently, so the
    // single end counted below comes from the second script, which finishes by itself.
    handler.startWithPath(fakeLauncher("echo second\n"), twtest::systemEnvironment(), 1);
    ASSERT_TRUE(waitUntilGone(old)) << "the old child is terminated";
    ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1) << "only the second child's end";
    EXPECT_EQ(count(tw::localized(u"exited"_qs)), 1);
    EXPECT_TRUE(transcript().contains(u"second"_qs));
}

// --- Process faults -----------------------------------------------------

TEST_F(ToplevelTest, LauncherThatCannotStartIsReportedAndLeavesNothingRunning)
{
    // Two ways to fail: a file that exists but may not be executed, and a path with no file at
    // all.
    const QString paths[] = {fakeLauncher("echo never\n", false), u"Contents/Resources/no-such-launcher"_qs};
    for (const QString& path : paths) {
        view.setPlainText(QString());
        ended = 0;
        handler.addCommands(u"1;;\n"_qs);
        handler.startWithPath(path, twtest::systemEnvironment(), 1);
        // A failed start is reported through the same signal as the end of a running child.
        ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; })) << path.toStdString();
        EXPECT_FALSE(handler.isRunning());
        EXPECT_TRUE(transcript().contains(tw::localized(u"toplevel not started"_qs))) << transcript().toStdString();
        // Nothing was sent, so no phrase stays in the array, unlike after a toplevel that took
        // some phrases before it ended.
        EXPECT_TRUE(handler.commandArray().isEmpty()) << "pending phrases dropped";
        handler.sendCommand(u"1;;"_qs); // nowhere to go; must not fail
    }
}

TEST_F(ToplevelTest, ChildKilledFromOutsideIsOneEnd)
{
    handler.addCommands(u"let rec loop () = loop () in loop ();;\n2;;\n"_qs);
    startOCaml();
    ASSERT_TRUE(twtest::waitUntil([&] { return handler.currentCommand() == 1; }));
    QPointer<QProcess> child = handler.task();
    ::kill(pid_t(child->processId()), SIGKILL);
    ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; }));
    ASSERT_TRUE(waitUntilGone(child));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(count(tw::localized(u"exited"_qs)), 1);
    EXPECT_EQ(handler.commandArray().size(), 1);
    // Writing after the end goes nowhere and does no harm.
    handler.sendCommand(u"3;;"_qs);
    handler.interrupt();
}

TEST_F(ToplevelTest, ErrorsAndAnswersArriveInterleavedAndTheLaunchContractHolds)
{
    // ${HOME:+home} gives "home" only if HOME is set and not empty, so the blank at the end of
    // "out1 3 probe " shows that the variable was not passed on.
    const QString path = fakeLauncher(
        "echo \"out1 $1 $TW_PROBE ${HOME:+home}\"\n"
        "echo err1 >&2\n"
        "echo out2\n"
        "pwd\n");
    QMap<QString, QString> env;
    env.insert(u"TW_PROBE"_qs, u"probe"_qs);
    env.insert(u"PATH"_qs, qEnvironmentVariable("PATH"));
    handler.startWithPath(path, env, 3);
    ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; }));
    // Exactly the environment given (no HOME), the kind as the argument,
    // the folder that holds the application root as working folder.
    const QString expected = u"out1 3 probe \nerr1\nout2\n"_qs + QDir(tw::appRootParent()).canonicalPath() + u"\n"_qs;
    // Only the start is compared, since the handler's end line follows. The shell is given no PWD
    // and so prints the physical path, which is why the expected folder is made canonical.
    EXPECT_TRUE(transcript().startsWith(expected)) << transcript().toStdString();
    EXPECT_EQ(handler.toplevel(), 3);
}

TEST_F(ToplevelTest, WritingToAChildThatClosedItsInputDoesNoHarm)
{
    // The script closes its standard input and then loops, so that writes fail while the child is
    // still alive.
    const QString path = fakeLauncher("exec 0<&-\necho ready\nwhile :; do sleep 1; done\n");
    handler.startWithPath(path, twtest::systemEnvironment(), 1);
    ASSERT_TRUE(waitFor(u"ready"_qs));
    bool writeFailed = false;
    QObject::connect(handler.task(), &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        // The flag stays set once a write has failed, even if a different error is signalled
        // afterwards.
        writeFailed = writeFailed || error == QProcess::WriteError;
    });
    for (int i = 0; i < 20; ++i)
        handler.sendCommand(QString(4096, QLatin1Char('x')));
    // The write fails in the background (no SIGPIPE); the bytes are dropped.
    EXPECT_TRUE(twtest::waitUntil([&] { return writeFailed; }));
    // A failed write is not the end of the child: it keeps running, and only the stop below
    // reports an end.
    EXPECT_TRUE(handler.isRunning());
    EXPECT_EQ(ended, 0);
    handler.stopProcess();
    EXPECT_EQ(ended, 1);
}

TEST_F(ToplevelTest, TenMegabytesAtOnceKeepTheWindowTakingEvents)
{
    constexpr int kBytes = 10 * 1024 * 1024;
    // The first script prints 99 characters and a line feed per round. Its loop runs while i is
    // below 104857.6, which is 104858 rounds or 10485800 bytes. The second prints exactly 10485760
    // bytes without a line feed.
    const std::pair<const char*, QByteArray> outputs[] = {
        {"lines of 100", "awk 'BEGIN { s = sprintf(\"%99s\", \"\"); gsub(/ /, \"x\", s);"
                         " for (i = 0; i < 10 * 1024 * 1024 / 100; i++) print s }'\n"},
        // As a loop of print_string does: no line feed at all.
        {"one line", "head -c 10485760 /dev/zero | tr '\\0' x\n"},
    };
    for (const auto& [name, script] : outputs) {
        view.setPlainText(QString());
        ended = 0;
        const QString path = fakeLauncher(script);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(10);
        // While the event loop is blocked no tick is delivered, so the time between two ticks
        // measures the pause. Ticks at 40 ms and 340 ms, for example, give a gap of 300 although
        // the interval is 10. The time from the start to the first tick counts as well.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
        });
        clock.start();
        ticker.start();
        handler.startWithPath(path, twtest::systemEnvironment(), 1);
        ASSERT_TRUE(twtest::waitUntil([&] { return ended == 1; }, std::chrono::seconds(120))) << name;
        ticker.stop();
        // Rounds 10485760 down to whole lines of 100, which is 10485700, so that one lower bound
        // fits both outputs.
        EXPECT_GE(view.textLength(), kBytes / 100 * 100) << name;
        std::printf("%s: 10 MB arrived in %lld ms; longest pause between events %lld ms\n", name,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(longestGap));
        // The limit is on a single pause and not on the whole transfer, which may take as long as
        // the deadline above allows.
        EXPECT_LT(longestGap, 1000) << name;
    }
}

} // namespace
