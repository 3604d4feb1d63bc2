/*
 * Turns token streams into one-line strings that table tests can compare with a literal. Both dump
 * functions name the kind through kindName() and pass the token's text through visible(); they
 * differ in where the text comes from, since colouring tokens hold only a position and a length
 * while indenter tokens carry their text. DumpCase and qs() serve the input side of such tables.
 */
#pragma once
// Readable dumps of lexer output, so that a failing table row shows the whole
// token stream it got.

#include "core/lexers.h"
#include "core/tokens.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace lextest {

// Two kinds with the same value would give duplicate case labels and fail to compile, so each name
// stands for one number.
inline const char* kindName(int kind)
{
    switch (kind) {
// The label and the string come from the same word, so they cannot drift apart. A new kind needs
// an entry here or it is dumped as "?".
#define TW_KIND(k) case k: return #k;
    TW_KIND(INTEGER) TW_KIND(FLOAT) TW_KIND(CHAR) TW_KIND(STRING) TW_KIND(KEYWORD)
    TW_KIND(IDENTIFIER) TW_KIND(LCOMMENT) TW_KIND(RCOMMENT) TW_KIND(KEYSYM)
    TW_KIND(OPERATOR) TW_KIND(BACKSLASH) TW_KIND(UNKNOWN) TW_KIND(WHITESPACE)
    TW_KIND(LPAR) TW_KIND(RPAR) TW_KIND(LBRACE) TW_KIND(RBRACE) TW_KIND(LBRACKET)
    TW_KIND(RBRACKET) TW_KIND(LLIST) TW_KIND(RLIST) TW_KIND(LSTREAM) TW_KIND(RSTREAM)
    TW_KIND(DO) TW_KIND(DONE) TW_KIND(BEGIN) TW_KIND(END) TW_KIND(LET) TW_KIND(IN)
    TW_KIND(TRY) TW_KIND(WITH) TW_KIND(IF) TW_KIND(ELSE) TW_KIND(THEN) TW_KIND(LOBJECT)
    TW_KIND(ROBJECT) TW_KIND(AND) TW_KIND(AS) TW_KIND(ASSERT) TW_KIND(BACKQUOTE)
    TW_KIND(BOOLVALUE) TW_KIND(CAPITALIZED_IDENT) TW_KIND(CLASS) TW_KIND(COLON)
    TW_KIND(COLONCOLON) TW_KIND(COLONSUP) TW_KIND(COMMA) TW_KIND(COMMENT)
    TW_KIND(CONSTRAINT) TW_KIND(DOT) TW_KIND(DOTDOT) TW_KIND(DOTPAR) TW_KIND(DOWNTO)
    TW_KIND(EMPTYLIST) TW_KIND(ENDMARK) TW_KIND(EQUAL) TW_KIND(EQUALEQUAL)
    TW_KIND(EXCEPTION) TW_KIND(EXTERNAL) TW_KIND(FOR) TW_KIND(FUN) TW_KIND(FUNCTION)
    TW_KIND(FUNCTOR) TW_KIND(INCLUDE) TW_KIND(INFIX_OP) TW_KIND(INFIX_SYMBOL)
    TW_KIND(INHERIT) TW_KIND(INITIALIZER) TW_KIND(LAZY) TW_KIND(LBRACKETSUP)
    TW_KIND(LEFTARROW) TW_KIND(LOWERCASE_IDENT) TW_KIND(MATCH) TW_KIND(METHOD)
    TW_KIND(MODULE) TW_KIND(MUTABLE) TW_KIND(NEW) TW_KIND(OBJECT) TW_KIND(OF)
    TW_KIND(OPEN) TW_KIND(OTHER) TW_KIND(PARSER) TW_KIND(PREFIX_SYMBOL) TW_KIND(PRIVATE)
    TW_KIND(QUOTE) TW_KIND(REC) TW_KIND(RIGHTARROW) TW_KIND(SEMICOLON) TW_KIND(SHARP)
    TW_KIND(SIG) TW_KIND(STRUCT) TW_KIND(TO) TW_KIND(TYPE) TW_KIND(UNIT) TW_KIND(VAL)
    TW_KIND(VERTICALBAR) TW_KIND(VIRTUAL) TW_KIND(WHEN) TW_KIND(WHERE) TW_KIND(WHILE)
#undef TW_KIND
    default:
        return "?";
    }
}

// Control characters spelt out, so a dump stays on one line.
inline std::string visible(const QString& s)
{
    // A line break becomes a backslash and an n, so "a\n\tb" comes out as six visible characters.
    std::string out;
    for (QChar ch : s) {
        switch (ch.unicode()) {
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default: out += QString(ch).toStdString();
        }
    }
    return out;
}

// "KIND[text]" per token, separated by blanks.
inline std::string dumpColouring(const QString& text)
{
    // This call must come before the scanText() calls below, which receive positions but no text
    // and so rely on the scan made here.
    const auto tokens = colouringTokens(text);
    std::string out;
    for (const ColouringToken& t : tokens) {
        if (!out.empty())
            out += ' ';
        out += kindName(t.kind);
        // The token stores a length, while scanText() is given an end position: begin 4 and length
        // 3 ask for 4 to 7.
        out += '[' + visible(scanText(t.begin, t.begin + t.length)) + ']';
    }
    return out;
}

// "{breaks}KIND[text]LT" per token ("{n}" only when breaks were skipped,
// L and T the spacing flags), then "$" for the end token.
inline std::string dumpIndenter(const std::vector<IndenterToken>& tokens)
{
    // A LET token after two breaks, with leading 0 and trailing 1, is written {2}LET[let]01.
    std::string out;
    for (const IndenterToken& t : tokens) {
        if (!out.empty())
            out += ' ';
        if (t.newlineCount)
            out += '{' + std::to_string(t.newlineCount) + '}';
        // The end token has no name, text or flags to show, but breaks skipped before it are
        // already written, so one trailing line break gives {1}$.
        if (t.kind == 0) {
            out += '$';
            continue;
        }
        out += kindName(t.kind);
        out += '[' + visible(t.text) + ']' + std::to_string(t.leading) + std::to_string(t.trailing);
    }
    return out;
}

// The view does not own its characters, so rows should use literals, which last for the whole run.
// The expected side can be a plain C string because visible() spells a NUL as a backslash and a 0.
struct DumpCase {
    std::u16string_view input;  // write rows as u"..."sv: a NUL may be part of them
    const char* expected;
};

// The size is passed explicitly because fromUtf16() would otherwise stop at the first NUL;
// u"a\0b"sv keeps its three units.
inline QString qs(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

} // namespace lextest
