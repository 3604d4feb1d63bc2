#pragma once
// Which indenter the Indent command uses, and with what unit of indentation.

#include <QString>
#include <optional>

enum class IndenterKind { OCaml, CamlLight };

struct IndentSituation {
    bool ocamlIndenterSetting = false;  // "OCaml indenter"
    bool toplevelRunning = false;
    qint64 runningKind = 0;             // kind of the toplevel started last
    std::optional<QString> fileName;    // the document's file, none while untitled
    bool omlIncluded = false;           // an "oml" file was included since the last Stop
    qint64 toplevelKey = 0;             // "Toplevel Key"
};

// The first rule that applies: an OCaml toplevel running with "OCaml indenter"
// on; a file with the extension "oml" (any case); an included "oml" file; the
// kind chosen in "Toplevel Key".
IndenterKind chooseIndenter(const IndentSituation& s);

// 0 (one tab per level) when "Tab Key" is on, else "Space Count" spaces.
int indentTabValue(bool tabKey, qint64 spaceCount);

// Runs the chosen indenter; nothing when the text does not parse.
std::optional<QString> runIndenter(IndenterKind kind, const QString& text, int tabVal, bool indentAfterIn,
                                   bool indentFilter);
