#pragma once
// The panes' document layout. Qt's plain-text layout takes every change it
// is told of as an edit: when a highlighter sets a block's formats during an
// edit, the block is reported a second time, the two reports merge, and the
// merged change seems to reach into the next block, so the whole viewport is
// laid out and repainted for one typed character. This layout hears the edit
// itself from the document and the format changes from the highlighter, and
// hands Qt's layout the two apart: a keystroke that changes the colours of no
// other line lays out and repaints its own line only.

#include <QPlainTextDocumentLayout>

class TWTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit TWTextLayout(QTextDocument* document);

    // The highlighter has set new formats on the blocks holding [from, to).
    // During an edit the layout takes them with the edit; otherwise the
    // blocks are laid out again and repainted at once.
    void formatsChanged(int from, int to);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void noteEdit(int from, int charsRemoved, int charsAdded);
    void relayout(int from, int to);

    struct Edit {
        int from = 0;
        int removed = 0;
        int added = 0;
        bool known = false;
    } m_edit;
    int m_formatsFrom = -1;
    int m_formatsTo = -1;
    bool m_inEdit = false;
};
