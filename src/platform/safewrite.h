#pragma once
// Replaces a file's contents all at once: the bytes go to a new file beside
// it, which takes the file's place only once every byte is written, so a
// failed write (a full disk, a folder that cannot be written) leaves the file
// as it was. A failure is reported with the system's reason ("No space left
// on device"), never a generic one.

#include <QByteArray>
#include <QString>

namespace tw {

bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error);

} // namespace tw
