#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "scanner/FolderListing.h"

// Lists the folders of a tree on a few threads of its own, ahead of the scan's two passes (the
// count and the walk), which go through the same folders in the same order one after the
// other or side by side. A folder is listed once, and both passes get the same listing of it,
// while they keep within the limits below; beyond them a pass lists the folder itself. Only
// real sub-folders are listed ahead; a pass asking for any other folder lists it itself.
class FolderPrefetch {
public:
    // Whether a sub-folder met at `path` is one a pass may go into (the passes decide the rest).
    using Worth = std::function<bool(const QString& path)>;

    // Lists `top` and every real sub-folder below it that `worth` lets through.
    // At most `keptFiles` file entries are kept for the second pass; a folder taken beyond
    // that is listed again by the second pass. The threads list no further while `aheadFiles`
    // file entries wait for the first pass.
    FolderPrefetch(const QString& top, const QByteArray& topNative, Worth worth, int threads,
                   std::size_t keptFiles = kKeptFiles, std::size_t aheadFiles = kAheadFiles);
    ~FolderPrefetch(); // the threads end after the listing they are in
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // listFolder() of `native` with hidden files: the listing made ahead, waited for when a
    // thread is on it, made here when none is.
    bool list(const QByteArray& native, FolderListing& out, SkipReason* why);

    // Threads a scan uses to list ahead on this machine.
    static int threadCount();
    // The walk may fall far behind the count: what one pass took waits for the other in memory.
    static constexpr std::size_t kKeptFiles = 4096;
    static constexpr std::size_t kAheadFiles = 4096;

private:
    struct Folder {
        QString path;
        enum State { Queued, Listing, Listed } state = Queued;
        bool ok = false;
        SkipReason why = SkipReason::Unreadable;
        FolderListing listing;
        int taken = 0;
    };
    using FolderPtr = std::shared_ptr<Folder>;

    void work();
    // Lists `folder` (claimed by the caller) and queues its sub-folders.
    void listNow(const QByteArray& native, const FolderPtr& folder);
    // The number of folders queued.
    std::size_t queueSubFolders(const QByteArray& native, const Folder& folder, std::unique_lock<std::mutex>& lock);

    Worth m_worth;
    const std::size_t m_keptAtMost;
    const std::size_t m_aheadAtMost;
    std::mutex m_mutex;
    std::condition_variable m_work;   // for the threads: a folder queued, or room to list ahead
    std::condition_variable m_listed; // for the passes: a folder listed
    int m_passesWaiting = 0;
    QHash<QByteArray, FolderPtr> m_folders;   // listed or to be listed, not taken by both passes yet
    std::vector<QByteArray> m_queue;          // to be listed, the next one last
    std::set<FileIdentity> m_queuedFolders;   // each folder is listed once, whatever path (a bind mount)
    std::size_t m_keptFiles = 0;              // file entries taken by one pass, kept for the other
    std::size_t m_aheadFiles = 0;             // file entries listed and taken by no pass yet
    int m_listing = 0;                         // threads listing now
    bool m_stopping = false;
    std::vector<std::thread> m_threads; // last: joined before the rest goes
};
