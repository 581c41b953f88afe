/*
 * Lets a helper process scan a music tree, ends it partway, and checks the database it leaves
 * before and after a second scan in this process. The helper's output gives the progress, and a
 * second connection to the same file tells when rows have arrived. The order counts: the test
 * closes its own connection before the helper starts and opens a new one once the helper has
 * ended.
 */
#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TagObject.h"
#include "platform/Database.h"
#include "scanner/ScanRun.h"
#include "ScanFixture.h"
#include "store/Schema.h"

using namespace scanfixture;

namespace {
int count(const QString& sql)
{
    return Db().query(sql).value(0, 0).toInt();
}
} // namespace

// A scan killed with SIGKILL in the middle of its walk leaves a sound database with whole
// rows only, and the next scan completes the collection.
class KilledScanTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    static constexpr int kFiles = 400;

private Q_SLOTS:
    // Artist numbers run over i % 37, while the album tag takes i itself and the folder i % 11.
    // File 48 thus lies in Artist 11/Album 4 but carries the album tag "Album 48".
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const Bodies bodies = makeBodies(m_dir.path());
        QVERIFY(!bodies.mp3.isEmpty());
        // Many artists, albums and titles, so that most files bring new lookup rows.
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(mp3(bodies, m_dir.path() + QStringLiteral("/tree/Artist %1/Album %2/%3.mp3").arg(i % 37).arg(i % 11).arg(i),
                        QStringLiteral("Title %1").arg(i), QStringLiteral("Artist %1").arg(i % 37),
                        QStringLiteral("Album %1").arg(i)));
        ScanRun::setMessageInterval(0);
    }

    void killedHalfwayThenCompleted()
    {
        const QString dbPath = QDir::homePath() + QStringLiteral("/killed.mdb");
        testsupport::openFreshDatabase(dbPath);
        closeDb();

        QProcess helper;
        helper.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/scanner_kill_helper"));
        helper.setArguments({dbPath, m_dir.path() + QStringLiteral("/tree")});
        helper.start();
        QVERIFY(helper.waitForStarted());
        int percent = 0;
        while (percent < 40) {
            // A line that has arrived only in part does not count, so the loop waits again. The 20
            // seconds hold for one wait, not for the whole loop.
            if (!helper.canReadLine())
                QVERIFY2(helper.waitForReadyRead(20000), "the helper reports no progress");
            while (helper.canReadLine()) {
                const QString line = QString::fromUtf8(helper.readLine()).trimmed();
                // Reaching "done" here would mean the scan finished below the 40 percent mark,
                // with nothing left to interrupt.
                QVERIFY(line != QLatin1String("done"));
                // The prefix has 11 characters and the suffix two, so "Vellomar - 42 %" is cut to
                // "42". The match on the suffix needs the trimmed line end.
                if (line.startsWith(QLatin1String("Vellomar - ")) && line.endsWith(QLatin1String(" %")))
                    percent = line.mid(11).chopped(2).toInt();
            }
        }
        // The files are stored beside the walk: the kill comes once some of them are in.
        {
            platform::DbConnection watch;
            QVERIFY(openStore(watch, dbPath));
            while (watch.query(QStringLiteral("SELECT count(*) FROM Files")).value(0, 0).toInt() == 0) {
                QVERIFY2(helper.state() == QProcess::Running, "the scan ended before a file was stored");
                QThread::msleep(1);
            }
        }
        helper.kill(); // SIGKILL: no handler of the program runs
        QVERIFY(helper.waitForFinished());
        // QProcess reports an end by signal as CrashExit; NormalExit would mean the helper ended
        // by itself first.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        auto db = std::make_unique<platform::DbConnection>();
        QVERIFY(openStore(*db, dbPath));
        // Ownership moves to the global connection, which Db() and count() use from here on.
        adoptDb(std::move(db));
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        const int stored = count(QStringLiteral("SELECT count(*) FROM Files"));
        QVERIFY2(stored > 0 && stored < kFiles, qPrintable(QString::number(stored)));
        // Whole rows only: every file finds all its lookup rows, and no lookup row lacks its file.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Titel USING (Title_id) JOIN Interpret USING (Inter_id) "
                                      "JOIN Albums USING (Album_id) JOIN Quality USING (Quality_id) "
                                      "JOIN Drive USING (Drive_id) JOIN Extensions USING (Extension_id)")),
                 stored);
        // NOT IN matches nothing once its list holds a NULL. The join count above rules that out,
        // because a file with a null Title_id would be missing from it.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Titel WHERE Title_id NOT IN (SELECT Title_id FROM Files)")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Albums WHERE Album_id NOT IN (SELECT Album_id FROM Files)")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Name IS NULL OR Path IS NULL OR Length IS NULL")), 0);

        // The next scan finishes the job.
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(m_dir.path() + QStringLiteral("/tree"));
        RecordingHost host;
        runScanCommand(host);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), kFiles);
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT Path) FROM Files")), kFiles);
        // i % 37 yields the artists 0 to 36.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret")), 37);
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        closeDb();
    }
};

VELLOMAR_TEST_MAIN(KilledScanTest)
#include "tst_killed.moc"
