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
// carries a combining mark is no quote for the phrase cut.
bool is(char16_t unit, char16_t c) { return unit == c; }
bool is(QStringView unit, char16_t c) { return unit.size() == 1 && unit[0].unicode() == c; }

// The string-literal rules that comment removal, phrase cutting and tab
// replacement share: strings, backslash escapes and the character literals
// '"' and `"` (between two apostrophes or two backquotes a unit can neither
// open nor close a string). The escaped literal '\"' opens no string either:
// it is a valid character literal, and taking its quote for the start of a
// string would swallow the rest of the text.
template <typename Unit>
class StringScanner {
public:
    enum class Step {
        InString, // the unit opens a string or lies inside one
        Outside,  // outside strings, or the quote that closes a string:
                  // the caller's own check runs, then leave() is called
    };

    Unit prev{};          // the previous unit; NUL (empty) at the start
    Unit beforePrev{};    // the unit before that
    bool inString = false;

    Step step(Unit c, Unit next, bool hasNext)
    {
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
    void leave() { inString = false; }

    // The unit just scanned becomes the previous one.
    void moveTo(Unit c)
    {
        beforePrev = prev;
        prev = c;
    }

    // One step with nothing to check, for scans that only follow strings.
    void advance(Unit c, Unit next, bool hasNext)
    {
        if (step(c, next, hasNext) == Step::Outside)
            leave();
        moveTo(c);
    }

private:
    // The previous unit is a backslash that escapes this one.
    bool m_escape = true;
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

int removeComments(QString& text)
{
    if (text.isEmpty())
        return kWellFormed;
    QString s = text;
    StringScanner<char16_t> scan;
    using Step = StringScanner<char16_t>::Step;
    int depth = 0;
    qsizetype commentStart = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        const bool hasNext = i + 1 < s.size();
        const char16_t next = hasNext ? s[i + 1].unicode() : 0;
        if (scan.step(c, next, hasNext) == Step::Outside) {
            if (c == utf16(u"*") && scan.prev == utf16(u"(")) {
                if (depth == 0)
                    commentStart = i - 1;
                ++depth;
            } else if (c == utf16(u")") && scan.prev == utf16(u"*")) {
                if (depth == 0)
                    return StrayCommentClose;
                if (--depth == 0) {
                    const bool startsLine = commentStart == 0 || s[commentStart - 1] == QLatin1Char('\n');
                    const bool wholeLines = startsLine && next == u'\n' && hasNext;
                    const qsizetype end = wholeLines ? i + 1 : i;
                    if (end + 1 >= s.size()) {
                        s.truncate(commentStart);
                        text = s;
                        return kWellFormed;
                    }
                    scan.leave();
                    auto unitAt = [&s](qsizetype k) { return k < 0 ? char16_t(0) : s[k].unicode(); };
                    if (wholeLines) {
                        s.remove(commentStart, end - commentStart + 1);
                        i = commentStart;
                        scan.beforePrev = unitAt(commentStart - 2);
                        scan.prev = unitAt(commentStart - 1);
                    } else {
                        // One blank keeps "let(*c*)x" from becoming "letx".
                        s.replace(commentStart, end - commentStart + 1, QStringLiteral(" "));
                        i = commentStart + 1;
                        scan.beforePrev = unitAt(commentStart - 1);
                        scan.prev = u' ';
                    }
                    continue;
                }
            }
            scan.leave();
        }
        scan.moveTo(c);
        ++i;
    }
    if (depth > 0)
        return scan.inString ? EndsInCommentAndString : EndsInComment;
    if (scan.inString)
        return EndsInString;
    text = s;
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
    StringScanner<QStringView> scan;
    using Step = StringScanner<QStringView>::Step;
    QStringList phrases;
    int semicolons = 0;
    qsizetype phraseStart = 0;
    const qsizetype count = characters.count();
    for (qsizetype k = 0; k < count; ++k) {
        const QStringView c = characters.at(text, k);
        const bool hasNext = k + 1 < count;
        const QStringView next = hasNext ? characters.at(text, k + 1) : QStringView();
        if (scan.step(c, next, hasNext) == Step::Outside) {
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
    const qsizetype n = phrase.size();
    auto feed = [&](qsizetype i) {
        const bool hasNext = i + 1 < n;
        scan.advance(phrase[i].unicode(), hasNext ? phrase[i + 1].unicode() : 0, hasNext);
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
