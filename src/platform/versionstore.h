#pragma once
// Earlier versions of files that documents save in place. Before the first
// in-place write of a session the bytes on disk are kept here, so that an
// autosave can never take away the text the file held when the user opened
// it. Versions live in the user's private data folder, a bounded number per
// file; the oldest go first.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tw {

class VersionStore {
public:
    struct Version {
        QString path;        // where the kept bytes are
        QDateTime savedAt;   // when they were kept
        qint64 size = 0;
    };

    static constexpr int kMaxVersionsPerFile = 10;

    // The store under the user's data folder, or under `root` (tests).
    explicit VersionStore(const QString& root = {});

    // Keeps `bytes` as a version of `filePath`; false when it cannot be kept.
    bool keep(const QString& filePath, const QByteArray& bytes);
    // Versions of `filePath`, newest first.
    QList<Version> versions(const QString& filePath) const;
    std::optional<QByteArray> bytes(const Version& v) const;

    QString root() const { return m_root; }

private:
    QString folderFor(const QString& filePath) const;

    QString m_root;
};

} // namespace tw
