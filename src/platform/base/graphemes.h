#pragma once
// User-perceived characters (extended grapheme clusters) of a text, with O(1)
// conversion between character index and UTF-16 offset. CR LF is one
// character. Built once per scanned text; segmentation is done lazily per
// stretch that needs it, so plain ASCII text never reaches the boundary finder.

#include <QString>
#include <QStringView>
#include <vector>

namespace tw {

class GraphemeTable {
public:
    GraphemeTable() = default;
    explicit GraphemeTable(QStringView text);

    void build(QStringView text);

    // Number of user-perceived characters.
    qsizetype count() const { return qsizetype(m_offsets.size()) - 1; }
    // UTF-16 offset of character i; offset(count()) is the text's length.
    qsizetype offset(qsizetype i) const { return m_offsets[size_t(i)]; }
    // Length in UTF-16 units of character i.
    qsizetype unitLength(qsizetype i) const { return m_offsets[size_t(i) + 1] - m_offsets[size_t(i)]; }
    // Character i as a view into the text the table was built from.
    QStringView at(QStringView text, qsizetype i) const
    {
        return text.mid(offset(i), unitLength(i));
    }
    // Index of the character that starts at or contains UTF-16 offset `off`.
    qsizetype indexOfOffset(qsizetype off) const;

private:
    std::vector<qsizetype> m_offsets{0};
};

// True when the UTF-16 unit can be a character of its own without asking the
// boundary finder, given the unit after it (0 at the end).
bool isSimpleUnit(char16_t u, char16_t next);

} // namespace tw
