#pragma once
// The highlighter's list of tokens. A big text holds millions of them, and a
// comment opened at its top puts every later token one comment deeper: no
// keystroke may walk, move or rewrite them all. The list is cut into chunks
// of about a thousand tokens. A chunk keeps its tokens' positions and comment
// depths as offsets from bases of its own, so that moving every later token,
// or making every later token deeper, changes the bases of whole chunks, and
// an edit moves the records of one chunk only. A few facts kept per chunk
// tell whether the chunk can take a change of depth as a whole and whether it
// may hold the end of a phrase.

#include "console/twhighlighter_p.h"
#include "core/tokens.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

namespace tw::detail {

// Storage form of a token, 16 bytes (a big file holds millions). Trivial, so
// that the room reserved for a chunk is never written before use; a new
// record is made with TokenRecord{}.
struct TokenRecord {
    qint32 pos;
    qint32 length;
    qint32 depth;  // comment nesting depth after the token
    qint8 kind;
    qint8 str;     // string state after the token
    bool delim;    // the token's text is exactly ";;"
    // The token's text begins with "{": only then does the string state it
    // opens depend on its text (a quoted string's id).
    bool brace;

    qint64 begin() const { return pos; }
    qint64 end() const { return qint64(pos) + length; }
};
static_assert(sizeof(TokenRecord) == 16 && std::is_trivially_default_constructible_v<TokenRecord>);

class TokenStore {
public:
    // Tokens a chunk is filled with; it holds at most twice as many before
    // it is cut, and at least a quarter before it is joined to a neighbour.
    // Tests make it a few, so that a short text lies in many chunks.
    static qsizetype chunkFill() { return s_chunkFill; }
    static void setChunkFill(qsizetype tokens) { s_chunkFill = std::max<qsizetype>(tokens, 2); }

    // Tokens just made by the lexer, in real positions, on their way into the
    // list. They are collected in chunk-sized parts that the list takes over
    // as they are, so that the first fill of a big text never holds its
    // tokens twice.
    class Fresh {
    public:
        void push_back(const TokenRecord& t);
        qsizetype size() const { return m_size; }
        bool empty() const { return m_size == 0; }

    private:
        friend class TokenStore;
        std::vector<RecordVector<TokenRecord>> m_parts;
        qsizetype m_size = 0;
    };

    // What the stored fields of a record a scan visits are offsets from
    // (real position = pos + Base::pos, real depth = depth + Base::depth), and
    // the index after the last token of its chunk.
    struct Base {
        qint64 pos;
        qint64 depth;
        qsizetype chunkEnd;
    };

    qsizetype size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The record at index i with its real position and depth.
    TokenRecord at(qsizetype i) const
    {
        const qsizetype c = chunkOf(i);
        return m_chunks[size_t(c)].real(i - m_starts[size_t(c)]);
    }
    qint64 posAt(qsizetype i) const
    {
        const qsizetype c = chunkOf(i);
        const Chunk& ch = m_chunks[size_t(c)];
        return ch.records[size_t(i - m_starts[size_t(c)])].pos + ch.pos;
    }
    // Stores `t` (real position and depth) at index i.
    void set(qsizetype i, TokenRecord t);
    // Adds d to the position of every record from index i on.
    void shiftFrom(qsizetype i, qint64 d);
    // Replaces `count` records at index i by the fresh ones.
    void replace(qsizetype i, qsizetype count, Fresh&& fresh);
    void clear();

    // Visits the records from index i on, in order, while `f(index, record,
    // base)` returns true; the record may be changed (in its stored form).
    // Returns the index where it stopped.
    template <typename F>
    qsizetype scanFrom(qsizetype i, F f);

    // The first index at which `pred` (given real records) fails; `pred`
    // must hold on a prefix.
    template <typename Pred>
    qsizetype partitionPoint(Pred pred) const;

    // Adds `delta` to the depth of every token of the whole chunks from
    // index i, the first token of a chunk, on, while each chunk can take the
    // change as a whole: the tokens were stated after a depth `delta` less
    // than the real one before index i, and stepping through the chunk from
    // the real depth gives each token its old depth plus `delta` exactly.
    // Returns where it stopped: the first token of the first chunk that has
    // to be stepped through token by token, or size().
    qsizetype shiftDepthsFrom(qsizetype i, qint64 delta);

    // The end of the last phrase terminator (a ";;" outside comments and
    // strings) that ends before `limit`, and of the first that ends at or
    // after it; -1 when there is none.
    qint64 lastTerminatorEndBefore(qint64 limit);
    qint64 firstTerminatorEndFrom(qint64 limit);

    // Sums up again the facts of the chunks changed since: after an edit,
    // so that the next one can rely on them.
    void settle();

private:
    struct Chunk {
        RecordVector<TokenRecord> records;
        qint64 pos = 0;
        qint64 depth = 0;
        // Facts of the records as they were last summed up (stale: changed
        // since), the depths as stored offsets: the least depth, the least
        // depth of a ";;" outside strings, and how many closing comment
        // brackets outside strings may have closed no comment (counted
        // whenever the depth before them is not known to be above zero).
        qint32 leastDepth = 0;
        qint32 leastDelimDepth = std::numeric_limits<qint32>::max();
        qint32 unopenedCloses = 0;
        bool stale = true;

        qsizetype size() const { return qsizetype(records.size()); }
        TokenRecord real(qsizetype k) const
        {
            TokenRecord r = records[size_t(k)];
            r.pos = qint32(r.pos + pos);
            r.depth = qint32(r.depth + depth);
            return r;
        }
        bool isTerminator(const TokenRecord& r) const { return r.delim && r.str == 0 && r.depth + depth == 0; }
        bool mayHoldTerminator() const { return leastDelimDepth + depth <= 0; }
    };

    qsizetype chunkOf(qsizetype i) const
    {
        // Most look-ups walk the list in order: the chunk of the last one.
        const qsizetype c = m_hint;
        if (c < qsizetype(m_chunks.size()) && i >= m_starts[size_t(c)] && i - m_starts[size_t(c)] < m_chunks[size_t(c)].size())
            return c;
        return seekChunk(i);
    }
    qsizetype seekChunk(qsizetype i) const;
    void renumberFrom(qsizetype c);
    void normalize(qsizetype lo, qsizetype hi);
    static void rebase(Chunk& ch);
    // Sums the facts of a chunk's records up in order, as a scan goes.
    class Facts {
    public:
        explicit Facts(const Chunk& ch)
            : m_depthBase(ch.depth)
        {
        }
        void add(const TokenRecord& t)
        {
            m_least = std::min(m_least, t.depth);
            const qint64 depth = t.depth + m_depthBase;
            if (t.str == 0) {
                if (t.delim)
                    m_leastDelim = std::min(m_leastDelim, t.depth);
                if (t.kind == RCOMMENT && depth == 0 && m_before == 0)
                    ++m_closes;
            }
            m_before = depth;
        }
        void store(Chunk& ch) const
        {
            ch.leastDepth = m_least;
            ch.leastDelimDepth = m_leastDelim;
            ch.unopenedCloses = m_closes;
            ch.stale = false;
        }

    private:
        qint64 m_depthBase;
        qint32 m_least = std::numeric_limits<qint32>::max();
        qint32 m_leastDelim = std::numeric_limits<qint32>::max();
        qint32 m_closes = 0;
        // The depth before the first token is the neighbour's business: it
        // is taken as zero, which can only count a close too many.
        qint64 m_before = 0;
    };
    static void summarize(Chunk& ch);
    void markStale(Chunk& ch)
    {
        ch.stale = true;
        m_anyStale = true;
    }

    static qsizetype chunkMost() { return 2 * s_chunkFill; }
    static qsizetype chunkLeast() { return std::max<qsizetype>(s_chunkFill / 4, 1); }
    static inline qsizetype s_chunkFill = 1024;

    std::vector<Chunk> m_chunks;
    std::vector<qsizetype> m_starts;  // index of each chunk's first token
    qsizetype m_size = 0;
    bool m_anyStale = false;
    mutable qsizetype m_hint = 0;     // the chunk last looked up
};

template <typename F>
qsizetype TokenStore::scanFrom(qsizetype i, F f)
{
    if (i >= m_size)
        return m_size;
    for (qsizetype c = chunkOf(i); c < qsizetype(m_chunks.size()); ++c) {
        Chunk& ch = m_chunks[size_t(c)];
        // A chunk gone over whole has its facts summed up on the way; the
        // others are summed up when the list settles.
        const bool whole = i == m_starts[size_t(c)];
        Facts facts(ch);
        const Base base{ch.pos, ch.depth, m_starts[size_t(c)] + ch.size()};
        TokenRecord* r = ch.records.data() + (i - m_starts[size_t(c)]);
        for (; i < base.chunkEnd; ++i, ++r) {
            if (!f(i, *r, base)) {
                markStale(ch);
                return i;
            }
            if (whole)
                facts.add(*r);
        }
        if (whole)
            facts.store(ch);
        else
            markStale(ch);
    }
    return m_size;
}

template <typename Pred>
qsizetype TokenStore::partitionPoint(Pred pred) const
{
    // The first chunk whose first token fails; the answer lies in the chunk
    // before it.
    qsizetype lo = 0;
    qsizetype hi = qsizetype(m_chunks.size());
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (pred(m_chunks[size_t(mid)].real(0)))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    const Chunk& ch = m_chunks[size_t(lo - 1)];
    qsizetype a = 1;
    qsizetype b = ch.size();
    while (a < b) {
        const qsizetype mid = a + (b - a) / 2;
        if (pred(ch.real(mid)))
            a = mid + 1;
        else
            b = mid;
    }
    return m_starts[size_t(lo - 1)] + a;
}

} // namespace tw::detail
