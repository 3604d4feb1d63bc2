#include "platform/printpanels.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

namespace tw {

namespace {

PrintPanels* g_panels = nullptr;

// The printer is held by the connection, which goes with the dialog.
void present(QDialog* dialog, QWidget* parent, const std::shared_ptr<QPrinter>& printer,
             std::function<void(bool)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [printer, done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

} // namespace

void QtPrintPanels::runPrintPanel(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                                  std::function<void(bool)> done)
{
    auto* dialog = new QPrintDialog(printer.get(), parent);
    // The pane is printed whole or by pages; there is no selection to print.
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    present(dialog, parent, printer, std::move(done));
}

void QtPrintPanels::runPageLayout(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                                  std::function<void(bool)> done)
{
    // Qt's page setup dialog writes the layout into the printer only from
    // exec(), not from open(). It runs window-modal from the event loop, so
    // the call returns at once like the others; the printer is held until
    // the dialog has finished, and a dialog that goes away with its window
    // counts as cancelled.
    QPointer<QWidget> owner(parent);
    QTimer::singleShot(0, [owner, hadOwner = parent != nullptr, printer, done] {
        if (hadOwner && !owner) {
            done(false);
            return;
        }
        QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(printer.get(), owner);
        dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        const int result = dialog->exec();
        delete dialog.data();
        done(result == QDialog::Accepted);
    });
}

PrintPanels& printPanels()
{
    static QtPrintPanels qt;
    return g_panels ? *g_panels : qt;
}

void setPrintPanels(PrintPanels* panels)
{
    g_panels = panels;
}

} // namespace tw
