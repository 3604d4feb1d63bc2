#include "console/twview.h"

#include "console/twtextlayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Qt takes a tab distance of 0 as "use the default of 80 pixels"; a tab
// interval of 0 means tabs that advance by nothing, so stand in the
// smallest distance the text engine resolves (1/64 pixel).
constexpr qreal kSmallestTabDistance = 1.0 / 64.0;

QString withLineFeeds(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

TWView::TWView(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_fontName(userFixedPitchFontName())
{
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new TWTextLayout(text));
    setDocument(text);
    applyFont();
    setTabs();
}

TWView::~TWView() = default;

QString TWView::userFixedPitchFontName()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont atTwelve = fixed;
    atTwelve.setPointSize(12);
    return QFontInfo(atTwelve).family();
}

QFont TWView::paneFont() const
{
    QFont font(m_fontName);
    font.setPointSize(m_fontSize > 0 ? m_fontSize : 12);
    // A name that is not installed falls back to another fixed-pitch font.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

qreal TWView::tabInterval() const
{
    const QFontMetricsF metrics(paneFont(), this);
    return m_tabWidth * metrics.horizontalAdvance(QLatin1Char('m'));
}

void TWView::applyFont()
{
    setFont(paneFont());
    document()->setDefaultFont(paneFont());
}

// QPlainTextEdit lays every block out with one text option, so the tab stops
// are the pane's, not a range's: every range re-tabbed shares them, as every
// range of the pane shares one paragraph style. The stops only change (and
// the text is laid out again) when the interval does.
void TWView::setTabsInRange(int position, int length)
{
    Q_UNUSED(position);
    Q_UNUSED(length);
    qreal interval = tabInterval();
    if (interval <= 0)
        interval = kSmallestTabDistance;
    if (qFuzzyCompare(tabStopDistance() + 1.0, interval + 1.0))
        return;
    setTabStopDistance(interval);
}

void TWView::setTabsWithWidth(int width)
{
    m_tabWidth = width;
    setTabsInRange(0, textLength());
}

void TWView::setTabs()
{
    setTabsWithWidth(m_tabWidth);
}

void TWView::setFontWithSize(int size)
{
    m_fontSize = size;
    applyFont();
    setTabs();
    scrollToEnd();
    scrollToSelection();
}

void TWView::setFontWithName(const QString& name)
{
    m_fontName = name;
    applyFont();
    setTabs();
    scrollToEnd();
    scrollToSelection();
}

void TWView::setFontWithName(const QString& name, int size)
{
    m_fontSize = size;
    m_fontName = name;
    applyFont();
    setTabs();
    scrollToEnd();
    scrollToSelection();
}

void TWView::setWrapping(bool wrap)
{
    m_outputWrap = wrap;
    // With wrapping, lines break at the viewport's width and follow it on
    // every resize; without, they never break and the pane scrolls sideways.
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scrollToEnd();
    scrollToSelection();
}

void TWView::appendString(const QString& s)
{
    const int position = insertAtEnd(s, QTextCharFormat());
    setTabsInRange(position, textLength() - position);
    scrollToEnd();
}

int TWView::insertAtEnd(const QString& s, const QTextCharFormat& format)
{
    const int position = textLength();
    if (s.isEmpty())
        return position;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s, format);
    return position;
}

void TWView::scrollToEnd()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TWView::scrollToSelection()
{
    ensureCursorVisible();
}

int TWView::textLength() const
{
    return document()->characterCount() - 1;
}

QString TWView::rawText() const
{
    return withLineFeeds(document()->toRawText());
}

QString TWView::textInRange(int position, int length) const
{
    const int total = textLength();
    position = qBound(0, position, total);
    length = qBound(0, length, total - position);
    if (length == 0)
        return QString();
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    return withLineFeeds(cursor.selectedText());
}

void TWView::setExtraSelectionLayer(Layer layer, const QList<QTextEdit::ExtraSelection>& selections)
{
    m_layers[size_t(layer)] = selections;
    QList<QTextEdit::ExtraSelection> all;
    for (const auto& l : m_layers)
        all += l;
    setExtraSelections(all);
}

const QList<QTextEdit::ExtraSelection>& TWView::extraSelectionLayer(Layer layer) const
{
    return m_layers[size_t(layer)];
}

void TWView::setUsesFindBar(bool uses)
{
    if (uses && !m_textFinder) {
        m_textFinder = std::make_unique<tw::TextFinder>(
            this, this, [this](const QList<QTextEdit::ExtraSelection>& indicator) {
                setExtraSelectionLayer(Layer::FindIndicator, indicator);
            });
    } else if (!uses && m_textFinder) {
        m_textFinder->hideFindBar();
        m_textFinder.reset();
    }
}

void TWView::setIncrementalSearchingEnabled(bool enabled)
{
    if (m_textFinder)
        m_textFinder->setIncrementalSearchingEnabled(enabled);
}

void TWView::showFindBar(QWidget* bar, bool shown)
{
    m_findBar = bar;
    m_findBarShown = shown && bar;
    if (bar) {
        bar->setParent(this);
        bar->setVisible(m_findBarShown);
    }
    placeFindBar();
}

void TWView::placeFindBar()
{
    if (!m_findBar || !m_findBarShown) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int height = m_findBar->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect inner = contentsRect();
    m_findBar->setGeometry(inner.left(), inner.top(), inner.width(), height);
    m_findBar->raise();
}

void TWView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    placeFindBar();
}
