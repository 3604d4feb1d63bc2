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
        m_printInfo = sourceprinting::makePrintInfo();
        m_printInfo->setPageLayout(sourceprinting::sharedPrintInfo()->pageLayout());
    }
    return m_printInfo;
}

sourceprinting::PrintOperation TWDocument::printOperation(const QVariantMap&)
{
    return sourceprinting::PrintOperation(m_inputView, sourceprinting::sharedPrintInfo());
}

void TWDocument::printDocument(QObject*)
{
    print(true);
}

void TWDocument::print(bool showPrintPanel)
{
    if (!m_inputView)
        return;
    // The pane is set at the top left and fitted to the page width by the
    // operation itself, whatever the print information says.
    std::shared_ptr<QPrinter> info = printInfo();
    info->setDocName(displayName());
    sourceprinting::PrintOperation operation(m_inputView, info);
    operation.setShowsPrintPanel(showPrintPanel);
    QPointer<TWDocument> self(this);
    operation.run(window(), [self](const QString& why) {
        if (self)
            self->dialogs().showError(self->window(),
                                      tw::localized(QStringLiteral("Print failed")).arg(self->displayName()), why);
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
