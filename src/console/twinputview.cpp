#include "console/twinputview.h"

#include "core/prefkeys.h"
#include "platform/base/localized.h"
#include "platform/base/notifier.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// Qt's menu titles carry a mnemonic marker and, after a tab, the shortcut
// ("Cu&t\tCtrl+X"); the title a user reads is what is compared.
QString plainTitle(const QAction* action)
{
    QString title = action->text();
    const qsizetype tab = title.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        title.truncate(tab);
    title.remove(QLatin1Char('&'));
    return title;
}

qsizetype indexOfTitle(const QList<QAction*>& actions, const QString& title)
{
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (plainTitle(actions[i]) == title)
            return i;
    }
    return -1;
}

} // namespace

TWInputView::TWInputView(QWidget* parent)
    : TWView(parent)
{
    // The colour notification is posted only by the preferences window, so
    // the pane takes it from any sender.
    connect(&tw::Notifier::instance(), &tw::Notifier::posted, this, [this](const QString& name, QObject*) {
        if (name == tw::VRNInputColorChanged)
            handleColorChange1();
    });
    setUsesFindBar(true);
    setIncrementalSearchingEnabled(true);
}

TWInputView::~TWInputView()
{
    m_highlighter.reset();
}

void TWInputView::prepare(const SettingsDictionary& settings)
{
    m_inputColor = readColor(settings, VRNInputColorKey);
    m_inputBufferColor = readColor(settings, VRNInputBufferColorKey);
    setTabWidth(int(readInt(settings, VRNSpaceCountKey)));
    setWrapping(readFlag(settings, VRNInputWrappingKey));
    setFontWithName(readString(settings, VRNInputFontKey), int(readInt(settings, VRNInputFontSizeKey)));
    m_disabled = false;
    m_cutpasting = false;
    m_highlighter.reset();
    m_highlighter = std::make_unique<TWHighlighter>(this);
}

// ---------------------------------------------------------------------------
// Backgrounds

QTextEdit::ExtraSelection TWInputView::background(TWRange range, const QColor& colour) const
{
    // A range computed before the text shrank may reach past its end.
    const qint64 len = textLength();
    const qint64 from = std::clamp<qint64>(range.location, 0, len);
    const qint64 to = std::clamp<qint64>(range.end(), from, len);
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(document());
    selection.cursor.setPosition(int(from));
    selection.cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    selection.format.setBackground(colour);
    return selection;
}

// QTextDocument::clear() (run by setPlainText) sets its text cursors aside,
// reports the fresh empty block, and then puts the cursors back: a highlight
// cursor released while that report is handled would be put back freed. The
// document is empty exactly then, and an empty text has nothing to paint, so
// the highlights are left alone until it holds text again (their cursors
// have collapsed to the start and paint nothing meanwhile).
bool TWInputView::canRepaint() const
{
    return textLength() > 0;
}

void TWInputView::paintPhraseBackground()
{
    if (!canRepaint())
        return;
    QList<QTextEdit::ExtraSelection> layer;
    if (m_highlighter) {
        const bool buffer = m_highlighter->inBuffer();
        const TWRange range = buffer ? m_highlighter->bufferRange() : m_highlighter->commandRange();
        const QColor colour = buffer ? m_inputBufferColor : m_inputColor;
        if (colour.isValid()) {
            const QTextEdit::ExtraSelection s = background(range, colour);
            if (s.cursor.hasSelection())
                layer.append(s);
        }
    }
    setExtraSelectionLayer(Layer::Background, layer);
}

void TWInputView::restoreBackground()
{
    if (!canRepaint())
        return;
    setExtraSelectionLayer(Layer::Match, {});
    paintPhraseBackground();
}

void TWInputView::addTemporaryBackground(TWRange range, const QColor& colour)
{
    if (!colour.isValid() || !canRepaint())
        return;
    const QTextEdit::ExtraSelection s = background(range, colour);
    if (!s.cursor.hasSelection())
        return;
    QList<QTextEdit::ExtraSelection> layer = extraSelectionLayer(Layer::Match);
    // A flash renewed while it shows is the same highlight, not another.
    for (const QTextEdit::ExtraSelection& shown : layer) {
        if (shown.cursor.selectionStart() == s.cursor.selectionStart()
            && shown.cursor.selectionEnd() == s.cursor.selectionEnd() && shown.format == s.format)
            return;
    }
    layer.append(s);
    setExtraSelectionLayer(Layer::Match, layer);
}

void TWInputView::handleColorChange1()
{
    m_inputColor = defaultsDictionary.value(VRNInputColorKey).value<QColor>();
    m_inputBufferColor = defaultsDictionary.value(VRNInputBufferColorKey).value<QColor>();
    paintPhraseBackground();
}

// ---------------------------------------------------------------------------
// Long lines

qint64 TWInputView::colourWindowLength(qint64 least) const
{
    const QFontMetricsF metrics(font());
    const qreal advance = std::max<qreal>(metrics.averageCharWidth(), 1.0);
    const qreal lineHeight = std::max<qreal>(metrics.lineSpacing(), 1.0);
    qint64 shown = qint64(viewport()->width() / advance) + 1;
    if (lineWrapMode() != QPlainTextEdit::NoWrap)
        shown *= qint64(viewport()->height() / lineHeight) + 1;
    return std::max(least, 4 * shown);
}

QList<TWRange> TWInputView::shownSpans(qint64 minLength) const
{
    QList<TWRange> spans;
    const QRect area = viewport()->rect();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingGeometry(block).translated(offset);
        if (r.top() > area.bottom())
            break;
        if (!block.isVisible() || block.length() - 1 <= minLength)
            continue;
        // Points at the middle of the first and last of the block's lines in
        // the viewport: its top and bottom edges hold the document margin,
        // where a point is taken as the start or the end of the text.
        const QTextLayout* lines = block.layout();
        const qreal origin = r.top() + lines->position().y();
        int top = -1;
        int bottom = -1;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int middle = int(origin + line.y() + line.height() / 2);
            if (middle < area.top())
                continue;
            if (middle > area.bottom())
                break;
            if (top < 0)
                top = middle;
            bottom = middle;
        }
        if (top < 0)
            continue;
        const int from = cursorForPosition(QPoint(area.left(), top)).position();
        const int to = cursorForPosition(QPoint(area.right(), bottom)).position();
        spans.append({from, std::max(to - from, 0)});
    }
    return spans;
}

TWRange TWInputView::shownRange() const
{
    const QTextBlock first = firstVisibleBlock();
    if (!first.isValid())
        return {0, 0};
    // Counted by lines, not laid out: this is asked during edits too.
    const int rows = viewport()->height() / std::max(QFontMetrics(font()).lineSpacing(), 1) + 2;
    QTextBlock last = first;
    for (int i = 0; i < rows && last.next().isValid(); ++i)
        last = last.next();
    return {first.position(), last.position() + last.length() - 1 - first.position()};
}

// ---------------------------------------------------------------------------
// Status line

QString TWInputView::cursorPositionText() const
{
    const int loc = textCursor().selectionStart();
    const QTextBlock block = document()->findBlock(loc);
    // Every line feed of the text is a block boundary of the document.
    const int row = block.blockNumber() + 1;
    const int column = loc - block.position() + 1;
    return QStringLiteral("    ") + tw::localized(QStringLiteral("Row")) + QStringLiteral(": ")
        + QString::number(row) + QStringLiteral("         ") + tw::localized(QStringLiteral("Column"))
        + QStringLiteral(": ") + QString::number(column);
}

void TWInputView::showCursorPosition()
{
    if (!m_cursorPosition)
        return;
    QString text = cursorPositionText();
    if (!m_statusNote.isEmpty())
        text += QStringLiteral("         ") + m_statusNote;
    m_cursorPosition->setText(text);
}

void TWInputView::setStatusNote(const QString& note)
{
    m_statusNote = note;
    disconnect(m_noteEdits);
    if (!note.isEmpty()) {
        // Colouring changes no characters; only an edit does.
        m_noteEdits = connect(document(), &QTextDocument::contentsChange, this,
                              [this](int, int removed, int added) {
                                  if (removed != 0 || added != 0)
                                      setStatusNote(QString());
                              });
    }
    showCursorPosition();
}

// ---------------------------------------------------------------------------
// Typing

void TWInputView::keyPressEvent(QKeyEvent* event)
{
    m_keyCode = event->key();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertNewline();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool typing = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'));
    QPlainTextEdit::keyPressEvent(event);
    if (typing && event->isAccepted())
        retabBeforeCaret();
    // The keys reach Qt's own undo and redo, not the pane's.
    if (m_highlighter && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)))
        m_highlighter->followSelection();
}

void TWInputView::inputMethodEvent(QInputMethodEvent* event)
{
    const bool commits = !event->commitString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
    if (commits)
        retabBeforeCaret();
}

void TWInputView::retabBeforeCaret()
{
    const int caret = textCursor().position();
    if (caret > 0)
        setTabsInRange(caret - 1, 1);
}

void TWInputView::insertTypedText(const QString& text)
{
    QTextCursor c = textCursor();
    c.insertText(text);
    setTextCursor(c);
    retabBeforeCaret();
}

void TWInputView::insertNewline()
{
    if (m_keyCode != Qt::Key_Return) {
        emit sendCommandRequested();
        return;
    }
    QTextCursor c = textCursor();
    const int loc = c.selectionStart();
    const QTextBlock block = document()->findBlock(loc);
    const QString line = block.text();
    // The line's range includes its line feed, when it has one.
    const qsizetype lineLength = line.size() + (block.next().isValid() ? 1 : 0);
    const qsizetype caretInLine = loc - block.position();
    qsizetype i = 0;
    while (i < line.size() && i < caretInLine && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
        ++i;
    // The line break and the copied indentation are one edit: one undo step
    // and one report to the highlighter.
    c.beginEditBlock();
    c.insertBlock();
    if (i < lineLength && i > 0)
        c.insertText(line.left(i));
    c.endEditBlock();
    setTextCursor(c);
    if (i < lineLength) {
        const QTextBlock now = textCursor().block();
        setTabsInRange(now.position(), now.length() - 1);
    }
    ensureCursorVisible();
}

void TWInputView::appendString(const QString& s)
{
    // The document reports the insertion itself, so the highlighter sees it.
    TWView::appendString(s);
}

// ---------------------------------------------------------------------------
// Cut, paste and the context menu

void TWInputView::cut()
{
    m_cutpasting = true;
    QPlainTextEdit::cut();
    m_cutpasting = false;
}

void TWInputView::paste()
{
    m_cutpasting = true;
    QPlainTextEdit::paste();
    m_cutpasting = false;
}

// Qt replaces the caret after it has reported the change; the highlighter
// takes the selection only then.
void TWInputView::undo()
{
    QPlainTextEdit::undo();
    if (m_highlighter)
        m_highlighter->followSelection();
}

void TWInputView::redo()
{
    QPlainTextEdit::redo();
    if (m_highlighter)
        m_highlighter->followSelection();
}

void TWInputView::insertFromMimeData(const QMimeData* source)
{
    // Every paste (menu, key, middle button, drop) comes through here.
    const bool outer = m_cutpasting;
    m_cutpasting = true;
    QPlainTextEdit::insertFromMimeData(source);
    m_cutpasting = outer;
}

QMenu* TWInputView::createReducedContextMenu(const QPoint& position)
{
    QMenu* menu = createStandardContextMenu(position);
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        const QList<QAction*> now = menu->actions();
        if (i != indexOfTitle(now, QStringLiteral("Cut")) && i != indexOfTitle(now, QStringLiteral("Copy"))
            && i != indexOfTitle(now, QStringLiteral("Paste"))) {
            QAction* a = now.at(i);
            menu->removeAction(a);
            if (a->parent() == menu)
                delete a;
        }
    }
    // Qt's Cut goes straight to the editor's internals; route it through the
    // pane's own cut so that it is marked like the key.
    for (QAction* a : menu->actions()) {
        if (plainTitle(a) == QLatin1String("Cut")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TWInputView::cut);
        }
    }
    return menu;
}

void TWInputView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createReducedContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------------------
// Printing

QPointF TWInputView::pageNumberOrigin(const QSizeF& borderSize, const QSizeF& textSize, qreal bottomMargin)
{
    return {(borderSize.width() - textSize.width()) * 0.5,
            borderSize.height() - (bottomMargin + textSize.height()) * 0.5};
}

void TWInputView::drawPageBorder(QPainter& painter, const QSizeF& borderSize, int pageNumber, qreal bottomMargin)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(10);
    const QString text = QString::number(pageNumber);
    const QFontMetricsF metrics(font, painter.device());
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const QPointF origin = pageNumberOrigin(borderSize, size, bottomMargin);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}
