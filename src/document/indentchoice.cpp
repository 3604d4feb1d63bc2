/*
 * Stateless helpers that turn settings and toplevel state into an indenter and a unit of
 * indentation, then hand the text to that indenter and pass its result back unchanged.
 */
#include "document/indentchoice.h"

#include "indent/twindenter.h"
#include "indent/twocamlindenter.h"

#include <QFileInfo>
#include <algorithm>

IndenterKind chooseIndenter(const IndentSituation& s)
{
    // A running kind of 2 or more does not force Caml Light here; the later rules still decide.
    if (s.ocamlIndenterSetting && s.toplevelRunning && (s.runningKind == 0 || s.runningKind == 1))
        return IndenterKind::OCaml;
    // Only the last suffix counts: "a.oml.txt" gives "txt" and falls through.
    if (s.fileName && QFileInfo(*s.fileName).suffix().compare(QLatin1String("oml"), Qt::CaseInsensitive) == 0)
        return IndenterKind::OCaml;
    if (s.omlIncluded)
        return IndenterKind::OCaml;
    return s.toplevelKey >= 2 ? IndenterKind::CamlLight : IndenterKind::OCaml;
}

int indentTabValue(bool tabKey, qint64 spaceCount)
{
    if (tabKey)
        return 0;
    // The settings store keeps "Space Count" in range; a hand-made dictionary
    // could still hold nonsense, and 0 would silently mean tabs.
    return int(std::clamp<qint64>(spaceCount, 1, 32));
}

std::optional<QString> runIndenter(IndenterKind kind, const QString& text, int tabVal, bool indentAfterIn,
                                   bool indentFilter)
{
    if (kind == IndenterKind::OCaml)
        return doOCamlIndent(text, tabVal, indentAfterIn, indentFilter);
    return TWIndenter::doIndent(text, tabVal, indentAfterIn, indentFilter);
}
