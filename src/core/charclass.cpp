/*
 * Tests one character against fixed code ranges and the sorted table opChars, keeping no state
 * between calls. Letter tests go through first(), while digit and operator tests look at the whole
 * view; an empty view belongs to no class.
 */
#include "core/charclass.h"

namespace {

// The character is exactly the one unit `u`.
bool isSingle(QStringView c, char16_t u)
{
    return c.size() == 1 && c[0].unicode() == u;
}

bool inRange(char16_t u, char16_t lo, char16_t hi)
{
    return u >= lo && u <= hi;
}

char16_t first(QStringView c)
{
    // Zero lies in no letter range, so an empty view is no letter.
    return c.isEmpty() ? 0 : c[0].unicode();
}

} // namespace

bool is_digit(QStringView c)
{
    return c.size() == 1 && inRange(c[0].unicode(), u'0', u'9');
}

bool isUpperCase(QStringView c)
{
    const char16_t u = first(c);
    // 215, the multiplication sign, is skipped between the accented capitals.
    return inRange(u, 65, 90) || inRange(u, 192, 214) || inRange(u, 216, 222);
}

bool isLowerCase(QStringView c)
{
    const char16_t u = first(c);
    // 247, the division sign, is skipped; an underscore counts only without combining marks.
    return inRange(u, 97, 122) || inRange(u, 223, 246) || inRange(u, 248, 255)
        || isSingle(c, u'_');
}

bool isAlpha(QStringView c)
{
    return isUpperCase(c) || isLowerCase(c);
}

bool isAlNum(QStringView c)
{
    return isUpperCase(c) || isLowerCase(c) || is_digit(c);
}

bool isxdigit(QStringView c)
{
    if (c.size() != 1)
        return false;
    const char16_t u = c[0].unicode();
    return inRange(u, u'a', u'f') || inRange(u, u'A', u'F') || inRange(u, u'0', u'9');
}

bool isOpChar(QStringView c)
{
    // A halving search over the sorted table, comparing whole strings in
    // code-point order: a character with combining marks never matches.
    auto cmp = [c](char16_t entry) { return c.compare(QStringView(&entry, 1)); };
    const int last = int(opChars.size()) - 1;
    if (cmp(opChars[0]) < 0 || cmp(opChars[last]) > 0)
        return false;
    int low = 0;
    int high = last;
    for (;;) {
        const int mid = (low + high) / 2;
        // Neighbouring bounds round down to low, so halving again would loop forever.
        if (mid == low)
            break;
        const int r = cmp(opChars[mid]);
        if (r == 0)
            return true;
        if (r < 0)
            high = mid;
        else
            low = mid;
    }
    // The ends may still be untested: for "~" low climbs to 17 while high stays 18.
    return cmp(opChars[low]) == 0 || cmp(opChars[high]) == 0;
}

uint16_t utf16(QStringView s)
{
    return s[0].unicode();
}
