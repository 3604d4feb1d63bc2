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

void TWTextLayout::formatsChanged(int from, int to, bool unseen)
{
    if (to < from)
        return;
    if (!unseen)
        m_formats.append({from, to});
    // Setting formats left a change pending in the document; outside an edit
    // this hands it to documentChanged now (during one Qt does so itself).
    if (!m_inEdit) {
        m_unseenOnly = unseen;
        document()->markContentsDirty(from, std::max(to - from, 0));
        m_unseenOnly = false;
    }
}

void TWTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const Edit edit = m_edit;
    const QList<Formats> formats = m_formats;
    m_edit = Edit();
    m_formats.clear();
    m_inEdit = false;
    // A change that is not the edit heard plus formats (an edit made while
    // another was being reported) is passed on as Qt reports it.
    const bool explained = edit.known && from <= edit.from
        && qint64(charsAdded) - charsRemoved == qint64(edit.added) - edit.removed;
    if (edit.known && !explained) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    if (!edit.known && formats.isEmpty()) {
        if (!m_unseenOnly)
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    const QTextDocument* doc = document();
    if (edit.known) {
        // Qt's layout tells a line that took more or fewer rows by its old
        // layout, which the new formats have thrown away: the count of rows
        // it noted is compared instead, and the lines below are painted
        // again when it moved them.
        const QTextBlock block = doc->findBlock(edit.from);
        const int rowsBefore = block.lineCount();
        QPlainTextDocumentLayout::documentChanged(edit.from, edit.removed, edit.added);
        if (block.isValid() && rowsBefore > 0 && block.lineCount() != rowsBefore) {
            emit documentSizeChanged(documentSize());
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        }
    }
    int editFrom = -1;
    int editTo = -1;
    if (edit.known) {
        const QTextBlock first = doc->findBlock(edit.from);
        const QTextBlock last = doc->findBlock(std::max(edit.from, edit.from + edit.added - 1));
        editFrom = first.position();
        editTo = last.position() + last.length();
    }
    for (const Formats& f : formats) {
        if (!edit.known) {
            relayout(f.from, f.to);
            continue;
        }
        // Blocks the edit itself has laid out again need nothing more (one
        // may be a pasted line of megabytes): only those on either side.
        if (f.from < editFrom)
            relayout(f.from, std::min(f.to, editFrom));
        if (f.to > editTo)
            relayout(std::max(f.from, editTo), f.to);
    }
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
