#include "console/twtokenstore.h"


#include <algorithm>
#include <iterator>

namespace tw::detail {

void TokenStore::Fresh::push_back(const TokenRecord& t)
{
    if (m_parts.empty() || qsizetype(m_parts.back().size()) == chunkFill()) {
        m_parts.emplace_back();
        // The first part grows as it goes (a keystroke makes a few tokens);
        // the later ones are filled whole, so they take their room at once.
        if (m_parts.size() > 1)
            m_parts.back().reserve(size_t(chunkFill()));
    }
    m_parts.back().push_back(t);
    ++m_size;
}

qsizetype TokenStore::seekChunk(qsizetype i) const
{
    const qsizetype n = qsizetype(m_chunks.size());
    for (const qsizetype c : {m_hint + 1, m_hint - 1}) {
        if (c >= 0 && c < n && m_starts[size_t(c)] <= i && (c + 1 == n || i < m_starts[size_t(c + 1)]))
            return m_hint = c;
    }
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), i);
    return m_hint = std::max<qsizetype>(qsizetype(it - m_starts.begin()) - 1, 0);
}

void TokenStore::set(qsizetype i, TokenRecord t)
{
    const qsizetype c = chunkOf(i);
    Chunk& ch = m_chunks[size_t(c)];
    t.pos = qint32(t.pos - ch.pos);
    t.depth = qint32(t.depth - ch.depth);
    ch.records[size_t(i - m_starts[size_t(c)])] = t;
    markStale(ch);
}

void TokenStore::shiftFrom(qsizetype i, qint64 d)
{
    if (d == 0 || i >= m_size)
        return;
    qsizetype c = chunkOf(i);
    const qsizetype off = i - m_starts[size_t(c)];
    if (off > 0) {
        Chunk& ch = m_chunks[size_t(c)];
        for (auto r = ch.records.begin() + off; r != ch.records.end(); ++r)
            r->pos = qint32(r->pos + d);
        ++c;
    }
    for (; c < qsizetype(m_chunks.size()); ++c)
        m_chunks[size_t(c)].pos += d;
}

void TokenStore::replace(qsizetype i, qsizetype count, Fresh&& fresh)
{
    Fresh taken = std::move(fresh);
    fresh = Fresh();
    if (m_chunks.empty()) {
        for (auto& part : taken.m_parts) {
            Chunk ch;
            ch.records = std::move(part);
            m_chunks.push_back(std::move(ch));
        }
        normalize(0, qsizetype(m_chunks.size()) - 1);
        return;
    }
    const qsizetype c = chunkOf(i);
    const qsizetype off = i - m_starts[size_t(c)];
    qsizetype last = c;
    for (qsizetype k = c, o = off, left = count; left > 0 && k < qsizetype(m_chunks.size()); ++k, o = 0) {
        auto& records = m_chunks[size_t(k)].records;
        const qsizetype n = std::min<qsizetype>(left, qsizetype(records.size()) - o);
        records.erase(records.begin() + o, records.begin() + o + n);
        left -= n;
        last = k;
    }
    Chunk& target = m_chunks[size_t(c)];
    if (taken.size() <= chunkMost()) {
        // A keystroke's few tokens go into the chunk they belong to.
        std::vector<TokenRecord> stored;
        stored.reserve(size_t(taken.size()));
        for (const auto& part : taken.m_parts) {
            for (TokenRecord t : part) {
                t.pos = qint32(t.pos - target.pos);
                t.depth = qint32(t.depth - target.depth);
                stored.push_back(t);
            }
        }
        target.records.insert(target.records.begin() + off, stored.begin(), stored.end());
    } else {
        // Many tokens (a paste) come as chunks of their own, between the two
        // halves of the chunk they go into.
        std::vector<Chunk> made;
        made.reserve(taken.m_parts.size() + 1);
        for (auto& part : taken.m_parts) {
            Chunk ch;
            ch.records = std::move(part);
            made.push_back(std::move(ch));
        }
        Chunk tail;
        tail.pos = target.pos;
        tail.depth = target.depth;
        tail.records.assign(target.records.begin() + off, target.records.end());
        target.records.erase(target.records.begin() + off, target.records.end());
        made.push_back(std::move(tail));
        const qsizetype added = qsizetype(made.size());
        m_chunks.insert(m_chunks.begin() + c + 1, std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
        last += added;
    }
    normalize(c, last);
}

void TokenStore::clear()
{
    m_chunks.clear();
    m_starts.clear();
    m_size = 0;
    m_anyStale = false;
    m_hint = 0;
}

// The chunks lo..hi were changed: empty ones go, big ones are cut, small
// ones are joined to their neighbour, and each gets its bases anew. Their
// facts wait for the re-stating that follows (which sums up those of the
// chunks it goes over whole) or for the list to settle.
void TokenStore::normalize(qsizetype lo, qsizetype hi)
{
    const qsizetype n = qsizetype(m_chunks.size());
    lo = std::max<qsizetype>(lo - 1, 0);
    hi = std::min<qsizetype>(hi + 1, n - 1);
    std::vector<Chunk> out;
    for (qsizetype k = lo; k <= hi; ++k) {
        Chunk& ch = m_chunks[size_t(k)];
        if (ch.records.empty())
            continue;
        if (!out.empty() && (out.back().size() < chunkLeast() || ch.size() < chunkLeast())
            && out.back().size() + ch.size() <= chunkMost()) {
            Chunk& into = out.back();
            const qint64 dp = ch.pos - into.pos;
            const qint64 dd = ch.depth - into.depth;
            into.records.reserve(into.records.size() + ch.records.size());
            for (TokenRecord t : ch.records) {
                t.pos = qint32(t.pos + dp);
                t.depth = qint32(t.depth + dd);
                into.records.push_back(t);
            }
            continue;
        }
        if (ch.size() > chunkMost()) {
            for (qsizetype at = 0; at < ch.size(); at += chunkFill()) {
                Chunk piece;
                piece.pos = ch.pos;
                piece.depth = ch.depth;
                const qsizetype end = std::min(at + chunkFill(), ch.size());
                piece.records.assign(ch.records.begin() + at, ch.records.begin() + end);
                out.push_back(std::move(piece));
            }
            continue;
        }
        out.push_back(std::move(ch));
    }
    for (Chunk& ch : out) {
        rebase(ch);
        markStale(ch);
    }
    m_chunks.erase(m_chunks.begin() + lo, m_chunks.begin() + hi + 1);
    m_chunks.insert(m_chunks.begin() + lo, std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    renumberFrom(lo);
}

// Positions are kept from the chunk's first token on, so that the offsets
// stay small whatever the edits before have done to the base.
void TokenStore::rebase(Chunk& ch)
{
    if (ch.records.empty())
        return;
    const qint32 first = ch.records.front().pos;
    if (first == 0)
        return;
    for (TokenRecord& t : ch.records)
        t.pos -= first;
    ch.pos += first;
}

void TokenStore::summarize(Chunk& ch)
{
    Facts facts(ch);
    for (const TokenRecord& t : ch.records)
        facts.add(t);
    facts.store(ch);
}

void TokenStore::settle()
{
    if (!m_anyStale)
        return;
    for (Chunk& ch : m_chunks) {
        if (ch.stale)
            summarize(ch);
    }
    m_anyStale = false;
}

void TokenStore::renumberFrom(qsizetype c)
{
    const qsizetype n = qsizetype(m_chunks.size());
    m_starts.resize(size_t(n));
    qsizetype at = c > 0 ? m_starts[size_t(c - 1)] + m_chunks[size_t(c - 1)].size() : 0;
    for (qsizetype k = c; k < n; ++k) {
        m_starts[size_t(k)] = at;
        at += m_chunks[size_t(k)].size();
    }
    m_size = n > 0 ? m_starts.back() + m_chunks.back().size() : 0;
    m_hint = std::min(m_hint, std::max<qsizetype>(n - 1, 0));
}

// A chunk takes a deeper start as a whole when no closing bracket in it met
// depth zero (where it closed nothing, it would close one now); it takes a
// shallower one when no token of it would go below zero.
qsizetype TokenStore::shiftDepthsFrom(qsizetype i, qint64 delta)
{
    if (i >= m_size)
        return m_size;
    qsizetype c = chunkOf(i);
    if (delta == 0 || m_starts[size_t(c)] != i)
        return i;
    for (; c < qsizetype(m_chunks.size()); ++c) {
        Chunk& ch = m_chunks[size_t(c)];
        if (ch.stale)
            break;
        if (delta > 0 ? ch.unopenedCloses != 0 : ch.leastDepth + ch.depth + delta < 0)
            break;
        ch.depth += delta;
    }
    return c < qsizetype(m_chunks.size()) ? m_starts[size_t(c)] : m_size;
}

qint64 TokenStore::lastTerminatorEndBefore(qint64 limit)
{
    settle();
    const qsizetype i = partitionPoint([limit](const TokenRecord& t) { return t.end() < limit; });
    if (i == 0)
        return -1;
    qsizetype c = chunkOf(i - 1);
    qsizetype k = i - 1 - m_starts[size_t(c)];
    for (;;) {
        const Chunk& ch = m_chunks[size_t(c)];
        if (ch.mayHoldTerminator()) {
            for (; k >= 0; --k) {
                const TokenRecord& r = ch.records[size_t(k)];
                if (ch.isTerminator(r))
                    return ch.pos + r.end();
            }
        }
        if (c == 0)
            return -1;
        --c;
        k = m_chunks[size_t(c)].size() - 1;
    }
}

qint64 TokenStore::firstTerminatorEndFrom(qint64 limit)
{
    settle();
    const qsizetype i = partitionPoint([limit](const TokenRecord& t) { return t.end() < limit; });
    if (i >= m_size)
        return -1;
    qsizetype c = chunkOf(i);
    qsizetype k = i - m_starts[size_t(c)];
    for (; c < qsizetype(m_chunks.size()); ++c, k = 0) {
        const Chunk& ch = m_chunks[size_t(c)];
        if (!ch.mayHoldTerminator())
            continue;
        for (; k < ch.size(); ++k) {
            const TokenRecord& r = ch.records[size_t(k)];
            if (ch.isTerminator(r))
                return ch.pos + r.end();
        }
    }
    return -1;
}

} // namespace tw::detail
