// Whole-text wrappers over the three lexers, for callers that want tokens
// rather than the scan-state protocol.

#include "core/lexers.h"

#include "core/scanstate.h"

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
    while (const int kind = yylex())
        tokens.push_back({kind, tokenBegin, tokenLength});
    return tokens;
}

std::vector<IndenterToken> camlLightTokens(const QString& text)
{
    return indenterTokens(text, zz_scan_string, zzlex);
}

std::vector<IndenterToken> ocamlTokens(const QString& text)
{
    return indenterTokens(text, tt_scan_string, ttlex);
}
