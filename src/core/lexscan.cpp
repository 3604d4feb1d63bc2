#include "core/lexscan_p.h"

#include "core/charclass.h"
#include "core/lexers.h"
#include "core/scanstate.h"
#include "core/tokens.h"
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
    : m_text(std::move(text)),
      m_units(reinterpret_cast<const char16_t*>(m_text.constData())),
      m_sentinelOffset(m_text.size() - 1),
      m_ascii(asciiClasses().data())
{
}

qsizetype ScanChars::knownAfterExtending(qsizetype i)
{
    if (i < 0)
        return 0;
    while (qsizetype(m_offsets.size()) < i + 2 && !m_complete)
        extend();
    return qsizetype(m_offsets.size()) < i + 2 ? qsizetype(m_offsets.size()) - 2 : i;
}

void ScanChars::extend()
{
    const QStringView text(m_units, m_text.size());
    const qsizetype n = text.size();
    qsizetype i = m_scanned;
    const qsizetype stop = std::min(n, i + kStretch);
    while (i < stop) {
        const char16_t next = i + 1 < n ? text[i + 1].unicode() : 0;
        if (isSimpleUnit(text[i].unicode(), next)) {
            m_offsets.push_back(i++);
            continue;
        }
        // Let the boundary table segment the stretch up to a boundary that
        // nothing around it can move.
        qsizetype end = i + 1;
        while (end < n && !certainBoundary(text, end))
            ++end;
        const GraphemeTable table(text.mid(i, end - i));
        for (qsizetype k = 0; k < table.count(); ++k)
            m_offsets.push_back(i + table.offset(k));
        i = end;
    }
    m_scanned = i;
    if (i == n) {
        m_offsets.push_back(n);
        m_complete = true;
    }
}

uint8_t ScanChars::classesOf(QStringView c)
{
    return (isAlpha(c) ? kAlpha : 0) | (isAlNum(c) ? kAlNum : 0) | (is_digit(c) ? kDigit : 0)
        | (isxdigit(c) ? kXDigit : 0) | (isOpChar(c) ? kOpChar : 0)
        | (isLowerCase(c) ? kLower : 0);
}

const std::array<uint8_t, 128>& ScanChars::asciiClasses()
{
    static const std::array<uint8_t, 128> table = [] {
        std::array<uint8_t, 128> t{};
        for (char16_t u = 0; u < 128; ++u)
            t[u] = classesOf(QStringView(&u, 1));
        return t;
    }();
    return table;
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

KeywordTable::KeywordTable(std::initializer_list<Entry> entries)
{
    size_t capacity = 16;
    while (capacity < 4 * entries.size())
        capacity *= 2;
    m_slots.assign(capacity, Entry{});
    for (const Entry& e : entries) {
        const QStringView word(e.word.data(), qsizetype(e.word.size()));
        size_t i = hash(word) & (capacity - 1);
        while (!m_slots[i].word.empty() && m_slots[i].word != e.word)
            i = (i + 1) & (capacity - 1);
        if (m_slots[i].word.empty())
            ++m_size;
        m_slots[i] = e;
        m_longest = std::max(m_longest, word.size());
    }
}

size_t KeywordTable::hash(QStringView word)
{
    size_t h = 2166136261u;
    for (QChar ch : word)
        h = (h ^ ch.unicode()) * 16777619u;
    return h;
}

int KeywordTable::find(QStringView word, int otherwise) const
{
    if (word.size() > m_longest)
        return otherwise;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash(word) & mask; !m_slots[i].word.empty(); i = (i + 1) & mask) {
        const std::u16string_view w = m_slots[i].word;
        if (qsizetype(w.size()) == word.size()
            && std::equal(w.begin(), w.end(), word.utf16()))
            return m_slots[i].kind;
    }
    return otherwise;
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
        } else if (c.opens(p, u'{') && quotedString() != Quoted::None) {
            // As the compiler reads a comment, a quoted string in it is
            // skipped whole. One that never closes has taken the rest.
        } else if (c.opens(p, u'\'')) {
            commentQuote();
        } else if (c.isAlphaAt(p)) {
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

IndenterScan::Quoted IndenterScan::quotedString()
{
    ScanChars& c = *m_chars;
    const qsizetype open = p;
    qsizetype q = open + 1;
    auto isDelimiter = [&](qsizetype i) {
        const char16_t u = c.lead(i);
        return c.is(i, u) && ((u >= u'a' && u <= u'z') || u == u'_');
    };
    while (isDelimiter(q))
        ++q;
    if (!c.is(q, u'|'))
        return Quoted::None;
    const qsizetype idBegin = open + 1;
    const qsizetype idLength = q - idBegin;
    for (qsizetype i = q + 1; !c.atEnd(i); ++i) {
        if (!c.is(i, u'|'))
            continue;
        qsizetype k = 0;
        while (k < idLength && c.at(i + 1 + k) == c.at(idBegin + k))
            ++k;
        if (k == idLength && c.is(i + 1 + k, u'}')) {
            p = i + 2 + k;
            return Quoted::Complete;
        }
    }
    while (!c.atEnd(p))
        ++p;
    return Quoted::Unterminated;
}

int IndenterScan::braceOrQuotedString()
{
    --p;
    switch (quotedString()) {
    case Quoted::Complete:
        return finish(STRING, 1, 1);
    case Quoted::Unterminated:
        return finish(OTHER, 1, 0);
    case Quoted::None:
        break;
    }
    ++p;
    return finish(LBRACE, 1, 0);
}

bool IndenterScan::bindingOperator()
{
    // The compiler's binding operators: "let" or "and", one of these, then
    // any symbol characters but ".", "<" and "~".
    ScanChars& c = *m_chars;
    auto isIn = [&](qsizetype i, std::u16string_view set) {
        const char16_t u = c.lead(i);
        return c.is(i, u) && set.find(u) != std::u16string_view::npos;
    };
    if (!isIn(p, u"$&*+-/<=>@^|"))
        return false;
    ++p;
    while (isIn(p, u"!$%&*+-/:=>?@^|"))
        ++p;
    return true;
}

void IndenterScan::wordRest()
{
    ScanChars& c = *m_chars;
    while (!c.atEnd(p) && (c.isAlNumAt(p) || c.opens(p, u'\'')))
        ++p;
}

bool IndenterScan::number()
{
    // Decimal digits may be grouped with "_" and a literal may carry a
    // suffix letter: each of these is part of the literal, so that
    // re-spacing never splits it into a number and a name.
    ScanChars& c = *m_chars;
    auto digits = [&] {
        while (c.isDigitAt(p) || c.is(p, u'_'))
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
    literalSuffix();
    return isFloat;
}

void IndenterScan::literalSuffix()
{
    // "l", "L", "n" and any other letter from "g" on, used by preprocessors.
    ScanChars& c = *m_chars;
    const char16_t u = c.lead(p);
    if (c.is(p, u) && ((u >= u'g' && u <= u'z') || (u >= u'G' && u <= u'Z')))
        ++p;
}

bool IndenterScan::basedNumber()
{
    ScanChars& c = *m_chars;
    enum class Base { Hex, Octal, Binary };
    Base base;
    if (c.is(p, u'x') || c.is(p, u'X'))
        base = Base::Hex;
    else if (c.is(p, u'o') || c.is(p, u'O'))
        base = Base::Octal;
    else if (c.is(p, u'b') || c.is(p, u'B'))
        base = Base::Binary;
    else
        return false;
    ++p;
    auto digits = [&] {
        for (;;) {
            const char16_t u = c.is(p, c.lead(p)) ? c.lead(p) : 0;
            const bool digit = u == u'_'
                || (base == Base::Hex ? c.isXDigitAt(p)
                    : base == Base::Octal ? (u >= u'0' && u <= u'7')
                                          : (u == u'0' || u == u'1'));
            if (!digit)
                return;
            ++p;
        }
    };
    digits();
    if (base == Base::Hex && c.is(p, u'.')) {
        ++p;
        digits();
    }
    if (base == Base::Hex && (c.is(p, u'p') || c.is(p, u'P'))) {
        ++p;
        if (c.is(p, u'-') || c.is(p, u'+'))
            ++p;
        while (c.isDigitAt(p) || c.is(p, u'_'))
            ++p;
    }
    literalSuffix();
    return true;
}

void IndenterScan::operatorRun()
{
    // The run may take the last character of the text: the sentinel after it
    // is no operator character, and cutting "<>" into "<" ">" would change the
    // program once the indenter re-spaces it. For the same reason a run goes
    // on up to a ")" ("(<>)", "(@@)"); only a "*" stays out of it there, so
    // that "*)" is never split.
    ScanChars& c = *m_chars;
    while (!c.atEnd(p) && c.isOpCharAt(p) && !(c.opens(p, u'*') && c.opens(p + 1, u')'))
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
        if (c.isDigitAt(b + 1) && c.isDigitAt(b + 2) && c.isDigitAt(b + 3)
            && c.opens(b + 4, close)) {
            p = b + 5;
            return CharLiteral::Complete;
        }
        if (c.is(b + 1, u'x') && c.isXDigitAt(b + 2) && c.isXDigitAt(b + 3)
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
