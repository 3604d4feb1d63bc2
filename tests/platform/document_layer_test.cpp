// The document layer: the controller's commands, saving through the panel,
// autosave in place, the close and quit questions, revert and versions.

#include "platform/document.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"
#include "platform/scripteddialogservice.h"
#include "platform/versionstore.h"
#include "platform/document_controller_fixture.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document whose text is a string; characters above U+00FF cannot be
// written (a stand-in for an 8-bit encoding).
class PlainDocument : public tw::Document {
public:
    QString text;
    // Counts only reads that succeed: a file that cannot be opened or that starts with BAD leaves
    // it alone. Tests use it to tell a document brought back from one read a second time.
    int reads = 0;
    // While set, data() answers with ok false and no bytes, which lets a test make a save fail
    // before there is anything to write.
    bool failConversion = false;

    // The text is replaced only after both checks have passed, so a failed read leaves the old
    // text in place; the revert test depends on that. Latin-1 gives every byte a character and so
    // can never fail to decode, which is why the prefix BAD plays the undecodable file.
    bool read(const QString& path, const QString&, QString* error) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return false;
        }
        const QByteArray bytes = f.readAll();
        if (bytes.startsWith("BAD")) {
            *error = QStringLiteral("undecodable");
            return false;
        }
        text = QString::fromLatin1(bytes);
        ++reads;
        return true;
    }

    // Lossy and failed are separate results: a lossy conversion still delivers bytes and leaves ok
    // alone, so the caller can ask and then write them, while a failed one has only a message to
    // show.
    tw::DocumentData data(const QString&) override
    {
        tw::DocumentData d;
        if (failConversion) {
            d.ok = false;
            d.errorMessage = QStringLiteral("no bytes");
            return d;
        }
        // One character that does not fit is enough. The lambda used below is 0x3BB, above 0xFF,
        // so it marks the whole text as lossy; U+00FF itself still fits.
        for (QChar c : text)
            d.lossy = d.lossy || c.unicode() > 0xFF;
        d.bytes = text.toLatin1();
        d.encodingName = QStringLiteral("unix");
        return d;
    }

    // Stands in for typing. The text goes in first, so whatever the two calls below set off
    // already finds the new text.
    void edit(const QString& t)
    {
        text = t;
        setDocumentEdited(true);
        noteChange();
    }
};

using twtest::contents;
using twtest::write;

// The base fixture brings the controller, the temporary folder, the scripted dialogs and the count
// of quits. Answers are queued before the call that will need them; dialogs.asked then records the
// kinds of question in the order they came up, and dialogs.errors the failures shown.
class DocumentLayer : public twtest::DocumentControllerTest<PlainDocument, 20> {
protected:
    // True once the document has really been destroyed, false if that has not happened within five
    // seconds. The QPointer turns null by itself on destruction, so the caller must take it while
    // the document is still alive.
    bool gone(QPointer<tw::Document> d)
    {
        // Outside a running event loop deferred deletes wait to be asked for.
        return twtest::waitUntil([&] {
            // A null receiver means the events of all objects; the type limits the call to pending
            // deletes, so other posted events are not delivered by it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return d.isNull();
        }, std::chrono::seconds(5));
    }
};

TEST_F(DocumentLayer, UntitledDocumentsTakeTheLowestFreeNumber)
{
    tw::Document* a = controller.newDocument();
    tw::Document* b = controller.newDocument();
    tw::Document* c = controller.newDocument();
    EXPECT_EQ(a->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(b->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(c->displayName(), QStringLiteral("Untitled 3"));
    EXPECT_TRUE(b->window()->windowTitle().startsWith(QStringLiteral("Untitled 2")));
    // Taken before the close, because b dangles once the delete has run.
    QPointer<tw::Document> gb(b);
    b->performClose();
    ASSERT_TRUE(gone(gb));
    // Untitled and Untitled 3 are still open, so 2 is the lowest number free; counting on from the
    // highest would give 4.
    EXPECT_EQ(controller.newDocument()->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(controller.documents().size(), 3);
}

TEST_F(DocumentLayer, OpeningAFileTwiceBringsBackItsWindow)
{
    const QString p = file(QStringLiteral("a.ml"), "let x = 1;;\n");
    PlainDocument* d = open(p);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text, QStringLiteral("let x = 1;;\n"));
    EXPECT_EQ(d->displayName(), QStringLiteral("a.ml"));
    EXPECT_EQ(d->fileType(), QStringLiteral("ml"));
    EXPECT_TRUE(d->window()->isVisible());
    // The same file by another spelling of its path, and through a link.
    const QString cwd = QDir::currentPath();
    // The bare name resolves only from inside the temporary folder. The old working directory is
    // put back right after, since it belongs to the whole process and other tests would inherit
    // the change.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(open(QStringLiteral("a.ml")), d);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(QFile::link(p, dir.filePath(QStringLiteral("link.ml"))));
    EXPECT_EQ(open(dir.filePath(QStringLiteral("link.ml"))), d);
    EXPECT_EQ(controller.documents().size(), 1);
    // Three calls to open and one read: the later two found the existing document and did not load
    // the file over its text.
    EXPECT_EQ(d->reads, 1);
}

TEST_F(DocumentLayer, CommandLineOpensFilesOrAnUntitledDocument)
{
    const QString good = file(QStringLiteral("good.ml"), "1;;\n");
    const QString bad = file(QStringLiteral("bad.ml"), "BAD bytes");
    // One readable file, one undecodable and one missing: a failure does not stop the rest, so
    // this leaves one document and two errors.
    controller.openCommandLine({good, bad, dir.filePath(QStringLiteral("missing.ml"))});
    ASSERT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(controller.documents().first()->displayName(), QStringLiteral("good.ml"));
    EXPECT_EQ(dialogs.errors.size(), 2);

    controller.closeAllDocuments();
    // The list of errors only grows, so it is emptied to let the next count start from zero.
    dialogs.errors.clear();
    controller.openCommandLine({bad});
    ASSERT_EQ(controller.documents().size(), 1);
    // When none of the named files opens, the user still gets an empty document besides the error.
    EXPECT_TRUE(controller.documents().first()->isUntitled());
    EXPECT_EQ(dialogs.errors.size(), 1);

    controller.closeAllDocuments();
    controller.openCommandLine({});
    ASSERT_EQ(controller.documents().size(), 1);
    EXPECT_TRUE(controller.documents().first()->isUntitled());
}

TEST_F(DocumentLayer, OpenPanelOpensEveryChosenFile)
{
    const QString a = file(QStringLiteral("a.ml"), "a");
    const QString b = file(QStringLiteral("b.oml"), "b");
    dialogs.queueOpen({a, b});
    controller.openDocument();
    // Waits instead of checking at once, so the test holds even if the panel's answer is handled
    // after openDocument() has returned.
    ASSERT_TRUE(twtest::waitUntil([&] { return controller.documents().size() == 2; }));
    // The files open in the order chosen, so the last one ends up current.
    EXPECT_EQ(controller.currentDocument()->displayName(), QStringLiteral("b.oml"));
}

TEST_F(DocumentLayer, SavingAnUntitledDocumentAsksForAPlaceAndAddsTheExtension)
{
    auto* d = static_cast<PlainDocument*>(controller.newDocument());
    d->edit(QStringLiteral("let y = 2;;"));
    const QString target = dir.filePath(QStringLiteral("saved"));
    dialogs.queueSave(target + QStringLiteral(".ml"));
    bool done = false, ok = false;
    // Two flags, because the callback runs for a failed save too: done ends the wait and ok
    // carries the result.
    d->save(tw::Document::SaveOperation::Save, [&](bool saved) {
        done = true;
        ok = saved;
    });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(contents(target + QStringLiteral(".ml")), QByteArray("let y = 2;;"));
    EXPECT_FALSE(d->isDocumentEdited());
    EXPECT_EQ(d->displayName(), QStringLiteral("saved.ml"));
    // The place was the only question; neither a lossy warning nor a save-changes question came
    // up.
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("save")});
}

TEST_F(DocumentLayer, FailedSavesLeaveTheFileAndTheEditedStateAlone)
{
    const QString p = file(QStringLiteral("keep.ml"), "original");
    PlainDocument* d = open(p);
    d->edit(QStringLiteral("changed"));
    d->failConversion = true;
    // Starts as true, so the check for false below can pass only if the callback really reported a
    // failure.
    bool ok = true, done = false;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(contents(p), QByteArray("original"));
    EXPECT_TRUE(d->isDocumentEdited());
    EXPECT_EQ(dialogs.errors.size(), 1);

    // A place that cannot be written.
    d->failConversion = false;
    // The folders in this path do not exist, so conversion succeeds this time and the write itself
    // is what fails.
    dialogs.queueSave(dir.filePath(QStringLiteral("no/such/folder/x.ml")));
    done = false;
    d->save(tw::Document::SaveOperation::SaveAs, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    // A failed Save As must not move the document: it still belongs to the old file, where the
    // next plain save will go.
    EXPECT_EQ(d->filePath(), QFileInfo(p).absoluteFilePath());
    EXPECT_EQ(contents(p), QByteArray("original"));
    EXPECT_EQ(dialogs.errors.size(), 2);
}

TEST_F(DocumentLayer, AutosaveWritesInPlaceButNeverLosesCharacters)
{
    const QString p = file(QStringLiteral("auto.ml"), "v1");
    PlainDocument* d = open(p);
    d->edit(QStringLiteral("v2"));
    // Nothing here calls save, so the new bytes can come only from the autosave that edit() set
    // off.
    ASSERT_TRUE(twtest::waitUntil([&] { return contents(p) == "v2"; }));
    EXPECT_FALSE(d->isDocumentEdited());

    d->edit(QStringLiteral("v3 \u03bb"));  // lambda has no byte here
    // The condition is never true, so this simply lets events run for 150 ms. Something that must
    // not happen cannot be waited for; the test can only give the autosave time to go wrong and
    // then look.
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(contents(p), QByteArray("v2"));
    EXPECT_TRUE(d->isDocumentEdited());
    // Asked directly it refuses as well, and without a dialog: the list of questions at the end
    // has no entry for it.
    EXPECT_FALSE(d->autosave());

    // An explicit save asks first; cancelling writes nothing.
    dialogs.queueLossySave(false);
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(contents(p), QByteArray("v2"));
    dialogs.queueLossySave(true);
    done = false;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    // The user agreed to the loss, so the lambda goes out as the question mark toLatin1() puts in
    // its place.
    EXPECT_EQ(contents(p), QByteArray("v3 ?"));
    // One question for each of the two explicit saves and none from the autosave attempts.
    EXPECT_EQ(dialogs.asked, (QStringList{QStringLiteral("lossy"), QStringLiteral("lossy")}));
}

TEST_F(DocumentLayer, ClosingAnEditedUntitledDocumentAsks)
{
    auto* d = static_cast<PlainDocument*>(controller.newDocument());
    QPointer<tw::Document> g(d);
    d->edit(QStringLiteral("text"));

    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Cancel);
    // This goes through the window, the later closes through performClose(); both routes must ask.
    d->window()->close();  // the close box
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.size() == 1; }));
    // A delete wrongly scheduled after Cancel gets time to show itself before the pointer is
    // checked.
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    // Has to come before the next use of d, which would be a dangling pointer if the close had
    // gone ahead.
    ASSERT_TRUE(g);
    EXPECT_TRUE(d->window()->isVisible());

    const QString target = dir.filePath(QStringLiteral("kept.ml"));
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Save);
    // Save on a document without a file leads to a second question, the place, so two answers are
    // needed for one close.
    dialogs.queueSave(target);
    d->performClose();
    ASSERT_TRUE(gone(g));
    EXPECT_EQ(contents(target), QByteArray("text"));

    auto* e = static_cast<PlainDocument*>(controller.newDocument());
    QPointer<tw::Document> ge(e);
    e->edit(QStringLiteral("thrown away"));
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::DontSave);
    e->performClose();
    ASSERT_TRUE(gone(ge));
}

TEST_F(DocumentLayer, ClosingADocumentWithAFileSavesItWithoutAsking)
{
    const QString p = file(QStringLiteral("c.ml"), "old");
    PlainDocument* d = open(p);
    QPointer<tw::Document> g(d);
    // Set before the edit that starts the delay, and long enough that autosave stays out of the
    // way; the new bytes on disk must then come from the close.
    controller.setAutosaveDelay(60000);
    d->edit(QStringLiteral("new"));
    d->performClose();
    ASSERT_TRUE(gone(g));
    EXPECT_EQ(contents(p), QByteArray("new"));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentLayer, QuitReviewsUnsavedDocumentsAndCanBeCancelled)
{
    const QString p = file(QStringLiteral("q.ml"), "old");
    PlainDocument* withFile = open(p);
    // With autosave out of the way, the new bytes found in q.ml after the cancelled quit can come
    // only from the quit itself.
    controller.setAutosaveDelay(60000);
    withFile->edit(QStringLiteral("new"));
    // Only this document needs a question: it has nowhere to be saved, while the other one has its
    // file.
    auto* untitled = static_cast<PlainDocument*>(controller.newDocument());
    untitled->edit(QStringLiteral("draft"));

    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Cancel);
    controller.terminate();
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.size() == 1; }));
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(quits, 0);
    // Cancelling keeps both documents open, including the one that had already been saved.
    EXPECT_EQ(controller.documents().size(), 2);
    EXPECT_EQ(contents(p), QByteArray("new"));  // saved in place on the way

    // A single answer is enough for the second round, again for the untitled document.
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::DontSave);
    controller.terminate();
    ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(controller.documents().isEmpty());

    // The application's own check can hold the quit back.
    controller.newDocument();
    controller.setTerminationCheck([] { return false; });
    controller.terminate();
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    // Still the one quit from before. The open document also shows that a refusal by the check
    // closes nothing.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(controller.documents().size(), 1);
}

TEST_F(DocumentLayer, TheCurrentDocumentFollowsActivation)
{
    tw::Document* a = controller.newDocument();
    tw::Document* b = controller.newDocument();
    EXPECT_EQ(controller.currentDocument(), b);
    QList<tw::Document*> seen;
    // Serves as the context of the connection. Being declared after seen it is destroyed first,
    // which cuts the connection while the list the lambda writes to still exists.
    QObject listener;
    QObject::connect(&controller, &tw::DocumentController::currentDocumentChanged, &listener,
                     [&](tw::Document* d) { seen << d; });
    // Activation may take a while to come through, hence the wait for the controller to notice.
    a->window()->activateWindow();
    ASSERT_TRUE(twtest::waitUntil([&] { return controller.currentDocument() == a; }));
    QPointer<tw::Document> ga(a);
    a->performClose();
    ASSERT_TRUE(gone(ga));
    // Closing the current document hands the role to the one left, and the last signal must name
    // it too.
    EXPECT_EQ(controller.currentDocument(), b);
    EXPECT_EQ(seen.last(), b);
}

TEST_F(DocumentLayer, RevertReadsTheFileAgainAfterAsking)
{
    const QString p = file(QStringLiteral("r.ml"), "disk");
    PlainDocument* d = open(p);
    controller.setAutosaveDelay(60000);
    d->edit(QStringLiteral("memory"));
    // False is the answer that declines: the text in memory must survive it.
    dialogs.queueRevert(false);
    d->revertToSaved(nullptr);
    twtest::waitUntil([&] { return dialogs.asked.size() == 1; });
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(d->text, QStringLiteral("memory"));
    dialogs.queueRevert(true);
    d->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return d->text == QStringLiteral("disk"); }));
    EXPECT_FALSE(d->isDocumentEdited());

    // A file that no longer reads keeps the text and says so (before our
    // first write, Revert reads what the file holds now).
    PlainDocument* bad = open(file(QStringLiteral("s.ml"), "first"));
    // Written behind the document's back, so the next read of this file fails.
    write(bad->filePath(), "BAD now");
    bad->edit(QStringLiteral("memory"));
    dialogs.queueRevert(true);
    bad->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.errors.size() == 1; }));
    // Holds because the failed read never reached the assignment of the text.
    EXPECT_EQ(bad->text, QStringLiteral("memory"));

    // A document saved under a new name goes back to the text saved then,
    // over whatever the file holds now, which is kept as a version.
    auto* saved = static_cast<PlainDocument*>(controller.newDocument());
    saved->edit(QStringLiteral("first"));
    const QString q = dir.filePath(QStringLiteral("t.ml"));
    dialogs.queueSave(q);
    bool done = false;
    saved->save(tw::Document::SaveOperation::Save, [&](bool) { done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    // These bytes would fail to read, so getting the text first back proves that it did not come
    // from the file as it stands now.
    write(q, "BAD now");
    saved->edit(QStringLiteral("memory"));
    dialogs.queueRevert(true);
    saved->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return saved->text == QStringLiteral("first"); }));
    EXPECT_EQ(contents(q), QByteArray("first"));
    // This is still the error from s.ml; the second revert adds none.
    EXPECT_EQ(dialogs.errors.size(), 1);
    const QList<tw::VersionStore::Version> kept = controller.versions().versions(q);
    QList<QByteArray> keptBytes;
    for (const auto& v : kept)
        keptBytes << *controller.versions().bytes(v);
    EXPECT_TRUE(keptBytes.contains("BAD now"));
    // The unsaved text is kept as well as the bytes on disk, so a revert can itself be undone from
    // the versions.
    EXPECT_TRUE(keptBytes.contains("memory"));
}

TEST_F(DocumentLayer, TheFirstInPlaceWriteKeepsTheBytesOnDiskAsAVersion)
{
    const QString p = file(QStringLiteral("v.ml"), "first");
    PlainDocument* d = open(p);
    d->edit(QStringLiteral("second"));
    // Called directly, so the test does not depend on the delay; true means the bytes were
    // written.
    ASSERT_TRUE(d->autosave());
    d->edit(QStringLiteral("third"));
    ASSERT_TRUE(d->autosave());
    tw::VersionStore& store = controller.versions();
    // Two writes but one version: only the bytes found before the first write are kept, and second
    // was replaced without a copy.
    ASSERT_EQ(store.versions(p).size(), 1);
    EXPECT_EQ(*store.bytes(store.versions(p).first()), QByteArray("first"));

    // Restoring goes through the normal read and keeps what it replaces.
    dialogs.queueVersion(0);
    // The queued 0 picks the first entry of the list offered, which holds just the one version.
    d->browseVersions(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return d->text == QStringLiteral("first"); }));
    EXPECT_EQ(dialogs.lastVersionList.size(), 1);
    EXPECT_EQ(contents(p), QByteArray("first"));
    EXPECT_FALSE(d->isDocumentEdited());
    // Restoring added third, the bytes it replaced, in front of first.
    ASSERT_EQ(store.versions(p).size(), 2);
    EXPECT_EQ(*store.bytes(store.versions(p).first()), QByteArray("third"));
}

TEST(VersionStore, KeepsABoundedNumberPerFileNewestFirst)
{
    QTemporaryDir dir;
    tw::VersionStore store(dir.filePath(QStringLiteral("v")));
    const QString a = dir.filePath(QStringLiteral("a.ml"));
    const QString b = dir.filePath(QStringLiteral("b.ml"));
    // Writes the numbers 0 to the limit plus 2 as text, three more than may stay. The oldest
    // three, 0, 1 and 2, drop out, so the list runs from the limit plus 2 down to 3.
    for (int i = 0; i < tw::VersionStore::kMaxVersionsPerFile + 3; ++i)
        ASSERT_TRUE(store.keep(a, QByteArray::number(i)));
    // Stored after the list of a is full: the limit counts per file, so this must not push out
    // anything of a.
    ASSERT_TRUE(store.keep(b, "other"));
    const auto versions = store.versions(a);
    ASSERT_EQ(versions.size(), tw::VersionStore::kMaxVersionsPerFile);
    EXPECT_EQ(*store.bytes(versions.first()), QByteArray::number(tw::VersionStore::kMaxVersionsPerFile + 2));
    EXPECT_EQ(*store.bytes(versions.last()), QByteArray("3"));
    EXPECT_EQ(store.versions(b).size(), 1);
    // Versions are copies of the user's text, so neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("v"))).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

} // namespace
