// The document window: what the set-up does for new and read documents, the
// settings it applies, fonts after an undo, and closing with a toplevel.

#include "document_fixture.h"

#include "document/twdocumentmenus.h"
#include "platform/base/localized.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <csignal>
#include <sys/types.h>

namespace {

// Sixty phrases: enough text to scroll.
QByteArray phrases(int n = 60)
{
    // Builds one phrase per line, each closed by ";;", so phrases(2) is "let x0 = 0;;\nlet x1 =
    // 1;;\n". A test can thus expect n queued commands from phrases(n). The text is pure ASCII and
    // decodes alike in the encodings used here.
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "let x" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";;\n";
    return text;
}

using DocumentWindow = DocumentTest;

// Runs one document per table row through the same checks. Two columns are derived: the toplevel
// starts when the setting asks for it and the file is not an interface (a.mli), and text is queued
// when it starts and there is a file to read.
TEST_F(DocumentWindow, SetUpForNewAndReadDocumentsWithAndWithoutStartingTheToplevel)
{
    struct Case {
        const char* file;  // nullptr: a new document
        bool start;
        bool started;
        // True when the file's text waits as commands for the toplevel. A new document has no
        // text, so it starts with an empty queue.
        bool queued;
    } cases[] = {
        {nullptr, false, false, false}, {nullptr, true, true, false},
        {"a.ml", false, false, false},  {"a.ml", true, true, true},
        {"a.mli", false, false, false}, {"a.mli", true, false, false},
        {"a.oml", false, false, false}, {"a.oml", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "new") + (c.start ? " start" : " no start"));
        // Must come before the document is made, because the set-up reads it to decide whether to
        // start the toplevel.
        setSetting(VRNStartToplevelKey, c.start);
        TWDocument* d = c.file ? open(file(QString::fromLatin1(c.file), phrases())) : newDocument();
        ASSERT_TRUE(d);
        // 400 pixels for 60 lines leaves under 7 pixels a line, so the text overflows and the
        // scroll bar check below has a range to work with.
        d->window()->resize(700, 400);

        EXPECT_TRUE(d->nibLoaded());
        EXPECT_TRUE(d->sendButton()->isEnabled());
        EXPECT_EQ(d->interruptButton()->isEnabled(), c.started);
        EXPECT_EQ(d->stopButton()->isEnabled(), c.started);
        EXPECT_FALSE(d->clearButton()->isEnabled());
        ASSERT_TRUE(d->taskHandler());
        EXPECT_EQ(d->taskHandler()->isRunning(), c.started);
        // Counted before this test pumps events, while the 60 phrases are still waiting; one
        // phrase makes one command.
        EXPECT_EQ(d->taskHandler()->commandArray().size(), c.queued ? 60 : 0);
        // Tells whether this kind of document may use a toplevel, not whether one runs: for a.ml
        // it is true even in the row where nothing is started.
        EXPECT_EQ(d->runToplevel(), !c.file || QByteArray(c.file) != "a.mli");
        // New and pure-ASCII documents: the factory's preferred encoding.
        EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
        EXPECT_EQ(d->inputView()->getEncoding(), QStringLiteral("utf-8"));
        EXPECT_FALSE(d->isDocumentEdited());
        if (c.file) {
            EXPECT_EQ(d->inputView()->rawText(), QString::fromLatin1(phrases()));
            // Lets pending layout and scrolling happen before the bar is read.
            QCoreApplication::processEvents();
            QScrollBar* bar = d->inputView()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_EQ(bar->value(), bar->maximum());
            EXPECT_EQ(d->inputView()->textCursor().position(), 0);  // the selection stays
        } else {
            EXPECT_TRUE(d->inputView()->rawText().isEmpty());
        }
        controller.closeAllDocuments();
    }
}

// Follows a close through its layers: the document and its handler go first, then the child
// process, then the socket file of the graphics server. Process id and guarded pointers are taken
// beforehand, since the objects that supply them are gone afterwards.
TEST_F(DocumentWindow, ClosingWithARunningToplevelLeavesNothingBehind)
{
    setSetting(VRNStartToplevelKey, true);
    TWDocument* d = newDocument();
    // The '#' of the toplevel's prompt shows that the child is up and has written output. Without
    // this wait the close could hit a process that is still starting.
    ASSERT_TRUE(twtest::waitUntil([&] { return d->outputView()->rawText().contains(QLatin1Char('#')); }))
        << d->outputView()->rawText().toStdString();
    const qint64 pid = d->taskHandler()->task()->processId();
    ASSERT_GT(pid, 0);
    QPointer<QObject> handler(d->taskHandler());
    QPointer<QObject> doc(d);
    d->performClose();
    ASSERT_TRUE(gone(doc));
    EXPECT_TRUE(handler.isNull());
    // Deferred deletes are delivered by hand on each turn. Signal 0 sends nothing and just asks
    // whether the process exists; an exited child that has not been reaped still counts as
    // existing, so this also waits for the reaping.
    EXPECT_TRUE(twtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ::kill(pid_t(pid), 0) != 0 && QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
    }));
    // QDir lists sockets under the System filter, so without that flag a leftover socket file
    // would go unseen and the check would pass for nothing.
    EXPECT_TRUE(QDir(twtest::tempRuntimeDir())
                    .entryList({QStringLiteral("TarnwickServer*")}, QDir::AllEntries | QDir::System | QDir::Hidden)
                    .isEmpty());
}

TEST_F(DocumentWindow, NewDocumentsTakeThePreferencesWindowsValuesWhileItIsOpen)
{
    setSetting(VRNPreferredEncodingKey, QStringLiteral("win"));
    TWDocument* stored = newDocument();
    EXPECT_EQ(stored->docEncoding(), tw::TextEncoding::WindowsLatin1);
    EXPECT_EQ(stored->fileEncoding()->text(), QStringLiteral("win"));

    // Unsaved values of the open preferences window, an unknown name among them.
    prefPaneIsOpen = true;
    // While prefPaneIsOpen is true, new documents take their settings from this callback instead
    // of the stored ones. The standard defaults go in first so that the keys not overridden here
    // still have values.
    TWDocument::preferencesToDictionary() = [](SettingsDictionary& dict) {
        loadStandardDefaults(dict);
        dict.insert(VRNPreferredEncodingKey, QStringLiteral("latin-9"));
        dict.insert(VRNSplitHorizontallyKey, qint64(1));
    };
    TWDocument* fromWindow = newDocument();
    // The unknown name "latin-9" ends up as Mac OS Roman, and the popup agrees with it. The stored
    // "win" is not used as a second choice.
    EXPECT_EQ(fromWindow->docEncoding(), tw::TextEncoding::MacOSRoman);
    EXPECT_EQ(fromWindow->fileEncoding()->text(), QStringLiteral("mac"));
    EXPECT_EQ(fromWindow->splitView()->orientation(), Qt::Vertical);

    // The callback stays assigned, yet clearing the flag is enough to bring back the stored
    // settings, in which this test has not touched the split direction.
    prefPaneIsOpen = false;
    EXPECT_EQ(newDocument()->splitView()->orientation(), Qt::Horizontal);
}

TEST_F(DocumentWindow, ViewSettingsApplyWhenTheWindowLoads)
{
    setSetting(VRNSplitHorizontallyKey, true);
    setSetting(VRNHideToolbarKey, true);
    setSetting(VRNHideStatusbarKey, true);
    setSetting(VRNInputWrappingKey, true);
    // The stored number is the index of the popup's entry, as the last check of the first half
    // shows.
    setSetting(VRNOutputModeKey, qint64(2));
    TWDocument* d = newDocument();
    d->window()->resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->splitView()->orientation(), Qt::Vertical);  // panes stacked
    ASSERT_TRUE(d->toolbar());
    EXPECT_FALSE(d->toolbar()->isVisible());
    // Hiding the toolbar keeps its items. Separators are not counted here: 13 identifiers less 4
    // separators give 9.
    EXPECT_EQ(d->toolbar()->items().size(), 9);
    EXPECT_FALSE(d->inputView()->cursorPosition()->isVisible());
    // With the status bar hidden the split view fills the whole content view; this is the frame
    // the loop below must return to.
    EXPECT_EQ(d->splitView()->geometry(), d->contentView()->rect());
    EXPECT_TRUE(d->wrapInputButton()->isChecked());
    EXPECT_FALSE(d->wrapOutputButton()->isChecked());
    EXPECT_EQ(d->outputModeButton()->currentIndex(), 2);

    // Shown and hidden again, the split view keeps its two frames.
    const QRect full = d->splitView()->geometry();
    for (int i = 0; i < 3; ++i) {
        // The argument reads the other way round from the method's name: false brings the status
        // bar into view and true takes it away.
        d->showStatusBar(false);
        // The bar takes 19 pixels off the bottom edge and leaves the other three edges alone.
        // Going round three times would expose a frame that is computed from the previous one and
        // shrinks or grows a little with each turn.
        EXPECT_EQ(d->splitView()->geometry(), full.adjusted(0, 0, 0, -19));
        EXPECT_TRUE(d->inputView()->cursorPosition()->isVisible());
        d->showStatusBar(true);
        EXPECT_EQ(d->splitView()->geometry(), full);
    }
}

TEST_F(DocumentWindow, AnUndoAnywhereReappliesEveryWindowsInputFont)
{
    setSetting(VRNInputFontSizeKey, qint64(15));
    TWDocument* a = newDocument();
    TWDocument* b = newDocument();
    // A size that differs from the setting, so that the return from 30 to 15 can come from nothing
    // but the undo in the other window.
    b->inputView()->setFontWithSize(30);
    a->inputView()->setFocus();
    a->inputView()->insertPlainText(QStringLiteral("let"));
    ASSERT_TRUE(a->inputView()->document()->isUndoAvailable());
    a->undo(nullptr);
    EXPECT_TRUE(a->inputView()->rawText().isEmpty());
    EXPECT_EQ(b->inputView()->fontSize(), 15);
    EXPECT_EQ(b->outputView()->fontSize(), 12);  // the output pane is not touched
}

// An undo in one window must not scroll another back to its caret,
// whether its font is the one of the settings or not.
TEST_F(DocumentWindow, AnUndoElsewhereLeavesAWindowsScrollPosition)
{
    setSetting(VRNInputFontSizeKey, qint64(12));
    // 12 equals the setting, so reapplying the font changes nothing; 20 forces a real change and a
    // new layout. The scroll position has to survive both.
    for (const int size : {12, 20}) {
        SCOPED_TRACE(size);
        TWDocument* a = newDocument();
        TWDocument* b = newDocument();
        for (TWDocument* d : {a, b}) {
            d->window()->resize(700, 400);
            d->window()->show();
        }
        b->inputView()->setPlainText(QString::fromLatin1(phrases(300)));
        b->inputView()->setFontWithSize(size);
        // The caret goes to the far end while the view is scrolled near the top. If the undo made
        // the caret visible again, the bar would jump from 40 towards its maximum, which is above
        // 100.
        QTextCursor caret = b->inputView()->textCursor();
        caret.movePosition(QTextCursor::End);
        b->inputView()->setTextCursor(caret);
        QScrollBar* bar = b->inputView()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 100);
        bar->setValue(40);
        // Settles the layout and any scrolling still pending from the caret move, so that 40
        // really is the position in force when the undo comes.
        QCoreApplication::processEvents();

        a->inputView()->insertPlainText(QStringLiteral("let"));
        a->undo(nullptr);
        // Gives a scroll that was merely posted by the undo its chance to happen before the bar is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(b->inputView()->fontSize(), 12);
        EXPECT_EQ(bar->value(), 40);
        EXPECT_EQ(b->inputView()->textCursor().position(), caret.position());
        controller.closeAllDocuments();
    }
}

TEST_F(DocumentWindow, UndoKeyGoesThroughTheDocumentsCommand)
{
    TWDocument* a = newDocument();
    TWDocument* b = newDocument();
    a->window()->activateWindow();
    // Qt matches a window's shortcuts while that window is active, so the undo key must not be
    // sent before activation is complete.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a->window()));
    a->inputView()->setFocus();
    QTest::keyClicks(a->inputView(), QStringLiteral("x"));
    b->inputView()->setFontWithSize(30);
    QTest::keySequence(a->inputView(), QKeySequence::Undo);
    EXPECT_TRUE(a->inputView()->rawText().isEmpty());
    // The text view's own undo would also have emptied the text, but it would have left the other
    // window at 30. The size 12 proves that the key reached the document's undo.
    EXPECT_EQ(b->inputView()->fontSize(), 12);
}

TEST_F(DocumentWindow, MenuBarCarriesTheDocumentCommandsUnderTheTitlesValidationCompares)
{
    TWDocument* d = newDocument();
    QMenuBar* bar = d->window()->menuBar();
    QStringList menus;
    for (QAction* a : bar->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Toplevel", "View"}));
    QStringList titles;
    for (QMenu* m : bar->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (!a->isSeparator())
                titles << a->text();
    // Titles are looked up through the same localisation as the menu, so the comparison holds in
    // whatever language the strings come out.
    for (const char* key : {"Interrupt", "Stop", "Clear Output", "Send selection", "Split Horizontally",
                            "Hide Toolbar", "Hide Status Bar", "Send", "Indent", "Undo", "Redo", "Cut", "Copy",
                            "Paste", "Select All", "Find", "Save", "Close", "Revert to Saved", "Browse Versions"})
        EXPECT_TRUE(titles.contains(tw::localized(QString::fromLatin1(key)))) << key;

    // The file commands have keys on every desktop, each its own.
    QList<QKeySequence> keys;
    for (const char* name : {"New", "Open", "Close", "Save", "Save As", "Quit"}) {
        auto* item = bar->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->shortcut().isEmpty()) << name;
        // Qt treats a key shared by two actions of one window as ambiguous and triggers neither,
        // hence the check for duplicates as well as for empty ones.
        EXPECT_FALSE(keys.contains(item->shortcut())) << name;
        keys << item->shortcut();
    }

    // Menu state is asked of the document; the application's commands are not.
    for (QMenu* m : bar->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->objectName() == QLatin1String("New") || a->objectName() == QLatin1String("Quit")) {
                EXPECT_FALSE(twmenus::isDocumentCommand(a));
            } else if (a->objectName() == QLatin1String("Stop")) {
                EXPECT_TRUE(twmenus::isDocumentCommand(a));
            }
}

// Changes the file on disk behind an edited document, then reverts. The new content has a
// non-ASCII letter and a CRLF line end, so decoding, line ends and highlighting all have to be
// done afresh.
TEST_F(DocumentWindow, RevertRefreshesTheLoadedWindow)
{
    const QString p = file(QStringLiteral("r.ml"), "let a = 1;;\n");
    TWDocument* d = open(p);
    d->inputView()->insertPlainText(QStringLiteral("junk "));
    ASSERT_TRUE(d->isDocumentEdited());
    file(QStringLiteral("r.ml"), "let b = caf\xC3\xA9;;\r\n");
    // The answer is queued before the revert is called, so that it is ready when the confirmation
    // is asked for.
    dialogs.queueRevert(true);
    d->revertToSaved(nullptr);
    ASSERT_TRUE(twtest::waitUntil([&] { return !d->isDocumentEdited(); }));
    // CRLF has become a single line feed and the bytes C3 A9 one letter.
    EXPECT_EQ(d->inputView()->rawText(), QString::fromUtf8("let b = caf\xC3\xA9;;\n"));
    EXPECT_EQ(d->fileEncoding()->text(), QStringLiteral("utf-8"));
    EXPECT_EQ(d->inputView()->getEncoding(), QStringLiteral("utf-8"));
    ASSERT_TRUE(d->inputView()->highlighter());
    EXPECT_GT(d->inputView()->highlighter()->tokenCount(), 0);
}

TEST_F(DocumentWindow, AFileThatDoesNotDecodeDoesNotOpen)
{
    // With detection off, the preferred encoding is the one that has to fit. In UTF-8 the byte E9
    // opens a three-byte sequence, and here the text ends right after it.
    setSetting(VRNAutomaticEncodingKey, false);
    setSetting(VRNPreferredEncodingKey, QStringLiteral("utf-8"));
    QString error;
    EXPECT_EQ(controller.openDocumentWithContentsOfFile(file(QStringLiteral("bad.ml"), "caf\xE9"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(controller.documents().isEmpty());
}

TEST_F(DocumentWindow, ToolbarItemsInOrderWithTheirLabelsAndOwnStatePerWindow)
{
    TWDocument* a = newDocument();
    TWDocument* b = newDocument();
    const QString sep = tw::ToolbarSeparatorItemIdentifier;
    // Identifiers include the separators while items() leaves them out, so positions differ:
    // "Encoding" is at index 7 here but at index 5 among the items below.
    EXPECT_EQ(a->toolbar()->itemIdentifiers(),
              (QStringList{"Send", "Indent", "Interrupt", sep, "Stop", "Clear Output", sep, "Encoding", sep,
                           "Wrap Input", "Wrap Output", sep, "Output Format"}));
    EXPECT_EQ(a->toolbar()->identifier(), QStringLiteral("Tarnwick Toolbar"));
    EXPECT_EQ(a->toolbar()->displayMode(), tw::Toolbar::DisplayMode::IconAndLabel);
    EXPECT_EQ(a->toolbar()->sizeMode(), tw::Toolbar::SizeMode::Small);
    EXPECT_FALSE(a->toolbar()->allowsUserCustomization());
    EXPECT_FALSE(a->toolbar()->autosavesConfiguration());
    QStringList labels;
    for (tw::ToolbarItem* item : a->toolbar()->items()) {
        labels << item->label();
        EXPECT_EQ(item->paletteLabel(), item->label());
        EXPECT_TRUE(item->toolTip().isEmpty());
        EXPECT_FALSE(item->autovalidates());
    }
    EXPECT_EQ(labels.at(1), tw::localized(QStringLiteral("ToolbarIndent")));
    EXPECT_EQ(a->toolbar()->items().at(5)->view(), a->fileEncoding());
    EXPECT_EQ(a->toolbar()->items().at(6)->view(), a->wrapInputButton());
    EXPECT_EQ(a->toolbar()->items().at(7)->view(), a->wrapOutputButton());
    EXPECT_EQ(a->toolbar()->items().at(8)->view(), a->outputModeButton());
    EXPECT_EQ(a->outputModeButton()->count(), 3);
    EXPECT_NE(a->stopButton(), b->stopButton());
    // Enabling a button in one window must not show in the other, which would happen if the two
    // toolbars shared their views.
    b->clearButton()->setEnabled(true);
    EXPECT_FALSE(a->clearButton()->isEnabled());
}

} // namespace
