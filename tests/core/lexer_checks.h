#pragma once
// Checks that hold for the tokens of any text, shared by the generated-text
// and the real-code tests. Each returns an empty string when the check holds,
// else a description of the first fault.

#include "core/lexers.h"
#include "core/tokens.h"
#include "lexer_dump.h"
#include "platform/base/graphemes.h"

#include <QString>
#include <string>
#include <vector>

namespace lextest {

inline std::string where(const QString& text, int64_t pos, const tw::GraphemeTable& chars)
{
    const qsizetype at = chars.offset(std::min<qsizetype>(pos, chars.count()));
    return " at character " + std::to_string(pos) + " near \""
        + visible(text.mid(std::max<qsizetype>(0, at - 10), 30)) + "\"";
}

// The colouring tokens tile the text, none is empty, every kind is a
// colouring kind other than BACKSLASH.
inline std::string checkColouring(const QString& text)
{
    const tw::GraphemeTable chars(text);
    int64_t pos = 0;
    for (const ColouringToken& t : colouringTokens(text)) {
        if (t.begin != pos)
            return "gap or overlap" + where(text, pos, chars);
        if (t.length < 1)
            return "empty token" + where(text, pos, chars);
        if (t.kind < 1 || t.kind > kLastColouringKind || t.kind == BACKSLASH)
            return "kind " + std::to_string(t.kind) + where(text, pos, chars);
        pos += t.length;
    }
    if (pos != chars.count())
        return "tokens end early" + where(text, pos, chars);
    return {};
}

// Line breaks of a stretch that holds only skipped white space, or -1 when
// something else is in it.
inline int64_t skippedBreaks(const QString& text, const tw::GraphemeTable& chars, int64_t b,
                             int64_t e)
{
    int64_t breaks = 0;
    for (int64_t i = b; i < e; ++i) {
        const QStringView c = chars.at(text, qsizetype(i));
        if (c == u"\n" || c == u"\r" || c == u"\r\n")
            ++breaks;
        else if (c != u" " && c != u"\t")
            return -1;
    }
    return breaks;
}

// The indenter tokens come in order with only skipped white space between
// them, carry their own text and the breaks skipped before them, and end with
// the empty end token at the end of the text.
inline std::string checkIndenter(const QString& text, const std::vector<IndenterToken>& tokens)
{
    const tw::GraphemeTable chars(text);
    int64_t pos = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const IndenterToken& t = tokens[i];
        const bool last = i + 1 == tokens.size();
        if ((t.kind == 0) != last)
            return "end token misplaced" + where(text, t.begin, chars);
        if (t.begin < pos || t.end < t.begin)
            return "token out of order" + where(text, t.begin, chars);
        const int64_t breaks = skippedBreaks(text, chars, pos, t.begin);
        if (breaks < 0)
            return "gap holds more than white space" + where(text, pos, chars);
        if (breaks != t.newlineCount)
            return "newlineCount " + std::to_string(t.newlineCount) + " for "
                + std::to_string(breaks) + " breaks" + where(text, t.begin, chars);
        if (last) {
            if (t.begin != chars.count() || t.end != t.begin || t.leading || t.trailing)
                return "end token not empty at the end" + where(text, t.begin, chars);
            break;
        }
        if (t.end == t.begin)
            return "empty token" + where(text, t.begin, chars);
        if ((t.leading != 0 && t.leading != 1) || (t.trailing != 0 && t.trailing != 1))
            return "spacing flag not 0 or 1" + where(text, t.begin, chars);
        const QString expected =
            text.mid(chars.offset(qsizetype(t.begin)),
                     chars.offset(qsizetype(t.end)) - chars.offset(qsizetype(t.begin)));
        if (t.text != expected)
            return "token text differs" + where(text, t.begin, chars);
        pos = t.end;
    }
    if (tokens.empty())
        return "no end token";
    return {};
}

} // namespace lextest
