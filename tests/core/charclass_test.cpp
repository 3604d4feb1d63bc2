/*
 * These tests check the character class functions on string views that hold one user-perceived
 * character, which may take more than one UTF-16 unit. A hand-written table puts each sample
 * through all seven predicates, a sweep over the Latin-1 range pins down the operator characters
 * exactly, and a last test covers the numeric value of the first unit.
 */
#include "core/charclass.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// Rows are filled in by position, so the order of the flags matters: two swapped columns would
// still compile.
struct ClassCase {
    const char16_t* text;
    bool digit, upper, lower, alpha, alnum, xdigit, op;
};

// Each row: one character against all the classes.
const ClassCase kCases[] = {
    {u"_", false, false, true, true, true, false, false},
    {u"0", true, false, false, false, true, true, false},
    {u"9", true, false, false, false, true, true, false},
    {u"a", false, false, true, true, true, true, false},
    {u"c", false, false, true, true, true, true, false},
    {u"C", false, true, false, true, true, true, false},
    {u"g", false, false, true, true, true, false, false},
    {u"Z", false, true, false, true, true, false, false},
    {u"\u00DF", false, false, true, true, true, false, false},
    {u"\u00F8", false, false, true, true, true, false, false},
    {u"\u00FF", false, false, true, true, true, false, false},
    {u"\u00D8", false, true, false, true, true, false, false},
    {u"\u00DE", false, true, false, true, true, false, false},
    {u"\u00D7", false, false, false, false, false, false, false},
    {u"\u00F7", false, false, false, false, false, false, false},
    {u"e\u0301", false, false, true, true, true, false, false},
    {u"1\u0301", false, false, false, false, false, false, false},
    {u"\u03B1", false, false, false, false, false, false, false},
    {u"\u0416", false, false, false, false, false, false, false},
    {u"\U0001D400", false, false, false, false, false, false, false},
    {u"'", false, false, false, false, false, false, false},
    {u"(", false, false, false, false, false, false, false},
    {u")", false, false, false, false, false, false, false},
    {u"#", false, false, false, false, false, false, false},
    {u",", false, false, false, false, false, false, false},
    {u"`", false, false, false, false, false, false, false},
    {u".", false, false, false, false, false, false, true},
    {u":", false, false, false, false, false, false, true},
    {u";", false, false, false, false, false, false, true},
    {u"!", false, false, false, false, false, false, true},
    {u"~", false, false, false, false, false, false, true},
    {u"+\u0301", false, false, false, false, false, false, false},
};

// The view is built from a null-terminated pointer, so it spans the whole string, combining mark
// included. That lets "e" with U+0301 count as a lower-case letter while "1" and "+" with the same
// mark belong to no class.
TEST(CharClass, Table)
{
    for (const ClassCase& c : kCases) {
        const QStringView v(c.text);
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(is_digit(v), c.digit);
        EXPECT_EQ(isUpperCase(v), c.upper);
        EXPECT_EQ(isLowerCase(v), c.lower);
        EXPECT_EQ(isAlpha(v), c.alpha);
        EXPECT_EQ(isAlNum(v), c.alnum);
        EXPECT_EQ(isxdigit(v), c.xdigit);
        EXPECT_EQ(isOpChar(v), c.op);
    }
}

// Testing all 256 values catches extra matches as well as missing ones. The view is given the
// address of the loop variable and a length of 1, so the value 0 is tested as a character and not
// taken for the end of a string.
TEST(CharClass, HalvingSearchFindsExactlyTheNineteen)
{
    const QString expected = QStringLiteral("!$%&*+-./:;<=>?@^|~");
    for (char16_t u = 0; u <= 0xFF; ++u) {
        const bool want = expected.contains(QChar(u));
        EXPECT_EQ(isOpChar(QStringView(&u, 1)), want) << int(u);
    }
}

// A character outside the BMP yields its high surrogate: 0x1D400 less 0x10000 is 0xD400, whose
// upper bits are 0x35, and 0xD800 + 0x35 is 0xD835.
TEST(CharClass, Utf16FirstUnit)
{
    EXPECT_EQ(utf16(u"\n"), 10);
    EXPECT_EQ(utf16(u"'"), 39);
    EXPECT_EQ(utf16(u"\U0001D400"), 0xD835);
}

} // namespace
