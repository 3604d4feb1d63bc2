#pragma once
// What a file held when we last read or wrote it: whether it existed, its
// size, its modification time and a digest of its bytes. Comparing a fresh
// stamp with the one kept tells whether another program has changed the
// file since. The digest decides: a file only touched (same bytes, new time)
// counts as unchanged, and a rewrite that keeps the size and lands within
// the same clock tick still counts as changed.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tw {

struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QByteArray hash;

    // Reads the file at `path`; its bytes go to `bytes` when asked for. A
    // file that exists but cannot be read gets an empty hash, which matches
    // no stamp taken from bytes.
    static FileStamp of(const QString& path, QByteArray* bytes = nullptr);
    // The stamp of a file we have just written with `bytes`.
    static FileStamp written(const QString& path, const QByteArray& bytes);

    // 128 bits that tell bytes apart; the same bytes give the same digest
    // for as long as this process runs.
    static QByteArray hashOf(const QByteArray& bytes);

    // Same existence and the same bytes.
    bool sameContents(const FileStamp& other) const;
};

} // namespace tw
