/*
 * Checks how UTF-16 text is split into the characters a user sees: a table built from the text
 * gives the offset where each one starts and turns an offset back into a character index.
 */
#include "platform/base/graphemes.h"

#include <gtest/gtest.h>

namespace {

struct GraphemeCase {
    const char16_t* text;
    std::vector<qsizetype> offsets;  // start of every character, then the length
};

TEST(GraphemeTable, Offsets)
{
    // Offsets count UTF-16 units: U+1F600 takes two, so the y after it starts at 3.
    const GraphemeCase cases[] = {
        {u"", {0}},
        {u"abc", {0, 1, 2, 3}},
        {u"a\r\nb", {0, 1, 3, 4}},
        {u"\r\r\n", {0, 1, 3}},
        {u"e\u0301x", {0, 2, 3}},
        {u"\"\u0301\"", {0, 2, 3}},
        {u"x\U0001F600y", {0, 1, 3, 4}},
        {u"\U0001F1EB\U0001F1F7!", {0, 4, 5}},
        {u"a\nb\u0308\nc", {0, 1, 2, 4, 5, 6}},
        {u"\u00e9t\u00e9", {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        const QStringView text(c.text);
        SCOPED_TRACE(text.toString().toStdString());
        tw::GraphemeTable table(text);
        // The table also gives the closing length, one entry past count(); for empty text that is
        // offset 0.
        ASSERT_EQ(table.count() + 1, qsizetype(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(table.offset(qsizetype(i)), c.offsets[i]) << i;
    }
}

TEST(GraphemeTable, IndexOfOffset)
{
    tw::GraphemeTable table(u"a\r\nb\U0001F600");
    EXPECT_EQ(table.indexOfOffset(0), 0);
    EXPECT_EQ(table.indexOfOffset(1), 1);
    // Offset 2 is the line feed inside the pair, so it belongs to character 1.
    EXPECT_EQ(table.indexOfOffset(2), 1);
    EXPECT_EQ(table.indexOfOffset(3), 2);
    EXPECT_EQ(table.indexOfOffset(5), 3);
}

} // namespace
