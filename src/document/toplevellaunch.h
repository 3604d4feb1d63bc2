#pragma once
// How a document's toplevel is launched: which kind runs, whether it gets a
// graphics window, and the environment it is given. Pure functions, so the
// rules can be checked case by case without starting anything.

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw::launch {

// The launcher inside the application root; it takes the kind (0 to 3) as
// its only argument.
QString launcherPath();

// Kinds 0 (OCaml) and 2 (Caml Light) draw into a graphics window.
bool hasGraphicsWindow(qint64 kind);

// True when the path's last extension is "oml", in any case.
bool isOmlFile(const std::optional<QString>& path);

// The kind to start for the chosen one: OCaml source (an "oml" file, or an
// "oml" file included since the last Stop) turns a Caml Light kind into the
// OCaml kind with the same graphics choice.
qint64 kindToStart(qint64 chosenKind, const std::optional<QString>& path, bool omlIncluded);

// The toplevel's environment: the application's own, with CAMLSERVERNAME
// naming our graphics connection for a kind with a graphics window that got
// one, and LOCALE the user's first preferred language. An inherited
// CAMLSERVERNAME never reaches the toplevel: it names a server that is not
// this document's, whose window the toplevel would draw into and whose
// keystrokes it would read. With no preferred language, an inherited LOCALE
// is passed on.
QMap<QString, QString> environment(const QProcessEnvironment& own, qint64 kind,
                                   const std::optional<QString>& serverName,
                                   const QStringList& preferredLanguages);

} // namespace tw::launch
