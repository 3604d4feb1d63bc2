#pragma once
// The OCaml indenter: re-emits every token of an OCaml text with the line
// breaks it had, recomputed indentation at the start of each line and
// normalised spacing between tokens on one line.

#include <QString>
#include <optional>

// tabVal 0 indents with one tab per level, a positive tabVal with that many
// spaces per level. indentAfterIn puts the expression after the "in" of a let
// one level deeper; indentFilter adds a level to the cases of a match, try or
// function, to variant constructors and to fun parameters. Returns "" for an
// empty text and nothing when the text does not parse (the caller then leaves
// it alone), also when another indentation is still running.
std::optional<QString> doOCamlIndent(const QString& text, int tabVal, bool indentAfterIn,
                                     bool indentFilter);
