// The fonts window: its lists follow the document in front, and a choice
// changes that document's one pane.

#include "app_fixture.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QWindow>
#include <QListWidget>

namespace {

// Made-up names, so the tests do not depend on the fonts installed. A font's place here is the row
// expected in both lists.
const QStringList kFonts = {QStringLiteral("Mono A"), QStringLiteral("Mono B"), QStringLiteral("Mono C")};

class FontWindow : public AppTest {
protected:
    // Writes the fonts into the document's dictionary only. The panes are not told, so a pane's
    // own font can differ from the dictionary until a choice is made in the window.
    TWDocument* documentWithFonts(const QString& input, const QString& output)
    {
        TWDocument* d = newDocument();
        d->docDictionary().insert(VRNInputFontKey, input);
        d->docDictionary().insert(VRNOutputFontKey, output);
        return d;
    }
    int inputRow() const { return selectedRow(app->inputFontTable()); }
    int outputRow() const { return selectedRow(app->outputFontTable()); }
    static int selectedRow(QListWidget* t)
    {
        // Asks for the selection rather than the current row, since a list widget can have a
        // current row that is not selected. The result is -1 when nothing is selected.
        const auto items = t->selectedItems();
        return items.isEmpty() ? -1 : t->row(items.first());
    }
};

TEST_F(FontWindow, ListsHoldTheFixedPitchFontsOnly)
{
    app->createFontList();
    ASSERT_FALSE(app->fontArray().isEmpty());
    for (const QString& f : app->fontArray())
        EXPECT_TRUE(QFontDatabase::isFixedPitch(f)) << f.toStdString();
    EXPECT_EQ(app->inputFontTable()->count(), app->fontArray().size());
    EXPECT_EQ(app->outputFontTable()->count(), app->fontArray().size());
    // The tag tells the two lists apart: zero for input, anything else for output.
    EXPECT_EQ(app->inputFontTable()->property("tag").toInt(), 0);
    EXPECT_NE(app->outputFontTable()->property("tag").toInt(), 0);
    // The factory font is one of them, selected at start.
    TWAppController fresh;
    // indexOf gives -1 for an absent font, and so does selectedRow without a selection. The two
    // could agree on -1, which is why the next check asks for a real row.
    EXPECT_EQ(selectedRow(fresh.inputFontTable()),
              int(fresh.fontArray().indexOf(readString(defaultsDictionary, VRNInputFontKey))));
    EXPECT_GE(selectedRow(fresh.inputFontTable()), 0);
}

TEST_F(FontWindow, ListsFollowTheDocumentInFront)
{
    app->setFontArray(kFonts);
    TWDocument* a = documentWithFonts(QStringLiteral("Mono A"), QStringLiteral("Mono B"));
    TWDocument* b = documentWithFonts(QStringLiteral("Mono C"), QStringLiteral("Mono A"));
    TWDocument* missing = documentWithFonts(QStringLiteral("No Such Mono"), QStringLiteral("Mono C"));

    // Called directly, without activating the window, so this test does not depend on the window
    // system. Mono A is row 0 and Mono B row 1.
    app->mainWindowHasChanged(a->window());
    EXPECT_EQ(inputRow(), 0);
    EXPECT_EQ(outputRow(), 1);
    app->mainWindowHasChanged(b->window());
    EXPECT_EQ(inputRow(), 2);
    EXPECT_EQ(outputRow(), 0);
    // The font not in the list shows no selection; the other list follows.
    app->mainWindowHasChanged(missing->window());
    EXPECT_EQ(inputRow(), -1);
    EXPECT_EQ(outputRow(), 2);
    // Windows of no document change nothing.
    app->showPreferencePanel(nullptr);  // loads the current document's fonts
    // Puts the lists back on the first document, at rows 0 and 1. The three calls after it must
    // leave exactly these rows.
    app->mainWindowHasChanged(a->window());
    app->mainWindowHasChanged(app->fontWindow());
    app->mainWindowHasChanged(app->preferenceController()->window());
    app->mainWindowHasChanged(nullptr);
    EXPECT_EQ(inputRow(), 0);
    EXPECT_EQ(outputRow(), 1);
    // Showing the window changes no selection either.
    app->showFontWindow(nullptr);
    EXPECT_EQ(inputRow(), 0);
    EXPECT_TRUE(app->fontWindow()->isVisible());
}

// With real activation: the window brought to the front moves the lists.
TEST_F(FontWindow, ActivatingADocumentWindowMovesTheSelection)
{
    app->setFontArray(kFonts);
    TWDocument* a = documentWithFonts(QStringLiteral("Mono A"), QStringLiteral("Mono A"));
    TWDocument* b = documentWithFonts(QStringLiteral("Mono B"), QStringLiteral("Mono C"));
    // Going back to the first document shows that the lists move in both directions, and not just
    // when a window is activated for the first time.
    for (TWDocument* d : {a, b, a}) {
        d->window()->activateWindow();
        // The window system grants focus later, in its own time, so both the focus and the lists
        // that follow it are waited for.
        ASSERT_TRUE(twtest::waitUntil([&] { return QGuiApplication::focusWindow() == d->window()->windowHandle(); }));
        ASSERT_TRUE(twtest::waitUntil([&] { return inputRow() == (d == a ? 0 : 1); }));
        EXPECT_EQ(outputRow(), d == a ? 0 : 2);
    }
}

TEST_F(FontWindow, AChoiceChangesOnlyTheFrontDocumentsPane)
{
    app->setFontArray(kFonts);
    TWDocument* back = documentWithFonts(QStringLiteral("Mono A"), QStringLiteral("Mono A"));
    // The document made last is the current one, which the assertion below confirms before the
    // test relies on it.
    TWDocument* front = documentWithFonts(QStringLiteral("Mono A"), QStringLiteral("Mono A"));
    ASSERT_EQ(controller.currentDocument(), front);
    // Read from the pane and not assumed to be Mono A, because documentWithFonts changed only the
    // dictionary.
    const QString inputFont = front->inputView()->fontName();
    app->outputFontTable()->setCurrentRow(1);  // as the user's click
    EXPECT_EQ(front->outputView()->fontName(), QStringLiteral("Mono B"));
    EXPECT_EQ(front->docDictionary().value(VRNOutputFontKey), QVariant(QStringLiteral("Mono B")));
    EXPECT_EQ(front->inputView()->fontName(), inputFont);
    EXPECT_EQ(front->docDictionary().value(VRNInputFontKey), QVariant(QStringLiteral("Mono A")));
    EXPECT_EQ(back->docDictionary().value(VRNOutputFontKey), QVariant(QStringLiteral("Mono A")));
    EXPECT_NE(back->outputView()->fontName(), QStringLiteral("Mono B"));
    // A font choice is no edit of the text: it neither marks the document as changed nor adds an
    // undo step.
    EXPECT_FALSE(front->isDocumentEdited());
    EXPECT_FALSE(front->inputView()->document()->isUndoAvailable());

    // The same for the other list, where row 2 is Mono C.
    app->inputFontTable()->setCurrentRow(2);
    EXPECT_EQ(front->inputView()->fontName(), QStringLiteral("Mono C"));
    EXPECT_EQ(front->docDictionary().value(VRNInputFontKey), QVariant(QStringLiteral("Mono C")));
    // Nothing reaches the stored settings.
    EXPECT_NE(stored(VRNInputFontKey), QVariant(QStringLiteral("Mono C")));
}

TEST_F(FontWindow, NoDocumentNoFontsNothingChanges)
{
    app->setFontArray(kFonts);
    app->inputFontTable()->setCurrentRow(1);  // no document: stays selected, reaches nobody
    EXPECT_EQ(inputRow(), 1);
    app->setFontArray({});
    EXPECT_EQ(app->inputFontTable()->count(), 0);
    TWDocument* d = documentWithFonts(QStringLiteral("Mono A"), QStringLiteral("Mono A"));
    // With empty lists the document's font cannot be found, so nothing is selected. Losing the
    // selection must not be written back as a choice: the dictionary keeps Mono A.
    app->mainWindowHasChanged(d->window());
    EXPECT_EQ(inputRow(), -1);
    EXPECT_EQ(d->docDictionary().value(VRNInputFontKey), QVariant(QStringLiteral("Mono A")));
}

} // namespace
