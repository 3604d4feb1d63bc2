#include "platform/filestamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace tw {

QByteArray FileStamp::hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

FileStamp FileStamp::of(const QString& path, QByteArray* bytes)
{
    FileStamp s;
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    s.size = info.size();
    s.modified = info.lastModified();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray all = f.readAll();
        s.size = all.size();
        s.hash = hashOf(all);
        if (bytes)
            *bytes = all;
    }
    return s;
}

FileStamp FileStamp::written(const QString& path, const QByteArray& bytes)
{
    FileStamp s;
    s.exists = true;
    s.size = bytes.size();
    s.modified = QFileInfo(path).lastModified();
    s.hash = hashOf(bytes);
    return s;
}

bool FileStamp::sameContents(const FileStamp& other) const
{
    if (exists != other.exists)
        return false;
    if (!exists)
        return true;
    return size == other.size && !hash.isEmpty() && hash == other.hash;
}

} // namespace tw
