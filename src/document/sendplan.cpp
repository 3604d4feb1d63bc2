/*
 * Works out one Send from the pane's text and caret, leaving the pane as it is. In the input
 * buffer the plan carries the selection, or the whole buffer when nothing is selected. Elsewhere
 * it carries the command range, and nextCharacter finds the caret's next place just past it.
 */
#include "document/sendplan.h"

#include "console/twinputview.h"
#include "platform/base/graphemes.h"

#include <QTextCursor>

namespace tw::send {

qint64 nextCharacter(const QString& text, qint64 position)
{
    const qint64 length = text.size();
    if (position >= length)
        return length;
    const char16_t unit = text.at(position).unicode();
    const char16_t next = position + 1 < length ? text.at(position + 1).unicode() : u'\0';
    if (tw::isSimpleUnit(unit, next))
        return position + 1;
    // A character never crosses a line break, so its line is enough.
    qint64 lineEnd = text.indexOf(QLatin1Char('\n'), position + 1);
    // The slice keeps its line feed: in "ab\ncd" at position 1, lineEnd goes from 2 to 3.
    lineEnd = lineEnd < 0 ? length : lineEnd + 1;
    const QStringView rest = QStringView(text).mid(position, lineEnd - position);
    const GraphemeTable characters(rest);
    return position + characters.offset(1);
}

Plan plan(const TWInputView& pane)
{
    const QString text = pane.rawText();
    Plan p;
    if (pane.inBuffer()) {
        p.action = Plan::Action::Write;
        const QTextCursor cursor = pane.textCursor();
        if (cursor.hasSelection()) {
            p.text = text.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        } else {
            const TWRange buffer = pane.bufferRange();
            p.text = text.mid(buffer.location, buffer.length);
        }
        return p;
    }
    const TWRange r = pane.commandRange();
    p.action = Plan::Action::Queue;
    p.text = text.mid(r.location, r.length);
    const qint64 after = nextCharacter(text, r.end());
    // A step that lands in the input buffer leaves the caret unset.
    if (!pane.isInBuffer(after))
        p.caret = after;
    return p;
}

} // namespace tw::send
