/*
 * Stores copies of a file's bytes in a folder of their own, named by a hash of the file's path.
 * Keeping a version writes a file named by the current UTC time, then lists the folder newest
 * first and removes what exceeds the limit. Listing rebuilds each time from the file name, so the
 * folder needs no index.
 */
#include "platform/versionstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

namespace tw {

namespace {

const QString kSuffix = QStringLiteral(".version");
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Versions hold the user's text: only the user may read them.
void makePrivate(const QString& dir)
{
    // The owner needs the execute bit to enter the folder.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A path through a symbolic link and the direct path give the same result, hence the same folder.
// The canonical path is empty for a file that does not exist, so the absolute path stands in.
QString canonicalOrAbsolute(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

VersionStore::VersionStore(const QString& root)
    : m_root(root.isEmpty()
                 ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/versions")
                 : root)
{
}

QString VersionStore::folderFor(const QString& filePath) const
{
    const QByteArray key = canonicalOrAbsolute(filePath).toUtf8();
    return m_root + QLatin1Char('/')
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

bool VersionStore::keep(const QString& filePath, const QByteArray& bytes)
{
    const QString folder = folderFor(filePath);
    if (!QDir().mkpath(folder))
        return false;
    makePrivate(m_root);
    makePrivate(folder);

    QString name = QDateTime::currentDateTimeUtc().toString(kStamp);
    // A second version within the same millisecond gets an extra letter instead of replacing the
    // first.
    while (QFileInfo::exists(folder + QLatin1Char('/') + name + kSuffix))
        name += QLatin1Char('a');
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no partial
    // version in the list.
    QSaveFile out(folder + QLatin1Char('/') + name + kSuffix);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    QFile::setPermissions(out.fileName(), QFile::ReadOwner | QFile::WriteOwner);

    const QList<Version> all = versions(filePath);
    // The list is newest first: with 11 versions, only index 10, the oldest, is removed.
    for (qsizetype i = kMaxVersionsPerFile; i < all.size(); ++i)
        QFile::remove(all[i].path);
    return true;
}

QList<VersionStore::Version> VersionStore::versions(const QString& filePath) const
{
    QList<Version> out;
    const QDir dir(folderFor(filePath));
    // Names are UTC stamps: reverse name order is newest first.
    const QFileInfoList files = dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& f : files) {
        QString stamp = f.completeBaseName();
        // Letters added by keep() must go, or the stamp would not match the format.
        while (stamp.endsWith(QLatin1Char('a')))
            stamp.chop(1);
        QDateTime at = QDateTime::fromString(stamp, kStamp);
        at.setTimeZone(QTimeZone::utc());
        out.append({f.absoluteFilePath(), at, f.size()});
    }
    return out;
}

std::optional<QByteArray> VersionStore::bytes(const Version& v) const
{
    QFile f(v.path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace tw
