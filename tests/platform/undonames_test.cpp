/*
 * Checks that the undo and redo titles stay in step with the undo stack QTextDocument keeps
 * itself. typeAtEnd makes insertions that the document may merge with the step before, while
 * replaceAll makes a step of its own. A name is given after the edit, to the step then on top, and
 * undo and redo go through UndoNames.
 */
#include "platform/undonames.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Inserting over a selection removes and inserts as one step, so a single undo brings the former
// text back.
void replaceAll(QTextDocument& doc, const QString& text)
{
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    c.insertText(text);
}

void typeAtEnd(QTextDocument& doc, const QString& text)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

TEST(UndoNames, NamedStepTitlesUndoAndRedo)
{
    QTextDocument doc;
    tw::UndoNames names(&doc);
    typeAtEnd(doc, QStringLiteral("let x"));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo"));

    replaceAll(doc, QStringLiteral("let x ="));
    names.nameLastEdit(QStringLiteral("Indent"));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo Indent"));

    names.undo();
    EXPECT_EQ(doc.toRawText(), QStringLiteral("let x"));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(names.redoTitle(), QStringLiteral("Redo Indent"));

    names.redo();
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo Indent"));
}

TEST(UndoNames, NewEditDropsTheRedoneName)
{
    QTextDocument doc;
    tw::UndoNames names(&doc);
    typeAtEnd(doc, QStringLiteral("a"));
    // Typing "a" was step 1, so this is step 2 and gets the name. Undo goes back to step 1 and "c"
    // becomes the new step 2, which must not inherit "Include".
    replaceAll(doc, QStringLiteral("b"));
    names.nameLastEdit(QStringLiteral("Include"));
    names.undo();
    // A different, unnamed edit now takes the same step number.
    replaceAll(doc, QStringLiteral("c"));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(names.redoTitle(), QStringLiteral("Redo"));
}

TEST(UndoNames, FollowsTheDocumentsOwnMerging)
{
    // QTextDocument merges adjacent typing into the previous step, even into
    // a named one: the title must describe what Undo will really take back.
    QTextDocument doc;
    tw::UndoNames names(&doc);
    // The three letters merge into step 1, the replacement is step 2, and the space typed later
    // joins step 2. The first undo therefore goes from "let x " to "let", and the second empties
    // the document.
    for (const char* ch : {"l", "e", "t"})
        typeAtEnd(doc, QString::fromLatin1(ch));
    replaceAll(doc, QStringLiteral("let x"));
    names.nameLastEdit(QStringLiteral("Indent"));
    typeAtEnd(doc, QStringLiteral(" "));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo Indent"));
    names.undo();
    EXPECT_EQ(doc.toRawText(), QStringLiteral("let"));
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(names.redoTitle(), QStringLiteral("Redo Indent"));
    names.undo();
    EXPECT_EQ(doc.toRawText(), QString());
    EXPECT_EQ(names.undoTitle(), QStringLiteral("Undo"));
}

} // namespace
