#pragma once
// Containers of the highlighter. A keystroke must cost the same in a
// ten-thousand-line text as in a short one, so neither the copy of the text
// nor the token list may be moved or renumbered as a whole on each edit:
// both keep a gap where the last edit happened, and the token list adds the
// shift of the positions after an edit lazily.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tw::detail {

// Leaves new elements of a trivial type unwritten: the spare room of a big
// buffer then costs no memory until an edit fills it.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using RecordVector = std::vector<T, DefaultInitAllocator<T>>;

// The highlighter's copy of the pane's text: UTF-16 units in a gap buffer,
// one byte each while every unit is below 256 (most source text), two once
// one is not.
class GapText {
public:
    qsizetype size() const { return qsizetype(m_wide ? m_units.size() : m_bytes.size()) - m_gapLen; }
    char16_t at(qsizetype i) const
    {
        const size_t x = size_t(i < m_gapStart ? i : i + m_gapLen);
        return m_wide ? m_units[x] : char16_t(m_bytes[x]);
    }

    QString mid(qsizetype pos, qsizetype len) const
    {
        const qsizetype before = std::clamp<qsizetype>(m_gapStart - pos, 0, len);
        if (!m_wide) {
            const char* d = reinterpret_cast<const char*>(m_bytes.data());
            QString out = QString::fromLatin1(d + pos, before);
            if (before < len)
                out.append(QLatin1StringView(d + pos + before + m_gapLen, len - before));
            return out;
        }
        QString out;
        out.resize(len);
        char16_t* dst = reinterpret_cast<char16_t*>(out.data());
        std::copy_n(m_units.data() + pos, before, dst);
        if (before < len)
            std::copy_n(m_units.data() + pos + before + m_gapLen, len - before, dst + before);
        return out;
    }

    QString toString() const { return mid(0, size()); }

    void assign(QStringView text)
    {
        m_wide = !fitsBytes(text);
        m_units.clear();
        m_bytes.clear();
        if (m_wide)
            m_units.assign(text.utf16(), text.utf16() + text.size());
        else
            m_bytes.assign(text.utf16(), text.utf16() + text.size());
        m_gapStart = size();
        m_gapLen = 0;
    }

    // Replaces the units [pos, pos + len) by `text`.
    void replace(qsizetype pos, qsizetype len, QStringView text)
    {
        if (!m_wide && !fitsBytes(text))
            widen();
        if (m_wide)
            replaceIn(m_units, pos, len, text);
        else
            replaceIn(m_bytes, pos, len, text);
    }

private:
    static bool fitsBytes(QStringView text)
    {
        return std::all_of(text.utf16(), text.utf16() + text.size(), [](char16_t u) { return u < 256; });
    }

    void widen()
    {
        // The gap keeps its place; only the units around it are copied.
        const size_t tail = m_bytes.size() - size_t(m_gapStart + m_gapLen);
        m_units.resize(m_bytes.size());
        std::copy_n(m_bytes.data(), m_gapStart, m_units.data());
        std::copy_n(m_bytes.data() + m_gapStart + m_gapLen, tail, m_units.data() + m_gapStart + m_gapLen);
        m_bytes = RecordVector<unsigned char>();
        m_wide = true;
    }

    template <typename Buffer>
    void replaceIn(Buffer& data, qsizetype pos, qsizetype len, QStringView text)
    {
        moveGap(data, pos);
        m_gapLen += len;
        if (m_gapLen < text.size())
            grow(data, text.size());
        std::copy_n(text.utf16(), text.size(), data.data() + m_gapStart);
        m_gapStart += text.size();
        m_gapLen -= text.size();
    }

    template <typename Buffer>
    void moveGap(Buffer& data, qsizetype pos)
    {
        auto* d = data.data();
        if (pos < m_gapStart)
            std::copy_backward(d + pos, d + m_gapStart, d + m_gapStart + m_gapLen);
        else if (pos > m_gapStart)
            std::copy(d + m_gapStart + m_gapLen, d + pos + m_gapLen, d + m_gapStart);
        m_gapStart = pos;
    }

    template <typename Buffer>
    void grow(Buffer& data, qsizetype needed)
    {
        const qsizetype tail = qsizetype(data.size()) - m_gapStart - m_gapLen;
        const qsizetype gap = needed + (size() + needed) / 4 + 256;
        Buffer grown(size_t(m_gapStart + gap + tail));
        std::copy_n(data.data(), m_gapStart, grown.data());
        std::copy_n(data.data() + m_gapStart + m_gapLen, tail, grown.data() + m_gapStart + gap);
        data.swap(grown);
        m_gapLen = gap;
    }

    RecordVector<char16_t> m_units;
    RecordVector<unsigned char> m_bytes;
    bool m_wide = false;
    qsizetype m_gapStart = 0;
    qsizetype m_gapLen = 0;
};

// An ordered sequence of records that each carry a position `pos`, kept in a
// gap buffer. Shifting the positions of every record from an index on is
// recorded as a pending step and applied only to the records the step later
// moves across, so repeated edits at one place cost nothing per record.
template <typename T>
class ShiftedGapVector {
public:
    qsizetype size() const { return qsizetype(m_data.size()) - m_gapLen; }
    bool empty() const { return size() == 0; }

    T at(qsizetype i) const
    {
        T v = m_data[physical(i)];
        if (i >= m_stepIndex)
            v.pos += m_stepDelta;
        return v;
    }

    qint64 posAt(qsizetype i) const { return m_data[physical(i)].pos + (i >= m_stepIndex ? m_stepDelta : 0); }

    // Stores `v` (with its real position) at index i.
    void set(qsizetype i, T v)
    {
        if (i >= m_stepIndex)
            v.pos -= m_stepDelta;
        m_data[physical(i)] = v;
    }

    // Adds d to the position of every record from index i on.
    void shiftFrom(qsizetype i, qint64 d)
    {
        if (d == 0 || i >= size())
            return;
        if (m_stepDelta != 0)
            moveStep(i);
        m_stepIndex = i;
        m_stepDelta += d;
    }

    // Replaces `count` records at index i by `items` (real positions).
    void replace(qsizetype i, qsizetype count, const T* items, qsizetype n)
    {
        if (m_stepDelta != 0 && m_stepIndex > i)
            moveStep(i);
        moveGap(i);
        m_gapLen += count;
        if (m_gapLen < n)
            grow(n);
        const qint64 pending = (m_stepDelta != 0 && i >= m_stepIndex) ? m_stepDelta : 0;
        for (qsizetype k = 0; k < n; ++k) {
            T v = items[k];
            v.pos -= pending;
            m_data[size_t(m_gapStart + k)] = v;
        }
        m_gapStart += n;
        m_gapLen -= n;
        if (m_stepIndex > size())
            m_stepIndex = size();
    }
    template <typename Items>
    void replace(qsizetype i, qsizetype count, const Items& items)
    {
        replace(i, count, items.data(), qsizetype(items.size()));
    }
    void erase(qsizetype i, qsizetype count) { replace(i, count, nullptr, 0); }

    // Takes `items` (real positions) as the whole content without a copy,
    // so that the first fill of a big text does not hold the records twice.
    // The gap is what the vector has spare, up to a quarter of its size.
    void adopt(RecordVector<T>&& items)
    {
        m_data = std::move(items);
        m_gapStart = qsizetype(m_data.size());
        m_data.resize(std::min(m_data.capacity(), m_data.size() + m_data.size() / 4 + 64));
        m_gapLen = qsizetype(m_data.size()) - m_gapStart;
        m_stepIndex = 0;
        m_stepDelta = 0;
    }

    void clear()
    {
        m_data.clear();
        m_gapStart = m_gapLen = 0;
        m_stepIndex = 0;
        m_stepDelta = 0;
    }

    // Visits the records from index i on, in order, while `f(index, record,
    // shift)` returns true; `shift` is what the record's stored position
    // still owes (real position = record.pos + shift). The record may be
    // changed, its position excepted. Returns the index where it stopped.
    template <typename F>
    qsizetype scanFrom(qsizetype i, F f)
    {
        // Up to four runs: before and after the gap, each before and after
        // the pending step; within a run the records are contiguous.
        const qsizetype n = size();
        const qsizetype bounds[] = {std::min(m_gapStart, m_stepIndex), m_gapStart, std::max(m_gapStart, m_stepIndex), n};
        for (const qsizetype bound : bounds) {
            const qint64 shift = i >= m_stepIndex ? m_stepDelta : qint64(0);
            T* record = m_data.data() + physical(i);
            for (; i < bound; ++i, ++record) {
                if (!f(i, *record, shift))
                    return i;
            }
        }
        return n;
    }

    // The first index at which `pred` fails; `pred` must hold on a prefix.
    template <typename Pred>
    qsizetype partitionPoint(Pred pred) const
    {
        qsizetype lo = 0;
        qsizetype hi = size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (pred(at(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

private:
    size_t physical(qsizetype i) const { return size_t(i < m_gapStart ? i : i + m_gapLen); }

    // Moves the start of the pending step to index j, settling or un-settling
    // the records it passes.
    void moveStep(qsizetype j)
    {
        if (j > m_stepIndex) {
            for (qsizetype x = m_stepIndex; x < j; ++x)
                m_data[physical(x)].pos += m_stepDelta;
        } else {
            for (qsizetype x = j; x < m_stepIndex; ++x)
                m_data[physical(x)].pos -= m_stepDelta;
        }
        m_stepIndex = j;
    }

    void moveGap(qsizetype i)
    {
        auto d = m_data.begin();
        if (i < m_gapStart)
            std::move_backward(d + i, d + m_gapStart, d + m_gapStart + m_gapLen);
        else if (i > m_gapStart)
            std::move(d + m_gapStart + m_gapLen, d + i + m_gapLen, d + m_gapStart);
        m_gapStart = i;
    }

    void grow(qsizetype needed)
    {
        const qsizetype tail = qsizetype(m_data.size()) - m_gapStart - m_gapLen;
        // Room for edits after a big fill too, so that the first keystroke
        // elsewhere moves the gap instead of copying everything anew.
        const qsizetype gap = needed + (size() + needed) / 4 + 64;
        RecordVector<T> grown(size_t(m_gapStart + gap + tail));
        std::move(m_data.begin(), m_data.begin() + m_gapStart, grown.begin());
        std::move(m_data.end() - tail, m_data.end(), grown.begin() + m_gapStart + gap);
        m_data.swap(grown);
        m_gapLen = gap;
    }

    RecordVector<T> m_data;
    qsizetype m_gapStart = 0;
    qsizetype m_gapLen = 0;
    qsizetype m_stepIndex = 0;  // records from here on owe m_stepDelta
    qint64 m_stepDelta = 0;
};

} // namespace tw::detail
