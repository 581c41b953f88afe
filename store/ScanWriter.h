#pragma once
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "store/FileStore.h"

// Stores a walk's files beside the window's thread, through a connection of its own to the
// store: in the order they are handed in (so ids follow the walk), in groups committed every
// few dozen milliseconds, each file with its lookup rows (a killed program keeps whole rows
// only). What was stored is handed back in the same order, for the scan log.
class ScanWriter {
public:
    // What the log says of a stored file: its path, size and length as stored; or that the
    // file was gone when its turn came (no row for it).
    struct Stored {
        QString path;
        QString size;
        qint64 length = 0;
        bool vanished = false;
    };
    // How the window's connection works, for the writer's to work the same way.
    struct Rules {
        QString databasePath;
        bool queryOnly = false; // writes refused
        QString unknown;        // the placeholder of a missing artist or title
        QString noAlbum;        // of a missing album
    };

    // The rules of `db` (the window's connection) with these placeholders.
    static Rules rulesOf(platform::DbConnection& db, const QString& unknown, const QString& noAlbum);

    // With `loadNow` the store's lookups and paths are read at once, before the first file comes
    // (a full scan stores every file); otherwise when the first file comes.
    explicit ScanWriter(const Rules& rules, bool loadNow = false);
    // Stores what was handed in, commits and ends the thread.
    ~ScanWriter();
    ScanWriter(const ScanWriter&) = delete;
    ScanWriter& operator=(const ScanWriter&) = delete;

    // Stores `file` unless the file at `native` is gone by then.
    void store(FileRecord file, const QByteArray& native);
    // Files handed in and not stored yet.
    std::size_t backlog() const;
    // The files stored since the last call, in order. After a failure (the file that failed and
    // every later one are not stored) the files before it come first; the next call throws it.
    std::vector<Stored> takeStored();
    // Asks the writer to end once it has stored what was handed in (the last commit follows; the
    // journal's checkpoint is the caller's); nothing handed in later is stored. Does not wait.
    void end();
    // True once the writer has ended after end() (or after a failure).
    bool ended() const { return m_ended.load(std::memory_order_acquire); }
    // Once ended: the ids of every lookup row and stored path, as a store reading them now would
    // find them; nullopt after a failure, or when no file was stored (nothing was read then).
    std::optional<FileStore::Preloaded> takeKnownRows();
    // Waits until every file handed in is stored and committed; the files stored since the
    // last take, as takeStored() gives them.
    std::vector<Stored> finish();

private:
    struct Handed {
        FileRecord file;
        QByteArray native;
    };
    void run(const Rules& rules, bool loadNow);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // to the writer: files, or the end
    std::deque<Handed> m_queue;         // handed in, not taken by the writer yet
    std::size_t m_inHand = 0;           // taken by the writer, not stored yet
    std::vector<Stored> m_stored;       // stored, not taken back yet
    std::exception_ptr m_failure;       // what stopped the writer
    std::optional<FileStore::Preloaded> m_known; // once ended
    bool m_ending = false;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;               // last: started once the rest is there
};
