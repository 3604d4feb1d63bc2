#pragma once
// Normalising Caml text before it reaches the toplevel: line ends made LF,
// comments removed, the text cut after each ";;" that stands outside strings,
// and the phrase that reports a text whose comments or strings do not
// balance. The task handler is the one user; the pieces are public so that
// they can be tested on their own.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tw::phrases {

// Result of removeComments() for a well-formed text.
inline constexpr int kWellFormed = -1;
// Error results of removeComments(), each the index of its message key.
enum CommentError : int {
    EndsInComment = 0,          // "message1"
    StrayCommentClose = 1,      // "message2": "*)" outside comments and strings
    EndsInCommentAndString = 2, // "message3"
    EndsInString = 3,           // "message4"
};

// Every CR LF and every lone CR becomes one LF.
void setUnixEndOfLine(QString& text);

// Removes every comment (comments nest; strings, quoted strings {id|...|id}
// and character literals inside them are respected). A comment that fills
// whole lines goes with its final line break; a comment inside a line leaves
// one blank in its place so that the tokens on either side stay apart. One
// pass, linear in the text. Returns kWellFormed, or a CommentError after
// which the text is unspecified.
int removeComments(QString& text);

// The phrase sent in the place of a text that does not balance: it makes the
// toplevel print the localised message of the error.
QString errorReportPhrase(int error);

// Line ends made LF, comments removed, then the text cut after each ";;"
// outside strings and quoted strings, stepping by user-perceived characters. Each phrase ends
// with ";;" and a line feed; text after the last ";;" is dropped. A text that
// does not balance gives the error report phrase alone.
QStringList cutPhrases(QString text);

// Each tab in the leading blanks of a line becomes one space, except on the
// lines that begin inside a string literal (found with the same string rules
// as comment removal). Everything else is copied unchanged.
QString replaceLeadingTabs(QStringView phrase);

} // namespace tw::phrases
