// The token stream and the output engine of the OCaml indenter: the run's
// set-up and phrase loop, twlex, match, save points and the budgets.

#include "indent/ocamlindenter_p.h"

#include "core/lexers.h"
#include "core/scanstate.h"
#include "core/tokens.h"
#include "indent/lexicalcheck.h"
#include "platform/base/graphemes.h"

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The first user-perceived characters of a token text, as views: up to
// `want` of them. Plain text is cut by code unit; only texts that need it go
// to the grapheme table.
struct LeadingChars {
    QStringView chars[2];
    int count = 0;  // 0, 1 or 2 (2 means "two or more")
};

LeadingChars leadingChars(QStringView s)
{
    LeadingChars out;
    const qsizetype n = s.size();
    if (n == 0)
        return out;
    auto unit = [&](qsizetype i) { return i < n ? s[i].unicode() : char16_t(0); };
    if (tw::isSimpleUnit(unit(0), unit(1)) && (n < 2 || tw::isSimpleUnit(unit(1), unit(2)))) {
        out.chars[0] = QStringView(s).mid(0, 1);
        out.count = 1;
        if (n >= 2) {
            out.chars[1] = QStringView(s).mid(1, 1);
            out.count = 2;
        }
        return out;
    }
    const tw::GraphemeTable table(s);
    out.count = int(std::min<qsizetype>(table.count(), 2));
    for (int i = 0; i < out.count; ++i)
        out.chars[i] = table.at(s, i);
    return out;
}

bool firstCharIs(QStringView s, char16_t c)
{
    if (s.isEmpty() || s[0].unicode() != c)
        return false;
    const LeadingChars lc = leadingChars(s);
    return lc.chars[0].size() == 1;
}

constexpr auto kDialect = tw::indent::Dialect::OCaml;

} // namespace

TWOCamlIndenter::TWOCamlIndenter(int tabVal, bool indentAfterIn, bool indentFilter)
    : tab(tabVal <= 0 ? QStringLiteral("\t") : QString(tabVal, u' ')),
      indent_after_in(indentAfterIn ? 1 : 0),
      indent_filter(indentFilter ? 1 : 0)
{
}

std::optional<QString> TWOCamlIndenter::run(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("");

    m_text = text;
    scanString = text;
    tt_tokenArray.clear();
    tokenIndex = 0;
    la = -1;
    ::newlineCount = 0;
    ::leading = 0;
    ::trailing = 0;
    result.clear();
    indentMarks.clear();
    lexbuf = {};
    lexbuf1 = {};

    // Cut the whole text into tokens before any parsing, so that a save point
    // can go back to any earlier token by its index. Every token holds at
    // least one character, which bounds the loop even for a faulty lexer.
    tt_scan_string();
    const qsizetype maxTokens = text.size() + 1;
    // Alongside, the compiler's own reading of the text tells which
    // neighbours must stay together.
    tw::indent::TokenInteriorCheck compiler(text, kDialect);
    qsizetype previousEnd = -1;  // UTF-16 end of the previous token
    bool tooMany = false;
    m_manyBreaks.clear();
    for (;;) {
        ::newlineCount = 0;
        const int kind = ttlex();
        uint32_t breaks = uint32_t(::newlineCount);
        if (::newlineCount >= kManyBreaks) {
            m_manyBreaks.insert(qsizetype(tt_tokenArray.size()), ::newlineCount);
            breaks = kManyBreaks;
        }
        if (kind == 0) {
            tt_tokenArray.push_back({0, 0, 0, 0, 0, breaks, uint32_t(text.size()), 0});
            break;
        }
        const qsizetype begin = scanUtf16Offset(token_begin);
        if (previousEnd >= 0 && previousEnd == begin)
            tt_tokenArray.back().gluedToNext = compiler.inside(previousEnd);
        previousEnd = scanUtf16Offset(token_end);
        tt_tokenArray.push_back({uint32_t(kind), uint32_t(::leading), uint32_t(::trailing), 0, 0,
                                 breaks, uint32_t(begin), uint32_t(previousEnd - begin)});
        if (qsizetype(tt_tokenArray.size()) > maxTokens) {
            tooMany = true;
            break;
        }
    }
    // The scan's own copy of the text and its character table are no longer
    // needed: let them go before the tokens are parsed.
    scanString.clear();
    tt_scan_string();
    scanString.clear();
    if (tooMany)
        return std::nullopt;
    // The result holds no more than the text (the indentation is added at
    // the end, in place): room for twice that is never copied to grow, and
    // the part of it that stays unused is never touched, so it costs nothing.
    result.reserve(2 * text.size() + 16);
    indentMarks.reserve(size_t(text.count(u'\n')) + 1);

    la = twlex();
    bool failed = false;
    while (la != 0 && !failed) {
        startPhrase();
        if (la == ENDMARK)
            failed = match(ENDMARK, 0);
        else
            failed = toplevel_phrase();
        failed = failed || aborted;
    }
    // Only the result is needed from here on.
    tt_tokenArray.clear();
    m_fusionCache.clear();
    m_manyBreaks.clear();
    lexbuf = lexbuf1 = {};
    if (failed)
        return std::nullopt;
    QString out = output();
    // The last word: whatever the rules above decided, a result that the
    // compiler would read as other tokens is refused like a text that does
    // not parse.
    if (!tw::indent::sameLexicalTokens(text, out, kDialect))
        return std::nullopt;
    return out;
}

int TWOCamlIndenter::twlex()
{
    ++steps;
    // The end token is never consumed, so this only guards against a rule
    // that breaks the contract.
    if (tokenIndex >= qsizetype(tt_tokenArray.size()))
        tokenIndex = qsizetype(tt_tokenArray.size()) - 1;
    const token& t = tt_tokenArray[size_t(tokenIndex)];
    ++tokenIndex;
    furthestToken = std::max(furthestToken, tokenIndex);
    lexbuf = textOf(t);
    leading = t.leading;
    trailing = t.trailing;
    newlineCount = t.newline == kManyBreaks ? m_manyBreaks.value(tokenIndex - 1) : t.newline;
    return t.num;
}

void TWOCamlIndenter::restore(const QXIndentLexerContext& context)
{
    tokenIndex = context.tokenIndex;
    la = twlex();
    result.truncate(context.index);
    // Every mark is followed by the text of its token, so a mark at the cut
    // itself was written after the save point.
    while (!indentMarks.empty() && indentMarks.back().position >= context.index)
        indentMarks.pop_back();
}

QString TWOCamlIndenter::output()
{
    // Written in place from the end backwards: each stretch moves right by
    // the indentation written before it, so nothing is read after it has
    // been overwritten and the text is never held twice.
    const qsizetype oldSize = result.size();
    qsizetype size = oldSize;
    for (const IndentMark& m : indentMarks)
        size += tab.size() * m.level;
    result.resize(size);
    char16_t* data = reinterpret_cast<char16_t*>(result.data());
    const char16_t* unit = reinterpret_cast<const char16_t*>(tab.constData());
    qsizetype from = oldSize;  // end of the stretch still to move
    qsizetype to = size;
    for (auto m = indentMarks.rbegin(); m != indentMarks.rend(); ++m) {
        const qsizetype length = from - m->position;
        to -= length;
        std::memmove(data + to, data + m->position, size_t(length) * sizeof(char16_t));
        for (int i = 0; i < m->level; ++i) {
            to -= tab.size();
            std::memcpy(data + to, unit, size_t(tab.size()) * sizeof(char16_t));
        }
        from = m->position;
    }
    std::vector<IndentMark>().swap(indentMarks);
    return std::exchange(result, QString());
}

bool TWOCamlIndenter::laIsName() const
{
    return la == LOWERCASE_IDENT || la == CAPITALIZED_IDENT;
}

void TWOCamlIndenter::startPhrase()
{
    steps = 0;
    phraseStart = tokenIndex - 1;
    furthestToken = tokenIndex;
}

bool TWOCamlIndenter::enterRule()
{
    ++depth;
    ++steps;
    if (aborted)
        return false;
    const int64_t budget = kStepBase + kStepsPerToken * int64_t(furthestToken - phraseStart);
    if (depth > kMaxDepth || steps > budget) {
        aborted = true;
        return false;
    }
    return true;
}

bool TWOCamlIndenter::match(int kind, int k)
{
    if (aborted || la != kind || la == 0)
        return true;
    // A comment that follows a token takes that token's level; a run of
    // comments is written in a loop so that no input deepens the stack.
    do {
        const int64_t c = newlineCount;
        if (c >= 1) {
            for (int64_t i = 0; i < c; ++i)
                result += u'\n';
            if (k > 0)
                indentMarks.push_back({uint32_t(result.size()), k});
            newlineCount = 0;
        }
        lexbuf1 = lexbuf;
        const int K = la;
        const int64_t T = trailing;
        const qsizetype writtenIndex = tokenIndex - 1;
        la = twlex();
        if (la == 0) {
            result += lexbuf1;
            break;
        }
        const token& after = tt_tokenArray[size_t(tokenIndex)];  // the token after the new lookahead
        bool blankAfter = false;
        if (K == UNIT) {
            result += u"()";
            blankAfter = leading == 1;
        } else if (firstCharIs(lexbuf1, u'(') && is_operator_name(la, lexbuf)) {
            result += lexbuf1;
        } else if (firstCharIs(lexbuf, u')') && is_operator_name(K, lexbuf1)) {
            result += u' ';
            result += lexbuf1;
            blankAfter = true;
        } else if (K == QUOTE) {
            result += lexbuf1;
            const LeadingChars next = leadingChars(lexbuf);
            blankAfter = (next.count == 2 && next.chars[1] == "'"_L1)
                         || (next.count == 1 && lexbuf.size() == next.chars[0].size()
                             && textOf(after) == "'"_L1);
        } else {
            result += lexbuf1;
            blankAfter = T == 1 && leading == 1;
        }
        // Nothing is written at the end of a line.
        if (newlineCount != 0)
            continue;
        if (tt_tokenArray[size_t(writtenIndex)].gluedToNext) {
            // The compiler reads the two as one token: keep it whole.
        } else if (blankAfter) {
            result += u' ';
        } else {
            // Where the spacing rules put no blank, what is written on the
            // line so far and the next text must still read back as the
            // same tokens: a blank keeps ";" ";;", ">" "}" or "~x" ":"
            // apart. The next token writes a blank of its own before an
            // operator name that is closed by ")" on the line.
            const bool nextOpensWithBlank = after.num != 0 && firstCharIs(textOf(after), u')')
                                            && is_operator_name(la, lexbuf);
            const QStringView next = la == UNIT ? QStringView(u"()") : QStringView(lexbuf);
            if (!nextOpensWithBlank && wouldFuse(gluedContext(writtenIndex), next))
                result += u' ';
        }
    } while (la == COMMENT);
    return false;
}

QStringView TWOCamlIndenter::gluedContext(qsizetype index) const
{
    // The tokens up to `index` stand in `result` in order, each as its text
    // ("()" for a unit) after a gap that is empty, a blank or line breaks
    // (the indentation is added at the end), and no token ends in a blank:
    // so the stretch since the last gap is found from the tokens' lengths.
    // A token can only join with what stands directly before it, and no
    // token of the compiler's reaches across more than a few of ours (so
    // each token is read in at most that many contexts).
    constexpr int kTokens = 3;
    auto writtenLength = [&](qsizetype i) {
        const token& t = tt_tokenArray[size_t(i)];
        return t.num == UNIT ? qsizetype(2) : qsizetype(t.textLength);
    };
    qsizetype start = result.size() - writtenLength(index);
    for (int k = 0; k < kTokens && index > 0 && start > 0; ++k) {
        const char16_t gap = result[start - 1].unicode();
        if (gap == u' ' || gap == u'\n')
            break;
        const qsizetype before = start - writtenLength(--index);
        if (before < 0)
            break;
        start = before;
    }
    return QStringView(result).mid(start);
}

bool TWOCamlIndenter::wouldFuse(QStringView left, QStringView right)
{
    if (left.isEmpty() || right.isEmpty())
        return false;
    const bool cacheable = left.size() + right.size() <= 48;
    QString key;
    if (cacheable) {
        key.reserve(left.size() + right.size() + 4);
        key += QString::number(left.size());
        key += u':';
        key += left;
        key += right;
        const auto it = m_fusionCache.constFind(key);
        if (it != m_fusionCache.constEnd())
            return it.value();
    }
    const bool fused = !tw::indent::joinsCleanly(left, right, kDialect);
    if (cacheable)
        m_fusionCache.insert(key, fused);
    return fused;
}
