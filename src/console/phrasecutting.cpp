#include "console/phrasecutting.h"

#include "core/charclass.h"
#include "platform/base/graphemes.h"
#include "platform/base/localized.h"

#include <array>

namespace tw::phrases {

namespace {

// The localisation key of each error result of removeComments().
const std::array<const char*, 4> errorMessages = {"message1", "message2", "message3", "message4"};

// A unit of text as the scans see it: one UTF-16 unit for comment removal and
// tab replacement, one user-perceived character for phrase cutting. A unit
// "is" a character only when it is exactly that character, so a quote that
// carries a combining mark is no quote for the phrase cut; a unit "leads"
// with a character when it begins with it, whatever marks follow.
bool is(char16_t unit, char16_t c) { return unit == c; }
bool is(QStringView unit, char16_t c) { return unit.size() == 1 && unit[0].unicode() == c; }
bool leads(char16_t unit, char16_t c) { return unit == c; }
bool leads(QStringView unit, char16_t c) { return !unit.isEmpty() && unit[0].unicode() == c; }
void appendUnit(QString& out, char16_t unit) { out += QChar(unit); }
void appendUnit(QString& out, QStringView unit) { out += unit; }

// The text a scan steps through, one unit at a time.
struct Units {
    QStringView text;
    qsizetype size() const { return text.size(); }
    char16_t at(qsizetype i) const { return text[i].unicode(); }
};
struct Characters {
    QStringView text;
    const GraphemeTable& table;
    qsizetype size() const { return table.count(); }
    QStringView at(qsizetype k) const { return table.at(text, k); }
};

// The string-literal rules that comment removal, phrase cutting and tab
// replacement share: strings, backslash escapes and the character literals
// '"' and `"` (between two apostrophes or two backquotes a unit can neither
// open nor close a string). The escaped literal '\"' opens no string either:
// it is a valid character literal, and taking its quote for the start of a
// string would swallow the rest of the text.
//
// Quoted strings {id|...|id} (id made of "a" to "z" and "_") hold no escape
// and end only at the "|id}" of their own id; as in OCaml they are strings
// inside comments too, so "(* {|*)|} *)" is one comment. The last "|" of the
// opening and the "}" of the closing may carry combining marks, the other
// units of a delimiter must be plain.
template <typename Unit>
class StringScanner {
public:
    enum class Step {
        InString, // the unit opens a string or lies inside one
        Outside,  // outside strings, or the unit that closes a string:
                  // the caller's own check runs, then leave() is called
    };

    Unit prev{};          // the previous unit; NUL (empty) at the start
    Unit beforePrev{};    // the unit before that
    bool inString = false;

    template <typename Text>
    Step step(const Text& text, qsizetype i)
    {
        const Unit c = text.at(i);
        if (m_delimiterLeft > 0) {
            // The rest of a quoted string's opening or closing.
            if (--m_delimiterLeft == 0 && m_closing)
                return Step::Outside;
            return Step::InString;
        }
        if (m_quoted) {
            if (is(c, u'|') && closesQuoted(text, i)) {
                m_delimiterLeft = m_delimiter.size() + 1;
                m_closing = true;
            }
            return Step::InString;
        }
        const bool hasNext = i + 1 < text.size();
        const Unit next = hasNext ? text.at(i + 1) : Unit{};
        const bool literalBody = hasNext
            && ((is(prev, u'\'') && is(next, u'\'')) || (is(prev, u'`') && is(next, u'`')));
        if (literalBody)
            return inString ? Step::InString : Step::Outside;
        if (!inString) {
            const bool escapedQuoteLiteral = hasNext && is(c, u'"') && is(prev, u'\\')
                && is(beforePrev, u'\'') && is(next, u'\'');
            if (is(c, u'"') && !escapedQuoteLiteral) {
                inString = true;
                m_escape = false;
                return Step::InString;
            }
            if (is(c, u'{') && opensQuoted(text, i)) {
                inString = true;
                m_quoted = true;
                m_closing = false;
                m_delimiterLeft = m_delimiter.size() + 1;
                return Step::InString;
            }
            return Step::Outside;
        }
        if (is(prev, u'\\')) {
            if (is(c, u'"')) {
                if (m_escape) {
                    m_escape = false;
                    return Step::InString;
                }
                return Step::Outside; // closes the string
            }
            // Of two backslashes in a row the second escapes nothing.
            m_escape = !m_escape && is(c, u'\\');
            return Step::InString;
        }
        if (is(c, u'\\')) {
            m_escape = true;
            return Step::InString;
        }
        if (is(c, u'"'))
            return Step::Outside; // closes the string
        return Step::InString;
    }

    // After the caller's check of an Outside unit.
    void leave()
    {
        inString = false;
        m_quoted = false;
    }

    // The unit just scanned becomes the previous one.
    void moveTo(Unit c)
    {
        beforePrev = prev;
        prev = c;
    }

    // One step with nothing to check, for scans that only follow strings.
    template <typename Text>
    void advance(const Text& text, qsizetype i)
    {
        if (step(text, i) == Step::Outside)
            leave();
        moveTo(text.at(i));
    }

private:
    static bool isIdUnit(Unit u)
    {
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            if (is(u, c))
                return true;
        }
        return is(u, u'_');
    }

    // At a "{": the id and the "|" of a quoted string's opening follow.
    // Each unit is read by at most one such look, since an id holds no "{".
    template <typename Text>
    bool opensQuoted(const Text& text, qsizetype i)
    {
        qsizetype k = i + 1;
        while (k < text.size() && isIdUnit(text.at(k)))
            ++k;
        if (k >= text.size() || !leads(text.at(k), u'|'))
            return false;
        m_delimiter.clear();
        for (qsizetype j = i + 1; j < k; ++j)
            appendUnit(m_delimiter, text.at(j));
        return true;
    }

    // At a "|" inside a quoted string: the id and the "}" of its closing
    // follow. The look stops at the first unit that differs, and no id holds
    // a "|", so each unit is read by at most one such look.
    template <typename Text>
    bool closesQuoted(const Text& text, qsizetype i) const
    {
        qsizetype k = i + 1;
        for (const QChar u : m_delimiter) {
            if (k >= text.size() || !is(text.at(k), u.unicode()))
                return false;
            ++k;
        }
        return k < text.size() && leads(text.at(k), u'}');
    }

    // The previous unit is a backslash that escapes this one.
    bool m_escape = true;
    bool m_quoted = false;           // the string is a quoted string
    QString m_delimiter;             // its id
    qsizetype m_delimiterLeft = 0;   // units of its opening or closing still to come
    bool m_closing = false;          // those units close it
};

QString escapedForCamlString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isBlank(char16_t u) { return u == u' ' || u == u'\t'; }

} // namespace

void setUnixEndOfLine(QString& text)
{
    QString copy;
    copy.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            copy += QLatin1Char('\n');
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            copy += c;
        }
    }
    text = copy;
}

// One pass: the text without its comments is built as the scan goes, each
// comment left out (or replaced by its blank) when it closes. Outside
// comments the scan's previous units are those of the result, as if the
// comments before had been cut out of the text already.
int removeComments(QString& text)
{
    if (text.isEmpty())
        return kWellFormed;
    const QString& s = text;
    const Units units{s};
    const qsizetype n = s.size();
    QString out;
    out.reserve(n);
    StringScanner<char16_t> scan;
    using Step = StringScanner<char16_t>::Step;
    int depth = 0;
    auto fromEnd = [&out](qsizetype k) { return k < out.size() ? out[out.size() - 1 - k].unicode() : char16_t(0); };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (scan.step(units, i) == Step::Outside) {
            if (c == utf16(u"*") && scan.prev == utf16(u"(")) {
                // The "(" went into the result while it was still plain text.
                if (depth == 0)
                    out.chop(1);
                ++depth;
            } else if (c == utf16(u")") && scan.prev == utf16(u"*")) {
                if (depth == 0)
                    return StrayCommentClose;
                if (--depth == 0) {
                    const bool hasNext = i + 1 < n;
                    const bool startsLine = out.isEmpty() || out.back() == QLatin1Char('\n');
                    const bool wholeLines = startsLine && hasNext && s[i + 1] == QLatin1Char('\n');
                    const qsizetype end = wholeLines ? i + 1 : i;
                    if (end + 1 >= n) {
                        text = out;
                        return kWellFormed;
                    }
                    scan.leave();
                    if (wholeLines) {
                        i = end;
                        scan.beforePrev = fromEnd(1);
                        scan.prev = fromEnd(0);
                    } else {
                        // One blank keeps "let(*c*)x" from becoming "letx".
                        scan.beforePrev = fromEnd(0);
                        out += QLatin1Char(' ');
                        scan.prev = u' ';
                    }
                    continue;
                }
            }
            scan.leave();
        }
        if (depth == 0)
            out += QChar(c);
        scan.moveTo(c);
    }
    if (depth > 0)
        return scan.inString ? EndsInCommentAndString : EndsInComment;
    if (scan.inString)
        return EndsInString;
    text = out;
    return kWellFormed;
}

QString errorReportPhrase(int error)
{
    const QString message = localized(QString::fromLatin1(errorMessages.at(size_t(error))));
    // The message lands inside a Caml string literal: escaped, no translation
    // can end the literal and run code in the toplevel.
    return QStringLiteral("print_string \"") + escapedForCamlString(message)
        + QStringLiteral("\n\";;\n");
}

QStringList cutPhrases(QString text)
{
    if (text.isEmpty())
        return {};
    setUnixEndOfLine(text);
    const int result = removeComments(text);
    if (result != kWellFormed)
        return {errorReportPhrase(result)};

    const GraphemeTable characters(text);
    const Characters seq{text, characters};
    StringScanner<QStringView> scan;
    using Step = StringScanner<QStringView>::Step;
    QStringList phrases;
    int semicolons = 0;
    qsizetype phraseStart = 0;
    const qsizetype count = characters.count();
    for (qsizetype k = 0; k < count; ++k) {
        const QStringView c = characters.at(text, k);
        if (scan.step(seq, k) == Step::Outside) {
            if (is(c, u';')) {
                if (++semicolons == 2) {
                    const qsizetype end = characters.offset(k + 1);
                    phrases << text.mid(phraseStart, end - phraseStart) + QLatin1Char('\n');
                    phraseStart = end;
                    semicolons = 0;
                }
            } else {
                semicolons = 0;
            }
            scan.leave();
        } else {
            semicolons = 0;
        }
        scan.moveTo(c);
    }
    return phrases;
}

QString replaceLeadingTabs(QStringView phrase)
{
    QString out;
    out.reserve(phrase.size());
    StringScanner<char16_t> scan;
    const Units units{phrase};
    const qsizetype n = phrase.size();
    auto feed = [&](qsizetype i) {
        scan.advance(units, i);
        out += phrase[i];
    };
    qsizetype i = 0;
    while (i < n) {
        // The leading run of blanks of a line.
        const bool insideString = scan.inString;
        while (i < n && isBlank(phrase[i].unicode())) {
            const bool tab = phrase[i] == QLatin1Char('\t');
            feed(i);
            if (tab && !insideString)
                out.back() = QLatin1Char(' ');
            ++i;
        }
        // The rest of the line and its line end.
        while (i < n) {
            const QChar c = phrase[i];
            feed(i++);
            if (c == QLatin1Char('\n'))
                break;
            if (c == QLatin1Char('\r')) {
                if (i < n && phrase[i] == QLatin1Char('\n'))
                    feed(i++);
                break;
            }
        }
    }
    return out;
}

} // namespace tw::phrases
