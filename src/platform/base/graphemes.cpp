#include "platform/base/graphemes.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace tw {

bool isSimpleUnit(char16_t u, char16_t next)
{
    // Below U+0300 nothing combines with what precedes it except CR before LF,
    // and a following unit below U+0300 cannot extend the cluster either.
    return u < 0x300 && u != u'\r' && next < 0x300;
}

GraphemeTable::GraphemeTable(QStringView text)
{
    build(text);
}

void GraphemeTable::build(QStringView text)
{
    m_offsets.clear();
    m_offsets.reserve(size_t(text.size()) + 1);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = text[i].unicode();
        const char16_t next = i + 1 < n ? text[i + 1].unicode() : 0;
        if (isSimpleUnit(u, next)) {
            m_offsets.push_back(i);
            ++i;
            continue;
        }
        // Segment up to the next line feed (clusters never cross a line
        // break, apart from CR LF which ends at the LF).
        qsizetype end = i;
        while (end < n && text[end].unicode() != u'\n')
            ++end;
        if (end < n)
            ++end;
        const QString stretch = text.mid(i, end - i).toString();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch);
        qsizetype pos = 0;
        while (pos < stretch.size()) {
            m_offsets.push_back(i + pos);
            const qsizetype nextPos = finder.toNextBoundary();
            if (nextPos <= pos)
                break;
            pos = nextPos;
        }
        i = end;
    }
    m_offsets.push_back(n);
}

qsizetype GraphemeTable::indexOfOffset(qsizetype off) const
{
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), off);
    if (it == m_offsets.begin())
        return 0;
    return qsizetype(it - m_offsets.begin()) - 1;
}

} // namespace tw
