/*
 * Puts up file panels and questions with open() and returns at once; the answer reaches the caller
 * later through `done`, called from the dialog's finished signal. Each method of the service
 * builds its dialog, connects the handler with that dialog as context, and calls presentModal()
 * last, which makes the dialog delete itself on closing. The handlers therefore read buttons,
 * files or rows while the signal is delivered, when the dialog still exists. Message boxes come
 * from questionBox() without buttons, and the questions are decided by clickedButton(), since the
 * result code of a box with custom buttons does not name the choice.
 */
#include "platform/qtdialogservice.h"

#include "platform/base/localized.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tw {

namespace {

// Sheets are window-modal on their document window; with no window they
// block the application only.
void presentModal(QDialog* dialog, QWidget* parent)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before open(): changing it on a visible window has no effect until
    // the window is hidden and shown again.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
}

// typeOfFilter() reads the type back out of this text, so the ending must keep its shape: type
// "ml" gives a filter ending in "(*.ml)".
QString filterFor(const QString& type)
{
    return localized(QStringLiteral("Caml source")) + QStringLiteral(" (*.") + type + QLatin1Char(')');
}

// The inverse of filterFor(): from a filter ending in "(*.ml)" it takes "ml)" after the last "*."
// and chops the bracket, leaving "ml". A filter without "*.", such as "All files (*)", gives an
// empty type. It expects one pattern per filter; a list of patterns would yield the last one.
QString typeOfFilter(const QString& filter)
{
    const qsizetype dot = filter.lastIndexOf(QStringLiteral("*."));
    if (dot < 0)
        return {};
    QString t = filter.mid(dot + 2);
    t.chop(1);
    return t;
}

// The box starts with NoButton so that callers can add buttons with their own labels and keep the
// pointers to compare later. An empty `info` leaves the box without a second paragraph.
QMessageBox* questionBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& info)
{
    auto* box = new QMessageBox(icon, QString(), text, QMessageBox::NoButton, parent);
    box->setInformativeText(info);
    return box;
}

// Asks about replacing an existing file from the event loop, not from a
// nested one as the panel's own question does: the application can then end
// (a signal) while the question is up without pulling the panel out from
// under a call still running in it.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title)
    {
        // Without this option QFileDialog::accept() would ask its own replace question in a nested
        // event loop, besides the one asked in accept() below.
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    // Either passes straight to the base class or leaves the panel open and puts a question over
    // it. In the second case the panel is accepted later from the box's handler, or not at all if
    // the user cancels.
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QFileInfo info(files.value(0));
        // There is nothing to replace when no file is chosen or the name is new. A folder also
        // goes to the base class, which enters it instead of accepting it as a file.
        if (m_confirmed || files.isEmpty() || !info.exists() || info.isDir()) {
            QFileDialog::accept();
            return;
        }
        QMessageBox* box = questionBox(this, QMessageBox::Warning,
                                       localized(QStringLiteral("Replace question")).arg(info.fileName()), QString());
        QPushButton* replace = box->addButton(localized(QStringLiteral("Replace")), QMessageBox::DestructiveRole);
        // Cancel is the default, so pressing Return by habit does not replace the file.
        box->setDefaultButton(box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole));
        QPointer<SaveFileDialog> self(this);
        // The chosen name is copied when the question is asked and compared again on the answer,
        // so a confirmation given for one file cannot be applied to another.
        QObject::connect(box, &QDialog::finished, box, [self, box, replace, name = files.first()](int) {
            // Back to the panel unless the same name is still chosen and replacing it was confirmed.
            if (!self || box->clickedButton() != replace || self->selectedFiles().value(0) != name)
                return;
            // The flag is up just for the base call, so that an accept() reached from within it
            // would not ask again. Clearing it afterwards means that a panel which stays open asks
            // afresh next time.
            self->m_confirmed = true;
            self->QFileDialog::accept();
            self->m_confirmed = false;
        });
        presentModal(box, this);
    }

private:
    bool m_confirmed = false;
};

} // namespace

// The suffix is what follows the last dot, so with "ml" allowed "a.b.ML" stays as it is, while
// "notes.txt" becomes "notes.txt.ml". The extension added is `preferredType` when given, otherwise
// the first allowed type; `preferredType` is not checked against the list. With no allowed types
// the path is returned unchanged.
QString withAllowedExtension(const QString& path, const QStringList& allowedFileTypes, const QString& preferredType)
{
    if (allowedFileTypes.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    // Empty types are skipped, because an empty type would match a name that has no suffix and
    // leave it without an extension.
    for (const QString& t : allowedFileTypes)
        if (!t.isEmpty() && suffix.compare(t, Qt::CaseInsensitive) == 0)
            return path;
    const QString type = preferredType.isEmpty() ? allowedFileTypes.first() : preferredType;
    return path + QLatin1Char('.') + type;
}

void QtDialogService::chooseFilesToOpen(QWidget* parent, const QStringList& fileTypes,
                                        std::function<void(const QStringList&)> done)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // All types share one filter here, so that files of different types show together: "ml" and
    // "mli" give "(*.ml *.mli)". The save panel has one filter per type instead.
    for (const QString& t : fileTypes)
        patterns << QStringLiteral("*.") + t;
    dialog->setNameFilters({localized(QStringLiteral("Caml source")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
                            localized(QStringLiteral("All files")) + QStringLiteral(" (*)")});
    // An empty list tells the caller that the panel was cancelled.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    presentModal(dialog, parent);
}

// The answer passes through two checks: SaveFileDialog asks about the name as chosen, and the
// finished handler asks again if adding an extension led to a different existing file. `done`
// receives the final path, or an empty string when either step is cancelled.
void QtDialogService::chooseSaveLocation(QWidget* parent, SavePanel& panel, std::function<void(const QString&)> done)
{
    auto* dialog = new SaveFileDialog(parent, panel.title);
    // The accessory needs Qt's own widgets: the grid layout looked up below belongs to them, so
    // this option must be set before that lookup.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!panel.directory.isEmpty())
        dialog->setDirectory(panel.directory);
    QStringList filters;
    for (const QString& t : panel.allowedFileTypes)
        if (!t.isEmpty())
            filters << filterFor(t);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // The default suffix is added to a typed name that has none, before accept() looks for an
        // existing file. It follows the selected filter, so that the replace question is about the
        // name with its extension.
        dialog->setDefaultSuffix(typeOfFilter(filters.first()));
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& f) {
            dialog->setDefaultSuffix(typeOfFilter(f));
        });
    }
    if (!panel.nameFieldValue.isEmpty())
        dialog->selectFile(panel.nameFieldValue);

    // The accessory lives in the document window; it is lent to the panel and
    // given back before the panel goes away.
    QPointer<QWidget> accessory = panel.accessoryView;
    // The parent is noted before addWidget() below moves the accessory into the dialog. Both
    // pointers are guarded because the document window may go away while the panel is up.
    QPointer<QWidget> home = accessory ? accessory->parentWidget() : nullptr;
    if (accessory) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            // rowCount() is the index of the first free row: a grid with 4 rows, 0 to 3, gets the
            // accessory in row 4.
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(localized(QStringLiteral("Encoding")) + QLatin1Char(':'), dialog), row, 0);
            grid->addWidget(accessory, row, 1);
            accessory->show();
        }
    }
    // Copied because `panel` is the caller's reference and the handler runs after this method has
    // returned.
    const QStringList allowed = panel.allowedFileTypes;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done, accessory, home, allowed](int result) {
        // A child is deleted with its parent, so the accessory must leave the dialog here, before
        // the closing dialog is deleted.
        if (accessory) {
            accessory->hide();
            accessory->setParent(home);
        }
        QString path;
        QString chosen;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            chosen = dialog->selectedFiles().first();
            path = withAllowedExtension(chosen, allowed, typeOfFilter(dialog->selectedNameFilter()));
        }
        // The panel asked about replacing the name the user typed; an
        // extension added afterwards can name another file that exists.
        if (!path.isEmpty() && path != chosen && QFileInfo::exists(path)) {
            // The second question hangs on the document window, since the panel is already closing
            // and would take a child box with it. "notes.txt" gets here when it became
            // "notes.txt.ml" and that file exists.
            QWidget* owner = dialog->parentWidget();
            QMessageBox* box = questionBox(owner, QMessageBox::Warning,
                                           localized(QStringLiteral("Replace question")).arg(QFileInfo(path).fileName()),
                                           QString());
            QPushButton* replace = box->addButton(localized(QStringLiteral("Replace")), QMessageBox::DestructiveRole);
            box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
            QObject::connect(box, &QDialog::finished, box, [box, replace, done, path](int) {
                // Cancel here ends the whole save with an empty path; the panel does not come
                // back. The return below leaves this handler as the one that calls `done`.
                done(box->clickedButton() == replace ? path : QString());
            });
            presentModal(box, owner);
            return;
        }
        done(path);
    });
    presentModal(dialog, parent);
}

void QtDialogService::askSaveChanges(QWidget* parent, const QString& documentName,
                                     std::function<void(SaveChangesAnswer)> done)
{
    QMessageBox* box = questionBox(parent, QMessageBox::Warning,
                                   localized(QStringLiteral("Save changes question")).arg(documentName),
                                   localized(QStringLiteral("Save changes info")));
    QPushButton* save = box->addButton(localized(QStringLiteral("Save")), QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(localized(QStringLiteral("Dont Save")), QMessageBox::DestructiveRole);
    box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    // Whatever is neither Save nor Don't Save counts as Cancel, so closing the box with Escape
    // neither saves nor discards.
    QObject::connect(box, &QDialog::finished, box, [box, save, discard, done](int) {
        QAbstractButton* clicked = box->clickedButton();
        done(clicked == save ? SaveChangesAnswer::Save
                             : clicked == discard ? SaveChangesAnswer::DontSave : SaveChangesAnswer::Cancel);
    });
    presentModal(box, parent);
}

void QtDialogService::askLossySave(QWidget* parent, const QString& documentName, const QString& encodingName,
                                   std::function<void(bool)> done)
{
    QMessageBox* box = questionBox(parent, QMessageBox::Warning,
                                   localized(QStringLiteral("Lossy save question")).arg(documentName, encodingName),
                                   localized(QStringLiteral("Lossy save info")));
    QPushButton* anyway = box->addButton(localized(QStringLiteral("Save Anyway")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Cancel is the default because going on would lose characters the encoding cannot hold.
    box->setDefaultButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, anyway, done](int) { done(box->clickedButton() == anyway); });
    presentModal(box, parent);
}

void QtDialogService::askRevert(QWidget* parent, const QString& documentName, std::function<void(bool)> done)
{
    QMessageBox* box = questionBox(parent, QMessageBox::Warning,
                                   localized(QStringLiteral("Revert question")).arg(documentName),
                                   localized(QStringLiteral("Revert info")));
    QPushButton* revert = box->addButton(localized(QStringLiteral("Revert")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Return cancels; going back to the saved state takes a deliberate click.
    box->setDefaultButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, revert, done](int) { done(box->clickedButton() == revert); });
    presentModal(box, parent);
}

void QtDialogService::askExternalChange(QWidget* parent, const QString& documentName, bool deleted,
                                        std::function<void(ExternalChangeAnswer)> done)
{
    QMessageBox* box = questionBox(parent, QMessageBox::Warning, localized(QStringLiteral("External change question")),
                                   localized(deleted ? QStringLiteral("External delete info")
                                                     : QStringLiteral("External change info"))
                                       .arg(documentName));
    // Stays null when the file was deleted, as there is nothing to load again.
    QPushButton* reload = nullptr;
    if (!deleted)
        reload = box->addButton(localized(QStringLiteral("Reload")), QMessageBox::AcceptRole);
    QPushButton* mine = box->addButton(localized(QStringLiteral("Keep Mine")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, reload, mine, done](int) {
        QAbstractButton* clicked = box->clickedButton();
        // The null test on `reload` matters: with no Reload button and no clicked button,
        // comparing two null pointers would report Reload.
        done(reload && clicked == reload ? ExternalChangeAnswer::Reload
             : clicked == mine          ? ExternalChangeAnswer::KeepMine
                                        : ExternalChangeAnswer::Cancel);
    });
    presentModal(box, parent);
}

// Answers with the row in `versions`, counted from 0, or -1 when cancelled. The rows keep the
// order of the list, so the caller can use the answer as an index into it.
void QtDialogService::chooseVersion(QWidget* parent, const QString& documentName, const QStringList& versions,
                                    std::function<void(int)> done)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(localized(QStringLiteral("Browse Versions")));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(localized(QStringLiteral("Versions of")).arg(documentName), dialog));
    auto* list = new QListWidget(dialog);
    list->addItems(versions);
    if (!versions.isEmpty())
        list->setCurrentRow(0);
    // Wide enough for a whole date and size, without scrolling sideways.
    list->setMinimumWidth(qMax(list->sizeHintForColumn(0), 200) + 2 * list->frameWidth()
                          + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* restore = buttons->addButton(localized(QStringLiteral("Restore")), QDialogButtonBox::AcceptRole);
    // With no versions there is no current row to restore, which leaves Cancel as the way out.
    restore->setEnabled(!versions.isEmpty());
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click also makes the item current, so currentRow() in the handler gives the clicked
    // row.
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [list, done](int result) {
        done(result == QDialog::Accepted ? list->currentRow() : -1);
    });
    presentModal(dialog, parent);
}

void QtDialogService::showError(QWidget* parent, const QString& message, const QString& details,
                                std::function<void()> done)
{
    QMessageBox* box = questionBox(parent, QMessageBox::Critical, message, details);
    box->addButton(QMessageBox::Ok);
    // `done` may be empty here, and calling an empty std::function would throw.
    QObject::connect(box, &QDialog::finished, box, [done](int) {
        if (done)
            done();
    });
    presentModal(box, parent);
}

// There is no button with the reject role, so QMessageBox finds no escape button and Escape does
// nothing: the user has to pick one of the two. `done(false)` thus means Don't Save.
void QtDialogService::askSavePreferences(QWidget* parent, std::function<void(bool)> done)
{
    // Save first, Don't Save second, no informative text.
    QMessageBox* box = questionBox(parent, QMessageBox::NoIcon, localized(QStringLiteral("Really Save Preferences")), {});
    QPushButton* save = box->addButton(localized(QStringLiteral("Save")), QMessageBox::AcceptRole);
    box->addButton(localized(QStringLiteral("Dont Save")), QMessageBox::DestructiveRole);
    box->setDefaultButton(save);
    QObject::connect(box, &QDialog::finished, box, [box, save, done](int) { done(box->clickedButton() == save); });
    presentModal(box, parent);
}

} // namespace tw
