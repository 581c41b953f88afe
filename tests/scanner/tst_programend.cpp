// How the program ends when it is not closed by its user: its display goes away, or the
// session ends with SIGTERM. Both run as child processes.
#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "core/DatabaseGuard.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "ScanFixture.h"
#include "store/Schema.h"

#include <csignal>
#include <sys/stat.h>

using namespace scanfixture;

namespace {
QString dbFile()
{
    return QDir::homePath() + QStringLiteral("/Documents/Vellomar Database/Vellomar.mdb");
}

int count(platform::DbConnection& db, const QString& sql)
{
    return db.query(sql).value(0, 0).toInt();
}

QString settingsValue(const QString& key)
{
    QSettings settings(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
    return settings.value(QStringLiteral("Settings/") + key).toString();
}

// An X server of its own on a display number it picks itself.
class OwnDisplay {
public:
    OwnDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24")});
        QDeadlineTimer deadline(30000);
        while (!m_server.canReadLine() && m_server.waitForReadyRead(int(deadline.remainingTime())))
            ;
        if (m_server.canReadLine())
            m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~OwnDisplay() { end(); }
    QString name() const { return m_name; }
    void end()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(30000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    // Whether a top-level window whose title starts with `title` is shown on the display.
    bool showsWindow(const QString& title) const
    {
        QString tree;
        testsupport::run(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_name, QStringLiteral("-root"),
                                                      QStringLiteral("-tree")},
                         &tree);
        return tree.contains(QLatin1Char('"') + title);
    }

private:
    QProcess m_server;
    QString m_name;
};
// The program of scanner_session_helper scanning `tree`; returns once it reported `atLeast` stored files.
int startScanning(QProcess& helper, const QString& tree, int atLeast)
{
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/scanner_session_helper"), {tree});
    if (!helper.waitForStarted())
        return -1;
    int stored = 0;
    while (stored < atLeast) {
        if (!helper.canReadLine() && !helper.waitForReadyRead(60000))
            return -1;
        while (helper.canReadLine()) {
            const QString line = QString::fromUtf8(helper.readLine()).trimmed();
            if (line.startsWith(QLatin1String("stored ")))
                stored = line.mid(7).toInt();
        }
    }
    return stored;
}

// Starts scanner_session_helper with `argument`; true once it printed `line`.
bool startHelperUntil(QProcess& helper, const QString& argument, const QString& line)
{
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/scanner_session_helper"), {argument});
    if (!helper.waitForStarted())
        return false;
    for (;;) {
        if (!helper.canReadLine() && !helper.waitForReadyRead(60000))
            return false;
        if (QString::fromUtf8(helper.readLine()).trimmed() == line)
            return true;
    }
}

// Ends the helper's session with SIGTERM; true when it ended by itself with exit code 0.
bool endSession(QProcess& helper)
{
    ::kill(pid_t(helper.processId()), SIGTERM);
    return helper.waitForFinished(60000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

// The store after the program ended: sound, not locked, every file reported stored in it as a
// whole row, and not all files (the scan stopped). The number of rows, or -1.
int checkedRowsAfterTheEnd(int reportedStored, int files)
{
    if (QFile::exists(databaseLockPath(dbFile())))
        return -1;
    platform::DbConnection db;
    if (!openStore(db, dbFile()) || db.query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString() != QLatin1String("ok"))
        return -1;
    const int rows = count(db, QStringLiteral("SELECT count(*) FROM Files"));
    qInfo("%d rows stored, %d reported stored before the end", rows, reportedStored);
    const int whole = count(db, QStringLiteral("SELECT count(*) FROM Files JOIN Titel USING (Title_id) JOIN Interpret USING (Inter_id) "
                                               "JOIN Albums USING (Album_id) JOIN Quality USING (Quality_id) "
                                               "JOIN Drive USING (Drive_id) JOIN Extensions USING (Extension_id)"));
    return rows >= reportedStored && rows < files && whole == rows ? rows : -1;
}
} // namespace

class ProgramEndTest : public QObject {
    Q_OBJECT

    static constexpr int kFiles = 400;
    QString m_tree;

private Q_SLOTS:
    void initTestCase()
    {
        m_tree = QDir::homePath() + QStringLiteral("/music");
        const Bodies bodies = makeBodies(QDir::homePath());
        QVERIFY(!bodies.mp3.isEmpty());
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(mp3(bodies, m_tree + QStringLiteral("/Artist %1/Album %2/%3.mp3").arg(i % 37).arg(i % 11).arg(i),
                        QStringLiteral("Title %1").arg(i), QStringLiteral("Artist %1").arg(i % 37),
                        QStringLiteral("Album %1").arg(i)));
    }

    void cleanup()
    {
        QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
        QFile::remove(platform::SettingsStore::filePath(kAppPath));
    }

    // The X server goes while the program runs: Qt ends it through exit(), and the database is
    // closed in order before Qt's own parts are gone.
    void displayGoneEndsWithoutACrash()
    {
        OwnDisplay display;
        QVERIFY(!display.name().isEmpty());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vellomar"), {});
        QVERIFY(program.waitForStarted());
        // Up when its main window is shown: start-up has opened the database by then.
        QDeadlineTimer deadline(60000);
        while (!display.showsWindow(QStringLiteral("Vellomar - ")) && !deadline.hasExpired()
               && program.state() == QProcess::Running)
            QTest::qWait(100);
        QVERIFY2(program.state() == QProcess::Running, "the program ended before its window was shown");
        QVERIFY(display.showsWindow(QStringLiteral("Vellomar - ")));
        QVERIFY(QFile::exists(databaseLockPath(dbFile())));

        display.end();
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // Closed in order: the journal is folded into the store and the lock is gone.
        QVERIFY(!QFile::exists(dbFile() + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(databaseLockPath(dbFile())));
        platform::DbConnection db;
        QVERIFY(openStore(db, dbFile()));
        QCOMPARE(db.query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
    }

    // The same in the middle of a scan: the files stored before stay.
    void displayGoneDuringAScanKeepsWhatWasStored()
    {
        OwnDisplay display;
        QVERIFY(!display.name().isEmpty());
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        helper.setProcessEnvironment(env);
        const int stored = startScanning(helper, m_tree, kFiles / 10);
        QVERIFY(stored > 0);
        display.end();
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QVERIFY(checkedRowsAfterTheEnd(stored, kFiles) > 0);
    }

    // The session ends in the middle of a scan: what the scan stored stays, the store is sound,
    // the main window's settings are written, and the program ends with 0.
    void sessionEndDuringAScanKeepsWhatWasStored_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void sessionEndDuringAScanKeepsWhatWasStored()
    {
        QFETCH(int, signalNumber);
        QVERIFY(settingsValue(QStringLiteral("WindowWidth")).isEmpty());
        QProcess helper;
        const int stored = startScanning(helper, m_tree, kFiles / 10);
        QVERIFY(stored > 0);
        ::kill(pid_t(helper.processId()), signalNumber);
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY(checkedRowsAfterTheEnd(stored, kFiles) > 0);
        // Written by the main window's close only.
        QVERIFY(!settingsValue(QStringLiteral("WindowWidth")).isEmpty());
        QCOMPARE(settingsValue(QStringLiteral("RecursiveScan")), QStringLiteral("1"));
    }

    // The session ends while the player window is open, beside the main window or alone after
    // the main window was closed: the program's player is closed as its own close would (it
    // writes its place), and the program ends.
    void sessionEndClosesThePlayer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("beside the main window") << QStringLiteral("--player");
        QTest::newRow("alone") << QStringLiteral("--player-alone");
    }
    void sessionEndClosesThePlayer()
    {
        QFETCH(QString, mode);
        QVERIFY(settingsValue(QStringLiteral("WindowLeftPlayer")).isEmpty());
        QProcess helper;
        QVERIFY2(startHelperUntil(helper, mode, QStringLiteral("player")), "the player is not opened");
        // The main window's close wrote its settings already; the player's are written at the end.
        QCOMPARE(!settingsValue(QStringLiteral("WindowWidth")).isEmpty(), mode == QLatin1String("--player-alone"));
        QVERIFY(settingsValue(QStringLiteral("WindowLeftPlayer")).isEmpty());
        QVERIFY(endSession(helper));
        QVERIFY(!settingsValue(QStringLiteral("WindowLeftPlayer")).isEmpty());
        QVERIFY(!settingsValue(QStringLiteral("WindowTopPlayer")).isEmpty());
        QVERIFY(!settingsValue(QStringLiteral("WindowWidth")).isEmpty());
        QVERIFY(!QFile::exists(databaseLockPath(dbFile())));
    }

    // The session ends while the scan waits for the user to choose its folder: the question is
    // answered as Escape would, and the program ends all the same.
    void sessionEndWhileTheScanAsksForItsFolder()
    {
        QProcess helper;
        QVERIFY2(startHelperUntil(helper, QStringLiteral("--ask"), QStringLiteral("dialog")), "the folder is not asked for");
        QVERIFY(endSession(helper));
        QVERIFY(!settingsValue(QStringLiteral("WindowWidth")).isEmpty());
        QVERIFY(!QFile::exists(databaseLockPath(dbFile())));
    }
};

VELLOMAR_TEST_MAIN(ProgramEndTest)
#include "tst_programend.moc"
