// Send on a document with the real toplevel: it starts the toplevel when
// none runs, queues finished phrases and steps the caret, writes input-buffer
// text at once, and does nothing while the pane is marked disabled.

#include "document_fixture.h"
#include "document_toplevel_support.h"

#include <QTextCursor>

using namespace toptest;

namespace {

class DocumentSend : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        setSetting(VRNToplevelKey, 1);
    }

    void TearDown() override
    {
        DocumentTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void select(TWDocument* d, qint64 anchor, qint64 caret)
    {
        QTextCursor c = d->inputView()->textCursor();
        c.setPosition(int(anchor));
        c.setPosition(int(caret), QTextCursor::KeepAnchor);
        d->inputView()->setTextCursor(c);
    }

    static qint64 caret(TWDocument* d) { return d->inputView()->textCursor().position(); }

    static bool answered(TWDocument* d, const QString& what)
    {
        return twtest::waitUntil([&] { return d->outputView()->rawText().contains(what); });
    }
};

} // namespace

TEST_F(DocumentSend, StartsTheToplevelThenQueuesAndStepsThroughThePhrases)
{
    TWDocument* d = newDocument();
    // Lines of 16 and 11 characters, each ending with ";;".
    d->inputView()->setPlainText(QStringLiteral("let x = 40 + 2;;\nlet y = x;;\n"));
    select(d, 0, 0);
    ASSERT_FALSE(d->taskHandler()->isRunning());

    d->sendCommand(nullptr);
    EXPECT_TRUE(d->taskHandler()->isRunning());
    EXPECT_EQ(d->interruptButton()->isEnabled(), true);
    ASSERT_EQ(d->taskHandler()->commandArray().size(), 1);
    EXPECT_TRUE(d->taskHandler()->commandArray()[0].contains(QLatin1String("let x = 40 + 2;;")));
    EXPECT_EQ(caret(d), 17);
    EXPECT_FALSE(d->inputView()->disabled());
    EXPECT_TRUE(answered(d, QStringLiteral("val x : int = 42"))) << d->outputView()->rawText().toStdString();

    // The last finished phrase: queued, the caret stays, the pane is marked.
    d->sendCommand(nullptr);
    ASSERT_EQ(d->taskHandler()->commandArray().size(), 2);
    EXPECT_EQ(caret(d), 17);
    EXPECT_TRUE(d->inputView()->disabled());
    EXPECT_TRUE(answered(d, QStringLiteral("val y : int = 42"))) << d->outputView()->rawText().toStdString();

    // Repeated presses queue nothing until the caret moves.
    d->sendCommand(nullptr);
    d->sendCommand(nullptr);
    EXPECT_EQ(d->taskHandler()->commandArray().size(), 2);
    select(d, 20, 20);
    EXPECT_FALSE(d->inputView()->disabled());
    d->sendCommand(nullptr);
    EXPECT_EQ(d->taskHandler()->commandArray().size(), 3);
}

TEST_F(DocumentSend, InputBufferTextIsWrittenAtOnce)
{
    TWDocument* d = newDocument();
    const QString text = QStringLiteral("let y = 5;;\n(* print_int (y + 37);; *)");
    d->inputView()->setPlainText(text);
    select(d, 0, 0);
    d->sendCommand(nullptr);
    ASSERT_TRUE(answered(d, QStringLiteral("val y : int = 5"))) << d->outputView()->rawText().toStdString();
    // The caret would land in the input buffer: it stays, the pane is marked.
    EXPECT_TRUE(d->inputView()->disabled());
    EXPECT_EQ(caret(d), 0);

    // A selection inside the comment of the input buffer: only that is
    // written, bypassing the queue.
    const qint64 from = text.indexOf(QLatin1String("print_int"));
    const qint64 to = text.indexOf(QLatin1String(";;")  , from) + 2;
    select(d, from, to);
    ASSERT_TRUE(d->inputView()->inBuffer());
    d->sendCommand(nullptr);
    EXPECT_EQ(d->taskHandler()->commandArray().size(), 1);
    EXPECT_EQ(d->inputView()->textCursor().selectionStart(), from);
    EXPECT_EQ(d->inputView()->textCursor().selectionEnd(), to);
    EXPECT_TRUE(answered(d, QStringLiteral("42- : unit = ()"))) << d->outputView()->rawText().toStdString();
}

TEST_F(DocumentSend, AnEmptyPaneStartsTheToplevelAndWritesNothing)
{
    TWDocument* d = newDocument();
    d->sendCommand(nullptr);
    EXPECT_TRUE(d->taskHandler()->isRunning());
    EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
    ASSERT_TRUE(promptShown(d));
    // Only the banner and the prompt: no answer to anything.
    EXPECT_FALSE(d->outputView()->rawText().contains(QLatin1String("Error")));
    EXPECT_TRUE(d->outputView()->rawText().trimmed().endsWith(QLatin1Char('#')));
}

TEST_F(DocumentSend, NothingWhileThePaneIsMarkedDisabled)
{
    TWDocument* d = newDocument();
    d->inputView()->setPlainText(QStringLiteral("let a = 1;;\n"));
    select(d, 0, 0);
    d->inputView()->setDisabledMark(true);
    d->sendCommand(nullptr);
    EXPECT_FALSE(d->taskHandler()->isRunning());
    EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
    EXPECT_EQ(caret(d), 0);
}
