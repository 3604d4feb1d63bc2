#pragma once
// A listening local socket that survives running out of descriptors.
// QLocalServer closes itself, and removes its socket file, the first time an
// accept fails; a server that many clients exhaust would then be gone for
// good. This one leaves the connection waiting in the backlog and tries the
// accept again a little later, and its socket file stays until close().

#include <QObject>
#include <QString>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace tw {

class LocalListener : public QObject {
    Q_OBJECT
public:
    enum class Result { Listening, AddressInUse, Failed };

    explicit LocalListener(QObject* parent = nullptr);
    ~LocalListener() override;

    // Binds `path` (made 0600) and listens; an existing file is left alone.
    Result listen(const QString& path);
    bool isListening() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // Stops listening and removes the socket file, if it is still ours.
    void close();

    // How long to wait before trying a failed accept again.
    void setRetryInterval(int ms) { m_retryMs = ms; }
    // Since listening began: connections accepted, and accepts that failed
    // for want of resources.
    int acceptedCount() const { return m_accepted; }
    int failedAccepts() const { return m_failedAccepts; }

signals:
    // A new connection's descriptor (non-blocking, close-on-exec); the
    // receiver owns it.
    void accepted(int descriptor);

private:
    void acceptPending();

    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    int m_retryMs = 100;
    int m_accepted = 0;
    int m_failedAccepts = 0;
};

} // namespace tw
