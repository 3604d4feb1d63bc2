// Writes into a document's file when another program has been at it: every
// kind of write checks first, asks, and keeps whichever text loses as a
// version. Also: no autosave while a question is up, revert to the text as
// opened, the end without questions, and what a failed write says.

#include "platform/document.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"
#include "platform/safewrite.h"
#include "platform/scripteddialogservice.h"
#include "platform/versionstore.h"
#include "platform/document_controller_fixture.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Plays out conflicts between a document's unsaved text and a file changed by another program. A
// small UTF-8 text document is opened through the shared controller and edited, its file is
// altered behind its back, and then an autosave, a save or a close tries to write. Answers are
// queued in the scripted dialog service before the write that asks for them, and the tests compare
// the file, the kept versions, the questions asked and the edited state. The last two tests work
// as a pair: one starts this program again inside a small mounted file system, and the other runs
// there against a disk that fills up.
class TextDocument : public tw::Document {
public:
    QString text;

    // When the file can't be opened the old text stays as it was and the system's message goes
    // into error, which must not be null.
    bool read(const QString& path, const QString&, QString* error) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return false;
        }
        text = QString::fromUtf8(f.readAll());
        return true;
    }

    // A question mark anywhere in the text reports it as lossy. A test that saves "mine?"
    // therefore gets the lossy question before anything is written.
    tw::DocumentData data(const QString&) override
    {
        tw::DocumentData d;
        d.bytes = text.toUtf8();
        d.encodingName = QStringLiteral("utf-8");
        d.lossy = text.contains(QLatin1Char('?'));  // a stand-in for characters the encoding lacks
        return d;
    }

    // Changes the text as typing would: the document becomes edited and is told of the change.
    // With a short delay set, an autosave then follows without a call from the test.
    void edit(const QString& t)
    {
        text = t;
        setDocumentEdited(true);
        noteChange();
    }
};

using twtest::contents;
using twtest::write;

// The delay of 60000 ms is far longer than these tests take, so autosaves happen only where a test
// calls autosave itself or shortens the delay.
class ExternalChange : public twtest::DocumentControllerTest<TextDocument, 60000> {
protected:
    // Contents of the versions kept for the path, in the order the store lists them. One that
    // can't be read shows up as a marker text, so it fails a comparison instead of dropping out of
    // the list.
    QList<QByteArray> versions(const QString& path)
    {
        QList<QByteArray> out;
        for (const auto& v : controller.versions().versions(path))
            out << controller.versions().bytes(v).value_or("<unreadable>");
        return out;
    }

    // Runs events for a full 30 ms, since the condition is never true. Tests use it before
    // checking that something did not happen, such as a second question.
    static void settle() { twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30)); }
};

// Touched leaves the bytes alone and changes only the modification time.
enum class Other { Rewrote, Deleted, Touched };
enum class Write { Autosave, Save, Close };
using Answer = tw::ExternalChangeAnswer;

const char* name(Other o)
{
    return o == Other::Rewrote ? "rewrote" : o == Other::Deleted ? "deleted" : "touched";
}
const char* name(Write w)
{
    return w == Write::Autosave ? "autosave" : w == Write::Save ? "save" : "close";
}

TEST_F(ExternalChange, EveryWriteChecksAsksAndKeepsTheLosingText)
{
    struct Case {
        Other other;
        Write write;
        std::optional<Answer> answer;  // nothing: no question is asked
        QByteArray disk;               // after the answer
        QList<QByteArray> versions;    // newest first
        QString text;                  // the document's after the answer
        bool edited;
        bool closed;
    };
    const QByteArray kMissing("<missing>");
    const QString mine = QStringLiteral("mine");
    const QString theirs = QStringLiteral("theirs");
    // Each case starts from a file that held "opened" and was then autosaved as "first". For
    // Rewrote, Autosave and KeepMine, the other program writes "theirs", the document holds
    // "mine", and the answer puts "mine" in the file and "theirs" among the versions, ahead of
    // "opened". The text "first" is in none of the lists: replacing the document's own last write
    // keeps no version here.
    const Case cases[] = {
        // Same bytes, a new time: nothing to ask.
        {Other::Touched, Write::Autosave, {}, "mine", {"opened"}, mine, false, false},
        {Other::Touched, Write::Save, {}, "mine", {"opened"}, mine, false, false},
        {Other::Touched, Write::Close, {}, "mine", {"opened"}, mine, false, true},
        // Rewritten by another program.
        {Other::Rewrote, Write::Autosave, Answer::Reload, "theirs", {"mine", "opened"}, theirs, false, false},
        {Other::Rewrote, Write::Autosave, Answer::KeepMine, "mine", {"theirs", "opened"}, mine, false, false},
        {Other::Rewrote, Write::Autosave, Answer::Cancel, "theirs", {"opened"}, mine, true, false},
        {Other::Rewrote, Write::Save, Answer::Reload, "theirs", {"mine", "opened"}, theirs, false, false},
        {Other::Rewrote, Write::Save, Answer::KeepMine, "mine", {"theirs", "opened"}, mine, false, false},
        {Other::Rewrote, Write::Save, Answer::Cancel, "theirs", {"opened"}, mine, true, false},
        {Other::Rewrote, Write::Close, Answer::Reload, "theirs", {"mine", "opened"}, theirs, false, false},
        {Other::Rewrote, Write::Close, Answer::KeepMine, "mine", {"theirs", "opened"}, mine, false, true},
        {Other::Rewrote, Write::Close, Answer::Cancel, "theirs", {"opened"}, mine, true, false},
        // Deleted: written again only after the question (nothing to reload).
        {Other::Deleted, Write::Autosave, Answer::KeepMine, "mine", {"opened"}, mine, false, false},
        {Other::Deleted, Write::Autosave, Answer::Cancel, kMissing, {"opened"}, mine, true, false},
        {Other::Deleted, Write::Save, Answer::KeepMine, "mine", {"opened"}, mine, false, false},
        {Other::Deleted, Write::Save, Answer::Cancel, kMissing, {"opened"}, mine, true, false},
        {Other::Deleted, Write::Close, Answer::KeepMine, "mine", {"opened"}, mine, false, true},
        {Other::Deleted, Write::Close, Answer::Cancel, kMissing, {"opened"}, mine, true, false},
    };
    // Gives each case a file name of its own, so the versions of one case never show up in the
    // next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.other)) + " / " + name(c.write) + " / answer "
                     + (c.answer ? std::to_string(int(*c.answer)) : std::string("none")));
        dialogs.asked.clear();
        const QString p = file(QStringLiteral("f%1.ml").arg(n++), "opened");
        TextDocument* d = open(p);
        ASSERT_TRUE(d);
        // Becomes null when the document is deleted, which is how a completed close is recognised.
        // The plain pointer may be used only while this one is set.
        QPointer<tw::Document> alive(d);
        // One write of ours first: the file then holds what we last wrote.
        d->edit(QStringLiteral("first"));
        ASSERT_TRUE(d->autosave());
        ASSERT_EQ(contents(p), QByteArray("first"));

        switch (c.other) {
        case Other::Rewrote:
            write(p, "theirs");
            break;
        case Other::Deleted:
            ASSERT_TRUE(QFile::remove(p));
            break;
        case Other::Touched: {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // A full minute ahead, so the new time differs even where the file system stores times
            // coarsely.
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
            break;
        }
        }
        // What the other program left: "theirs", the unchanged "first", or the marker for a
        // missing file.
        const QByteArray before = contents(p);
        d->edit(mine);
        // Queued before the write, since the question may be asked during the call. Cases without
        // an answer queue nothing and must raise no question.
        if (c.answer)
            dialogs.queueExternalChange(*c.answer);

        // Only save reports its outcome. Autosave and close set done at once, and their effects
        // are waited for below.
        bool done = false, ok = false;
        switch (c.write) {
        case Write::Autosave:
            d->autosave();
            done = true;
            break;
        case Write::Save:
            d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s, done = true; });
            break;
        case Write::Close:
            d->performClose();
            done = true;
            break;
        }
        // Autosave and close return while the answer is still to come, so the file must be just as
        // the other program left it.
        if (c.answer && c.write != Write::Save) {
            // Nothing is written before the answer.
            EXPECT_EQ(contents(p), before);
        }
        ASSERT_TRUE(twtest::waitUntil([&] { return done && dialogs.unscripted == 0; }));
        if (c.answer) {
            ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.contains(QStringLiteral("externalChange")); }));
        }
        settle();
        // A closed document may be waiting for its deferred deletion, which ordinary event
        // processing can leave pending at this level. Sending those events here makes the null
        // check on the pointer reliable.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(dialogs.asked.count(QStringLiteral("externalChange")), c.answer ? 1 : 0) << dialogs.asked.join(',').toStdString();
        if (c.answer) {
            // The question has to tell a deleted file from a rewritten one, as only the latter has
            // something to reload.
            EXPECT_EQ(dialogs.lastExternalDeleted, c.other == Other::Deleted);
        }
        EXPECT_EQ(contents(p), c.disk);
        EXPECT_EQ(versions(p), c.versions);
        EXPECT_EQ(alive.isNull(), c.closed);
        if (c.write == Write::Save) {
            // A save succeeds only if the document's own text reached the file. Reload settles the
            // conflict but still reports false, like Cancel.
            EXPECT_EQ(ok, c.disk == "mine");
        }
        if (alive) {
            EXPECT_EQ(d->text, c.text);
            EXPECT_EQ(d->isDocumentEdited(), c.edited);
        }
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(',').toStdString();
        // The controller is shared by all the cases, so the document is closed before the next one
        // opens.
        controller.closeAllDocuments();
    }
}

TEST_F(ExternalChange, AFileCreatedBehindAnUntouchedDocumentNeedsNoQuestion)
{
    // Reading is what counts: a document that has not been edited writes
    // nothing, so closing it asks nothing whatever the file holds now.
    const QString p = file(QStringLiteral("quiet.ml"), "a");
    TextDocument* d = open(p);
    QPointer<tw::Document> alive(d);
    write(p, "b");
    d->performClose();
    // The deferred deletion is sent on every poll, because the close may post it only after some
    // events have run.
    ASSERT_TRUE(twtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(contents(p), QByteArray("b"));
}

TEST_F(ExternalChange, AChangeWhileAnotherQuestionIsUpIsCaughtBeforeTheWrite)
{
    const QString p = file(QStringLiteral("late.ml"), "opened");
    TextDocument* d = open(p);
    // The question mark makes the text lossy, so the save has to ask about that first.
    d->edit(QStringLiteral("mine?"));
    // Holding the answers leaves the first question up, which gives the test a moment between the
    // question and the write.
    dialogs.holdAnswers = true;
    dialogs.queueLossySave(true);
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s, done = true; });
    ASSERT_EQ(dialogs.heldCount(), 1);
    write(p, "theirs");  // while the user reads the question
    // Holding ends before the release, so that the external change question raised by the released
    // answer is answered too and not held in its turn.
    dialogs.holdAnswers = false;
    dialogs.queueExternalChange(Answer::Cancel);
    dialogs.releaseHeld();
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    // The order shows that the file was checked after the lossy question was answered, just before
    // the write.
    EXPECT_EQ(dialogs.asked, (QStringList{QStringLiteral("lossy"), QStringLiteral("externalChange")}));
    EXPECT_EQ(contents(p), QByteArray("theirs"));
}

TEST_F(ExternalChange, QuitWaitsForAQuestionAlreadyShowing)
{
    const QString p = file(QStringLiteral("busy.ml"), "opened");
    TextDocument* d = open(p);
    d->edit(QStringLiteral("mine"));
    write(p, "theirs");
    dialogs.holdAnswers = true;
    dialogs.queueExternalChange(Answer::KeepMine);
    // The autosave raises the question and returns false, because nothing has been written yet.
    EXPECT_FALSE(d->autosave());
    ASSERT_EQ(dialogs.heldCount(), 1);
    // A request to quit while the question is up neither quits nor asks again; the settle gives
    // either of them time to show.
    controller.terminate();
    settle();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("externalChange")});  // not asked twice
    dialogs.holdAnswers = false;
    dialogs.releaseHeld();
    ASSERT_TRUE(twtest::waitUntil([&] { return contents(p) == "mine"; }));
    // The answer has been carried out and the file holds the document's text, so a new request to
    // quit goes through.
    controller.terminate();
    ASSERT_TRUE(twtest::waitUntil([&] { return quits == 1; }));
}

TEST_F(ExternalChange, EndingWithoutQuestionsNeverOverwritesAnotherProgramsText)
{
    const QString changed = file(QStringLiteral("changed.ml"), "opened");
    const QString plain = file(QStringLiteral("plain.ml"), "opened");
    TextDocument* a = open(changed);
    TextDocument* b = open(plain);
    a->edit(QStringLiteral("mine a"));
    b->edit(QStringLiteral("mine b"));
    write(changed, "theirs");
    // Everything is finished when this returns, so the checks follow without waiting. The
    // unchanged file gets its document's text. The changed one keeps "theirs", and "mine a"
    // survives as its only version.
    controller.terminateWithoutQuestions();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(contents(plain), QByteArray("mine b"));
    EXPECT_EQ(contents(changed), QByteArray("theirs"));
    EXPECT_EQ(versions(changed), QList<QByteArray>{"mine a"});
}

TEST_F(ExternalChange, NoAutosaveRunsWhileAQuestionIsShowing)
{
    for (bool revert : {true, false}) {
        SCOPED_TRACE(revert ? "reverted" : "kept");
        const QString p = file(QStringLiteral("q.ml"), "opened");
        TextDocument* d = open(p);
        controller.setAutosaveDelay(20);
        d->edit(QStringLiteral("edit 1"));
        // No direct call here: the 20 ms delay alone has to bring this autosave about.
        ASSERT_TRUE(twtest::waitUntil([&] { return contents(p) == "edit 1"; }));

        dialogs.holdAnswers = true;
        dialogs.queueRevert(revert);
        d->edit(QStringLiteral("edit 2"));
        // With answers held, the revert question stays up and the document counts as asking until
        // it is released.
        d->revertToSaved(nullptr);
        ASSERT_EQ(dialogs.heldCount(), 1);
        EXPECT_TRUE(d->isAsking());
        d->edit(QStringLiteral("edit 3"));  // the delay passes while the question is up
        // 150 ms is several times the 20 ms delay, so an autosave that ignored the question would
        // have written by now.
        twtest::waitUntil([] { return false; }, std::chrono::milliseconds(150));
        EXPECT_EQ(contents(p), QByteArray("edit 1"));
        // A direct call is refused as well, so the rule holds for more than the timer.
        EXPECT_FALSE(d->autosave());
        EXPECT_EQ(contents(p), QByteArray("edit 1"));

        dialogs.holdAnswers = false;
        dialogs.releaseHeld();
        if (revert) {
            // Back to the text as opened, though an autosave had written the edits.
            ASSERT_TRUE(twtest::waitUntil([&] { return d->text == QStringLiteral("opened"); }));
            EXPECT_EQ(contents(p), QByteArray("opened"));
            EXPECT_FALSE(d->isDocumentEdited());
            // Nothing is lost: what the window and the file held are versions.
            const QList<QByteArray> kept = versions(p);
            // "edit 3" was in the window and "edit 1" in the file when the revert replaced both.
            EXPECT_TRUE(kept.contains("edit 3"));
            EXPECT_TRUE(kept.contains("edit 1"));
        } else {
            // The autosave that fell due runs once the question has gone.
            ASSERT_TRUE(twtest::waitUntil([&] { return contents(p) == "edit 3"; }));
        }
        // Both rounds use the same file name. The document is closed, the long delay restored and
        // the file removed, so that the second round starts as the first did.
        controller.closeAllDocuments();
        controller.setAutosaveDelay(60000);
        QFile::remove(p);
    }
}

TEST_F(ExternalChange, RevertBeforeAnyWriteReadsTheFileAgain)
{
    const QString p = file(QStringLiteral("r.ml"), "opened");
    TextDocument* d = open(p);
    d->edit(QStringLiteral("unsaved"));
    // Answers the revert question with yes. The document has written nothing yet, so the file
    // still holds the text as opened and is not changed by the revert.
    dialogs.queueRevert(true);
    d->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return d->text == QStringLiteral("opened"); }));
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("revert")});
    EXPECT_EQ(contents(p), QByteArray("opened"));
    // The question says the current text is kept: it is, though it never
    // reached the file.
    EXPECT_EQ(versions(p), QList<QByteArray>{"unsaved"});
}

TEST_F(ExternalChange, AnAnsweredChangeIsNotAskedAboutAgain)
{
    // Cancel is not among these, because it leaves the change unsettled and has a test of its own.
    for (Answer answer : {Answer::Reload, Answer::KeepMine}) {
        SCOPED_TRACE(int(answer));
        dialogs.asked.clear();
        const QString p = file(QStringLiteral("again%1.ml").arg(int(answer)), "opened");
        TextDocument* d = open(p);
        d->edit(QStringLiteral("first"));
        ASSERT_TRUE(d->autosave());
        write(p, "theirs");
        d->edit(QStringLiteral("mine"));
        dialogs.queueExternalChange(answer);
        // Asks about "theirs". Once answered, the file holds either that text or "mine", and the
        // document must take whichever it is as the known state.
        d->autosave();
        ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.contains(QStringLiteral("externalChange")); }));
        settle();
        // Later writes go straight to the file, whichever way it was answered.
        for (const char* later : {"later 1", "later 2"}) {
            d->edit(QString::fromLatin1(later));
            // True at once means the text was written with no question in between; the count after
            // the loop confirms that only the first one was asked.
            EXPECT_TRUE(d->autosave());
            EXPECT_EQ(contents(p), QByteArray(later));
        }
        EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("externalChange")});
        EXPECT_EQ(dialogs.unscripted, 0);
        controller.closeAllDocuments();
    }
}

TEST_F(ExternalChange, SaveAsOntoItsOwnFileChecksToo)
{
    const QString p = file(QStringLiteral("same.ml"), "opened");
    TextDocument* d = open(p);
    d->edit(QStringLiteral("first"));
    ASSERT_TRUE(d->autosave());
    write(p, "theirs");
    d->edit(QStringLiteral("mine"));
    // The save panel answers with the document's own path, so Save As ends up writing to the file
    // that was changed.
    dialogs.queueSave(p);
    dialogs.queueExternalChange(Answer::Cancel);
    // Starts as true, so the false checked below can only come from the callback.
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::SaveAs, [&](bool s) { ok = s, done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    // The panel comes first, since the file to check is known only after a location has been
    // chosen.
    EXPECT_EQ(dialogs.asked, (QStringList{QStringLiteral("save"), QStringLiteral("externalChange")}));
    EXPECT_EQ(contents(p), QByteArray("theirs"));
    EXPECT_TRUE(d->isDocumentEdited());
}

// Cancel means "not now": the autosaves after it write nothing and ask
// nothing until the user saves, closes or quits, or the file changes again.
TEST_F(ExternalChange, AfterCancelOnlyASaveOrAFurtherChangeAsksAgain)
{
    const QString p = file(QStringLiteral("later.ml"), "opened");
    TextDocument* d = open(p);
    d->edit(QStringLiteral("first"));
    ASSERT_TRUE(d->autosave());
    QFile::remove(p);
    d->edit(QStringLiteral("mine 1"));
    dialogs.queueExternalChange(Answer::Cancel);
    EXPECT_FALSE(d->autosave());
    // The answer is taken in after autosave has returned. Going on earlier would have the next
    // autosave refused because of the open question and not because of the Cancel.
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->isAsking(); }));
    // Each edit is followed by a refused autosave. The file stays missing, the document stays
    // edited, and the question count stays at one.
    for (const char* more : {"mine 2", "mine 3"}) {
        d->edit(QString::fromLatin1(more));
        EXPECT_FALSE(d->autosave());
    }
    settle();
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("externalChange")});
    EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_TRUE(d->isDocumentEdited());

    // The user declined to act on a deleted file. A file that is there again with "theirs" is a
    // different state, so the next autosave asks a second time.
    write(p, "theirs");  // a change the user has not been told of
    dialogs.queueExternalChange(Answer::Cancel);
    EXPECT_FALSE(d->autosave());
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.size() == 2; }));
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->isAsking(); }));

    // The file has not changed since the last Cancel, yet an explicit save asks again, which makes
    // three questions.
    dialogs.queueExternalChange(Answer::KeepMine);
    bool done = false, ok = false;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s, done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(contents(p), QByteArray("mine 3"));
    // The newest version is the other program's text, kept before "mine 3" replaced it.
    EXPECT_EQ(versions(p).value(0), QByteArray("theirs"));
    EXPECT_EQ(dialogs.unscripted, 0);

    // Once written, another program's change that happens to hold the same
    // bytes as the declined one is a new change and asks.
    write(p, "theirs");
    d->edit(QStringLiteral("mine 4"));
    // The successful save ended the earlier Cancel. Had the declined bytes still been remembered,
    // this autosave would have been refused without a fourth question.
    dialogs.queueExternalChange(Answer::Cancel);
    EXPECT_FALSE(d->autosave());
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.size() == 4; }));
}

// Editors and version control write a new file and rename it over the old
// one, which can keep the size and the modification time: the bytes decide.
// A document opened through a symbolic link writes through it and leaves the
// link in place.
TEST_F(ExternalChange, ARenamedOverFileOrALinkedFileIsCheckedByItsBytes)
{
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a link" : "plain file");
        dialogs.asked.clear();
        // The flag becomes 0 or 1 in the name, so each round has its own target file.
        const QString target = file(QStringLiteral("target%1.ml").arg(linked), "opened");
        QString p = target;
        if (linked) {
            p = dir.filePath(QStringLiteral("link.ml"));
            ASSERT_TRUE(QFile::link(target, p));
        }
        TextDocument* d = open(p);
        d->edit(QStringLiteral("ours"));
        ASSERT_TRUE(d->autosave());
        // A write that replaced the path itself would turn the link into a plain file and leave
        // the target with its old text.
        EXPECT_EQ(QFileInfo(p).isSymLink(), linked);
        EXPECT_EQ(contents(target), QByteArray("ours"));

        // Time of the document's own write, copied onto the replacement below so that neither time
        // nor size gives the change away.
        const QDateTime when = QFileInfo(target).lastModified();
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        write(fresh, "ryes");  // the same size as "ours"
        {
            // The inner block closes the file before the rename, so nothing written on closing can
            // alter the time just set.
            QFile f(fresh);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        // The C function replaces an existing target, where QFile::rename would refuse to.
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()), 0);
        // Confirms the premise: if the time had changed, the test could pass without any
        // comparison of the bytes.
        ASSERT_EQ(QFileInfo(target).lastModified(), when);

        d->edit(QStringLiteral("mine"));
        dialogs.queueExternalChange(Answer::KeepMine);
        EXPECT_FALSE(d->autosave());
        ASSERT_TRUE(twtest::waitUntil([&] { return contents(target) == "mine"; }));
        EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("externalChange")});
        // Versions are looked up by the path the document was opened with, which is the link in
        // the second round.
        EXPECT_EQ(versions(p).value(0), QByteArray("ryes"));
        EXPECT_EQ(QFileInfo(p).isSymLink(), linked);
        controller.closeAllDocuments();
    }
}

// A writer that fails as a full disk does, after the version of the file has
// been kept: the message gives the system's reason.
TEST_F(ExternalChange, AFailedWriteSaysWhyAndLeavesTheFile)
{
    const QString p = file(QStringLiteral("full.ml"), "on disk");
    TextDocument* d = open(p);
    // Takes the place of the real writer until the fixture's tear-down clears it. It touches no
    // file and fails with the system's text for a full disk.
    controller.setFileWriter([](const QString&, const QByteArray&, QString* error) {
        *error = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return false;
    });
    d->edit(QStringLiteral("new text"));
    EXPECT_FALSE(d->autosave());
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s, done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    // Two writes have failed by now, the autosave and the save, but only one message was shown.
    ASSERT_EQ(dialogs.errorDetails.size(), 1);
    EXPECT_EQ(dialogs.errorDetails.first(), QStringLiteral("No space left on device"));
    EXPECT_EQ(contents(p), QByteArray("on disk"));
    EXPECT_TRUE(d->isDocumentEdited());
}

// The real writer on a real full file system: a small tmpfs mounted in a
// private mount namespace of a child process (the child re-runs this test
// program for the test below). Skipped where such a namespace is not allowed.
TEST(DiskFull, ASaveOnAFullDiskSaysSoAndKeepsTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "no unshare";
    QTemporaryDir mountPoint;
    // Tries the same mount once without a test in it. The options give the child root rights in a
    // user namespace and a mount namespace of its own, so the mount is gone when the process ends.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\""), mountPoint.path()});
    // Wait, exit status and exit code are all checked, so a command that hangs, crashes or is
    // refused skips the test instead of failing it.
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a private tmpfs here: " << probe.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the child test where the small file system is; without this variable that test skips
    // itself.
    env.insert(QStringLiteral("TW_FULL_DISK_DIR"), mountPoint.path());
    child.setProcessEnvironment(env);
    // Merges both output channels, so a failure below prints everything the child said.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The shell gets the mount point as $0 and this program as $1. It mounts first and then
    // replaces itself with the program, so the exit code read below is that of the test run.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\" && exec \"$1\" --gtest_filter=DiskFullChild.*"),
                 mountPoint.path(), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough, because a run whose only test was skipped also ends with zero.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(DiskFullChild, InsideTheSmallTmpfs)
{
    const QString root = qEnvironmentVariable("TW_FULL_DISK_DIR");
    // In an ordinary run of the whole program there is no small file system, so the test steps
    // aside.
    if (root.isEmpty())
        GTEST_SKIP() << "run by DiskFull inside its mount namespace";
    tw::DocumentController& controller = tw::DocumentController::shared();
    tw::ScriptedDialogService dialogs;
    // The versions go to an ordinary temporary folder, so the lack of space hits the document's
    // file and not the version kept before the write.
    QTemporaryDir versions;
    controller.setDialogService(&dialogs);
    controller.setDocumentFactory([] { return new TextDocument(); });
    controller.setVersionStore(std::make_unique<tw::VersionStore>(versions.path()));
    controller.setAutosaveDelay(60000);

    const QString p = root + QStringLiteral("/full.ml");
    write(p, "let kept = 1;;\n");
    // Leave some room, less than the text needs: the write gets part of the
    // way and then stops.
    {
        QFile filler(root + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        // 40 KiB of the 64 KiB are taken, which leaves at most 24 KiB for a text of 100000 bytes.
        ASSERT_EQ(filler.write(QByteArray(40 * 1024, 'x')), 40 * 1024);
        // Without the flush the bytes could still sit in the buffer and the disk would not be as
        // full as the test needs.
        ASSERT_TRUE(filler.flush());
    }
    QString error;
    auto* d = static_cast<TextDocument*>(controller.openDocumentWithContentsOfFile(p, &error));
    ASSERT_TRUE(d) << error.toStdString();
    d->edit(QString(100000, QLatin1Char('y')));
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s, done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    ASSERT_EQ(dialogs.errorDetails.size(), 1);
    EXPECT_EQ(dialogs.errorDetails.first(), QStringLiteral("No space left on device"))
        << dialogs.errorDetails.first().toStdString();
    // The old text must be whole after the failed save. A writer that emptied the file before
    // writing would fail here.
    EXPECT_EQ(contents(p), QByteArray("let kept = 1;;\n"));
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 2) << QDir(root).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    // The writer alone says the same.
    EXPECT_FALSE(tw::writeFileSafely(p, QByteArray(100000, 'z'), &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device")) << error.toStdString();
    // The controller outlives this test while the dialog service is a local. Documents are closed
    // while it still exists, and then the pointer is cleared so that it doesn't dangle.
    controller.closeAllDocuments();
    controller.setDialogService(nullptr);
}

} // namespace
