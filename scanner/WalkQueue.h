#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "scanner/FolderListing.h"

// The entries a walk meets, in walk order, handed from the thread that lists the folders to
// the window's thread, which reads and stores them. Holds a bounded number: the walk waits
// while it is full, so a large tree is not listed far ahead of the store.
class WalkQueue {
public:
    enum class Kind {
        Read,    // a file to read and store
        Ogg,     // an ogg file, for the ogg pass
        Passed,  // `files` files that are neither read nor stored, `path` the last of them
        LeftOut, // an entry the walk leaves out, for `reason`
    };
    struct Entry {
        Kind kind = Kind::Read;
        QString path;
        QString name;      // Read
        QString drive;     // Read
        QByteArray native; // Read
        SkipReason reason{};
        int files = 1;
    };
    static constexpr std::size_t kCapacity = 4096;
    static constexpr std::size_t kBatch = 256;

    // The walk's side. False when the window has stopped the walk (the entry is dropped).
    bool put(Entry entry)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_stopped || m_entries.size() < kCapacity; });
        if (m_stopped)
            return false;
        m_entries.push_back(std::move(entry));
        // The window is woken for a batch, not for each entry (a wake costs more than an entry).
        if (m_entries.size() == kBatch)
            m_ready.notify_one();
        return true;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    // No more entries; `failure` is what ended the walk early, if anything.
    void finish(std::exception_ptr failure)
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_failure = failure;
        m_ready.notify_one();
    }
    // A quick scan's walk passes over the stored files: their paths, handed in once read.
    void setStoredPaths(QHash<QString, qint64> paths)
    {
        std::lock_guard lock(m_mutex);
        m_storedPaths = std::move(paths);
        m_storedKnown = true;
        m_space.notify_all();
    }
    // The walk's side: waits for them; nullptr when the walk was stopped first. They do not
    // change once handed in.
    const QHash<QString, qint64>* storedPaths()
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_stopped || m_storedKnown; });
        return m_stopped ? nullptr : &m_storedPaths;
    }

    // The same without waiting: nullptr while they are not there.
    const QHash<QString, qint64>* storedPathsIfKnown() const
    {
        std::lock_guard lock(m_mutex);
        return m_storedKnown ? &m_storedPaths : nullptr;
    }

    // The window's side: ends the walk at its next entry.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_space.notify_all();
    }
    // Moves the entries there into `out` (which is emptied first), waiting at most `waitMs` for
    // a batch of them. True once every entry was taken and the walk has ended; then throws what ended it.
    bool take(std::vector<Entry>& out, int waitMs)
    {
        out.clear();
        std::unique_lock lock(m_mutex);
        if (m_entries.size() < kBatch && !m_finished && waitMs > 0)
            m_ready.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [this] { return m_entries.size() >= kBatch || m_finished; });
        out.reserve(m_entries.size());
        for (Entry& e : m_entries)
            out.push_back(std::move(e));
        m_entries.clear();
        m_space.notify_all();
        if (!out.empty() || !m_finished)
            return false;
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready; // to the window: entries, or the end
    std::condition_variable m_space; // to the walk: room, the stored paths, or stop
    std::deque<Entry> m_entries;
    std::exception_ptr m_failure;
    QHash<QString, qint64> m_storedPaths;
    bool m_storedKnown = false;
    bool m_finished = false;
    bool m_stopped = false;
};
