/*
 * Gives each preference a single shared name, so the schema, the dictionaries and the read
 * functions in settings.cpp all look up the same string. The constants are inline, so the program
 * holds one object per key however many sources include this header. QString comparison is
 * case-sensitive, so a literal typed by hand in place of a constant finds nothing if one letter
 * differs.
 */
#pragma once
// The 29 preference keys: the keys of every settings dictionary and of the
// stored user settings. The strings are fixed (stored files rely on them,
// spelling included: "Ouput text Color", "keyword Color").

#include <QString>

inline const QString VRNInputColorKey = QStringLiteral("Input text Color");
inline const QString VRNInputBufferColorKey = QStringLiteral("Input buffer Color");
inline const QString VRNOutputColorKey = QStringLiteral("Ouput text Color");
inline const QString VRNInputWrappingKey = QStringLiteral("Input Wrapping State");
inline const QString VRNOutputWrappingKey = QStringLiteral("Output Wrapping State");
// Has a factory colour like the other colour keys, but loadSyntaxColors does not put it into
// tabColors.
inline const QString VRNMatchColorKey = QStringLiteral("Match Color");
// Also colours float and character literals, not just integers.
inline const QString VRNNumberColorKey = QStringLiteral("Number Color");
inline const QString VRNKeywordColorKey = QStringLiteral("keyword Color");
inline const QString VRNDelimiterColorKey = QStringLiteral("Delimiter Color");
inline const QString VRNOperatorColorKey = QStringLiteral("Operator Color");
inline const QString VRNStringColorKey = QStringLiteral("String Color");
inline const QString VRNCommentColorKey = QStringLiteral("Comment Color");
inline const QString VRNToplevelKey = QStringLiteral("Toplevel Key");
inline const QString VRNTabKey = QStringLiteral("Tab Key");
// The schema gives this a range of 1 to 32, with 2 as the factory value.
inline const QString VRNSpaceCountKey = QStringLiteral("Space Count");
inline const QString VRNIndentFilterKey = QStringLiteral("Indent Filter");
inline const QString VRNIndentAfterInKey = QStringLiteral("Indent after in");
inline const QString VRNOCamlIndenterKey = QStringLiteral("OCaml indenter");
inline const QString VRNInputFontSizeKey = QStringLiteral("Default input font Size");
inline const QString VRNOutputFontSizeKey = QStringLiteral("Default output font Size");
inline const QString VRNInputFontKey = QStringLiteral("Default input Font");
inline const QString VRNOutputFontKey = QStringLiteral("Default output Font");
inline const QString VRNSplitHorizontallyKey = QStringLiteral("Split Horizontally");
inline const QString VRNHideToolbarKey = QStringLiteral("Hide Toolbar");
inline const QString VRNHideStatusbarKey = QStringLiteral("Hide Statusbar");
inline const QString VRNStartToplevelKey = QStringLiteral("Start toplevel immediately");
inline const QString VRNAutomaticEncodingKey = QStringLiteral("Automatic encoding");
// The schema allows four strings here: "mac", "win", "unix" and "utf-8".
inline const QString VRNPreferredEncodingKey = QStringLiteral("Preferred Encoding");
// The schema's range, 0 to 2, matches the three constants in outputmodes.h.
inline const QString VRNOutputModeKey = QStringLiteral("Output Mode");
