#include "scanner/FolderPrefetch.h"

#include <algorithm>
#include <pthread.h>

FolderPrefetch::FolderPrefetch(const QString& top, const QByteArray& topNative, Worth worth, int threads,
                               std::size_t keptFiles, std::size_t aheadFiles)
    : m_worth(std::move(worth)), m_keptAtMost(keptFiles), m_aheadAtMost(aheadFiles)
{
    auto folder = std::make_shared<Folder>();
    folder->path = top;
    m_folders.insert(topNative, folder);
    m_queue.push_back(topNative);
    for (int i = 0; i < std::max(1, threads); ++i) {
        m_threads.emplace_back([this] { work(); });
        pthread_setname_np(m_threads.back().native_handle(), "scan lister");
    }
}

FolderPrefetch::~FolderPrefetch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int FolderPrefetch::threadCount()
{
    // Listing waits on the file system more than it computes; a few threads keep ahead.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

void FolderPrefetch::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // The threads stay at most so far ahead of the first pass: a huge tree is not held in memory.
        m_work.wait(lock, [this] { return m_stopping || (!m_queue.empty() && m_aheadFiles < m_aheadAtMost); });
        if (m_stopping)
            return;
        const QByteArray native = m_queue.back();
        m_queue.pop_back();
        const FolderPtr folder = m_folders.value(native);
        if (!folder || folder->state != Folder::Queued)
            continue; // a pass took it first
        folder->state = Folder::Listing;
        lock.unlock();
        listNow(native, folder);
        lock.lock();
    }
}

void FolderPrefetch::listNow(const QByteArray& native, const FolderPtr& folder)
{
    FolderListing listing;
    SkipReason why = SkipReason::Unreadable;
    const bool ok = listFolder(native, listing, true, &why);
    std::size_t queued = 0;
    bool passesWaiting = false;
    {
        std::unique_lock lock(m_mutex);
        folder->ok = ok;
        folder->why = why;
        m_aheadFiles += listing.files.size();
        folder->listing = std::move(listing);
        folder->state = Folder::Listed;
        if (ok)
            queued = queueSubFolders(native, *folder, lock);
        passesWaiting = m_passesWaiting > 0;
    }
    // Only who has something to do is woken: a wake of every thread per folder costs more than
    // the listing.
    if (passesWaiting)
        m_listed.notify_all();
    for (std::size_t i = 0; i < std::min(queued, m_threads.size()); ++i)
        m_work.notify_one();
}

std::size_t FolderPrefetch::queueSubFolders(const QByteArray& native, const Folder& folder,
                                            std::unique_lock<std::mutex>&)
{
    if (m_stopping)
        return 0;
    const std::size_t before = m_queue.size();
    // Last queued, first listed: the first sub-folder is listed next, as the passes go.
    const std::vector<SubFolder>& subs = folder.listing.folders;
    for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub) {
        if (sub->linked)
            continue; // a pass follows it to its real path, which it lists itself
        QByteArray childNative = joinedNativePath(native, sub->native);
        if (childNative.size() > kMaxPathBytes || m_folders.contains(childNative))
            continue;
        if (sub->device != 0 || sub->inode != 0) {
            if (!m_queuedFolders.insert(FileIdentity{sub->device, sub->inode}).second)
                continue;
        }
        QString childPath = joinedPath(folder.path, sub->name);
        if (!m_worth(childPath))
            continue;
        auto child = std::make_shared<Folder>();
        child->path = std::move(childPath);
        m_folders.insert(childNative, child);
        m_queue.push_back(std::move(childNative));
    }
    return m_queue.size() - before;
}

bool FolderPrefetch::list(const QByteArray& native, FolderListing& out, SkipReason* why)
{
    std::unique_lock lock(m_mutex);
    const auto it = m_folders.constFind(native);
    if (it == m_folders.constEnd()) {
        lock.unlock();
        return listFolder(native, out, true, why);
    }
    const FolderPtr folder = it.value();
    if (folder->state == Folder::Queued) {
        folder->state = Folder::Listing;
        lock.unlock();
        listNow(native, folder);
        lock.lock();
    } else {
        ++m_passesWaiting;
        m_listed.wait(lock, [&folder] { return folder->state == Folder::Listed; });
        --m_passesWaiting;
    }
    if (why && !folder->ok)
        *why = folder->why;
    const std::size_t files = folder->listing.files.size();
    const bool firstPass = ++folder->taken == 1;
    if (firstPass) {
        const bool wasFull = m_aheadFiles >= m_aheadAtMost;
        m_aheadFiles -= files;
        if (wasFull && m_aheadFiles < m_aheadAtMost)
            m_work.notify_all(); // the threads may list on
    }
    if (firstPass && m_keptFiles + files <= m_keptAtMost) {
        m_keptFiles += files; // kept for the other pass
        out = folder->listing;
    } else {
        if (!firstPass)
            m_keptFiles -= files;
        out = std::move(folder->listing);
        m_folders.remove(native); // the other pass, should it come, lists it itself
    }
    return folder->ok;
}
