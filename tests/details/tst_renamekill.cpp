// A batch of renames killed with SIGKILL anywhere leaves, after the next start, every file on
// disk with exactly one row at its path, and every category entry and play count in place.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <map>

#include "FileCommandsFixture.h"
#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "platform/Database.h"
#include "scanner/Drops.h"
#include "scanner/ScanState.h"
#include "support/TestSupport.h"
#include "store/Schema.h"

namespace {
// Kills a helper process during a batch rename, starts the program again in a second process, and
// compares disk and database with facts recorded at the beginning. initTestCase stores the files,
// two categories and play counts, and fills m_facts. runHelper reads the helper's output line by
// line and kills it where a callback says so; checkConsistent then looks at the result. The
// database is closed here before a helper runs, and the restart must come before the check, since
// it settles the renames left behind.
QString dbFile()
{
    return QDir::homePath() + QStringLiteral("/Documents/Vellomar Database/Vellomar.mdb");
}

// The helper's main thread sleeps in SQLite's wait for the lock.
bool sleepingInBusyWait(qint64 pid)
{
    // On Linux this file names the kernel function in which a sleeping process waits. If it cannot
    // be read, the helper counts as not waiting.
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("nanosleep");
}

// What a rename must not change about a file. Names and paths are left out because they do change;
// comparing the entry lists in order reveals a lost, doubled or moved entry.
struct FileFacts {
    qint64 hits = 0;
    QStringList entries; // category and position
    friend bool operator==(const FileFacts&, const FileFacts&) = default;
};
} // namespace

class RenameKillTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_music;
    static constexpr int kFiles = 150;
    // Keyed by File_id, which stays the same across renames. Filled once in initTestCase and not
    // updated later, so damage from an early run cannot become the new standard.
    std::map<qint64, FileFacts> m_facts;

    // The helper program has to lie in the same folder as the test program.
    QString helperPath() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/rename_kill_helper"); }

    // The helper in a new process; its lines until "done" or `stopAt` (then it is killed).
    bool runHelper(const QString& mode, const std::function<bool(QProcess&, const QString&)>& stopAt, bool* killed)
    {
        // There are two ways to succeed: the helper was killed at the wanted line, or it ran to
        // its end with exit code 0. In the second case killed stays false, which lets the caller
        // tell a finished batch from an interrupted one.
        QProcess helper;
        helper.setProgram(helperPath());
        helper.setArguments({mode});
        // Error output goes straight through to the test's own, so the lines read here are the
        // helper's standard output alone.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start();
        if (!helper.waitForStarted())
            return false;
        *killed = false;
        for (;;) {
            // The wait fails after 30 seconds of silence and also when the helper has ended, so
            // this is the normal way out of the loop.
            if (!helper.canReadLine() && !helper.waitForReadyRead(30000))
                break;
            // One read can bring several lines, so the buffer is emptied before waiting again.
            while (helper.canReadLine()) {
                const QString line = QString::fromUtf8(helper.readLine()).trimmed();
                // A message from the helper makes the run fail; its text is logged.
                if (line.startsWith(QLatin1String("message "))) {
                    qWarning("%s", qPrintable(line));
                    helper.waitForFinished();
                    return false;
                }
                if (stopAt && stopAt(helper, line)) {
                    helper.kill(); // SIGKILL: nothing of the program runs any more
                    helper.waitForFinished();
                    *killed = helper.exitStatus() == QProcess::CrashExit;
                    // A helper that ended by itself before the signal arrived has a normal exit
                    // status, and the run then counts as failed.
                    return *killed;
                }
            }
        }
        helper.waitForFinished();
        return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    }

    bool startInNewProcess()
    {
        // With no callback the helper is not killed, so the result depends on its exit alone and
        // the flag is ignored.
        bool killed = false;
        return runHelper(QStringLiteral("start"), {}, &killed);
    }

    std::map<qint64, FileFacts> factsNow()
    {
        std::map<qint64, FileFacts> facts;
        for (const auto& row : Db().query(QStringLiteral("SELECT File_id, Hits FROM Files")))
            facts[row.at(0).toLongLong()].hits = row.at(1).toLongLong();
        // The fixed order makes two calls comparable. An entry whose file row is gone would create
        // an extra key in the map and so break the comparison as well.
        for (const auto& row : Db().query(QStringLiteral("SELECT File_id, Category_id, [Position] FROM FileCategories "
                                                         "ORDER BY Category_id, [Position]")))
            facts[row.at(0).toLongLong()].entries << row.at(1).toString() + QLatin1Char('/') + row.at(2).toString();
        return facts;
    }

    // What the program promises after any kill and a start: checked on a plain connection.
    void checkConsistent()
    {
        // A failed check leaves this function but not the test that called it, so callers running
        // it in a loop must ask currentTestFailed.
        auto db = std::make_unique<platform::DbConnection>();
        QVERIFY(openStore(*db, dbFile()));
        adoptDb(std::move(db));
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        // A start has to settle all records here, as the folder with the files is present.
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM PendingRenames")), 0);
        // Hidden files are listed too, so a leftover under a dot name would show up as a file
        // without a row.
        QStringList onDisk = QDir(m_music.path()).entryList(QDir::Files | QDir::Hidden);
        QStringList stored;
        for (const auto& row : Db().query(QStringLiteral("SELECT Path, Name FROM Files")))
        {
            const QString path = row.at(0).toString();
            QCOMPARE(row.at(1).toString(), path.section(QLatin1Char('/'), -1));
            QCOMPARE(path.section(QLatin1Char('/'), 0, -2), m_music.path());
            stored << row.at(1).toString();
        }
        // The query promises no order. With both lists sorted the same way, a missing file, a
        // surplus file or a second row for one name makes them differ.
        onDisk.sort();
        stored.sort();
        // Every file on disk has exactly one row, and every row's file is there.
        QCOMPARE(stored, onDisk);
        QCOMPARE(int(onDisk.size()), kFiles);
        QVERIFY(factsNow() == m_facts);
        // Entries show their file's name.
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM FileCategories c JOIN Files f USING (File_id) "
                                                    "WHERE c.Filename <> f.Name")),
                 0);
        // The connection must be gone before the next helper opens the database.
        closeDb();
    }

    // Renames recorded but not settled, and how many of them the disk had already done.
    std::pair<int, int> pendingNow()
    {
        // A local connection, closed on return, so it does not stand in the way of the start that
        // follows.
        platform::DbConnection db;
        if (!openStore(db, dbFile()))
            return {-1, -1};
        int recorded = 0, onDisk = 0;
        for (const auto& row : db.query(QStringLiteral("SELECT OldPath, NewPath FROM PendingRenames"))) {
            ++recorded;
            // A rename counts as done on disk when the new name exists and the old one does not.
            if (QFile::exists(row.at(1).toString()) && !QFile::exists(row.at(0).toString()))
                ++onDisk;
        }
        return {recorded, onDisk};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_music.isValid());
        const QString first = m_music.filePath(QStringLiteral("Song 0.mp3"));
        QVERIFY(filecommands::makeMp3(first));
        QStringList paths{first};
        for (int i = 1; i < kFiles; ++i) {
            paths << m_music.filePath(QStringLiteral("Song %1.mp3").arg(i));
            QVERIFY(QFile::copy(first, paths.last()));
        }
        QVERIFY(QDir().mkpath(QFileInfo(dbFile()).path()));
        testsupport::openFreshDatabase(dbFile());
        ScanState noScan; // stored before any window is open
        QVERIFY(StoreDroppedFiles(paths, DropTarget::FileList, noScan));
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Files")), qint64(kFiles));
        CategoryStore categories(Db());
        std::vector<qint64> ids;
        for (const auto& row : Db().query(QStringLiteral("SELECT File_id FROM Files ORDER BY File_id")))
            ids.push_back(row.at(0).toLongLong());
        categories.appendEntries(*categories.addCategory(QStringLiteral("Rock")), ids);
        // Entered in reverse, so with 150 files no file has the same place in both categories.
        // Mixing up the two would change the facts.
        categories.appendEntries(*categories.addCategory(QStringLiteral("Party")), {ids.rbegin(), ids.rend()});
        // The counts run from 0 to 8 and start again, so neighbouring rows differ and a count that
        // went to the wrong row is noticed.
        for (std::size_t i = 0; i < ids.size(); ++i)
            Db().execute(QStringLiteral("UPDATE Files SET Hits = ? WHERE File_id = ?"), {qint64(i % 9), ids[i]});
        m_facts = factsNow();
        closeDb();
    }

    void killedAnywhereInABatch()
    {
        // The seed is logged so that the kill points of a failed run can be repeated; the exact
        // moment of the kill still varies.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        int withRecords = 0, renamedOnDiskOnly = 0, completed = 0;
        // The upper bound is exclusive, so after lies between -1 and 148. The kill comes at
        // "saving" or at one of "renamed 1" to "renamed 149", which leaves the last of 150 rows
        // outstanding.
        for (int run = 0; run < 30; ++run) {
            // -1: as soon as the save starts; otherwise after that many rows.
            const int after = int(random.bounded(-1, kFiles - 1));
            bool killed = false;
            const bool ran = runHelper(QStringLiteral("batch"),
                                       [after](QProcess&, const QString& line) {
                                           if (after < 0)
                                               return line == QLatin1String("saving");
                                           return line == QStringLiteral("renamed %1").arg(after + 1);
                                       },
                                       &killed);
            QVERIFY2(ran, qPrintable(QStringLiteral("run %1").arg(run)));
            if (!killed) {
                ++completed;
            } else {
                // The records must be counted before the next start, which settles and removes
                // them. The numbers only go into the log line at the end.
                const auto [recorded, done] = pendingNow();
                withRecords += recorded > 0 ? 1 : 0;
                renamedOnDiskOnly += done;
            }
            QVERIFY(startInNewProcess());
            checkConsistent();
            // Stops at the first bad run, because later runs would start from damaged data.
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("30 kills: %d left recorded renames, %d files were renamed on disk only, %d batches ended first",
              withRecords, renamedOnDiskOnly, completed);
    }

    // Another program holds the database's write lock: the save waits for it; a kill during
    // that wait leaves every file and row as it was.
    void killedWhileWaitingForTheLock()
    {
        // Begins from a settled state, so that the batch is the only thing the kill can interrupt.
        QVERIFY(startInNewProcess());
        QStringList before = QDir(m_music.path()).entryList(QDir::Files);
        platform::DbConnection other;
        QVERIFY(openStore(other, dbFile()));
        other.beginTransaction(); // BEGIN IMMEDIATE: the write lock
        bool killed = false;
        // The callback holds up the reading while the helper runs on into the lock. It asks for
        // the kill if the wait was seen within 4 seconds; otherwise it returns false, and the
        // check of killed below fails.
        QVERIFY(runHelper(QStringLiteral("batch"),
                          [](QProcess& helper, const QString& line) {
                              if (line != QLatin1String("saving"))
                                  return false;
                              QDeadlineTimer waiting(4000); // within the connection's busy timeout
                              while (!sleepingInBusyWait(helper.processId()) && !waiting.hasExpired())
                                  QThread::usleep(200);
                              return !waiting.hasExpired();
                          },
                          &killed));
        QVERIFY(killed);
        // The lock has to be released before the start, which needs to write to the same database.
        other.rollback();
        other.close();
        // The same names as before show that no file was renamed while the save was still waiting.
        QCOMPARE(QDir(m_music.path()).entryList(QDir::Files), before);
        QVERIFY(startInNewProcess());
        checkConsistent();
    }
};

VELLOMAR_TEST_MAIN(RenameKillTest)
#include "tst_renamekill.moc"
