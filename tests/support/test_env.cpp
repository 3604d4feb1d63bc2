/*
 * Waits for a condition by running the calling thread's event loop between checks, so that queued
 * events can make it true.
 */
#include "test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace twtest {

bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        // One last check counts a condition met just at the deadline.
        if (timer.elapsed() > deadline.count())
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

} // namespace twtest
