#pragma once
// The three Caml lexers, driven through the shared scan state (scanstate.h):
//   yy_scan_string / yylex  colouring lexer (kinds 1..36)
//   zz_scan_string / zzlex  Caml Light indenter lexer
//   tt_scan_string / ttlex  OCaml indenter lexer
// and a safe wrapper for each that returns the tokens of a text as a vector,
// so that no caller has to drive the globals by hand.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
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

// Where the colouring lexer stands between two tokens. Its tokens depend on
// it: "{id|" (id made of "a" to "z" and "_") opens a quoted string only
// outside strings, and inside a quoted string only blanks, runs of other
// characters and the closing "|id}" are told apart, so that nothing in it
// looks like a quote or a comment bracket. yy_scan_string starts outside
// strings; a caller that resumes lexing in the middle of a text calls
// yy_resume_in right after it with the state it kept from the earlier scan.
struct ColouringStringState {
    enum Kind : int { Outside = 0, InString = 1, InQuotedString = 2 };
    int kind = Outside;
    QString delimiter;  // the id of the quoted string

    bool operator==(const ColouringStringState&) const = default;
};
void yy_resume_in(const ColouringStringState& state);
// The state after the last token yylex returned.
const ColouringStringState& yy_string_state();

// A string state as the small number the highlighter keeps per token: 0
// outside strings, 1 inside "...", and for a quoted string one number per
// delimiter id from 2 on. The numbers are few: once they are all given out,
// every further id shares kUnnamedQuotedString, whose id only the text tells.
inline constexpr int64_t kUnnamedQuotedString = 127;
int64_t stringStateCode(const ColouringStringState& state);
// The state of a code; none for kUnnamedQuotedString.
std::optional<ColouringStringState> stringStateOfCode(int64_t code);
// The code of the state a STRING token opens when it stands outside strings:
// a double quote or a quoted string's "{id|".
int64_t stringCodeOpenedBy(QStringView stringToken);

// One token of the colouring lexer; positions in user-perceived characters.
struct ColouringToken {
    int kind;
    int64_t begin;
    int64_t length;
    int64_t str;  // stringStateCode of the state after the token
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
