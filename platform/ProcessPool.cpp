/*
 * Runs external programs, a limited number at once, and hands each one's result to its callback.
 * enqueue() adds a job to the queue and startQueued() moves jobs into m_running while there is
 * room. A normal end, a failed start and a timeout all meet in finish(), which takes the entry
 * out, calls back and fills the free place. stopAll() empties both lists and answers the callbacks
 * itself, while the destructor ends the programs without calling back.
 */
#include "platform/ProcessPool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

// At least 1, or the queue would never move.
ProcessPool::ProcessPool(int maxRunning, QObject* parent) : QObject(parent), m_maxRunning(std::max(1, maxRunning)) { }

ProcessPool::~ProcessPool()
{
    m_queue.clear();
    for (auto& r : m_running) {
        // Cut off first: waitForFinished() can emit finished, and finish() would then change
        // m_running under this loop.
        r->process->disconnect(this);
        r->process->kill();
        r->process->waitForFinished(3000);
    }
}

void ProcessPool::stopAll()
{
    // Both lists are moved out first, so a job that a callback enqueues lands in an empty pool and
    // is not stopped with the others.
    std::deque<Job> queued = std::move(m_queue);
    m_queue.clear();
    std::vector<std::unique_ptr<Running>> running = std::move(m_running);
    m_running.clear();
    for (auto& r : running) {
        r->process->disconnect(this);
        r->process->kill();
        r->process->waitForFinished(3000);
        if (r->timer)
            r->timer->stop();
    }
    // Callbacks run after every program has ended: one may start another conversion.
    for (auto& r : running) {
        ProcessResult result = r->result;
        result.started = true;
        result.stopped = true;
        result.exitCode = -1;
        QProcess* p = r->process.release();
        p->deleteLater();
        if (r->timer)
            r->timer.release()->deleteLater();
        if (r->done)
            r->done(result);
    }
    for (Job& job : queued) {
        // This job never left the queue, so it is reported as stopped without being marked as
        // started.
        ProcessResult result;
        result.stopped = true;
        if (job.done)
            job.done(result);
    }
}

int ProcessPool::coreCount()
{
    return std::max(1, QThread::idealThreadCount());
}

void ProcessPool::setMaxRunning(int maxRunning)
{
    m_maxRunning = std::max(1, maxRunning);
    // A higher limit starts waiting jobs at once. A lower one ends nothing: new jobs wait until
    // enough running ones have finished.
    startQueued();
}

void ProcessPool::enqueue(ProcessRequest request, Done done)
{
    m_queue.push_back({std::move(request), std::move(done)});
    startQueued();
}

void ProcessPool::startQueued()
{
    while (int(m_running.size()) < m_maxRunning && !m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();

        auto run = std::make_unique<Running>();
        run->done = std::move(job.done);
        run->process = std::make_unique<QProcess>();
        QProcess* p = run->process.get();
        if (!job.request.workingDirectory.isEmpty())
            p->setWorkingDirectory(job.request.workingDirectory);
        if (!job.request.extraEnvironment.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString& entry : job.request.extraEnvironment) {
                // Split at the first equals sign: "A=b=c" sets A to "b=c". An entry without a sign
                // or without a name is skipped.
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                if (eq > 0)
                    env.insert(entry.left(eq), entry.mid(eq + 1));
            }
            p->setProcessEnvironment(env);
        }
        // A tool that asks for input reads end of file instead of waiting forever.
        p->setStandardInputFile(QProcess::nullDevice());
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // A program killed outright takes its tools with it: none goes on writing alone.
        // A parent gone before the signal was asked for sends none: the tool then ends at once.
        const pid_t parent = ::getpid();
        p->setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });

        // Stays valid when the owning pointer moves between lists, as the object itself does not
        // move; the connections using it are cut before it is destroyed.
        Running* raw = run.get();
        // A chatty tool (progress lines) must not fill memory: only the end is kept.
        const qsizetype limit = job.request.keptOutput > 0 ? job.request.keptOutput : qsizetype(kKeptOutput);
        // With a limit of 100, 90 bytes kept and 30 new ones make 120, and the first 20 are
        // dropped.
        auto keepTail = [limit](QByteArray& kept, const QByteArray& more) {
            kept += more;
            if (kept.size() > limit)
                kept = kept.right(limit);
        };
        connect(p, &QProcess::readyReadStandardOutput, this,
                [raw, keepTail] { keepTail(raw->result.standardOutput, raw->process->readAllStandardOutput()); });
        connect(p, &QProcess::readyReadStandardError, this,
                [raw, keepTail] { keepTail(raw->result.standardError, raw->process->readAllStandardError()); });
        connect(p, &QProcess::finished, this, [this, p] { finish(p, false); });
        // A failed start sends no finished signal, so it is passed on here; a crash does send one
        // and is left to that.
        connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                finish(p, false);
        });
        if (job.request.timeoutMs > 0) {
            run->timer = std::make_unique<QTimer>();
            run->timer->setSingleShot(true);
            connect(run->timer.get(), &QTimer::timeout, this, [this, p] {
                // Disconnected before the kill, so the end it causes is not taken for an ordinary
                // one before finish() can record the timeout.
                p->disconnect(this);
                p->kill();
                p->waitForFinished(3000);
                finish(p, true);
            });
            run->timer->start(job.request.timeoutMs);
        }
        // Listed before the start, because a start that fails at once calls finish(), which must
        // find the entry.
        m_running.push_back(std::move(run));
        p->start(job.request.program, job.request.arguments, QIODevice::ReadOnly);
    }
}

void ProcessPool::finish(QProcess* process, bool timedOut)
{
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [process](const auto& r) { return r->process.get() == process; });
    // A process no longer listed has had its answer, so the callback is not called twice.
    if (it == m_running.end())
        return;
    // Taken out before the callback runs, so a job enqueued from there finds the place free.
    std::unique_ptr<Running> run = std::move(*it);
    m_running.erase(it);
    process->disconnect(this);

    ProcessResult& result = run->result;
    result.timedOut = timedOut;
    result.started = timedOut || process->error() != QProcess::FailedToStart;
    if (result.started && !timedOut) {
        result.standardOutput += process->readAllStandardOutput();
        result.standardError += process->readAllStandardError();
        // After a crash the exit code means nothing, so the result keeps its default.
        if (process->exitStatus() == QProcess::NormalExit)
            result.exitCode = process->exitCode();
    }
    // The process object may still be inside its own signal: let it go from the event loop.
    run->process.release()->deleteLater();
    if (run->timer) {
        run->timer->stop();
        run->timer.release()->deleteLater();
    }

    if (run->done)
        run->done(result);
    startQueued();
}

} // namespace platform
