#include "console/twprocess.h"

#include "platform/base/approot.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace {

// How long a terminated child may take before it is killed.
constexpr int kTerminateGraceMs = 3000;

} // namespace

TWProcess::TWProcess(QObject* parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kPumpIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TWProcess::handleCommands);
    m_timer->start();
}

TWProcess::~TWProcess()
{
    if (m_task)
        releaseTask();
}

QStringList TWProcess::toArray(const QString& text)
{
    return {text};
}

std::optional<QByteArray> TWProcess::filterInput()
{
    return std::nullopt;
}

std::optional<QByteArray> TWProcess::filterCommand(const QString&)
{
    // The text itself is no byte block, so the plain link writes nothing.
    return std::nullopt;
}

void TWProcess::filterOutput(const QByteArray&)
{
}

void TWProcess::addCommands(const QString& text)
{
    m_commandArray += toArray(text);
}

void TWProcess::sendCommand(const QString& text)
{
    if (const auto bytes = filterCommand(text))
        write(*bytes);
}

void TWProcess::handleCommands()
{
    if (const auto bytes = filterInput())
        write(*bytes);
}

void TWProcess::write(const QByteArray& bytes)
{
    // A child that has gone takes nothing; the bytes are dropped.
    if (!m_task || m_task->state() == QProcess::NotRunning || bytes.isEmpty())
        return;
    m_task->write(bytes);
}

void TWProcess::startWithPath(const QString& path, const QMap<QString, QString>& env,
                              const QStringList& args)
{
    if (m_task)
        releaseTask();
    m_startError.clear();

    auto* child = new QProcess(this);
    m_task = child;
    QProcessEnvironment environment;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    child->setProcessEnvironment(environment);
    child->setWorkingDirectory(tw::appRootParent());
    // Errors and answers arrive interleaved, in the order written.
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->setProgram(tw::appResourcePath(path));
    child->setArguments(args);

    connect(child, &QProcess::readyReadStandardOutput, this, [this, child] { outputArrived(child); });
    connect(child, &QProcess::readChannelFinished, this, [this, child] { childEnded(child); });
    connect(child, &QProcess::finished, this, [this, child] { childEnded(child); });
    connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is followed by "finished"; write errors drop bytes
        if (child == m_task)
            m_startError = child->errorString();
        childEnded(child);
    });
    child->start(QIODevice::ReadWrite);
}

void TWProcess::getData(QProcess* child)
{
    if (child != m_task)
        return;
    const QByteArray bytes = child->readAllStandardOutput();
    if (!bytes.isEmpty())
        filterOutput(bytes);
}

// What the toplevel prints is what makes the next item due, so the pump
// looks at once instead of waiting for its next tick (which still comes).
void TWProcess::outputArrived(QProcess* child)
{
    getData(child);
    if (child == m_task && !m_invalidated)
        handleCommands();
}

void TWProcess::childEnded(QProcess* child)
{
    if (child != m_task)
        return;
    // What the child wrote before it went is shown before its end.
    getData(child);
    if (child == m_task)
        stopProcess();
}

bool TWProcess::isRunning() const
{
    return m_task && m_task->state() != QProcess::NotRunning;
}

void TWProcess::interrupt()
{
    if (!isRunning())
        return;
    // Never kill(0, ...): that would signal our own process group.
    const qint64 pid = m_task->processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGINT);
}

void TWProcess::stopProcess()
{
    if (m_task)
        releaseTask();
}

void TWProcess::invalidate()
{
    m_invalidated = true;
    m_timer->stop();
    if (m_task)
        releaseTask();
    m_commandArray.clear();
}

void TWProcess::releaseTask()
{
    QProcess* child = m_task;
    m_task = nullptr;
    disconnect(child, nullptr, this, nullptr);
    // Outlives the link if need be, but not the application.
    child->setParent(QCoreApplication::instance());
    if (child->state() == QProcess::NotRunning) {
        child->deleteLater();
        return;
    }
    connect(child, &QProcess::finished, child, &QObject::deleteLater);
    child->terminate();
    QTimer::singleShot(kTerminateGraceMs, child, [child] {
        if (child->state() != QProcess::NotRunning)
            child->kill();
    });
}
