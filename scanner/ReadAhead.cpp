#include "scanner/ReadAhead.h"
#include "core/ErrorReport.h"
#include "platform/ThreadPriority.h"

#include <QDeadlineTimer>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <stdexcept>

void ReadAhead::Tokens::release(std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        ::sem_post(&m_sem);
}

void ReadAhead::Tokens::acquire()
{
    while (::sem_wait(&m_sem) != 0 && errno == EINTR) { }
}

ReadAhead::ReadAhead(std::vector<std::shared_ptr<brantag::ID3v2>> tags, const FileInfoTexts& texts)
    : m_slots(std::make_unique<Slot[]>(kCapacity)), m_tags(std::move(tags))
{
    m_workers.reserve(m_tags.size());
    for (const auto& tag : m_tags) {
        m_workers.emplace_back([this, t = tag.get(), texts] { work(t, texts); });
        pthread_setname_np(m_workers.back().native_handle(), "scan reader");
    }
}

ReadAhead::~ReadAhead()
{
    m_stopping.store(true);
    m_queued.release(m_workers.size());
    for (std::thread& worker : m_workers)
        worker.join();
}

int ReadAhead::workerCount()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

std::uint64_t ReadAhead::submit(const QString& path, const QByteArray& native)
{
    if (m_nextTicket - m_firstWaiting >= kCapacity)
        throw std::length_error("too many files read ahead");
    Slot& slot = m_slots[m_nextTicket % kCapacity];
    slot.path = path;
    slot.native = native;
    slot.state.store(Queued, std::memory_order_release);
    m_queued.release();
    return m_nextTicket++;
}

std::optional<ReadOutcome> ReadAhead::take(std::uint64_t ticket, int waitMs)
{
    if (ticket != m_firstWaiting || ticket >= m_nextTicket)
        return std::nullopt; // out of order or never given: nothing will come
    Slot& slot = m_slots[ticket % kCapacity];
    if (slot.state.load(std::memory_order_acquire) != Read) {
        // The wait is short and rare (the workers are ahead): polling keeps the workers free of
        // any signalling.
        const QDeadlineTimer deadline(waitMs);
        do {
            if (deadline.hasExpired())
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        } while (slot.state.load(std::memory_order_acquire) != Read);
    }
    // Left moved from: the slot's next file overwrites it.
    std::optional<ReadOutcome> outcome = std::move(slot.outcome);
    slot.path.clear();
    slot.native.clear();
    slot.state.store(Free, std::memory_order_relaxed);
    ++m_firstWaiting;
    return outcome;
}

void ReadAhead::work(brantag::ID3v2* tag, FileInfoTexts texts)
{
    platform::lowerThisThreadsPriority();
    while (true) {
        m_queued.acquire();
        if (m_stopping.load())
            return;
        Slot& slot = m_slots[m_claimed.fetch_add(1) % kCapacity];
        // Another worker may have taken the token of this slot's file: the file is handed in
        // (or about to be), and its slot says when.
        while (slot.state.load(std::memory_order_acquire) != Queued)
            std::this_thread::yield();
        slot.outcome = read(slot.path, slot.native, tag, texts);
        slot.state.store(Read, std::memory_order_release);
    }
}

ReadOutcome ReadAhead::read(const QString& path, const QByteArray& native, brantag::ID3v2* tag,
                            const FileInfoTexts& texts)
{
    ReadOutcome outcome;
    SkipReason why{};
    if (!fileFacts(native, outcome.facts, why)) {
        outcome.skipped = why;
        return outcome;
    }
    outcome.created = creationDateText(outcome.facts);
    try {
        // The scan stores no picture: their bytes are passed over unread.
        outcome.info = ReadFileInfo(path, tag, texts, TagPictures::PassOver);
    } catch (...) {
        // A worker must not end the program; the file is left out as unreadable and counted
        // for the scan's summary.
        logCurrentError("file not read");
        outcome = ReadOutcome{};
        outcome.skipped = SkipReason::Unreadable;
    }
    return outcome;
}
