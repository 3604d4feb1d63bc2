#pragma once
// The input pane's incremental syntax highlighter. It keeps the pane's whole
// text as tokens of the colouring lexer, each with the lexical state after it
// (inside a string literal or not, comment depth). On every edit it re-lexes
// only from the white space before the change until the new tokens meet the
// shifted old ones again, recolours what changed, recomputes the phrase
// ranges (the finished phrases under the selection, the input buffer after
// the last ";;") and flashes the opener of a closing delimiter just typed.
//
// Colours go on as layout formats of the pane's blocks, never into the
// document: colouring adds no undo step, no "edited" mark and no change
// signal. Every position here is a UTF-16 offset into the pane's text.

#include "console/twhighlighter_p.h"
#include "console/twtokenstore.h"
#include "console/twrange.h"

#include <QColor>
#include <QObject>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <vector>

class QTextBlock;
class TWInputView;

class TWHighlighter : public QObject {
    Q_OBJECT
public:
    // One token of the pane's text.
    struct TWToken {
        qint64 tokenType = 0;    // kind returned by the colouring lexer, 1..36
        qint64 tokenBegin = 0;
        qint64 tokenEnd = 0;     // tokenBegin + tokenLength
        qint64 tokenLength = 0;
        qint64 str = 0;          // string state after the token: 0 outside strings, 1 inside "...",
                                 // 2 and up inside a quoted string (stringStateCode)
        qint64 depth = 0;        // comment nesting depth after the token
        bool delim = false;      // the token's text is exactly ";;"

        bool operator==(const TWToken&) const = default;
    };

    // Binds itself to the pane's document, selection and the syntax-colour
    // notification. The token list stays empty until the first edit.
    explicit TWHighlighter(TWInputView* textView);
    ~TWHighlighter() override;

    TWInputView* view() const { return m_view; }

    qsizetype tokenCount() const { return m_tokens.size(); }
    TWToken token(qsizetype index) const;
    std::vector<TWToken> tokenArray() const;

    qsizetype matchingTokenIndex() const { return m_matchingTokenIndex; }
    bool matchFlashPending() const { return m_matchFlashPending; }

    // The phrase values: whether the selection lies in the input buffer, the
    // input buffer, and the finished phrases under the selection.
    bool inBuffer() const { return m_inBuffer; }
    TWRange bufferRange() const { return m_bufferRange; }
    TWRange commandRange() const { return m_commandRange; }

    // The lexical state of token i from that of token i - 1; true when it did
    // not change.
    bool setTokenStateAtIndex(qsizetype index);
    // Re-lexes after an edit: `from` is the length of the unchanged head,
    // `to` the old offset where the unchanged tail begins, `deplacement` the
    // new length minus the old. Returns the token indices to recolour.
    TWRange tokenizeFrom(qint64 from, qint64 to, qint64 deplacement);
    // The flash timer's target: the flash is over.
    void restoreBackground();
    // Flashes the opener that matches the closing token at `index`.
    void highlightMatchingToken(qsizetype index);
    // Colours the tokens of the range of token indices.
    void colorizeInRange(TWRange tokenRange);
    void handleColorChange();
    // The edit handler, run once Qt has finished the edit (text, then caret).
    void textDidChange();
    void textViewDidChangeSelection();
    // Catches up with a selection that changed without a signal: Qt's own
    // undo and redo of the pane put the caret in place only after they have
    // reported the change, and say nothing when the caret stays where it was
    // and just the selection around it goes.
    void followSelection();
    void setCommandRange();

    // How much work the last edits took: calls of the lexer and comparisons
    // of new tokens with shifted old ones, counted since the highlighter was
    // made. Tests guard the per-keystroke cost with them.
    qint64 lexerCalls() const { return m_lexerCalls; }
    qint64 resyncComparisons() const { return m_resyncComparisons; }
    // Whether colours of blocks off the screen still wait to be painted
    // (they follow in idle slices), and colouring them all at once.
    bool colouringPending() const { return m_pendingFrom >= 0; }
    void finishColouring();
    // The colours of the whole block from the tokens, however long it is and
    // whether or not its own colours are painted yet: what a printed copy
    // of the pane needs.
    QList<QTextLayout::FormatRange> wholeBlockFormats(const QTextBlock& block) const;

    // How long the match flash lasts.
    static constexpr int kMatchFlashMilliseconds = 250;

protected:
    // A pane that grows, or takes a smaller font, shows more of a long line
    // without scrolling; a change of the pane's own text colour changes
    // which tokens need a range.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Token = tw::detail::TokenRecord;
    struct Span {
        qint64 head = 0;    // length of the unchanged head
        qint64 oldEnd = 0;  // where the unchanged tail begins in the old text
        qint64 newEnd = 0;  // and in the new text
    };

    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void relexAndColour();
    TWRange relex(qint64 from, qint64 to, qint64 deplacement);
    void showPendingFlash();
    void onSelectionSignal();
    Span takeChange();
    bool restartAfter(qsizetype index) const;
    void lexFrom(qint64 pos, qint64 state, qsizetype firstShifted, qint64 tailStart, tw::detail::TokenStore::Fresh& fresh,
                 qsizetype& resyncIndex);
    qint64 stringOpenedAt(const Token& t, qint64 pos) const;
    void stateBefore(qsizetype index, qint64& str, qint64& depth) const;
    qsizetype propagateStates(qsizetype start, qsizetype lexedEnd, qint64& oldBefore, bool& lexAgain);
    static bool qualifiesForFlash(const Token& t);
    void requestFlash(qsizetype first, qsizetype end, qint64 deplacement);
    void refreshBlocks(qint64 from, qint64 to, bool unseen = false);
    void colourBlocks(qint64 from, qint64 to, TWRange now);
    void shiftPending(const Span& change, qint64 deplacement);
    void colourPending(qint64 budgetMs);
    TWRange colourWindow(const QTextBlock& block) const;
    QColor plainColour() const;
    void followView();
    TWRange selection() const;

    TWInputView* m_view;
    tw::detail::TokenStore m_tokens;
    tw::detail::GapText m_text;  // the text as the highlighter last saw it
    qsizetype m_matchingTokenIndex = 0;
    bool m_matchFlashPending = false;
    bool m_inBuffer = true;
    TWRange m_bufferRange;
    TWRange m_commandRange;

    // The change Qt reported (its counts include the closing separator).
    struct Hint {
        int position = 0;
        int removed = 0;
        int added = 0;
        int count = 0;
    } m_hint;
    bool m_editPending = false;
    TWRange m_lastSelection{-1, -1};
    // The tokens the last edit re-lexed, for the flash request that has to
    // wait until the caret has moved.
    struct Note {
        qsizetype first = 0;
        qsizetype end = 0;
        qint64 deplacement = 0;
        bool pending = false;
    } m_note;

    // Where the next window of a long block is centred; -1: by the caret.
    qint64 m_windowCentre = -1;
    QColor m_plainColour;
    QTimer m_viewCheck;
    // The pane shows more or less than before: windows are made again.
    bool m_viewResized = false;
    // The blocks holding [m_pendingFrom, m_pendingTo] may still lack their
    // colours; -1 when none.
    qint64 m_pendingFrom = -1;
    qint64 m_pendingTo = -1;
    QTimer m_colourSlice;
    bool m_sliceWaitsATurn = false;

    qint64 m_lexerCalls = 0;
    qint64 m_resyncComparisons = 0;
};
