// The scan's readers in worker threads: outcomes come back in the order the files went in,
// each with its own file's facts, however the workers finish.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/Globals.h"
#include "core/TagObject.h"
#include "scanner/ReadAhead.h"
#include "ScanFixture.h"

using namespace scanfixture;

class ReadAheadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::vector<std::shared_ptr<brantag::ID3v2>> tagObjects(int n)
    {
        std::vector<std::shared_ptr<brantag::ID3v2>> tags;
        for (int i = 0; i < n; ++i)
            tags.push_back(createTagObject());
        return tags;
    }
    QString path(int i) const { return m_dir.path() + QStringLiteral("/%1.mp3").arg(i); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    // Files of different sizes and titles, more than the workers can hold at once: each
    // outcome is its own file's, in the order handed in; tickets taken early wait for theirs.
    void outcomesKeepTheirOrder_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("files");
        QTest::newRow("one worker") << 1 << 300;
        QTest::newRow("many workers") << 8 << 3000;
    }
    void outcomesKeepTheirOrder()
    {
        QFETCH(int, workers);
        QFETCH(int, files);
        for (int i = 0; i < files; ++i)
            QVERIFY(writeAll(path(i), tagbytes::id3v2(QStringLiteral("Lied %1").arg(i), QStringLiteral("Wer"), {}) +
                                          QByteArray(i % 97, 'x')));
        ReadAhead ahead(tagObjects(workers), FileInfoTexts::current());
        std::uint64_t next = 0;
        int taken = 0;
        auto takeOne = [&](int waitMs) {
            std::optional<ReadOutcome> o = ahead.take(next, waitMs);
            if (!o)
                return false;
            const int i = taken++;
            ++next;
            if (o->skipped || o->facts.size != QFileInfo(path(i)).size() ||
                o->info.Title != QStringLiteral("Lied %1").arg(i))
                qFatal("outcome %d belongs to another file", i);
            return true;
        };
        for (int i = 0; i < files; ++i) {
            if (std::size_t(i - taken) == ReadAhead::kCapacity)
                QVERIFY(takeOne(10000));
            QCOMPARE(ahead.submit(path(i), QFile::encodeName(path(i))), std::uint64_t(i));
            if (i % 500 == 499) // the walk takes what is there without waiting
                while (takeOne(0)) {
                }
        }
        while (taken < files)
            QVERIFY(takeOne(10000));
        QVERIFY(!ahead.take(next, 0)); // nothing handed in: nothing comes
    }

    void ticketsAreTakenInOrder()
    {
        QVERIFY(writeAll(path(0), QByteArray(10, 'a')));
        QVERIFY(writeAll(path(1), QByteArray(20, 'b')));
        ReadAhead ahead(tagObjects(2), FileInfoTexts::current());
        const std::uint64_t first = ahead.submit(path(0), QFile::encodeName(path(0)));
        const std::uint64_t second = ahead.submit(path(1), QFile::encodeName(path(1)));
        QVERIFY(!ahead.take(second, 50)); // the first is still to be taken
        QCOMPARE(ahead.take(first, 10000)->facts.size, 10);
        QCOMPARE(ahead.take(second, 10000)->facts.size, 20);
    }

    void aMissingFileIsLeftOut()
    {
        const QString gone = m_dir.path() + QStringLiteral("/gone.mp3");
        ReadAhead ahead(tagObjects(1), FileInfoTexts::current());
        const std::optional<ReadOutcome> o = ahead.take(ahead.submit(gone, QFile::encodeName(gone)), 10000);
        QVERIFY(o && o->skipped);
        QCOMPARE(*o->skipped, SkipReason::Vanished);
    }

    void theCapacityIsKept()
    {
        QVERIFY(writeAll(path(0), QByteArray(10, 'a')));
        ReadAhead ahead(tagObjects(2), FileInfoTexts::current());
        for (std::size_t i = 0; i < ReadAhead::kCapacity; ++i)
            ahead.submit(path(0), QFile::encodeName(path(0)));
        QVERIFY_THROWS_EXCEPTION(std::length_error, ahead.submit(path(0), QFile::encodeName(path(0))));
        QVERIFY(ahead.take(0, 10000));
        ahead.submit(path(0), QFile::encodeName(path(0))); // a slot is free again
    }

    // A cancelled walk ends the readers with files still queued; nothing waits for them.
    void endingWithQueuedFilesReturns()
    {
        QVERIFY(writeAll(path(0), tagbytes::id3v2(QStringLiteral("T"), QStringLiteral("A"), {})));
        QElapsedTimer t;
        t.start();
        {
            ReadAhead ahead(tagObjects(3), FileInfoTexts::current());
            for (std::size_t i = 0; i < ReadAhead::kCapacity; ++i)
                ahead.submit(path(0), QFile::encodeName(path(0)));
        }
        QVERIFY(t.elapsed() < 10000);
    }

    // Readers made and ended again and again, as scan after scan does, with a file or none to
    // read: every worker wakes for its end, none sleeps on while files wait. A worker that
    // slept through its wake-up hung the scan at the end of its walk.
    void everyWorkerWakesForItsEnd()
    {
        QVERIFY(writeAll(path(0), tagbytes::id3v2(QStringLiteral("T"), QStringLiteral("A"), {})));
        const int workers = std::max(4, ReadAhead::workerCount());
        constexpr int kCycles = 1500;
        // The cycles run beside the test's thread, which gives up on them after a while rather
        // than wait for ever (what they share outlives the test should one never end).
        struct Shared {
            std::atomic<int> cycles{0};
            std::atomic<bool> failed{false};
        };
        const auto shared = std::make_shared<Shared>();
        const QString file = path(0);
        std::thread run([shared, file, workers] {
            const std::vector<std::shared_ptr<brantag::ID3v2>> none(static_cast<std::size_t>(workers));
            for (int c = 0; c < kCycles; ++c) {
                ReadAhead ahead(none, FileInfoTexts::current());
                const int files = c % 3;
                for (int i = 0; i < files; ++i)
                    ahead.submit(file, QFile::encodeName(file));
                for (int i = 0; i < files; ++i)
                    if (!ahead.take(std::uint64_t(i), 10000))
                        shared->failed = true;
                ++shared->cycles;
            }
        });
        QDeadlineTimer deadline(120000);
        while (shared->cycles.load() < kCycles && !deadline.hasExpired())
            QTest::qWait(20);
        if (shared->cycles.load() < kCycles) {
            run.detach();
            QFAIL(qPrintable(QStringLiteral("hung after %1 cycles").arg(shared->cycles.load())));
        }
        run.join();
        QVERIFY(!shared->failed.load());
    }
};

VELLOMAR_TEST_MAIN(ReadAheadTest)
#include "tst_readahead.moc"
