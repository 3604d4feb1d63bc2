#include "console/twhighlighter.h"

#include "console/twinputview.h"
#include "console/twtextlayout.h"
#include "core/lexers.h"
#include "core/prefkeys.h"
#include "core/scanstate.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "platform/base/notifier.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <array>
#include <limits>

namespace {

// The lexer is fed a window of the text, not the whole rest of it, so that a
// keystroke near the top of a long file does not copy and segment the file.
// A window reaches at least this many units past the change and then on to
// the end of a line; it grows when the tokens have not lined up by then.
constexpr qint64 kWindowSlack = 256;
// A token's kind can depend on up to four characters after it, so a token is
// taken from a window only when at least five whole characters follow it
// there. Line feeds are characters of their own, so five of them will do.
constexpr int kWindowMarginLines = 5;
// Below this unit no character combines with the one before it.
constexpr char16_t kFirstCombining = 0x300;

// A unit that is a whole character by itself, whatever stands around it.
bool isLoneUnit(char16_t u)
{
    return u < kFirstCombining && u != u'\r' && u != u'\n';
}

// Qt lays a block out and paints it per run of one format, at a cost per
// run, so a line of hundreds of thousands of tokens would make every
// keystroke on it take seconds. A block longer than this has its colours
// only in a window around the caret or the part shown; the window follows
// the view when it scrolls.
constexpr qint64 kLongBlock = 2048;

// An edit that recolours more blocks than this colours those shown at once
// and the others in idle slices of a few milliseconds, so that no keystroke
// blocks the window for long however long the text.
constexpr int kImmediateBlocks = 400;
constexpr int kSliceBlocks = 50;
constexpr qint64 kSliceMs = 3;

} // namespace

TWHighlighter::TWHighlighter(TWInputView* textView)
    : m_view(textView)
{
    m_text.assign(m_view->rawText());
    QTextDocument* doc = m_view->document();
    connect(doc, &QTextDocument::contentsChange, this, &TWHighlighter::onContentsChange);
    connect(doc, &QTextDocument::contentsChanged, this, &TWHighlighter::textDidChange);
    connect(m_view, &QPlainTextEdit::cursorPositionChanged, this, &TWHighlighter::onSelectionSignal);
    connect(m_view, &QPlainTextEdit::selectionChanged, this, &TWHighlighter::onSelectionSignal);
    connect(&tw::Notifier::instance(), &tw::Notifier::posted, this, [this](const QString& name, QObject*) {
        if (name == tw::VRNSyntaxColorsChanged)
            handleColorChange();
    });
    m_lastSelection = selection();
    m_plainColour = plainColour();
    // Scrolling is followed once the view has settled, however many steps.
    m_viewCheck.setSingleShot(true);
    m_viewCheck.setInterval(0);
    connect(&m_viewCheck, &QTimer::timeout, this, &TWHighlighter::followView);
    m_colourSlice.setSingleShot(true);
    m_colourSlice.setInterval(0);
    connect(&m_colourSlice, &QTimer::timeout, this, [this] {
        // An edit ran in this same turn of the event loop, which reaches
        // its timers after the edit and its repaint: the slice waits for
        // the next turn, so that the window does not stay blocked for the
        // two together.
        if (m_sliceWaitsATurn) {
            m_sliceWaitsATurn = false;
            m_colourSlice.start();
            return;
        }
        colourPending(kSliceMs);
    });
    auto scrolled = [this] { m_viewCheck.start(); };
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

bool TWHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_view->viewport() && event->type() == QEvent::Resize)
        || (watched == m_view && event->type() == QEvent::FontChange)) {
        m_viewResized = true;
        m_viewCheck.start();
    }
    // The tokens of the pane's own colour carry no range: when that colour
    // changes they need one, or no longer.
    if (watched == m_view && event->type() == QEvent::PaletteChange && plainColour() != m_plainColour) {
        m_plainColour = plainColour();
        handleColorChange();
    }
    return QObject::eventFilter(watched, event);
}

TWHighlighter::~TWHighlighter() = default;

TWHighlighter::TWToken TWHighlighter::token(qsizetype index) const
{
    const Token t = m_tokens.at(index);
    TWToken out;
    out.tokenType = t.kind;
    out.tokenBegin = t.pos;
    out.tokenEnd = t.end();
    out.tokenLength = t.length;
    out.str = t.str;
    out.depth = t.depth;
    out.delim = t.delim;
    return out;
}

std::vector<TWHighlighter::TWToken> TWHighlighter::tokenArray() const
{
    std::vector<TWToken> out;
    out.reserve(size_t(m_tokens.size()));
    for (qsizetype i = 0; i < m_tokens.size(); ++i)
        out.push_back(token(i));
    return out;
}

TWRange TWHighlighter::selection() const
{
    const QTextCursor c = m_view->textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

// ---------------------------------------------------------------------------
// Edits

// Qt reports the change first (and lays the edited blocks out right after
// this signal), then the caret's move, then that the text changed. The tokens
// and colours are brought up to date here, so that Qt lays the blocks out once
// with their new formats; the flash, which depends on the caret, and the
// backgrounds wait for textDidChange.
void TWHighlighter::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    m_hint = {position, charsRemoved, charsAdded, 1};
    m_editPending = true;
    relexAndColour();
}

// Finds the changed stretch and brings the copy of the text up to date. Qt's
// contentsChange tells where the edit happened (its counts include the
// document's closing paragraph separator, so they are clipped to the text);
// within that window the head and the tail are compared unit by unit. When
// the report is missing or does not add up, the whole text is compared.
TWHighlighter::Span TWHighlighter::takeChange()
{
    const qint64 oldLen = m_text.size();
    const qint64 newLen = m_view->textLength();
    qint64 lo = 0;
    qint64 oldHi = oldLen;
    qint64 newHi = newLen;
    QString fresh;
    const bool hinted = m_hint.count == 1 && qint64(m_hint.added) - m_hint.removed == newLen - oldLen;
    if (hinted) {
        lo = std::clamp<qint64>(m_hint.position, 0, std::min(oldLen, newLen));
        oldHi = std::clamp<qint64>(qint64(m_hint.position) + m_hint.removed, lo, oldLen);
        newHi = std::clamp<qint64>(qint64(m_hint.position) + m_hint.added, lo, newLen);
        const qint64 tail = std::min(oldLen - oldHi, newLen - newHi);
        oldHi = oldLen - tail;
        newHi = newLen - tail;
        fresh = m_view->textInRange(int(lo), int(newHi - lo));
    } else {
        fresh = m_view->rawText();
    }
    m_hint = Hint();

    qint64 n = lo;
    const qint64 common = std::min(oldHi, newHi) - lo;
    while (n - lo < common && m_text.at(n) == fresh.at(n - lo).unicode())
        ++n;
    qint64 k = 0;
    while (k < oldHi - n && k < newHi - n && m_text.at(oldHi - 1 - k) == fresh.at(newHi - 1 - k - lo).unicode())
        ++k;
    const Span span{n, oldHi - k, newHi - k};
    m_text.replace(n, span.oldEnd - n, QStringView(fresh).mid(n - lo, span.newEnd - n));
    return span;
}

void TWHighlighter::relexAndColour()
{
    const bool covered = !m_tokens.empty() || m_text.size() == 0;
    const qint64 oldLen = m_text.size();
    const Span change = takeChange();
    if (covered && change.head == change.oldEnd && change.head == change.newEnd)
        return;
    const qint64 deplacement = m_text.size() - oldLen;
    m_sliceWaitsATurn = true;
    shiftPending(change, deplacement);
    const TWRange recolour = relex(change.head, change.oldEnd, deplacement);
    m_note = {recolour.location, recolour.end(), deplacement, true};
    if (m_tokens.empty()) {
        m_pendingFrom = m_pendingTo = -1;
        return;
    }
    // The blocks the edit touched hold shifted tokens even where none of
    // them needs a new colour.
    qint64 from = change.head;
    qint64 to = change.newEnd;
    if (recolour.length > 0) {
        from = std::min(from, m_tokens.at(recolour.location).begin());
        to = std::max(to, m_tokens.at(recolour.end() - 1).end());
    }
    colourBlocks(from, to, {m_view->textCursor().position(), 0});
}

// Colours the blocks holding [from, to]: at once when they are few. When
// they are many (a comment opened at the top of a long text), the blocks of
// `now` and those shown get their colours at once and the rest in short
// idle slices; the tokens, the phrase ranges and Send are exact at once all
// the same, only the painting of colours off the screen follows.
void TWHighlighter::colourBlocks(qint64 from, qint64 to, TWRange now)
{
    const QTextDocument* doc = m_view->document();
    const int lastPos = doc->characterCount() - 1;
    const int firstBlock = doc->findBlock(int(std::clamp<qint64>(from, 0, lastPos))).blockNumber();
    const int lastBlock = doc->findBlock(int(std::clamp<qint64>(to, 0, lastPos))).blockNumber();
    if (lastBlock - firstBlock < kImmediateBlocks) {
        refreshBlocks(from, to);
        return;
    }
    m_pendingFrom = m_pendingFrom < 0 ? from : std::min(m_pendingFrom, from);
    m_pendingTo = std::max(m_pendingTo, to);
    if (now.location >= 0)
        refreshBlocks(now.location, now.end());
    const TWRange shown = m_view->shownRange();
    const qint64 a = std::max(from, shown.location);
    const qint64 b = std::min(to, shown.end());
    if (a <= b) {
        refreshBlocks(a, b);
        // When the edit begins in the view, the blocks shown have their
        // colours now: the slices begin after them, or the view would be
        // laid out and painted once more for nothing.
        if (a <= m_pendingFrom) {
            const QTextBlock last = doc->findBlock(int(std::clamp<qint64>(b, 0, lastPos)));
            m_pendingFrom = last.position() + last.length();
            if (m_pendingFrom > m_pendingTo) {
                m_pendingFrom = m_pendingTo = -1;
                return;
            }
        }
    }
    m_colourSlice.start();
}

// Where the blocks still to be coloured are after an edit. The span may
// grow over the edit; colouring a block twice does no harm.
void TWHighlighter::shiftPending(const Span& change, qint64 deplacement)
{
    if (m_pendingFrom < 0)
        return;
    auto moved = [&](qint64 p, qint64 inside) { return p >= change.oldEnd ? p + deplacement : p > change.head ? inside : p; };
    m_pendingFrom = moved(m_pendingFrom, change.head);
    m_pendingTo = moved(m_pendingTo, change.newEnd);
    const qint64 len = m_text.size();
    if (m_pendingFrom > len)
        m_pendingFrom = m_pendingTo = -1;
    else
        m_pendingTo = std::min(m_pendingTo, len);
}

// One idle slice: colours pending blocks for a few milliseconds (all of
// them when `budgetMs` is negative) and comes back for the rest.
void TWHighlighter::colourPending(qint64 budgetMs)
{
    if (m_pendingFrom < 0)
        return;
    if (m_tokens.empty()) {
        m_pendingFrom = m_pendingTo = -1;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const QTextDocument* doc = m_view->document();
    const int lastPos = doc->characterCount() - 1;
    const TWRange shown = m_view->shownRange();
    while (m_pendingFrom >= 0) {
        const QTextBlock first = doc->findBlock(int(std::clamp<qint64>(m_pendingFrom, 0, lastPos)));
        const int lastNumber = std::min(first.blockNumber() + kSliceBlocks - 1,
                                        doc->findBlock(int(std::clamp<qint64>(m_pendingTo, 0, lastPos))).blockNumber());
        const QTextBlock last = doc->findBlockByNumber(lastNumber);
        const qint64 chunkFrom = first.position();
        const qint64 chunkTo = last.position() + last.length() - 1;
        const bool seen = chunkFrom <= shown.end() && chunkTo >= shown.location;
        refreshBlocks(chunkFrom, chunkTo, !seen);
        if (chunkTo >= m_pendingTo || !last.next().isValid())
            m_pendingFrom = m_pendingTo = -1;
        else
            m_pendingFrom = chunkTo + 1;
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    if (m_pendingFrom >= 0)
        m_colourSlice.start();
}

void TWHighlighter::finishColouring()
{
    m_colourSlice.stop();
    colourPending(-1);
}

void TWHighlighter::textDidChange()
{
    // Every change of the text comes with a contentsChange; should one ever
    // come without, the whole text is compared.
    if (!m_editPending && m_text.size() != m_view->textLength())
        relexAndColour();
    if (m_note.pending) {
        m_note.pending = false;
        requestFlash(m_note.first, m_note.end, m_note.deplacement);
        // The flash goes with colouring: an edit that recoloured no token
        // (a deletion at the start that lined up at once) leaves a flash
        // that shows, or waits, as it is.
        if (m_note.end > m_note.first)
            showPendingFlash();
    }
    setCommandRange();
    // Qt moves the caret before it reports the text change, so the phrase
    // background and the flash are settled here, once everything is known.
    if (m_matchFlashPending && !m_view->cutpasting())
        m_view->paintPhraseBackground();
    else
        m_view->restoreBackground();
    m_view->showCursorPosition();
    m_editPending = false;
    m_lastSelection = selection();
}

// ---------------------------------------------------------------------------
// Re-lexing

// A white-space token may serve as the restart point only when the token
// before it cannot have read past it: a quote, backquote or backslash that
// did not close into a character literal looked at the character after the
// blank to decide (' ' is one literal), so it must be lexed again too.
//
// Lexing also resumes in the string state after that token, which a token
// inside a quoted string whose id has no code of its own cannot tell.
bool TWHighlighter::restartAfter(qsizetype index) const
{
    const Token t = m_tokens.at(index);
    if (t.str == kUnnamedQuotedString)
        return false;
    if (t.kind != KEYSYM)
        return true;
    const char16_t first = m_text.at(t.pos);
    return first != u'\'' && first != u'`' && first != u'\\';
}

TWRange TWHighlighter::tokenizeFrom(qint64 from, qint64 to, qint64 deplacement)
{
    const TWRange range = relex(from, to, deplacement);
    requestFlash(range.location, range.end(), deplacement);
    return range;
}

TWRange TWHighlighter::relex(qint64 from, qint64 to, qint64 deplacement)
{
    if (m_text.size() == 0) {
        m_tokens.clear();
        return {0, 0};
    }
    const qsizetype oldCount = m_tokens.size();
    // The old tail moves by the length change; its tokens are the only ones
    // the new tokens can line up with.
    const qsizetype firstShifted = m_tokens.partitionPoint([to](const Token& t) { return t.pos < to; });
    m_tokens.shiftFrom(firstShifted, deplacement);
    const qsizetype reaching = m_tokens.partitionPoint([from](const Token& t) { return t.end() < from; });

    qsizetype start = 0;
    qint64 pos = 0;
    for (qsizetype j = std::min(reaching, oldCount - 1); j >= 1; --j) {
        if (m_tokens.at(j).kind == WHITESPACE && restartAfter(j - 1)) {
            start = j;
            pos = m_tokens.at(j - 1).end();
            break;
        }
    }

    tw::detail::TokenStore::Fresh fresh;
    qsizetype resync = oldCount;
    const qint64 state = start > 0 ? m_tokens.at(start - 1).str : 0;
    lexFrom(pos, state, std::max(firstShifted, start), to + deplacement, fresh, resync);
    // The string state the old tokens from the resynchronisation point on
    // were lexed after.
    qint64 oldBefore = resync > 0 && resync < oldCount ? m_tokens.at(resync - 1).str : 0;
    // A deletion at the very start can line up at once: nothing is lexed,
    // but the old tokens before the resynchronisation point still go.
    qsizetype lexedEnd = start + fresh.size();
    if (!fresh.empty() || resync > start)
        m_tokens.replace(start, resync - start, std::move(fresh));

    qsizetype end = start;
    for (;;) {
        bool lexAgain = false;
        end = propagateStates(end, lexedEnd, oldBefore, lexAgain);
        if (!lexAgain)
            break;
        // An old token whose string state before it changed is lexed
        // again where the lexer would cut it otherwise.
        const qint64 now = end > 0 ? m_tokens.at(end - 1).str : 0;
        const qint64 begin = m_tokens.posAt(end);
        tw::detail::TokenStore::Fresh again;
        qsizetype resyncAgain = m_tokens.size();
        lexFrom(begin, now, end, begin + 1, again, resyncAgain);
        oldBefore = resyncAgain < m_tokens.size() ? m_tokens.at(resyncAgain - 1).str : 0;
        lexedEnd = end + again.size();
        m_tokens.replace(end, resyncAgain - end, std::move(again));
    }
    m_tokens.settle();
    return {start, end - start};
}

// The new tokens line up with an old one where the string state is the same
// too, or where both are outside quoted strings: there the lexer cuts the
// same tokens, but for a "{" (which relex() looks at as the state goes on).
// Inside a quoted string it cuts them differently.
static bool sameCut(qint64 now, qint64 old)
{
    return (now <= 1 && old <= 1) || (now == old && now != kUnnamedQuotedString);
}

namespace {

// A scan keeps its copy of the text until the next one begins; after the
// first lex of a big file that is the whole text again, so it goes at once.
constexpr qint64 kReleasedScan = 64 * 1024;

struct ScanRelease {
    qint64 biggest = 0;
    ~ScanRelease()
    {
        if (biggest < kReleasedScan)
            return;
        scanString = QString();
        yy_scan_string();
    }
};

} // namespace

void TWHighlighter::lexFrom(qint64 pos, qint64 state, qsizetype firstShifted, qint64 tailStart,
                            tw::detail::TokenStore::Fresh& fresh, qsizetype& resyncIndex)
{
    ScanRelease release;
    ColouringStringState takenState = stringStateOfCode(state).value_or(ColouringStringState());
    const qint64 textLen = m_text.size();
    const qsizetype oldCount = m_tokens.size();
    qsizetype probe = firstShifted;
    qint64 lexPos = pos;
    qint64 slack = kWindowSlack;
    while (lexPos < textLen) {
        // The window ends after a line feed with kWindowMarginLines more line
        // feeds before it than the tokens taken from it may reach.
        qint64 windowEnd = textLen;
        qint64 safeEnd = textLen;
        if (probe < oldCount) {
            int feeds = 0;
            int simple = 0;
            qint64 lastNonId = -1;
            for (qint64 x = std::min(std::max(lexPos, tailStart) + slack, textLen); x < textLen; ++x) {
                const char16_t u = m_text.at(x);
                if (u != u'\n') {
                    // A long line ends its window after five characters that
                    // are each one unit standing alone: nothing before them
                    // can join them, and they are whole in the window too.
                    // One of them must be no letter of a quoted string's id,
                    // whose opening and closing the lexer reads to the end.
                    simple = isLoneUnit(u) ? simple + 1 : 0;
                    if (!((u >= u'a' && u <= u'z') || u == u'_'))
                        lastNonId = x;
                    if (simple >= kWindowMarginLines && lastNonId > x - kWindowMarginLines && x + 1 < textLen
                        && m_text.at(x + 1) < kFirstCombining) {
                        windowEnd = x + 1;
                        safeEnd = x + 1 - kWindowMarginLines;
                        break;
                    }
                    continue;
                }
                simple = 0;
                if (++feeds == 1)
                    safeEnd = x + 1;
                if (feeds == kWindowMarginLines + 1) {
                    windowEnd = x + 1;
                    break;
                }
            }
            if (windowEnd == textLen)
                safeEnd = textLen;
        }

        scanString = m_text.mid(lexPos, windowEnd - lexPos);
        release.biggest = std::max(release.biggest, windowEnd - lexPos);
        yy_scan_string();
        yy_resume_in(takenState);
        qint64 taken = lexPos;
        bool cut = false;
        for (;;) {
            const int kind = yylex();
            ++m_lexerCalls;
            if (kind == 0)
                break;
            const qint64 b = lexPos + scanUtf16Offset(tokenBegin);
            const qint64 e = lexPos + scanUtf16Offset(tokenBegin + tokenLength);
            if (e > safeEnd) {
                cut = true;
                break;
            }
            if (probe < oldCount && b >= tailStart) {
                // The shifted old tokens are in order, so one pointer moving
                // forward finds a token that begins where the new one does.
                while (probe < oldCount) {
                    ++m_resyncComparisons;
                    if (m_tokens.posAt(probe) >= b)
                        break;
                    ++probe;
                }
                if (probe < oldCount && m_tokens.posAt(probe) == b
                    && sameCut(state, probe > 0 ? m_tokens.at(probe - 1).str : 0)) {
                    resyncIndex = probe;
                    return;
                }
            }
            Token t{};
            t.pos = qint32(b);
            t.length = qint32(e - b);
            t.kind = qint8(kind);
            t.delim = t.length == 2 && m_text.at(b) == u';' && m_text.at(b + 1) == u';';
            t.brace = m_text.at(b) == u'{';
            fresh.push_back(t);
            taken = e;
            if (kind == STRING) {
                takenState = yy_string_state();
                state = stringStateCode(takenState);
            }
        }
        if (!cut)
            return;
        lexPos = taken;
        slack *= 2;
    }
}

namespace {

// The lexical state after a token of `kind`, from the state before it; the
// string state a quote opens is asked of `opened` (a "{" opens a quoted
// string with its own code).
template <typename Opened>
inline void stepState(qint64 kind, qint64& str, qint64& depth, const Opened& opened)
{
    switch (kind) {
    case STRING:
        str = str != 0 ? 0 : opened();
        break;
    case LCOMMENT:
        if (str == 0)
            ++depth;
        break;
    case RCOMMENT:
        if (str == 0 && depth > 0)
            --depth;
        break;
    default:
        break;
    }
}

} // namespace

// The text is read only for a "{": a run over millions of tokens must not
// touch the text at every quote.
qint64 TWHighlighter::stringOpenedAt(const Token& t, qint64 pos) const
{
    return t.brace ? stringCodeOpenedBy(m_text.mid(pos, t.length)) : 1;
}

void TWHighlighter::stateBefore(qsizetype index, qint64& str, qint64& depth) const
{
    if (index > 0) {
        const Token before = m_tokens.at(index - 1);
        str = before.str;
        depth = before.depth;
    }
}

// setTokenStateAtIndex for i = start, start + 1, ... until a token at or
// after `lexedEnd` keeps its state; returns where it stopped. It also stops,
// setting `lexAgain`, at an old token whose string state before it changed
// where that changes how the lexer cuts it; `oldBefore` is the state the old
// tokens were lexed after.
//
// Past the re-lexed tokens a change of comment depth alone (a comment opened
// or closed) leaves the string states and the cuts of the old tokens as they
// are and only adds the same amount to their depths, up to a closing bracket
// the change makes close something else: whole chunks of the list take that
// through their bases, so that opening a comment at the top of a long text
// costs no more than a keystroke.
qsizetype TWHighlighter::propagateStates(qsizetype start, qsizetype lexedEnd, qint64& oldBefore, bool& lexAgain)
{
    qint64 str = 0;
    qint64 depth = 0;
    stateBefore(start, str, depth);
    lexAgain = false;
    qsizetype from = start;
    for (;;) {
        qint64 deeper = 0;
        const qsizetype stop = m_tokens.scanFrom(from, [&](qsizetype i, Token& t, const tw::detail::TokenStore::Base& base) {
            const qint64 begin = t.pos + base.pos;
            if (i >= lexedEnd && str != oldBefore && (str > 1 || oldBefore > 1 || t.brace)) {
                lexAgain = true;
                return false;
            }
            const qint64 oldStr = t.str;
            const qint64 oldDepth = t.depth + base.depth;
            stepState(t.kind, str, depth, [&] { return stringOpenedAt(t, begin); });
            if (t.str == str && oldDepth == depth) {
                if (i >= lexedEnd)
                    return false;
            } else {
                t.str = qint8(str);
                t.depth = qint32(depth - base.depth);
            }
            if (i >= lexedEnd) {
                oldBefore = oldStr;
                if (i + 1 == base.chunkEnd && oldStr == str && depth != oldDepth) {
                    deeper = depth - oldDepth;
                    return false;
                }
            }
            return true;
        });
        if (deeper == 0)
            return stop;
        from = m_tokens.shiftDepthsFrom(stop + 1, deeper);
        if (from >= m_tokens.size())
            return m_tokens.size();
        stateBefore(from, str, depth);
    }
}

bool TWHighlighter::setTokenStateAtIndex(qsizetype index)
{
    qint64 str = 0;
    qint64 depth = 0;
    stateBefore(index, str, depth);
    Token t = m_tokens.at(index);
    stepState(t.kind, str, depth, [&] { return stringOpenedAt(t, t.begin()); });
    if (t.str == str && t.depth == depth)
        return true;
    t.str = qint8(str);
    t.depth = qint32(depth);
    m_tokens.set(index, t);
    return false;
}

bool TWHighlighter::qualifiesForFlash(const Token& t)
{
    switch (t.kind) {
    case RCOMMENT:
        return true;
    case RPAR:
    case RBRACE:
    case RBRACKET:
    case RLIST:
    case RSTREAM:
    case ROBJECT:
    case DONE:
    case END:
    case IN:
    case WITH:
    case ELSE:
        return t.depth == 0 && t.str == 0;
    default:
        return false;
    }
}

// Notes a closing delimiter at the caret for the match flash.
void TWHighlighter::requestFlash(qsizetype first, qsizetype end, qint64 deplacement)
{
    if (m_tokens.empty())
        return;
    const qint64 caret = selection().location;
    const qsizetype atCaret = m_tokens.partitionPoint([caret](const Token& t) { return t.end() < caret; });
    qsizetype candidate = end > 0 ? end - 1 : 0;
    if (caret > 0 && atCaret >= first && atCaret < end && m_tokens.at(atCaret).pos < caret)
        candidate = atCaret;
    if (candidate >= m_tokens.size())
        return;
    const Token t = m_tokens.at(candidate);
    if (!qualifiesForFlash(t))
        return;
    if (deplacement < 0 && t.end() == caret)
        return;
    m_matchFlashPending = true;
    m_matchingTokenIndex = candidate;
}

// ---------------------------------------------------------------------------
// Colouring

namespace {

// The entry of the syntax-colour table a token takes.
qint64 colourEntry(qint64 kind, qint64 str, qint64 depth)
{
    if (depth >= 1 || (kind == RCOMMENT && str == 0))
        return LCOMMENT;
    if (str != 0 || kind == STRING)
        return STRING;
    return kind;
}

// One foreground format per colour of the table, made when first needed: a
// block holds many tokens of few colours. Entries of one colour share their
// format, so that neighbouring tokens of different kinds but the same colour
// (an identifier and the blanks round it) make one range, and a colour the
// pane paints plain text in anyway needs none: a big text holds millions of
// ranges otherwise.
class EntryFormats {
public:
    explicit EntryFormats(const QColor& plain)
        : m_plain(plain)
    {
    }

    // Null for an entry without a colour of its own: such tokens keep the
    // pane's.
    const QTextCharFormat* at(qint64 entry)
    {
        if (entry < 0 || entry >= qint64(tabColors.size()) || entry >= qint64(m_formats.size()))
            return nullptr;
        if (m_known[size_t(entry)])
            return m_shared[size_t(entry)];
        m_known[size_t(entry)] = true;
        const QColor& colour = tabColors[size_t(entry)];
        if (!colour.isValid() || (m_plain.isValid() && colour.rgba64() == m_plain.rgba64()))
            return nullptr;
        for (size_t k = 0; k < m_formats.size() && k < tabColors.size(); ++k) {
            if (m_shared[k] && tabColors[k] == colour)
                return m_shared[size_t(entry)] = m_shared[k];
        }
        m_formats[size_t(entry)].setForeground(colour);
        return m_shared[size_t(entry)] = &m_formats[size_t(entry)];
    }

private:
    QColor m_plain;
    std::array<QTextCharFormat, kLastColouringKind + 1> m_formats;
    std::array<const QTextCharFormat*, kLastColouringKind + 1> m_shared{};
    std::array<bool, kLastColouringKind + 1> m_known{};
};

} // namespace

void TWHighlighter::colorizeInRange(TWRange tokenRange)
{
    const qsizetype count = m_tokens.size();
    if (tokenRange.length <= 0 || count == 0 || tokenRange.location >= count)
        return;
    const qsizetype first = qsizetype(std::max<qint64>(tokenRange.location, 0));
    const qsizetype last = qsizetype(std::min<qint64>(tokenRange.end(), count) - 1);
    colourBlocks(m_tokens.at(first).begin(), m_tokens.at(last).end(), {-1, 0});
    showPendingFlash();
}

void TWHighlighter::showPendingFlash()
{
    if (!m_matchFlashPending)
        return;
    // An index stored by an earlier edit may have gone stale (the closer
    // deleted within the flash): honour it only while it still names a
    // closing token.
    if (m_matchingTokenIndex < m_tokens.size() && qualifiesForFlash(m_tokens.at(m_matchingTokenIndex)))
        highlightMatchingToken(m_matchingTokenIndex);
    else
        m_matchFlashPending = false;
}

// Rebuilds the layout formats of every block that holds a character of
// [from, to], from the tokens that lie in it, and has the blocks laid out
// again. A token may run over a block end (a character literal holding a
// line feed), so each block takes its own part of it.
void TWHighlighter::refreshBlocks(qint64 from, qint64 to, bool unseen)
{
    QTextDocument* doc = m_view->document();
    const int lastPos = doc->characterCount() - 1;
    QTextBlock block = doc->findBlock(int(std::clamp<qint64>(from, 0, lastPos)));
    const QTextBlock last = doc->findBlock(int(std::clamp<qint64>(to, 0, lastPos)));
    if (!block.isValid() || !last.isValid())
        return;
    const int dirtyFrom = block.position();
    const qsizetype count = m_tokens.size();
    qsizetype ti = 0;
    bool seek = true;
    QList<QTextLayout::FormatRange> ranges;
    EntryFormats formats(plainColour());
    for (;;) {
        const qint64 bs = block.position();
        const qint64 be = bs + block.length() - 1;
        // The part of the block that gets colours: all of it, or a window.
        qint64 ws = bs;
        qint64 we = be;
        if (be - bs > kLongBlock) {
            const TWRange w = colourWindow(block);
            ws = w.location;
            we = w.end();
            block.setUserState(int(ws - bs));
            seek = true;
        } else if (block.userState() != -1) {
            block.setUserState(-1);
        }
        if (seek)
            ti = m_tokens.partitionPoint([ws](const Token& t) { return t.end() <= ws; });
        seek = we < be;
        ranges.clear();
        const QTextCharFormat* previous = nullptr;
        while (ti < count) {
            const Token t = m_tokens.at(ti);
            if (t.pos >= we)
                break;
            const qint64 s = std::max(t.begin(), ws);
            const qint64 e = std::min(t.end(), we);
            const qint64 entry = colourEntry(t.kind, t.str, t.depth);
            const QTextCharFormat* format = formats.at(entry);
            if (format && e > s) {
                if (!ranges.isEmpty() && previous == format && ranges.last().start + ranges.last().length == s - bs) {
                    ranges.last().length += int(e - s);
                } else {
                    ranges.append({int(s - bs), int(e - s), *format});
                    previous = format;
                }
            }
            if (t.end() > we)
                break;
            ++ti;
        }
        block.layout()->setFormats(ranges);
        if (block == last)
            break;
        block = block.next();
        if (!block.isValid())
            break;
    }
    const int dirtyTo = std::min(last.position() + last.length(), doc->characterCount());
    if (auto* layout = qobject_cast<TWTextLayout*>(doc->documentLayout()))
        layout->formatsChanged(dirtyFrom, dirtyTo, unseen);
    else
        doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

// The colour the pane paints text without a format of its own in, when it
// is the same whether or not the window is active and it is black, the pen
// printing draws such text with; invalid otherwise. A token of this colour
// looks the same without a range, in the pane and on paper.
QColor TWHighlighter::plainColour() const
{
    const QPalette& palette = m_view->palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Text);
    if (active.rgba64() != QColor(Qt::black).rgba64()
        || palette.color(QPalette::Inactive, QPalette::Text).rgba64() != active.rgba64())
        return QColor();
    return active;
}


QList<QTextLayout::FormatRange> TWHighlighter::wholeBlockFormats(const QTextBlock& block) const
{
    QList<QTextLayout::FormatRange> ranges;
    if (!block.isValid())
        return ranges;
    const qint64 bs = block.position();
    const qint64 be = bs + block.length() - 1;
    EntryFormats formats(plainColour());
    const qsizetype count = m_tokens.size();
    for (qsizetype ti = m_tokens.partitionPoint([bs](const Token& t) { return t.end() <= bs; }); ti < count; ++ti) {
        const Token t = m_tokens.at(ti);
        if (t.begin() >= be)
            break;
        const qint64 s = std::max(t.begin(), bs);
        const qint64 e = std::min(t.end(), be);
        const QTextCharFormat* format = formats.at(colourEntry(t.kind, t.str, t.depth));
        if (format && e > s)
            ranges.append({int(s - bs), int(e - s), *format});
    }
    return ranges;
}

// The window of a long block: around the part of it to be shown when that
// is known, else around the caret when it lies in the block, else where the
// block's window was before, else at its start.
TWRange TWHighlighter::colourWindow(const QTextBlock& block) const
{
    const qint64 bs = block.position();
    const qint64 length = block.length() - 1;
    const qint64 size = std::min(length, m_view->colourWindowLength(kLongBlock));
    qint64 centre = bs;
    const qint64 caret = m_view->textCursor().position();
    if (m_windowCentre >= bs && m_windowCentre <= bs + length)
        centre = m_windowCentre;
    else if (caret >= bs && caret <= bs + length)
        centre = caret;
    else if (block.userState() >= 0)
        centre = bs + block.userState() + size / 2;
    const qint64 start = std::clamp<qint64>(centre - size / 2, bs, bs + length - size);
    return {start, size};
}

// After a scroll: a long block shown beyond its coloured window gets a new
// window around the part shown.
void TWHighlighter::followView()
{
    if (m_tokens.empty())
        return;
    if (m_pendingFrom >= 0) {
        // Blocks still waiting for their colours come first when shown.
        const TWRange shown = m_view->shownRange();
        const qint64 a = std::max(m_pendingFrom, shown.location);
        const qint64 b = std::min(m_pendingTo, shown.end());
        if (a <= b)
            refreshBlocks(a, b);
    }
    const QTextDocument* doc = m_view->document();
    const qint64 size = m_view->colourWindowLength(kLongBlock);
    for (const TWRange& shown : m_view->shownSpans(kLongBlock)) {
        const QTextBlock block = doc->findBlock(int(shown.location));
        if (!block.isValid())
            continue;
        const qint64 ws = block.position() + block.userState();
        if (!m_viewResized && block.userState() >= 0 && shown.location >= ws && shown.end() <= ws + size)
            continue;
        m_windowCentre = shown.location + shown.length / 2;
        refreshBlocks(shown.location, shown.location);
        m_windowCentre = -1;
    }
    m_viewResized = false;
}

void TWHighlighter::handleColorChange()
{
    colorizeInRange({0, m_tokens.size()});
}

// ---------------------------------------------------------------------------
// Phrase ranges

void TWHighlighter::setCommandRange()
{
    m_view->setDisabledMark(false);
    const qint64 len = m_text.size();
    if (len == 0) {
        m_commandRange = {0, 0};
        return;
    }
    const TWRange sel = selection();
    const qint64 selStart = sel.location;
    const qint64 selEnd = sel.end();
    const qint64 last = std::max<qint64>(m_tokens.lastTerminatorEndBefore(std::numeric_limits<qint64>::max()), 0);
    const qint64 cmdStart = std::max<qint64>(m_tokens.lastTerminatorEndBefore(selStart), 0);
    const qint64 cmdEnd = std::max<qint64>(m_tokens.firstTerminatorEndFrom(selEnd), 0);
    if (selEnd < last) {
        m_inBuffer = false;
        m_commandRange = {cmdStart, cmdEnd - cmdStart};
    } else if (last > cmdStart) {
        m_inBuffer = false;
        m_commandRange = {cmdStart, last - cmdStart};
    } else {
        m_inBuffer = true;
    }
    m_bufferRange = {last, len - last};
}

void TWHighlighter::onSelectionSignal()
{
    // During an edit the caret moves before the text change is reported;
    // the edit handler settles everything once the tokens are current.
    if (m_editPending)
        return;
    followSelection();
}

void TWHighlighter::followSelection()
{
    if (selection() == m_lastSelection)
        return;
    textViewDidChangeSelection();
}

void TWHighlighter::textViewDidChangeSelection()
{
    m_lastSelection = selection();
    setCommandRange();
    m_view->restoreBackground();
    m_view->showCursorPosition();
}

// ---------------------------------------------------------------------------
// Match flash

void TWHighlighter::highlightMatchingToken(qsizetype index)
{
    if (index <= 0 || index >= m_tokens.size()) {
        m_matchFlashPending = false;
        return;
    }
    const int closer = m_tokens.at(index).kind;
    int counter = -1;
    qsizetype i = index - 1;
    if (closer == ELSE) {
        qint64 lpar = 0, rpar = 0, begins = 0, ends = 0;
        for (; i >= 0; --i) {
            const Token t = m_tokens.at(i);
            if (t.depth != 0 || t.str != 0)
                continue;
            switch (t.kind) {
            case LPAR: ++lpar; break;
            case RPAR: ++rpar; break;
            case BEGIN: ++begins; break;
            case END: ++ends; break;
            default:
                if (lpar == rpar && begins == ends) {
                    if (t.kind == IF)
                        ++counter;
                    else if (t.kind == ELSE)
                        --counter;
                }
                break;
            }
            if (counter == 0)
                break;
        }
    } else {
        const int opener = closer - 1;
        for (; i >= 0; --i) {
            const Token t = m_tokens.at(i);
            if (t.str != 0 || (t.depth != 0 && closer != RCOMMENT))
                continue;
            if (t.kind == opener)
                ++counter;
            else if (t.kind == closer)
                --counter;
            if (counter == 0)
                break;
        }
    }
    if (counter < 0) {
        m_matchFlashPending = false;
        return;
    }
    const Token match = m_tokens.at(i);
    m_view->addTemporaryBackground({match.begin(), match.length}, readColor(defaultsDictionary, VRNMatchColorKey));
    QTimer::singleShot(kMatchFlashMilliseconds, this, &TWHighlighter::restoreBackground);
}

void TWHighlighter::restoreBackground()
{
    m_matchFlashPending = false;
    m_view->restoreBackground();
}
