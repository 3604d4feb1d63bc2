// The document and its file: opening never marks it edited, Revert goes back
// to the text as opened, and an encoding picked in a save panel that is then
// cancelled changes nothing.

#include "document_fixture.h"

#include <QComboBox>
#include <QTextCursor>

namespace {

using DocumentSafety = DocumentTest;

void type(TWDocument* d, const QString& text)
{
    QTextCursor end(d->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

TEST_F(DocumentSafety, OpeningNeverMarksTheDocumentEdited)
{
    controller.setAutosaveDelay(20);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\n"), QByteArray("let x = 1;;\r\n")}) {
        SCOPED_TRACE(bytes.toStdString());
        const QString p = file(QStringLiteral("e.ml"), bytes);
        TWDocument* d = open(p);
        ASSERT_TRUE(d);
        twtest::waitUntil([] { return false; }, std::chrono::milliseconds(60));
        EXPECT_FALSE(d->isDocumentEdited());
        EXPECT_FALSE(d->window()->isWindowModified());
        // Reverting (reading again into the open window) is no edit either.
        EXPECT_TRUE(d->revertNow());
        EXPECT_FALSE(d->isDocumentEdited());
        controller.closeAllDocuments();
        EXPECT_EQ(contents(p), bytes);
    }
}

TEST_F(DocumentSafety, RevertAfterAnAutosaveRestoresTheTextAsOpened)
{
    const QString p = file(QStringLiteral("r.ml"), "let a = \"caf\xC3\xA9\";;\n");
    TWDocument* d = open(p);
    controller.setAutosaveDelay(20);
    type(d, QStringLiteral("let b = 2;;\n"));
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->isDocumentEdited(); }));
    ASSERT_EQ(contents(p), QByteArray("let a = \"caf\xC3\xA9\";;\nlet b = 2;;\n"));

    dialogs.queueRevert(true);
    d->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.contains(QStringLiteral("revert")); }));
    ASSERT_TRUE(twtest::waitUntil([&] { return d->inputView()->rawText() == QString::fromUtf8("let a = \"caf\xC3\xA9\";;\n"); }));
    EXPECT_EQ(contents(p), QByteArray("let a = \"caf\xC3\xA9\";;\n"));
    EXPECT_FALSE(d->isDocumentEdited());
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    // The autosaved edits are an earlier version now.
    const auto kept = controller.versions().versions(p);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(*controller.versions().bytes(kept.first()), QByteArray("let a = \"caf\xC3\xA9\";;\nlet b = 2;;\n"));
}

TEST_F(DocumentSafety, AfterASaveAsRevertGoesBackToTheTextAsSavedThen)
{
    // A file a document got by Save As was never opened: the text written
    // then is what Revert goes back to, as if it had been opened from there.
    for (bool untitled : {true, false}) {
        SCOPED_TRACE(untitled ? "untitled" : "opened elsewhere");
        const QString target = dir.filePath(untitled ? QStringLiteral("new.ml") : QStringLiteral("copy.ml"));
        TWDocument* d = untitled ? newDocument() : open(file(QStringLiteral("orig.ml"), "let o = 0;;\n"));
        type(d, QStringLiteral("let a = 1;;\n"));
        ASSERT_TRUE(saveAs(d, target));
        const QByteArray saved = contents(target);
        const QString savedText = d->inputView()->rawText();

        controller.setAutosaveDelay(20);
        type(d, QStringLiteral("let b = 2;;\n"));
        ASSERT_TRUE(twtest::waitUntil([&] { return !d->isDocumentEdited(); }));
        controller.setAutosaveDelay(60000);
        const QByteArray autosaved = contents(target);
        ASSERT_NE(autosaved, saved);

        dialogs.asked.clear();
        dialogs.queueRevert(true);
        d->revertToSaved(nullptr);
        ASSERT_TRUE(twtest::waitUntil([&] { return d->inputView()->rawText() == savedText; }));
        EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("revert")});
        EXPECT_EQ(contents(target), saved);
        EXPECT_FALSE(d->isDocumentEdited());
        const auto kept = controller.versions().versions(target);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(*controller.versions().bytes(kept.first()), autosaved);
        controller.closeAllDocuments();
    }
}

TEST_F(DocumentSafety, RevertWithNothingToGoBackToChangesNothing)
{
    // The file holds the text as opened (or as saved by a Save As) and the
    // window holds it unedited: no question, no new read, the caret stays.
    for (bool untitled : {true, false}) {
        SCOPED_TRACE(untitled ? "saved as" : "opened");
        TWDocument* d = nullptr;
        if (untitled) {
            d = newDocument();
            type(d, QStringLiteral("let a = 1;;\nlet b = 2;;\n"));
            ASSERT_TRUE(saveAs(d, dir.filePath(QStringLiteral("n.ml"))));
        } else {
            d = open(file(QStringLiteral("o.ml"), "let a = 1;;\nlet b = 2;;\n"));
        }
        QTextCursor caret = d->inputView()->textCursor();
        caret.setPosition(15);
        d->inputView()->setTextCursor(caret);
        const QStringList before = dialogs.asked;
        d->revertToSaved(nullptr);
        twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(dialogs.asked, before);
        EXPECT_EQ(d->inputView()->textCursor().position(), 15);
        EXPECT_FALSE(d->isDocumentEdited());
        controller.closeAllDocuments();
    }
}

TEST_F(DocumentSafety, ACancelledSaveAsKeepsTheEncoding)
{
    const QString p = file(QStringLiteral("enc.ml"), "let a = 1;;\n");
    setSetting(VRNPreferredEncodingKey, QStringLiteral("utf-8"));
    TWDocument* d = open(p);
    ASSERT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    const auto pickWin = [](tw::SavePanel& panel) {
        auto* popUp = qobject_cast<QComboBox*>(panel.accessoryView.data());
        ASSERT_TRUE(popUp);
        popUp->setCurrentIndex(popUp->findText(QStringLiteral("win")));
        emit popUp->activated(popUp->currentIndex());
    };
    // Cancelled in the panel, and cancelled at the question that follows it.
    EXPECT_FALSE(saveAs(d, QString(), pickWin));
    EXPECT_EQ(d->docEncoding(), tw::TextEncoding::UTF8);
    type(d, QString::fromUtf8("let \xCE\xBB = 2;;\n"));  // lambda: not in Windows-1252
    dialogs.queueLossySave(false);
    EXPECT_FALSE(saveAs(d, dir.filePath(QStringLiteral("other.ml")), pickWin));
    EXPECT_EQ(d->docEncoding(), tw::TextEncoding::UTF8);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other.ml"))));

    // The next autosave writes UTF-8 with LF line ends, and the pop-up shows
    // the document's encoding at the next panel.
    EXPECT_TRUE(d->autosave());
    EXPECT_EQ(contents(p), QByteArray("let a = 1;;\nlet \xCE\xBB = 2;;\n"));
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    saveAs(d, QString());
    EXPECT_EQ(dialogs.lastEncodingShown, QStringLiteral("utf-8"));

    // A Save As that writes makes the picked encoding the document's.
    type(d, QStringLiteral("(* x *)\n"));
    dialogs.queueLossySave(true);
    const QString target = dir.filePath(QStringLiteral("win.ml"));
    ASSERT_TRUE(saveAs(d, target, pickWin));
    EXPECT_EQ(d->docEncoding(), tw::TextEncoding::WindowsLatin1);
    EXPECT_EQ(contents(target), QByteArray("let a = 1;;\r\nlet ? = 2;;\r\n(* x *)\r\n"));
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("win"));
}

} // namespace

TEST_F(DocumentSafety, EndingWhileASaveAsPanelIsUpWritesInTheDocumentsEncoding)
{
    // An encoding picked in a panel that is never finished is no save: the
    // file is written as it was, not converted behind the user's back.
    const QString p = file(QStringLiteral("up.ml"), "let a = 1;;\n");
    TWDocument* d = open(p);
    type(d, QStringLiteral("let b = 2;;\n"));
    dialogs.holdAnswers = true;
    dialogs.queueSave(dir.filePath(QStringLiteral("never.ml")), [](tw::SavePanel& panel) {
        auto* popUp = qobject_cast<QComboBox*>(panel.accessoryView.data());
        ASSERT_TRUE(popUp);
        popUp->setCurrentIndex(popUp->findText(QStringLiteral("win")));
        emit popUp->activated(popUp->currentIndex());
    });
    d->save(tw::Document::SaveOperation::SaveAs, {});
    ASSERT_EQ(dialogs.heldCount(), 1);
    int quits = 0;
    controller.setQuitHandler([&] { ++quits; });
    controller.terminateWithoutQuestions();
    controller.setQuitHandler({});
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(contents(p), QByteArray("let a = 1;;\nlet b = 2;;\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("never.ml"))));
    dialogs.holdAnswers = false;
    dialogs.releaseHeld();
}
