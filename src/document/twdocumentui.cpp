/*
 * Builds the widgets of a document window and keeps the split view and the status strip in place.
 * loadDocumentInterface makes the widgets, ties the cursor position label to the input pane and
 * hands back plain pointers, while the widgets themselves belong to their Qt parents. After that a
 * resize or a new strip height leads to layoutChildren, which sets both frames from the current
 * size.
 */
#include "document/twdocumentui.h"

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "console/twtaskhandler.h"  // twoutputview.h needs it complete
#include "core/outputmodes.h"
#include "platform/base/localized.h"
#include "platform/documentwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>

TWDocumentContentView::TWDocumentContentView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contentView"));
}

void TWDocumentContentView::setSplitView(QWidget* splitView)
{
    m_splitView = splitView;
    splitView->setParent(this);
    layoutChildren();
}

void TWDocumentContentView::setStatusField(QWidget* field)
{
    m_statusField = field;
    field->setParent(this);
    layoutChildren();
}

void TWDocumentContentView::setStripHeight(int height)
{
    m_strip = height;
    layoutChildren();
}

void TWDocumentContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Runs after each setter and each resize, so it also runs while only one child is set; a child not
// yet set or already deleted reads as null in its QPointer and is passed over. A 600 x 400 view
// with a strip of 19 gives the split view 600 x 381 and the field 588 x 19 at (6, 381).
void TWDocumentContentView::layoutChildren()
{
    const QRect f = rect();
    if (m_splitView)
        m_splitView->setGeometry(f.x(), f.y(), f.width(), f.height() - m_strip);
    // The field keeps its full height at the bottom edge even when m_strip is 0; its visibility is
    // not changed here.
    if (m_statusField)
        m_statusField->setGeometry(f.x() + 6, f.y() + f.height() - kStatusStripHeight, f.width() - 12,
                                   kStatusStripHeight);
}

void scrollToEndOfText(QPlainTextEdit* pane)
{
    QScrollBar* bar = pane->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QStringList outputModeTitles()
{
    // Indexing by the mode constants, which must lie in 0 to 2, makes a title's row in the pop-up
    // equal to its mode.
    QStringList titles(3);
    titles[SHORTOUTPUT] = tw::localized(QStringLiteral("Short output"));
    titles[MEDIUMOUTPUT] = tw::localized(QStringLiteral("Medium output"));
    titles[LONGOUTPUT] = tw::localized(QStringLiteral("Long output"));
    return titles;
}

TWDocumentOutlets loadDocumentInterface(tw::DocumentWindow* window)
{
    TWDocumentOutlets o;
    o.contentView = new TWDocumentContentView(window);

    o.splitView = new QSplitter(Qt::Horizontal);
    o.splitView->setObjectName(QStringLiteral("splitView"));
    o.splitView->setChildrenCollapsible(false);
    o.inputView = new TWInputView(o.splitView);
    o.inputView->setObjectName(QStringLiteral("inputView"));
    o.outputView = new TWOutputView(o.splitView);
    o.outputView->setObjectName(QStringLiteral("outputView"));
    o.inputView->setUsesFindBar(true);
    o.outputView->setUsesFindBar(true);
    // The order of these two calls sets the order of the panes, input first.
    o.splitView->addWidget(o.inputView);
    o.splitView->addWidget(o.outputView);
    o.contentView->setSplitView(o.splitView);

    auto* position = new QLabel;
    position->setObjectName(QStringLiteral("cursorPosition"));
    position->setTextInteractionFlags(Qt::TextSelectableByMouse);
    o.inputView->setCursorPosition(position);
    o.contentView->setStatusField(position);
    window->setCentralWidget(o.contentView);

    // The controls the toolbar carries; it takes them over when it is made.
    o.wrapInputButton = new QCheckBox(window);
    o.wrapInputButton->setObjectName(QStringLiteral("wrapInputButton"));
    o.wrapOutputButton = new QCheckBox(window);
    o.wrapOutputButton->setObjectName(QStringLiteral("wrapOutputButton"));
    // No layout sizes these controls here, so each takes its size hint; unless hidden, a child
    // would appear in the window's corner when the window is shown.
    for (QCheckBox* b : {o.wrapInputButton, o.wrapOutputButton}) {
        b->resize(b->sizeHint());
        b->hide();
    }
    o.fileEncoding = new QLineEdit(window);
    o.fileEncoding->setObjectName(QStringLiteral("fileEncoding"));
    o.fileEncoding->setReadOnly(true);
    o.fileEncoding->setFocusPolicy(Qt::NoFocus);
    o.fileEncoding->setAlignment(Qt::AlignCenter);
    o.fileEncoding->resize(o.fileEncoding->fontMetrics().horizontalAdvance(QStringLiteral("utf-8")) + 24,
                           o.fileEncoding->sizeHint().height());
    o.fileEncoding->hide();
    o.outputModeButton = new QComboBox(window);
    o.outputModeButton->setObjectName(QStringLiteral("outputModeButton"));
    o.outputModeButton->addItems(outputModeTitles());
    o.outputModeButton->resize(o.outputModeButton->sizeHint());
    o.outputModeButton->hide();

    // Shown only inside the save panel.
    o.encodingButton = new QComboBox(window);
    o.encodingButton->setObjectName(QStringLiteral("encodingButton"));
    o.encodingButton->addItems({QStringLiteral("mac"), QStringLiteral("win"), QStringLiteral("unix"),
                                QStringLiteral("utf-8")});
    o.encodingButton->hide();
    return o;
}
