#include "document/sourceprinting.h"

#include "console/twinputview.h"
#include "platform/base/localized.h"
#include "platform/printpanels.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <utility>

// Qt's own reference resolution: the text layout measures tab stops in it.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace sourceprinting {

namespace {

void fail(const QString& why, QString* error)
{
    if (error)
        *error = why;
}

// Why the printer would not start, as far as it can be told.
QString whyNotStarted(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString path = printer.outputFileName();
        if (path.isEmpty())
            return tw::localized(QStringLiteral("No printer"));
        // Append opens without truncating what may be there.
        QFile probe(path);
        QString reason = probe.open(QIODevice::Append) ? QString() : probe.errorString();
        if (QFileInfo(path).isDir())
            reason = tw::localized(QStringLiteral("Is a folder"));
        if (reason.isEmpty())
            reason = tw::localized(QStringLiteral("PDF not made"));
        return tw::localized(QStringLiteral("Print file failed")).arg(QFileInfo(path).fileName(), reason);
    }
    if (!printer.isValid() || printer.printerName().isEmpty())
        return tw::localized(QStringLiteral("No printer"));
    return tw::localized(QStringLiteral("Printer refused")).arg(printer.printerName());
}

// A copy of the pane's text laid out for the page, with the syntax colours
// (which are not in the text). They come from the highlighter's tokens: the
// pane itself paints a long line's colours only near the caret and the view,
// and those of lines off the screen may still wait for idle time.
std::unique_ptr<QTextDocument> pageDocument(const TWInputView& pane, QPrinter& printer, const QSizeF& body)
{
    std::unique_ptr<QTextDocument> doc(pane.document()->clone());
    const TWHighlighter* colours = pane.highlighter();
    for (QTextBlock from = pane.document()->firstBlock(), to = doc->firstBlock(); from.isValid() && to.isValid();
         from = from.next(), to = to.next())
        to.layout()->setFormats(colours ? colours->wholeBlockFormats(from) : from.layout()->formats());
    doc->documentLayout()->setPaintDevice(&printer);
    const QFont font = pane.paneFont();
    doc->setDefaultFont(font);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The layout multiplies tab stops by the printer's resolution over Qt's
    // reference one, so the distance is given in reference units.
    const qreal m = QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('m'));
    const qreal toReference = printer.logicalDpiY() > 0 ? qreal(qt_defaultDpiY()) / printer.logicalDpiY() : 1;
    if (pane.tabWidth() > 0 && m > 0)
        option.setTabStopDistance(pane.tabWidth() * m * toReference);
    doc->setDefaultTextOption(option);
    doc->setDocumentMargin(0);
    doc->setPageSize(body);
    return doc;
}

} // namespace

std::shared_ptr<QPrinter> makePrintInfo()
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const double m = kDefaultMarginPoints;
    printer->setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Point);
    return printer;
}

namespace {

std::shared_ptr<QPrinter>& sharedSlot()
{
    static std::shared_ptr<QPrinter> shared;
    return shared;
}

void releaseSharedPrintInfo()
{
    sharedSlot().reset();
}

} // namespace

std::shared_ptr<QPrinter> sharedPrintInfo()
{
    std::shared_ptr<QPrinter>& shared = sharedSlot();
    if (!shared) {
        shared = makePrintInfo();
        // Gone with the application, while the print plugins still exist.
        qAddPostRoutine(releaseSharedPrintInfo);
    }
    return shared;
}

PrintOperation::PrintOperation(TWInputView* view, std::shared_ptr<QPrinter> printInfo)
    : m_view(view)
    , m_printInfo(std::move(printInfo))
{
}

void PrintOperation::run(QWidget* parent, std::function<void(const QString&)> failed) const
{
    auto printNow = [view = m_view, printer = m_printInfo, failed] {
        if (!view)
            return;
        QString why;
        if (!printPane(*view, *printer, &why) && failed)
            failed(why);
    };
    if (!m_showsPrintPanel) {
        printNow();
        return;
    }
    tw::printPanels().runPrintPanel(parent, m_printInfo, [printNow](bool accepted) {
        if (accepted)
            printNow();
    });
}

bool printPane(const TWInputView& pane, QPrinter& printer, QString* error)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        fail(tw::localized(QStringLiteral("No printer")), error);
        return false;
    }
    // The painter covers the whole sheet, so that the page number can sit in
    // the bottom margin; the text keeps to the margins of the page layout.
    const bool wasFullPage = printer.fullPage();
    printer.setFullPage(true);
    struct Restore {
        QPrinter& p;
        bool full;
        ~Restore() { p.setFullPage(full); }
    } restore{printer, wasFullPage};

    QPainter painter;
    if (!painter.begin(&printer)) {
        fail(whyNotStarted(printer), error);
        return false;
    }
    const QPageLayout layout = printer.pageLayout();
    const int dpi = printer.resolution();
    const QRectF sheet(QPointF(0, 0), layout.fullRectPixels(dpi).size());
    const QMarginsF margins = layout.marginsPixels(dpi);
    const QRectF body = sheet.marginsRemoved(margins);
    const std::unique_ptr<QTextDocument> doc = pageDocument(pane, printer, body.size());
    // Lays the copy out (and so into pages) before its lines are read.
    doc->documentLayout()->documentSize();

    // The dialog may give a list of pages ("1,3"), not only one span.
    const QPageRanges ranges = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    int last = doc->pageCount();
    if (!ranges.isEmpty())
        last = qMin(last, ranges.lastPage());
    bool printedOne = false;
    // Lines are drawn one by one, each on the page its top falls on: the
    // layout never lets a line cross a page boundary, and a line drawn
    // clipped on a second page would still be in that page's text.
    painter.setPen(Qt::black);
    QTextBlock block = doc->begin();
    for (int page = 1; page <= last; ++page) {
        const qreal top = (page - 1) * body.height();
        const qreal bottom = top + body.height();
        const bool shown = ranges.isEmpty() || ranges.contains(page);
        if (shown && std::exchange(printedOne, true) && !printer.newPage()) {
            painter.end();
            fail(whyNotStarted(printer), error);
            return false;
        }
        if (shown) {
            painter.save();
            painter.translate(body.left(), body.top() - top);
        }
        for (; block.isValid(); block = block.next()) {
            const QTextLayout* lines = block.layout();
            const QPointF origin = lines->position();
            for (int i = 0; shown && i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal y = origin.y() + line.y();
                if (y >= top && y < bottom)
                    line.draw(&painter, origin);
            }
            // A block that goes on below this page is taken up again on the
            // next one.
            if (origin.y() + lines->boundingRect().bottom() > bottom)
                break;
        }
        if (shown) {
            painter.restore();
            TWInputView::drawPageBorder(painter, sheet.size(), page, margins.bottom());
        }
    }
    painter.end();
    if (printer.printerState() == QPrinter::Error) {
        fail(whyNotStarted(printer), error);
        return false;
    }
    return true;
}

} // namespace sourceprinting
