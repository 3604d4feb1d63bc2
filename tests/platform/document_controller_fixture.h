// A fixture for tests of the shared document controller: a scripted dialog
// service, a private folder for files and versions, a counted quit, and the
// controller left as the next test expects it.
#pragma once

#include "platform/document.h"
#include "platform/documentcontroller.h"
#include "platform/scripteddialogservice.h"
#include "platform/versionstore.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace twtest {

inline QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Doc is the document class the controller makes; AutosaveDelayMs is short
// where a test waits for autosaves and long where autosaves would get in the way.
template <class Doc, int AutosaveDelayMs>
class DocumentControllerTest : public ::testing::Test {
protected:
    tw::DocumentController& controller = tw::DocumentController::shared();
    tw::ScriptedDialogService dialogs;
    QTemporaryDir dir;
    int quits = 0;

    void SetUp() override
    {
        controller.closeAllDocuments();
        controller.setDialogService(&dialogs);
        controller.setDocumentFactory([] { return new Doc(); });
        controller.setVersionStore(std::make_unique<tw::VersionStore>(dir.filePath(QStringLiteral("versions"))));
        controller.setAutosaveDelay(AutosaveDelayMs);
        controller.setQuitHandler([this] { ++quits; });
        controller.setTerminationCheck({});
        controller.setFileWriter({});
    }

    void TearDown() override
    {
        controller.closeAllDocuments();
        controller.setDialogService(nullptr);
        controller.setFileWriter({});
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        write(p, bytes);
        return p;
    }

    Doc* open(const QString& path)
    {
        QString error;
        auto* d = static_cast<Doc*>(controller.openDocumentWithContentsOfFile(path, &error));
        EXPECT_TRUE(d) << error.toStdString();
        return d;
    }
};

}  // namespace twtest
