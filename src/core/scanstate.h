#pragma once
// The scan state through which every lexer is fed and reports its last token.
//
// Calling convention: store the text in scanString, call the lexer's
// scan-string function, then call the lexer until it returns 0. No other scan
// may begin in between: the three lexers share these globals and keep their
// cursors in file-private state. Positions are counted in user-perceived
// characters of scanString, never in UTF-16 units.

#include <QString>
#include <cstdint>

extern QString scanString;

// Colouring lexer only.
extern int64_t tokenBegin;
extern int64_t tokenLength;

// Indenter lexers only. -1 stands for "absent".
extern int64_t token_begin;
extern int64_t token_end;
extern int64_t newlineCount;
extern int64_t leading;
extern int64_t trailing;

// Puts every scan-state global back to its start-up value.
void resetScanState();
