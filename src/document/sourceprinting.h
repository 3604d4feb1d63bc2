#pragma once
// The printout of a document's input pane: the pane's text in its font, tab
// stops and syntax colours, wrapped at the width of the page's printable
// area (a long line is never split sideways onto further pages), set at the
// top left of each page, with the page number the pane draws centred in the
// bottom margin of every page. The transcript is never part of it.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;
class TWInputView;

namespace sourceprinting {

// The margins a page layout starts with, in points.
constexpr double kDefaultMarginPoints = 54;

// Print information (page layout, printer or file) made with the starting
// margins.
std::shared_ptr<QPrinter> makePrintInfo();
// The application's print information, which a new document's own starts
// from.
std::shared_ptr<QPrinter> sharedPrintInfo();

// Prints the pages the printer's range asks for (all by default). False,
// with the reason in `error`, when the printer or the file cannot take the
// document.
bool printPane(const TWInputView& pane, QPrinter& printer, QString* error);

// One print of an input pane with given print information; the print
// dialog comes first when the operation shows it.
class PrintOperation {
public:
    PrintOperation(TWInputView* view, std::shared_ptr<QPrinter> printInfo);

    TWInputView* view() const { return m_view; }
    const std::shared_ptr<QPrinter>& printInfo() const { return m_printInfo; }
    bool showsPrintPanel() const { return m_showsPrintPanel; }
    void setShowsPrintPanel(bool shows) { m_showsPrintPanel = shows; }

    // Prints, after the print dialog when it is shown (the panels of
    // tw::printPanels()). `failed` gets the reason when the print could not
    // be made; a cancelled dialog prints nothing and reports nothing.
    void run(QWidget* parent, std::function<void(const QString& why)> failed) const;

private:
    QPointer<TWInputView> m_view;
    std::shared_ptr<QPrinter> m_printInfo;
    bool m_showsPrintPanel = true;
};

} // namespace sourceprinting
