#include "store/ScanWriter.h"
#include "store/Schema.h"
#include "core/Errors.h"
#include "platform/Database.h"
#include "platform/FailureLog.h"

#include <QElapsedTimer>
#include <chrono>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace {
// A group is committed this long after its first file at the latest: a commit per file would
// cost more than storing it, and a killed program loses no more than this.
constexpr int kGroupMs = 50;
// ... or after this many files; and once the writer has caught up with the walk, when the group
// is this old. Each commit writes every index page its group touched to the journal again (the
// album, genre and date indexes take rows all over), so the file count rarely ends a group
// before its time does: 256 wrote about 23 MB of journal per 10,000 new files, 2048 about 10 MB.
constexpr int kGroupFiles = 2048;
constexpr int kCaughtUpMs = 5;
} // namespace

ScanWriter::Rules ScanWriter::rulesOf(platform::DbConnection& db, const QString& unknown, const QString& noAlbum)
{
    return Rules{db.path(), db.query(QStringLiteral("PRAGMA query_only")).value(0, 0).toInt() != 0, unknown, noAlbum};
}

ScanWriter::ScanWriter(const Rules& rules, bool loadNow)
{
    m_thread = std::thread([this, rules, loadNow] { run(rules, loadNow); });
    pthread_setname_np(m_thread.native_handle(), "scan writer");
}

ScanWriter::~ScanWriter()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

void ScanWriter::store(FileRecord file, const QByteArray& native)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failure || m_ending)
            return; // the writer stopped at an earlier file; later ones are not stored
        m_queue.push_back(Handed{std::move(file), native});
    }
    m_wake.notify_one();
}

std::size_t ScanWriter::backlog() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_inHand;
}

std::vector<ScanWriter::Stored> ScanWriter::takeStored()
{
    std::lock_guard lock(m_mutex);
    if (m_stored.empty() && m_failure)
        std::rethrow_exception(m_failure);
    return std::exchange(m_stored, {});
}

void ScanWriter::end()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
}

std::vector<ScanWriter::Stored> ScanWriter::finish()
{
    if (m_thread.joinable()) {
        end();
        m_thread.join();
    }
    return takeStored();
}

std::optional<FileStore::Preloaded> ScanWriter::takeKnownRows()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_known, std::nullopt);
}

void ScanWriter::run(const Rules& rules, bool loadNow)
{
    std::unique_lock lock(m_mutex, std::defer_lock);
    try {
        platform::DbConnection db;
        QString why;
        if (!openStore(db, rules.databasePath, &why))
            throw AppError(ErrNo::Database, why, QStringLiteral("SaveFileToDatabase"));
        if (rules.queryOnly)
            db.execute(QStringLiteral("PRAGMA query_only = 1"));
        // Its groups are small: the pages they touch fit a smaller cache than the window's.
        db.execute(QStringLiteral("PRAGMA cache_size = -8192"));
        // Made for the first file to store (a quick scan often has none) or at once: the store
        // reads every lookup and path once; the group ends (committing the files before) also
        // when a file fails.
        std::optional<FileStore> store;
        std::optional<BulkWrites> group;
        const auto startStoring = [&] {
            store.emplace(db, true, rules.unknown, rules.noAlbum);
            group.emplace(db);
        };
        QElapsedTimer sinceCommit;
        bool uncommitted = false;
        int inGroup = 0;
        // The files of the open group are told as stored only once it is committed: a program
        // ended before that (by the display going, a kill) loses them, and must not have said
        // they were stored.
        std::vector<Stored> pending;
        const auto tellCommitted = [this, &pending] {
            m_stored.insert(m_stored.end(), std::make_move_iterator(pending.begin()),
                            std::make_move_iterator(pending.end()));
            pending.clear();
        };
        lock.lock();
        if (loadNow && !m_ending) {
            lock.unlock();
            startStoring();
            lock.lock();
        }
        for (;;) {
            if (m_queue.empty()) {
                if (uncommitted && (m_ending || sinceCommit.elapsed() >= kCaughtUpMs)) {
                    lock.unlock();
                    group->commitNow();
                    uncommitted = false;
                    inGroup = 0;
                    lock.lock();
                    tellCommitted();
                    continue;
                }
                if (m_ending)
                    break;
                if (uncommitted)
                    m_wake.wait_for(lock, std::chrono::milliseconds(kCaughtUpMs - std::min<qint64>(kCaughtUpMs, sinceCommit.elapsed())));
                else
                    m_wake.wait(lock);
                continue;
            }
            Handed next = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_inHand;
            lock.unlock();
            FileRecord& file = next.file;
            // Gone since it was read: no row for a file that is not there.
            const bool vanished = access(next.native.constData(), F_OK) != 0;
            if (!vanished) {
                if (!store)
                    startStoring();
                if (!uncommitted) {
                    sinceCommit.start();
                    uncommitted = true;
                }
                try {
                    store->save(file);
                } catch (...) {
                    // The files before it in the group go in; it and the ones after do not.
                    const std::exception_ptr failure = std::current_exception();
                    try {
                        group->commitNow();
                        lock.lock();
                        tellCommitted();
                        lock.unlock();
                    } catch (const platform::DbError& e) {
                        platform::logFailure("files stored before a failed scan not kept", e.message());
                    }
                    std::rethrow_exception(failure);
                }
                if (++inGroup >= kGroupFiles || sinceCommit.elapsed() >= kGroupMs) {
                    group->commitNow();
                    uncommitted = false;
                    inGroup = 0;
                }
            }
            lock.lock();
            --m_inHand;
            pending.push_back({file.storedPath, file.size, file.length, vanished});
            if (!uncommitted)
                tellCommitted();
        }
        lock.unlock();
        if (group) {
            // The journal is copied into the store after the scan, beside the window's last steps.
            group->endWithoutCheckpoint();
            std::optional<FileStore::Preloaded> known = store->takeKnownRows();
            lock.lock();
            m_known = std::move(known);
            lock.unlock();
        }
    } catch (...) {
        // The group of the files before is committed by now; the failing file and the ones after
        // it are not stored.
        if (!lock.owns_lock())
            lock.lock();
        m_failure = std::current_exception();
        m_queue.clear();
        m_inHand = 0;
    }
    // The last commit and the connection are behind it.
    m_ended.store(true, std::memory_order_release);
}
