/*
 * Gives each test a fresh application controller while the document controller, the settings store
 * and the notifier are shared by the whole process. SetUp therefore redirects the shared objects
 * to this fixture's temporary folder, dialogs and counters, and TearDown detaches those that would
 * otherwise point into a destroyed fixture. Tests act through the controllers and then read what
 * was recorded in opened, posted, quits and dialogs.
 */
#pragma once
// A fixture for the application shell: the real application controller over
// the real document class, scripted dialogs, a private settings file, a
// fake opener and a counted quit.

#include "app/twappcontroller.h"
#include "app/twprefcontroller.h"
#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/base/notifier.h"
#include "platform/base/settingsstore.h"
#include "platform/colorwell.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"
#include "platform/scripteddialogservice.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class AppTest : public ::testing::Test {
protected:
    tw::DocumentController& controller = tw::DocumentController::shared();
    tw::ScriptedDialogService dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TWAppController> app;
    QList<QUrl> opened;
    bool openerAnswer = true;
    int quits = 0;
    QStringList posted;  // notification names, in order
    QMetaObject::Connection postObserver;

    void SetUp() override
    {
        // The private file comes first, so that the setting written next and whatever the
        // controllers read later stay away from the user's settings.
        tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("settings.ini")));
        // Most tests need no toplevel.
        tw::SettingsStore::standard().setValue(VRNStartToplevelKey, false);
        // The controller is shared, so documents left by an earlier test would still count as open
        // here.
        controller.closeAllDocuments();
        controller.setDialogService(&dialogs);
        controller.setDocumentFactory([] { return new TWDocument(); });
        controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));
        controller.setAutosaveDelay(60000);
        controller.setQuitHandler([this] { ++quits; });
        app = std::make_unique<TWAppController>();
        app->setOpener([this](const QUrl& url) {
            opened << url;
            return openerAnswer;
        });
        postObserver = QObject::connect(&tw::Notifier::instance(), &tw::Notifier::posted,
                                        [this](const QString& name, QObject*) { posted << name; });
    }

    void TearDown() override
    {
        // Disconnected first, so that notifications sent while documents close are not recorded.
        QObject::disconnect(postObserver);
        controller.closeAllDocuments();
        app.reset();
        // The controller outlives the fixture: it must not keep the address of dialogs, nor a quit
        // handler that captures this.
        controller.setDialogService(nullptr);
        controller.setQuitHandler([] { QCoreApplication::quit(); });
    }

    TWDocument* newDocument() { return static_cast<TWDocument*>(controller.newDocument()); }

    TWPrefController* showPreferences()
    {
        app->showPreferencePanel(nullptr);
        return app->preferenceController();
    }

    // Lets the scripted sheet answer.
    void settle()
    {
        // Several rounds, because handling one event can post another. The number is fixed, so
        // this also returns when nothing is pending, which suits checks that something did not
        // happen.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static QVariant stored(const QString& key) { return tw::SettingsStore::standard().value(key).value_or(QVariant()); }
};
