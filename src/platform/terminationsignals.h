#pragma once
// Turns SIGTERM, SIGHUP (the session ends) and SIGINT into a Qt signal on
// the main thread, so that the application can end as Quit does instead of
// dying with unsaved edits and stale socket files. The handler itself only
// writes the signal's number into a pipe (the one thing safe to do there); a
// socket notifier on the pipe's other end reports it from the event loop.
// Once a signal has come the system's own handling of that signal comes
// back, so that a second one ends a process whose orderly end hangs; a
// signal that was ignored when the handlers were installed stays ignored.

#include <QObject>

class QSocketNotifier;

namespace tw {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. The destructor puts back
    // the handlers that were there before.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // Emitted once, for the first signal that arrives.
    void terminationRequested(int signalNumber);

private:
    static void handle(int signalNumber);
    void readPipe();
    void restoreHandlers();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
    bool m_reported = false;
};

} // namespace tw
