#include "platform/safewrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace tw {

namespace {

// What the file object says, unless it has nothing better than a generic
// message; then the system's reason for the call that failed.
QString reason(int err, const QSaveFile& file)
{
    const QString own = file.errorString();
    const bool generic = file.error() == QFileDevice::NoError || own.isEmpty()
                         || own == QStringLiteral("Unknown error");
    if (generic && err != 0)
        return QString::fromLocal8Bit(std::strerror(err));
    return own;
}

} // namespace

bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile out(path);
    auto fail = [&](int err) {
        if (error)
            *error = reason(err, out);
        out.cancelWriting();
        return false;
    };
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        return fail(errno);
    // A write that stops short on a full disk reports no error of its own;
    // the next one fails with the system's reason.
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(errno);
        done += n;
    }
    errno = 0;
    if (!out.commit()) {
        const int err = errno;
        if (error)
            *error = reason(err, out);
        return false;
    }
    return true;
}

} // namespace tw
