#pragma once
// The three Caml lexers, driven through the shared scan state (scanstate.h):
//   yy_scan_string / yylex  colouring lexer (kinds 1..36)
//   zz_scan_string / zzlex  Caml Light indenter lexer
//   tt_scan_string / ttlex  OCaml indenter lexer
// and a safe wrapper for each that returns the tokens of a text as a vector,
// so that no caller has to drive the globals by hand.

#include <QString>
#include <cstdint>
#include <vector>

void yy_scan_string();
int yylex();
void zz_scan_string();
int zzlex();
void tt_scan_string();
int ttlex();

// Positions of the last scan (valid until the next scan-string call of any
// lexer): the UTF-16 offset of a character position of scanString, and the
// text between two character positions.
qsizetype scanUtf16Offset(int64_t charPos);
QString scanText(int64_t charBegin, int64_t charEnd);

// One token of the colouring lexer; positions in user-perceived characters.
struct ColouringToken {
    int kind;
    int64_t begin;
    int64_t length;
};

// One token of an indenter lexer; positions in user-perceived characters.
struct IndenterToken {
    int kind;
    int64_t begin;
    int64_t end;
    int leading;
    int trailing;
    int64_t newlineCount;  // line breaks skipped before this token
    QString text;
};

// Each runs a whole scan of `text` (so it must not be called in the middle of
// another scan) and leaves the scan state as the lexer's final call left it.
// The indenter wrappers end with the end token: kind 0, an empty text at the
// end of the text, flags 0, and the line breaks after the last real token.
// Before each token newlineCount is reset, so every token carries the breaks
// skipped just before it.
std::vector<ColouringToken> colouringTokens(const QString& text);
std::vector<IndenterToken> camlLightTokens(const QString& text);
std::vector<IndenterToken> ocamlTokens(const QString& text);
