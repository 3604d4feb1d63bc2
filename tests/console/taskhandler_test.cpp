// The task handler's text protocol against a real offscreen output pane,
// without a toplevel: the hooks are driven directly.

#include "console/phrasecutting.h"
#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "core/settings.h"
#include "platform/base/notifier.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <random>
#include <vector>

namespace {

// Each test gets a fresh pane and handler. Tests play the toplevel by calling filterOutput with
// its bytes and play the timer by calling tick.
class TaskHandlerTest : public ::testing::Test {
protected:
    TaskHandlerTest()
        : handler(&view)
    {
        view.resize(500, 300);
    }

    QString transcript() const { return view.rawText(); }
    QColor colorAt(int position) const
    {
        QTextCursor probe(view.document());
        // A text cursor reports the format of the character before it, so the position is moved
        // one past the character asked about.
        probe.setPosition(position + 1);
        return probe.charFormat().foreground().color();
    }
    // The pump's tick, as a string of the bytes it would write.
    std::optional<QString> tick()
    {
        // Latin-1 turns each byte into one character, so the string compares byte for byte; a
        // UTF-8 é shows up as two characters. An empty optional means that nothing is to be sent
        // now.
        if (auto bytes = handler.filterInput())
            return QString::fromLatin1(*bytes);
        return std::nullopt;
    }

    // Must stay declared before handler, which takes its address when constructed and is destroyed
    // before it.
    TWOutputView view;
    TWTaskHandler handler;
};

TEST_F(TaskHandlerTest, BindsItselfToThePaneAndDetachesWhenInvalidated)
{
    EXPECT_EQ(view.taskHandler(), &handler);
    EXPECT_EQ(handler.outputView(), &view);
    EXPECT_TRUE(handler.timer()->isActive());
    EXPECT_EQ(handler.timer()->interval(), 2);
    // Leaves a phrase waiting, so that the empty command list after invalidate proves something.
    handler.addCommands(u"let x = 1;;"_qs);
    handler.invalidate();
    EXPECT_EQ(view.taskHandler(), nullptr);
    EXPECT_FALSE(handler.timer()->isActive());
    EXPECT_TRUE(handler.commandArray().isEmpty());
}

TEST_F(TaskHandlerTest, NothingIsSentBeforeAToplevelIsStarted)
{
    // Puts a prompt into the pane without going through filterOutput. Prompt and phrase are then
    // both there, and still nothing may be sent while canSend is false.
    view.appendAnswer(u"# "_qs);
    handler.addCommands(u"let x = 1;;"_qs);
    EXPECT_FALSE(handler.canSend());
    EXPECT_FALSE(tick());
}

// --- Output filter, chunk by chunk -------------------------------------

struct Chunk {
    QByteArray bytes;
    // What canSend must give right after this chunk, before the next one comes.
    bool readyAfter;
};

struct FilterCase {
    const char* name;
    int toplevel;
    int promptBlanks; // continuation prompts expected, in blanks
    std::vector<Chunk> chunks;
    QString shown;
    // Blanks still awaited at the end. Any real answer in the OCaml kinds sets this to 0, even
    // when fewer prompts came than expected.
    int promptBlanksAfter;
};

TEST_F(TaskHandlerTest, OutputFilterDropsExactlyTheContinuationPromptsAndDetectsAnswers)
{
    // Three lines sent to OCaml bring two continuation prompts of two blanks, so four blanks are
    // awaited. In the first case the first chunk uses up two, the next chunk the other two, and
    // the shown text starts at "val". With " Error" only one of the four comes, and the text ends
    // the wait for the rest. The Caml Light kind drops nothing and leaves its count alone.
    const FilterCase cases[] = {
        {"OCaml, three lines: two prompts dropped", 1, 4,
         {{"  ", false}, {"  val f : int -> int = <fun>\n# ", true}},
         u"val f : int -> int = <fun>\n# "_qs, 0},
        {"OCaml, the answer's own blanks stay", 1, 2, {{"     x\n# ", true}}, u"   x\n# "_qs, 0},
        {"OCaml, answer blanks in a later chunk", 0, 2, {{"  ", false}, {"   x\n", true}}, u"   x\n"_qs, 0},
        {"OCaml, prompts not all printed", 1, 4, {{" Error\n", true}}, u"Error\n"_qs, 0},
        {"OCaml, only prompt blanks", 0, 6, {{"   ", false}, {" ", false}}, QString(), 2},
        {"OCaml, blanks past the prompts are no answer", 1, 2, {{"    ", false}}, u"  "_qs, 0},
        {"OCaml, a line feed answers", 1, 2, {{"\n", true}}, u"\n"_qs, 0},
        {"OCaml, tabs are not prompts", 1, 2, {{"\t", false}, {"x", true}}, u"\tx"_qs, 0},
        {"Caml Light: blanks kept", 3, 2, {{"  ", false}, {"  x\n", true}}, u"    x\n"_qs, 2},
        {"one line: line feeds answer", 1, 0, {{"\n\n", true}}, u"\n\n"_qs, 0},
        {"one line: blanks do not", 1, 0, {{" \t ", false}, {"\xC2\xA0", false}}, u" \t \u00A0"_qs, 0},
        {"one line: leading spaces kept", 1, 0, {{"  - : int = 3\n", true}}, u"  - : int = 3\n"_qs, 0},
        {"Caml Light: Latin-1 decoded", 3, 0, {{"\xE9t\xE9", true}}, u"\u00E9t\u00E9"_qs, 0},
        {"OCaml: UTF-8 decoded", 1, 0, {{"caf\xC3\xA9 \xE2\x82\xAC", true}}, u"caf\u00E9 \u20AC"_qs, 0},
        {"OCaml: a character split across reads", 1, 0, {{"caf\xC3", true}, {"\xA9!", true}}, u"caf\u00E9!"_qs, 0},
        {"OCaml: bytes that are no UTF-8 read as Latin-1", 1, 0, {{"caf\xE9-\xFF", true}},
         u"caf\u00E9-\u00FF"_qs, 0},
    };
    for (const FilterCase& c : cases) {
        // One handler serves all rows, so the transcript and every piece of state that a row
        // depends on are set anew.
        view.setPlainText(QString());
        handler.setToplevel(c.toplevel);
        handler.setPromptBlanks(c.promptBlanks);
        handler.setCanSend(false);
        for (const Chunk& chunk : c.chunks) {
            // Chunks break wherever a read ended, even inside a character. The lone byte C3 after
            // "caf" has to be held back until A9 completes the é, although "caf" alone already
            // counts as an answer.
            handler.filterOutput(chunk.bytes);
            EXPECT_EQ(handler.canSend(), chunk.readyAfter) << c.name << " after " << chunk.bytes.toStdString();
        }
        EXPECT_EQ(transcript(), c.shown) << c.name;
        EXPECT_EQ(handler.promptBlanks(), c.promptBlanksAfter) << c.name;
    }
}

// What was sent fixes the prompts expected: two blanks for each line after
// the first, as the text was written.
TEST_F(TaskHandlerTest, SendingExpectsTwoBlanksPerFurtherLine)
{
    handler.setToplevel(1);
    // A phrase goes out only when canSend is set and a prompt is shown, so tests that send prepare
    // both.
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"let f x =\n  x\n  + 1;;\nlet y = 2;;\n"_qs);
    ASSERT_TRUE(tick());
    // The phrase has three lines, two of them after the first, at two blanks each.
    EXPECT_EQ(handler.promptBlanks(), 4);
    EXPECT_TRUE(handler.multiline());
    // The four blanks are dropped as prompts, and the answer after them ends the multi-line state.
    handler.filterOutput("    val f : int -> int = <fun>\n# ");
    EXPECT_FALSE(handler.multiline());
    ASSERT_TRUE(tick());
    EXPECT_EQ(handler.promptBlanks(), 0);

    // Direct sends: the toplevel prompts only when it reads phrases.
    handler.filterOutput("val y : int = 2\n");
    EXPECT_TRUE(handler.filterCommand(u"a\nb\nc"_qs));
    EXPECT_EQ(handler.promptBlanks(), 0) << "input for a program, not phrases";
    handler.filterOutput("# ");
    EXPECT_TRUE(handler.filterCommand(u"a\nb\nc"_qs));
    EXPECT_EQ(handler.promptBlanks(), 4);
    // Clears the count from the send above, so that the 2 below can only come from the report.
    handler.setPromptBlanks(0);
    // The report of an unbalanced text spans two lines.
    EXPECT_TRUE(handler.filterCommand(u"\"open"_qs));
    EXPECT_EQ(handler.promptBlanks(), 2);
}

TEST_F(TaskHandlerTest, AnswersAreBlackAndNeverClearReadiness)
{
    handler.setCanSend(true);
    // Blanks alone do not make the handler ready, but they must not take readiness away either.
    handler.filterOutput("  ");
    EXPECT_TRUE(handler.canSend());
    view.appendString(u"echo\n"_qs, Qt::blue);
    handler.filterOutput("answer");
    // The pane holds two blanks, "echo", a line feed and "answer": position 2 is the e of the echo
    // and position 7 the a of the answer, which must not inherit the blue before it.
    EXPECT_EQ(colorAt(2), QColor(Qt::blue));
    EXPECT_EQ(colorAt(7), QColor(Qt::black));
}

// --- Echo and bookkeeping ------------------------------------------------

struct EchoCase {
    int mode;
    QString transcript;
    // One flag for each phrase sent, in order. In medium mode it is false even for a one-line
    // phrase, whose echo is complete anyway.
    QList<bool> expanded;
};

TEST_F(TaskHandlerTest, EchoFollowsTheOutputModeAndRecordsEveryStart)
{
    const QString one = u"let x = 1;;"_qs;
    const QString multi = u"let f y =\n  y + 1;;"_qs;
    const QString answer1 = u"val x : int = 1\n# "_qs;
    const QString answer2 = u"val f : int -> int = <fun>\n# "_qs;
    // The short mode echoes nothing, the medium mode the first line and the long mode the whole
    // phrase. The answers are the same in all three.
    const EchoCase cases[] = {
        {SHORTOUTPUT, u"# "_qs + answer1 + answer2, {false, false}},
        {MEDIUMOUTPUT, u"# "_qs + one + u"\n"_qs + answer1 + u"let f y =\n"_qs + answer2, {false, false}},
        {LONGOUTPUT, u"# "_qs + one + u"\n"_qs + answer1 + multi + u"\n"_qs + answer2, {true, true}},
    };
    for (const EchoCase& c : cases) {
        view.setPlainText(QString());
        handler.removeAllCommands();
        view.setOutputMode(c.mode);
        view.setOutputColor(Qt::blue);
        handler.setToplevel(1);
        handler.setMultiline(false);
        handler.setCanSend(true);
        handler.filterOutput("# ");
        handler.addCommands(one + u"\n"_qs + multi + u"\n"_qs);

        QList<int> starts;
        // The start is where the echo would begin, taken just before the send. It is recorded in
        // the short mode too, where nothing is written there.
        starts << view.textLength();
        EXPECT_EQ(tick(), one + u"\n"_qs) << c.mode;
        EXPECT_FALSE(handler.canSend());
        // The transcript still lacks an answer to the first phrase, so the second has to wait.
        EXPECT_FALSE(tick()) << "waits for an answer";
        EXPECT_FALSE(handler.multiline());
        handler.filterOutput(answer1.toLatin1());

        starts << view.textLength();
        EXPECT_EQ(tick(), multi + u"\n"_qs) << c.mode;
        EXPECT_TRUE(handler.multiline());
        // The second phrase has two lines, so two prompt blanks come ahead of its answer; the
        // expected transcripts do not contain them.
        handler.filterOutput(("  " + answer2).toLatin1());

        EXPECT_EQ(transcript(), c.transcript) << c.mode;
        EXPECT_EQ(handler.commandStartArray(), starts) << c.mode;
        EXPECT_EQ(handler.expanded(), c.expanded) << c.mode;
        EXPECT_EQ(handler.currentCommand(), 2);
        // Without an echo the answer itself stands at these positions, so there is no echo colour
        // to look at.
        if (c.mode != SHORTOUTPUT) {
            EXPECT_EQ(colorAt(starts[0]), QColor(Qt::blue));
            EXPECT_EQ(colorAt(starts[1]), QColor(Qt::blue));
        }
    }
}

TEST_F(TaskHandlerTest, SentTextHasLeadingTabsReplacedInTheKindsEncoding)
{
    // Kinds 0 and 1 are sent UTF-8, kinds 2 and 3 Latin-1, where a character that does not fit
    // becomes a question mark. The first tab leads a line outside a string and turns into a blank.
    // The second stays, because the escaped quote before it has not closed the string.
    const std::pair<int, QByteArray> cases[] = {
        {0, "let s =\n \"\xC3\xA9\xE4\xB8\xAD\\\"\n\tx\";;\n"},
        {1, "let s =\n \"\xC3\xA9\xE4\xB8\xAD\\\"\n\tx\";;\n"},
        {2, "let s =\n \"\xE9?\\\"\n\tx\";;\n"},
        {3, "let s =\n \"\xE9?\\\"\n\tx\";;\n"},
    };
    for (const auto& [kind, expected] : cases) {
        view.setPlainText(QString());
        view.setOutputMode(LONGOUTPUT);
        handler.removeAllCommands();
        handler.setToplevel(kind);
        handler.setCanSend(true);
        handler.filterOutput("# ");
        handler.addCommands(u"let s =\n\t\"\u00E9\u4E2D\\\"\n\tx\";;"_qs);
        const auto bytes = handler.filterInput();
        ASSERT_TRUE(bytes) << kind;
        EXPECT_EQ(*bytes, expected) << kind;
        // The echo shows the phrase as typed.
        EXPECT_TRUE(transcript().contains(u"\t\"\u00E9\u4E2D\\\"\n\tx\";;\n"_qs)) << kind;
        // The direct send too.
        EXPECT_EQ(handler.filterCommand(u"\"\u00E9\u4E2D\""_qs), expected.mid(9, kind < 2 ? 6 : 3) + "\"\n") << kind;
    }
}

// The fault this guards against: the transcript still ends with the old
// prompt after a phrase is sent without echo, and a first answer of line
// feeds alone would send the next phrase while the first still runs.
TEST_F(TaskHandlerTest, OnlyOutputSinceTheLastPhraseCanShowThePrompt)
{
    view.setOutputMode(SHORTOUTPUT);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"let s = print_newline (); read_line ();;\nlet t = 1;;"_qs);
    ASSERT_TRUE(tick());
    // A line feed counts as an answer, so the handler is ready, yet the only hash in the
    // transcript was printed before the phrase went out.
    handler.filterOutput("\n");
    EXPECT_TRUE(handler.canSend());
    EXPECT_FALSE(handler.promptShown());
    EXPECT_FALSE(tick());
    handler.filterOutput("val s : string = \"x\"\n# ");
    EXPECT_EQ(tick(), u"let t = 1;;\n"_qs);
}

TEST_F(TaskHandlerTest, PromptCheckTrimsAndWantsALoneHash)
{
    // Caml Light kinds.
    handler.setToplevel(3);
    handler.setCanSend(true);
    handler.addCommands(u"1;;"_qs);
    // For these kinds the text is trimmed and its last character decides, wherever it stands in
    // its line. That is why "ab #" counts here but not at once in the OCaml kinds.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {u"   \n"_qs, false},
        {u"#"_qs, true},
        {u"text\n#  \n\t"_qs, true},
        {u"#x"_qs, false},
        {u"#\u0301 "_qs, false}, // a hash carrying a combining mark is another character
        {u"ab #"_qs, true},
    };
    for (const auto& [text, shown] : cases) {
        view.setPlainText(text);
        EXPECT_EQ(handler.promptShown(), shown) << text.toStdString();
    }
}

// OCaml kinds: "# " at the start of a line or of what was printed since
// the phrase; a "#" a computation prints is not the prompt.
TEST_F(TaskHandlerTest, OCamlPromptIsHashBlankAtTheStartOfALine)
{
    handler.setToplevel(1);
    // A thousand seconds, so the rule that accepts a prompt after a quiet time cannot interfere
    // with these rows.
    handler.setQuietPromptMs(1000 * 1000);
    const std::pair<QString, bool> cases[] = {
        {u"# "_qs, true},
        {u"val x : int = 1\n# "_qs, true},
        {u"Error: Syntax error\n# "_qs, true},
        {u"#"_qs, false},
        {u"50%#"_qs, false},
        {u"####"_qs, false},
        {u"row\n#"_qs, false},
        {u"row\n#\n"_qs, false},
        {u"a # "_qs, false}, // after other text: only once the toplevel is quiet
        {u"#\u0301 "_qs, false},
        {u"# x"_qs, false},
    };
    for (const auto& [text, shown] : cases) {
        // Empties the pane, so that each text begins at the start of a line.
        view.setPlainText(QString());
        handler.filterOutput(text.toUtf8());
        EXPECT_EQ(handler.promptShown(), shown) << text.toStdString();
    }
}

// A phrase that prints without ending its line (let () = print_string "x")
// is followed by the prompt on the same line: taken once the toplevel is
// quiet, and not before.
TEST_F(TaskHandlerTest, OCamlPromptAfterTextOnItsLineWaitsForQuiet)
{
    handler.setToplevel(0);
    // Long enough that no stall of a loaded machine passes for quiet.
    handler.setQuietPromptMs(500);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"let () = print_string \"x\";;\nlet y = 1;;"_qs);
    ASSERT_TRUE(tick());
    // The hash follows an x on its line, so it may be a prompt or something the phrase printed.
    // Only the quiet time decides.
    handler.filterOutput("x# ");
    EXPECT_FALSE(tick()) << "not at once";
    QElapsedTimer clock;
    clock.start();
    std::optional<QString> sent;
    // The loop handles no events, so the handler's own timer cannot take the phrase before tick
    // does. The limit of five seconds keeps a failure from hanging.
    while (!sent && clock.elapsed() < 5000)
        sent = tick();
    EXPECT_EQ(sent, u"let y = 1;;\n"_qs);
    // Less than the 500 set above, because the clock starts after the output arrived and part of
    // the quiet time has already passed.
    EXPECT_GE(clock.elapsed(), 400);
}

// The prompt check reads only what was added since its last look. Checked
// against a plain reading of the text since the last phrase sent, over a
// long mixed run of answers, sends, edits before the end and clears.
bool plainPrompt(const QString& answer, int kind)
{
    // Blanks and line feeds at the end do not count, so the hash has to be the last visible
    // character.
    const QString trimmed = answer.trimmed();
    if (!trimmed.endsWith(QLatin1Char('#')))
        return false;
    if (kind >= 2)
        return true;
    // OCaml: "# " at the start of a line or of the answer.
    const qsizetype hash = answer.lastIndexOf(QLatin1Char('#'));
    // The trimmed text ends with a hash, so the last hash found is that one. In "row\n# " it
    // follows a line feed and counts; in "x# " it follows an x and does not. The quiet time plays
    // no part here, so the test using this has to rule it out.
    return hash + 1 < answer.size() && answer[hash + 1] == QLatin1Char(' ')
        && (hash == 0 || answer[hash - 1] == QLatin1Char('\n'));
}

// WithParamInterface adds the parameter to the existing fixture without bringing in a second test
// base class.
class PromptReading : public TaskHandlerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PromptReading, PromptCheckAgreesWithAPlainReadingOfTheTranscript)
{
    const int kind = GetParam();
    // From here on phrases are sent only where the loop calls tick.
    handler.timer()->stop();
    view.setOutputMode(MEDIUMOUTPUT);
    handler.setToplevel(kind);
    handler.setQuietPromptMs(1000 * 1000);
    // Start of the plain reading in the transcript. Every step that sends, inserts ahead of it or
    // clears must move it along.
    int floor = 0;
    const QByteArray pieces[] = {" ", "\n", "\t", "#", "# ", "x", "\n# ", "  \n\n", "#x", "val a = 1"};
    // A fixed seed, so the step number in a failure message leads to the same situation again.
    std::mt19937 random(4);
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = random() % 20;
        if (what < 12) {
            handler.filterOutput(pieces[random() % std::size(pieces)]);
        } else if (what < 15) {
            (void)handler.promptShown();
        } else if (what == 15) {
            handler.addCommands(u"1;;"_qs);
            handler.setCanSend(true);
            // The send happens only if a prompt is shown. The length is read after it, so the echo
            // lies before the new start. If nothing went out, the start stays and the waiting
            // phrase is removed below.
            if (tick())
                floor = view.textLength();
            handler.removePendingCommands();
        } else if (what == 16) {
            // An edit before the end, as folding makes.
            QTextCursor cursor(view.document());
            cursor.insertText(u"1;;\n"_qs);
            // Four units were put in at the top, so the answer start lies four further on.
            floor += 4;
        } else if (what == 17) {
            // Ends with a hash once trimmed: kind 3 has to take it for a prompt, while kind 1 must
            // not, since a line feed follows the hash instead of a blank.
            view.appendString(u"echo #\n"_qs, Qt::blue);
        } else if (what == 18) {
            // Colours change, characters do not.
            QTextCursor cursor(view.document());
            // Qt announces a change of format through the same signals as a change of text, so
            // this looks like an edit of the whole document.
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            QTextCharFormat red;
            red.setForeground(Qt::red);
            cursor.mergeCharFormat(red);
        } else if (random() % 8 == 0) {
            // Reached in about one step out of 160, which lets the transcript grow long between
            // clears.
            view.setPlainText(QString());
            floor = 0;
        }
        // Checked after every step, so a failure points at the step that caused it.
        ASSERT_EQ(handler.promptShown(), plainPrompt(transcript().mid(floor), kind)) << "step " << step;
    }
}

// One kind for each prompt rule: 1 for OCaml and 3 for Caml Light.
INSTANTIATE_TEST_SUITE_P(Kinds, PromptReading, ::testing::Values(1, 3));

TEST_F(TaskHandlerTest, FoldingEarlierEchoesKeepsTheAnswerStartInPlace)
{
    view.setOutputMode(SHORTOUTPUT);
    handler.setCanSend(true);
    handler.filterOutput("old\n# ");
    handler.addCommands(u"1;;\n2;;"_qs);
    ASSERT_TRUE(tick());
    // An edit before the answer start (as folding does) must not let the
    // old prompt count again.
    QTextCursor cursor(view.document());
    // The answer starts at 6, after "old\n# ". Inserting four units has to move that to 10. If it
    // stayed at 6, the reading would begin inside "old" and find the old prompt at the start of a
    // line.
    cursor.setPosition(0);
    cursor.insertText(u"1;;\n"_qs);
    handler.filterOutput("\n");
    EXPECT_FALSE(handler.promptShown());
    handler.filterOutput("- : int = 1\n# ");
    EXPECT_TRUE(handler.promptShown());
}

// --- Direct send ---------------------------------------------------------

TEST_F(TaskHandlerTest, DirectSendNormalisesAndReportsImbalance)
{
    // Empty text produces nothing to send, not even a line feed.
    EXPECT_FALSE(handler.filterCommand(QString()));

    handler.setMultiline(false);
    // The line end is unified, the comment becomes a blank, the blanks at both ends go, and a
    // single line feed is added.
    EXPECT_EQ(handler.filterCommand(u"  let x = 1 (* c *)\r\n"_qs), QByteArray("let x = 1\n"));
    EXPECT_TRUE(handler.multiline()) << "a one-line text ending with a line feed counts";

    handler.setMultiline(false);
    EXPECT_EQ(handler.filterCommand(u"x"_qs), QByteArray("x\n"));
    EXPECT_FALSE(handler.multiline());

    EXPECT_EQ(handler.filterCommand(u"(* open"_qs),
              tw::phrases::errorReportPhrase(tw::phrases::EndsInComment).toLatin1());

    // No echo, no bookkeeping, readiness untouched.
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_TRUE(handler.commandStartArray().isEmpty());
    EXPECT_FALSE(handler.canSend());
}

// --- Dropping phrases ---------------------------------------------------

TEST_F(TaskHandlerTest, InterruptAndStopWithoutAToplevelDropOnlyPendingPhrases)
{
    view.setOutputMode(LONGOUTPUT);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"1;;\n2;;\n3;;"_qs);
    // One phrase is out and two are waiting when the interrupt comes.
    ASSERT_TRUE(tick());
    const QList<int> starts = handler.commandStartArray();

    // A signal handler is a plain function pointer, so the lambda may not capture anything; a
    // static counter can be reached without that.
    static int sigints = 0;
    sigints = 0;
    // By default SIGINT would end the whole test run. The former handler is put back right after
    // the call under test.
    auto previous = std::signal(SIGINT, [](int) { ++sigints; });
    handler.interrupt();
    std::signal(SIGINT, previous);
    EXPECT_EQ(sigints, 0) << "no child runs: nothing may be signalled";

    // The phrase already sent keeps its command, its start and its flag; only the two waiting ones
    // are dropped.
    EXPECT_EQ(handler.commandArray(), QStringList{u"1;;\n"_qs});
    EXPECT_EQ(handler.commandStartArray(), starts);
    EXPECT_EQ(handler.expanded(), QList<bool>{true});

    const QString before = transcript();
    handler.stopProcess();
    EXPECT_EQ(transcript(), before) << "Stop with nothing running shows nothing";
}

TEST_F(TaskHandlerTest, ClearingRestartsTheNumberingFromTheEmptiedTranscript)
{
    view.setOutputMode(LONGOUTPUT);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"1;;\n2;;"_qs);
    ASSERT_TRUE(tick());
    // Pane and handler are emptied separately, the first for the text and the second for commands,
    // starts and flags.
    view.setPlainText(QString());
    handler.removeAllCommands();
    EXPECT_EQ(handler.currentCommand(), 0);
    EXPECT_TRUE(handler.commandArray().isEmpty());
    EXPECT_TRUE(handler.expanded().isEmpty());

    handler.filterOutput("banner\n# ");
    handler.addCommands(u"3;;"_qs);
    ASSERT_TRUE(tick());
    // "banner" and its line feed take seven units and the prompt two, so the new phrase starts at
    // 9, with nothing carried over from before the clear.
    EXPECT_EQ(handler.commandStartArray(), QList<int>{9});
    EXPECT_EQ(handler.currentCommand(), 1);
}

// --- Output pane ---------------------------------------------------------

TEST_F(TaskHandlerTest, ColouredAppendColoursExactlyTheAppendedText)
{
    view.appendString(u"a\r\nb"_qs, Qt::green);
    const int start = view.textLength();
    view.appendString(u"\U0001F600z"_qs, Qt::red);
    // Lengths count UTF-16 units: two for the emoji and one for the z. Both ends of the border
    // between the colours are checked below.
    EXPECT_EQ(view.textLength() - start, 3);
    EXPECT_EQ(colorAt(0), QColor(Qt::green));
    EXPECT_EQ(colorAt(start - 1), QColor(Qt::green));
    EXPECT_EQ(colorAt(start), QColor(Qt::red));
    EXPECT_EQ(colorAt(start + 2), QColor(Qt::red));
}

TEST_F(TaskHandlerTest, ColouredAppendCancelsTheFindIndicatorAndAnswersDoNot)
{
    view.appendAnswer(u"val x : int = 1\n# "_qs);
    tw::TextFinder* finder = view.textFinder();
    ASSERT_NE(finder, nullptr);
    finder->setSearchString(u"val"_qs);
    ASSERT_TRUE(finder->findNext());
    // Output from the toplevel has to leave a found match marked, while the echo further down ends
    // it.
    handler.filterOutput("more");
    EXPECT_TRUE(finder->isFindIndicatorShown());
    view.appendString(u"echo"_qs, Qt::blue);
    EXPECT_FALSE(finder->isFindIndicatorShown());
}

TEST_F(TaskHandlerTest, AnswersNeverMakeALineLongerThanTheBound)
{
    constexpr qsizetype kMax = TWOutputView::kMaxAnswerLine;
    view.appendAnswer(QString(kMax - 10, QLatin1Char('a')));
    // Ten of the b's still fit on the line begun by the earlier call, so the bound holds across
    // calls and 20 move to the next line. The c's then fill two lines and leave five on a third.
    view.appendAnswer(QString(30, QLatin1Char('b')) + u"\nshort\n"_qs + QString(2 * kMax + 5, QLatin1Char('c')));
    // A surrogate pair that would straddle the bound moves to the next line.
    view.appendAnswer(QString(kMax - 6, QLatin1Char('d')) + u"\U0001F600"_qs);
    const QStringList lines = transcript().split(QLatin1Char('\n'));
    QString joined;
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), kMax);
        joined += line;
    }
    // Nothing lost or reordered; only line breaks were added.
    EXPECT_EQ(joined, QString(kMax - 10, QLatin1Char('a')) + QString(30, QLatin1Char('b')) + u"short"_qs
                          + QString(2 * kMax + 5, QLatin1Char('c')) + QString(kMax - 6, QLatin1Char('d'))
                          + u"\U0001F600"_qs);
    EXPECT_EQ(lines.at(0).size(), kMax);
    EXPECT_EQ(lines.at(1), u"bbbbbbbbbbbbbbbbbbbb"_qs);
    EXPECT_EQ(lines.at(2), u"short"_qs);
    // Echoes are the user's own text and are left as they are.
    view.setPlainText(QString());
    view.appendString(QString(kMax + 1, QLatin1Char('e')), Qt::blue);
    EXPECT_EQ(view.textLength(), kMax + 1);
    // An answer after such a line loses and repeats nothing.
    view.appendAnswer(u"\nabc"_qs);
    // Continues the line that the previous call left open, so the two calls must join as "abcdef".
    view.appendAnswer(u"def\n"_qs);
    EXPECT_EQ(transcript(), QString(kMax + 1, QLatin1Char('e')) + u"\nabcdef\n"_qs);
}

// What the user copies is what the toplevel printed: the breaks put in for
// display are left out, whichever stretch is selected.
TEST_F(TaskHandlerTest, CopiesLeaveOutTheBreaksPutInForDisplay)
{
    constexpr int kMax = int(TWOutputView::kMaxAnswerLine);
    QString printed = u"# "_qs;
    // Records exactly what was handed to the pane, as the text the copies are measured against.
    const auto answer = [&](const QString& s) {
        view.appendAnswer(s);
        printed += s;
    };
    QString line;
    // Four digits and a blank make five units, so the line has 5000. The running numbers would
    // show a lost or repeated stretch.
    for (int i = 0; i < 1000; ++i)
        line += QStringLiteral("%1 ").arg(i, 4, 10, QLatin1Char('0'));
    view.appendAnswer(u"# "_qs);
    // The long line arrives in two pieces, so a break for display has to be told from a printed
    // one across calls.
    answer(line.left(1500));
    answer(line.mid(1500) + u"\r\n"_qs + line + u"\n\u00A0x\u2029"_qs);
    answer(QString(kMax * 2, QLatin1Char('z')) + u"\r"_qs + QString(kMax + 3, QLatin1Char('y')) + u"\n# "_qs);
    // The printed text has six lines of its own, so more than eight blocks can only come from
    // added breaks.
    ASSERT_GT(view.document()->blockCount(), 8) << "display breaks were put in";
    // The text document makes line feeds of CR LF, CR and U+2029.
    QString expected = printed;
    // The pair goes first. Replacing the lone CR before it would turn CR LF into two line feeds.
    expected.replace(u"\r\n"_qs, u"\n"_qs).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    expected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    EXPECT_EQ(view.printedText(0, view.textLength()), expected);

    // Stretches that start, end or both inside broken lines.
    const int total = view.textLength();
    std::mt19937 random(7);
    for (int k = 0; k < 200; ++k) {
        // The extra one lets a stretch end at the very end of the text, and equal ends give an
        // empty stretch.
        int a = int(random() % (total + 1));
        int b = int(random() % (total + 1));
        if (a > b)
            std::swap(a, b);
        const QString raw = view.textInRange(a, b - a);
        QString joined = view.printedText(a, b - a);
        // Same characters, fewer line feeds, none added.
        QString rawNoBreaks = raw, joinedNoBreaks = joined;
        rawNoBreaks.remove(QLatin1Char('\n'));
        joinedNoBreaks.remove(QLatin1Char('\n'));
        // The breaks are taken out of both sides because a stretch gives no other way to tell
        // which of its line feeds were printed.
        ASSERT_EQ(joinedNoBreaks, rawNoBreaks) << a << " " << b;
        ASSERT_LE(joined.count(QLatin1Char('\n')), raw.count(QLatin1Char('\n')));
    }

    // Copy itself, through the clipboard: the 5,000-unit line as printed.
    const QString raw = view.rawText();
    const int start = int(raw.indexOf(u"0000 "_qs));
    // The five units of the last group are added, so end lies just behind it.
    const int end = int(raw.indexOf(u"0999 "_qs)) + 5;
    ASSERT_GT(end - start, line.size()) << "the line was broken for display";
    QTextCursor selection(view.document());
    selection.setPosition(start);
    // Takes in the printed line break too, which must survive the copy although the added ones do
    // not.
    selection.setPosition(end + 1, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line + u"\n"_qs);
}

TEST_F(TaskHandlerTest, TranscriptIsReadOnlyWithoutUndoOrContextMenu)
{
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_FALSE(view.isUndoRedoEnabled());
    EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu);
    // Selecting has to stay possible in a read-only pane, or nothing could be copied from it.
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(TaskHandlerTest, PrepareAppliesTheOutputSettingsWithoutReRendering)
{
    view.appendString(u"echo\n"_qs, Qt::blue);
    SettingsDictionary settings;
    settings.insert(VRNOutputColorKey, QColor(Qt::darkGreen));
    settings.insert(VRNSpaceCountKey, 4);
    settings.insert(VRNOutputWrappingKey, true);
    settings.insert(VRNOutputFontKey, u"DejaVu Sans Mono"_qs);
    settings.insert(VRNOutputFontSizeKey, 15);
    settings.insert(VRNOutputModeKey, LONGOUTPUT);
    view.prepare(settings);
    EXPECT_EQ(view.outputColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(view.tabWidth(), 4);
    EXPECT_TRUE(view.outputWrap());
    EXPECT_EQ(view.fontName(), u"DejaVu Sans Mono"_qs);
    EXPECT_EQ(view.fontSize(), 15);
    EXPECT_EQ(view.outputMode(), LONGOUTPUT);
    EXPECT_EQ(transcript(), u"echo\n"_qs);
}

TEST_F(TaskHandlerTest, OutputColourChangeRecoloursEchoesButNotAnswers)
{
    view.setOutputColor(Qt::blue);
    handler.setCanSend(true);
    handler.filterOutput("# ");
    handler.addCommands(u"let a =\n  1;;\nlet b = 2;;"_qs);
    // The first phrase is echoed by its first line only and the second, after the switch below, in
    // full, so that recolouring meets both kinds of echo.
    view.setOutputMode(MEDIUMOUTPUT);
    ASSERT_TRUE(tick());
    handler.filterOutput("val a : int = 1\n# ");
    view.setOutputMode(LONGOUTPUT);
    ASSERT_TRUE(tick());
    handler.filterOutput("val b : int = 2\n# ");

    // The value has to be in the shared settings before the notification is posted. It is removed
    // straight after, so that no later test sees it.
    defaultsDictionary.insert(VRNOutputColorKey, QColor(Qt::magenta));
    tw::Notifier::instance().post(tw::VRNOutputColorChanged);
    defaultsDictionary.remove(VRNOutputColorKey);
    EXPECT_EQ(view.outputColor(), QColor(Qt::magenta));

    const QList<int> starts = handler.commandStartArray();
    ASSERT_EQ(starts.size(), 2);
    // Collapsed echo: its first line; full echo: the whole phrase.
    EXPECT_EQ(colorAt(starts[0]), QColor(Qt::magenta));
    // The collapsed echo "let a =" with its line feed takes eight units, so this is the first
    // character of the answer.
    EXPECT_EQ(colorAt(starts[0] + 8), QColor(Qt::black)) << "answer after the collapsed echo";
    // The full echo "let b = 2;;" ends at offset 10, its line feed is at 11 and the answer starts
    // at 12, so offset 13 below lies inside the answer.
    EXPECT_EQ(colorAt(starts[1] + 10), QColor(Qt::magenta));
    EXPECT_EQ(colorAt(starts[1] + 13), QColor(Qt::black));
}

} // namespace
