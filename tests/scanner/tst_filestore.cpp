/*
 * Checks what saving a FileRecord through FileStore leaves in the database, with the shared Db()
 * connection as the common ground. Each test starts on a fresh database, builds records with
 * record() or fullRecord(), saves them and then reads the tables back with SQL, through count() or
 * rowsOf() where a number or whole rows are enough. Several tests run once with the lookup tables
 * loaded up front and once with a query per value, and expect the same outcome. The later ones
 * save inside a BulkWrites group and make a statement or the commit fail, to see which rows and
 * ids survive. The expected ids are literal numbers, so the order of the saves within a test
 * matters.
 */
#include <QApplication>
#include <QtTest>

#include "audioinfo/modMp3Info.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "store/FileStore.h"
#include "scanner/Drops.h"
#include "scanner/ScanState.h"
#include "scanner/frmScanLog.h"
#include "support/TestSupport.h"
#include "store/Schema.h"

#include <functional>
#include <optional>

namespace {
// Gives a complete record that saves without error, so a test sets only the fields it is about.
// The drive ends in a slash and the date carries a time of day on purpose: saving drops both.
FileRecord record(const QString& path, const QString& artist = QStringLiteral("Artist"),
                  const QString& title = QStringLiteral("Title"))
{
    FileRecord f;
    f.title = title;
    f.interpret = artist;
    f.album = QStringLiteral("Album");
    f.quality = QStringLiteral("128");
    f.genre = QStringLiteral("17");
    // Section -1 is the part after the last slash: "/m/LOUD.MP3" gives "LOUD.MP3".
    f.name = path.section(QLatin1Char('/'), -1);
    f.storedPath = path;
    f.size = QStringLiteral("1000");
    f.fileDate = QStringLiteral("2003-12-24 10:11:12");
    f.drive = QStringLiteral("/media/music/");
    f.length = 200;
    return f;
}

// Reads the first cell of the first row as an int, so it also serves to fetch a single id. It asks
// on Db() itself and therefore sees rows of a group that is still uncommitted.
int count(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toInt();
}

// Every row of `table` in id order, its values joined by "|" (NULL as "-").
QStringList rowsOf(platform::DbConnection& db, const char* table)
{
    // SELECT * gives the columns in the order of the schema, so the expected strings in the tests
    // depend on that order. The table name is pasted in because SQL cannot bind a name as a
    // parameter.
    QStringList rows;
    for (const auto& row : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)))) {
        QStringList values;
        for (const QVariant& v : row)
            values << (v.isNull() ? QStringLiteral("-") : v.toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

FileRecord fullRecord(const char* path, const char* artist, const char* album, const char* title,
                      const char* quality, const char* genre, const char* size, const char* drive)
{
    // Name, path, date and length come from record(), so these files share the length 200 and the
    // day 2003-12-24.
    FileRecord f = record(QString::fromUtf8(path), QString::fromUtf8(artist), QString::fromUtf8(title));
    f.album = QString::fromUtf8(album);
    f.quality = QString::fromLatin1(quality);
    f.genre = QString::fromLatin1(genre);
    f.size = QString::fromLatin1(size);
    f.drive = QString::fromUtf8(drive);
    return f;
}

// Saves what a scan meets: new rows, found rows (letter case and umlauts ignored),
// placeholders, a malformed value, a path stored again; true where the save must fail.
void saveMixedFiles(FileStore& store, const std::function<void()>& afterEach = {})
{
    // The order decides the ids. The first file creates row 1 in the lookup tables; b.MP3 adds
    // album, title and quality 2; c.wav adds artist 2 and drive 2; d.mp3 fails. The second a.mp3
    // then adds artist 3 and updates file 1, and e.ogg becomes file 4.
    const struct {
        FileRecord file;
        bool fails;
    } files[] = {
        {fullRecord("/m/a.mp3", "Die Ärzte", "Album", "Lied", "128", "17", "1000", "/media/music/"), false},
        {fullRecord("/m/b.MP3", "DIE ÄRZTE", "", "", "", "255", "1001", "/media/music"), false},
        {fullRecord("/m/c.wav", "", "album", "lied", "128", "0", "1002", "/"), false},
        {fullRecord("/m/d.mp3", "Nie", "Nie", "Nie", "128", "0", "12x", "/"), true},
        {fullRecord("/m/a.mp3", "Neu", "Album", "Lied", "128", "17", "2000", "/media/music/"), false},
        {fullRecord("/m/e.ogg", "", "ALBUM", "LIED", "128", "0", "1003", "/"), false},
    };
    for (const auto& entry : files) {
        // save() changes the record it is given, filling in placeholders for instance, so it gets
        // a copy of the const entry.
        FileRecord f = entry.file;
        if (entry.fails)
            QVERIFY_THROWS_EXCEPTION(AppError, store.save(f));
        else
            store.save(f);
        // Runs after the refused file too, so a caller can check that one failure did not end its
        // open group.
        if (afterEach)
            afterEach();
    }
}
} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. init() and cleanup() surround every single row, so no row sees what
// another stored.
class FileStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The tests expect the German placeholders "Unbekannt" and "Kein Album...", so the
        // language must not depend on the machine.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/store.mdb"));
        // G() outlives a single test, and recordGetsPlaceholdersAndLogEntry() turns the log on, so
        // it is reset here.
        G().ScanLog = false;
    }
    void cleanup() { closeDb(); }

    void unknownArtistAndTitleShareOneRow()
    {
        FileStore store(Db(), false);
        // The null strings are passed explicitly, because leaving them out would give the defaults
        // "Artist" and "Title".
        FileRecord a = record(QStringLiteral("/m/a.mp3"), QString(), QString());
        FileRecord b = record(QStringLiteral("/m/b.mp3"), QString(), QString());
        store.save(a);
        store.save(b);
        // The placeholder is written back into the caller's record as well as into the table.
        QCOMPARE(a.interpret, QStringLiteral("Unbekannt"));
        QCOMPARE(a.title, QStringLiteral("Unbekannt"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret WHERE Interpret = 'Unbekannt'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Titel WHERE Name = 'Unbekannt'")), 1);
        // One distinct id means that both files point to the same artist row.
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT Inter_id) FROM Files")), 1);
    }

    // An album is looked up by its name alone: "X" by One and "X" by Two share a row, although the
    // artists differ.
    void albumOfTwoArtistsIsOneRow()
    {
        FileStore store(Db(), true);
        FileRecord a = record(QStringLiteral("/m/a.mp3"), QStringLiteral("One"));
        FileRecord b = record(QStringLiteral("/m/b.mp3"), QStringLiteral("Two"));
        a.album = b.album = QStringLiteral("X");
        store.save(a);
        store.save(b);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Albums WHERE Name = 'X'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT Album_id) FROM Files")), 1);
    }

    void lettersCaseAndUmlautsFindTheSameRow_data()
    {
        // With false the store asks the database for each value, with true it loads the lookup
        // tables when it is created. Both ways have to match names by the same folding.
        QTest::addColumn<bool>("preload");
        QTest::newRow("asked row by row") << false;
        QTest::newRow("loaded once") << true;
    }
    void lettersCaseAndUmlautsFindTheSameRow()
    {
        QFETCH(bool, preload);
        FileStore store(Db(), preload);
        FileRecord a = record(QStringLiteral("/m/a.mp3"), QStringLiteral("Die Ärzte"));
        store.save(a);
        FileStore later(Db(), preload); // a new store finds what the first one wrote
        // The small ä among capitals matters: the case rules built into SQLite cover only ASCII
        // letters, so a match here has to come from the folded key.
        FileRecord b = record(QStringLiteral("/m/b.mp3"), QStringLiteral("DIE äRZTE"));
        later.save(b);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret")), 1);
        // The first spelling stays. Saving "DIE äRZTE" uses the row of "Die Ärzte" without
        // rewriting its name.
        QCOMPARE(Db().query(QStringLiteral("SELECT Interpret, InterpretKey FROM Interpret")).value(0, 0).toString(),
                 QStringLiteral("Die Ärzte"));
        // The key column has to hold exactly what foldKey() returns, since a differently folded
        // key would not be found by a later lookup.
        QCOMPARE(Db().query(QStringLiteral("SELECT InterpretKey FROM Interpret")).value(0, 0).toString(),
                 platform::foldKey(QStringLiteral("Die Ärzte")));
    }

    void placeholdersAndForms_data()
    {
        // The first four columns are what goes into the record, the four named stored... are what
        // has to come out of the tables.
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("storedAlbum");
        QTest::addColumn<int>("storedQuality");
        QTest::addColumn<QString>("storedDrive");
        QTest::addColumn<QString>("storedDate");
        // An album of three NUL characters has length 3, so a plain test for an empty string would
        // miss it; it still counts as no album.
        QTest::newRow("NUL album") << QString(3, QChar(0)) << "128" << "/media/music/" << "2003-12-24 10:11:12"
                                   << "Kein Album..." << 128 << "/media/music" << "2003-12-24 00:00:00";
        // The root drive "/" keeps its slash, as cutting it would leave an empty string. An empty
        // quality becomes the number 0.
        QTest::newRow("empty quality") << "A" << "" << "/" << "01.01.1900 00:00:00" << "A" << 0 << "/"
                                       << "1900-01-01 00:00:00";
        // The date 24.12.2003 can only be read day first. The two leading slashes of the share
        // stay, only the last one goes.
        QTest::newRow("share") << "A" << "192" << "//srv/music/" << "24.12.2003 10:11:12" << "A" << 192
                               << "//srv/music" << "2003-12-24 00:00:00";
        // One second before midnight on a leap day: the time is cut off, not rounded up to the
        // next day.
        QTest::newRow("nfs export") << "A" << "64" << "nas:/export/" << "2024-02-29 23:59:59" << "A" << 64
                                    << "nas:/export" << "2024-02-29 00:00:00";
    }
    void placeholdersAndForms()
    {
        QFETCH(QString, album);
        QFETCH(QString, quality);
        QFETCH(QString, drive);
        QFETCH(QString, date);
        FileStore store(Db(), false);
        FileRecord f = record(QStringLiteral("/m/a.mp3"));
        f.album = album;
        f.quality = quality;
        f.drive = drive;
        f.fileDate = date;
        store.save(f);
        // The inner joins follow the stored ids. An id without its row would drop the file from
        // the result, and the count of 1 below would fail.
        const platform::RecordSet rs = Db().query(QStringLiteral(
            "SELECT Albums.Name, Quality.Quality, Drive.Drive, Files.DateLastModified FROM Files "
            "JOIN Albums ON Albums.Album_id = Files.Album_id JOIN Quality ON Quality.Quality_id = Files.Quality_id "
            "JOIN Drive ON Drive.Drive_id = Files.Drive_id"));
        QCOMPARE(rs.RecordCount(), 1);
        QTEST(rs.value(0, 0).toString(), "storedAlbum");
        QTEST(rs.value(0, 1).toInt(), "storedQuality");
        QTEST(rs.value(0, 2).toString(), "storedDrive");
        QTEST(rs.value(0, 3).toString(), "storedDate");
        // The record has to show what was stored: "/media/music/" comes back as "/media/music".
        QTEST(f.drive, "storedDrive");
        QTEST(f.album, "storedAlbum");
    }

    void emptyQualityMatchesRowZero()
    {
        // The row with quality 0 exists before the store does. An empty quality has to be turned
        // into 0 before the lookup, otherwise a second row would appear.
        Db().execute(QStringLiteral("INSERT INTO Quality (Quality) VALUES (0)"));
        FileStore store(Db(), false);
        FileRecord f = record(QStringLiteral("/m/a.mp3"));
        f.quality.clear();
        store.save(f);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Quality")), 1);
    }

    void extensionInCapitalsFindsItsRow()
    {
        FileStore store(Db(), false);
        FileRecord f = record(QStringLiteral("/m/LOUD.MP3"));
        store.save(f);
        // With one file stored, the first cell is the extension id itself and not a number of
        // rows: .MP3 has to find row 1, and .Wav below row 2.
        QCOMPARE(count(QStringLiteral("SELECT Extension_id FROM Files")), 1);
        FileRecord w = record(QStringLiteral("/m/x.Wav"));
        store.save(w);
        QCOMPARE(count(QStringLiteral("SELECT Extension_id FROM Files WHERE Path = '/m/x.Wav'")), 2);
    }

    void valueHeldTwiceIsFoundAtItsLowestRow_data()
    {
        QTest::addColumn<bool>("preload");
        QTest::newRow("asked row by row") << false;
        QTest::newRow("loaded once") << true;
    }
    void valueHeldTwiceIsFoundAtItsLowestRow()
    {
        QFETCH(bool, preload);
        // An older store may hold a value twice; ids and values ordered differently.
        Db().execute(QStringLiteral("INSERT INTO Interpret (Inter_id, Interpret, InterpretKey) VALUES "
                                    "(4, 'Zed', 'zed'), (7, 'ABBA', 'abba'), (5, 'Abba', 'abba'), (9, 'abba', 'abba')"));
        // The larger id is written first, so taking the first or the last row by chance of order
        // would not pass for every table: Gold has ids 8 and 3 and must give 3, Waterloo has 12
        // and 11 and must give 11.
        Db().execute(QStringLiteral("INSERT INTO Albums (Album_id, Name, NameKey) VALUES "
                                    "(8, 'Gold', 'gold'), (3, 'GOLD', 'gold'), (6, 'Arrival', 'arrival')"));
        Db().execute(QStringLiteral("INSERT INTO Titel (Title_id, Name, NameKey) VALUES "
                                    "(12, 'Waterloo', 'waterloo'), (11, 'Waterloo', 'waterloo'), (2, 'SOS', 'sos')"));
        Db().execute(QStringLiteral("INSERT INTO Quality (Quality_id, Quality) VALUES (6, 192), (4, 128), (5, 128)"));
        Db().execute(QStringLiteral("INSERT INTO Drive (Drive_id, Drive) VALUES (3, '/b'), (9, '/a'), (2, '/a')"));
        FileStore store(Db(), preload);
        // The artist is spelled exactly as in row 9, and the drive "/a/" matches '/a' only after
        // its last slash is dropped.
        FileRecord f = fullRecord("/a/w.mp3", "abba", "Gold", "WATERLOO", "128", "17", "1000", "/a/");
        store.save(f);
        const platform::RecordSet rs = Db().query(
            QStringLiteral("SELECT Inter_id, Album_id, Title_id, Quality_id, Drive_id FROM Files"));
        QCOMPARE(rs.RecordCount(), 1);
        // Among rows 7, 5 and 9, which share the key 'abba', the lowest id wins, even over the row
        // with the same spelling.
        QCOMPARE(rs.value(0, 0).toLongLong(), 5);
        QCOMPARE(rs.value(0, 1).toLongLong(), 3);
        QCOMPARE(rs.value(0, 2).toLongLong(), 11);
        QCOMPARE(rs.value(0, 3).toLongLong(), 4);
        QCOMPARE(rs.value(0, 4).toLongLong(), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret")), 4); // nothing added
    }

    void storedPathsAreFoundByANewStore_data()
    {
        QTest::addColumn<bool>("preload");
        QTest::newRow("asked row by row") << false;
        QTest::newRow("loaded once") << true;
    }
    void storedPathsAreFoundByANewStore()
    {
        QFETCH(bool, preload);
        // Stored out of the paths' order, as a walk of several folders does.
        const QStringList paths = {QStringLiteral("/m/z/c.mp3"), QStringLiteral("/m/a/b.mp3"),
                                   QStringLiteral("/m/Z/a.mp3"), QStringLiteral("/m/a/a.mp3")};
        // The ids the first store returned, kept by path so that the second store can be held
        // against them.
        QHash<QString, qint64> ids;
        {
            // The first store lives only in this block. What the second one knows about the paths
            // has to come from the database.
            FileStore first(Db(), false);
            for (const QString& path : paths) {
                FileRecord f = record(path);
                ids.insert(path, first.save(f));
            }
        }
        const QStringList before = rowsOf(Db(), "Files");
        FileStore again(Db(), preload);
        for (const QString& path : paths) {
            FileRecord f = record(path);
            QCOMPARE(again.save(f), ids.value(path));
            QCOMPARE(again.fileIdOfPath(path), ids.value(path));
        }
        // An unknown path gives 0. This one sorts between the stored /m/a/b.mp3 and /m/z/c.mp3, so
        // a search that settles for the nearest path would be caught.
        QCOMPARE(again.fileIdOfPath(QStringLiteral("/m/a/c.mp3")), 0);
        QCOMPARE(rowsOf(Db(), "Files"), before); // unchanged files keep their rows as they were
    }

    void samePathTwiceKeepsIdAndHits()
    {
        FileStore store(Db(), true);
        FileRecord f = record(QStringLiteral("/m/a.mp3"));
        const qint64 id = store.save(f);
        // Hits is changed past the store, and the record carries no such value. It survives only
        // if the second save updates the row; deleting and inserting it again would lose the 7.
        Db().execute(QStringLiteral("UPDATE Files SET Hits = 7"));
        // Artist, title and size differ, so the save has something to write under the same path.
        FileRecord again = record(QStringLiteral("/m/a.mp3"), QStringLiteral("Other"), QStringLiteral("New"));
        again.size = QStringLiteral("2000");
        QCOMPARE(store.save(again), id);
        const platform::RecordSet rs = Db().query(QStringLiteral(
            "SELECT File_id, Hits, SizeInBytes, Interpret.Interpret FROM Files JOIN Interpret USING (Inter_id)"));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toLongLong(), id);
        QCOMPARE(rs.value(0, 1).toInt(), 7);
        QCOMPARE(rs.value(0, 2).toInt(), 2000);
        QCOMPARE(rs.value(0, 3).toString(), QStringLiteral("Other"));
    }

    void apostropheIsStoredAndFoundAgain()
    {
        FileStore store(Db(), false);
        // An apostrophe ends a string literal in SQL. Both the path and the artist carry one, so
        // they must reach the statements as data when written and when looked up.
        FileRecord a = record(QStringLiteral("/m/o'brien.mp3"), QStringLiteral("O'Brien"));
        FileRecord b = record(QStringLiteral("/m/o'brien2.mp3"), QStringLiteral("O'Brien"));
        store.save(a);
        store.save(b);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret WHERE Interpret = ?"), {QStringLiteral("O'Brien")}),
                 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path = ?"), {QStringLiteral("/m/o'brien.mp3")}), 1);
    }

    // A file that fails leaves nothing behind: no lookup rows, no cached ids of rolled-back rows.
    void failedFileLeavesNoRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("size");
        // One file fails on its extension, the other because "12x" is not a whole number.
        QTest::newRow("unknown extension") << "/m/a.flac" << "1000";
        QTest::newRow("malformed size") << "/m/a.mp3" << "12x";
    }
    void failedFileLeavesNoRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, size);
        // The lookups are loaded up front, so the store holds ids in memory that could outlast the
        // rollback.
        FileStore store(Db(), true);
        FileRecord bad = record(path, QStringLiteral("Neu"), QStringLiteral("Neu"));
        bad.size = size;
        QVERIFY_THROWS_EXCEPTION(AppError, store.save(bad));
        for (const char* table : {"Files", "Interpret", "Titel", "Albums", "Quality", "Drive"})
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0);
        // The store was saving on its own, so a failure must also close the transaction it opened
        // for this file.
        QVERIFY(!Db().inTransaction());

        // The same artist and title as in the failed file. If their ids were still remembered, no
        // new lookup rows would be made and the joins below would find nothing.
        FileRecord good = record(QStringLiteral("/m/good.mp3"), QStringLiteral("Neu"), QStringLiteral("Neu"));
        store.save(good);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Interpret USING (Inter_id) "
                                      "JOIN Titel USING (Title_id) JOIN Albums USING (Album_id) "
                                      "JOIN Quality USING (Quality_id) JOIN Drive USING (Drive_id)")),
                 1);
    }

    // The rows stored are exactly these, whether the store loaded its lookups or asks row by
    // row, and whether it writes alone or inside a scan's open group.
    void storedRowsAreExactlyThese_data()
    {
        QTest::addColumn<bool>("preload");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("asked row by row, alone") << false << false;
        QTest::newRow("asked row by row, in a group") << false << true;
        QTest::newRow("loaded once, alone") << true << false;
        QTest::newRow("loaded once, in a group") << true << true;
    }
    void storedRowsAreExactlyThese()
    {
        QFETCH(bool, preload);
        QFETCH(bool, grouped);
        {
            FileStore store(Db(), preload);
            // Declared after the store, so it is destroyed before it at the end of the block. The
            // check that no transaction is open has to come after that.
            std::optional<BulkWrites> group;
            if (grouped)
                group.emplace(Db());
            // A refused file must leave the group open, so this is checked after each entry,
            // including d.mp3.
            saveMixedFiles(store, [&] {
                if (group)
                    QVERIFY(Db().inTransaction());
            });
        }
        QVERIFY(!Db().inTransaction());
        const QString d = QStringLiteral("2003-12-24 00:00:00");
        // The columns are file, title, artist, name, path, size, date, drive, album, length,
        // extension, genre, quality and a last one that stays 0. File 1 shows the second save of
        // a.mp3: artist 3 and size 2000. File 4 follows 3 directly, so the refused d.mp3 used up
        // no id.
        QCOMPARE(rowsOf(Db(), "Files"),
                 (QStringList{
                     QStringLiteral("1|1|3|a.mp3|/m/a.mp3|2000|%1|1|1|200|1|17|1|0").arg(d),
                     QStringLiteral("2|2|1|b.MP3|/m/b.MP3|1001|%1|1|2|200|1|255|2|0").arg(d),
                     QStringLiteral("3|1|2|c.wav|/m/c.wav|1002|%1|2|1|200|2|0|1|0").arg(d),
                     QStringLiteral("4|1|2|e.ogg|/m/e.ogg|1003|%1|2|1|200|3|0|1|0").arg(d),
                 }));
        const QString aerzte = platform::foldKey(QStringLiteral("Die Ärzte"));
        // "Neu" has id 3 and "Nie" is absent: the artist of the refused file left neither a row
        // nor a gap.
        QCOMPARE(rowsOf(Db(), "Interpret"),
                 (QStringList{QStringLiteral("1|Die Ärzte|") + aerzte, QStringLiteral("2|Unbekannt|unbekannt"),
                              QStringLiteral("3|Neu|neu")}));
        QCOMPARE(rowsOf(Db(), "Albums"),
                 (QStringList{QStringLiteral("1|Album|album"), QStringLiteral("2|Kein Album...|kein album...")}));
        QCOMPARE(rowsOf(Db(), "Titel"), (QStringList{QStringLiteral("1|Lied|lied"), QStringLiteral("2|Unbekannt|unbekannt")}));
        QCOMPARE(rowsOf(Db(), "Quality"), (QStringList{QStringLiteral("1|128"), QStringLiteral("2|0")}));
        QCOMPARE(rowsOf(Db(), "Drive"), (QStringList{QStringLiteral("1|/media/music"), QStringLiteral("2|/")}));
        // SQLite can keep text in a number column, and the joined strings above look alike for
        // 1000 and '1000'. The record holds size and genre as strings, so the stored type is
        // checked separately.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE typeof(SizeInBytes) <> 'integer' "
                                      "OR typeof(Length) <> 'integer' OR typeof(Genre_id) <> 'integer'")),
                 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Quality WHERE typeof(Quality) <> 'integer'")), 0);
    }

    // A statement that fails in the middle of a scan's group takes back that file alone: no
    // row, no lookup row, the next new rows get the ids they would have got; the files after
    // it go in, and the group commit puts all of it on disk.
    void failingStatementInAGroupTakesBackOneFile_data()
    {
        QTest::addColumn<bool>("preload");
        QTest::newRow("asked row by row") << false;
        QTest::newRow("loaded once") << true;
    }
    void failingStatementInAGroupTakesBackOneFile()
    {
        QFETCH(bool, preload);
        // ABORT undoes only the failing statement and leaves the transaction open. The lookup rows
        // written earlier for the same file stay until the store itself takes them back.
        Db().execute(QStringLiteral("CREATE TRIGGER RefuseBad BEFORE INSERT ON Files WHEN NEW.Path = '/m/bad.mp3' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        FileStore store(Db(), preload);
        BulkWrites group(Db());
        // Fills the lookup tables with one row each, so a count of 1 after the failure means that
        // just the rows of the bad file are gone.
        FileRecord first = record(QStringLiteral("/m/1.mp3"), QStringLiteral("Eins"), QStringLiteral("Eins"));
        store.save(first);
        // Every lookup of the bad file is new, so each has a row to take back.
        FileRecord bad = fullRecord("/m/bad.mp3", "Böse", "Böses Album", "Böser Titel", "999", "1", "5", "/bad/");
        // Caught by hand instead of with the macro, because the text has to show that the trigger
        // refused the file and not some earlier check.
        try {
            store.save(bad);
            QFAIL("the trigger must refuse the file");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(QStringLiteral("refused by the test")), qPrintable(e.description()));
        }
        QVERIFY(Db().inTransaction());
        for (const char* table : {"Interpret", "Albums", "Titel", "Quality", "Drive"})
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 1);
        // The same values again, on a path the trigger lets through: every row is made anew
        // with the ids the failed file would have had.
        bad.storedPath = QStringLiteral("/m/good.mp3");
        // Only the path changes, which is what the trigger looks at. The result 2 shows that the
        // failed insert used up no file id.
        QCOMPARE(store.save(bad), 2);
        // Uses the artist and title of the first file again, so the ids remembered from before the
        // failure must still be valid.
        FileRecord last = record(QStringLiteral("/m/3.mp3"), QStringLiteral("Eins"), QStringLiteral("Eins"));
        QCOMPARE(store.save(last), 3);
        group.commitNow();

        // A second connection sees only committed rows. Reading through Db() would also show rows
        // that were still pending.
        platform::DbConnection other;
        QVERIFY(openStore(other, Db().path()));
        QCOMPARE(rowsOf(other, "Interpret"),
                 (QStringList{QStringLiteral("1|Eins|eins"), QStringLiteral("2|Böse|") + platform::foldKey(QStringLiteral("Böse"))}));
        QCOMPARE(rowsOf(other, "Quality"), (QStringList{QStringLiteral("1|128"), QStringLiteral("2|999")}));
        QCOMPARE(rowsOf(other, "Drive"), (QStringList{QStringLiteral("1|/media/music"), QStringLiteral("2|/bad")}));
        QCOMPARE(other.query(QStringLiteral("SELECT Path, Inter_id, Album_id, Title_id, Quality_id, Drive_id FROM Files "
                                            "ORDER BY File_id")).RecordCount(),
                 3);
        // Five inner joins: a file is counted only if its artist, title, album, quality and drive
        // rows all exist.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files F JOIN Interpret USING (Inter_id) "
                                      "JOIN Titel USING (Title_id) JOIN Albums USING (Album_id) "
                                      "JOIN Quality USING (Quality_id) JOIN Drive USING (Drive_id) "
                                      "WHERE F.Path IN ('/m/1.mp3', '/m/good.mp3', '/m/3.mp3')")),
                 3);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path = '/m/bad.mp3'")), 0);
    }

    // When the group commit fails, the rows of the group are gone: the store must not find
    // them again, neither the lookup rows nor the files (which are stored anew, not updated).
    void failedGroupCommitLeavesNoIdsBehind_data()
    {
        QTest::addColumn<bool>("preload");
        QTest::newRow("asked row by row") << false;
        QTest::newRow("loaded once") << true;
    }
    void failedGroupCommitLeavesNoIdsBehind()
    {
        QFETCH(bool, preload);
        // A deferred reference is checked only at COMMIT: a dangling one makes the commit fail.
        Db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        Db().execute(QStringLiteral("CREATE TABLE Probe (Drive_id INTEGER REFERENCES Drive (Drive_id) "
                                    "DEFERRABLE INITIALLY DEFERRED)"));
        FileStore store(Db(), preload);
        BulkWrites group(Db());
        FileRecord kept = record(QStringLiteral("/m/kept.mp3"), QStringLiteral("Alt"), QStringLiteral("Alt"));
        store.save(kept);
        // From here on file 1 and artist "Alt" are on disk; what follows belongs to a new group.
        group.commitNow();

        // Gets new rows for artist, title and album, whose ids the store may remember when the
        // commit fails.
        FileRecord lost = record(QStringLiteral("/m/lost.mp3"), QStringLiteral("Neu"), QStringLiteral("Neu"));
        lost.album = QStringLiteral("Neues Album");
        store.save(lost);
        FileRecord again = record(QStringLiteral("/m/kept.mp3"), QStringLiteral("Neu"), QStringLiteral("Alt"));
        store.save(again); // an update of a committed row, lost with the group
        // No drive has this id. The failed group takes the Probe row away with it, so the later
        // commit can succeed.
        Db().execute(QStringLiteral("INSERT INTO Probe VALUES (424242)"));
        QVERIFY_THROWS_EXCEPTION(platform::DbError, group.commitNow());
        QVERIFY(Db().inTransaction()); // the next group is open

        FileRecord retry = lost;
        // The id alone proves little, because the lost row had 2 as well. A store that still knew
        // the path would update a row that is gone, and the count of 2 files below would show it.
        QCOMPARE(store.save(retry), 2);
        QVERIFY(store.isStored(QStringLiteral("/m/lost.mp3")));
        group.commitNow();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files F JOIN Interpret USING (Inter_id) "
                                      "JOIN Titel USING (Title_id) JOIN Albums USING (Album_id) "
                                      "JOIN Quality USING (Quality_id) JOIN Drive USING (Drive_id)")),
                 2);
        // "Neu" gets id 2 a second time, so its first row was really undone and a new one written.
        QCOMPARE(rowsOf(Db(), "Interpret"), (QStringList{QStringLiteral("1|Alt|alt"), QStringLiteral("2|Neu|neu")}));
        // The change of artist to "Neu" was part of the failed group, so the committed "Alt" is
        // back.
        QCOMPARE(Db().query(QStringLiteral("SELECT Interpret FROM Files JOIN Interpret USING (Inter_id) "
                                           "WHERE Path = '/m/kept.mp3'")).value(0, 0).toString(),
                 QStringLiteral("Alt"));
    }

    void recordGetsPlaceholdersAndLogEntry()
    {
        // The counters of the scan log are part of what is tested, so logging has to be on before
        // the record is stored.
        G().ScanLog = true;
        ScanState scan;
        FileRecord file{};
        file.name = QStringLiteral("a.mp3");
        file.storedPath = QStringLiteral("/m/a.mp3");
        // 2 * 1024 * 1024 = 2097152 bytes, which the log has to count as exactly 2 megabytes.
        file.size = QString::number(2 * 1024 * 1024);
        file.fileDate = QStringLiteral("2003-12-24 10:11:12");
        file.drive = QStringLiteral("/m/");
        file.genre = QStringLiteral("255");
        // A single NUL character stands for no album here, and artist, title and quality are left
        // empty, so four placeholders have to be filled in.
        file.album = QString(QChar(0));
        file.length = 200;
        FileStore store(Db(), false);
        // Goes through the function that a scan uses instead of calling save() directly: it stores
        // the record and also adds it to the totals in the scan state.
        storeFileRecord(store, file, scan);
        QCOMPARE(file.interpret, QStringLiteral("Unbekannt"));
        QCOMPARE(file.title, QStringLiteral("Unbekannt"));
        QCOMPARE(file.album, QStringLiteral("Kein Album..."));
        QCOMPARE(file.quality, QStringLiteral("0"));
        QCOMPARE(file.drive, QStringLiteral("/m"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path = '/m/a.mp3' AND Name = 'a.mp3'")), 1);
        QCOMPARE(scan.ScanLogFileCount, 1.0);
        QCOMPARE(scan.ScanLogMegabytes, 2.0);
        // A length of 200 seconds is 3.33 minutes, and the log counts the whole 3.
        QCOMPARE(scan.ScanLogMinutes, 3.0);
    }
};

// The .moc file is included below because a class with Q_OBJECT that is defined in a source file
// needs its generated code in the same translation unit.
VELLOMAR_TEST_MAIN(FileStoreTest)
#include "tst_filestore.moc"
