// Saving documents: each encoding round trip, an empty document, characters
// an encoding lacks, the save panel's encoding pop-up and file types.

#include "document_fixture.h"

#include <QComboBox>
#include <QTextCursor>

namespace {

using DocumentFiles = DocumentTest;

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The user picks an encoding in the save panel's pop-up.
std::function<void(tw::SavePanel&)> pick(const QString& name)
{
    // The lambda copies name because the panel runs it after pick() has returned. It fits
    // saveAs()'s interact parameter.
    return [name](tw::SavePanel& panel) {
        auto* popUp = qobject_cast<QComboBox*>(panel.accessoryView.data());
        ASSERT_TRUE(popUp);
        popUp->setCurrentIndex(popUp->findText(name));
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand to make the selection count as a click.
        emit popUp->activated(popUp->currentIndex());
    };
}

TEST_F(DocumentFiles, SaveRoundTripInEachEncoding)
{
    // Expected bytes are spelled out per encoding: é (U+00E9) is 8E in mac, E9 in unix and C3 A9
    // in utf-8, and win also turns each \n into \r\n. The utf-8 row holds U+2028, which must come
    // back as itself and not as a newline. Literals such as "a\xA0" "b" are split because a hex
    // escape would otherwise take the b as another digit.
    const struct {
        const char* encoding;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"mac", u("let s = \"caf\xC3\xA9\xC2\xA0!\";;\n"), "let s = \"caf\x8E\xCA!\";;\n"},
        {"win", u("a\xC2\xA0" "b;;\nc\n"), "a\xA0" "b;;\r\nc\r\n"},
        {"unix", u("\xC3\xA9t\xC3\xA9;;\n"), "\xE9t\xE9;;\n"},
        {"utf-8", u("x\xE2\x80\xA8y\xC2\xA0\xCE\xBB;;\n"), "x\xE2\x80\xA8y\xC2\xA0\xCE\xBB;;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString name = QString::fromLatin1(c.encoding);
        TWDocument* d = newDocument();
        d->inputView()->insertPlainText(c.text);
        ASSERT_TRUE(d->isDocumentEdited());
        const QString path = dir.filePath(QStringLiteral("rt-") + name + QStringLiteral(".ml"));
        ASSERT_TRUE(saveAs(d, path, pick(name)));
        EXPECT_EQ(contents(path), c.bytes);
        EXPECT_EQ(d->fileEncoding()->text(), name);  // shown after the save
        EXPECT_FALSE(d->isDocumentEdited());
        controller.closeAllDocuments();

        // open() is given only the path, so both the encoding name and the text have to be
        // recovered from what the save left behind. The text is compared with \n line ends even
        // for win, whose file holds \r\n.
        TWDocument* again = open(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->fileEncoding()->text(), name);
        EXPECT_EQ(again->inputView()->rawText(), c.text);
        controller.closeAllDocuments();
    }
}

TEST_F(DocumentFiles, WithFactorySettingsNewAndPureAsciiDocumentsAreUtf8)
{
    // A new document typed with accents lands on disk as UTF-8.
    TWDocument* d = newDocument();
    d->inputView()->insertPlainText(u("let s = \"caf\xC3\xA9\";;\n"));
    const QString path = dir.filePath(QStringLiteral("new.ml"));
    ASSERT_TRUE(saveAs(d, path));
    EXPECT_EQ(contents(path), QByteArray("let s = \"caf\xC3\xA9\";;\n"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    controller.closeAllDocuments();

    // A pure-ASCII file opens as UTF-8 and keeps any character typed in it.
    const QString ascii = file(QStringLiteral("ascii.ml"), "let a = 1;;\n");
    TWDocument* opened = open(ascii);
    EXPECT_EQ(opened->fileEncoding()->text(), QStringLiteral("utf-8"));
    QTextCursor end(opened->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(u("let \xCE\xBB = 2;;\n"));
    // autosave() succeeds here because utf-8 can hold the lambda; the same edit under mac is
    // refused in LostCharactersAreNeverWrittenSilently.
    EXPECT_TRUE(opened->autosave());
    EXPECT_EQ(contents(ascii), QByteArray("let a = 1;;\nlet \xCE\xBB = 2;;\n"));
}

TEST_F(DocumentFiles, AnEmptyDocumentSavesAsAnEmptyFile)
{
    TWDocument* d = newDocument();
    const QString path = dir.filePath(QStringLiteral("empty.ml"));
    EXPECT_TRUE(saveAs(d, path));
    // contents() returns "<missing>" for a file it cannot open, so equality with an empty array
    // shows that a zero-byte file was really created.
    EXPECT_EQ(contents(path), QByteArray());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DocumentFiles, LostCharactersAreNeverWrittenSilently)
{
    // A pure-ASCII file opens in the preferred encoding.
    setSetting(VRNPreferredEncodingKey, QStringLiteral("mac"));
    const QString path = file(QStringLiteral("lossy.ml"), "let a = 1;;\n");
    TWDocument* d = open(path);
    QTextCursor end(d->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(u("let \xCE\xBB = 2;;\n"));  // lambda: not in Mac OS Roman
    // A refused autosave must leave three things as they were: it returns false, the document
    // stays edited so the change is still known to be unsaved, and the old bytes stay on disk.
    EXPECT_FALSE(d->autosave());
    EXPECT_TRUE(d->isDocumentEdited());
    EXPECT_EQ(contents(path), QByteArray("let a = 1;;\n"));

    // Closing asks; answering Save asks about the characters; cancelling
    // that keeps the document open and the file as it was.
    dialogs.queueSaveChanges(tw::SaveChangesAnswer::Save);
    // Answers are queued before the close starts, one for each question: Save for the first, then
    // false to cancel the lossy write.
    dialogs.queueLossySave(false);
    d->performClose();
    ASSERT_TRUE(twtest::waitUntil([&] { return dialogs.asked.size() == 2; }));
    EXPECT_EQ(dialogs.asked, (QStringList{"saveChanges", "lossy"}));
    // The predicate never holds, so this simply lets 30 ms pass after the second question. A close
    // that went ahead despite the cancel would get time to show up in the checks below.
    twtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    ASSERT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(contents(path), QByteArray("let a = 1;;\n"));

    // With true queued, the save goes through and the lambda is replaced: "let λ = 2;;" reaches
    // the disk as "let ? = 2;;".
    dialogs.queueLossySave(true);
    bool done = false, ok = false;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(contents(path), QByteArray("let a = 1;;\nlet ? = 2;;\n"));
}

TEST_F(DocumentFiles, EncodingFieldChangesOnlyWhenTheFileIsWritten)
{
    const QString path = file(QStringLiteral("field.ml"), "let a = \"caf\xC3\xA9\";;\n");
    TWDocument* d = open(path);
    ASSERT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    QTextCursor end(d->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(u("let \xCE\xBB = 2;;\n"));  // lambda: not in Windows-1252
    d->encodingButton()->setCurrentIndex(d->encodingButton()->findText(QStringLiteral("win")));
    // Moving the pop-up from code does not inform the document; changeEncoding() passes the choice
    // on. From here the encoding chosen for the next write (win) differs from that of the file on
    // disk (utf-8), which is what the field shows.
    d->changeEncoding(d->encodingButton());

    // Refused by autosave, then cancelled at the question: the file is still
    // UTF-8, and the field says so.
    EXPECT_FALSE(d->autosave());
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    dialogs.queueLossySave(false);
    // ok starts as true so that the false expected below can only come from the callback.
    bool done = false, ok = true;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));

    dialogs.queueLossySave(true);
    // done must be reset, or the wait below would return at once on the previous save's result.
    done = false;
    d->save(tw::Document::SaveOperation::Save, [&](bool s) { ok = s; done = true; });
    ASSERT_TRUE(twtest::waitUntil([&] { return done; }));
    EXPECT_TRUE(ok);
    // The whole file is converted, not just the new line: é shrinks from C3 A9 to E9, the lambda
    // becomes ?, and both line ends become \r\n although the file was opened with \n.
    EXPECT_EQ(contents(path), QByteArray("let a = \"caf\xE9\";;\r\nlet ? = 2;;\r\n"));
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("win"));
}

TEST_F(DocumentFiles, EncodingPopUpShowsTheEncodingThatWillBeWritten)
{
    const QString path = file(QStringLiteral("w.ml"), "let a = 1;;\r\n");
    TWDocument* d = open(path);
    // The text is pure ASCII, so nothing but the \r\n line end sets this file apart from the ones
    // that open as utf-8.
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("win"));
    d->encodingButton()->setCurrentIndex(d->encodingButton()->findText(QStringLiteral("utf-8")));
    d->changeEncoding(d->encodingButton());
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("win"));  // until the next save
    EXPECT_FALSE(d->isDocumentEdited());
    // Index 0 is set without calling changeEncoding(), so the document's choice is still utf-8.
    // The panel must show that choice and not whatever the control was left on.
    d->encodingButton()->setCurrentIndex(0);  // the pop-up moved since

    const QString target = dir.filePath(QStringLiteral("w2.ml"));
    ASSERT_TRUE(saveAs(d, target));
    EXPECT_EQ(dialogs.lastEncodingShown, QStringLiteral("utf-8"));
    EXPECT_TRUE(dialogs.lastCanSelectHiddenExtension);
    // Going from win to utf-8 also changes the line end, from \r\n back to \n.
    EXPECT_EQ(contents(target), QByteArray("let a = 1;;\n"));
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    EXPECT_EQ(d->docSavePanel()->accessoryView, d->encodingButton());
}

TEST_F(DocumentFiles, SavePanelFileTypes)
{
    TWDocument* oml = open(file(QStringLiteral("t.oml"), "1;;\n"));
    // Only the file types offered by the panel matter here, so the path is null and the result is
    // ignored.
    saveAs(oml, QString());
    // Order matters in these lists: a file opened as .oml offers oml first, while an untitled
    // document takes its order from the toplevel kind, with ml first for 3 and oml first for 1.
    EXPECT_EQ(dialogs.lastAllowedFileTypes, (QStringList{"oml", "ml"}));

    setSetting(VRNToplevelKey, qint64(3));
    TWDocument* untitled = newDocument();
    saveAs(untitled, QString());
    EXPECT_EQ(dialogs.lastAllowedFileTypes, (QStringList{"ml", "oml"}));

    // While a toplevel runs its kind counts, not the setting.
    setSetting(VRNToplevelKey, qint64(1));
    setSetting(VRNStartToplevelKey, true);
    TWDocument* running = newDocument();
    ASSERT_TRUE(running->taskHandler()->isRunning());
    // The kind is changed to 3 both in the settings and in the document's own dictionary after the
    // toplevel has started with 1. The list must still begin with oml, as for kind 1.
    setSetting(VRNToplevelKey, qint64(3));
    running->docDictionary().insert(VRNToplevelKey, qint64(3));
    saveAs(running, QString());
    EXPECT_EQ(dialogs.lastAllowedFileTypes, (QStringList{"oml", "ml"}));

    // A new document saved under a name stays untitled for these rules.
    ASSERT_TRUE(saveAs(untitled, dir.filePath(QStringLiteral("named.oml"))));
    // The document was just written as named.oml, yet fName() stays null and ml still comes first,
    // because the setting is 3 and the file's extension is not consulted.
    saveAs(untitled, QString());
    EXPECT_FALSE(untitled->fName());
    EXPECT_EQ(dialogs.lastAllowedFileTypes, (QStringList{"ml", "oml"}));
}

TEST_F(DocumentFiles, EachEditIsWrittenBackAfterTheAutosaveDelay)
{
    const QString path = file(QStringLiteral("auto.ml"), "a");
    TWDocument* d = open(path);
    // This replaces the 60000 from SetUp. The test never calls autosave() or save(), so the timer
    // alone has to write the file.
    controller.setAutosaveDelay(20);
    QTextCursor end(d->inputView()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("b"));  // the first edit after reading
    EXPECT_TRUE(twtest::waitUntil([&] { return contents(path) == "ab"; }));
    EXPECT_FALSE(d->isDocumentEdited());
    // The cursor moved past the "b" it inserted, so "c" lands after it and the file goes from "ab"
    // to "abc". A second edit checks that the delay starts again once a save has cleared the
    // edited state.
    end.insertText(QStringLiteral("c"));  // and the first after a save
    EXPECT_TRUE(twtest::waitUntil([&] { return contents(path) == "abc"; }));
    EXPECT_FALSE(d->isDocumentEdited());
}

} // namespace
