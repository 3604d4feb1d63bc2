// Include: the types offered, the fields the chosen file sets, its decoding,
// the one undoable edit and the phrases queued; files that cannot be read or
// decoded; the line break before text that would run on; an encoding that
// cannot hold the pane's text; the menu item.
//
// A stand-in toplevel (a script that reads and never answers) runs instead
// of the real one, so that the queued phrases stay in the queue to be read.

#include "document_fixture.h"

#include "console/phrasecutting.h"
#include "console/twtaskhandler.h"
#include "document/sourcefile.h"
#include "document/twdocumentmenus.h"
#include "platform/base/localized.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <QTextCursor>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tw::TextEncoding;

// Puts scripts named like the toplevels first on the PATH for the life of
// the object: they read their input and never print a prompt.
class SilentToplevels {
public:
    // The folder, the saved PATH and the scripts are set up in that order. The old PATH is read in
    // the initializer list, before the body changes it. Both names get a script because the tests
    // run toplevels of the OCaml and the Caml Light kinds.
    SilentToplevels()
        : m_oldPath(qgetenv("PATH"))
    {
        for (const char* name : {"ocaml", "camllight"}) {
            QFile script(m_dir.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            // exec turns the shell into cat, which reads its input until that is closed and prints
            // nothing. The process therefore stays alive however many phrases it is sent, and
            // never reports that it is ready for more.
            script.write("#!/bin/sh\nexec cat >/dev/null\n");
            script.close();
            // A file made by QFile has no execute permission, and without it the script could not
            // be started as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The scripts' folder goes first, so it hides an installed toplevel. The old PATH stays
        // behind it because the script itself still has to find cat.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
    }
    // The destructor body runs before the members are destroyed, so PATH is back to its old value
    // before the folder it named is deleted.
    ~SilentToplevels() { qputenv("PATH", m_oldPath); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

class DocumentInclude : public DocumentTest {
protected:
    SilentToplevels toplevels;

    void TearDown() override
    {
        DocumentTest::TearDown();
        // Objects handed to deleteLater during the base TearDown would otherwise wait for an event
        // loop that may not run again. They are deleted here, while the fixture and the changed
        // PATH still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new document whose (stand-in) toplevel of the kind runs.
    TWDocument* running(int kind)
    {
        // Both settings are written before the document is made. The checks below confirm that the
        // new document took the kind and already has its process, so a test that fails later is
        // not failing for want of a toplevel.
        setSetting(VRNToplevelKey, kind);
        setSetting(VRNStartToplevelKey, true);
        TWDocument* d = newDocument();
        EXPECT_TRUE(d->taskHandler()->isRunning());
        EXPECT_EQ(d->toplevel(), kind);
        return d;
    }

    // Include through the scripted open panel; true once the command has
    // run to its end (the panel's answer arrives from the event loop).
    bool include(TWDocument* d, const QString& path)
    {
        // The answer is queued before the command runs, so that the panel finds it. Whether the
        // panel came up is told from the growth of the list of questions asked: if it has not
        // grown, the command gave up before asking.
        dialogs.queueOpen({path});
        const int asked = int(dialogs.asked.size());
        d->includeFile(nullptr);
        if (dialogs.asked.size() == asked)
            return false;
        // One pass of the event loop delivers the answer, so callers can check the pane, the queue
        // and the errors straight after this returns. True means that the panel was answered, not
        // that the file was accepted.
        QCoreApplication::processEvents();
        return true;
    }

    static QStringList trimmed(const QStringList& phrases)
    {
        // Blanks and line breaks at the ends are dropped, so the expected lists need not say which
        // of two phrases holds the line break between them.
        QStringList out;
        for (const QString& p : phrases)
            out << p.trimmed();
        return out;
    }

    static QString undoTitle(TWDocument* d)
    {
        // The menus are brought up to date first, so the title read is that of the step now on top
        // of the undo stack.
        d->validateMenus();
        return d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Undo"))->text();
    }

    // The result is null when no such item exists; the menu test asserts on that, the others use
    // it directly.
    static QAction* includeItem(TWDocument* d)
    {
        d->validateMenus();
        return d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Include file"));
    }
};

// One include, first its conditions and then its expected outcome. Kinds 0 and 1 expect both file
// types in the panel, kinds 2 and 3 expect "ml" alone.
struct IncludeRow {
    const char* name;
    int kind;
    const char* extension;
    bool automatic;
    const char* preferred;
    QByteArray bytes;
    bool startImmediately;
    // Expected.
    QStringList typesOffered;
    bool omlIncluded;
    // False just for the "mli" row, whose text is appended although nothing is queued.
    bool runToplevel;
    TextEncoding encoding;
    QString appended;
    QStringList queued;
};

// The lists are compared with their order, so "ml" has to be offered before "oml".
const QStringList kOCamlTypes{QStringLiteral("ml"), QStringLiteral("oml")};
const QStringList kCamlLightTypes{QStringLiteral("ml")};

} // namespace

TEST_F(DocumentInclude, FileDecodedAppendedAndQueuedByItsTypeAndTheSettings)
{
    const QString eAcute = QString(QChar(0xE9));
    // With automatic on, the rows expect this: plain ASCII with LF takes the preferred encoding,
    // CR LF without multi-byte characters gives win, the bytes C3 A9 give UTF-8, and a lone E9,
    // which is not valid UTF-8, gives unix. With automatic off nothing is guessed, so the same C3
    // A9 read as win becomes two characters, U+00C3 and U+00A9.
    const IncludeRow rows[] = {
        {"plain ml into OCaml", 1, "ml", true, "mac", "let a = 1;;\n", true, kOCamlTypes, false, true,
         TextEncoding::MacOSRoman, "let a = 1;;\n", {"let a = 1;;"}},
        {"ascii with automatic on takes the preferred encoding", 0, "oml", true, "utf-8", "let b = 2;;\nlet c = 3;;",
         true, kOCamlTypes, true, true, TextEncoding::UTF8, "let b = 2;;\nlet c = 3;;", {"let b = 2;;", "let c = 3;;"}},
        {"oml compared without case", 1, "OML", true, "unix", "1;;", true, kOCamlTypes, true, true,
         TextEncoding::ISOLatin1, "1;;", {"1;;"}},
        {"UTF-8 accents into Caml Light", 2, "ml", true, "mac", "let s = \"\xC3\xA9t\xC3\xA9\";;\n", true,
         kCamlLightTypes, false, true, TextEncoding::UTF8, "let s = \"" + eAcute + "t" + eAcute + "\";;\n",
         {"let s = \"" + eAcute + "t" + eAcute + "\";;"}},
        {"CR LF without multi-byte UTF-8 is win, appended with LF", 3, "ml", true, "utf-8",
         "let c = 3;;\r\nlet d = 4;;\r\n", true, kCamlLightTypes, false, true, TextEncoding::WindowsLatin1,
         "let c = 3;;\nlet d = 4;;\n", {"let c = 3;;", "let d = 4;;"}},
        {"Latin-1 byte guessed as unix", 1, "ml", true, "mac", "let e = '\xE9';;\n", true, kOCamlTypes, false, true,
         TextEncoding::ISOLatin1, "let e = '" + eAcute + "';;\n", {"let e = '" + eAcute + "';;"}},
        {"automatic off decodes in the preferred encoding", 1, "ml", false, "win", "let \xC3\xA9 = 0;;", true,
         kOCamlTypes, false, true, TextEncoding::WindowsLatin1, QStringLiteral("let \u00C3\u00A9 = 0;;"),
         {QStringLiteral("let \u00C3\u00A9 = 0;;")}},
        {"empty file sets only the encoding", 1, "ml", true, "unix", "", true, kOCamlTypes, false, true,
         TextEncoding::ISOLatin1, "", {}},
        {"start toplevel off appends without queueing", 1, "ml", true, "mac", "let f = 5;;\n", false, kOCamlTypes,
         false, true, TextEncoding::MacOSRoman, "let f = 5;;\n", {}},
        {"mli appended, not queued", 0, "mli", true, "mac", "val g : int\n", true, kOCamlTypes, false, false,
         TextEncoding::MacOSRoman, "val g : int\n", {}},
        {"text after the last ;; is not queued", 1, "ml", true, "mac", "let h = 6;;\nlet i =", true, kOCamlTypes,
         false, true, TextEncoding::MacOSRoman, "let h = 6;;\nlet i =", {"let h = 6;;"}},
    };
    // Numbers the files, inc0.ml, inc1.oml, inc2.OML and so on, so that no row writes over the
    // file of another.
    int n = 0;
    for (const IncludeRow& row : rows) {
        SCOPED_TRACE(row.name);
        TWDocument* d = running(row.kind);
        // These three go into the document's own dictionary after it was made, so they govern this
        // include and not the start of the document.
        d->docDictionary()[VRNAutomaticEncodingKey] = row.automatic;
        d->docDictionary()[VRNPreferredEncodingKey] = QString::fromLatin1(row.preferred);
        // The toplevel already runs, because running() switched the general setting on. A false
        // here thus tests the queueing alone: the text is appended and the queue stays empty.
        d->docDictionary()[VRNStartToplevelKey] = row.startImmediately;
        // Known values before, so that each change is seen.
        d->setOmlIncluded(!row.omlIncluded);
        const QString path = file(QStringLiteral("inc%1.").arg(n++) + QString::fromLatin1(row.extension), row.bytes);

        ASSERT_TRUE(include(d, path));
        EXPECT_EQ(dialogs.lastOpenFileTypes, row.typesOffered);
        EXPECT_EQ(d->omlIncluded(), row.omlIncluded);
        EXPECT_EQ(d->runToplevel(), row.runToplevel);
        EXPECT_EQ(d->docEncoding(), row.encoding);
        // The encoding is held by the document, told to the pane and shown in a label. The three
        // are checked one by one because they could drift apart.
        EXPECT_EQ(d->inputView()->getEncoding(), sourcefile::encodingName(row.encoding));
        EXPECT_EQ(d->fileEncoding()->text(), sourcefile::encodingName(row.encoding));
        EXPECT_EQ(d->inputView()->rawText(), row.appended);
        EXPECT_EQ(trimmed(d->taskHandler()->commandArray()), row.queued);
        // An empty file changes the encoding but not the text, and that alone must not mark the
        // document as edited.
        EXPECT_EQ(d->isDocumentEdited(), !row.appended.isEmpty());
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
        d->close();
    }
}

TEST_F(DocumentInclude, NothingWithoutARunningToplevelNotEvenThePanel)
{
    // The start setting is not switched on here, so the document has no toplevel until
    // startProcess is called below.
    TWDocument* d = newDocument();
    const QString path = file(QStringLiteral("a.ml"), "let a = 1;;\n");
    EXPECT_FALSE(include(d, path));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(d->inputView()->rawText(), QString());
    EXPECT_FALSE(includeItem(d)->isEnabled());

    // Nor after the toplevel was stopped.
    d->startProcess();
    EXPECT_TRUE(includeItem(d)->isEnabled());
    d->stopProcess(nullptr);
    EXPECT_FALSE(includeItem(d)->isEnabled());
    EXPECT_FALSE(include(d, path));
    // The list is still empty after both attempts, the one before the start and the one after the
    // stop.
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentInclude, MenuItemSitsInTheToplevelMenuWithItsTitle)
{
    TWDocument* d = running(1);
    QAction* item = includeItem(d);
    ASSERT_TRUE(item);
    // The first check ties the title to the string table. The second pins the wording, which ends
    // in the single character U+2026 and not in three dots.
    EXPECT_EQ(item->text(), tw::localized(QStringLiteral("Include file")));
    EXPECT_EQ(item->text(), QStringLiteral("Include\u2026"));
    auto* menu = d->window()->menuBar()->findChild<QMenu*>(QStringLiteral("Toplevel menu"));
    ASSERT_TRUE(menu);
    // The item was found by a search through the whole menu bar, so its place in this menu has to
    // be checked separately.
    EXPECT_TRUE(menu->actions().contains(item));
    EXPECT_TRUE(item->isEnabled());

    // Chosen from the menu, it shows the panel.
    dialogs.queueOpen({});
    item->trigger();
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("open")});
}

TEST_F(DocumentInclude, CancelledPanelChangesNothing)
{
    TWDocument* d = running(1);
    // The flag is set beforehand so that a cancelled panel that cleared it would be noticed. An
    // empty list of paths stands for the cancelled panel.
    d->setOmlIncluded(true);
    const TextEncoding before = d->docEncoding();
    dialogs.queueOpen({});
    d->includeFile(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("open")});
    EXPECT_TRUE(d->omlIncluded());
    EXPECT_EQ(d->docEncoding(), before);
    EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
}

TEST_F(DocumentInclude, OmlThenMlClearsTheFlag)
{
    TWDocument* d = running(0);
    ASSERT_TRUE(include(d, file(QStringLiteral("a.oml"), "let a = 1;;\n")));
    EXPECT_TRUE(d->omlIncluded());
    // The flag follows the file included last; it does not remember that an "oml" file is already
    // in the pane. The first file ends with a line break, so the second is joined to it without
    // another.
    ASSERT_TRUE(include(d, file(QStringLiteral("b.ml"), "let b = 2;;\n")));
    EXPECT_FALSE(d->omlIncluded());
    EXPECT_EQ(d->inputView()->rawText(), QStringLiteral("let a = 1;;\nlet b = 2;;\n"));
}

TEST_F(DocumentInclude, OmlFileRefusedWhileCamlLightRuns)
{
    // Only an OCaml toplevel takes "oml" files; the panel can still show one.
    TWDocument* d = running(2);
    const QString path = file(QStringLiteral("a.oml"), "let a = 1;;\n");
    // The helper returns true because the panel was shown and answered; the refusal comes
    // afterwards and shows in the single error.
    ASSERT_TRUE(include(d, path));
    EXPECT_FALSE(d->omlIncluded());
    EXPECT_EQ(d->inputView()->rawText(), QString());
    EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String("a.oml")));
}

TEST_F(DocumentInclude, FileThatCannotBeReadOrDecodedChangesNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        // A function rather than a path, so that each file, folder or pipe is made when its turn
        // comes in the loop.
        std::function<QString()> make;
        QString reason;
    };
    const Case cases[] = {
        {"missing", [&] { return dir.filePath(QStringLiteral("missing.ml")); },
         tw::localized(QStringLiteral("No such file"))},
        {"a folder",
         [&] {
             QDir(dir.path()).mkdir(QStringLiteral("folder.ml"));
             return dir.filePath(QStringLiteral("folder.ml"));
         },
         tw::localized(QStringLiteral("Is a folder"))},
        {"a pipe, which would never end",
         [&] {
             const QString p = dir.filePath(QStringLiteral("pipe.ml"));
             // Nothing writes to this pipe, so an ordinary open for reading would wait for a
             // writer and the test would hang. The include has to refuse it by its type.
             EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
             return p;
         },
         tw::localized(QStringLiteral("Not a plain file"))},
        {"not UTF-8", [&] { return file(QStringLiteral("bytes.ml"), "let x = \"\xFF\xFE\";;\n"); },
         tw::localized(QStringLiteral("Not in encoding")).arg(QStringLiteral("utf-8"))},
        {"no permission",
         [&] {
             const QString p = file(QStringLiteral("secret.ml"), "let s = 1;;\n");
             // The owner keeps write permission alone, so reading fails although the file exists
             // and is a plain file.
             QFile::setPermissions(p, QFileDevice::WriteOwner);
             return p;
         },
         QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        if (QLatin1String(c.name) == QLatin1String("no permission") && ::geteuid() == 0)
            continue;  // permissions do not stop the superuser
        // The document starts with win as its preferred encoding, while its dictionary is switched
        // to UTF-8 below. An include that set the encoding before it had read the file would then
        // show as a change; the ASSERT_NE makes sure that the two differ.
        setSetting(VRNPreferredEncodingKey, QStringLiteral("win"));
        TWDocument* d = running(1);
        d->inputView()->setPlainText(QStringLiteral("typed"));
        // A successful include of an "ml" file would clear this flag, so finding it still true
        // shows that the failure came before any change.
        d->setOmlIncluded(true);
        // With guessing off and UTF-8 preferred, the bytes FF FE, which occur nowhere in UTF-8,
        // are an error and do not fall back to a single-byte encoding.
        d->docDictionary()[VRNAutomaticEncodingKey] = false;
        d->docDictionary()[VRNPreferredEncodingKey] = QStringLiteral("utf-8");
        const TextEncoding before = d->docEncoding();
        ASSERT_NE(before, TextEncoding::UTF8);
        // Errors are emptied here and their details at the end of each round, so index 0 belongs
        // to this case in both lists.
        dialogs.errors.clear();

        ASSERT_TRUE(include(d, path));
        EXPECT_EQ(d->inputView()->rawText(), QStringLiteral("typed"));
        EXPECT_TRUE(d->taskHandler()->commandArray().isEmpty());
        EXPECT_EQ(d->docEncoding(), before);
        EXPECT_EQ(d->fileEncoding()->text(), sourcefile::encodingName(before));
        EXPECT_TRUE(d->omlIncluded());
        EXPECT_TRUE(d->runToplevel());
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(QFileInfo(path).fileName())) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errorDetails[0].contains(c.reason)) << dialogs.errorDetails[0].toStdString();
        dialogs.errorDetails.clear();
        d->close();
    }
}

TEST_F(DocumentInclude, UnfinishedTextGetsALineBreakAndOneUndoTakesTheIncludeBack)
{
    TWDocument* d = running(1);
    d->window()->show();
    TWInputView* pane = d->inputView();
    // Key events need a shown window and the focus. Real typing is used because it leaves undo
    // steps, against which the include's own step is then measured.
    pane->setFocus();
    QTest::keyClicks(pane, QStringLiteral("let x = 1"));
    ASSERT_EQ(pane->rawText(), QStringLiteral("let x = 1"));

    ASSERT_TRUE(include(d, file(QStringLiteral("y.ml"), "let y = 2;;\n")));
    EXPECT_EQ(pane->rawText(), QStringLiteral("let x = 1\nlet y = 2;;\n"));
    // The file's own text is queued, not the user's line before it.
    EXPECT_EQ(d->taskHandler()->commandArray(), tw::phrases::cutPhrases(QStringLiteral("let y = 2;;\n")));
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo Include"));

    // The line break put before the file's text belongs to the same edit, so it goes as well and
    // the typed line is left exactly as it was. The typing below it has no name, hence the plain
    // "Undo".
    d->undo(nullptr);
    EXPECT_EQ(pane->rawText(), QStringLiteral("let x = 1"));
    EXPECT_EQ(undoTitle(d), QStringLiteral("Undo"));
    EXPECT_EQ(d->window()->menuBar()->findChild<QAction*>(QStringLiteral("Redo"))->text(),
              QStringLiteral("Redo Include"));
    // Phrases already queued stay queued.
    EXPECT_EQ(d->taskHandler()->commandArray().size(), 1);

    // Text that ends with a line break gets none.
    d->redo(nullptr);
    // Redo has put back "let y = 2;;" with its final line break, so z.ml follows directly. Its own
    // text has no final line break and none is added after it.
    ASSERT_TRUE(include(d, file(QStringLiteral("z.ml"), "let z = 3;;")));
    EXPECT_EQ(pane->rawText(), QStringLiteral("let x = 1\nlet y = 2;;\nlet z = 3;;"));
}

TEST_F(DocumentInclude, IncludeAfterTypingIsAStepOfItsOwn)
{
    // Typing and a one-line include at the end would make one undo step if
    // nothing kept them apart.
    TWDocument* d = running(1);
    d->window()->show();
    TWInputView* pane = d->inputView();
    pane->setFocus();
    QTest::keyClicks(pane, QStringLiteral("let x = 1;;"));
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, QStringLiteral("(* x *)"));
    QTest::keyClick(pane, Qt::Key_Return);
    const QString typed = pane->rawText();
    // Because the text ends with a line break, the include adds none, and y.ml has none either.
    // What is inserted is a single run of text right after typed text, the case most likely to be
    // merged with it.
    ASSERT_TRUE(typed.endsWith(QLatin1Char('\n')));

    ASSERT_TRUE(include(d, file(QStringLiteral("y.ml"), "let y = 2;;")));
    EXPECT_EQ(pane->rawText(), typed + QStringLiteral("let y = 2;;"));
    d->undo(nullptr);
    EXPECT_EQ(pane->rawText(), typed);
}

TEST_F(DocumentInclude, ReadOnlyPaneRefusesTheEditButTheFileIsStillQueued)
{
    TWDocument* d = running(1);
    // The queue is filled from the file's text and not from what reached the pane, so it gets the
    // phrase even though the pane stays empty.
    d->inputView()->setReadOnly(true);
    ASSERT_TRUE(include(d, file(QStringLiteral("a.ml"), "let a = 1;;\n")));
    EXPECT_EQ(d->inputView()->rawText(), QString());
    EXPECT_EQ(trimmed(d->taskHandler()->commandArray()), QStringList{QStringLiteral("let a = 1;;")});
}

TEST_F(DocumentInclude, StartsTheToplevelAgainWhenItNoLongerRuns)
{
    TWDocument* d = running(1);
    // The toplevel goes away while the panel is up.
    dialogs.queueOpen({file(QStringLiteral("a.ml"), "let a = 1;;\n")});
    // The include() helper cannot be used here: it runs the event loop at once. The process must
    // be stopped between the showing of the panel and the arrival of its answer.
    d->includeFile(nullptr);
    d->taskHandler()->stopProcess();
    ASSERT_FALSE(d->taskHandler()->isRunning());
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->inputView()->rawText().isEmpty(); }));
    // The phrase has to be in the queue of the toplevel that was started again, so the start must
    // not lose or precede-and-clear what the include queues.
    EXPECT_TRUE(d->taskHandler()->isRunning());
    EXPECT_EQ(trimmed(d->taskHandler()->commandArray()), QStringList{QStringLiteral("let a = 1;;")});
}

TEST_F(DocumentInclude, EncodingThatCannotHoldThePaneTextIsNeverSavedLossilyWithoutAsking)
{
    // A file in UTF-8 holding a letter that no single-byte encoding has.
    const QString path = file(QStringLiteral("greek.ml"), "let l = \"\xCE\xBB\";;\n");
    const QByteArray original = contents(path);
    setSetting(VRNAutomaticEncodingKey, true);
    setSetting(VRNPreferredEncodingKey, QStringLiteral("mac"));
    setSetting(VRNToplevelKey, 1);
    setSetting(VRNStartToplevelKey, true);
    TWDocument* d = open(path);
    ASSERT_TRUE(d);
    // CE BB is a valid two-byte UTF-8 character, so the guess wins over the preferred mac.
    ASSERT_EQ(d->docEncoding(), TextEncoding::UTF8);
    d->docDictionary()[VRNAutomaticEncodingKey] = true;

    // CR LF and plain ASCII: the document switches to Windows-1252.
    ASSERT_TRUE(include(d, file(QStringLiteral("crlf.ml"), "let m = 1;;\r\n")));
    // The new file alone decides the encoding. The pane still holds the Greek letter from the
    // first file, which Windows-1252 lacks, so text and encoding no longer fit each other.
    ASSERT_EQ(d->docEncoding(), TextEncoding::WindowsLatin1);
    ASSERT_TRUE(d->isDocumentEdited());

    // Autosave refuses, and the document stays edited.
    EXPECT_FALSE(d->autosave());
    EXPECT_TRUE(d->isDocumentEdited());
    EXPECT_EQ(contents(path), original);

    // An explicit save asks first; cancelling leaves the file alone.
    dialogs.queueLossySave(false);
    bool done = false;
    // The save reports its end through the callback, also when it is cancelled. The result is
    // ignored because the file's bytes and the edited state are what matters.
    d->save(tw::Document::SaveOperation::Save, [&](bool) { done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(dialogs.asked.contains(QStringLiteral("lossy")));
    EXPECT_EQ(contents(path), original);
    EXPECT_TRUE(d->isDocumentEdited());

    // Closing asks too, rather than dropping the edit.
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Cancel);
    d->performClose();
    // The question about unsaved changes comes up only if the refused saves left the document
    // marked as edited.
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.contains(QStringLiteral("saveChanges")); }));
    EXPECT_EQ(contents(path), original);
}

TEST_F(DocumentInclude, UTF8IncludeMakesTheNextSaveUTF8)
{
    setSetting(VRNAutomaticEncodingKey, true);
    setSetting(VRNPreferredEncodingKey, QStringLiteral("mac"));
    const QString path = file(QStringLiteral("doc.ml"), "let a = 1;;\n");
    setSetting(VRNToplevelKey, 1);
    setSetting(VRNStartToplevelKey, true);
    TWDocument* d = open(path);
    // The file is plain ASCII with LF, so it takes the preferred mac. This makes the change to
    // UTF-8 below visible.
    ASSERT_EQ(d->docEncoding(), TextEncoding::MacOSRoman);
    d->docDictionary()[VRNAutomaticEncodingKey] = true;
    ASSERT_TRUE(include(d, file(QStringLiteral("accents.ml"), "let s = \"\xC3\xA9\";;\n")));
    EXPECT_EQ(d->docEncoding(), TextEncoding::UTF8);
    EXPECT_TRUE(d->autosave());
    // The accent is written as the two bytes C3 A9; Mac Roman would have given the single byte 8E.
    // The line that was there first is ASCII and has the same bytes in both encodings.
    EXPECT_EQ(contents(path), QByteArray("let a = 1;;\nlet s = \"\xC3\xA9\";;\n"));
}
