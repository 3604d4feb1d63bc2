// Printing the input pane, and the page setup of the document's own print
// information.

#include "console/twinputview.h"
#include "document/sourceprinting.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/documentwindow.h"
#include "platform/printpanels.h"

#include <QPageLayout>
#include <QPrinter>

std::shared_ptr<QPrinter> TWDocument::printInfo()
{
    if (!m_printInfo) {
        m_printInfo = std::make_shared<QPrinter>(QPrinter::HighResolution);
        const double m = sourceprinting::kDefaultMarginPoints;
        m_printInfo->setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Point);
        m_printInfo->setDocName(displayName());
    }
    return m_printInfo;
}

void TWDocument::printDocument(QObject*)
{
    print(true);
}

void TWDocument::print(bool showPrintPanel)
{
    if (!m_inputView)
        return;
    std::shared_ptr<QPrinter> printer = printInfo();
    printer->setDocName(displayName());
    QPointer<TWDocument> self(this);
    auto printNow = [self, printer] {
        if (!self || !self->m_inputView || self->isClosing())
            return;
        QString error;
        if (!sourceprinting::printPane(*self->m_inputView, *printer, &error))
            self->dialogs().showError(self->window(),
                                      tw::localized(QStringLiteral("Print failed")).arg(self->displayName()), error);
    };
    if (!showPrintPanel) {
        printNow();
        return;
    }
    tw::printPanels().runPrintPanel(window(), printer, [printNow](bool accepted) {
        if (accepted)
            printNow();
    });
}

void TWDocument::runPageLayout(QObject*)
{
    std::shared_ptr<QPrinter> printer = printInfo();
    const QPageLayout before = printer->pageLayout();
    QPointer<TWDocument> self(this);
    tw::printPanels().runPageLayout(window(), printer, [self, printer, before](bool accepted) {
        if (accepted && !(self && self->shouldChangePrintInfo(printer->pageLayout())))
            printer->setPageLayout(before);
    });
}

bool TWDocument::shouldChangePrintInfo(const QPageLayout&)
{
    return true;
}
