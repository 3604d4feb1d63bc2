#include "core/lexscan_p.h"

#include "core/charclass.h"
#include "core/lexers.h"
#include "core/scanstate.h"
#include "platform/base/graphemes.h"

#include <algorithm>

namespace tw::lex {

namespace {

// Boundaries are found this many UTF-16 units at a time (more when the stretch
// has to be widened to a certain boundary).
constexpr qsizetype kStretch = 4096;

std::shared_ptr<ScanChars>& lastScan()
{
    static std::shared_ptr<ScanChars> scan;
    return scan;
}

// A character boundary lies between units k-1 and k whatever surrounds them:
// nothing joins a line feed, and below U+0300 no unit extends the character
// before it and none but CR (before LF) is joined by the unit after it.
bool certainBoundary(QStringView text, qsizetype k)
{
    const char16_t before = text[k - 1].unicode();
    const char16_t after = text[k].unicode();
    return before == u'\n' || (before < 0x300 && before != u'\r' && after < 0x300);
}

} // namespace

ScanChars::ScanChars(QString text)
    : m_text(std::move(text)), m_sentinelOffset(m_text.size() - 1)
{
    m_offsets.reserve(size_t(std::min<qsizetype>(m_text.size(), kStretch)) + 1);
}

void ScanChars::extend()
{
    const QStringView text(m_text);
    const qsizetype n = text.size();
    const qsizetype begin = m_scanned;
    qsizetype end = std::min(n, begin + kStretch);
    while (end < n && !certainBoundary(text, end))
        ++end;
    const GraphemeTable table(text.mid(begin, end - begin));
    for (qsizetype i = 0; i < table.count(); ++i)
        m_offsets.push_back(begin + table.offset(i));
    m_scanned = end;
    if (end == n) {
        m_offsets.push_back(n);
        m_complete = true;
    }
}

std::shared_ptr<ScanChars> prepareScan()
{
    scanString.append(QChar(u'\0'));
    // The copy shares scanString's buffer; it keeps the characters of this
    // scan readable after a caller (or yylex) replaces scanString.
    auto chars = std::make_shared<ScanChars>(scanString);
    lastScan() = chars;
    return chars;
}

int lookupWord(const KeywordTable& table, QStringView word, int otherwise)
{
    const auto it = table.find(std::u16string_view(word.utf16(), size_t(word.size())));
    return it == table.end() ? otherwise : it->second;
}

// ---- The scanning steps shared by the indenter lexers ----

void IndenterScan::start(std::shared_ptr<ScanChars> chars)
{
    m_chars = std::move(chars);
    p = 0;
    d = 0;
    m_openStringFrom = -1;
}

bool IndenterScan::isBlank(qsizetype i)
{
    ScanChars& c = *m_chars;
    return c.is(i, u' ') || c.is(i, u'\t') || c.is(i, u'\r') || c.is(i, u'\n');
}

bool IndenterScan::beginToken()
{
    if (!m_chars) {
        // No scan has been prepared: there is nothing to read.
        leading = trailing = 0;
        return false;
    }
    ScanChars& c = *m_chars;
    while (!c.atEnd(p)) {
        if (c.is(p, u' ') || c.is(p, u'\t')) {
            ++p;
        } else if (c.is(p, u'\n') || c.isCrLf(p)) {
            ++p;
            ++newlineCount;
        } else if (c.is(p, u'\r')) {
            ++newlineCount;
            ++p;
            if (!c.atEnd(p) && c.is(p, u'\n'))
                ++p;
        } else {
            break;
        }
    }
    if (c.atEnd(p)) {
        token_begin = token_end = p;
        leading = trailing = 0;
        return false;
    }
    token_begin = p;
    t = c.lead(p);
    ++p;
    return true;
}

int IndenterScan::finish(int kind, int lead, int trail)
{
    token_end = p;
    leading = lead;
    trailing = trail;
    return kind;
}

bool IndenterScan::comment()
{
    ScanChars& c = *m_chars;
    ++p;  // the "*"
    d = 1;
    while (!c.atEnd(p)) {
        if (c.opens(p, u'(') && c.opens(p + 1, u'*')) {
            p += 2;
            ++d;
        } else if (c.opens(p, u'*') && c.opens(p + 1, u')')) {
            p += 2;
            if (--d == 0)
                return true;
        } else if (c.opens(p, u'"') && (m_openStringFrom < 0 || p < m_openStringFrom)) {
            // A string inside a comment is skipped whole, so that a "*)" in it
            // does not end the comment. One that never closes is taken as a
            // plain character instead.
            const qsizetype quote = p;
            ++p;
            if (!stringLiteral()) {
                m_openStringFrom = quote;
                p = quote + 1;
            }
        } else if (c.opens(p, u'\'')) {
            commentQuote();
        } else if (isAlpha(c.at(p))) {
            // A word is skipped whole, so that its "'" opens no literal.
            ++p;
            wordRest();
        } else {
            ++p;
        }
    }
    return false;
}

void IndenterScan::commentQuote()
{
    // As the compiler reads a comment: a character literal holding a double
    // quote (or a quote, or a backslash) is skipped whole, so its double quote
    // opens no string. Anything else leaves the quote as a plain character.
    ScanChars& c = *m_chars;
    const qsizetype q = p;
    if (c.opens(q + 1, u'\\') && isEscapeLetter(q + 2) && c.opens(q + 3, u'\'')) {
        p = q + 4;
    } else if (!c.atEnd(q + 1) && !c.opens(q + 1, u'\\') && !c.opens(q + 1, u'\'')
               && c.opens(q + 2, u'\'')) {
        p = q + 3;
    } else {
        p = q + 1;
    }
}

bool IndenterScan::stringLiteral()
{
    ScanChars& c = *m_chars;
    while (!c.atEnd(p)) {
        if (c.opens(p, u'\\') && (c.opens(p + 1, u'"') || c.opens(p + 1, u'\\'))) {
            p += 2;
        } else if (c.opens(p, u'"')) {
            ++p;
            return true;
        } else {
            ++p;
        }
    }
    return false;
}

void IndenterScan::wordRest()
{
    ScanChars& c = *m_chars;
    while (!c.atEnd(p) && (isAlNum(c.at(p)) || c.opens(p, u'\'')))
        ++p;
}

bool IndenterScan::number()
{
    // Decimal digits may be grouped with "_" and an integer may carry the
    // suffix "l", "L" or "n": each of these is part of the literal, so that
    // re-spacing never splits it into a number and a name.
    ScanChars& c = *m_chars;
    auto digits = [&] {
        while (is_digit(c.at(p)) || c.is(p, u'_'))
            ++p;
    };
    digits();
    bool isFloat = false;
    if (c.is(p, u'.')) {
        ++p;
        digits();
        isFloat = true;
    }
    if (c.is(p, u'e') || c.is(p, u'E')) {
        ++p;
        if (c.is(p, u'-') || c.is(p, u'+'))
            ++p;
        digits();
        isFloat = true;
    }
    if (!isFloat && (c.is(p, u'l') || c.is(p, u'L') || c.is(p, u'n')))
        ++p;
    return isFloat;
}

bool IndenterScan::basedNumber()
{
    ScanChars& c = *m_chars;
    bool (*digit)(QStringView) = nullptr;
    if (c.is(p, u'x') || c.is(p, u'X')) {
        digit = [](QStringView ch) { return isxdigit(ch); };
    } else if (c.is(p, u'o') || c.is(p, u'O')) {
        digit = [](QStringView ch) {
            return ch.size() == 1 && ch[0] >= u'0' && ch[0] <= u'7';
        };
    } else if (c.is(p, u'b') || c.is(p, u'B')) {
        digit = [](QStringView ch) { return ch == u"0" || ch == u"1"; };
    } else {
        return false;
    }
    ++p;
    while (digit(c.at(p)) || c.is(p, u'_'))
        ++p;
    if (c.is(p, u'l') || c.is(p, u'L') || c.is(p, u'n'))
        ++p;
    return true;
}

void IndenterScan::operatorRun()
{
    // The run may take the last character of the text: the sentinel after it
    // is no operator character, and cutting "<>" into "<" ">" would change the
    // program once the indenter re-spaces it.
    ScanChars& c = *m_chars;
    while (!c.atEnd(p) && isOpChar(c.at(p)) && !c.opens(p + 1, u')')
           && !(c.opens(p, u';') && c.opens(p + 1, u';')))
        ++p;
}

bool IndenterScan::emptyPair(char16_t close)
{
    ScanChars& c = *m_chars;
    qsizetype q = p;
    while (isBlank(q))
        ++q;
    if (!c.opens(q, close))
        return false;
    p = q + 1;
    return true;
}

bool IndenterScan::isEscapeLetter(qsizetype i)
{
    // The escapes of a character literal. The double quote and the blank are
    // escapes too: reading '\"' as a broken literal would open a string.
    ScanChars& c = *m_chars;
    return c.is(i, u'n') || c.is(i, u't') || c.is(i, u'b') || c.is(i, u'r')
        || c.opens(i, u'\\') || c.opens(i, u'\'') || c.opens(i, u'`')
        || c.opens(i, u'"') || c.is(i, u' ');
}

IndenterScan::CharLiteral IndenterScan::charLiteral()
{
    ScanChars& c = *m_chars;
    const char16_t close = t;
    if (c.opens(p, u'\\')) {
        const qsizetype b = p;
        if (is_digit(c.at(b + 1)) && is_digit(c.at(b + 2)) && is_digit(c.at(b + 3))
            && c.opens(b + 4, close)) {
            p = b + 5;
            return CharLiteral::Complete;
        }
        if (c.is(b + 1, u'x') && isxdigit(c.at(b + 2)) && isxdigit(c.at(b + 3))
            && c.opens(b + 4, close)) {
            p = b + 5;
            return CharLiteral::Complete;
        }
        if (isEscapeLetter(b + 1) && c.opens(b + 2, close)) {
            p = b + 3;
            return CharLiteral::Complete;
        }
        p = b + 1;
        return CharLiteral::BrokenEscape;
    }
    if (c.atEnd(p))
        return CharLiteral::AtEnd;
    if (c.opens(p + 1, close)) {
        p += 2;
        return CharLiteral::Complete;
    }
    return CharLiteral::Lone;
}

} // namespace tw::lex

qsizetype scanUtf16Offset(int64_t charPos)
{
    const auto& scan = tw::lex::lastScan();
    return scan ? scan->unitOffset(qsizetype(charPos)) : 0;
}

QString scanText(int64_t charBegin, int64_t charEnd)
{
    const auto& scan = tw::lex::lastScan();
    if (!scan || charEnd <= charBegin)
        return QString();
    return scan->slice(qsizetype(charBegin), qsizetype(charEnd)).toString();
}
