#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore.h>
#include <thread>
#include <vector>

#include "audioinfo/modMp3Info.h"
#include "scanner/FolderListing.h"

namespace brantag {
class ID3v2;
}

// What reading one walked file gave: its tags and audio facts with the facts of the file
// itself, or why it is left out.
struct ReadOutcome {
    std::optional<SkipReason> skipped;
    FileFacts facts;
    QString created; // creationDateText() of the facts
    FileInfo info;
};

// Reads the files a walk meets in worker threads, ahead of the walk's store, which takes the
// outcomes one by one in the order the files were handed in. Each worker has a tag object of
// its own. Ending the object ends the workers; files not read by then are not read.
// Handing in and taking out is for one thread (the walk's); they take no lock, so the walk
// never waits for a worker that was put to sleep while holding one.
class ReadAhead {
public:
    // Files handed in and not taken out yet, at most.
    static constexpr std::size_t kCapacity = 1024;

    // One worker per tag object (a null tag object reads without the ID3v2 tag).
    ReadAhead(std::vector<std::shared_ptr<brantag::ID3v2>> tags, const FileInfoTexts& texts);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Queues a file; the ticket to take its outcome with. Throws std::length_error when
    // kCapacity files wait already.
    std::uint64_t submit(const QString& path, const QByteArray& native);
    // The outcome of `ticket` once it is read, waiting at most `waitMs`; nullopt when it is not
    // read yet. Tickets are taken in the order they were given.
    std::optional<ReadOutcome> take(std::uint64_t ticket, int waitMs);

    // Workers a walk should use on this machine: a core is left for the walk and the store.
    static int workerCount();

private:
    enum State : std::uint32_t { Free, Queued, Read };
    struct Slot {
        QString path;
        QByteArray native;
        ReadOutcome outcome;
        std::atomic<std::uint32_t> state{Free};
    };
    void work(brantag::ID3v2* tag, FileInfoTexts texts);
    static ReadOutcome read(const QString& path, const QByteArray& native, brantag::ID3v2* tag,
                            const FileInfoTexts& texts);

    std::unique_ptr<Slot[]> m_slots;
    std::uint64_t m_nextTicket = 0;   // the walk's
    std::uint64_t m_firstWaiting = 0; // the walk's: the oldest ticket not taken
    std::atomic<std::uint64_t> m_claimed{0};
    std::atomic<bool> m_stopping{false};
    // Counts what the workers may take, for them to sleep on. Not std::counting_semaphore:
    // GCC 12's can leave a worker asleep while the count is up (a wake-up lost under contention),
    // which hung a scan at the end of its walk; the C library's semaphore wakes every time.
    class Tokens {
    public:
        Tokens() { ::sem_init(&m_sem, 0, 0); }
        ~Tokens() { ::sem_destroy(&m_sem); }
        Tokens(const Tokens&) = delete;
        Tokens& operator=(const Tokens&) = delete;
        void release(std::size_t n = 1);
        void acquire();

    private:
        sem_t m_sem;
    };
    Tokens m_queued; // files handed in and not claimed by a worker
    std::vector<std::shared_ptr<brantag::ID3v2>> m_tags;
    std::vector<std::thread> m_workers; // last: joined before the rest goes
};
