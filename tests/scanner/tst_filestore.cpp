#include <QApplication>
#include <QtTest>

#include "audioinfo/modMp3Info.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "scanner/FileStore.h"
#include "scanner/ScanState.h"
#include "scanner/frmScanLog.h"
#include "support/TestSupport.h"

namespace {
FileRecord record(const QString& path, const QString& artist = QStringLiteral("Artist"),
                  const QString& title = QStringLiteral("Title"))
{
    FileRecord f;
    f.title = title;
    f.interpret = artist;
    f.album = QStringLiteral("Album");
    f.quality = QStringLiteral("128");
    f.genre = QStringLiteral("17");
    f.name = path.section(QLatin1Char('/'), -1);
    f.storedPath = path;
    f.size = QStringLiteral("1000");
    f.fileDate = QStringLiteral("2003-12-24 10:11:12");
    f.drive = QStringLiteral("/media/music/");
    f.length = 200;
    return f;
}

int count(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toInt();
}
} // namespace

class FileStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/store.mdb"));
        G().ScanLog = false;
    }
    void cleanup() { G().DbConnection.reset(); }

    void unknownArtistAndTitleShareOneRow()
    {
        FileStore store(Db(), false);
        FileRecord a = record(QStringLiteral("/m/a.mp3"), QString(), QString());
        FileRecord b = record(QStringLiteral("/m/b.mp3"), QString(), QString());
        store.save(a);
        store.save(b);
        QCOMPARE(a.interpret, QStringLiteral("Unbekannt"));
        QCOMPARE(a.title, QStringLiteral("Unbekannt"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret WHERE Interpret = 'Unbekannt'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Titel WHERE Name = 'Unbekannt'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT Inter_id) FROM Files")), 1);
    }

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
        FileRecord b = record(QStringLiteral("/m/b.mp3"), QStringLiteral("DIE äRZTE"));
        later.save(b);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret")), 1);
        QCOMPARE(Db().query(QStringLiteral("SELECT Interpret, InterpretKey FROM Interpret")).value(0, 0).toString(),
                 QStringLiteral("Die Ärzte"));
        QCOMPARE(Db().query(QStringLiteral("SELECT InterpretKey FROM Interpret")).value(0, 0).toString(),
                 platform::foldKey(QStringLiteral("Die Ärzte")));
    }

    void placeholdersAndForms_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("storedAlbum");
        QTest::addColumn<int>("storedQuality");
        QTest::addColumn<QString>("storedDrive");
        QTest::addColumn<QString>("storedDate");
        QTest::newRow("NUL album") << QString(3, QChar(0)) << "128" << "/media/music/" << "2003-12-24 10:11:12"
                                   << "Kein Album..." << 128 << "/media/music" << "2003-12-24 00:00:00";
        QTest::newRow("empty quality") << "A" << "" << "/" << "01.01.1900 00:00:00" << "A" << 0 << "/"
                                       << "1900-01-01 00:00:00";
        QTest::newRow("share") << "A" << "192" << "//srv/music/" << "24.12.2003 10:11:12" << "A" << 192
                               << "//srv/music" << "2003-12-24 00:00:00";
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
        const platform::RecordSet rs = Db().query(QStringLiteral(
            "SELECT Albums.Name, Quality.Quality, Drive.Drive, Files.DateLastModified FROM Files "
            "JOIN Albums ON Albums.Album_id = Files.Album_id JOIN Quality ON Quality.Quality_id = Files.Quality_id "
            "JOIN Drive ON Drive.Drive_id = Files.Drive_id"));
        QCOMPARE(rs.RecordCount(), 1);
        QTEST(rs.value(0, 0).toString(), "storedAlbum");
        QTEST(rs.value(0, 1).toInt(), "storedQuality");
        QTEST(rs.value(0, 2).toString(), "storedDrive");
        QTEST(rs.value(0, 3).toString(), "storedDate");
        QTEST(f.drive, "storedDrive");
        QTEST(f.album, "storedAlbum");
    }

    void emptyQualityMatchesRowZero()
    {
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
        QCOMPARE(count(QStringLiteral("SELECT Extension_id FROM Files")), 1);
        FileRecord w = record(QStringLiteral("/m/x.Wav"));
        store.save(w);
        QCOMPARE(count(QStringLiteral("SELECT Extension_id FROM Files WHERE Path = '/m/x.Wav'")), 2);
    }

    void samePathTwiceKeepsIdAndHits()
    {
        FileStore store(Db(), true);
        FileRecord f = record(QStringLiteral("/m/a.mp3"));
        const qint64 id = store.save(f);
        Db().execute(QStringLiteral("UPDATE Files SET Hits = 7"));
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
        QTest::newRow("unknown extension") << "/m/a.flac" << "1000";
        QTest::newRow("malformed size") << "/m/a.mp3" << "12x";
    }
    void failedFileLeavesNoRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, size);
        FileStore store(Db(), true);
        FileRecord bad = record(path, QStringLiteral("Neu"), QStringLiteral("Neu"));
        bad.size = size;
        QVERIFY_THROWS_EXCEPTION(AppError, store.save(bad));
        for (const char* table : {"Files", "Interpret", "Titel", "Albums", "Quality", "Drive"})
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0);
        QVERIFY(!Db().inTransaction());

        FileRecord good = record(QStringLiteral("/m/good.mp3"), QStringLiteral("Neu"), QStringLiteral("Neu"));
        store.save(good);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Interpret USING (Inter_id) "
                                      "JOIN Titel USING (Title_id) JOIN Albums USING (Album_id) "
                                      "JOIN Quality USING (Quality_id) JOIN Drive USING (Drive_id)")),
                 1);
    }

    void recordGetsPlaceholdersAndLogEntry()
    {
        G().ScanLog = true;
        scanState().ScanLogFileCount = 0;
        scanState().ScanLogMegabytes = 0;
        scanState().ScanLogMinutes = 0;
        CurrentFileInfoRecord& info = currentFileInfo();
        info = {};
        info.Name = QStringLiteral("a.mp3");
        info.StoredPath = QStringLiteral("/m/a.mp3");
        info.Size = QString::number(2 * 1024 * 1024);
        info.FileDate = QStringLiteral("2003-12-24 10:11:12");
        info.Drive = QStringLiteral("/m/");
        info.Genre = QStringLiteral("255");
        info.Album = QString(QChar(0));
        audioInfo().Length = 200;
        SaveFileToDatabase();
        QCOMPARE(info.Interpret, QStringLiteral("Unbekannt"));
        QCOMPARE(info.Title, QStringLiteral("Unbekannt"));
        QCOMPARE(info.Album, QStringLiteral("Kein Album..."));
        QCOMPARE(info.Quality, QStringLiteral("0"));
        QCOMPARE(info.Drive, QStringLiteral("/m"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path = '/m/a.mp3' AND Name = 'a.mp3'")), 1);
        QCOMPARE(scanState().ScanLogFileCount, 1.0);
        QCOMPARE(scanState().ScanLogMegabytes, 2.0);
        QCOMPARE(scanState().ScanLogMinutes, 3.0);
    }
};

VELLOMAR_TEST_MAIN(FileStoreTest)
#include "tst_filestore.moc"
