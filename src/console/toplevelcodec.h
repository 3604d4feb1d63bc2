#pragma once
// The character encoding of the text exchanged with a toplevel. The OCaml
// kinds speak UTF-8, as Debian's `ocaml` and every terminal here do; the
// Caml Light kinds speak ISO Latin-1 both ways.
//
// Output is decoded so that nothing the toplevel prints is ever dropped or
// replaced: a byte sequence that is not valid UTF-8 is read byte by byte as
// ISO Latin-1. A character split across two reads is put together again.

#include <QByteArray>
#include <QString>

namespace tw::toplevel {

// Whether the toplevel kind (0 to 3) speaks UTF-8.
bool speaksUtf8(int kind);

// The bytes written to a toplevel of the kind. Latin-1 has no place for
// most characters: those become "?".
QByteArray encode(const QString& text, int kind);

class OutputDecoder {
public:
    // Starts over for a toplevel of the kind; a held tail is dropped.
    void reset(int kind);

    // The text of one chunk of output. A tail that may begin a character
    // whose last bytes are still to come is held back for the next chunk.
    QString decode(const QByteArray& bytes);

    // The tail held back, as ISO Latin-1 (the stream has ended, so no more
    // bytes will complete it); afterwards nothing is held.
    QString flush();

    bool holdsTail() const { return !m_tail.isEmpty(); }

private:
    bool m_utf8 = true;
    QByteArray m_tail;
};

} // namespace tw::toplevel
