// The OCaml indenter lexer: the finer twin of the Caml Light one. It scans
// white space, comments, strings, words, literals and operator runs the same
// way, but tells apart lower-case from capitalised names, infix from prefix
// symbols, unit and the empty list, the object and stream brackets and the
// literal kinds, and knows the OCaml keywords.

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
        {u"and", AND},
        {u"as", AS},
        {u"asr", INFIX_SYMBOL},
        {u"assert", ASSERT},
        {u"begin", BEGIN},
        {u"class", CLASS},
        {u"constraint", CONSTRAINT},
        {u"do", DO},
        {u"done", DONE},
        {u"downto", DOWNTO},
        {u"else", ELSE},
        {u"end", END},
        {u"exception", EXCEPTION},
        {u"external", EXTERNAL},
        {u"false", BOOLVALUE},
        {u"for", FOR},
        {u"fun", FUN},
        {u"function", FUNCTION},
        {u"functor", FUNCTOR},
        {u"if", IF},
        {u"in", IN},
        {u"include", INCLUDE},
        {u"inherit", INHERIT},
        {u"initializer", INITIALIZER},
        {u"land", INFIX_SYMBOL},
        {u"lazy", LAZY},
        {u"let", LET},
        {u"lnot", INFIX_SYMBOL},
        {u"lor", INFIX_SYMBOL},
        {u"lsl", INFIX_SYMBOL},
        {u"lsr", INFIX_SYMBOL},
        {u"lxor", INFIX_SYMBOL},
        {u"match", MATCH},
        {u"method", METHOD},
        {u"mod", INFIX_SYMBOL},
        {u"module", MODULE},
        {u"mutable", MUTABLE},
        {u"new", NEW},
        {u"object", OBJECT},
        {u"of", OF},
        {u"open", OPEN},
        {u"or", INFIX_SYMBOL},
        {u"parser", PARSER},
        {u"private", PRIVATE},
        {u"rec", REC},
        {u"sig", SIG},
        {u"struct", STRUCT},
        {u"then", THEN},
        {u"to", TO},
        {u"true", BOOLVALUE},
        {u"try", TRY},
        {u"type", TYPE},
        {u"val", VAL},
        {u"virtual", VIRTUAL},
        {u"when", WHEN},
        {u"while", WHILE},
        {u"with", WITH},
    };
    return table;
}

class OCamlLexer {
public:
    void start(std::shared_ptr<ScanChars> chars) { m_scan.start(std::move(chars)); }
    int next();

private:
    int word();
    int structural();
    int plain(char16_t c);
    int charLiteral();
    int prefixSymbol();

    IndenterScan m_scan;
};

int OCamlLexer::next()
{
    IndenterScan& s = m_scan;
    if (!s.beginToken())
        return 0;
    ScanChars& c = s.chars();
    if (c.isAlphaAt(token_begin))
        return word();
    if (const int kind = structural())
        return kind;
    if (c.is(token_begin, s.t))
        return plain(s.t);
    return s.finish(OTHER, 1, 1);
}

int OCamlLexer::word()
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    s.wordRest();
    const QStringView text = c.slice(token_begin, s.p);
    if (text == u"_")
        return s.finish(OTHER, 1, 1);
    int kind = keywords().find(text, 0);
    // A binding operator ("let*", "and+") is one token; the grammar has no
    // place for it, so a text using one is left alone.
    if ((kind == LET || kind == AND) && s.bindingOperator())
        return s.finish(OTHER, 1, 1);
    if (kind == INHERIT || kind == METHOD || kind == VAL) {
        if (c.is(s.p, u'!'))
            ++s.p;
    } else if (kind == 0) {
        kind = c.isLowerCaseAt(token_begin) ? LOWERCASE_IDENT : CAPITALIZED_IDENT;
    }
    return s.finish(kind, 1, 1);
}

// Quotes, brackets, "*", ";" and the backslash, known by their first unit
// even when combining marks follow them.
int OCamlLexer::structural()
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    switch (s.t) {
    case u'(':
        if (c.opens(s.p, u'*'))
            return s.comment() ? s.finish(COMMENT, 1, 1) : s.finish(OTHER, 1, 0);
        if (s.emptyPair(u')'))
            return s.finish(UNIT, 1, 1);
        return s.finish(LPAR, 1, 0);
    case u')':
        return s.finish(RPAR, 0, 1);
    case u'*':
        if (c.opens(s.p, u')')) {
            ++s.p;
            return s.finish(OTHER, 1, 1);
        }
        s.operatorRun();
        return s.finish(INFIX_SYMBOL, 1, 1);
    case u'{':
        if (c.is(s.p, u'<')) {
            ++s.p;
            return s.finish(LOBJECT, 1, 1);
        }
        return s.braceOrQuotedString();
    case u'}':
        return s.finish(RBRACE, 0, 1);
    case u'[':
        if (c.is(s.p, u'|')) {
            ++s.p;
            return s.finish(LLIST, 1, 1);
        }
        if (c.is(s.p, u'<')) {
            ++s.p;
            return s.finish(LSTREAM, 1, 1);
        }
        if (c.is(s.p, u'>')) {
            ++s.p;
            return s.finish(LBRACKETSUP, 1, 1);
        }
        if (s.emptyPair(u']'))
            return s.finish(EMPTYLIST, 1, 1);
        return s.finish(LBRACKET, 1, 0);
    case u']':
        return s.finish(RBRACKET, 0, 1);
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
int OCamlLexer::plain(char16_t t)
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    switch (t) {
    case u'>':
        if (c.opens(s.p, u'}')) {
            ++s.p;
            return s.finish(ROBJECT, 1, 1);
        }
        if (c.opens(s.p, u']')) {
            ++s.p;
            return s.finish(RSTREAM, 1, 1);
        }
        break;
    case u'|':
        if (c.opens(s.p, u']')) {
            ++s.p;
            return s.finish(RLIST, 1, 1);
        }
        if (c.isOpCharAt(s.p))
            break;
        return s.finish(INFIX_SYMBOL, 1, 1);
    case u':':
        if (c.is(s.p, u':')) {
            ++s.p;
            return s.finish(COLONCOLON, 1, 1);
        }
        if (c.is(s.p, u'=')) {
            ++s.p;
            return s.finish(INFIX_SYMBOL, 1, 1);
        }
        if (c.is(s.p, u'>')) {
            ++s.p;
            return s.finish(COLONSUP, 1, 1);
        }
        return s.finish(COLON, 0, 1);
    case u'-':
        if (c.is(s.p, u'>') && !c.isOpCharAt(s.p + 1)) {
            ++s.p;
            return s.finish(RIGHTARROW, 1, 1);
        }
        break;
    case u'#':
        return s.finish(SHARP, 0, 0);
    case u',':
        return s.finish(COMMA, 0, 1);
    case u'.':
        if (c.is(s.p, u'.')) {
            ++s.p;
            return s.finish(DOTDOT, 0, 0);
        }
        return s.finish(DOT, 0, 0);
    case u'!':
    case u'?':
    case u'~':
        return prefixSymbol();
    case u'<':
        if (c.is(s.p, u'-') && !c.isOpCharAt(s.p + 1)) {
            ++s.p;
            return s.finish(LEFTARROW, 1, 1);
        }
        break;
    case u'0':
        if (s.basedNumber())
            return s.finish(OTHER, 1, 1);
        return s.finish(s.number() ? FLOAT : INTEGER, 1, 1);
    case u'1': case u'2': case u'3': case u'4': case u'5':
    case u'6': case u'7': case u'8': case u'9':
        return s.finish(s.number() ? FLOAT : INTEGER, 1, 1);
    case u'$': case u'%': case u'&': case u'+': case u'/': case u'=': case u'@': case u'^':
        break;
    default:
        return s.finish(OTHER, 1, 1);
    }
    // An operator run.
    s.operatorRun();
    return s.finish(INFIX_SYMBOL, 1, 1);
}

int OCamlLexer::prefixSymbol()
{
    IndenterScan& s = m_scan;
    ScanChars& c = s.chars();
    const qsizetype after = s.p;
    while (c.isOpCharAt(s.p))
        ++s.p;
    if (s.t == u'!' && s.p == after + 1 && c.is(after, u'='))
        return s.finish(INFIX_SYMBOL, 1, 1);
    return s.finish(PREFIX_SYMBOL, 1, 0);
}

int OCamlLexer::charLiteral()
{
    IndenterScan& s = m_scan;
    switch (s.charLiteral()) {
    case IndenterScan::CharLiteral::Complete:
        return s.finish(CHAR, 1, 1);
    case IndenterScan::CharLiteral::BrokenEscape:
    case IndenterScan::CharLiteral::AtEnd:
        return s.finish(OTHER, 0, 0);
    case IndenterScan::CharLiteral::Lone:
        break;
    }
    return s.t == u'\'' ? s.finish(QUOTE, 1, 1) : s.finish(BACKQUOTE, 1, 0);
}

OCamlLexer& lexer()
{
    static OCamlLexer instance;
    return instance;
}

} // namespace

void tt_scan_string()
{
    lexer().start(tw::lex::prepareScan());
    token_begin = 0;
    newlineCount = 0;
}

int ttlex()
{
    return lexer().next();
}
