#include "console/twoutputview.h"

#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "platform/base/notifier.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

QColor colorOrNone(const SettingsDictionary& settings, const QString& key)
{
    return settings.contains(key) ? readColor(settings, key) : QColor();
}

QTextCharFormat foreground(const QColor& color)
{
    QTextCharFormat format;
    if (color.isValid())
        format.setForeground(color);
    return format;
}

// The edits of one re-rendering or fold, in one editing group of the
// transcript so that it is laid out once, whatever the number of echoes.
class EchoEdit {
public:
    EchoEdit(QTextDocument* document, TWTaskHandler* handler)
        : m_cursor(document)
        , m_handler(handler)
    {
        m_cursor.beginEditBlock();
    }
    ~EchoEdit() { m_cursor.endEditBlock(); }
    EchoEdit(const EchoEdit&) = delete;
    EchoEdit& operator=(const EchoEdit&) = delete;

    void remove(int position, int length)
    {
        const int mark = select(position, length);
        m_cursor.removeSelectedText();
        restoreMark(position, mark);
    }
    void replace(int position, int length, const QString& text)
    {
        const int mark = select(position, length);
        m_cursor.insertText(text);
        restoreMark(position, mark);
    }
    // A whole echo where there was none: it comes before whatever already
    // stands at its start, the toplevel's answer among it.
    void insertEcho(int position, const QString& text)
    {
        replace(position, 0, text);
        m_handler->echoInserted(position, int(text.size()));
    }

private:
    // Selects the range; returns the user state of the block it starts in.
    int select(int position, int length)
    {
        const int total = m_cursor.document()->characterCount() - 1;
        position = qBound(0, position, total);
        m_cursor.setPosition(position);
        m_cursor.setPosition(qBound(position, position + length, total), QTextCursor::KeepAnchor);
        return m_cursor.document()->findBlock(position).userState();
    }
    // A removal across lines leaves the block it starts in with the state
    // of the last one: the mark of a display-only break before it is put
    // back.
    void restoreMark(int position, int state)
    {
        QTextBlock block = m_cursor.document()->findBlock(position);
        if (block.userState() != state && (state == TWOutputView::kDisplayBreakState
                                           || block.userState() == TWOutputView::kDisplayBreakState))
            block.setUserState(state);
    }

    QTextCursor m_cursor;
    TWTaskHandler* m_handler;
};

} // namespace

TWOutputView::TWOutputView(QWidget* parent)
    : TWView(parent)
{
    setObjectName(QStringLiteral("outputView"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_colorObserver = connect(&tw::Notifier::instance(), &tw::Notifier::posted, this,
                              [this](const QString& name, QObject*) {
                                  if (name == tw::VRNOutputColorChanged)
                                      handleOutputColorChange();
                              });
    setUsesFindBar(true);
    setIncrementalSearchingEnabled(true);
    m_repaintFrame.setSingleShot(true);
    m_repaintFrame.setInterval(kRepaintFrameMs);
    connect(&m_repaintFrame, &QTimer::timeout, this, &TWOutputView::endRepaintFrame);
}

TWOutputView::~TWOutputView()
{
    disconnect(m_colorObserver);
}

void TWOutputView::prepare(const SettingsDictionary& settings)
{
    m_outputColor = colorOrNone(settings, VRNOutputColorKey);
    setTabWidth(int(readInt(settings, VRNSpaceCountKey)));
    setWrapping(readFlag(settings, VRNOutputWrappingKey));
    setFontWithName(readString(settings, VRNOutputFontKey), int(readInt(settings, VRNOutputFontSizeKey)));
    m_outputMode = int(readInt(settings, VRNOutputModeKey));
}

void TWOutputView::cancelFindIndicator()
{
    if (tw::TextFinder* finder = textFinder())
        finder->cancelFindIndicator();
}

void TWOutputView::appendString(const QString& s, const QColor& color)
{
    cancelFindIndicator();
    appendInColor(s, color);
}

void TWOutputView::appendAnswer(const QString& s)
{
    QList<qsizetype> displayBreaks;
    const QString bounded = withBoundedLines(s, &displayBreaks);
    const int firstBlock = document()->lastBlock().blockNumber();
    appendInColor(bounded, QColor(0, 0, 0));
    if (!displayBreaks.isEmpty())
        markDisplayBreaks(bounded, displayBreaks, firstBlock);
}

// The block after each break put in is marked, so that copies can join it
// to the one before. Blocks are counted as the text document makes them of
// inserted text (CR LF one break; CR, LF, U+2029 and the frame marks each
// one).
void TWOutputView::markDisplayBreaks(const QString& appended, const QList<qsizetype>& displayBreaks, int firstBlock)
{
    int block = firstBlock;
    qsizetype next = 0;
    const qsizetype n = appended.size();
    for (qsizetype i = 0; i < n && next < displayBreaks.size(); ++i) {
        const QChar c = appended.at(i);
        if (c == QLatin1Char('\r') && i + 1 < n && appended.at(i + 1) == QLatin1Char('\n'))
            ++i;
        else if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar::ParagraphSeparator
                 && c != QChar(0xFDD0) && c != QChar(0xFDD1))
            continue;
        ++block;
        if (i == displayBreaks.at(next)) {
            document()->findBlockByNumber(block).setUserState(kDisplayBreakState);
            ++next;
        }
    }
}

QString TWOutputView::printedText(int position, int length) const
{
    const int total = textLength();
    position = qBound(0, position, total);
    const int end = qBound(position, position + length, total);
    QString out;
    for (QTextBlock block = document()->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int from = qMax(position, block.position());
        const int blockEnd = block.position() + block.length() - 1;
        if (from > position && block.userState() != kDisplayBreakState)
            out += QLatin1Char('\n');
        out += block.text().mid(from - block.position(), qMin(end, blockEnd) - from);
        if (blockEnd >= end)
            break;
    }
    return out;
}

QMimeData* TWOutputView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(printedText(selection.selectionStart(), selection.selectionEnd() - selection.selectionStart()));
    return data;
}

// The pane lays out a whole line again each time text is added to it, so a
// toplevel that prints without line feeds (a loop of print_string) would
// make every append cost as much as the line so far and freeze the window.
// Answers therefore get a line break wherever a line would grow beyond
// kMaxAnswerLine units, never inside a character.
QString TWOutputView::withBoundedLines(const QString& s, QList<qsizetype>* displayBreaks) const
{
    const QTextBlock last = document()->lastBlock();
    qsizetype lineLength = last.length() - 1;
    if (lineLength + s.size() <= kMaxAnswerLine && !s.isEmpty())
        return s;
    QString out;
    out.reserve(s.size() + s.size() / kMaxAnswerLine + 1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype lf = s.indexOf(QLatin1Char('\n'), i);
        const qsizetype lineEnd = lf < 0 ? n : lf;
        // The line so far may already be longer (an echo is never cut).
        while (lineEnd - i > qMax<qsizetype>(kMaxAnswerLine - lineLength, 0)) {
            qsizetype cut = i + qMax<qsizetype>(kMaxAnswerLine - lineLength, 1);
            // Back off to a character boundary (not inside a surrogate pair,
            // not before a combining mark), within reason.
            const qsizetype floor = qMax(i + 1, cut - 16);
            while (cut > floor && (s[cut].isLowSurrogate() || s[cut].isMark()))
                --cut;
            out += QStringView(s).mid(i, cut - i);
            displayBreaks->append(out.size());
            out += QLatin1Char('\n');
            i = cut;
            lineLength = 0;
        }
        out += QStringView(s).mid(i, lineEnd - i);
        lineLength += lineEnd - i;
        i = lineEnd;
        if (lf >= 0) {
            out += QLatin1Char('\n');
            lineLength = 0;
            ++i;
        }
    }
    return out;
}

void TWOutputView::appendInColor(const QString& s, const QColor& color)
{
    coalesceRepaint();
    const int position = insertAtEnd(s, foreground(color));
    setTabsInRange(position, textLength() - position);
    scrollToEnd();
}

// A toplevel answering phrase after phrase appends far more often than a
// screen can show: painting the pane for each answer took most of the time
// of a run of short phrases. The first append after a quiet frame paints at
// once; those that follow within the frame are painted together when it
// ends.
void TWOutputView::coalesceRepaint()
{
    if (!m_repaintFrame.isActive()) {
        m_repaintFrame.start();
        return;
    }
    if (!m_repaintHeld) {
        m_repaintHeld = true;
        setUpdatesEnabled(false);
    }
}

void TWOutputView::endRepaintFrame()
{
    if (!m_repaintHeld)
        return;
    m_repaintHeld = false;
    // Paints everything held back; the next frame holds what follows.
    setUpdatesEnabled(true);
    m_repaintFrame.start();
}

void TWOutputView::colorRange(int position, int length, const QColor& color)
{
    const int total = textLength();
    position = qBound(0, position, total);
    length = qBound(0, length, total - position);
    if (length == 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    if (color.isValid()) {
        cursor.mergeCharFormat(foreground(color));
    } else {
        QTextCharFormat format = cursor.charFormat();
        format.clearForeground();
        cursor.setCharFormat(format);
    }
}

QString TWOutputView::phraseText(const QString& entry)
{
    return entry.trimmed();
}

QString TWOutputView::firstLine(const QString& phrase)
{
    const qsizetype lf = phrase.indexOf(QLatin1Char('\n'));
    return lf < 0 ? phrase : phrase.left(lf);
}

void TWOutputView::handleOutputColorChange()
{
    // Colours are shared by every document: the application-wide settings
    // hold the new one, not the document's own.
    m_outputColor = colorOrNone(defaultsDictionary, VRNOutputColorKey);
    if (!m_taskHandler)
        return;
    const QList<int>& starts = m_taskHandler->commandStartArray();
    const QStringList& commands = m_taskHandler->commandArray();
    const QList<bool>& expanded = m_taskHandler->expanded();
    const qsizetype n = std::min({starts.size(), commands.size(), expanded.size()});
    for (qsizetype i = 0; i < n; ++i) {
        const QString phrase = phraseText(commands.at(i));
        int length = 0;
        if (expanded.at(i))
            length = int(phrase.size());
        else if (m_outputMode != SHORTOUTPUT)
            length = int(firstLine(phrase).size());
        if (length != 0)
            colorRange(starts.at(i), length, m_outputColor);
    }
    viewport()->update();
}

// One pass over the sent phrases, editing each echo in place; delta carries
// what the earlier edits added minus what they removed, so no start needs
// searching for.
void TWOutputView::setMode(int mode)
{
    cancelFindIndicator();
    if (!m_taskHandler) {
        m_outputMode = mode;
        return;
    }
    const QStringList& commands = m_taskHandler->commandArray();
    QList<int> starts = m_taskHandler->commandStartArray();
    QList<bool> flags = m_taskHandler->expanded();

    // The user's place: the end, or the first echo shown, at the same height
    // in the pane.
    const bool rerender = mode != m_outputMode && !starts.isEmpty();
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const qsizetype shown =
        std::lower_bound(starts.cbegin(), starts.cend(), cursorForPosition(QPoint(0, 0)).position()) - starts.cbegin();
    const auto lineOf = [this, &starts](qsizetype echo) {
        return document()->findBlock(starts.at(echo)).firstLineNumber();
    };
    const int shownAt = rerender && shown < starts.size() ? lineOf(shown) - bar->value() : 0;

    if (rerender) {
        const qsizetype n = std::min({starts.size(), flags.size(), commands.size()});
        EchoEdit edit(document(), m_taskHandler);
        int delta = 0;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            starts[i] += delta;
            if (i >= n)
                continue;
            const int s = starts.at(i);
            const QString phrase = phraseText(commands.at(i));
            const QString first = firstLine(phrase);
            const int L = int(phrase.size());
            const int F = int(first.size());
            switch (mode) {
            case SHORTOUTPUT: {
                const int removed = (flags.at(i) ? L : F) + 1;
                edit.remove(s, removed);
                flags[i] = false;
                delta -= removed;
                break;
            }
            case MEDIUMOUTPUT:
                if (flags.at(i)) {
                    if (L != F)
                        edit.replace(s, L, first);
                    flags[i] = false;
                    delta -= L - F;
                } else if (m_outputMode == SHORTOUTPUT) {
                    edit.insertEcho(s, first + QLatin1Char('\n'));
                    delta += F + 1;
                }
                colorRange(s, F, m_outputColor);
                break;
            case LONGOUTPUT:
                if (!flags.at(i)) {
                    if (m_outputMode == SHORTOUTPUT) {
                        edit.insertEcho(s, phrase + QLatin1Char('\n'));
                        delta += L + 1;
                    } else {
                        if (L != F)
                            edit.replace(s, F, phrase);
                        delta += L - F;
                    }
                    flags[i] = true;
                }
                colorRange(s, L, m_outputColor);
                break;
            default:
                break;
            }
        }
    }
    if (rerender && atEnd)
        scrollToEnd();
    else if (rerender && shown < starts.size())
        bar->setValue(lineOf(shown) - shownAt);
    m_outputMode = mode;
    m_taskHandler->setCommandStartArray(starts);
    m_taskHandler->setExpanded(flags);
}

void TWOutputView::showHide()
{
    cancelFindIndicator();
    if (!m_taskHandler)
        return;
    QList<int> starts = m_taskHandler->commandStartArray();
    if (starts.isEmpty())
        return;
    const QStringList& commands = m_taskHandler->commandArray();
    QList<bool> flags = m_taskHandler->expanded();

    // The last phrase whose echo starts at most one past the caret: a click
    // on the blank just before an echo already means that echo.
    const int caret = textCursor().selectionStart();
    qsizetype j = starts.size() - 1;
    for (qsizetype i = 1; i < starts.size(); ++i) {
        if (starts.at(i) > caret + 1) {
            j = i - 1;
            break;
        }
    }
    if (j >= flags.size() || j >= commands.size())
        return;

    const int s = starts.at(j);
    const QString phrase = phraseText(commands.at(j));
    const QString first = firstLine(phrase);
    const int L = int(phrase.size());
    const int F = int(first.size());
    int shift = 0;
    {
        EchoEdit edit(document(), m_taskHandler);
        switch (m_outputMode) {
        case SHORTOUTPUT:
            if (flags.at(j)) {
                edit.remove(s, L + 1);
                shift = -(L + 1);
            } else {
                edit.insertEcho(s, phrase + QLatin1Char('\n'));
                colorRange(s, L, m_outputColor);
                shift = L + 1;
            }
            break;
        case MEDIUMOUTPUT:
        case LONGOUTPUT:
            if (flags.at(j)) {
                if (L != F)
                    edit.replace(s, L, first);
                shift = -(L - F);
            } else {
                if (L != F)
                    edit.replace(s, F, phrase);
                colorRange(s, L, m_outputColor);
                shift = L - F;
            }
            break;
        default:
            return;
        }
    }
    flags[j] = !flags.at(j);
    for (qsizetype i = j + 1; i < starts.size(); ++i)
        starts[i] += shift;
    m_taskHandler->setCommandStartArray(starts);
    m_taskHandler->setExpanded(flags);
}

void TWOutputView::mousePressEvent(QMouseEvent* event)
{
    TWView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))
        showHide();
}

void TWOutputView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TWView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        showHide();
}
