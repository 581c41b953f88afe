// The draws of random play: their distribution, sparse ids, too few files and the count texts.
#include <QtTest>
#include <algorithm>
#include <map>

#include "core/MainModule.h"
#include "player/RandomDraw.h"

class RandomDrawTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theEndsAreHalfAsLikely()
    {
        // With a fixed seed the figures are the same on every run; the bounds are loose enough
        // for any sound generator, tight enough to tell a half weight from a full one.
        SeedRandom(20261217);
        std::map<int, int> seen;
        const int draws = 40000;
        for (int i = 0; i < draws; ++i)
            ++seen[RandomDraw::place(3)];
        QCOMPARE(int(seen.size()), 3);
        QVERIFY2(std::abs(seen[1] - draws / 4) < draws / 50, qPrintable(QString::number(seen[1])));
        QVERIFY2(std::abs(seen[2] - draws / 2) < draws / 50, qPrintable(QString::number(seen[2])));
        QVERIFY2(std::abs(seen[3] - draws / 4) < draws / 50, qPrintable(QString::number(seen[3])));
        for (int i = 0; i < 100; ++i)
            QCOMPARE(RandomDraw::place(1), 1);
    }

    void aFixedSeedRepeatsTheDraws()
    {
        const std::vector<qint64> ids = {3, 4, 9, 12, 80};
        SeedRandom(5);
        const std::vector<qint64> first = RandomDraw::fromCollection(ids, 50);
        SeedRandom(5);
        QCOMPARE(RandomDraw::fromCollection(ids, 50), first);
    }

    void sparseIdsDrawOnlyFilesThatExist()
    {
        // Ids far apart and beyond what a single-precision draw over the id range could hit.
        const std::vector<qint64> ids = {3, 4, 9, 40000000, 3000000000LL};
        SeedRandom(11);
        std::map<qint64, int> seen;
        for (int run = 0; run < 1000; ++run) {
            const std::vector<qint64> drawn = RandomDraw::fromCollection(ids, 5);
            QCOMPARE(drawn.size(), std::size_t(5));
            for (qint64 id : drawn)
                ++seen[id];
        }
        QCOMPARE(int(seen.size()), 5);
        // The smallest and the largest id are half as likely as each id between them.
        QVERIFY(seen[3] < seen[4] && seen[3000000000LL] < seen[9]);
        QVERIFY2(std::abs(seen[4] - 1250) < 150 && std::abs(seen[3] - 625) < 120,
                 qPrintable(QStringLiteral("%1 %2").arg(seen[4]).arg(seen[3])));
    }

    void fewerFilesThanAskedPlayEachOnce()
    {
        SeedRandom(3);
        std::vector<qint64> drawn = RandomDraw::fromCollection({7, 8, 9}, 200);
        std::sort(drawn.begin(), drawn.end());
        QCOMPARE(drawn, (std::vector<qint64>{7, 8, 9}));
        QVERIFY(RandomDraw::fromCollection({}, 10).empty());
        QVERIFY(RandomDraw::fromCollection({1, 2}, 0).empty());
        QCOMPARE(RandomDraw::fromCollection({42}, 3), std::vector<qint64>{42});
        QCOMPARE(RandomDraw::fromCollection({42}, 1), std::vector<qint64>{42});
    }

    void theShuffleKeepsEveryIdOnceAndVaries()
    {
        std::vector<qint64> ids(5000);
        for (std::size_t i = 0; i < ids.size(); ++i)
            ids[i] = qint64(i) * 3 + 1;
        SeedRandom(99);
        std::vector<qint64> order = RandomDraw::shuffled(ids);
        QVERIFY(order != ids);
        std::sort(order.begin(), order.end());
        QCOMPARE(order, ids);
        // Three entries: each order of six comes up, the first place of the first draw half as
        // often for the ends (A and C) as for B.
        SeedRandom(1234);
        std::map<qint64, int> firsts;
        std::map<std::vector<qint64>, int> orders;
        for (int i = 0; i < 12000; ++i) {
            const std::vector<qint64> o = RandomDraw::shuffled({1, 2, 3});
            ++firsts[o.front()];
            ++orders[o];
        }
        QCOMPARE(int(orders.size()), 6);
        QVERIFY(std::abs(firsts[2] - 6000) < 300 && std::abs(firsts[1] - 3000) < 250);
        QVERIFY(RandomDraw::shuffled({}).empty());
        QCOMPARE(RandomDraw::shuffled({5}), std::vector<qint64>{5});
    }

    void countTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("plain") << "200" << qint64(200);
        QTest::newRow("blanks and a tail") << "  40000 Dateien" << qint64(40000);
        QTest::newRow("no number") << "viele" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(-5);
        QTest::newRow("plus") << "+7" << qint64(7);
        QTest::newRow("decimal") << "12,5" << qint64(12);
        QTest::newRow("huge") << "99999999999999999999999" << qint64(999999999999999999LL);
        QTest::newRow("arabic digits are no number") << QString::fromUtf8("\u0663") << qint64(0);
    }

    void countTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(RandomDraw::leadingNumber(text), number);
    }
};

QTEST_APPLESS_MAIN(RandomDrawTest)
#include "tst_randomdraw.moc"
