/*
 * Defines the shared scan globals; resetScanState repeats their initial values, so both lists must
 * be changed together.
 */
#include "core/scanstate.h"

QString scanString;
int64_t tokenBegin = 0;
int64_t tokenLength = 0;
int64_t token_begin = -1;
int64_t token_end = -1;
int64_t newlineCount = 0;
int64_t leading = 0;
int64_t trailing = 0;

void resetScanState()
{
    scanString.clear();
    tokenBegin = 0;
    tokenLength = 0;
    token_begin = -1;
    token_end = -1;
    newlineCount = 0;
    leading = 0;
    trailing = 0;
}
