/*
 * Opens a connection inside a new thread, runs the job on it and keeps any exception until
 * finish() rethrows it on the caller's thread.
 */
#include "store/StoreTask.h"
#include "store/Schema.h"
#include "core/Errors.h"
#include "platform/Database.h"

#include <pthread.h>

StoreTask::StoreTask(const QString& databasePath, Job job)
{
    m_thread = std::thread([this, databasePath, job = std::move(job)] {
        try {
            platform::DbConnection db;
            QString why;
            if (!openStore(db, databasePath, &why))
                throw AppError(ErrNo::Database, why, QStringLiteral("StoreTask"));
            job(db);
        } catch (...) {
            m_failure = std::current_exception();
        }
        // Set after m_failure is written; release pairs with the acquire in done().
        m_done.store(true, std::memory_order_release);
    });
    pthread_setname_np(m_thread.native_handle(), "store task");
}

StoreTask::~StoreTask()
{
    if (m_thread.joinable())
        m_thread.join();
}

void StoreTask::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    // The exchange clears the failure, so a second finish() returns quietly.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}
