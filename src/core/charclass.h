#pragma once
// Character classes of Caml source. A "character" is one user-perceived
// character (a grapheme cluster; CR LF is one), passed as a view of its UTF-16
// units. Letter tests look at the first code unit only, so a letter carrying
// combining marks keeps its class; the other tests compare the whole
// character, so "1" followed by a combining mark is no digit.

#include <QStringView>
#include <array>
#include <cstdint>

// The 19 operator characters, in ascending code order (isOpChar halves it).
inline constexpr std::array<char16_t, 19> opChars = {
    u'!', u'$', u'%', u'&', u'*', u'+', u'-', u'.', u'/', u':',
    u';', u'<', u'=', u'>', u'?', u'@', u'^', u'|', u'~'};

bool is_digit(QStringView c);
bool isUpperCase(QStringView c);
bool isLowerCase(QStringView c);
bool isAlpha(QStringView c);
bool isAlNum(QStringView c);
bool isxdigit(QStringView c);
bool isOpChar(QStringView c);

// The first UTF-16 unit of a non-empty string.
uint16_t utf16(QStringView s);
