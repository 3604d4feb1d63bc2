#include "platform/filestamp.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <iterator>

namespace tw {

// The digest only has to tell our own bytes from anything else within this
// process: stamps are never stored. It is no defence against a program that
// means to fool us (one that can rewrite the file can do anything anyway),
// so it need not be cryptographic, only wide enough that an accidental
// match never happens. Qt's keyed hash, run with fixed different seeds until
// 128 bits are filled, takes about a tenth of a millisecond per megabyte,
// far less than reading the file; a cryptographic hash took seven and
// stalled every autosave of a large file. Qt mixes in its per-process seed
// as well, so the digest can differ from one run to the next, never within
// one. Its hash does not count zero bytes at the end of the last block, so
// the length goes into the seeds: "a" and "a\0" must not match.
QByteArray FileStamp::hashOf(const QByteArray& bytes)
{
    static constexpr size_t kSeeds[] = {size_t(0x9E3779B97F4A7C15ull), size_t(0xC2B2AE3D27D4EB4Full),
                                        size_t(0x165667B19E3779F9ull), size_t(0x27D4EB2F165667C5ull)};
    constexpr int kParts = 16 / sizeof(size_t);
    static_assert(kParts <= int(std::size(kSeeds)));
    QByteArray digest(kParts * int(sizeof(size_t)), Qt::Uninitialized);
    for (int i = 0; i < kParts; ++i) {
        const size_t h = qHashBits(bytes.constData(), size_t(bytes.size()), kSeeds[i] + size_t(bytes.size()));
        std::memcpy(digest.data() + i * sizeof(size_t), &h, sizeof h);
    }
    return digest;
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
