/*
 * Checks what opening the SQLite store at start-up does about a leftover journal, a second running
 * program, older table layouts and a store that cannot be written. Apart from the lock-owner test
 * and the race in temporary homes, the tests work on one database under the home directory, which
 * cleanup() closes, unlocks and deletes after each of them. Older stores are made by letting the
 * program create a current one and then changing it through a separate Qt connection before
 * OpenDbConnection sees it. DialogScript records the messages a start would show, and a start that
 * would end the program throws ShutdownRequested instead. A second real process is used where the
 * lock has to be held by somebody else.
 */
#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "store/CategoryStore.h"
#include "core/DatabaseGuard.h"
#include "store/DatabaseSetup.h"
#include "core/Globals.h"
#include "core/AppLifetime.h"
#include "platform/Database.h"
#include "store/FileStore.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "store/Schema.h"

namespace {
// Has to name the same file that GetDatabasePath() leads to, because the tests open the store
// through one and inspect or change it through the other.
QString dbFile()
{
    return QDir::homePath() + QStringLiteral("/Documents/Vellomar Database/Vellomar.mdb");
}

// Reads the first column of the first row as an int, so it also serves for single values such as a
// File_id or Hits, not just for count(*).
int count(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toInt();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty one, so the journal test
    // checks the size before it relies on the bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's start on the database in another process, held until it is killed.
class OtherStart {
public:
    // Returns without waiting for the helper, which is what lets two of them run at the same time.
    // The environment has to be set before start(), since a process takes it over when it is
    // launched.
    explicit OtherStart(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/core_startup_helper"));
        m_process.setProcessEnvironment(env);
        m_process.start();
    }
    // kill() only asks for the end. Waiting for it makes sure the process no longer uses the
    // database when the folder is deleted afterwards.
    ~OtherStart()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // "ready" or "message ..." lines until "ready" or the end of the process.
    QStringList result()
    {
        QStringList lines;
        // Keeps a hanging helper from blocking the test run: after 30 seconds the lines read so
        // far are returned, and the caller's comparison fails on them.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            // Takes whole lines only; a line that has arrived in part stays in the buffer until
            // its newline comes.
            while (m_process.canReadLine()) {
                lines << QString::fromUtf8(m_process.readLine()).trimmed();
                if (lines.last() == QLatin1String("ready"))
                    return lines;
            }
            // Output can still arrive between the last canReadLine() and the end of the process,
            // and its last line may lack a newline, so the rest is read in one piece and split
            // here.
            if (m_process.state() == QProcess::NotRunning) {
                lines << QString::fromUtf8(m_process.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return lines;
            }
            // Output is received inside this call, as no event loop runs here. The short wait lets
            // the loop look at the process state and the deadline again about ten times a second.
            m_process.waitForReadyRead(100);
        }
        return lines;
    }
    void start() { m_process.start(); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
} // namespace

// What start-up makes sure of before the program works on its database.
class DatabaseGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the ending of the process by an exception. A refused start can then be checked with
    // QVERIFY_THROWS_EXCEPTION, and the remaining tests still run.
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // connection is closed before the lock is given up, so the store is never open without its
    // lock, and the files go last. Only Documents is removed; the rename test clears its Music
    // folder itself.
    void cleanup()
    {
        closeDb();
        releaseDatabaseLock();
        QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
    }

    // The user moved the database away; its journal stayed. The new store must not take it.
    void orphanedJournalIsMovedAsideNotApplied()
    {
        OpenDbConnection(GetDatabasePath());
        // Stops SQLite from copying the journal into the main file by itself, so the fifty rows
        // below stay in the -wal file and would show up as drives if that journal were applied
        // later.
        Db().execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        for (int i = 0; i < 50; ++i)
            Db().execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/media/old%1").arg(i)});
        // The journal as a killed program leaves it.
        const QByteArray wal = readAll(dbFile() + QStringLiteral("-wal"));
        const QByteArray shm = readAll(dbFile() + QStringLiteral("-shm"));
        QVERIFY(wal.size() > 0);
        closeDb();
        releaseDatabaseLock();
        // Leaves the database's path free. With the two files written back below, the folder then
        // holds a journal and its index but no database.
        QVERIFY(QFile::rename(dbFile(), QDir::homePath() + QStringLiteral("/moved.mdb")));
        for (const auto& [suffix, bytes] : {std::pair{"-wal", wal}, std::pair{"-shm", shm}}) {
            QFile f(dbFile() + QLatin1String(suffix));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }

        testsupport::DialogScript dialogs;
        OpenDbConnection(GetDatabasePath());
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        // Fifty rows here would mean that the old journal was replayed into the new file. The 149
        // genres show that the new store was filled as on a first start.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Drive")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Genres")), 149);
        // Kept beside it under a name that says what it is, byte for byte.
        const QStringList aside = QDir(QFileInfo(dbFile()).path())
                                      .entryList({QStringLiteral("Vellomar.mdb-wal.orphaned-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(dbFile()).path() + QLatin1Char('/') + aside.first()), wal);
        // For the -shm file only its being kept is checked, not its content.
        QCOMPARE(QDir(QFileInfo(dbFile()).path()).entryList({QStringLiteral("Vellomar.mdb-shm.orphaned-*")}).size(), 1);
    }

    void secondStartOnTheSameDatabaseSaysSoAndEnds()
    {
        OtherStart first;
        // Blocks until the helper reports that its start is done. Without this wait, the open
        // below could win the lock and the test would check the wrong process.
        QCOMPARE(first.result(), QStringList{QStringLiteral("ready")});

        testsupport::DialogScript dialogs;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, OpenDbConnection(GetDatabasePath()));
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        QCOMPARE(m.title, QStringLiteral("Vellomar läuft bereits"));
        QCOMPARE(m.text, QStringLiteral("Vellomar läuft bereits mit dieser Datenbank:\r\n") + dbFile()
                             + QStringLiteral("\r\nBitte wechseln Sie zum bereits geöffneten Fenster. Dieser zweite "
                                              "Start wird beendet."));
        // The refused start must not leave a half-opened global connection behind.
        QVERIFY(!hasDb());

        // A lock left by a killed program is taken over.
        first.process().kill();
        // The process has to be really gone, because a lock whose holder still runs is respected,
        // as the first half of this test shows.
        QVERIFY(first.process().waitForFinished());
        // Proves that the killed helper did not clean up after itself, so the next open meets a
        // leftover lock file and not simply a free path.
        QVERIFY(QFile::exists(databaseLockPath(dbFile())));
        testsupport::DialogScript again;
        OpenDbConnection(GetDatabasePath());
        QCOMPARE(again->asked.size(), 0);
        QVERIFY(hasDb());
    }

    // The lock belongs to the store's owner: it goes with it, and a lock held before is not left behind.
    void theLockGoesWithItsOwner()
    {
        const QString file = QDir::homePath() + QStringLiteral("/owned.mdb");
        const QString other = QDir::homePath() + QStringLiteral("/other.mdb");
        {
            // Locks taken while this object lives belong to it. Its end at the closing brace
            // removes the lock file without a call of releaseDatabaseLock().
            const StoreOwner owner;
            QCOMPARE(takeDatabaseLock(file), DatabaseLockResult::Taken);
            QVERIFY(QFile::exists(databaseLockPath(file)));
            // An owner holds one lock at a time: taking the second one succeeds and gives up the
            // first, whose file is gone right after.
            QCOMPARE(takeDatabaseLock(other), DatabaseLockResult::Taken);
            QVERIFY(!QFile::exists(databaseLockPath(file)));
            QVERIFY(QFile::exists(databaseLockPath(other)));
        }
        QVERIFY(!QFile::exists(databaseLockPath(other)));
        // The owner of the test's run holds nothing meanwhile, and can take the lock again.
        QCOMPARE(takeDatabaseLock(other), DatabaseLockResult::Taken);
        releaseDatabaseLock();
        QVERIFY(!QFile::exists(databaseLockPath(other)));
    }

    void twoFirstStartsAtOnceStartOneProgram()
    {
        // The result depends on timing, so the race is run six times. Each round has a new empty
        // home, which makes both processes face a first start that still has to create the store.
        // The directory is declared before the two processes and therefore deleted after they have
        // been killed.
        for (int round = 0; round < 6; ++round) {
            QTemporaryDir home;
            QVERIFY(home.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The XDG variables are set along with HOME because they take precedence over paths
            // derived from it; inherited values could lead both helpers out of the temporary home.
            env.insert(QStringLiteral("HOME"), home.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
            const auto a = std::make_unique<OtherStart>(env);
            const auto b = std::make_unique<OtherStart>(env);
            // Both processes were started above, before any output is read. The winner keeps
            // running after its "ready" and so still holds the lock while the other one is
            // refused.
            const QStringList results = a->result() + b->result();
            QCOMPARE(results.count(QStringLiteral("ready")), 1);
            // filter() looks for the text anywhere in a line, which allows for the "message"
            // prefix of the helper's output, while count() above needs a line that is exactly
            // "ready".
            QVERIFY2(results.filter(QStringLiteral("Vellomar läuft bereits mit dieser Datenbank")).size() == 1,
                     qPrintable(results.join(QLatin1Char('\n'))));
            QVERIFY2(results.filter(QStringLiteral("Initialisieren")).isEmpty(), qPrintable(results.join(QLatin1Char('\n'))));
        }
    }

    void storedPathsAreUniqueInANewStore()
    {
        OpenDbConnection(GetDatabasePath());
        const QString insert = QStringLiteral("INSERT INTO Files (Name, Path) VALUES (?, ?)");
        Db().execute(insert, {QStringLiteral("a.mp3"), QStringLiteral("/m/a.mp3")});
        // The unique index Files_Path refuses the second row, and the refusal reaches the caller
        // as a DbError. The count afterwards shows that the first row stayed alone.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, Db().execute(insert, {QStringLiteral("a.mp3"), QStringLiteral("/m/a.mp3")}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 1);
    }

    // A store of an older program that holds paths twice: merged into the lowest row, nothing lost.
    void olderStoreWithDoublePathsIsMerged()
    {
        // Called for its effect only: it creates the store with its current tables, without
        // opening the program's global connection. The changes below then turn that store into an
        // older one.
        GetDatabasePath();
        {
            // A connection of its own bypasses OpenDbConnection, so no conversion runs while the
            // old layout is built. The name keeps it apart from Qt's default connection.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            raw.setDatabaseName(dbFile());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // The unique index has to give way to a plain one of the same name, or the double
            // paths below could not be inserted.
            QVERIFY(q.exec(QStringLiteral("DROP INDEX Files_Path")));
            QVERIFY(q.exec(QStringLiteral("CREATE INDEX Files_Path ON Files(Path)")));
            // Ids 1..3 for a.mp3, 4 for b.mp3, 5 for a second b.mp3.
            const QList<std::pair<QString, int>> rows{{QStringLiteral("/m/a.mp3"), 1}, {QStringLiteral("/m/a.mp3"), 2},
                                                      {QStringLiteral("/m/a.mp3"), 4}, {QStringLiteral("/m/b.mp3"), 0},
                                                      {QStringLiteral("/m/b.mp3"), 5}};
            // The table is empty, so the ids follow the order of this list. The hits of a.mp3 are
            // 1, 2 and 4, so that leaving out or doubling any of them changes the sum.
            for (const auto& [path, hits] : rows) {
                q.prepare(QStringLiteral("INSERT INTO Files (Name, Path, Hits) VALUES (?, ?, ?)"));
                // Cuts off the three characters "/m/", so "/m/a.mp3" is stored with the name
                // "a.mp3".
                q.addBindValue(path.mid(3));
                q.addBindValue(path);
                q.addBindValue(hits);
                QVERIFY(q.exec());
            }
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Categories (Category, CategoryKey) VALUES ('Rock', 'rock')")));
            // The entries refer only to files 2, 3 and 5, the rows that the merge removes. Files 2
            // and 3 must become 1 and file 5 must become 4; an entry that was not moved would
            // point to nothing.
            for (const auto& [fileId, position] : {std::pair{2, 1}, std::pair{3, 2}, std::pair{5, 3}})
                QVERIFY(q.exec(QStringLiteral("INSERT INTO FileCategories (File_id, Category_id, [Position], Parent, "
                                              "ParentKey, Filename, FilenameKey) VALUES (%1, 1, %2, 'Rock', 'rock', "
                                              "'x', 'x')")
                                   .arg(fileId)
                                   .arg(position)));
            // A statement that is still active can keep SQLite from closing the file, so the query
            // is ended before the connection.
            q.finish();
            raw.close();
        }
        // Comes after the block because Qt wants no QSqlDatabase or QSqlQuery object left on a
        // connection that is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("older"));

        testsupport::DialogScript dialogs;
        OpenDbConnection(dbFile());
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 2);
        QCOMPARE(count(QStringLiteral("SELECT File_id FROM Files WHERE Path = '/m/a.mp3'")), 1);
        // Hits are added up over the merged rows: 1 + 2 + 4 = 7. For b.mp3 the kept row had 0 and
        // the removed one 5, which gives 5.
        QCOMPARE(count(QStringLiteral("SELECT Hits FROM Files WHERE Path = '/m/a.mp3'")), 7);
        QCOMPARE(count(QStringLiteral("SELECT File_id FROM Files WHERE Path = '/m/b.mp3'")), 4);
        QCOMPARE(count(QStringLiteral("SELECT Hits FROM Files WHERE Path = '/m/b.mp3'")), 5);
        // Every category entry stays, now on the kept rows, in its place.
        QCOMPARE(Db().query(QStringLiteral("SELECT File_id, [Position] FROM FileCategories ORDER BY [Position]")).rows(),
                 (std::vector<platform::RecordSet::Row>{{1, 1}, {1, 2}, {4, 3}}));
        // The merge has to end with the unique index back in place, so another double path is
        // refused from now on.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, Db().execute(QStringLiteral("INSERT INTO Files (Path) VALUES (?)"),
                                                                 {QStringLiteral("/m/b.mp3")}));
        // The next start finds the store as it left it.
        closeDb();
        // The same process may open the store again while it still holds the lock, so closeDb()
        // alone is enough before a further start.
        OpenDbConnection(dbFile());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 2);
    }

    // A store of an older program kept four indexes on Files that no statement uses: the start
    // drops them, keeps every row, and a new store has the same indexes as a converted one.
    void olderStoreLosesTheIndexesNoStatementUses()
    {
        // Takes the connection as a parameter so that the program's own connection and a second
        // one can be compared. The names come sorted, so the expected list has to be in
        // alphabetical order too.
        const auto indexesOfFiles = [](platform::DbConnection& db) {
            QStringList names;
            for (const auto& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                           "AND tbl_name = 'Files' ORDER BY name")))
                names << row.at(0).toString();
            return names;
        };
        const QStringList kept{QStringLiteral("Files_Album_id"), QStringLiteral("Files_DateLastModified"),
                               QStringLiteral("Files_Drive_id"),  QStringLiteral("Files_Genre_id"),
                               QStringLiteral("Files_Hits"),      QStringLiteral("Files_Path")};
        OpenDbConnection(GetDatabasePath());
        QCOMPARE(indexesOfFiles(Db()), kept);
        // False means that there was nothing to drop. A new store must already be in the state
        // that a converted one reaches.
        QVERIFY(!FileStore::dropUnusedIndexes(Db()));
        closeDb();
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            raw.setDatabaseName(dbFile());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // The index name is formed from the column, for example Files_Title_id on
            // Files(Title_id).
            for (const char* column : {"Title_id", "Inter_id", "Quality_id", "Extension_id"})
                QVERIFY(q.exec(QStringLiteral("CREATE INDEX Files_%1 ON Files(%1)").arg(QLatin1String(column))));
            for (int i = 1; i <= 3; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO Files (Title_id, Inter_id, Name, Path, Quality_id, "
                                              "Extension_id, Hits) VALUES (%1, %1, 'f%1.mp3', '/m/f%1.mp3', 1, 1, %1)")
                                   .arg(i)));
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));

        testsupport::DialogScript dialogs;
        OpenDbConnection(dbFile());
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(indexesOfFiles(Db()), kept);
        // Title_id and Inter_id are equal in each of the three rows and Hits runs from 1 to 3, so
        // 1 + 2 + 3 = 6 only comes out if all rows kept these values.
        QCOMPARE(count(QStringLiteral("SELECT sum(Hits) FROM Files WHERE Title_id = Inter_id")), 6);
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        // Once is enough: the next start finds nothing to do, and another program sees the same.
        QVERIFY(!FileStore::dropUnusedIndexes(Db()));
        closeDb();
        OpenDbConnection(dbFile());
        // Opened beside the global connection, so it reads the indexes and rows from the stored
        // file and not from anything the first connection keeps to itself.
        platform::DbConnection other;
        QVERIFY(openStore(other, dbFile()));
        QCOMPARE(indexesOfFiles(other), kept);
        QCOMPARE(other.query(QStringLiteral("SELECT count(*) FROM Files")).value(0, 0).toInt(), 3);
    }

    // A store made before renames were recorded gets their table at the next start, and a
    // rename recorded by a program killed after the disk rename is finished there.
    void olderStoreGetsTheRenameRecordsAndStartSettlesThem()
    {
        // Ends with a slash because file names are appended directly. The folder has to exist for
        // b.mp3 to be created in it later.
        const QString music = QDir::homePath() + QStringLiteral("/Music/");
        QVERIFY(QDir().mkpath(music));
        GetDatabasePath();
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            raw.setDatabaseName(dbFile());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // Without this table the store looks as it did before renames were recorded.
            QVERIFY(q.exec(QStringLiteral("DROP TABLE PendingRenames")));
            // As the first row of an empty table this file gets id 1, which the rename record
            // below refers to.
            q.prepare(QStringLiteral("INSERT INTO Files (Name, Path, Hits) VALUES ('a.mp3', ?, 3)"));
            q.addBindValue(music + QStringLiteral("a.mp3"));
            QVERIFY(q.exec());
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        testsupport::DialogScript dialogs;
        OpenDbConnection(dbFile());
        QCOMPARE(dialogs->asked.size(), 0);
        // The query itself shows that the table is back, since it could not be answered without
        // it; the zero shows that nothing was recorded by making it.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PendingRenames")), 0);

        // The program that recorded this rename was killed once the file had its new name.
        Db().execute(QStringLiteral("INSERT INTO PendingRenames (File_id, OldPath, NewPath) VALUES (1, ?, ?)"),
                     {music + QStringLiteral("a.mp3"), music + QStringLiteral("b.mp3")});
        // Only the new name exists on disk; a.mp3 was never created. Together with the row that
        // still has the old path, this is the state between the disk rename and the update of the
        // store.
        QFile b(music + QStringLiteral("b.mp3"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        closeDb();
        OpenDbConnection(dbFile());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PendingRenames")), 0);
        // Path and Name both follow the rename, while Hits stays 3: the existing row is updated
        // and not replaced by a new one. The record is gone, so a later start does not settle it
        // again.
        QCOMPARE(Db().query(QStringLiteral("SELECT Path, Name, Hits FROM Files")).rows(),
                 (std::vector<platform::RecordSet::Row>{{music + QStringLiteral("b.mp3"), QStringLiteral("b.mp3"), 3}}));
        QDir(music).removeRecursively();
    }

    // A store of an older program kept an index on the entries' category names that no statement
    // reads: the start drops it and keeps every entry; a new store is made without it.
    void olderStoreLosesTheEntriesIndexNoStatementUses()
    {
        const auto indexesOfEntries = [](platform::DbConnection& db) {
            QStringList names;
            for (const auto& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                           "AND tbl_name = 'FileCategories' ORDER BY name")))
                names << row.at(0).toString();
            return names;
        };
        // FileCategories_Parent is absent here, and the two remaining names are in the order in
        // which the query returns them.
        const QStringList kept{QStringLiteral("FileCategories_Category"), QStringLiteral("FileCategories_File_id")};
        OpenDbConnection(GetDatabasePath());
        QCOMPARE(indexesOfEntries(Db()), kept);
        QVERIFY(!CategoryStore::dropUnusedIndexes(Db()));
        closeDb();
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            raw.setDatabaseName(dbFile());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // The index is added to a store of the current layout, which is enough to make it look
            // like an older one for this purpose.
            QVERIFY(q.exec(QStringLiteral("CREATE INDEX FileCategories_Parent ON FileCategories(ParentKey, [Position])")));
            // The id is given explicitly because the entries below refer to category 1. The
            // umlauts let the later comparison notice text that was damaged on the way.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Categories (Category_id, Category, CategoryKey) VALUES (1, 'Öl', 'öl')")));
            for (int i = 1; i <= 3; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO FileCategories (File_id, Category_id, [Position], Parent, "
                                              "ParentKey, Filename, FilenameKey) VALUES (%1, 1, %1, 'Öl', 'öl', "
                                              "'f%1.mp3', 'f%1.mp3')")
                                   .arg(i)));
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));

        testsupport::DialogScript dialogs;
        OpenDbConnection(dbFile());
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(indexesOfEntries(Db()), kept);
        // Puts each entry into one piece of text, such as 2:2:Öl for file 2 at position 2, so a
        // lost, moved or changed entry shows in a single comparison. The inner query sorts because
        // group_concat has no order of its own here.
        QCOMPARE(Db().query(QStringLiteral("SELECT group_concat(File_id || ':' || [Position] || ':' || Parent, ' ') FROM "
                                           "(SELECT * FROM FileCategories ORDER BY [Position])"))
                     .value(0, 0)
                     .toString(),
                 QStringLiteral("1:1:Öl 2:2:Öl 3:3:Öl"));
        QCOMPARE(Db().query(QStringLiteral("PRAGMA integrity_check")).value(0, 0).toString(), QStringLiteral("ok"));
        QVERIFY(!CategoryStore::dropUnusedIndexes(Db()));
        closeDb();
        // The global connection is closed by now, so what this one sees was really written to the
        // file.
        platform::DbConnection other;
        QVERIFY(openStore(other, dbFile()));
        QCOMPARE(indexesOfEntries(other), kept);
    }

    // Each row runs the test once: true makes the folder read-only, false the database file. The
    // folder matters too, because SQLite creates its journal files beside the database.
    void unwritableStoreGetsOneClearMessage_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("read-only file") << false;
    }
    void unwritableStoreGetsOneClearMessage()
    {
        QFETCH(bool, folder);
        // Creates a complete store first and then gives up connection and lock, so the open under
        // test begins as a fresh start on an existing file.
        OpenDbConnection(GetDatabasePath());
        closeDb();
        releaseDatabaseLock();
        const QString folderPath = QFileInfo(dbFile()).path();
        const QByteArray before = readAll(dbFile());
        testsupport::DialogScript dialogs;
        {
            // The block limits the write protection to the one open under test. It has to be
            // lifted before cleanup(), which could not delete the files otherwise.
            testsupport::Unwritable locked(folder ? folderPath : dbFile());
            // Root is not held back by permission bits. Where the protection has no effect the
            // open would succeed, so the test is skipped instead of failing.
            if (!locked.effective())
                QSKIP("running as root on a file system without immutable files");
            QVERIFY_THROWS_EXCEPTION(ShutdownRequested, OpenDbConnection(GetDatabasePath()));
        }
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        QCOMPARE(m.title, QStringLiteral("Datenbank nicht beschreibbar"));
        const QString first = folder ? QStringLiteral("In den Ordner der Datenbank kann nicht geschrieben werden:")
                                     : QStringLiteral("Die Datenbankdatei ist schreibgeschützt:");
        // The message is checked line by line: section 0 is the reason, section 1 the path it
        // applies to, and everything from section 2 on is the advice.
        QCOMPARE(m.text.section(QStringLiteral("\r\n"), 0, 0), first);
        QCOMPARE(m.text.section(QStringLiteral("\r\n"), 1, 1), folder ? folderPath : dbFile());
        QVERIFY(m.text.section(QStringLiteral("\r\n"), 2).startsWith(QStringLiteral("Bitte geben Sie sich Schreibrechte")));
        QVERIFY(!m.text.contains(QStringLiteral("Jet")));
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        // A refused start must leave the database exactly as it was, down to the last byte.
        QCOMPARE(readAll(dbFile()), before);
    }
};

// The .moc include that follows is needed because the class with Q_OBJECT is declared in this
// source file and not in a header.
VELLOMAR_TEST_MAIN(DatabaseGuardTest)
#include "tst_database_guard.moc"
