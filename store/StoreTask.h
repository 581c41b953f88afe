#pragma once
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace platform {
class DbConnection;
}

// Runs one job on a thread of its own through a connection of its own to the store, so that
// the window's thread goes on meanwhile (reading every stored path, checkpointing the journal).
class StoreTask {
public:
    using Job = std::function<void(platform::DbConnection& db)>;
    // Starts `job` on a connection to the store at `databasePath`.
    StoreTask(const QString& databasePath, Job job);
    // Waits for the job.
    ~StoreTask();
    StoreTask(const StoreTask&) = delete;
    StoreTask& operator=(const StoreTask&) = delete;

    // True once the job has ended, however.
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the job; throws what it threw (the connection not opening included).
    void finish();

private:
    std::exception_ptr m_failure;
    std::atomic<bool> m_done{false};
    std::thread m_thread; // last: started once the rest is there
};
