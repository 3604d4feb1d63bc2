// The Indent command on a real document window: which stretch it takes,
// tabs against spaces, refusal of a text that does not parse, one undo step
// named "Indent".

#include "document_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTextCursor>

namespace {

class IndentCommandTest : public DocumentTest {
protected:
    TWDocument* documentWith(const QString& text, int caret)
    {
        TWDocument* d = newDocument();
        TWInputView* pane = d->inputView();
        // The text goes in through a cursor because setPlainText would clear the undo history, and
        // the undo tests need a step below the indent. The caret counts characters from 0, and it
        // reaches the pane only with setTextCursor, since the cursor is a separate object.
        QTextCursor c(pane->document());
        c.insertText(text);
        c.setPosition(caret);
        pane->setTextCursor(c);
        return d;
    }

    static QString text(TWDocument* d) { return d->inputView()->rawText(); }

    static QString undoTitle(TWDocument* d)
    {
        QAction* undo = d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Undo"));
        // A missing item gives a text that matches no expected title, so the test fails with a
        // readable message and does not crash.
        return undo ? undo->text() : QStringLiteral("<no Undo item>");
    }
};

// Two finished phrases and an unfinished third, all without indentation, so that any stretch that
// was indented can be told from the rest.
const QString kTwoPhrases = QStringLiteral("let x =\n1 in\nx;;\nlet y =\n2 in\ny;;\nlet z =\n3 in\nz");

TEST_F(IndentCommandTest, CaretInTheBufferIndentsOnlyTheBuffer)
{
    setSetting(VRNToplevelKey, 0);
    setSetting(VRNTabKey, 0);
    setSetting(VRNSpaceCountKey, 4);
    TWDocument* d = documentWith(kTwoPhrases, 0);
    // The end lies after the last ";;", in the unfinished text that the pane calls its buffer.
    // Both finished phrases must come out unchanged.
    d->inputView()->moveCursor(QTextCursor::End);
    ASSERT_TRUE(d->inputView()->inBuffer());
    d->indent(nullptr);
    EXPECT_EQ(text(d), QStringLiteral("let x =\n1 in\nx;;\nlet y =\n2 in\ny;;\nlet z =\n    3 in\n    z"));
}

TEST_F(IndentCommandTest, CaretInAPhraseIndentsOnlyThatPhrase)
{
    setSetting(VRNToplevelKey, 0);
    setSetting(VRNTabKey, 0);
    setSetting(VRNSpaceCountKey, 4);
    // The first phrase and its line break take 17 characters, so 20 is just after the word "let"
    // of the second.
    TWDocument* d = documentWith(kTwoPhrases, 20);  // inside "let y"
    ASSERT_FALSE(d->inputView()->inBuffer());
    d->indent(nullptr);
    EXPECT_EQ(text(d), QStringLiteral("let x =\n1 in\nx;;\nlet y =\n    2 in\n    y;;\nlet z =\n3 in\nz"));
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo Indent"));
}

TEST_F(IndentCommandTest, TabsOrSpaces)
{
    struct Row {
        int tabKey;
        int spaceCount;
        const char* expected;
    };
    // Tab keys 1 and 2 give one tab per level whatever the space count says; with 0 the count
    // decides, 4 or 2 spaces.
    const Row rows[] = {
        {2, 4, "let x =\n\t1 in\n\tx;;"},
        {1, 2, "let x =\n\t1 in\n\tx;;"},
        {0, 4, "let x =\n    1 in\n    x;;"},
        {0, 2, "let x =\n  1 in\n  x;;"},
    };
    setSetting(VRNToplevelKey, 1);
    for (const Row& r : rows) {
        setSetting(VRNTabKey, r.tabKey);
        setSetting(VRNSpaceCountKey, r.spaceCount);
        TWDocument* d = documentWith(QStringLiteral("let x =\n1 in\nx;;"), 2);
        d->indent(nullptr);
        EXPECT_EQ(text(d), QString::fromUtf8(r.expected)) << r.tabKey << " " << r.spaceCount;
        // The settings differ from row to row, so each row gets a document made after they were
        // written and no earlier one stays open.
        controller.closeAllDocuments();
    }
}

TEST_F(IndentCommandTest, CamlLightIndenterForCamlLightKinds)
{
    // "where" is a Caml Light construct; the OCaml indenter refuses it.
    setSetting(VRNToplevelKey, 3);
    setSetting(VRNTabKey, 0);
    setSetting(VRNSpaceCountKey, 2);
    // No toplevel is started, so the indenter has to be chosen by the kind and not by a running
    // process.
    setSetting(VRNStartToplevelKey, false);
    TWDocument* d = documentWith(QStringLiteral("let f x = y where y = x+1;;"), 3);
    d->indent(nullptr);
    // The blanks put around "+" are the proof that the text was parsed and rewritten. Had it been
    // refused, it would have come back as "x+1".
    EXPECT_EQ(text(d), QStringLiteral("let f x = y where y = x + 1;;"));
}

TEST_F(IndentCommandTest, ATextThatDoesNotParseIsLeftAlone)
{
    setSetting(VRNToplevelKey, 0);
    TWDocument* d = documentWith(QStringLiteral("let x = (1 +\n2;;"), 3);
    QTextDocument* doc = d->inputView()->document();
    // The bracket is never closed. Steps and title are noted before the command, because an edit
    // that replaced the text by itself would leave the text equal but add an undo step.
    const int steps = doc->availableUndoSteps();
    const QString title = undoTitle(d);
    d->indent(nullptr);
    EXPECT_EQ(text(d), QStringLiteral("let x = (1 +\n2;;"));
    EXPECT_EQ(doc->availableUndoSteps(), steps);
    EXPECT_EQ(undoTitle(d), title);
}

TEST_F(IndentCommandTest, TheStatusStripSaysWhenTheTextIsLeftAlone)
{
    const QString note = QStringLiteral("Indent: this text does not parse; left as it is");
    setSetting(VRNToplevelKey, 0);
    TWDocument* d = documentWith(QStringLiteral("let x = (1 +\n2;;"), 3);
    QLabel* strip = d->inputView()->cursorPosition();
    ASSERT_NE(strip, nullptr);
    d->indent(nullptr);
    EXPECT_TRUE(strip->text().endsWith(note)) << strip->text().toStdString();
    // A caret move keeps the note; the next edit takes it away.
    d->inputView()->moveCursor(QTextCursor::End);
    EXPECT_TRUE(strip->text().endsWith(note));
    // The new row number shows that the strip was written again after the caret moved, so the note
    // was kept through an update and is not just a stale text.
    EXPECT_TRUE(strip->text().contains(QStringLiteral("Row: 2")));
    d->inputView()->textCursor().insertText(QStringLiteral(" "));
    EXPECT_FALSE(strip->text().contains(note)) << strip->text().toStdString();
    EXPECT_TRUE(strip->text().contains(QStringLiteral("Row: 2")));

    // A text that indents shows no note.
    TWDocument* e = documentWith(QStringLiteral("let x =\n1;;"), 3);
    e->indent(nullptr);
    EXPECT_FALSE(e->inputView()->cursorPosition()->text().contains(note));
    // This test sets no tab key, so the tab here comes from the settings as the fixture leaves
    // them.
    EXPECT_EQ(text(e), QStringLiteral("let x =\n\t1;;"));
}

TEST_F(IndentCommandTest, OneUndoRestoresTheRange)
{
    setSetting(VRNToplevelKey, 0);
    setSetting(VRNTabKey, 0);
    setSetting(VRNSpaceCountKey, 2);
    // The surplus blanks lie within lines as well as before them: "let  x", "x ;" and "( )".
    // Indenting changes all three lines, and one undo has to bring back every one of these blanks.
    const QString original = QStringLiteral("let  x =\n      1 in\nprint_int x ; print_newline ( );;");
    TWDocument* d = documentWith(original, 4);
    d->indent(nullptr);
    EXPECT_EQ(text(d), QStringLiteral("let x =\n  1 in\n  print_int x; print_newline ();;"));
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo Indent"));
    d->undo(nullptr);
    EXPECT_EQ(text(d), original);
    // What is left on the undo stack is the insertion made by documentWith, which has no name.
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo"));
    d->redo(nullptr);
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo Indent"));
}

} // namespace
