/*
 * Checks how the program finds, creates, opens and uses its SQLite store, on real files under the
 * home directory. The first tests play through start-up: GetDatabasePath() puts a copy of the
 * template in place where no store exists, and OpenDbConnection() opens it as the connection that
 * Db() returns. Faulty starting states must end in one message and a ShutdownRequested exception.
 * The later tests take that connection through transactions, prepared statements, watches and a
 * full disk, often with a second connection to see what was really committed. The tests share the
 * program's connection, the Documents folder and the language setting, so each has to leave these
 * as the next one expects them.
 */
#include <QApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "store/DatabaseSetup.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/AppLifetime.h"
#include "platform/Database.h"
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"
#include "store/Schema.h"

#include <sqlite3.h>

namespace {
// Gives a marker text instead of empty bytes when the file cannot be opened. The "empty" row below
// compares against an empty array, and a deleted file would otherwise pass for an unchanged empty
// one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The bytes of a store another program made: SQLite, with its own tables; `fromTemplate` starts
// from a copy of the program's template instead of an empty file.
QByteArray storeMadeBy(const QStringList& statements, bool fromTemplate = false)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("other.db"));
    // The copy has to come before the connection is opened: SQLite creates a missing file, and
    // QFile::copy() does not overwrite one that exists.
    if (fromTemplate)
        QFile::copy(QDir(platform::programFolder()).filePath(QStringLiteral("Vellomar.mdb")), path);
    {
        // The connection has a name of its own, so it does not replace Qt's default connection.
        // The block around it ends the lives of the query and the QSqlDatabase before
        // removeDatabase(), which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // The caller gets the bytes of one file. In WAL mode the latest changes could still
            // sit in a -wal file beside it, so the rollback journal is chosen before any statement
            // writes.
            q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            // A statement that fails is printed as a warning and the next one still runs, so a
            // surprising test row is best traced from the test's output.
            for (const QString& statement : statements)
                if (!q.exec(statement))
                    qWarning("%s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return fileBytes(path);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. cleanup() removes the whole Documents folder
// below QDir::homePath(), so these tests need a home directory of their own.
class DatabaseTest : public QObject {
    Q_OBJECT

    QString dbFile() const { return QDir::homePath() + QStringLiteral("/Documents/Vellomar Database/Vellomar.mdb"); }

private Q_SLOTS:
    // Runs once before all tests. Start-up normally ends the process through the terminator;
    // throwing instead unwinds back into the test, where QVERIFY_THROWS_EXCEPTION catches it and
    // the messages shown can still be examined.
    void initTestCase()
    {
        setProcessTerminator([] { throw ShutdownRequested{}; });
    }

    // Runs after every test and every data row, also after a failed one. The connection is closed
    // before its folder is removed, so no open store loses its files. The language setting is not
    // restored here; the tests that change it do that themselves.
    void cleanup()
    {
        platform::setProgramFolder(QString());
        closeDb();
        QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
    }

    // GetDatabasePath() does not just name the file: with nothing in place it creates the folders
    // and copies the template, without asking anything.
    void firstStartCopiesTheTemplate()
    {
        // Makes sure the start is a first one. A Documents folder left over from elsewhere would
        // turn this into the case of the next test.
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/Documents")));
        testsupport::DialogScript dialogs;
        QCOMPARE(GetDatabasePath(), dbFile());
        QVERIFY(QFileInfo(dbFile()).isFile());
        QCOMPARE(dialogs->asked.size(), 0);
        // No file with the ending .part may remain beside the store once the path has been
        // returned.
        QVERIFY(!QFile::exists(dbFile() + QStringLiteral(".part")));
    }

    // The folder exists already and holds a file of the user's. The store has to be added to it
    // without clearing or replacing the folder.
    void folderPresentFileMissing()
    {
        QDir().mkpath(QFileInfo(dbFile()).path());
        QFile other(QFileInfo(dbFile()).path() + QStringLiteral("/keep.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("mine");
        other.close();
        QCOMPARE(GetDatabasePath(), dbFile());
        QVERIFY(QFileInfo(dbFile()).isFile());
        QVERIFY(QFile::exists(other.fileName()));
    }

    // Simulates two starts with a row written in between. The template's Drive table is empty, so
    // a count of 1 after the second start shows that the template was not copied over the existing
    // store; a fresh copy would give 0.
    void existingStoreIsKept()
    {
        QCOMPARE(GetDatabasePath(), dbFile());
        OpenDbConnection(dbFile());
        Db().execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/media/x")});
        closeDb();
        QCOMPARE(GetDatabasePath(), dbFile());
        OpenDbConnection(dbFile());
        QCOMPARE(Db().query(QStringLiteral("SELECT count(*) FROM Drive")).value(0, 0).toInt(), 1);
    }

    void templateMissingEndsTheProgram()
    {
        // Lives to the end of the test, so the folder stays there while start-up searches it.
        // cleanup() later takes the program folder setting back.
        QTemporaryDir emptyProgramFolder;
        platform::setProgramFolder(emptyProgramFolder.path());
        testsupport::DialogScript dialogs;
        // Texts still come from the real language components.
        platform::setProgramFolder(emptyProgramFolder.path());
        // The message text is looked up in the language library in the program folder, which is
        // now the empty one. The link supplies the German library while the template stays
        // missing, so the text compared below can still be found.
        QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/libVellomarGER.so"),
                    emptyProgramFolder.path() + QStringLiteral("/libVellomarGER.so"));
        // Here GetDatabasePath() itself ends the program; no connection is attempted, since there
        // is no file to open.
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, GetDatabasePath());
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        QCOMPARE(m.text, QStringLiteral("Fehler beim Initialisieren der Datenbank!\r\nBitte wenden Sie sich an Ihren "
                                        "Systemadministrator oder an den Hersteller des Produkts.\r\nDas Programm wird "
                                        "beendet."));
        QCOMPARE(m.title, QStringLiteral("Programm wird beendet"));
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        // A failed first start must not leave a file behind, because the next start would take it
        // for an existing store.
        QVERIFY(!QFile::exists(dbFile()));
    }

    // The rows range from bytes that are not SQLite at all to a store that lacks a single table,
    // so neither a look at the file's header nor a successful open is enough to accept a file. The
    // language changes between rows so that both texts are checked.
    void fileThatIsNoStoreIsNamedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("content");
        const QByteArray templ = fileBytes(QDir(platform::programFolder()).filePath(QStringLiteral("Vellomar.mdb")));
        // The "cut short" row keeps the first 12288 bytes. If the template were no longer than
        // that, the row would hold a complete store and test nothing.
        QVERIFY(templ.size() > 3 * 4096);
        // 16384 bytes from a generator with a fixed seed, so each run tests the same noise and a
        // failure can be repeated.
        QByteArray noise(16384, '\0');
        QRandomGenerator random(31);
        for (char& c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << "GER" << noise;
        // SQLite takes a file of zero bytes for a valid empty database and opens it without an
        // error, so this case has to be caught by looking for the program's tables.
        QTest::newRow("empty") << "GER" << QByteArray();
        QTest::newRow("text") << "ENG" << QByteArray("this is not a database at all, just some text\n").repeated(100);
        // A sound SQLite file with somebody else's table. Opening and reading it work; just its
        // tables show that it is not this program's store.
        QTest::newRow("another program's store") << "GER" << storeMadeBy({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                                                                      QStringLiteral("INSERT INTO notes (body) VALUES ('hello')")});
        // The beginning of the file is genuine, so it looks like a store at first, but the pages
        // behind the cut are gone.
        QTest::newRow("cut short") << "ENG" << templ.left(3 * 4096);
        // The closest miss: the template with all its other tables and rows, lacking just Covers.
        QTest::newRow("a table missing") << "GER" << storeMadeBy({QStringLiteral("DROP TABLE Covers")}, true);
    }
    // Writes the row's bytes to the store's place, starts up, and expects one message that names
    // the file. After that it follows the message's own advice, renaming the file and starting
    // again, to show that the advice works.
    void fileThatIsNoStoreIsNamedAndLeftAlone()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, content);
        writeSetting(Setting::Language, language);
        QDir().mkpath(QFileInfo(dbFile()).path());
        QFile f(dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        testsupport::DialogScript dialogs;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, OpenDbConnection(GetDatabasePath()));
        // Set back before the first check on the outcome. A failing QCOMPARE leaves the function
        // at once, and the tests that follow would then run in English.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        if (language == QLatin1String("GER")) {
            QCOMPARE(m.text, QStringLiteral("Die Datenbankdatei ist beschädigt oder keine Vellomar-Datenbank:\r\n") + dbFile()
                                 + QStringLiteral("\r\nDie Datei wurde nicht verändert. Bitte verschieben Sie sie in einen "
                                                  "anderen Ordner oder benennen Sie sie um; beim nächsten Start legt "
                                                  "Vellomar eine neue, leere Datenbank an. Das Programm wird beendet."));
            QCOMPARE(m.title, QStringLiteral("Datenbank kann nicht geöffnet werden"));
        } else {
            QCOMPARE(m.text, QStringLiteral("The database file is damaged or is not a Vellomar database:\r\n") + dbFile()
                                 + QStringLiteral("\r\nThe file has not been changed. Please move it to another folder or "
                                                  "rename it; at the next start Vellomar creates a new, empty database. "
                                                  "The program will now close."));
            QCOMPARE(m.title, QStringLiteral("The database cannot be opened"));
        }
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        QCOMPARE(m.buttons, platform::MsgButtons::OK);
        // A failed start must not leave a half-opened connection behind that Db() would hand out.
        QVERIFY(!hasDb());
        // The user's file is left as it was, and nothing was made beside it.
        QCOMPARE(fileBytes(dbFile()), content);
        // Hidden and system entries are listed as well, so a -wal, -shm, -journal or .part file
        // beside the store would show up as a second name.
        QCOMPARE(QDir(QFileInfo(dbFile()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Vellomar.mdb")});

        // Moved aside as told, the next start makes a new store and leaves the moved file alone.
        const QString aside = QFileInfo(dbFile()).path() + QStringLiteral("/Vellomar-old.mdb");
        QVERIFY(QFile::rename(dbFile(), aside));
        // A second script, so its count is separate from the message already recorded in
        // `dialogs`; this start must show none.
        testsupport::DialogScript again;
        OpenDbConnection(GetDatabasePath());
        QCOMPARE(again->asked.size(), 0);
        // The genres come with the template, so 149 shows that the new store is a copy of it and
        // not a bare file created by SQLite.
        QCOMPARE(Db().query(QStringLiteral("SELECT count(*) FROM Genres")).value(0, 0).toInt(), 149);
        QCOMPARE(fileBytes(aside), content);
    }

    void somethingElseAtTheDatabasesPlaceIsNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("GER") << "GER";
        QTest::newRow("ENG") << "ENG";
    }
    // Something exists at the store's path, but it is a folder. A plain existence test would take
    // it for the store, and copying the template there could not succeed, so it needs a message of
    // its own.
    void somethingElseAtTheDatabasesPlaceIsNamed()
    {
        QFETCH(QString, language);
        writeSetting(Setting::Language, language);
        // Creates a folder that bears the store's file name, together with the folders above it.
        QVERIFY(QDir().mkpath(dbFile()));
        QFile inside(dbFile() + QStringLiteral("/keep.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("mine");
        inside.close();
        testsupport::DialogScript dialogs;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, OpenDbConnection(GetDatabasePath()));
        // Restored before the checks, as in the previous test, because a failed check returns from
        // the function.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        if (language == QLatin1String("GER")) {
            QCOMPARE(m.text, QStringLiteral("An der Stelle der Datenbankdatei liegt ein Ordner oder etwas anderes als eine "
                                            "Datei:\r\n") + dbFile()
                                 + QStringLiteral("\r\nBitte verschieben Sie ihn in einen anderen Ordner oder benennen Sie "
                                                  "ihn um; beim nächsten Start legt Vellomar dort eine neue, leere "
                                                  "Datenbank an. Das Programm wird beendet."));
            QCOMPARE(m.title, QStringLiteral("Datenbank kann nicht geöffnet werden"));
        } else {
            QCOMPARE(m.text, QStringLiteral("In place of the database file there is a folder or something else that is "
                                            "not a file:\r\n") + dbFile()
                                 + QStringLiteral("\r\nPlease move it to another folder or rename it; at the next start "
                                                  "Vellomar creates a new, empty database there. The program will now close."));
            QCOMPARE(m.title, QStringLiteral("The database cannot be opened"));
        }
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        // Nothing may have been created inside the folder either, so the listing has to hold
        // exactly the one file put there.
        QCOMPARE(QDir(dbFile()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep.txt")});
        QCOMPARE(fileBytes(inside.fileName()), QByteArray("mine"));
    }

    // Pins down what a new store contains. The fixed ids matter as well as the counts, since files
    // refer to these rows by id; a changed template shows up here first.
    void templateHoldsTheTablesAndRows()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        QCOMPARE(db.query(QStringLiteral("SELECT Extension FROM Extensions WHERE Extension_id = 3")).value(0, 0).toString(),
                 QStringLiteral("ogg"));
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Extensions")).value(0, 0).toInt(), 3);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Genres")).value(0, 0).toInt(), 149);
        QCOMPARE(db.query(QStringLiteral("SELECT Genre FROM Genres WHERE Genre_id = 0")).value(0, 0).toString(),
                 QStringLiteral("Blues"));
        QCOMPARE(db.query(QStringLiteral("SELECT Genre FROM Genres WHERE Genre_id = 147")).value(0, 0).toString(),
                 QStringLiteral("Synth Pop"));
        // Id 255 lies apart from the others: ids 0 to 147 make 148 rows, and this one brings the
        // total to 149.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Genres WHERE Genre_id = 255")).value(0, 0).toInt(), 1);
        // Each query also proves that its table exists, because selecting from a missing table
        // fails instead of returning 0.
        for (const char* table : {"Files", "Titel", "Interpret", "Albums", "Quality", "Drive", "Categories",
                                  "FileCategories", "Reminder", "Covers"})
            QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).value(0, 0).toInt(), 0);
        // The WAL mode is recorded in the database file, whereas `synchronous` belongs to the
        // connection and has to be set at every opening. Its value 1 is SQLite's NORMAL.
        QCOMPARE(db.query(QStringLiteral("PRAGMA journal_mode")).value(0, 0).toString(), QStringLiteral("wal"));
        QCOMPARE(db.query(QStringLiteral("PRAGMA synchronous")).value(0, 0).toInt(), 1);
    }

    void apostropheAndHits()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        // Three apostrophes in one path. Pasted into the SQL text, the first would end the
        // literal; bound as a value, the path must come back unchanged.
        const QString path = QStringLiteral("/music/Guns N' Roses/Knockin' on Heaven's Door.mp3");
        db.execute(QStringLiteral("INSERT INTO Files (Name, Path) VALUES (?, ?)"),
                   {QStringLiteral("Knockin' on Heaven's Door.mp3"), path});
        const platform::RecordSet rs = db.query(QStringLiteral("SELECT Path, Hits FROM Files WHERE Path = ?"), {path});
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toString(), path);
        QCOMPARE(rs.value(0, 1).toInt(), 0);
        // Reading 0 above does not tell a stored 0 from NULL, since both convert to 0. In SQL,
        // NULL + 1 stays NULL, so the 1 read after this update shows that Hits really starts at 0.
        db.execute(QStringLiteral("UPDATE Files SET Hits = Hits + 1 WHERE Path = ?"), {path});
        QCOMPARE(db.query(QStringLiteral("SELECT Hits FROM Files WHERE Path = ?"), {path}).value(0, 0).toInt(), 1);
        // Paths compare exactly.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Files WHERE Path = ?"), {path.toUpper()}).value(0, 0).toInt(), 0);
    }

    // SQLite's built-in case folding covers ASCII letters only, so Ä and ä would stay different
    // there. foldKey() has to make them equal without dropping the umlaut: Ärzte and Arzte remain
    // two keys.
    void foldedKeysIgnoreCaseBeyondAscii()
    {
        QCOMPARE(platform::foldKey(QStringLiteral("ÄRZTE")), platform::foldKey(QStringLiteral("ärzte")));
        QVERIFY(platform::foldKey(QStringLiteral("Ärzte")) != platform::foldKey(QStringLiteral("Arzte")));
        QCOMPARE(platform::foldKey(QStringLiteral("ÖSTERREICH Ü")), platform::foldKey(QStringLiteral("österreich ü")));
    }

    // The first insert succeeds and the second throws, so commit() is not reached. The guard's
    // destructor rolls back while the exception leaves the block, which takes the first row away
    // again.
    void failedTransactionLeavesNothing()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        try {
            platform::Transaction tx(db);
            db.execute(QStringLiteral("INSERT INTO Titel (Name, NameKey) VALUES (?, ?)"), {QStringLiteral("a"), QStringLiteral("a")});
            db.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
            tx.commit();
            // Reached only if both inserts and the commit went through. QFAIL returns from the
            // test, so the checks further down are then skipped.
            QFAIL("the bad statement must fail");
        } catch (const platform::DbError& e) {
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Titel")).value(0, 0).toInt(), 0);
        QVERIFY(!db.inTransaction());
    }

    // SQLite does not allow one BEGIN inside another, so the inner level has to be undone without
    // touching the outer one. Of the three rows, /undone goes with its inner guard, while /kept
    // and /also kept survive until the outer commit.
    void innerTransactionFailsAlone()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        platform::Transaction outer(db);
        db.execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/kept")});
        try {
            platform::Transaction inner(db);
            db.execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/undone")});
            db.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
            inner.commit();
        } catch (const platform::DbError&) {
        }
        {
            // A new inner level right after a failed one shows that the failure left the nesting
            // in order.
            platform::Transaction inner(db);
            db.execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/also kept")});
            inner.commit();
        }
        // An inner commit must not end the outer transaction; the rows become permanent with
        // outer.commit().
        QVERIFY(db.inTransaction());
        outer.commit();
        QVERIFY(!db.inTransaction());
        const platform::RecordSet rs = db.query(QStringLiteral("SELECT Drive FROM Drive ORDER BY Drive_id"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("/kept"));
        QCOMPARE(rs.value(1, 0).toString(), QStringLiteral("/also kept"));
    }

    void failedCommitEndsTheTransaction()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        // A deferred foreign key is checked only at COMMIT, so COMMIT itself fails.
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.execute(QStringLiteral("CREATE TABLE Probe (Drive_id INTEGER REFERENCES Drive (Drive_id) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
        // The second round commits an inner level before the outer commit fails. It shows that the
        // depth still returns to 0 and that a row committed only on the inner level, /lost, is
        // undone too.
        for (const bool nested : {false, true}) {
            try {
                platform::Transaction tx(db);
                if (nested) {
                    platform::Transaction inner(db);
                    db.execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/lost")});
                    inner.commit();
                }
                // No Drive row has this id. The insert itself succeeds because the check is
                // deferred, and the error arises at commit().
                db.execute(QStringLiteral("INSERT INTO Probe VALUES (424242)"));
                tx.commit();
                QFAIL("COMMIT must fail on the dangling reference");
            } catch (const platform::DbError& e) {
                QVERIFY(!e.message().isEmpty());
            }
            QVERIFY(!db.inTransaction());
            QCOMPARE(db.transactionDepth(), 0);
        }

        {
            // If a failed transaction were still open, this one would be nested in it and /saved
            // would not reach the file. The second connection below would then find no row.
            platform::Transaction tx(db);
            db.execute(QStringLiteral("INSERT INTO Drive (Drive) VALUES (?)"), {QStringLiteral("/saved")});
            tx.commit();
        }
        QVERIFY(!db.inTransaction());

        // A second connection sees only what reached the disk.
        platform::DbConnection other;
        QString why;
        QVERIFY2(openStore(other, GetDatabasePath(), &why), qPrintable(why));
        const platform::RecordSet rs = other.query(QStringLiteral("SELECT Drive FROM Drive ORDER BY Drive_id"));
        // Exactly one row: /lost was undone with its failed commit, and /saved was written by the
        // transaction after it.
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("/saved"));
        QCOMPARE(other.query(QStringLiteral("SELECT count(*) FROM Probe")).value(0, 0).toInt(), 0);
    }

    // Checks that forEachRow() binds its values in order and hands the rows over in the order of
    // the query. Size 5000000000 does not fit into 32 bits, so it would come back changed if
    // binding or reading narrowed it.
    void rowReaderReadsBoundQueries()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        db.execute(QStringLiteral("INSERT INTO Files (Name, Path, SizeInBytes) VALUES (?, ?, ?)"),
                   {QStringLiteral("Ärzte – Lied's.mp3"), QStringLiteral("/m/Ärzte – Lied's.mp3"), qint64(5000000000)});
        db.execute(QStringLiteral("INSERT INTO Files (Name, Path, SizeInBytes) VALUES (?, ?, ?)"),
                   {QStringLiteral("b.mp3"), QStringLiteral("/m/b.mp3"), 1});
        QStringList names;
        QList<qint64> sizes;
        db.forEachRow(QStringLiteral("SELECT Name, SizeInBytes FROM Files WHERE Path LIKE ? AND SizeInBytes > ? "
                                     "ORDER BY File_id"),
                      {QStringLiteral("/m/%"), 0}, [&](const platform::RowReader& r) {
                          names << r.text(0);
                          sizes << r.integer(1);
                      });
        QCOMPARE(names, (QStringList{QStringLiteral("Ärzte – Lied's.mp3"), QStringLiteral("b.mp3")}));
        QCOMPARE(sizes, (QList<qint64>{5000000000, 1}));
        QVERIFY_THROWS_EXCEPTION(platform::DbError,
                                 db.forEachRow(QStringLiteral("SELECT nothing FROM nowhere"), {}, [](const auto&) {}));
    }

    // The raw statements run on the same connection, inside its transactions, and report
    // SQLite's own message.
    void preparedStatementBindsStepsAndFails()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        // Both statements are prepared before the transaction begins and are then used within it
        // and after it, so they must not be tied to the transaction in which they run.
        platform::SqlStatement insert(db, QStringLiteral("INSERT INTO Files (Name, Path, SizeInBytes) VALUES (?, ?, ?)"));
        // IS instead of = because the test also looks for a NULL name: NULL = NULL yields NULL and
        // finds nothing, while NULL IS NULL is true.
        platform::SqlStatement select(db, QStringLiteral("SELECT File_id, SizeInBytes FROM Files WHERE Name IS ?"));
        {
            platform::Transaction tx(db);
            // execute() returns the number of rows changed. The bind calls can be chained because
            // each gives the statement back.
            QCOMPARE(insert.bind(1, QStringLiteral("Ärzte – Lied's.mp3")).bind(2, QStringLiteral("/m/a"))
                         .bind(3, qint64(5000000000)).execute(),
                     1);
            QCOMPARE(insert.lastInsertId(), db.lastInsertId());
            // Binds again right after execute() without a reset(). SQLite refuses to bind to a
            // statement that has been stepped and not reset, so execute() has to leave it ready
            // for the next run.
            QCOMPARE(insert.bind(1, QString()).bind(2, QStringLiteral("")).bindNull(3).execute(), 1);
            tx.commit();
        }
        // typeof() is read along with the values, because a NULL and a text without characters
        // look alike after toString().
        const platform::RecordSet rs = db.query(QStringLiteral("SELECT Name, Path, SizeInBytes, typeof(Path) FROM Files ORDER BY File_id"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Ärzte – Lied's.mp3"));
        QCOMPARE(rs.value(0, 2).toLongLong(), qint64(5000000000));
        QVERIFY(rs.value(1, 0).isNull()); // a null text is NULL, as the Qt driver binds it
        QCOMPARE(rs.value(1, 3).toString(), QStringLiteral("text"));
        QVERIFY(rs.value(1, 2).isNull());

        QVERIFY(select.bind(1, QStringLiteral("Ärzte – Lied's.mp3")).step());
        QCOMPARE(select.integer(1), qint64(5000000000));
        QVERIFY(!select.isNull(1));
        // One row matches, so the second step reports the end. The reset that follows is needed
        // before the statement can take a new value.
        QVERIFY(!select.step());
        select.reset();
        QVERIFY(select.bind(1, QString()).step());
        QVERIFY(select.isNull(1));
        select.reset();

        // A failing statement: the message is SQLite's, and the statement runs again afterwards.
        db.execute(QStringLiteral("CREATE TRIGGER NoFoo BEFORE INSERT ON Files WHEN NEW.Path = '/foo' "
                                  "BEGIN SELECT RAISE(ABORT, 'no foo here'); END"));
        // Checks that the trigger's own words arrive in the exception unchanged, and that the
        // exception names the statement that failed.
        platform::SqlStatement refused(db, QStringLiteral("INSERT INTO Files (Path) VALUES (?)"));
        try {
            refused.bind(1, QStringLiteral("/foo")).execute();
            QFAIL("the trigger must refuse the row");
        } catch (const platform::DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("no foo here"));
            QCOMPARE(e.statement(), refused.sql());
        }
        // The same statement object runs again straight after its failure, without a reset by the
        // caller.
        QCOMPARE(refused.bind(1, QStringLiteral("/bar")).execute(), 1);
        // A statement that cannot be prepared throws from the constructor, so no unusable object
        // comes into being.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, platform::SqlStatement(db, QStringLiteral("SELECT nothing FROM nowhere")));
        // Parameters count from 1 and this statement has three, so 4 and 0 lie just outside either
        // end.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, insert.bind(4, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(platform::DbError, insert.bind(0, qint64(1)));
    }

    // A statement that outlives its connection neither keeps the store open nor crashes.
    void preparedStatementOutlivesItsConnection()
    {
        // Held by pointer so that the connection can be destroyed while statements made on it
        // still exist. The test covers both endings: close() on a living connection, and then its
        // destruction.
        auto db = std::make_unique<platform::DbConnection>();
        QVERIFY(openStore(*db, GetDatabasePath()));
        platform::SqlStatement own(*db, QStringLiteral("SELECT count(*) FROM Genres"));
        platform::SqlStatement& kept = db->statement(QStringLiteral("SELECT count(*) FROM Extensions"));
        // statement() keeps one prepared statement for each SQL text, so asking twice gives the
        // same object. The reference is not used after close().
        QCOMPARE(&db->statement(QStringLiteral("SELECT count(*) FROM Extensions")), &kept);
        QVERIFY(own.step());
        QCOMPARE(own.integer(0), 149);
        own.reset();
        db->close();
        QVERIFY(!db->isOpen());
        // SQLite cannot fully close a connection while prepared statements exist, so closing has
        // to release them. The statement object lives on and must answer with an error.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, own.step());
        // The file is really closed: it can be removed and opened again from scratch.
        QVERIFY(openStore(*db, GetDatabasePath()));
        platform::SqlStatement again(*db, QStringLiteral("SELECT count(*) FROM Genres"));
        QVERIFY(again.step());
        // Now the connection object itself is gone, so the statement must know this without
        // reaching for it through an old pointer.
        db.reset();
        QVERIFY_THROWS_EXCEPTION(platform::DbError, again.step());
    }

    // A watch hears how the outermost transaction ended: committed, rolled back, a commit
    // that failed, or the connection closed with it open; inner levels say nothing.
    void watchHearsTheEndOfTheOutermostTransaction()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        // Writes down each call in order, so the list shows how often the watch was told as well
        // as what it was told.
        struct Ears : platform::TransactionWatch {
            using TransactionWatch::TransactionWatch;
            QList<bool> heard;
            void transactionEnded(bool committed) override { heard << committed; }
        };
        Ears ears(db);
        {
            // Three levels, one committed, one rolled back and the outermost committed, must add
            // just one `true` to the list.
            platform::Transaction tx(db);
            platform::Transaction inner(db);
            inner.commit();
            {
                platform::Transaction failing(db);
            }
            tx.commit();
        }
        {
            // The guard leaves without a commit, which rolls back and adds the first `false`.
            platform::Transaction tx(db);
        }
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.execute(QStringLiteral("CREATE TABLE Probe (Drive_id INTEGER REFERENCES Drive (Drive_id) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
        try {
            platform::Transaction tx(db);
            db.execute(QStringLiteral("INSERT INTO Probe VALUES (424242)"));
            // The commit fails on the dangling reference. The watch must hear `false`, as the rows
            // were not saved.
            tx.commit();
        } catch (const platform::DbError&) {
        }
        QCOMPARE(ears.heard, (QList<bool>{true, false, false}));
        // Begun without a guard, so nothing but close() ends this transaction. Closing reports the
        // loss to the watch first and then detaches it.
        db.beginTransaction();
        db.close();
        QCOMPARE(ears.heard, (QList<bool>{true, false, false, false}));
        QVERIFY(!ears.attached());
    }

    // The program's connection lives in its owner's frame: closed when the owner goes, after
    // which Db() refuses; an owner made inside another gives the outer one back when it goes.
    void theConnectionLivesAsLongAsItsOwner()
    {
        // SQLite removes a store's journal when the last connection to it closes.
        const QString innerFile = QDir::home().filePath(QStringLiteral("inner.mdb"));
        // In WAL mode the -wal file exists while the store is in use, which makes it a sign,
        // visible from outside, of whether a connection was really closed.
        auto journalThere = [](const QString& file) { return QFile::exists(file + QStringLiteral("-wal")); };
        testsupport::openFreshDatabase(QDir::home().filePath(QStringLiteral("outer.mdb")));
        // The address is kept to prove later that the same connection object returns, and not a
        // newly opened one to the same file.
        const platform::DbConnection* outer = &Db();
        {
            const StoreOwner inner;
            // The new owner starts without a connection, and the outer one is hidden rather than
            // shared, although its store is still open.
            QVERIFY(!hasDb());
            QVERIFY_THROWS_EXCEPTION(AppError, Db());
            testsupport::openFreshDatabase(innerFile);
            QVERIFY(Db().path().endsWith(QLatin1String("inner.mdb")));
            QVERIFY(journalThere(innerFile));
        }
        QVERIFY(!journalThere(innerFile)); // the inner one is closed
        QCOMPARE(&Db(), outer);
        QVERIFY(Db().path().endsWith(QLatin1String("outer.mdb")));
        QCOMPARE(Db().query(QStringLiteral("SELECT count(*) FROM Genres")).value(0, 0).toInt(), 149);
        // The path has to be copied before closeDb(), since Db() throws afterwards.
        const QString outerFile = Db().path();
        QVERIFY(journalThere(outerFile));
        closeDb();
        QVERIFY(!hasDb());
        QVERIFY_THROWS_EXCEPTION(AppError, Db());
        QVERIFY(!journalThere(outerFile));
    }

    // A full disk makes SQLite roll the whole transaction back by itself. Whichever way the
    // statements run, the loss raises SQLite's error; what follows in the transaction fails
    // with the same error instead of being committed alone, and the guards' commits fail too.
    void lostTransactionFailsUntilItsGuardsEnd_data()
    {
        // One row for each way of running a statement, since each has to notice the loss by
        // itself.
        QTest::addColumn<QString>("way");
        for (const char* way : {"execute", "query", "forEachRow", "statement"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    // Makes a transaction fail halfway and then goes on as an unaware caller would. SQLite is back
    // in autocommit mode after such a rollback, so without a barrier the next insert would be
    // saved alone, without the rows that were meant to go with it.
    void lostTransactionFailsUntilItsGuardsEnd()
    {
        QFETCH(QString, way);
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        struct Ears : platform::TransactionWatch {
            using TransactionWatch::TransactionWatch;
            QList<bool> heard;
            void transactionEnded(bool committed) override { heard << committed; }
        } ears(db);
        // A plain table: a failing insert into it needs no statement journal, so SQLite gives up
        // the whole transaction rather than the statement alone.
        db.execute(QStringLiteral("CREATE TABLE Probe (v)"));
        // RETURNING makes the insert produce a row, so the same text can also run through the two
        // ways that read rows.
        const QString insert = QStringLiteral("INSERT INTO Probe VALUES (?) RETURNING rowid");
        auto run = [&](const QString& drive) {
            if (way == QLatin1String("execute"))
                db.execute(insert, {drive});
            else if (way == QLatin1String("query"))
                db.query(insert, {drive});
            else if (way == QLatin1String("forEachRow"))
                db.forEachRow(insert, {drive}, [](const platform::RowReader&) {});
            else
                db.statement(insert).bind(1, drive).execute();
        };
        // Expects SQLite's own error code and message, and not a general error about a broken
        // transaction. The checks inside return from this lambda only, so the test goes on after
        // one of them fails.
        auto expectFull = [&](const std::function<void()>& body) {
            try {
                body();
                QFAIL("the statement must fail");
            } catch (const platform::DbError& e) {
                QCOMPARE(e.code(), SQLITE_FULL);
                QVERIFY2(e.message().contains(QStringLiteral("disk is full")), qPrintable(e.message()));
            }
        };
        const qint64 pages = db.query(QStringLiteral("PRAGMA page_count")).value(0, 0).toLongLong();
        // Imitates a full disk by allowing the file 8 more pages. At SQLite's default page size of
        // 4096 bytes that is 32768 bytes: enough for the short values, far too little for the
        // 200000 characters below. The limit belongs to this connection, not to the file.
        db.query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 8));
        {
            platform::Transaction outer(db);
            run(QStringLiteral("/before"));
            {
                platform::Transaction inner(db);
                expectFull([&] { run(QString(200000, QLatin1Char('x'))); });
                QVERIFY(db.transactionLost());
                // The watch is told at the moment of the loss, while both guards are still open.
                // The list is the same after they end, so they do not report it again.
                QCOMPARE(ears.heard, (QList<bool>{false}));
                // The caller goes on as if only this statement had failed.
                expectFull([&] { run(QStringLiteral("/after")); });
                // Even a plain read is refused, as it would show a state without the rows written
                // earlier in the transaction. Starting a further level fails as well.
                expectFull([&] { db.query(QStringLiteral("SELECT count(*) FROM Probe")); });
                expectFull([&] { platform::Transaction more(db); });
                expectFull([&] { inner.commit(); });
            }
            // SQLite no longer has a transaction here, but the program's levels still count as
            // open until the outer guard ends. That is what keeps the next insert from being saved
            // alone.
            QVERIFY(db.inTransaction());
            expectFull([&] { run(QStringLiteral("/after")); });
            // The failing commit still ends the outermost level, which clears the lost state and
            // makes the connection usable again.
            expectFull([&] { outer.commit(); });
            QVERIFY(!db.inTransaction());
        }
        QVERIFY(!db.transactionLost());
        QCOMPARE(ears.heard, (QList<bool>{false}));

        // Nothing of it reached the disk, neither before the loss nor after it.
        platform::DbConnection other;
        QVERIFY(openStore(other, GetDatabasePath()));
        QCOMPARE(other.query(QStringLiteral("SELECT count(*) FROM Probe")).value(0, 0).toInt(), 0);

        // An unguarded level ends as well, and the connection works again afterwards.
        db.beginTransaction();
        expectFull([&] { run(QString(200000, QLatin1Char('y'))); });
        db.rollback();
        QVERIFY(!db.inTransaction());
        QVERIFY(!db.transactionLost());
        run(QStringLiteral("/kept"));
        QCOMPARE(other.query(QStringLiteral("SELECT v FROM Probe")).value(0, 0).toString(), QStringLiteral("/kept"));
        // One `false` for each of the two lost transactions; the single insert of /kept adds
        // nothing.
        QCOMPARE(ears.heard, (QList<bool>{false, false}));
    }

    // Every way of running a statement reads and binds the same values: numbers, texts, bytes, NULL.
    void everyWayReadsAndBindsTheSameValues()
    {
        OpenDbConnection(GetDatabasePath());
        platform::DbConnection& db = Db();
        db.execute(QStringLiteral("CREATE TABLE Probe (v)"));
        // The byte array is given its length because its first byte is zero, where a plain C
        // string would end.
        const QVariantList values{qint64(5000000000), 2.5, QStringLiteral("Ärzte – Lied's"), QByteArray("\0\1\2", 3),
                                  true, QVariant()};
        for (const QVariant& v : values)
            db.execute(QStringLiteral("INSERT INTO Probe VALUES (?)"), {v});
        // Column v is declared without a type, so SQLite stores each value as it was bound and
        // typeof() shows how the binding was done. The bool is expected as integer 1.
        const platform::RecordSet rs = db.query(QStringLiteral("SELECT v, typeof(v) FROM Probe ORDER BY rowid"));
        QCOMPARE(rs.RecordCount(), 6);
        const QStringList types{"integer", "real", "text", "blob", "integer", "null"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rs.value(i, 1).toString(), types[i]);
        QCOMPARE(rs.value(0, 0).toLongLong(), qint64(5000000000));
        QCOMPARE(rs.value(1, 0).toDouble(), 2.5);
        QCOMPARE(rs.value(2, 0).toString(), QStringLiteral("Ärzte – Lied's"));
        QCOMPARE(rs.value(3, 0).toByteArray(), QByteArray("\0\1\2", 3));
        QCOMPARE(rs.value(4, 0).toInt(), 1);
        QVERIFY(rs.value(5, 0).isNull());
        // NULL has to read back as a null string, so that it can be told from a text without
        // characters.
        QVERIFY(rs.value(5, 0).toString().isNull());
        QStringList texts;
        // One row matches, but the handler adds it twice, once through each accessor, so the list
        // holds two equal texts.
        db.forEachRow(QStringLiteral("SELECT v FROM Probe WHERE typeof(v) = 'text'"), {},
                      [&](const platform::RowReader& r) { texts << r.text(0) << r.value(0).toString(); });
        QCOMPARE(texts, (QStringList{QStringLiteral("Ärzte – Lied's"), QStringLiteral("Ärzte – Lied's")}));
        // A row handler may ask the same statement again while the outer read goes on.
        int inner = 0;
        // Both reads use the same SQL text. If they shared one prepared statement, the inner query
        // would reset the outer one in the middle of its run.
        db.forEachRow(QStringLiteral("SELECT count(*) FROM Probe"), {}, [&](const platform::RowReader&) {
            inner = int(db.query(QStringLiteral("SELECT count(*) FROM Probe")).value(0, 0).toInt());
        });
        QCOMPARE(inner, 6);
        // Values that do not fit the statement, and more than one statement, are refused.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, db.execute(QStringLiteral("INSERT INTO Probe VALUES (?)"), {}));
        // Too many values are refused just as too few are; SQLite itself would treat a parameter
        // left unbound as NULL and store that without a word.
        QVERIFY_THROWS_EXCEPTION(platform::DbError, db.execute(QStringLiteral("INSERT INTO Probe VALUES (?)"), {1, 2}));
        QVERIFY_THROWS_EXCEPTION(platform::DbError, db.execute(QStringLiteral("DELETE FROM Probe; DELETE FROM Drive")));
        // Still 6 rows: the pair of statements was refused as a whole, before its first DELETE
        // could run.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM Probe")).value(0, 0).toInt(), 6);
    }

    // Opens the template with the sqlite3 command line tool, independently of the program's own
    // code, so the store must not depend on functions or settings that only the program supplies.
    void standardToolsOpenTheStore()
    {
        const QString templ = platform::programFolder() + QStringLiteral("/Vellomar.mdb");
        QString out;
        // Opened as immutable: a reader of a WAL store would otherwise leave -wal and -shm files beside it.
        const QString uri = QUrl::fromLocalFile(templ).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
        // The path is passed as an encoded URI so that characters such as a space, ? or # in it
        // are not read as part of the URI's syntax. An exit code of 0 means the tool could run the
        // query.
        QCOMPARE(testsupport::run(QStringLiteral("sqlite3"),
                                  {QStringLiteral("-readonly"), uri, QStringLiteral("SELECT count(*) FROM Genres;")}, &out),
                 0);
        QCOMPARE(out.trimmed(), QStringLiteral("149"));
        // The template is the source of every new store, so the check must not leave files of its
        // own beside it.
        QVERIFY(!QFile::exists(templ + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(templ + QStringLiteral("-shm")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code that moc generates for it has to
// be included at the end of this same file, where the class is known.
VELLOMAR_TEST_MAIN(DatabaseTest)
#include "tst_database.moc"
