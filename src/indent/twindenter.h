#pragma once
// The Caml Light re-formatter. It rebuilds a text token by token from the
// Caml Light indenter lexer, keeps every line break, gives each line the
// indentation of the grammatical level of its first token and normalises the
// blanks between the tokens of a line. One pass, one token of lookahead, no
// backtracking: a text that does not fit the grammar is refused as a whole so
// that the Indent command can leave it alone.

#include <QString>
#include <functional>
#include <optional>

class TWIndenter {
public:
    TWIndenter() = delete;

    // Re-formats `text`. `tabVal` 0 indents by one tab per level, any other
    // value by that many spaces per level (a negative value counts as 0).
    // `indentAfterIn` puts the body after the "in" of a toplevel or local
    // "let" one level deeper; `indentFilter` does the same for the cases of a
    // pattern matching. The empty text gives the empty text; a text that does
    // not parse gives nothing, after one diagnostic line.
    static std::optional<QString> doIndent(const QString& text, int tabVal,
                                           bool indentAfterIn, bool indentFilter);

    // Receives each diagnostic line (without its line end). They are meant
    // for a developer watching the console, never for the user.
    using DiagnosticSink = std::function<void(const QString& line)>;

    // Installs `sink` and returns the one it replaces. An empty sink (the
    // start-up state) writes each line to standard output.
    static DiagnosticSink setDiagnosticSink(DiagnosticSink sink);

    // Compound forms (brackets, "let", "match", ...) may nest this deep; a
    // deeper text is refused like one that does not parse, so that no text
    // can run the recursion off the stack.
    static constexpr int kMaxNesting = 1000;

    // The state of one run and its grammar rules (twindenter_p.h).
    class Engine;
};
