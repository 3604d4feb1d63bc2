/*
 * Each test runs against the process-wide controller and settings store, which SetUp points at a
 * temporary directory and at the test's own dialog script. Tests queue dialog answers first, then
 * act on a document, and wait for the completion callback while events are processed. TearDown
 * closes the documents and detaches the dialogs before the members they use are destroyed.
 */
#pragma once
// A fixture for document tests: the real document class behind the document
// controller, scripted dialogs, a private settings file and version store.

#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/twdocument.h"
#include "platform/base/settingsstore.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"
#include "platform/scripteddialogservice.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class DocumentTest : public ::testing::Test {
protected:
    tw::DocumentController& controller = tw::DocumentController::shared();
    tw::ScriptedDialogService dialogs;
    QTemporaryDir dir;

    void SetUp() override
    {
        // As the application controller does at start.
        registerFactoryDefaults();
        // The store is redirected before defaults are loaded and settings changed, so setSetting()
        // writes into this test's directory.
        tw::SettingsStore::standard().setFilePath(dir.filePath(QStringLiteral("settings.ini")));
        loadStandardDefaults(defaultsDictionary);
        loadSyntaxColors();
        controller.closeAllDocuments();
        controller.setDialogService(&dialogs);
        controller.setDocumentFactory([] { return new TWDocument(); });
        controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));
        controller.setAutosaveDelay(60000);
        // Most tests need no toplevel; those that do turn it on.
        setSetting(VRNStartToplevelKey, false);
    }

    void TearDown() override
    {
        // Documents close while the dialog service is still attached; the pointer is cleared next
        // because dialogs dies with the test object.
        controller.closeAllDocuments();
        controller.setDialogService(nullptr);
        prefPaneIsOpen = false;
        TWDocument::preferencesToDictionary() = {};
    }

    static void setSetting(const QString& key, const QVariant& value)
    {
        tw::SettingsStore::standard().setValue(key, value);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }

    // The "<missing>" marker keeps an absent file distinct from an empty one.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The cast relies on the factory set in SetUp, which creates TWDocument objects.
    TWDocument* newDocument() { return static_cast<TWDocument*>(controller.newDocument()); }

    TWDocument* open(const QString& path)
    {
        QString error;
        auto* d = static_cast<TWDocument*>(controller.openDocumentWithContentsOfFile(path, &error));
        // This failure is not fatal and null is still returned, so callers may need their own
        // ASSERT.
        EXPECT_TRUE(d) << error.toStdString();
        return d;
    }

    // Save As through the scripted panel; true when written.
    bool saveAs(TWDocument* d, const QString& path, std::function<void(tw::SavePanel&)> interact = {})
    {
        dialogs.queueSave(path, std::move(interact));
        bool done = false, ok = false;
        d->save(tw::Document::SaveOperation::SaveAs, [&](bool s) {
            ok = s;
            done = true;
        });
        EXPECT_TRUE(twtest::waitUntil([&] { return done; }));
        return ok;
    }

    static bool gone(const QPointer<QObject>& p)
    {
        return twtest::waitUntil([&] {
            // Objects released with deleteLater() may outlive ordinary event processing, so each
            // poll delivers their deletion events explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return p.isNull();
        }, std::chrono::seconds(10));
    }
};
