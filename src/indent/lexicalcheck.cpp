#include "indent/lexicalcheck.h"

#include <algorithm>

namespace tw::indent {

namespace {

bool isBlank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

bool isHexDigit(char16_t u)
{
    return isDigit(u) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isLower(char16_t u)
{
    return (u >= u'a' && u <= u'z') || u == u'_';
}

// Letters outside ASCII are taken as letters: the compiler would refuse such
// a name anyway, and input and output are read alike.
bool isIdentStart(char16_t u)
{
    return isLower(u) || (u >= u'A' && u <= u'Z') || u >= 0x80;
}

bool isIdentChar(char16_t u)
{
    return isIdentStart(u) || isDigit(u) || u == u'\'';
}

bool isSymbolChar(char16_t u)
{
    switch (u) {
    case u'!': case u'$': case u'%': case u'&': case u'*': case u'+': case u'-':
    case u'.': case u'/': case u':': case u'<': case u'=': case u'>': case u'?':
    case u'@': case u'^': case u'|': case u'~':
        return true;
    default:
        return false;
    }
}

// The characters that may follow the "." of an index operator.
bool isDotSymbolChar(char16_t u)
{
    return isSymbolChar(u) && u != u'.' && u != u'<' && u != u'~';
}

// The characters that may follow "let" or "and" in a binding operator.
bool isKeywordOpChar(char16_t u)
{
    switch (u) {
    case u'$': case u'&': case u'*': case u'+': case u'-': case u'/': case u'<':
    case u'=': case u'>': case u'@': case u'^': case u'|':
        return true;
    default:
        return false;
    }
}

// Latin-1 letters still make label names for the compiler (with a warning).
bool isLowerLatin1(char16_t u)
{
    return isLower(u) || (u >= 0xdf && u <= 0xff && u != 0xf7);
}

bool isIdentCharLatin1(char16_t u)
{
    return (u < 0x80 && isIdentChar(u)) || (u >= 0xc0 && u <= 0xff && u != 0xd7 && u != 0xf7);
}

} // namespace

qsizetype LexicalScanner::word(qsizetype i) const
{
    const qsizetype start = i;
    while (isIdentChar(at(i)))
        ++i;
    const QStringView w = m_text.mid(start, i - start);
    if ((w == u"let" || w == u"and") && isKeywordOpChar(at(i))) {
        ++i;
        while (isDotSymbolChar(at(i)))
            ++i;
    }
    return i;
}

qsizetype LexicalScanner::number(qsizetype i) const
{
    auto digitsWhile = [&](auto pred) {
        while (pred(at(i)) || at(i) == u'_')
            ++i;
    };
    const char16_t base = at(i + 1);
    if (at(i) == u'0' && (base == u'x' || base == u'X') && isHexDigit(at(i + 2))) {
        i += 2;
        digitsWhile(isHexDigit);
        if (at(i) == u'.') {
            ++i;
            digitsWhile(isHexDigit);
        }
        if ((at(i) == u'p' || at(i) == u'P')
            && (isDigit(at(i + 1))
                || ((at(i + 1) == u'+' || at(i + 1) == u'-') && isDigit(at(i + 2))))) {
            i += isDigit(at(i + 1)) ? 1 : 2;
            digitsWhile(isDigit);
        }
    } else if (at(i) == u'0' && (base == u'o' || base == u'O') && at(i + 2) >= u'0'
               && at(i + 2) <= u'7') {
        i += 2;
        digitsWhile([](char16_t u) { return u >= u'0' && u <= u'7'; });
    } else if (at(i) == u'0' && (base == u'b' || base == u'B')
               && (at(i + 2) == u'0' || at(i + 2) == u'1')) {
        i += 2;
        digitsWhile([](char16_t u) { return u == u'0' || u == u'1'; });
    } else {
        digitsWhile(isDigit);
        if (at(i) == u'.') {
            ++i;
            digitsWhile(isDigit);
        }
        if ((at(i) == u'e' || at(i) == u'E')
            && (isDigit(at(i + 1))
                || ((at(i + 1) == u'+' || at(i + 1) == u'-') && isDigit(at(i + 2))))) {
            i += isDigit(at(i + 1)) ? 1 : 2;
            digitsWhile(isDigit);
        }
    }
    // A suffix letter (for preprocessors) belongs to the literal, and so do
    // any further name characters: the compiler reads "1do" or "0c" as one
    // (invalid) literal, never as a number and a name.
    while (isIdentChar(at(i)))
        ++i;
    return i;
}

qsizetype LexicalScanner::stringEnd(qsizetype i) const
{
    // i is just after the opening double quote.
    const qsizetype n = m_text.size();
    while (i < n) {
        const char16_t u = at(i);
        if (u == u'\\')
            i += 2;
        else if (u == u'"')
            return i + 1;
        else
            ++i;
    }
    return n;
}

qsizetype LexicalScanner::quotedStringEnd(qsizetype i) const
{
    // "{" id "|" ... "|" id "}", and the extension forms "{%ext|...|}" and
    // "{%ext id|...|id}".
    qsizetype j = i + 1;
    if (at(j) == u'%') {
        ++j;
        if (at(j) == u'%')
            ++j;
        const qsizetype name = j;
        while (isIdentChar(at(j)) || at(j) == u'.')
            ++j;
        if (j == name)
            return 0;
        if (at(j) != u'|') {
            if (!isBlank(at(j)))
                return 0;
            while (isBlank(at(j)))
                ++j;
        }
    }
    const qsizetype delim = j;
    while (isLower(at(j)))
        ++j;
    if (at(j) != u'|')
        return 0;
    const QStringView id = m_text.mid(delim, j - delim);
    const qsizetype n = m_text.size();
    for (qsizetype k = j + 1; k < n; ++k) {
        if (at(k) == u'|' && m_text.mid(k + 1).startsWith(id) && at(k + 1 + id.size()) == u'}')
            return k + 2 + id.size();
    }
    return n;
}

qsizetype LexicalScanner::charLiteralEnd(qsizetype i) const
{
    const char16_t q = at(i);
    const char16_t c = at(i + 1);
    if (c == u'\\') {
        const char16_t e = at(i + 2);
        switch (e) {
        case u'\\': case u'\'': case u'"': case u'n': case u't': case u'b': case u'r':
        case u' ': case u'`':
            return at(i + 3) == q ? i + 4 : 0;
        case u'o':
            return at(i + 3) >= u'0' && at(i + 3) <= u'3' && at(i + 4) >= u'0'
                           && at(i + 4) <= u'7' && at(i + 5) >= u'0' && at(i + 5) <= u'7'
                           && at(i + 6) == q
                       ? i + 7
                       : 0;
        case u'x':
            return isHexDigit(at(i + 3)) && isHexDigit(at(i + 4)) && at(i + 5) == q ? i + 6 : 0;
        default:
            return isDigit(e) && isDigit(at(i + 3)) && isDigit(at(i + 4)) && at(i + 5) == q
                       ? i + 6
                       : 0;
        }
    }
    if (c == u'\r' && at(i + 2) == u'\n' && at(i + 3) == q)
        return i + 4;
    if (i + 1 < m_text.size() && c != q && c != u'\r' && at(i + 2) == q)
        return i + 3;
    return 0;
}

qsizetype LexicalScanner::commentEnd(qsizetype i) const
{
    // i is just after "(*". Strings, quoted strings and character literals
    // inside are skipped whole, as the compiler does; words too, so that
    // their quotes open nothing.
    const qsizetype n = m_text.size();
    int depth = 1;
    while (i < n) {
        const char16_t u = at(i);
        if (u == u'(' && at(i + 1) == u'*') {
            ++depth;
            i += 2;
        } else if (u == u'*' && at(i + 1) == u')') {
            i += 2;
            if (--depth == 0)
                return i;
        } else if (u == u'"') {
            i = stringEnd(i + 1);
        } else if (u == u'{') {
            const qsizetype e = quotedStringEnd(i);
            i = e ? e : i + 1;
        } else if (u == u'\'' && at(i + 1) == u'\'') {
            // Two quotes are skipped together: the quote after them may open
            // no character literal, so a double quote there opens a string.
            i += 2;
        } else if (u == u'\'') {
            const qsizetype e = charLiteralEnd(i);
            i = e ? e : i + 1;
        } else if (u < 0x80 && isIdentStart(u)) {
            // Only ASCII names, as the compiler's comment reading has it.
            while (at(i) < 0x80 && isIdentChar(at(i)))
                ++i;
        } else {
            ++i;
        }
    }
    return n;
}

qsizetype LexicalScanner::symbolRun(qsizetype i, bool withHash) const
{
    while (isSymbolChar(at(i)) || (withHash && at(i) == u'#'))
        ++i;
    return i;
}

bool LexicalScanner::bracketAfterDot(qsizetype i) const
{
    // An index operator stays one with its bracket, unless the bracket opens
    // a longer token there ("(*", "[|", "{|...|}"): the compiler reads that
    // one after the dot.
    const char16_t u = at(i);
    return (u == u'(' || u == u'[' || u == u'{') && token(i) == i + 1;
}

qsizetype LexicalScanner::token(qsizetype i) const
{
    const char16_t u = at(i);
    const char16_t v = at(i + 1);
    if (isIdentStart(u))
        return word(i);
    if (isDigit(u))
        return number(i);
    switch (u) {
    case u'"':
        return stringEnd(i + 1);
    case u'\'':
        if (const qsizetype e = charLiteralEnd(i))
            return e;
        // "''" is one (empty, refused) literal for the compiler.
        return v == u'\'' ? i + 2 : i + 1;
    case u'`':
        if (m_dialect == Dialect::CamlLight) {
            if (const qsizetype e = charLiteralEnd(i))
                return e;
        }
        return i + 1;
    case u'(':
        return v == u'*' ? commentEnd(i + 2) : i + 1;
    case u'{':
        if (const qsizetype e = quotedStringEnd(i))
            return e;
        return v == u'<' ? i + 2 : i + 1;
    case u'[':
        if (v == u'@')
            return at(i + 2) == u'@' ? (at(i + 3) == u'@' ? i + 4 : i + 3) : i + 2;
        if (v == u'%')
            return at(i + 2) == u'%' ? i + 3 : i + 2;
        return v == u'|' || v == u'<' || v == u'>' ? i + 2 : i + 1;
    case u';':
        return v == u';' ? i + 2 : i + 1;
    case u':':
        return v == u':' || v == u'=' || v == u'>' ? i + 2 : i + 1;
    case u'.':
        if (v == u'.' || v == u'~')
            return i + 2;
        if (isDotSymbolChar(v)) {
            const qsizetype e = symbolRun(i + 2, false);
            return bracketAfterDot(e) ? e + 1 : e;
        }
        return bracketAfterDot(i + 1) ? i + 2 : i + 1;
    case u'~':
    case u'?':
        if (isLowerLatin1(v)) {
            qsizetype j = i + 2;
            while (isIdentCharLatin1(at(j)))
                ++j;
            if (at(j) == u':')
                return j + 1;
        }
        return symbolRun(i + 1, true);
    case u'!':
    case u'#':
        return symbolRun(i + 1, true);
    case u'|':
    case u'>': {
        const qsizetype e = symbolRun(i + 1, false);
        if (e == i + 1 && (v == u']' || (u == u'>' && v == u'}')))
            return i + 2;
        return e;
    }
    case u'=': case u'<': case u'&': case u'$': case u'@': case u'^': case u'+':
    case u'-': case u'*': case u'/': case u'%':
        return symbolRun(i + 1, false);
    default:
        // Surrogate pairs never reach here: units from U+0080 on start words.
        return i + 1;
    }
}

bool LexicalScanner::next(LexicalToken& t)
{
    const qsizetype n = m_text.size();
    while (m_pos < n && isBlank(at(m_pos)))
        ++m_pos;
    if (m_pos >= n)
        return false;
    t.begin = m_pos;
    t.end = std::min(n, token(m_pos));
    m_pos = t.end;
    return true;
}

std::vector<LexicalToken> lexicalTokens(QStringView text, Dialect dialect)
{
    std::vector<LexicalToken> out;
    LexicalScanner s(text, dialect);
    LexicalToken t;
    while (s.next(t))
        out.push_back(t);
    return out;
}

bool sameLexicalTokens(QStringView a, QStringView b, Dialect dialect)
{
    LexicalScanner sa(a, dialect);
    LexicalScanner sb(b, dialect);
    LexicalToken ta;
    LexicalToken tb;
    for (;;) {
        const bool moreA = sa.next(ta);
        const bool moreB = sb.next(tb);
        if (moreA != moreB)
            return false;
        if (!moreA)
            return true;
        if (a.mid(ta.begin, ta.end - ta.begin) != b.mid(tb.begin, tb.end - tb.begin))
            return false;
    }
}

bool joinsCleanly(QStringView left, QStringView right, Dialect dialect)
{
    if (left.isEmpty() || right.isEmpty())
        return true;
    // The common junctions that no lexing can join: a name or a number
    // before a bracket, a comma, a semicolon or a string, and a closing
    // bracket, a comma, a semicolon or a string before a name.
    const char16_t l = left.back().unicode();
    const char16_t r = right.front().unicode();
    auto isStop = [](char16_t u) {
        return u == u'(' || u == u')' || u == u'[' || u == u']' || u == u'{' || u == u'}'
               || u == u',' || u == u';' || u == u'"';
    };
    auto isWord = [](char16_t u) { return u < 0x80 && isIdentChar(u); };
    if (isWord(l) && l != u'\'' && isStop(r))
        return true;
    if (isWord(r) && (l == u')' || l == u']' || l == u'}' || l == u',' || l == u';' || l == u'"'))
        return true;
    QString joined;
    joined.reserve(left.size() + right.size());
    joined += left;
    joined += right;
    LexicalScanner sj(joined, dialect);
    LexicalToken tj;
    for (int part = 0; part < 2; ++part) {
        const QStringView piece = part == 0 ? left : right;
        const qsizetype offset = part == 0 ? 0 : left.size();
        LexicalScanner sp(piece, dialect);
        LexicalToken tp;
        while (sp.next(tp)) {
            if (!sj.next(tj) || tj.begin != tp.begin + offset || tj.end != tp.end + offset)
                return false;
        }
    }
    return !sj.next(tj);
}

} // namespace tw::indent
