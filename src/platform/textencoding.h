#pragma once
// The four text encodings of source files, with our own tables for the two
// 8-bit Apple and Windows encodings (Qt without ICU has neither, and glibc's
// CP1252 rejects the five bytes Windows leaves undefined).

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw {

enum class TextEncoding {
    MacOSRoman,
    WindowsLatin1,  // Windows-1252
    ISOLatin1,      // ISO 8859-1
    UTF8,
};

// Decodes bytes. The three 8-bit encodings decode every byte (the five bytes
// Windows-1252 leaves undefined become the C1 controls of the same value, so
// they come back unchanged on saving); UTF-8 fails on malformed input. A
// leading UTF-8 byte-order mark is kept as U+FEFF so that it is written back.
std::optional<QString> decodeText(const QByteArray& bytes, TextEncoding encoding);

// Encodes text. Characters the encoding cannot represent become '?' (one per
// user-visible code point, surrogate pairs included); `lossy` is set when
// that happened.
QByteArray encodeText(QStringView text, TextEncoding encoding, bool* lossy = nullptr);

} // namespace tw
