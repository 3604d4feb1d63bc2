#pragma once
// The link between a document and its toplevel child process: the child,
// with its standard output and standard error joined on one channel, a queue
// of items to send and a repeating pump timer. What is sent and what is done
// with what arrives is left to four hooks that the task handler fills.
//
// Writes are buffered by QProcess and go out in order, so a toplevel that
// stops reading never freezes the window. The end of a child (it exited,
// crashed, closed its output, or could not be started) is one event per
// child, handled through the virtual stopProcess(), whatever order Qt
// reports "finished", "end of stream" and errors in.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;
class QTimer;

class TWProcess : public QObject {
    Q_OBJECT
public:
    // The pump's interval: 0.002 seconds.
    static constexpr int kPumpIntervalMs = 2;

    explicit TWProcess(QObject* parent = nullptr);
    ~TWProcess() override;

    // The four hooks. The base versions do nothing useful.
    virtual QStringList toArray(const QString& text);
    virtual std::optional<QByteArray> filterInput();
    virtual std::optional<QByteArray> filterCommand(const QString& text);
    virtual void filterOutput(const QByteArray& bytes);

    // Queues the items toArray() makes of the text.
    void addCommands(const QString& text);
    // Writes filterCommand(text) to the child at once, bypassing the queue.
    void sendCommand(const QString& text);

    // Launches `path` (relative to the application root) with exactly the
    // environment and arguments given, in the folder that holds the
    // application root. A child still present is let go first: it is
    // terminated if it still runs, and its end is not reported.
    void startWithPath(const QString& path, const QMap<QString, QString>& env,
                       const QStringList& args);

    bool isRunning() const;
    // The interrupt signal to the running child; nothing when none runs.
    virtual void interrupt();
    // Stops reading the child, terminates it and forgets it.
    virtual void stopProcess();
    // Final teardown: the pump stops for good, a running child is
    // terminated, the queue is emptied.
    virtual void invalidate();

    const QStringList& commandArray() const { return m_commandArray; }
    void setCommandArray(const QStringList& commands) { m_commandArray = commands; }
    // The child of the last start, until its end has been handled.
    QProcess* task() const { return m_task; }
    QTimer* timer() const { return m_timer; }
    // Why the last start failed; empty when the child started.
    const QString& startError() const { return m_startError; }
    bool isInvalidated() const { return m_invalidated; }

protected:
    QStringList& commands() { return m_commandArray; }

private:
    void handleCommands();
    void getData(QProcess* child);
    void outputArrived(QProcess* child);
    void childEnded(QProcess* child);
    void write(const QByteArray& bytes);
    // Lets go of the current child: no more signals reach the link, the
    // child is terminated if it still runs and deleted once it has finished.
    void releaseTask();

    QProcess* m_task = nullptr;
    QStringList m_commandArray;
    QTimer* m_timer = nullptr;
    QString m_startError;
    bool m_invalidated = false;
};
