#pragma once
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ProcessRunner.h"

class QProcess;
class QTimer;

namespace platform {

// Runs programs with argument lists in the background of the user-interface thread: at
// most `maxRunning` at once, the rest queued. Each finished run is handed to its callback
// from the event loop; the window never waits.
class ProcessPool : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ProcessResult&)>;

    explicit ProcessPool(int maxRunning, QObject* parent = nullptr);
    ~ProcessPool() override; // ends what still runs

    void enqueue(ProcessRequest request, Done done);
    // Ends every running program and drops the queue; each callback gets a result with
    // `stopped` set before this returns.
    void stopAll();
    int running() const { return int(m_running.size()); }
    int queued() const { return int(m_queue.size()); }
    bool idle() const { return m_running.empty() && m_queue.empty(); }
    int maxRunning() const { return m_maxRunning; }
    // From now on at most `maxRunning` at once; more start at once when it grows, none is ended
    // when it shrinks.
    void setMaxRunning(int maxRunning);

    // One run per processor core.
    static int coreCount();

    // Bytes of a run's output kept for its result (the end, where a tool says why it failed).
    static constexpr int kKeptOutput = 4096;

private:
    struct Job {
        ProcessRequest request;
        Done done;
    };
    struct Running {
        std::unique_ptr<QProcess> process;
        std::unique_ptr<QTimer> timer;
        Done done;
        ProcessResult result;
    };
    void startQueued();
    void finish(QProcess* process, bool timedOut);

    int m_maxRunning;
    std::deque<Job> m_queue;
    std::vector<std::unique_ptr<Running>> m_running;
};

} // namespace platform
