// Printing the input pane to PDF: page numbers at the foot of every page, a
// long line wrapped within the page width, the text at the top left, the
// transcript left out, the print dialog shown exactly when asked, failures
// reported, and Page Setup leaving the edited state alone. The PDF is read
// back with pdftotext and pdfinfo (Debian's poppler-utils).

#include "document_fixture.h"

#include "platform/base/localized.h"
#include "platform/scriptedprintpanels.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>

namespace {

// The output of a poppler tool run on the file; empty when it fails.
QString poppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, in reading order.
QStringList pdfPages(const QString& path)
{
    QStringList pages = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();  // after the last page's form feed
    return pages;
}

QStringList nonEmptyLines(const QString& page)
{
    QStringList lines;
    for (const QString& l : page.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    return lines;
}

// "Page size: 595.276 x 841.89 pts (A4)": width and height in points.
QSizeF pageSize(const QString& path)
{
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

class DocumentPrint : public DocumentTest {
protected:
    tw::ScriptedPrintPanels panels;

    void SetUp() override
    {
        DocumentTest::SetUp();
        tw::setPrintPanels(&panels);
    }
    void TearDown() override
    {
        tw::setPrintPanels(nullptr);
        DocumentTest::TearDown();
    }

    // A new document holding the text, printing to a PDF file of the name.
    TWDocument* withText(const QString& text, const QString& pdfName, QString* pdfPath)
    {
        TWDocument* d = newDocument();
        d->inputView()->setPlainText(text);
        *pdfPath = dir.filePath(pdfName);
        d->printInfo()->setOutputFormat(QPrinter::PdfFormat);
        d->printInfo()->setOutputFileName(*pdfPath);
        return d;
    }

    static QString numberedLines(int count)
    {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += QStringLiteral("let line_%1 = %2;;\n").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        return text;
    }

    static QAction* fileItem(TWDocument* d, const char* name)
    {
        return d->window()->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(DocumentPrint, LongDocumentPrintsOnSeveralPagesEachNumberedAtItsFoot)
{
    QString pdf;
    TWDocument* d = withText(numberedLines(200), QStringLiteral("long.pdf"), &pdf);
    d->print(false);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();

    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 3);
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        QStringList lines = nonEmptyLines(pages[p]);
        ASSERT_GE(lines.size(), 2);
        // The number is the last thing on the page, on a line of its own.
        EXPECT_EQ(lines.takeLast().toStdString(), QString::number(p + 1).toStdString());
        // Every source line once, in order, none cut between pages.
        for (const QString& l : lines) {
            EXPECT_EQ(l.toStdString(), QStringLiteral("let line_%1 = %2;;").arg(next, 3, 10, QLatin1Char('0')).arg(next).toStdString());
            ++next;
        }
    }
    EXPECT_EQ(next, 201);
}

TEST_F(DocumentPrint, LongLineIsWrappedWithinThePageAtTheTopLeft)
{
    QString word;
    for (int i = 0; i < 50; ++i)
        word += QStringLiteral("w%1abcdefgh").arg(i % 10);  // 500 characters, no blank
    ASSERT_EQ(word.size(), 500);
    QString pdf;
    TWDocument* d = withText(word + QStringLiteral("\nlet after = 1;;"), QStringLiteral("wide.pdf"), &pdf);
    d->printInfo()->setPageSize(QPageSize(QPageSize::A4));
    d->print(false);

    // One page, as tall as it is wide for A4: nothing went sideways.
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QSizeF size = pageSize(pdf);
    EXPECT_NEAR(size.width(), 595.3, 1);
    EXPECT_NEAR(size.height(), 841.9, 1);
    QStringList lines = nonEmptyLines(pages[0]);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.takeLast(), QStringLiteral("1"));
    EXPECT_EQ(lines.takeLast(), QStringLiteral("let after = 1;;"));
    EXPECT_GT(lines.size(), 1) << "the long line was not wrapped";
    EXPECT_EQ(lines.join(QString()), word);

    // The first word starts at the left and top margins (54 points), not
    // centred.
    const QString bbox = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch first =
        QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"")).match(bbox);
    ASSERT_TRUE(first.hasMatch()) << bbox.toStdString();
    EXPECT_NEAR(first.captured(1).toDouble(), 54, 3);
    EXPECT_NEAR(first.captured(2).toDouble(), 54, 6);
}

// The layout scales tab stops by the printer's resolution, so a tab that is
// two columns in the pane must be asked for in screen units, or an indented
// line starts inches to the right.
TEST_F(DocumentPrint, TabIndentPrintsAsWideAsInThePane)
{
    QString pdf;
    TWDocument* d = withText(QStringLiteral("let f () =\n\ttabbed ();;\n  spaced ();;\n"), QStringLiteral("tabs.pdf"), &pdf);
    d->inputView()->setTabsWithWidth(2);
    d->print(false);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();

    const QString bbox = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    auto xMin = [&bbox](const QString& word) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)))
                .match(bbox);
        EXPECT_TRUE(m.hasMatch()) << word.toStdString() << " not in " << bbox.toStdString();
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double left = xMin(QStringLiteral("let"));
    const double spaced = xMin(QStringLiteral("spaced"));
    EXPECT_GT(spaced, left + 5);
    EXPECT_NEAR(xMin(QStringLiteral("tabbed")), spaced, 1.5);
}

TEST_F(DocumentPrint, TranscriptIsNeverPrinted)
{
    QString pdf;
    TWDocument* d = withText(QStringLiteral("let source_only = 1;;\n"), QStringLiteral("panes.pdf"), &pdf);
    d->outputView()->appendString(QStringLiteral("transcript_only\n"));
    d->print(false);
    const QString all = pdfPages(pdf).join(QLatin1Char('\f'));
    EXPECT_TRUE(all.contains(QLatin1String("let source_only = 1;;")));
    EXPECT_FALSE(all.contains(QLatin1String("transcript_only")));
}

TEST_F(DocumentPrint, PrintDialogShownExactlyWhenAsked)
{
    QString pdf;
    TWDocument* d = withText(QStringLiteral("let a = 1;;\n"), QStringLiteral("asked.pdf"), &pdf);

    // Without the dialog.
    d->print(false);
    EXPECT_TRUE(panels.asked.isEmpty());
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);

    // File > Print... shows it; cancelled, nothing is printed.
    QAction* print = fileItem(d, "Print");
    ASSERT_TRUE(print);
    EXPECT_EQ(print->text(), QStringLiteral("Print\u2026"));
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
    panels.queuePrint(false);
    print->trigger();
    EXPECT_EQ(panels.asked, QStringList{QStringLiteral("print")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(pdf));

    // Confirmed with another file chosen in the dialog.
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    panels.queuePrint(true, [&](QPrinter& p) { p.setOutputFileName(chosen); });
    print->trigger();
    ASSERT_TRUE(twtest::waitUntil([&] { return QFile::exists(chosen); }));
    EXPECT_TRUE(pdfPages(chosen).join(QString()).contains(QLatin1String("let a = 1;;")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DocumentPrint, FailedPrintIsReportedInAMessage)
{
    struct Case {
        const char* name;
        QString output;
        QString reason;
    };
    const Case cases[] = {
        {"unwritable PDF path", dir.filePath(QStringLiteral("no/such/folder/out.pdf")),
         QStringLiteral("out.pdf\u201d could not be written: No such file or directory")},
        {"a folder as the PDF file", dir.path(), tw::localized(QStringLiteral("Is a folder"))},
        {"no printer and no file", QString(), tw::localized(QStringLiteral("No printer"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        dialogs.errorDetails.clear();
        TWDocument* d = newDocument();
        d->inputView()->setPlainText(QStringLiteral("let a = 1;;\n"));
        d->printInfo()->setOutputFormat(QPrinter::PdfFormat);
        d->printInfo()->setOutputFileName(c.output);
        d->print(false);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0], tw::localized(QStringLiteral("Print failed")).arg(d->displayName()));
        EXPECT_TRUE(dialogs.errorDetails[0].contains(c.reason)) << dialogs.errorDetails[0].toStdString();
        EXPECT_FALSE(QFileInfo(c.output).isFile());
        d->close();
    }
}

TEST_F(DocumentPrint, PageSetupChangesTheLayoutAndNeverTheEditedState)
{
    QString pdf;
    TWDocument* d = withText(QString(), QStringLiteral("landscape.pdf"), &pdf);
    QAction* setup = fileItem(d, "Page Setup");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->text(), QStringLiteral("Page Setup\u2026"));

    // A document with unsaved edits stays edited.
    QTextCursor(d->inputView()->document()).insertText(QStringLiteral("let edited = 1;;\n"));
    ASSERT_TRUE(d->isDocumentEdited());
    panels.queuePageLayout(true, [](QPrinter& p) { p.setPageOrientation(QPageLayout::Landscape); });
    setup->trigger();
    ASSERT_TRUE(twtest::waitUntil([&] { return d->printInfo()->pageLayout().orientation() == QPageLayout::Landscape; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isDocumentEdited());

    // A saved one stays saved.
    const QString path = dir.filePath(QStringLiteral("saved.ml"));
    ASSERT_TRUE(saveAs(d, path));
    ASSERT_FALSE(d->isDocumentEdited());
    panels.queuePageLayout(true, [](QPrinter& p) { p.setPageOrientation(QPageLayout::Portrait); });
    setup->trigger();
    ASSERT_TRUE(twtest::waitUntil([&] { return d->printInfo()->pageLayout().orientation() == QPageLayout::Portrait; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isDocumentEdited());

    // Cancelled, the layout stays; the next print uses the layout.
    panels.queuePageLayout(false, [](QPrinter& p) { p.setPageOrientation(QPageLayout::Landscape); });
    setup->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->printInfo()->pageLayout().orientation(), QPageLayout::Portrait);
    d->printInfo()->setPageOrientation(QPageLayout::Landscape);
    d->print(false);
    const QSizeF size = pageSize(pdf);
    EXPECT_GT(size.width(), size.height());
    EXPECT_EQ(panels.asked, (QStringList{QStringLiteral("pageLayout"), QStringLiteral("pageLayout"),
                                        QStringLiteral("pageLayout")}));
}

TEST_F(DocumentPrint, OwnPrintInformationStartsFromTheApplicationsAndStaysSeparate)
{
    const std::shared_ptr<QPrinter> shared = sourceprinting::sharedPrintInfo();
    const QPageLayout saved = shared->pageLayout();
    shared->setPageOrientation(QPageLayout::Landscape);
    TWDocument* d = newDocument();
    EXPECT_EQ(d->printInfo()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NE(d->printInfo(), shared);
    d->printInfo()->setPageOrientation(QPageLayout::Portrait);
    EXPECT_EQ(shared->pageLayout().orientation(), QPageLayout::Landscape);

    // The operation the platform would ask for: the input pane with the
    // application's print information, the print dialog first.
    const sourceprinting::PrintOperation op = d->printOperation({});
    EXPECT_EQ(op.view(), d->inputView());
    EXPECT_EQ(op.printInfo(), shared);
    EXPECT_TRUE(op.showsPrintPanel());
    shared->setPageLayout(saved);
}

// One line wrapped onto more rows than a page holds: its rows go on on the
// next page, none lost and none printed twice.
TEST_F(DocumentPrint, LineLongerThanAPageGoesOnOnTheNextPage)
{
    QString word;
    for (int i = 0; i < 3000; ++i)
        word += QStringLiteral("x%1 ").arg(i, 4, 10, QLatin1Char('0'));
    QString pdf;
    TWDocument* d = withText(word + QStringLiteral("\nlet after = 1;;"), QStringLiteral("huge.pdf"), &pdf);
    d->print(false);
    const QStringList pages = pdfPages(pdf);
    EXPECT_GE(pages.size(), 2);
    QString all;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList lines = nonEmptyLines(pages[p]);
        EXPECT_EQ(lines.takeLast(), QString::number(p + 1));
        all += lines.join(QLatin1Char(' ')) + QLatin1Char(' ');
    }
    EXPECT_EQ(all.simplified(), (word + QStringLiteral("let after = 1;;")).simplified());
}

// The pages picked in the print dialog are printed, each with its own
// number, and no others: a list of pages is not taken as the span from the
// first to the last.
TEST_F(DocumentPrint, OnlyThePagesPickedInTheDialogArePrinted)
{
    struct Case {
        const char* ranges;
        QStringList numbers;
    };
    const Case cases[] = {
        {"2-3", {"2", "3"}},
        {"1,3", {"1", "3"}},
        {"3,1-1", {"1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges);
        QString pdf;
        TWDocument* d = withText(numberedLines(200), QStringLiteral("range.pdf"), &pdf);
        QFile::remove(pdf);
        panels.queuePrint(true, [&](QPrinter& p) {
            p.setPrintRange(QPrinter::PageRange);
            p.setPageRanges(QPageRanges::fromString(QString::fromLatin1(c.ranges)));
        });
        d->print(true);
        ASSERT_TRUE(twtest::waitUntil([&] { return QFile::exists(pdf); }));
        QStringList numbers;
        for (const QString& page : pdfPages(pdf))
            numbers << nonEmptyLines(page).value(nonEmptyLines(page).size() - 1);
        EXPECT_EQ(numbers, c.numbers);
        d->close();
    }
}

// The pane paints a very long line's colours only around the caret and the
// view; the printed copy carries them to the line's far end.
TEST_F(DocumentPrint, AVeryLongLineIsColouredToItsEndOnPaper)
{
    QString line;
    while (line.size() < 20000)
        line += QStringLiteral("1 + ");
    QString pdf;
    TWDocument* d = withText(line + QStringLiteral("1;;"), QStringLiteral("colours.pdf"), &pdf);
    QTextCursor start(d->inputView()->document());
    d->inputView()->setTextCursor(start);
    QCoreApplication::processEvents();
    d->print(false);
    const int pages = int(pdfPages(pdf).size());
    ASSERT_GE(pages, 3);
    const QString prefix = dir.filePath(QStringLiteral("lastpage"));
    const QString n = QString::number(pages);
    poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), n,
                                         QStringLiteral("-l"), n, QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".ppm"));
    ASSERT_FALSE(page.isNull());
    // The numbers print in their colour (blue by default), not in black.
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() - c.red() > 80)
                ++blue;
        }
    EXPECT_GT(blue, 50);
}
