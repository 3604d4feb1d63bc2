#include "console/twtextlayout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

TWTextLayout::TWTextLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document)
{
    // Made before any highlighter, so the edit is known before it recolours.
    connect(document, &QTextDocument::contentsChange, this, &TWTextLayout::noteEdit);
}

void TWTextLayout::noteEdit(int from, int charsRemoved, int charsAdded)
{
    m_edit = {from, charsRemoved, charsAdded, true};
    m_inEdit = true;
}

void TWTextLayout::formatsChanged(int from, int to)
{
    if (to < from)
        return;
    if (m_formatsFrom < 0) {
        m_formatsFrom = from;
        m_formatsTo = to;
    } else {
        m_formatsFrom = std::min(m_formatsFrom, from);
        m_formatsTo = std::max(m_formatsTo, to);
    }
    // Setting formats left a change pending in the document; outside an edit
    // this hands it to documentChanged now (during one Qt does so itself).
    if (!m_inEdit)
        document()->markContentsDirty(from, std::max(to - from, 0));
}

void TWTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const Edit edit = m_edit;
    const int formatsFrom = m_formatsFrom;
    const int formatsTo = m_formatsTo;
    m_edit = Edit();
    m_formatsFrom = m_formatsTo = -1;
    m_inEdit = false;
    // A change that is not the edit heard plus formats (an edit made while
    // another was being reported) is passed on as Qt reports it.
    const bool explained = edit.known && from <= edit.from
        && qint64(charsAdded) - charsRemoved == qint64(edit.added) - edit.removed;
    if (!explained && (edit.known || formatsFrom < 0)) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    if (edit.known)
        QPlainTextDocumentLayout::documentChanged(edit.from, edit.removed, edit.added);
    if (formatsFrom < 0)
        return;
    // Blocks the edit itself has laid out again need nothing more.
    const QTextDocument* doc = document();
    int a = formatsFrom;
    int b = formatsTo;
    if (edit.known) {
        const QTextBlock first = doc->findBlock(edit.from);
        const QTextBlock last = doc->findBlock(std::max(edit.from, edit.from + edit.added - 1));
        const int editFrom = first.position();
        const int editTo = last.position() + last.length();
        if (a >= editFrom && b <= editTo)
            return;
        // Only blocks on one side of the edit would be missed; laying out the
        // edited ones again with them costs one more pass over few blocks.
        a = std::min(a, editFrom);
        b = std::max(b, editTo);
    }
    relayout(a, b);
}

// The blocks holding [from, to) are laid out again: one block as an edit of
// that block (it repaints alone when its height stays), several as a change
// over all of them.
void TWTextLayout::relayout(int from, int to)
{
    const QTextDocument* doc = document();
    const int last = doc->characterCount() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock end = doc->findBlock(std::max(from, to - 1));
    if (first == end) {
        QPlainTextDocumentLayout::documentChanged(first.position(), 0, 1);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(first.position(), 0, end.position() + end.length() - first.position());
}
