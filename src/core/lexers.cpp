// Whole-text wrappers over the three lexers, for callers that want tokens
// rather than the scan-state protocol.

#include "core/lexers.h"

#include "core/scanstate.h"
#include "core/tokens.h"

namespace {

template <typename Lex>
std::vector<IndenterToken> indenterTokens(const QString& text, void (*scan)(), Lex lex)
{
    std::vector<IndenterToken> tokens;
    scanString = text;
    scan();
    for (;;) {
        newlineCount = 0;
        const int kind = lex();
        tokens.push_back({kind, token_begin, token_end, int(leading), int(trailing),
                          newlineCount, kind ? scanText(token_begin, token_end) : QString()});
        if (kind == 0)
            return tokens;
    }
}

} // namespace

std::vector<ColouringToken> colouringTokens(const QString& text)
{
    std::vector<ColouringToken> tokens;
    scanString = text;
    yy_scan_string();
    int64_t str = 0;
    while (const int kind = yylex()) {
        // Only a STRING token changes the state.
        if (kind == STRING)
            str = stringStateCode(yy_string_state());
        tokens.push_back({kind, tokenBegin, tokenLength, str});
    }
    return tokens;
}

namespace {

constexpr int64_t kFirstQuotedString = 2;

// The delimiter ids that have a code, code kFirstQuotedString + index. Few
// programs use more than a handful of ids, and the table never grows past
// the codes there are, however many ids a text holds.
std::vector<QString>& namedDelimiters()
{
    static std::vector<QString> ids;
    return ids;
}

} // namespace

int64_t stringStateCode(const ColouringStringState& state)
{
    if (state.kind != ColouringStringState::InQuotedString)
        return state.kind == ColouringStringState::InString ? 1 : 0;
    std::vector<QString>& ids = namedDelimiters();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == state.delimiter)
            return kFirstQuotedString + int64_t(i);
    }
    if (kFirstQuotedString + int64_t(ids.size()) >= kUnnamedQuotedString)
        return kUnnamedQuotedString;
    ids.push_back(state.delimiter);
    return kFirstQuotedString + int64_t(ids.size()) - 1;
}

std::optional<ColouringStringState> stringStateOfCode(int64_t code)
{
    if (code == 0 || code == 1)
        return ColouringStringState{int(code), QString()};
    const std::vector<QString>& ids = namedDelimiters();
    const int64_t index = code - kFirstQuotedString;
    if (index < 0 || index >= int64_t(ids.size()))
        return std::nullopt;
    return ColouringStringState{ColouringStringState::InQuotedString, ids[size_t(index)]};
}

int64_t stringCodeOpenedBy(QStringView stringToken)
{
    if (!stringToken.startsWith(u'{'))
        return 1;
    const qsizetype bar = stringToken.indexOf(u'|');
    return stringStateCode({ColouringStringState::InQuotedString, stringToken.mid(1, bar - 1).toString()});
}

std::vector<IndenterToken> camlLightTokens(const QString& text)
{
    return indenterTokens(text, zz_scan_string, zzlex);
}

std::vector<IndenterToken> ocamlTokens(const QString& text)
{
    return indenterTokens(text, tt_scan_string, ttlex);
}
