// A document window with a file open, drawn offscreen: the panes, the
// toolbar and the status strip are where they should be. The picture is kept
// in build/artifacts/ for a look.

#include "document_fixture.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

namespace {

using DocumentScreenshot = DocumentTest;

QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Pixels clearly darker than the pane's background: drawn text.
int ink(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 140;
    return n;
}

TEST_F(DocumentScreenshot, PanesToolbarAndStatusStripAreInPlace)
{
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += "let value" + QByteArray::number(i) + " = " + QByteArray::number(i * i) + ";;\n";
    TWDocument* d = open(file(QStringLiteral("shot.ml"), text));
    ASSERT_TRUE(d);
    QWidget* w = d->window();
    w->resize(900, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();

    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString out = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(out);
    ASSERT_TRUE(img.save(out + QStringLiteral("/document_window.png")));
    ASSERT_EQ(img.size(), w->size());

    // Top to bottom: menu bar, toolbar, split view, status strip.
    const QRect menu = inWindow(d->window()->menuBar());
    const QRect toolbar = inWindow(d->toolbar());
    const QRect content = inWindow(d->contentView());
    const QRect split = inWindow(d->splitView());
    const QRect status = inWindow(d->inputView()->cursorPosition());
    EXPECT_EQ(menu.top(), 0);
    EXPECT_GE(toolbar.top(), menu.bottom());
    EXPECT_GT(toolbar.height(), 30);  // icons with labels
    EXPECT_GE(content.top(), toolbar.bottom());
    EXPECT_EQ(content.bottom(), w->height() - 1);
    EXPECT_EQ(split.topLeft(), content.topLeft());
    EXPECT_EQ(split.width(), content.width());
    EXPECT_EQ(split.height(), content.height() - 19);
    EXPECT_EQ(status.height(), 19);
    EXPECT_EQ(status.bottom(), w->height() - 1);
    EXPECT_TRUE(d->inputView()->cursorPosition()->text().contains(QStringLiteral("Row")));

    // Side by side: the input pane on the left, the transcript on the right.
    const QRect input = inWindow(d->inputView());
    const QRect output = inWindow(d->outputView());
    EXPECT_EQ(input.top(), split.top());
    EXPECT_EQ(output.top(), split.top());
    EXPECT_LT(input.right(), output.left());
    EXPECT_GT(input.width(), 300);
    EXPECT_GT(output.width(), 300);
    EXPECT_EQ(input.height(), split.height());

    // Toolbar items left to right.
    int lastX = -1;
    for (tw::ToolbarItem* item : d->toolbar()->items()) {
        const QRect r = inWindow(item->widget());
        EXPECT_GT(r.left(), lastX) << item->itemIdentifier().toStdString();
        EXPECT_GE(r.top(), toolbar.top());
        EXPECT_LE(r.bottom(), toolbar.bottom());
        lastX = r.left();
    }

    // What is drawn: the text in the input pane, an empty transcript, the
    // caret position in the strip, the toolbar's icons and labels.
    EXPECT_GT(ink(img, input.adjusted(4, 4, -20, -20)), 200);
    EXPECT_LT(ink(img, output.adjusted(4, 4, -20, -20)), 20);
    EXPECT_GT(ink(img, status), 20);
    EXPECT_GT(ink(img, toolbar), 200);
}

} // namespace
