#include "indent/twindenter.h"

#include "core/tokens.h"
#include "core/lexers.h"
#include "indent/lexicalcheck.h"
#include "indent/twindenter_p.h"
#include "platform/base/graphemes.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

TWIndenter::DiagnosticSink& diagnosticSink()
{
    static TWIndenter::DiagnosticSink sink;
    return sink;
}

void writeDiagnostic(const QString& line)
{
    if (const auto& sink = diagnosticSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The user-perceived character at index `i` (0 or 1) of a token's text, empty
// when the text is shorter. ASCII needs no boundary finder.
QStringView characterAt(QStringView text, qsizetype i)
{
    const qsizetype n = text.size();
    bool simple = n > i;
    for (qsizetype u = 0; simple && u <= i; ++u)
        simple = tw::isSimpleUnit(text[u].unicode(), u + 1 < n ? text[u + 1].unicode() : 0);
    if (simple)
        return text.mid(i, 1);
    const tw::GraphemeTable table(text);
    return i < table.count() ? table.at(text, i) : QStringView();
}

// The Caml Light indenter also meets OCaml text (".ml" files under a Caml
// Light toplevel): the check reads both languages' tokens.
constexpr auto kDialect = tw::indent::Dialect::CamlLight;

} // namespace

std::optional<QString> TWIndenter::doIndent(const QString& text, int tabVal,
                                            bool indentAfterIn, bool indentFilter)
{
    if (text.isEmpty())
        return QString();
    return Engine(text, tabVal, indentAfterIn, indentFilter).run();
}

TWIndenter::DiagnosticSink TWIndenter::setDiagnosticSink(DiagnosticSink sink)
{
    return std::exchange(diagnosticSink(), std::move(sink));
}

TWIndenter::Engine::Engine(const QString& text, int tabVal, bool indentAfterIn, bool indentFilter)
    : m_text(text)
    , m_tokens(camlLightTokens(text))
    , indent_after_in(indentAfterIn ? 1 : 0)
    , indent_filter(indentFilter ? 1 : 0)
{
    if (tabVal <= 0) {
        cnt = 1;
        tab = QStringLiteral("\t");
    } else {
        cnt = tabVal;
        tab = QString(tabVal, u' ');
    }
    // The lexer's end token (kind 0) is not a token to emit: the end of the
    // text is where m_tokens runs out.
    const auto end = std::find_if(m_tokens.begin(), m_tokens.end(),
                                  [](const IndenterToken& t) { return t.kind == 0; });
    m_tokens.erase(end, m_tokens.end());
    // The positions of the scan that made the tokens are still at hand.
    m_gluedToNext.assign(m_tokens.size(), false);
    tw::indent::TokenInteriorCheck compiler(m_text, kDialect);
    for (std::size_t i = 0; i + 1 < m_tokens.size(); ++i) {
        const qsizetype join = scanUtf16Offset(m_tokens[i].end);
        if (join == scanUtf16Offset(m_tokens[i + 1].begin))
            m_gluedToNext[i] = compiler.inside(join);
    }
    la = m_tokens.empty() ? 0 : m_tokens.front().kind;
    result.reserve(text.size() + text.size() / 4);
}

std::optional<QString> TWIndenter::Engine::run()
{
    while (la != 0) {
        phrase();
        if (err)
            return std::nullopt;
    }
    // Whatever the rules decided, a result that the compiler would read as
    // other tokens is refused like a text that does not parse.
    if (!tw::indent::sameLexicalTokens(m_text, result, kDialect)) {
        fail(QStringLiteral("indentation would change the tokens"));
        return std::nullopt;
    }
    return result;
}

void TWIndenter::Engine::fail(const QString& diagnostic)
{
    // Rules that are already inside a construct may meet further mismatches
    // while they unwind; the first one is the one that explains the failure.
    if (!err)
        writeDiagnostic(diagnostic);
    err = true;
}

void TWIndenter::Engine::match(int k, int indent)
{
    if (k != la)
        fail(QStringLiteral("match error: expected: %1  got: %2").arg(k).arg(la));
    if (la == 0)
        return;
    emitLookahead(indent);
    // A comment keeps the level of the token before it, so the grammar rules
    // never meet one.
    while (la == COMMENT)
        emitLookahead(indent);
}

void TWIndenter::Engine::appendIndent(int indent)
{
    for (int i = 0; i < indent; ++i)
        result += tab;
}

void TWIndenter::Engine::emitLookahead(int indent)
{
    const IndenterToken& emitted = m_tokens[m_look];
    // Blank lines stay empty; only the token's own line is indented.
    if (emitted.newlineCount > 0) {
        for (int64_t i = 0; i < emitted.newlineCount; ++i)
            result += u'\n';
        appendIndent(indent);
        m_run.clear();
    }
    if (m_run.size() >= 8)
        m_run.erase(m_run.begin(), m_run.begin() + 4);
    m_run.push_back(result.size());
    result += emitted.text;
    const bool glued = m_gluedToNext[m_look];
    ++m_look;
    if (m_look == m_tokens.size()) {
        // Blanks and line breaks after the last token are not reproduced.
        la = 0;
        return;
    }
    const IndenterToken& next = m_tokens[m_look];
    la = next.kind;
    // Nothing is written at the end of a line, and the two parts of one
    // token of the compiler's stay together.
    if (next.newlineCount != 0 || glued)
        return;
    if (blankBetween(emitted, next)
        || !tw::indent::joinsCleanly(gluedContext(), next.text, kDialect)) {
        result += u' ';
        m_run.clear();
    }
}

QStringView TWIndenter::Engine::gluedContext() const
{
    // No token of the compiler's reaches across more than a few of ours.
    constexpr std::size_t kTokens = 4;
    const std::size_t first = m_run.size() > kTokens ? m_run.size() - kTokens : 0;
    return QStringView(result).mid(m_run.empty() ? result.size() : m_run[first]);
}

bool TWIndenter::Engine::blankBetween(const IndenterToken& emitted, const IndenterToken& next) const
{
    // A lone quote must not run into what follows and form a character
    // literal, even at the end of a line.
    if (emitted.text == u"'")
        return next.end - next.begin == 1 || characterAt(next.text, 1) == u"'";
    if (emitted.text == u"`")
        return !(next.kind == IDENTIFIER || characterAt(next.text, 0) == u"`");
    if (next.newlineCount != 0)
        return false;
    if (emitted.trailing == 1 && next.leading == 1)
        return true;
    // Never glue a "(*" or a "*)" that was not there. The toplevel reads
    // code units, not characters, so a combining mark after the "*" would
    // not stop it from opening a comment: compare the first units.
    const char16_t first = emitted.text.isEmpty() ? 0 : emitted.text[0].unicode();
    const char16_t nextFirst = next.text.isEmpty() ? 0 : next.text[0].unicode();
    if (first == u'(' && nextFirst == u'*')
        return true;
    if (first == u'*' && nextFirst == u')')
        return true;
    // Nor glue a "." to a following "(": ".(" is a token of its own, so a
    // comment there would turn into code and "x . (y)" into an index.
    if (emitted.text == u"." && nextFirst == u'(')
        return true;
    return false;
}

void TWIndenter::Engine::tokenRun(int level, std::initializer_list<int> stops)
{
    while (!err && la != 0 && la != ENDMARK
           && std::find(stops.begin(), stops.end(), la) == stops.end())
        match(la, level);
}

void TWIndenter::Engine::runToEqual(int level)
{
    // The "=" of a record pattern such as {a = x} is part of the run.
    int braces = 0;
    while (!err && la != 0 && la != ENDMARK && !(la == EQUAL && braces == 0)) {
        if (la == LBRACE)
            ++braces;
        else if (la == RBRACE)
            --braces;
        match(la, level);
    }
}

void TWIndenter::Engine::typeRun(int level)
{
    tokenRun(level, {AND, SEMICOLON, RBRACE});
}

void TWIndenter::Engine::phrase()
{
    if (err)
        return;
    if (la == COMMENT)
        match(COMMENT, 0);
    switch (la) {
    case LET:
        // A toplevel definition: the heads at 0, the bound expressions at 1.
        // Unlike a local "let", it may go without "in".
        match(LET, 0);
        letBindings(0);
        if (!err && la == IN) {
            match(IN, 0);
            expr(indent_after_in);
        }
        break;
    case TYPE:
        match(TYPE, 0);
        type_def(1);
        while (!err && la == AND) {
            match(AND, 1);
            type_def(1);
        }
        break;
    case SHARP:
        match(SHARP, 0);
        tokenRun(0, {});
        break;
    default:
        expr(0);
        break;
    }
    // Only the last phrase of the text may go without its ";;".
    if (!err && la != 0)
        match(ENDMARK, 0);
}
