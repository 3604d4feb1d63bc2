// The Caml Light indenter lexer: the coarse token stream of the Caml Light
// indenter. White space is skipped (its line breaks counted); comments and
// strings are single tokens; most operators, numbers and character literals
// are OTHER. Every token reports whether it wants a blank before and after it.

#include "core/charclass.h"
#include "core/lexers.h"
#include "core/lexscan_p.h"
#include "core/scanstate.h"
#include "core/tokens.h"

using tw::lex::IndenterScan;
using tw::lex::KeywordTable;
using tw::lex::ScanChars;

namespace {

const KeywordTable& keywords()
{
    static const KeywordTable table = {
        {u"and", AND},       {u"asr", OTHER},     {u"begin", BEGIN},   {u"do", DO},
        {u"done", DONE},     {u"downto", TO},     {u"else", ELSE},     {u"end", END},
        {u"for", FOR},       {u"fun", FUN},       {u"function", FUNCTION},
        {u"if", IF},         {u"in", IN},         {u"land", OTHER},    {u"let", LET},
        {u"lnot", OTHER},    {u"lor", OTHER},     {u"lsl", OTHER},     {u"lsr", OTHER},
        {u"lxor", OTHER},    {u"match", MATCH},   {u"mod", OTHER},     {u"mutable", MUTABLE},
        {u"not", OTHER},     {u"of", OF},         {u"or", OTHER},      {u"parser", PARSER},
        {u"rec", REC},       {u"then", THEN},     {u"to", TO},         {u"try", TRY},
        {u"type", TYPE},     {u"where", WHERE},   {u"while", WHILE},   {u"with", WITH},
    };
    return table;
}

class CamlLightLexer {
public:
    void start(std::shared_ptr<ScanChars> chars) { m_scan.start(std::move(chars)); }
    int next();

private:
    int structural();
    int plain(char16_t c);
    int charLiteral();

    IndenterScan m_scan;
};

int CamlLightLexer::next()
{
    IndenterScan& s = m_scan;
    if (!s.beginToken())
        return 0;
    ScanChars& c = s.chars();
    if (c.isAlphaAt(token_begin)) {
        s.wordRest();
        const QStringView word = c.slice(token_begin, s.p);
        if (word == u"_")
            return s.finish(OTHER, 1, 1);
        const int kind = keywords().find(word, IDENTIFIER);
        // An OCaml binding operator ("let*", "and+") is one token, which no
        // rule expects.
        if ((kind == LET || kind == AND) && s.bindingOperator())
            return s.finish(OTHER, 1, 1);
        return s.finish(kind, 1, 1);
    }
    if (const int kind = structural())
        return kind;
    if (c.is(token_begin, s.t))
        return plain(s.t);
    return s.finish(OTHER, 1, 1);
}

// Quotes, brackets, "*", ";" and the backslash, known by their first unit
// even when combining marks follow them.
int CamlLightLexer::structural()
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    switch (s.t) {
    case u'(':
        if (c.opens(s.p, u'*'))
            return s.comment() ? s.finish(COMMENT, 1, 1) : s.finish(OTHER, 1, 0);
        if (s.emptyPair(u')'))
            return s.finish(OTHER, 1, 1);
        return s.finish(LPAR, 1, 0);
    case u')':
        return s.finish(RPAR, 0, 1);
    case u'*':
        if (c.opens(s.p, u')')) {
            ++s.p;
            return s.finish(OTHER, 1, 1);
        }
        s.operatorRun();
        return s.finish(OTHER, 1, 1);
    case u'{':
        return s.braceOrQuotedString();
    case u'}':
        return s.finish(RBRACE, 0, 1);
    case u'[':
        if (c.is(s.p, u'|')) {
            ++s.p;
            return s.finish(LPAR, 1, 0);
        }
        if (c.is(s.p, u'<')) {
            ++s.p;
            return s.finish(LSTREAM, 1, 0);
        }
        return s.finish(LPAR, 1, 0);
    case u']':
        return s.finish(RPAR, 0, 1);
    case u'"':
        return s.stringLiteral() ? s.finish(STRING, 1, 1) : s.finish(OTHER, 1, 0);
    case u'\\':
        if (c.opens(s.p, u'"'))
            ++s.p;
        return s.finish(OTHER, 1, 1);
    case u';':
        if (c.opens(s.p, u';')) {
            ++s.p;
            return s.finish(ENDMARK, 0, 0);
        }
        return s.finish(SEMICOLON, 0, 1);
    case u'\'':
    case u'`':
        return charLiteral();
    default:
        return 0;
    }
}

// The other characters, which count only when they stand alone.
int CamlLightLexer::plain(char16_t t)
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    switch (t) {
    case u'>':
        if (c.opens(s.p, u']')) {
            ++s.p;
            return s.finish(RSTREAM, 0, 1);
        }
        break;
    case u'|':
        if (c.opens(s.p, u']')) {
            ++s.p;
            return s.finish(RPAR, 0, 1);
        }
        if (c.isOpCharAt(s.p))
            break;
        return s.finish(VERTICALBAR, 1, 1);
    case u':':
        if (c.is(s.p, u':') || c.is(s.p, u'=')) {
            ++s.p;
            return s.finish(OTHER, 1, 1);
        }
        return s.finish(COLON, 0, 1);
    case u'-':
        if (c.is(s.p, u'>') && !c.isOpCharAt(s.p + 1)) {
            ++s.p;
            return s.finish(RIGHTARROW, 1, 1);
        }
        break;
    case u'#':
        return s.finish(SHARP, 1, 0);
    case u',':
        return s.finish(OTHER, 0, 1);
    case u'.':
        if (c.opens(s.p, u'(')) {
            ++s.p;
            return s.finish(DOTPAR, 0, 0);
        }
        // ".." of OCaml ("exn = ..", "< .. >"): glued to a neighbour it
        // would read as part of an operator.
        if (c.is(s.p, u'.')) {
            ++s.p;
            return s.finish(OTHER, 1, 1);
        }
        return s.finish(OTHER, 0, 0);
    case u'?':
    case u'~':
        // OCaml labels: "~x:" and "?x:" are one token, and "~x" or "?x"
        // stays glued to its name.
        if (c.isLowerCaseAt(s.p)) {
            const qsizetype name = s.p;
            s.wordRest();
            if (c.is(s.p, u':')) {
                ++s.p;
                return s.finish(OTHER, 1, 1);
            }
            s.p = name;
            return s.finish(OTHER, 1, 0);
        }
        return s.finish(OTHER, 1, 1);
    case u'!':
        return s.finish(OTHER, 1, 0);
    case u'<':
        if (c.is(s.p, u'-') && !c.isOpCharAt(s.p + 1)) {
            ++s.p;
            return s.finish(OTHER, 1, 1);
        }
        break;
    case u'=':
        if (c.is(s.p, u'=') && !c.isOpCharAt(s.p + 1)) {
            ++s.p;
            return s.finish(EQUALEQUAL, 1, 1);
        }
        // "==-" or "=>": cut into "=" and the rest, the run would read back
        // as another operator once re-spaced; it stays one run.
        if (c.isOpCharAt(s.p))
            break;
        return s.finish(EQUAL, 1, 1);
    case u'0':
        if (!s.basedNumber())
            s.number();
        return s.finish(OTHER, 1, 1);
    case u'1': case u'2': case u'3': case u'4': case u'5':
    case u'6': case u'7': case u'8': case u'9':
        s.number();
        return s.finish(OTHER, 1, 1);
    case u'$': case u'%': case u'&': case u'+': case u'/': case u'@': case u'^':
        break;
    default:
        return s.finish(OTHER, 1, 1);
    }
    // An operator run.
    s.operatorRun();
    return s.finish(OTHER, 1, 1);
}

int CamlLightLexer::charLiteral()
{
    IndenterScan& s = m_scan;
    switch (s.charLiteral()) {
    case IndenterScan::CharLiteral::Complete:
    case IndenterScan::CharLiteral::Lone:
        return s.finish(OTHER, 1, 1);
    case IndenterScan::CharLiteral::BrokenEscape:
    case IndenterScan::CharLiteral::AtEnd:
        break;
    }
    return s.finish(OTHER, 0, 0);
}

CamlLightLexer& lexer()
{
    static CamlLightLexer instance;
    return instance;
}

} // namespace

void zz_scan_string()
{
    lexer().start(tw::lex::prepareScan());
    token_begin = 0;
    newlineCount = 0;
}

int zzlex()
{
    return lexer().next();
}
