#pragma once
// Caml source files: the four encodings and their names, how a file's
// encoding is chosen or guessed, line ends, and the file types a save panel
// offers. The document's reading, saving and Include all go through here.

#include "core/settings.h"
#include "platform/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QLineEdit;

namespace sourcefile {

using tw::TextEncoding;

// "win" Windows-1252, "unix" ISO Latin-1, "utf-8" UTF-8, any other name
// ("mac" included) Mac OS Roman. Names are compared exactly.
TextEncoding encoding(const QString& name);
// The name of an encoding: "mac", "win", "unix", "utf-8".
QString encodingName(TextEncoding enc);
// Shows the encoding's name in the field.
void setEncoding(QLineEdit* field, TextEncoding enc);

// The guess for bytes that are not taken as UTF-8: CR LF anywhere gives
// Windows-1252, else a byte of 0xE0 or more ISO Latin-1, else a byte of 0x80
// or more Mac OS Roman, else (and for no bytes) the preferred name's.
TextEncoding guessEncoding(const QByteArray& bytes, const QString& preferredEncodingName);

// Rewrites line ends in place: every LF, and every CR LF pair, becomes the
// encoding's line end (CR LF for Windows-1252, LF otherwise); a CR without an
// LF after it is left alone.
void tuneEndOfLines(QString& text, TextEncoding enc);

struct Decoded {
    TextEncoding encoding = TextEncoding::MacOSRoman;
    QString text;
};

// The source decoding rule for a file's bytes: with automatic detection, a
// file that is valid UTF-8 and holds at least one character beyond ASCII is
// UTF-8, anything else is guessed; without it, the preferred encoding is
// used. Nothing when the bytes do not decode in the encoding chosen.
std::optional<Decoded> decodeSource(const QByteArray& bytes, bool automatic, const QString& preferredEncodingName);

struct ReadResult {
    std::optional<Decoded> decoded;
    QString error;  // why, when `decoded` is empty
};

// Reads and decodes the file at `path` with the "Automatic encoding" and
// "Preferred Encoding" settings of `settings`.
ReadResult readSource(const QString& path, const SettingsDictionary& settings);

// The text as it is kept in memory after reading: LF line ends only. CR LF
// pairs become LF, and so does a CR on its own (the text panes keep no bare
// CR).
void normalizeLineEnds(QString& text);

// Save panel file types, preferred first: for a document read from a file,
// its extension then "ml" (for "oml") or "oml"; otherwise by the toplevel
// kind, OCaml kinds 0 and 1 giving "oml" then "ml", Caml Light kinds "ml"
// then "oml".
QStringList allowedFileTypes(const std::optional<QString>& fileName, qint64 toplevelKind);

} // namespace sourcefile
