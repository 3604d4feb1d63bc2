#pragma once
// The dialog service of the running application: Qt's non-native file
// dialogs (so that the encoding pop-up can sit inside the save panel) and
// window-modal message boxes opened with open().

#include "platform/dialogservice.h"

namespace tw {

class QtDialogService : public DialogService {
public:
    void chooseFilesToOpen(QWidget* parent, const QStringList& fileTypes,
                           std::function<void(const QStringList&)> done) override;
    void chooseSaveLocation(QWidget* parent, SavePanel& panel, std::function<void(const QString&)> done) override;
    void askSaveChanges(QWidget* parent, const QString& documentName,
                        std::function<void(SaveChangesAnswer)> done) override;
    void askLossySave(QWidget* parent, const QString& documentName, const QString& encodingName,
                      std::function<void(bool)> done) override;
    void askRevert(QWidget* parent, const QString& documentName, std::function<void(bool)> done) override;
    void askExternalChange(QWidget* parent, const QString& documentName, bool deleted,
                           std::function<void(ExternalChangeAnswer)> done) override;
    void chooseVersion(QWidget* parent, const QString& documentName, const QStringList& versions,
                       std::function<void(int)> done) override;
    void showError(QWidget* parent, const QString& message, const QString& details,
                   std::function<void()> done) override;
    void askSavePreferences(QWidget* parent, std::function<void(bool)> done) override;
};

// Adds the extension of the first allowed type unless the path already ends
// in one of them (compared without regard to case).
QString withAllowedExtension(const QString& path, const QStringList& allowedFileTypes,
                             const QString& preferredType = {});

} // namespace tw
