#pragma once
// How much of each phrase sent to the toplevel the transcript echoes.
inline constexpr int SHORTOUTPUT = 0;   // no echo
inline constexpr int MEDIUMOUTPUT = 1;  // the phrase's first line
inline constexpr int LONGOUTPUT = 2;    // the whole phrase
