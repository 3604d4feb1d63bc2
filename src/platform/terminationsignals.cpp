#include "platform/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tw {

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Where the handler writes; -1 while no object is installed.
volatile sig_atomic_t g_writeEnd = -1;
// The handlers there were before ours.
struct sigaction g_previous[std::size(kSignals)];

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    // The system takes a signal back once it has come (SA_RESETHAND): a
    // second one of the same kind ends the process even when the event loop
    // never gets to the first. The other two stay ours until we are done, so
    // the SIGHUP that follows SIGTERM at logout cannot cut the saving short.
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal ignored from the start (nohup, a background job) stays
        // ignored.
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    restoreHandlers();
    g_writeEnd = -1;
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignals::handle(int signalNumber)
{
    // Only async-signal-safe calls here; errno belongs to the code we broke
    // into.
    const int saved = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void TerminationSignals::restoreHandlers()
{
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    m_installed = false;
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[64];
    int first = 0;
    for (;;) {
        const ssize_t n = ::read(m_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        if (first == 0)
            first = bytes[0];
    }
    if (first == 0 || m_reported)
        return;
    m_reported = true;
    emit terminationRequested(first);
}

} // namespace tw
