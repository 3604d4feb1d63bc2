// End to end: a file included into a document whose real OCaml toplevel
// runs is answered phrase by phrase, while the unfinished phrase the user
// had typed at the end of the pane is neither sent nor joined to the file.

#include "document_fixture.h"
#include "document_toplevel_support.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

using namespace toptest;

using DocumentIncludeEndToEnd = DocumentTest;

TEST_F(DocumentIncludeEndToEnd, BothPhrasesAnsweredNothingTypedSentAndOneUndoTakesTheTextBack)
{
    setSetting(VRNToplevelKey, 1);
    setSetting(VRNStartToplevelKey, true);
    TWDocument* d = newDocument();
    d->window()->show();
    ASSERT_TRUE(promptShown(d)) << d->outputView()->rawText().toStdString();
    TWInputView* pane = d->inputView();
    pane->setFocus();
    QTest::keyClicks(pane, QStringLiteral("let typed = 1"));
    const QString typed = pane->rawText();

    const QString path = file(QStringLiteral("two.ml"), "let included = 20 + 1;;\nlet twice = included * 2;;\n");
    dialogs.queueOpen({path});
    d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Include file"))->trigger();

    ASSERT_TRUE(twtest::waitUntil([&] {
        const QString out = d->outputView()->rawText();
        return out.contains(QLatin1String("val included : int = 21")) && out.contains(QLatin1String("val twice : int = 42"));
    })) << d->outputView()->rawText().toStdString();
    EXPECT_FALSE(d->outputView()->rawText().contains(QLatin1String("typed"))) << d->outputView()->rawText().toStdString();
    EXPECT_FALSE(d->outputView()->rawText().contains(QLatin1String("Error")));
    EXPECT_EQ(pane->rawText(), typed + QStringLiteral("\nlet included = 20 + 1;;\nlet twice = included * 2;;\n"));

    d->validateMenus();
    QAction* undo = d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Undo"));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Include"));
    undo->trigger();
    EXPECT_EQ(pane->rawText(), typed);
}
