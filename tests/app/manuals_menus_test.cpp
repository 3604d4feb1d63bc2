// The manuals, the application's menu commands, and the OCaml reference
// that the build generates into the application root.

#include "app_fixture.h"

#include "platform/base/approot.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

using Manuals = AppTest;

// One manual: the untranslated menu title, the controller method that opens it, and the file's
// path relative to the application root. The member pointer lets one loop run all the commands.
struct ManualCase {
    const char* titleKey;
    void (TWAppController::*action)(QObject*);
    QString path;
};

std::vector<ManualCase> manualCases()
{
    return {
        {"Caml Light Manual", &TWAppController::camllightManual,
         QStringLiteral("Contents/Resources/Manual/Caml Light Manual.html")},
        {"OCaml Manual", &TWAppController::ocamlManual, QStringLiteral("Contents/Resources/Manual/htmlman/index.html")},
        {"Camlp4 Manual", &TWAppController::camlp4Manual,
         QStringLiteral("Contents/Resources/Manual/camlp4manual/index.html")},
        {"Camlp4 Tutorial", &TWAppController::camlp4Tutorial,
         QStringLiteral("Contents/Resources/Manual/camlp4tutorial/index.html")},
    };
}

// Points the application root at a folder of the test's own.
class ScopedRoot {
public:
    // The environment is process-wide, so the earlier value is kept for the destructor to put
    // back.
    explicit ScopedRoot(const QString& root) : m_old(qgetenv("TARNWICK_APP_ROOT"))
    {
        QDir().mkpath(root + QStringLiteral("/Contents/Resources"));
        qputenv("TARNWICK_APP_ROOT", root.toUtf8());
    }
    // Runs also when a failed ASSERT leaves the test early, so the test's folder does not stay the
    // root for the tests after it.
    ~ScopedRoot() { qputenv("TARNWICK_APP_ROOT", m_old); }

private:
    QByteArray m_old;
};

TEST_F(Manuals, EachCommandOpensItsFileInTheApplicationRoot)
{
    const QString root = dir.filePath(QStringLiteral("Root"));
    ScopedRoot scoped(root);
    // All files are made before any command runs, because a command whose file is absent opens
    // nothing, as the next test shows. Each QFile is closed at the end of its round.
    for (const ManualCase& c : manualCases()) {
        const QString file = root + QLatin1Char('/') + c.path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    for (const ManualCase& c : manualCases()) {
        SCOPED_TRACE(c.titleKey);
        // Emptied in each round, so that a size of 1 means this command opened one file and no
        // earlier one is counted.
        opened.clear();
        (app.get()->*c.action)(nullptr);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QDir(root).absolutePath() + QLatin1Char('/') + c.path));
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(Manuals, AnAbsentManualOrNoApplicationIsSaid)
{
    ScopedRoot scoped(dir.filePath(QStringLiteral("EmptyRoot")));
    for (const ManualCase& c : manualCases()) {
        SCOPED_TRACE(c.titleKey);
        dialogs.errors.clear();
        opened.clear();
        (app.get()->*c.action)(nullptr);
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(dialogs.errors.size(), 1);
        // The message must name the manual by its translated title, the one the user saw in the
        // menu.
        EXPECT_TRUE(dialogs.errors.first().contains(tw::localized(QString::fromLatin1(c.titleKey))));
    }
    // From here on the file exists but the opener refuses it. This is a different failure: the
    // opener is asked once, and the user still gets one error, with other words.
    const QString file = dir.filePath(QStringLiteral("EmptyRoot/Contents/Resources/Manual/htmlman/index.html"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    openerAnswer = false;
    dialogs.errors.clear();
    app->ocamlManual(nullptr);
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(QStringLiteral("could not be opened")));
}

// The build generates the standard library reference from the installed
// compiler's interfaces.
TEST_F(Manuals, TheOCamlReferenceIsInTheBuiltApplicationRoot)
{
    // No ScopedRoot here, on purpose: the path leads to the root the build filled, not to a folder
    // of the test's own.
    const QString index = tw::appResourcePath(TWAppController::ocamlManualPath());
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << index.toStdString();
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"Stdlib.html\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"List.html\"")));
    const QString folder = QFileInfo(index).absolutePath();
    // A link in the index is not enough; the pages it leads to must be there too.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Stdlib.html")).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/List.html")).isFile());
    QFile list(folder + QStringLiteral("/List.html"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // A function of the List module shows that the page has real content and is not an empty
    // shell.
    EXPECT_TRUE(list.readAll().contains("fold_left"));
}

// Looks items up by object name, because their texts are translated. Searches the top level of
// each menu, not submenus, and gives null when there is no match, so callers check the result
// before using it.
QAction* itemNamed(QMenuBar* bar, const QString& menu, const QString& item)
{
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == menu)
            for (QAction* i : a->menu()->actions())
                if (i->objectName() == item)
                    return i;
    return nullptr;
}

TEST_F(Manuals, EveryDocumentWindowHasTheApplicationsCommands)
{
    TWDocument* d = newDocument();
    QMenuBar* bar = d->window()->menuBar();
    QAction* prefs = itemNamed(bar, QStringLiteral("Edit menu"), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->text(), tw::localized(QStringLiteral("Preferences")));
    EXPECT_EQ(prefs->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* fonts = itemNamed(bar, QStringLiteral("View menu"), QStringLiteral("Fonts"));
    ASSERT_TRUE(fonts);
    // Collects the texts in menu order. The comparison below therefore also fails on an extra
    // entry or on a changed order.
    QStringList help;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == QStringLiteral("Help menu"))
            for (QAction* i : a->menu()->actions())
                help << i->text();
    EXPECT_EQ(help, (QStringList{tw::localized(QStringLiteral("Caml Light Manual")), tw::localized(QStringLiteral("OCaml Manual")),
                                 tw::localized(QStringLiteral("Camlp4 Manual")), tw::localized(QStringLiteral("Camlp4 Tutorial"))}));

    // Triggering the menu items, instead of calling the controller, tests that the window's menu
    // is connected to it.
    prefs->trigger();
    ASSERT_TRUE(app->preferenceController());
    EXPECT_TRUE(app->preferenceController()->window()->isVisible());
    EXPECT_TRUE(prefPaneIsOpen);
    fonts->trigger();
    EXPECT_TRUE(app->fontWindow()->isVisible());
    itemNamed(bar, QStringLiteral("Help menu"), QStringLiteral("OCaml Manual"))->trigger();
    // The opener is reached only if the manual exists in the built root, as no root of the test's
    // own is set here.
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
