// The colouring lexer: cuts Caml text into the tokens by which the input pane
// is coloured. It skips nothing, so its tokens tile the text; comments and
// strings are not single tokens (the highlighter follows the LCOMMENT,
// RCOMMENT and STRING tokens). It knows the keywords of OCaml and Caml Light,
// and OCaml's quoted strings {id|...|id} whatever the toplevel: their opening
// is no valid Caml Light code, and a "{" that opens none is a brace as ever.

#include "core/charclass.h"
#include "core/lexers.h"
#include "core/lexscan_p.h"
#include "core/scanstate.h"
#include "core/tokens.h"

using tw::lex::KeywordTable;
using tw::lex::ScanChars;

namespace {

const KeywordTable& keywords()
{
    static const KeywordTable table = {
        {u"and", KEYWORD},        {u"as", KEYWORD},          {u"asr", OPERATOR},
        {u"begin", BEGIN},        {u"class", KEYWORD},       {u"do", DO},
        {u"done", DONE},          {u"downto", KEYWORD},      {u"else", ELSE},
        {u"end", END},            {u"exception", KEYWORD},   {u"false", KEYWORD},
        {u"for", KEYWORD},        {u"fun", KEYWORD},         {u"function", KEYWORD},
        {u"functor", KEYWORD},    {u"if", IF},               {u"in", IN},
        {u"include", KEYWORD},    {u"inherit", KEYWORD},     {u"inherit!", KEYWORD},
        {u"initializer", KEYWORD}, {u"land", OPERATOR},      {u"let", LET},
        {u"lnot", OPERATOR},      {u"lor", OPERATOR},        {u"lsl", OPERATOR},
        {u"lsr", OPERATOR},       {u"lxor", OPERATOR},       {u"match", TRY},
        {u"method", KEYWORD},     {u"method!", KEYWORD},     {u"mod", OPERATOR},
        {u"module", KEYWORD},     {u"mutable", KEYWORD},     {u"new", KEYWORD},
        {u"not", OPERATOR},       {u"object", KEYWORD},      {u"of", KEYWORD},
        {u"open", KEYWORD},       {u"or", OPERATOR},         {u"parser", KEYWORD},
        {u"prefix", KEYWORD},     {u"rec", KEYWORD},         {u"sig", KEYWORD},
        {u"struct", KEYWORD},     {u"then", THEN},           {u"to", KEYWORD},
        {u"true", KEYWORD},       {u"try", TRY},             {u"type", KEYWORD},
        {u"val", KEYWORD},        {u"val!", KEYWORD},        {u"value", KEYWORD},
        {u"virtual", KEYWORD},    {u"when", KEYWORD},        {u"where", KEYWORD},
        {u"while", KEYWORD},      {u"with", WITH},
    };
    return table;
}

class ColouringLexer {
public:
    void start(std::shared_ptr<ScanChars> chars)
    {
        m_chars = std::move(chars);
        m_p = m_q = 0;
        m_state = ColouringStringState();
    }
    void resume(const ColouringStringState& state) { m_state = state; }
    const ColouringStringState& state() const { return m_state; }
    int next();

private:
    int form();
    int word();
    int structural();
    int plain(char16_t c);
    int operatorRun();
    int charLiteral();
    int number();
    bool isBlankAt(qsizetype i);
    bool isDelimiterCharAt(qsizetype i);
    bool quotedStringOpens();
    int quotedStringPart();

    std::shared_ptr<ScanChars> m_chars;
    qsizetype m_p = 0;  // the next unread character
    qsizetype m_q = 0;  // where the current token began
    char16_t m_t = u' ';  // first unit of the character consumed last
    ColouringStringState m_state;
};

int ColouringLexer::next()
{
    if (!m_chars || m_chars->atEnd(m_p)) {
        scanString = QString();
        return 0;
    }
    tokenBegin += tokenLength;
    m_t = m_chars->lead(m_p);
    ++m_p;
    const int kind = m_state.kind == ColouringStringState::InQuotedString ? quotedStringPart() : form();
    tokenLength = m_p - m_q;
    m_q = m_p;
    return kind;
}

int ColouringLexer::form()
{
    ScanChars& c = *m_chars;
    const qsizetype first = m_q;
    if (c.isAlphaAt(first))
        return word();
    if (isBlankAt(first))
        return WHITESPACE;
    if (const int kind = structural())
        return kind;
    if (c.is(first, m_t))
        return plain(m_t);
    return UNKNOWN;
}

bool ColouringLexer::isBlankAt(qsizetype i)
{
    ScanChars& c = *m_chars;
    return c.is(i, u' ') || c.is(i, u'\t') || c.is(i, u'\n') || c.is(i, u'\r') || c.isCrLf(i);
}

bool ColouringLexer::isDelimiterCharAt(qsizetype i)
{
    const char16_t u = m_chars->lead(i);
    return ((u >= u'a' && u <= u'z') || u == u'_') && m_chars->is(i, u);
}

// After a plain "{" outside strings: the id and the "|" of a quoted string's
// opening, taken when they are there. The "|" may carry combining marks, as
// OCaml, which reads bytes, counts the marks to the string.
bool ColouringLexer::quotedStringOpens()
{
    ScanChars& c = *m_chars;
    qsizetype k = m_p;
    while (isDelimiterCharAt(k))
        ++k;
    if (!c.opens(k, u'|'))
        return false;
    m_state = {ColouringStringState::InQuotedString, c.slice(m_p, k).toString()};
    m_p = k + 1;
    return true;
}

// Inside a quoted string nothing is an escape, a quote or a comment bracket:
// a token is a blank, the closing "|id}", a "|" that does not close, or a
// run of other characters. A run stops before every "|", so that no closing
// is swallowed, and before every character that begins with a blank, so that
// it never depends on whether a mark follows the blank (the highlighter
// resumes lexing at blanks).
int ColouringLexer::quotedStringPart()
{
    ScanChars& c = *m_chars;
    const qsizetype first = m_q;
    if (isBlankAt(first))
        return WHITESPACE;
    if (c.is(first, u'|')) {
        const QString& id = m_state.delimiter;
        qsizetype k = m_p;
        qsizetype j = 0;
        while (j < id.size() && c.is(k, id[j].unicode())) {
            ++k;
            ++j;
        }
        if (j == id.size() && c.opens(k, u'}')) {
            m_p = k + 1;
            m_state = ColouringStringState();
            return STRING;
        }
        return UNKNOWN;
    }
    for (;;) {
        const char16_t u = c.lead(m_p);
        if (u == 0 && c.atEnd(m_p))
            break;
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || c.is(m_p, u'|'))
            break;
        ++m_p;
    }
    return UNKNOWN;
}

int ColouringLexer::word()
{
    ScanChars& c = *m_chars;
    while (!c.atEnd(m_p) && c.isAlNumAt(m_p))
        ++m_p;
    QStringView text = c.slice(m_q, m_p);
    if (text == u"_")
        return KEYSYM;
    if ((text == u"inherit" || text == u"method" || text == u"val") && c.is(m_p, u'!')) {
        ++m_p;
        text = c.slice(m_q, m_p);
    }
    return keywords().find(text, IDENTIFIER);
}

// Quotes, brackets, "*", ";" and the backslash, known by their first unit
// even when combining marks follow them.
int ColouringLexer::structural()
{
    ScanChars& c = *m_chars;
    switch (m_t) {
    case u'(':
        if (c.opens(m_p, u'*')) {
            ++m_p;
            return LCOMMENT;
        }
        return LPAR;
    case u')':
        return RPAR;
    case u'*':
        if (c.opens(m_p, u')')) {
            ++m_p;
            return RCOMMENT;
        }
        return operatorRun();
    case u'{':
        if (m_state.kind == ColouringStringState::Outside && c.is(m_q, u'{') && quotedStringOpens())
            return STRING;
        if (c.is(m_p, u'<')) {
            ++m_p;
            return LOBJECT;
        }
        return LBRACE;
    case u'}':
        return RBRACE;
    case u'[':
        if (c.is(m_p, u'|')) {
            ++m_p;
            return LLIST;
        }
        if (c.is(m_p, u'<') || c.is(m_p, u'>')) {
            ++m_p;
            return LSTREAM;
        }
        return LBRACKET;
    case u']':
        return RBRACKET;
    case u'"':
        m_state.kind = m_state.kind == ColouringStringState::Outside ? ColouringStringState::InString
                                                                     : ColouringStringState::Outside;
        return STRING;
    case u'\\':
        // A backslash pairs with exactly the character after it, so that an
        // escaped quote or backslash never leaves a quote of its own behind
        // and every string literal shows exactly two STRING tokens.
        if (c.opens(m_p, u'"')) {
            ++m_p;
            return UNKNOWN;
        }
        if (c.opens(m_p, u'\\') || c.is(m_p, u'n') || c.is(m_p, u't') || c.is(m_p, u'r')
            || c.is(m_p, u'x') || c.is(m_p, u'b') || c.opens(m_p, u'\'')
            || c.opens(m_p, u'`') || c.isDigitAt(m_p)) {
            ++m_p;
            return KEYSYM;
        }
        return operatorRun();
    case u';':
        if (c.opens(m_p, u';'))
            ++m_p;
        return KEYSYM;
    case u'\'':
    case u'`':
        return charLiteral();
    default:
        return 0;
    }
}

// The other characters, which count only when they stand alone.
int ColouringLexer::plain(char16_t t)
{
    ScanChars& c = *m_chars;
    switch (t) {
    case u'>':
        if (c.opens(m_p, u'}')) {
            ++m_p;
            return ROBJECT;
        }
        if (c.opens(m_p, u']')) {
            ++m_p;
            return RSTREAM;
        }
        return operatorRun();
    case u'|':
        if (c.opens(m_p, u']')) {
            ++m_p;
            return RLIST;
        }
        if (c.isOpCharAt(m_p))
            return operatorRun();
        return KEYSYM;
    case u':':
        if (c.is(m_p, u':') || c.is(m_p, u'=') || c.is(m_p, u'>')) {
            ++m_p;
            return OPERATOR;
        }
        return KEYSYM;
    case u'-':
        if (c.is(m_p, u'>') && !c.isOpCharAt(m_p + 1)) {
            ++m_p;
            return KEYSYM;
        }
        return operatorRun();
    case u'#':
    case u',':
    case u'.':
        return KEYSYM;
    case u'0':
        if (c.is(m_p, u'x') || c.is(m_p, u'X')) {
            ++m_p;
            while (c.isXDigitAt(m_p))
                ++m_p;
            return INTEGER;
        }
        return number();
    case u'1': case u'2': case u'3': case u'4': case u'5':
    case u'6': case u'7': case u'8': case u'9':
        return number();
    case u'!': case u'$': case u'%': case u'&': case u'+': case u'/':
    case u'<': case u'=': case u'?': case u'@': case u'^': case u'~':
        return operatorRun();
    default:
        return UNKNOWN;
    }
}

int ColouringLexer::operatorRun()
{
    // Only colours depend on these tokens, so the run keeps its habit of
    // leaving the text's last character to a token of its own.
    ScanChars& c = *m_chars;
    auto beforeLast = [&] { return !c.atEnd(m_p) && !c.isLast(m_p); };
    if (!beforeLast())
        return OPERATOR;
    while (!c.opens(m_p + 1, u')') && c.isOpCharAt(m_p)
           && !(c.opens(m_p, u';') && c.opens(m_p + 1, u';')) && beforeLast())
        ++m_p;
    return OPERATOR;
}

int ColouringLexer::charLiteral()
{
    ScanChars& c = *m_chars;
    const char16_t close = m_t;
    if (c.opens(m_p, u'\\')) {
        ++m_p;
        if (c.isDigitAt(m_p)) {
            if (c.isDigitAt(m_p + 1) && c.isDigitAt(m_p + 2) && c.opens(m_p + 3, close)) {
                m_p += 4;
                return CHAR;
            }
            return UNKNOWN;
        }
        if (c.is(m_p, u'x')) {
            if (c.isXDigitAt(m_p + 1) && c.isXDigitAt(m_p + 2) && c.opens(m_p + 3, close)) {
                m_p += 4;
                return CHAR;
            }
            return UNKNOWN;
        }
        // The double quote is an escape too: '\"' must not leave a quote that
        // opens a string.
        if (c.is(m_p, u'n') || c.is(m_p, u't') || c.is(m_p, u'b') || c.is(m_p, u'r')
            || c.opens(m_p, u'\\') || c.opens(m_p, u'\'') || c.opens(m_p, u'`')
            || c.opens(m_p, u'"')) {
            ++m_p;
            if (c.opens(m_p, close)) {
                ++m_p;
                return CHAR;
            }
        }
    }
    if (c.atEnd(m_p))
        return UNKNOWN;
    if (c.opens(m_p + 1, close)) {
        m_p += 2;
        return CHAR;
    }
    return KEYSYM;
}

int ColouringLexer::number()
{
    ScanChars& c = *m_chars;
    auto digits = [&] {
        while (c.isDigitAt(m_p))
            ++m_p;
    };
    digits();
    bool isFloat = false;
    if (c.is(m_p, u'.')) {
        ++m_p;
        digits();
        isFloat = true;
    }
    if (c.is(m_p, u'e') || c.is(m_p, u'E')) {
        ++m_p;
        if (c.is(m_p, u'-') || c.is(m_p, u'+'))
            ++m_p;
        digits();
        isFloat = true;
    }
    return isFloat ? FLOAT : INTEGER;
}

ColouringLexer& lexer()
{
    static ColouringLexer instance;
    return instance;
}

} // namespace

void yy_scan_string()
{
    lexer().start(tw::lex::prepareScan());
    tokenBegin = 0;
    tokenLength = 0;
}

int yylex()
{
    return lexer().next();
}

void yy_resume_in(const ColouringStringState& state)
{
    lexer().resume(state);
}

const ColouringStringState& yy_string_state()
{
    return lexer().state();
}
