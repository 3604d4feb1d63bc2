#pragma once
// The highlighter's copy of the text. A keystroke must cost the same in a
// ten-thousand-line text as in a short one, so the copy is not moved as a
// whole on each edit: it keeps a gap where the last edit happened. (The
// token list lies in chunks: twtokenstore.h.)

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

} // namespace tw::detail
