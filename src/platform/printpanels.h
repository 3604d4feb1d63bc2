#pragma once
// The print dialog and the page setup dialog, behind one interface so that
// tests print to a PDF file without a dialog. Both edit the printer they are
// given and answer later, through `done`, on the main thread; the real ones
// are window-modal. The printer is shared so that it outlives a dialog whose
// window goes away.

#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;

namespace tw {

class PrintPanels {
public:
    virtual ~PrintPanels() = default;

    // The print dialog; `done(true)` when the user asked to print with the
    // printer as the dialog left it.
    virtual void runPrintPanel(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                               std::function<void(bool)> done) = 0;
    // The page setup dialog; `done(true)` when the user accepted the page
    // layout it left in the printer.
    virtual void runPageLayout(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                               std::function<void(bool)> done) = 0;
};

// Qt's print and page setup dialogs.
class QtPrintPanels : public PrintPanels {
public:
    void runPrintPanel(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                       std::function<void(bool)> done) override;
    void runPageLayout(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                       std::function<void(bool)> done) override;
};

// The panels the documents use; Qt's unless set. nullptr goes back to Qt's.
PrintPanels& printPanels();
void setPrintPanels(PrintPanels* panels);

} // namespace tw
