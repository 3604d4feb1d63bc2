// Quoted strings {id|...|id} sent to Debian's `ocaml` through our launcher:
// each phrase reaches the toplevel whole, whatever its quoted strings hold,
// and is answered as `ocaml` answers it on a terminal.

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "support/test_env.h"
#include "support/system_environment.h"

#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Answer {
    QString phrase;
    QString answer;
};

TEST(QuotedStringsEndToEnd, EachPhraseIsSentWholeAndAnswered)
{
    const Answer table[] = {
        {QStringLiteral("let q = {|x;;y|};;"), QStringLiteral("val q : string = \"x;;y\"")},
        {QStringLiteral("let c = {|(* no comment|};;"), QStringLiteral("val c : string = \"(* no comment\"")},
        {QStringLiteral("let d = {|say \"hi\" \\|};;"), QStringLiteral("val d : string = \"say \\\"hi\\\" \\\\\"")},
        {QStringLiteral("let e = {id|a|}b;;|id};;"), QStringLiteral("val e : string = \"a|}b;;\"")},
        {QStringLiteral("(* {|*) ;; |} *) let f = String.length {|*)|};;"), QStringLiteral("val f : int = 2")},
        {QStringLiteral("let g = {|one;;\ntwo|};;"), QStringLiteral("val g : string = \"one;;\\ntwo\"")},
        {QStringLiteral("let h = \"{|\" ^ \"|}\";;"), QStringLiteral("val h : string = \"{||}\"")},
    };
    TWOutputView view;
    view.resize(600, 400);
    view.show();
    // This mode echoes no phrases, so the searches below can only match what the toplevel
    // answered.
    view.setOutputMode(SHORTOUTPUT);
    TWTaskHandler handler(&view);
    QString text;
    for (const Answer& a : table)
        text += a.phrase + QLatin1Char('\n');
    handler.addCommands(text);
    // A ;; inside a quoted string taken for an end would give more commands than rows, and the run
    // would mean nothing.
    ASSERT_EQ(handler.commandArray().size(), qsizetype(std::size(table)));
    handler.startWithPath(QStringLiteral("Contents/Resources/rodidadideve"), twtest::systemEnvironment(), 1);
    // Both conditions are needed, as the last answer can arrive before the prompt that follows it.
    const QString last = table[std::size(table) - 1].answer;
    const bool answered = twtest::waitUntil([&] { return view.rawText().contains(last) && handler.promptShown(); },
                                            std::chrono::seconds(30));
    const QString transcript = view.rawText();
    // A QPointer becomes null when its object is destroyed, which is how the wait below sees that
    // the process is gone. The fatal check comes after this cleanup, so a run without answers
    // still ends its child.
    QPointer<QProcess> child = handler.task();
    handler.invalidate();
    EXPECT_TRUE(twtest::waitUntil([&] { return child.isNull(); }));
    ASSERT_TRUE(answered) << transcript.toStdString();
    qsizetype at = 0;
    for (const Answer& a : table) {
        // Searching on from the previous match makes the order of the answers count. A missing
        // answer leaves the position alone, so the later ones are still checked.
        const qsizetype found = transcript.indexOf(a.answer, at);
        EXPECT_GE(found, 0) << a.phrase.toStdString() << "\n" << transcript.toStdString();
        if (found >= 0)
            at = found;
    }
    EXPECT_FALSE(transcript.contains(QStringLiteral("Error"))) << transcript.toStdString();
}

} // namespace
