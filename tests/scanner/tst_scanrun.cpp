#include <QApplication>
#include <functional>
#include <QTableView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audioinfo/modMp3Info.h"
#include "brantag/client.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "platform/Database.h"
#include "scanner/DrivePaths.h"
#include "scanner/Drops.h"
#include "store/FileStore.h"
#include "store/Schema.h"
#include "scanner/ScanRun.h"
#include "ui/Captions.h"
#include "scanner/frmScanLog.h"
#include "ScanFixture.h"

using namespace scanfixture;

namespace {
int count(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toInt();
}
QStringList storedNames()
{
    QStringList names;
    for (const auto& row : Db().query(QStringLiteral("SELECT Name FROM Files ORDER BY Name")))
        names << row.at(0).toString();
    return names;
}
// The order a scan stores the files of `root` in: the walk's (each folder's files as the file
// system lists them, then its sub-folders), the ogg files after all others.
QStringList storeOrder(const QString& root)
{
    QStringList order, oggs;
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted))
            (name.endsWith(QLatin1String(".ogg")) ? oggs : order) << dir.filePath(name);
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
            walk(dir.filePath(sub));
    };
    walk(root);
    return order + oggs;
}
} // namespace

class ScanRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_bodiesDir;
    Bodies m_bodies;
    std::unique_ptr<QTemporaryDir> m_tree;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<testsupport::DialogScript> m_dialogs;

    QString tree() const { return m_tree->path(); }
    QString at(const QString& rel) const { return tree() + QLatin1Char('/') + rel; }
    // The mount table has `folder` on a kernel file system, as /proc and /sys are.
    static void mountKernelFileSystemAt(const QString& folder)
    {
        const QString kernel = QFileInfo(folder).canonicalFilePath();
        setMountTableReader([kernel] {
            return MountTable({{QStringLiteral("/"), QStringLiteral("/dev/sda1"), "ext4"},
                               {kernel, QStringLiteral("sysfs"), "sysfs"}});
        });
    }

    // Scans `folder` as if the user picked it in the folder dialog.
    void scan(const QString& folder)
    {
        (*m_dialogs)->textAnswers.push_back(folder);
        runScanCommand(*m_host);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bodiesDir.isValid());
        m_bodies = makeBodies(m_bodiesDir.path());
        QVERIFY(m_bodies.mp3.size() > 10000);
        QVERIFY(m_bodies.wav.size() > 10000);
        ScanRun::setMessageInterval(0);
    }

    void init()
    {
        writeSetting(Setting::Language, QStringLiteral("GER"));
        writeSetting(Setting::ScanpathValue, QStringLiteral("0"));
        writeSetting(Setting::LastScan, QStringLiteral("-"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/scan.mdb"));
        m_tree = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/treeXXXXXX"));
        m_host = std::make_unique<RecordingHost>();
        m_dialogs = std::make_unique<testsupport::DialogScript>();
        G().ScanLog = false;
        G().LoadOverSearch = false;
        G().SuppressReload = false;
    }

    void cleanup()
    {
        if (frmScanLog* log = scanLogWindow(m_host->state))
            delete log;
        const bool busy = m_host->state.busy();
        m_dialogs.reset();
        m_host.reset();
        closeDb();
        QVERIFY(!busy);
        QVERIFY(!G().SuppressReload);
    }

    void storesTagsFactsAndLookups()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Artist A/Album 1/01.mp3")), QStringLiteral("Erster"),
                    QStringLiteral("Künstler"), QStringLiteral("Weiß")));
        QVERIFY(mp3v1(m_bodies, at(QStringLiteral("Artist A/Album 1/02.mp3")), QStringLiteral("Zweiter"),
                      QStringLiteral("Künstler"), QStringLiteral("Weiß"), 17));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Ärzte - Schrei nach Liebe.mp3")), {}, {}));
        QVERIFY(writeAll(at(QStringLiteral("Artist B/tone.wav")), m_bodies.wav));
        QVERIFY(writeAll(at(QStringLiteral("readme.txt")), "not audio"));
        scan(tree());

        QCOMPARE(storedNames(), (QStringList{"01.mp3", "02.mp3", "tone.wav", "Ärzte - Schrei nach Liebe.mp3"}));
        const platform::RecordSet rs = Db().query(QStringLiteral(
            "SELECT Files.Name, Titel.Name, Interpret.Interpret, Albums.Name, Quality.Quality, Drive.Drive, "
            "Files.Genre_id, Files.Length, Files.SizeInBytes, Files.DateLastModified, Files.Path, Files.Extension_id "
            "FROM Files JOIN Titel USING (Title_id) JOIN Interpret USING (Inter_id) JOIN Albums USING (Album_id) "
            "JOIN Quality USING (Quality_id) JOIN Drive USING (Drive_id) ORDER BY Files.Name"));
        QCOMPARE(rs.RecordCount(), 4);
        const QString drive = storedDrive(DriveRootForTest(tree()));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        auto check = [&](int row, const QString& title, const QString& artist, const QString& album, int quality,
                         int genre, int ext) {
            QCOMPARE(rs.value(row, 1).toString(), title);
            QCOMPARE(rs.value(row, 2).toString(), artist);
            QCOMPARE(rs.value(row, 3).toString(), album);
            QCOMPARE(rs.value(row, 4).toInt(), quality);
            QCOMPARE(rs.value(row, 5).toString(), drive);
            QCOMPARE(rs.value(row, 6).toInt(), genre);
            QVERIFY2(qAbs(rs.value(row, 7).toInt() - 3) <= 1, qPrintable(rs.value(row, 7).toString()));
            QCOMPARE(rs.value(row, 8).toLongLong(), QFileInfo(rs.value(row, 10).toString()).size());
            QCOMPARE(rs.value(row, 9).toString(), today);
            QVERIFY(QFileInfo(rs.value(row, 10).toString()).isFile());
            QCOMPARE(rs.value(row, 11).toInt(), ext);
        };
        check(0, QStringLiteral("Erster"), QStringLiteral("Künstler"), QStringLiteral("Weiß"), 128, 255, 1);
        check(1, QStringLiteral("Zweiter"), QStringLiteral("Künstler"), QStringLiteral("Weiß"), 128, 17, 1);
        // No tag: the name decides; a single part is the title.
        check(2, QStringLiteral("tone"), QStringLiteral("Unbekannt"), QStringLiteral("Kein Album..."), 16, 255, 2);
        check(3, QStringLiteral("Schrei nach Liebe"), QStringLiteral("Ärzte"), QStringLiteral("Kein Album..."), 128,
              255, 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret WHERE Interpret = 'Künstler'")), 1);
        QCOMPARE(rs.value(0, 10).toString(), at(QStringLiteral("Artist A/Album 1/01.mp3")));

        // The run's frame: controls, filters, reload, caption and the date of the scan.
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
        QCOMPARE(m_host->calls, (QStringList{"emptyFileList", "FillDriveCombo", "FillAlbumCombo", "LoadDatabase()"}));
        const QString lastScan = readSetting(Setting::LastScan);
        QCOMPARE(lastScan, shortDateToday());
        QVERIFY(lastScan.contains(QString::number(QDate::currentDate().year())));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("Vellomar - letzter scan: ") + lastScan);
        QCOMPARE(m_host->panel("Scanning"), QString());
        QCOMPARE(m_host->bar->value(), 0);
        QCOMPARE((*m_dialogs)->last("folder")->title, QStringLiteral("Wählen Sie einen Ordner"));
    }

    void progressCaptionsAndPanels()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        QStringList percentPanels;
        QStringList timePanels;
        m_host->onCaption = [&](const QString&) {
            percentPanels << m_host->panel("Filecount");
            timePanels << m_host->panel("Interprets") + QLatin1Char('|') + m_host->panel("Titles");
        };
        scan(tree());
        const QStringList progress = m_host->captions.mid(0, 4);
        QCOMPARE(progress, (QStringList{"Vellomar - 25 %", "Vellomar - 50 %", "Vellomar - 75 %", "Vellomar - 100 %"}));
        QCOMPARE(percentPanels.mid(0, 4), (QStringList{"25 Prozent bearbeitet!", "50 Prozent bearbeitet!",
                                                       "75 Prozent bearbeitet!", "100 Prozent bearbeitet!"}));
        QVERIFY2(timePanels.at(3).startsWith(QStringLiteral("verbl.: 00:00:00|Zeit: 00:00:0")), qPrintable(timePanels.at(3)));
        QVERIFY(m_host->barValues.contains(100));
        QCOMPARE(m_host->state.ScanFileCount, 4.0);
    }

    void barReachesTheEndWhenStepsSumShortOfIt()
    {
        // 13 steps of 100/13 add up to a little less than 100 in single precision.
        for (int i = 1; i <= 13; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        scan(tree());
        QVERIFY(m_host->barValues.contains(100));
        QVERIFY(!m_host->barValues.contains(101));
    }

    // Tags laid out as other writers lay them out: whole titles and the values the tags
    // hold are stored; a leftover of a killed tag write is not taken for music.
    void tagsOfOtherWritersStoredWhole()
    {
        const auto frame = [](const char* id, const QByteArray& body, bool sevenBit) {
            const quint32 n = quint32(body.size());
            const quint32 shown = sevenBit ? ((n & 0x7F) | ((n << 1) & 0x7F00) | ((n << 2) & 0x7F0000) | ((n << 3) & 0x7F000000)) : n;
            return QByteArray(id, 4) + char(shown >> 24) + char(shown >> 16) + char(shown >> 8) + char(shown) +
                   QByteArray(2, '\0') + body;
        };
        const auto tag = [](char version, const QByteArray& frames, int padding) {
            const quint32 n = quint32(frames.size() + padding);
            return QByteArray("ID3", 3) + version + QByteArray(2, '\0') + char((n >> 21) & 0x7F) +
                   char((n >> 14) & 0x7F) + char((n >> 7) & 0x7F) + char(n & 0x7F) + frames + QByteArray(padding, '\0');
        };
        const auto latin1 = [](const QString& text) { return QByteArray(1, '\0') + text.toLatin1(); };

        const QString longTitle = QStringLiteral("Dream my Sehnsucht Dream für Fernweh, eine sehr lange Ballade über "
                                                 "das Meer, die Berge, die Täler und den langen Weg nach Hause am Ende");
        QVERIFY(longTitle.size() > 128);
        QVERIFY(writeAll(at(QStringLiteral("sieben.mp3")),
                         tag(3, frame("TIT2", latin1(longTitle), true) + frame("TPE1", latin1(QStringLiteral("Sieben Bit")), true),
                             300) + m_bodies.mp3));
        QVERIFY(writeAll(at(QStringLiteral("vier.mp3")),
                         tag(4,
                             frame("TIT2", QByteArray("\3Vier", 5), true) +
                                 frame("TPE1", QByteArray("\3Eins\0Zwei\0", 11), true) +
                                 frame("TCON", QByteArray("\3Rock\0Krautrock", 15), true) +
                                 frame("TALB", QByteArray("\3Album Vier", 11), true),
                             20) + m_bodies.mp3));
        QVERIFY(writeAll(at(QStringLiteral("leer.mp3")),
                         tag(3,
                             frame("TIT2", latin1(QStringLiteral("Titel nach Leer")), false) + frame("TALB", {}, false) +
                                 frame("TPE1", latin1(QStringLiteral("Künstler nach Leer")), false),
                             10) + m_bodies.mp3));
        QVERIFY(writeAll(at(QStringLiteral("kurz.mp3")),
                         tag(3,
                             frame("TIT2", latin1(QStringLiteral("Vor dem Ende")), false) +
                                 frame("TPE1", latin1(QStringLiteral("Abgeschnitten")), false) +
                                 QByteArray("TALB\0\0\0\x40\0\0\0abc", 14),
                             0) + m_bodies.mp3 + tagbytes::id3v1(QStringLiteral("Falsch"), QStringLiteral("Falsch"), {}, 3)));
        // What a write killed before its rename leaves: a complete mp3 under a hidden temporary name.
        QVERIFY(writeAll(at(QStringLiteral(".5f1c9e0a7d3b2c41-0.tagtmp")), m_bodies.mp3));
        scan(tree());

        QCOMPARE(storedNames(), (QStringList {"kurz.mp3", "leer.mp3", "sieben.mp3", "vier.mp3"}));
        QStringList rows;
        for (const auto& row : Db().query(QStringLiteral(
                 "SELECT Files.Name, Titel.Name, Interpret.Interpret, Albums.Name, Files.Genre_id FROM Files "
                 "JOIN Titel USING (Title_id) JOIN Interpret USING (Inter_id) JOIN Albums USING (Album_id) "
                 "ORDER BY Files.Name")))
            rows << QStringLiteral("%1|%2|%3|%4|%5").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                                                         row.at(3).toString(), row.at(4).toString());
        const QString noAlbum = GetResString(328);
        QCOMPARE(rows, (QStringList {QStringLiteral("kurz.mp3|Vor dem Ende|Abgeschnitten|%1|255").arg(noAlbum),
                                     QStringLiteral("leer.mp3|Titel nach Leer|Künstler nach Leer|%1|255").arg(noAlbum),
                                     QStringLiteral("sieben.mp3|%1|Sieben Bit|%2|255").arg(longTitle, noAlbum),
                                     QStringLiteral("vier.mp3|Vier|Eins/Zwei|Album Vier|17")}));
    }

    void hiddenFileWalkedButNotCounted()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral(".hidden.mp3")), QStringLiteral("H"), QStringLiteral("A")));
        scan(tree());
        QCOMPARE(m_host->state.ScanFileCount, 3.0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 4);
        QVERIFY(m_host->captions.contains(QStringLiteral("Vellomar - 100 %")));
        QVERIFY(!m_host->captions.contains(QStringLiteral("Vellomar - 133 %")));
    }

    // A copy of the store file alone (as a backup takes it, without its journal) holds what
    // the scan stored once the scan is over.
    void theStoreFileHoldsTheScanOnceItIsOver()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        scan(tree());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 3);
        const QString copy = QDir::home().filePath(QStringLiteral("backup.mdb"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(Db().path(), copy));
        platform::DbConnection backup;
        QVERIFY(openStore(backup, copy));
        QCOMPARE(backup.query(QStringLiteral("SELECT count(*) FROM Files")).value(0, 0).toInt(), 3);
        backup.close();
        for (const char* end : {"", "-wal", "-shm"})
            QFile::remove(copy + QLatin1String(end));
    }

    void scanTimes()
    {
        QCOMPARE(formatScanTime(3725), QStringLiteral("01:02:05"));
        QCOMPARE(formatScanTime(187), QStringLiteral("00:03:07"));
        QCOMPARE(formatScanTime(360000), QStringLiteral("100:00:00"));
        QCOMPARE(formatScanTime(-5), QStringLiteral("00:00:-05"));
        const ProgressTexts t = progressAfterFile(99.0f, 33.3f, 12, 4, 3);
        QCOMPARE(t.value, 100.0f);
        QCOMPARE(t.remainingText, QStringLiteral("verbl.: 00:00:-03"));
        // Halves go to the even number.
        QCOMPARE(progressAfterFile(0, 12.5f, 0, 1, 8).percent, 12);
        QCOMPARE(progressAfterFile(0, 37.5f, 0, 1, 8).percent, 38);
    }

    void countingAnimation()
    {
        QString status = GetResString(348);
        QString panel = status;
        int longest = 0;
        QStringList seen;
        for (int i = 0; i < 90; ++i) {
            countAnimationStep(status, panel);
            longest = qMax(longest, int(panel.size()));
            seen << panel;
        }
        QCOMPARE(seen.first(), GetResString(348) + QLatin1Char('.'));
        QCOMPARE(longest, 102);
        QCOMPARE(longest - int(GetResString(348).size()), 81);
        QCOMPARE(seen.at(81), GetResString(348)); // the 82nd file starts again
        QCOMPARE(seen.at(82), GetResString(348) + QLatin1Char('.'));
    }

    void systemVolumeInformationSkippedInAnyCase()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("keep.mp3")), QStringLiteral("K"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("System Volume Information/x.mp3")), QStringLiteral("X"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("d/system volume information/y/y.mp3")), QStringLiteral("Y"),
                    QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("d/SYSTEM VOLUME INFORMATION/z.mp3")), QStringLiteral("Z"), QStringLiteral("A")));
        scan(tree());
        QCOMPARE(storedNames(), QStringList{"keep.mp3"});
        QCOMPARE(m_host->state.ScanFileCount, 1.0);
    }

    void recursiveOffTakesOnlyTheFolder()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("top.mp3")), QStringLiteral("T"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("sub/below.mp3")), QStringLiteral("B"), QStringLiteral("A")));
        m_host->options.recursive = false;
        scan(tree());
        QCOMPARE(storedNames(), QStringList{"top.mp3"});
        QCOMPARE(m_host->state.ScanFileCount, 1.0);
    }

    void typesAndLetterCase_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<bool>("wav");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("all") << true << true << QStringList{"SONG.Mp3", "a.mp3", "b.WAV"};
        QTest::newRow("no mp3") << false << true << QStringList{"b.WAV"};
        QTest::newRow("no wav") << true << false << QStringList{"SONG.Mp3", "a.mp3"};
        QTest::newRow("none") << false << false << QStringList{};
    }
    void typesAndLetterCase()
    {
        QFETCH(bool, mp3);
        QFETCH(bool, wav);
        QVERIFY(scanfixture::mp3(m_bodies, at(QStringLiteral("SONG.Mp3")), QStringLiteral("S"), QStringLiteral("A")));
        QVERIFY(scanfixture::mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("S2"), QStringLiteral("A")));
        QVERIFY(writeAll(at(QStringLiteral("b.WAV")), m_bodies.wav));
        m_host->options.mp3 = mp3;
        m_host->options.wav = wav;
        m_host->options.ogg = false;
        scan(tree());
        QTEST(storedNames(), "stored");
        QCOMPARE(m_host->state.ScanFileCount, 3.0); // every file is counted and walked
    }

    void oggFilesGoToTheOggPass()
    {
        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("song.OGG"))));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("S"), QStringLiteral("A")));
        m_host->options.ogg = false;
        scan(tree());
        QCOMPARE(storedNames(), QStringList{"a.mp3"});
        m_host->options.ogg = true;
        scan(tree());
        QCOMPARE(storedNames(), (QStringList{"a.mp3", "song.OGG"}));
        QCOMPARE(count(QStringLiteral("SELECT Extension_id FROM Files WHERE Name = 'song.OGG'")), 3);
    }

    // Ogg groups start their tools while the walk still runs; the ogg rows still come after all
    // others, in the order the walk queued them, each with its own file's tags.
    void oggFilesDescribedDuringTheWalkKeepTheQueueOrder()
    {
        for (int i = 0; i < 25; ++i) {
            const QString path = at(QStringLiteral("F%1/%2.ogg").arg(i % 3).arg(i));
            QDir().mkpath(QFileInfo(path).path());
            QVERIFY(QFile::copy(m_bodies.ogg, path));
            QCOMPARE(testsupport::run(QStringLiteral("vorbiscomment"),
                                      {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("TITLE=Ogg %1").arg(i),
                                       QStringLiteral("-t"), QStringLiteral("ARTIST=Wer"), path}),
                     0);
            QVERIFY(mp3(m_bodies, at(QStringLiteral("F%1/%2.mp3").arg(i % 3).arg(i)), QStringLiteral("Mp3 %1").arg(i),
                        QStringLiteral("A")));
        }
        const QStringList order = storeOrder(tree());
        scan(tree());
        const platform::RecordSet rows = Db().query(QStringLiteral(
            "SELECT F.Path, T.Name FROM Files F JOIN Titel T ON T.Title_id = F.Title_id ORDER BY F.File_id"));
        QCOMPARE(rows.RecordCount(), 50);
        for (int i = 0; i < 50; ++i) {
            const QString path = rows.value(i, 0).toString();
            QCOMPARE(path, order.at(i));
            const QString kind = path.endsWith(QLatin1String(".ogg")) ? QStringLiteral("Ogg ") : QStringLiteral("Mp3 ");
            QCOMPARE(rows.value(i, 1).toString(), kind + QFileInfo(path).completeBaseName());
        }
    }

    // A cancel while ogg groups are described ends their tools: no ogg row, nothing hangs.
    void cancelWithOggGroupsUnderWay()
    {
        QDir().mkpath(at(QStringLiteral("a")));
        for (int i = 0; i < 30; ++i)
            QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("a/%1.ogg").arg(i))));
        for (int i = 0; i < 6; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("b/%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        m_host->onCaption = [this](const QString& caption) {
            if (caption == QLatin1String("Vellomar - 92 %"))
                CancelScan(m_host->state);
        };
        scan(tree());
        QVERIFY(m_host->state.ScanCancelled);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path LIKE '%.ogg'")), 0);
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
    }

    void quickScanKeepsIdsAndHits()
    {
        const QString path = at(QStringLiteral("a.mp3"));
        QVERIFY(mp3(m_bodies, path, QStringLiteral("Old"), QStringLiteral("A")));
        scan(tree());
        const qint64 id = Db().query(QStringLiteral("SELECT File_id FROM Files")).value(0, 0).toLongLong();
        Db().execute(QStringLiteral("UPDATE Files SET Hits = 5"));
        QVERIFY(mp3(m_bodies, path, QStringLiteral("New"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("b.mp3")), QStringLiteral("B"), QStringLiteral("A")));

        m_host->options.quick = true;
        scan(tree());
        const auto title = [&] {
            return Db().query(QStringLiteral("SELECT Titel.Name, File_id, Hits FROM Files JOIN Titel USING (Title_id) "
                                             "WHERE Path = ?"), {path});
        };
        QCOMPARE(title().value(0, 0).toString(), QStringLiteral("Old")); // not read again
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 2); // the new file is
        m_host->options.quick = false;
        scan(tree());
        QCOMPARE(title().value(0, 0).toString(), QStringLiteral("New"));
        QCOMPARE(title().value(0, 1).toLongLong(), id);
        QCOMPARE(title().value(0, 2).toInt(), 5);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 2);
    }

    // A quick rescan of many stored files beside other files: the stored ones are counted and
    // passed over without a line, the bar still ends full, and the lines of what it does log
    // (an entry left out, a new file) come in walk order.
    void quickScanPassesStoredFilesInWalkOrder()
    {
        constexpr int kStored = 300; // more than one run of passed files
        for (int i = 0; i < kStored; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i, 3, 10, QLatin1Char('0'))), QStringLiteral("Old"),
                        QStringLiteral("A")));
        QFile notes(at(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        scan(tree());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), kStored);
        QVERIFY(mp3(m_bodies, at(QStringLiteral("007.mp3")), QStringLiteral("New"), QStringLiteral("A")));
        QVERIFY(QDir(tree()).mkdir(QStringLiteral("sub")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("sub/new.mp3")), QStringLiteral("Neu"), QStringLiteral("A")));
        QVERIFY(QFile::link(at(QStringLiteral("missing.mp3")), at(QStringLiteral("dangling.mp3"))));

        G().ScanLog = true;
        m_host->options.quick = true;
        m_host->captions.clear();
        m_host->barValues.clear();
        scan(tree());
        QCOMPARE(m_host->state.ScanFileCount, double(kStored + 2));
        QCOMPARE(m_host->state.ScanFilesDone, kStored + 2);
        QCOMPARE(m_host->captions.filter(QStringLiteral("Vellomar - 100 %")).size(), 1);
        QVERIFY(m_host->barValues.contains(100));
        QVERIFY(!m_host->barValues.contains(101));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), kStored + 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Titel USING (Title_id) WHERE Titel.Name = 'Old'")),
                 kStored);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Titel USING (Title_id) WHERE Path = ? "
                                      "AND Titel.Name = 'Neu'"), {at(QStringLiteral("sub/new.mp3"))}),
                 1);

        // The top folder's entry left out is met before the sub-folder's new file.
        QStringList lines = scanLogWindow(m_host->state)->lines();
        QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("Starting scan..."), QString()}));
        lines = lines.mid(2);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(0).contains(QStringLiteral(" - Übersprungen... ") + at(QStringLiteral("dangling.mp3"))),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QStringLiteral(" - Saved... ") + at(QStringLiteral("sub/new.mp3"))),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QString());
        QVERIFY2(lines.at(3).contains(QStringLiteral("defekte Verknüpfung, ihr Ziel fehlt: 1")), qPrintable(lines.at(3)));
    }

    // A quick scan stores the new ogg files after the walk's and leaves the stored ones alone,
    // whether the walk stored a new file before them or none.
    void quickScanStoresNewOggFilesOnly_data()
    {
        QTest::addColumn<bool>("newMp3");
        QTest::newRow("the walk stores nothing") << false;
        QTest::newRow("the walk stores a file") << true;
    }
    void quickScanStoresNewOggFilesOnly()
    {
        QFETCH(bool, newMp3);
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("old.ogg"))));
        scan(tree());
        Db().execute(QStringLiteral("UPDATE Files SET Hits = 7"));
        const auto byId = [] {
            QStringList names;
            for (const auto& row : Db().query(QStringLiteral("SELECT Name FROM Files ORDER BY File_id")))
                names << row.at(0).toString();
            return names;
        };
        QCOMPARE(byId(), (QStringList{"a.mp3", "old.ogg"}));
        const qint64 artists = count(QStringLiteral("SELECT count(*) FROM Interpret"));

        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("new.ogg"))));
        if (newMp3)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("b.mp3")), QStringLiteral("B"), QStringLiteral("A")));
        m_host->options.quick = true;
        scan(tree());
        const QStringList expected = newMp3 ? QStringList{"a.mp3", "old.ogg", "b.mp3", "new.ogg"}
                                            : QStringList{"a.mp3", "old.ogg", "new.ogg"};
        QCOMPARE(byId(), expected); // the ogg file after the walk's
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Hits = 7")), 2); // rows kept
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Interpret")), artists); // found, not added again
    }

    void scanLogLinesAndTotals()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        G().ScanLog = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("b.mp3")), QStringLiteral("B"), QStringLiteral("A")));
        scan(tree());
        frmScanLog* log = scanLogWindow(m_host->state);
        QVERIFY(log);
        QVERIFY(log->isVisible());
        QCOMPARE(log->windowTitle(), QStringLiteral("Scan Log"));
        const QStringList lines = log->lines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("Starting scan..."));
        QCOMPARE(lines.at(1), QString());
        const QRegularExpression saved(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - Saved\\.\\.\\. (.*)$"));
        QStringList paths;
        for (int i = 2; i < 4; ++i) {
            const auto m = saved.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            paths << m.captured(1);
        }
        paths.sort();
        QCOMPARE(paths, (QStringList{at(QStringLiteral("a.mp3")), at(QStringLiteral("b.mp3"))}));
        QCOMPARE(log->lblFileCount->text(), QStringLiteral("2"));
        const double mb = std::nearbyint(2.0 * m_bodies.mp3.size() / 1048576.0 * 100) / 100; // near enough: tags are small
        QVERIFY2(qAbs(QLocale().toDouble(log->lblMB->text()) - mb) <= 0.011, qPrintable(log->lblMB->text()));
        QCOMPARE(log->lblPlaytime->text(), QStringLiteral("0")); // two files of 3 s
        QCOMPARE(log->lstLog->currentIndex().row(), 3);
        QVERIFY(log->cmdClose->isEnabled());
        log->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/scanlog.png"));

        // A second scan into the open window: its own opening lines, fresh totals.
        scan(tree());
        QCOMPARE(scanLogWindow(m_host->state), log);
        QCOMPARE(log->lines().size(), 8);
        QCOMPARE(log->lines().at(4), QStringLiteral("Starting scan..."));
        QCOMPARE(log->lblFileCount->text(), QStringLiteral("2"));
        QLocale::setDefault(QLocale::c());
    }

    // Many lines, non-ASCII ones and one longer than the log's storage blocks come back exactly,
    // reach the view together when the window gets to them, and the last one is selected.
    void scanLogKeepsEveryLineExactly()
    {
        OpenScanLog(m_host->state, nullptr);
        frmScanLog* log = scanLogWindow(m_host->state);
        QVERIFY(log);
        QStringList expected{QStringLiteral("Starting scan..."), QString()};
        const QString name = QStringLiteral("Motörhead/Größe – 坂本龍一/Кино 🎵 ");
        for (int i = 0; i < 3000; ++i)
            expected << name.repeated(3) + QString::number(i);
        // Neighbours that differ in the middle of a character's bytes, and a line that is the start of the one before.
        expected << QStringLiteral("Größe ä") << QStringLiteral("Größe ö") << QStringLiteral("Größe");
        expected << QString(300 * 1024, QChar(0x00E4)) << QString() << QStringLiteral("zuletzt");
        for (qsizetype i = 2; i < expected.size(); ++i)
            AddScanLogLine(m_host->state, expected.at(i));
        QCOMPARE(log->lines(), expected);
        QAbstractItemModel* model = log->lstLog->model();
        QCOMPARE(model->rowCount(), 0);

        EnableScanLogClose(m_host->state); // the end of a scan shows what is pending
        QCOMPARE(model->rowCount(), int(expected.size()));
        for (int row = 0; row < model->rowCount(); ++row)
            QCOMPARE(model->index(row, 0).data().toString(), expected.at(row));
        QCOMPARE(log->lstLog->currentIndex().row(), int(expected.size()) - 1);
        QVERIFY(log->cmdClose->isEnabled());
        QTest::mouseClick(log->cmdClose, Qt::LeftButton);
        QTRY_VERIFY(!scanLogWindow(m_host->state));
    }

    void standardScanPath()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        writeSetting(Setting::ScanpathValue, QStringLiteral("1"));
        writeSetting(Setting::Scanpath, tree());
        runScanCommand(*m_host);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("folder")), 0);
        QCOMPARE(storedNames(), QStringList{"a.mp3"});

        writeSetting(Setting::Scanpath, QString());
        m_host->controlStates.clear();
        runScanCommand(*m_host);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("folder")), 0);
        QVERIFY(m_host->controlStates.isEmpty());

        writeSetting(Setting::Scanpath, at(QStringLiteral("gone")));
        runScanCommand(*m_host);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 1);
        // In the user's language, naming the folder and the way to another one.
        QCOMPARE((*m_dialogs)->last("message")->message.title, QStringLiteral("Ordner nicht gefunden"));
        QCOMPARE((*m_dialogs)->last("message")->message.text,
                 QStringLiteral("Der Ordner zum Scannen wurde nicht gefunden:\r\n") + at(QStringLiteral("gone"))
                     + QStringLiteral("\r\n\r\nWählen Sie einen anderen Ordner unter Optionen - Standard Scanpfad..."));
        QCOMPARE((*m_dialogs)->last("message")->message.icon, platform::MsgIcon::Exclamation);
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("Vellomar - letzter scan: ") + readSetting(Setting::LastScan));

        writeSetting(Setting::Language, QStringLiteral("ENG"));
        runScanCommand(*m_host);
        QCOMPARE((*m_dialogs)->last("message")->message.title, QStringLiteral("Folder not found"));
        QCOMPARE((*m_dialogs)->last("message")->message.text,
                 QStringLiteral("The folder to scan was not found:\r\n") + at(QStringLiteral("gone"))
                     + QStringLiteral("\r\n\r\nChoose another folder under Options - Default scan folder..."));
    }

    void cancelledDialogChangesNothing()
    {
        m_host->panels.value(QStringLiteral("Titles"))->setText(QStringLiteral("12 Titel"));
        m_host->state.ScanLogFileCount = 9;
        (*m_dialogs)->textAnswers.push_back(std::nullopt);
        runScanCommand(*m_host);
        QCOMPARE(m_host->panel("Titles"), QString());
        QCOMPARE(m_host->state.ScanLogFileCount, 0.0);
        QVERIFY(m_host->controlStates.isEmpty());
        QVERIFY(m_host->calls.isEmpty());
        QCOMPARE(readSetting(Setting::LastScan), QStringLiteral("-"));
    }

    void emptyTreeEndsWithoutWalking()
    {
        QDir().mkpath(at(QStringLiteral("empty/deeper")));
        scan(tree());
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
        QVERIFY(m_host->calls.isEmpty());
        QCOMPARE(readSetting(Setting::LastScan), QStringLiteral("-"));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("Vellomar - letzter scan: -"));
    }

    // Each window's scans keep their own state: a running scan, its cancel and its log totals
    // belong to the window that runs it.
    void twoWindowsKeepTheirOwnScanState()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("more/4.mp3")), QStringLiteral("T4"), QStringLiteral("A")));
        G().ScanLog = true;
        auto other = std::make_unique<RecordingHost>();
        other->state.ScanLogFileCount = 7;
        bool busyHere = false;
        bool busyThere = true;
        m_host->onCaption = [&](const QString& caption) {
            if (caption != QLatin1String("Vellomar - 25 %"))
                return;
            busyHere = m_host->state.busy();
            busyThere = other->state.busy();
            CancelScan(other->state); // the other window's cancel
        };
        scan(tree());
        QVERIFY(busyHere);
        QVERIFY(!busyThere);
        QVERIFY(!m_host->state.ScanCancelled);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 4);
        QCOMPARE(m_host->state.ScanLogFileCount, 4.0);
        QCOMPARE(other->state.ScanLogFileCount, 7.0);

        m_host->onCaption = {};
        (*m_dialogs)->textAnswers.push_back(at(QStringLiteral("more")));
        runScanCommand(*other);
        QVERIFY(!other->state.ScanCancelled); // cleared by its own start
        QCOMPARE(other->state.ScanLogFileCount, 1.0);
        QCOMPARE(m_host->state.ScanLogFileCount, 4.0);
        QVERIFY(!other->state.busy());

        // Each window's scans log into its own window, which it owns.
        frmScanLog* here = scanLogWindow(m_host->state);
        frmScanLog* there = scanLogWindow(other->state);
        QVERIFY(here && there && here != there);
        QCOMPARE(here->parentWidget(), m_host.get());
        QCOMPARE(there->parentWidget(), other.get());
        const QString fourth = QStringLiteral(" - Saved... ") + at(QStringLiteral("more/4.mp3"));
        auto linesEnding = [](const frmScanLog* log, const QString& end) {
            int n = 0;
            for (const QString& line : log->lines())
                n += line.endsWith(end) ? 1 : 0;
            return n;
        };
        QCOMPARE(linesEnding(here, fourth), 1);
        QCOMPARE(linesEnding(there, fourth), 1);
        QCOMPARE(here->lines().filter(QStringLiteral("Starting scan...")).size(), 1);
        // A window's log goes with the window.
        const QPointer<frmScanLog> gone(there);
        other.reset();
        QVERIFY(!gone);
        QCOMPARE(scanLogWindow(m_host->state), here);
        // One opened without an owner window goes with its state.
        QPointer<frmScanLog> unowned;
        {
            ScanState alone;
            OpenScanLog(alone, nullptr);
            unowned = scanLogWindow(alone);
            QVERIFY(unowned);
        }
        QVERIFY(!unowned);
    }

    void cancelDuringTheWalkStillFinishes()
    {
        for (int i = 1; i <= 6; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        m_host->onCaption = [this](const QString& caption) {
            if (caption == QLatin1String("Vellomar - 33 %"))
                CancelScan(m_host->state);
        };
        scan(tree());
        // The click is seen once the second file's progress shows: while the third file is still
        // being read (it is left out), or after its store. Nothing after it is stored.
        QStringList stored;
        for (const auto& row : Db().query(QStringLiteral("SELECT Path FROM Files ORDER BY File_id")))
            stored << row.at(0).toString();
        QVERIFY2(stored.size() == 2 || stored.size() == 3, qPrintable(stored.join(QLatin1Char(' '))));
        QCOMPARE(stored, storeOrder(tree()).mid(0, stored.size()));
        QCOMPARE(readSetting(Setting::LastScan), shortDateToday());
        QVERIFY(m_host->calls.contains(QStringLiteral("LoadDatabase()")));
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
    }

    // Every kind of bad input in one tree: the scan ends normally, stores every good file and
    // names what it left out in the log.
    void badInputIsSkippedAndTheScanGoesOn()
    {
        G().ScanLog = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("good1.mp3")), QStringLiteral("G1"), QStringLiteral("A")));
        QVERIFY(writeAll(at(QStringLiteral("good2.wav")), m_bodies.wav));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("sub/good3.mp3")), QStringLiteral("G3"), QStringLiteral("A")));
        QVERIFY(writeAll(at(QStringLiteral("zero.mp3")), QByteArray()));
        QVERIFY(writeAll(at(QStringLiteral("truncated.mp3")),
                         tagbytes::id3v2(QStringLiteral("Kurz"), QStringLiteral("A"), {}) + m_bodies.mp3.left(700)));
        QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("fifo.mp3"))).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), at(QStringLiteral("device.mp3"))));
        QVERIFY(QFile::link(at(QStringLiteral("self.mp3")), at(QStringLiteral("self.mp3"))));
        QVERIFY(QFile::link(at(QStringLiteral("missing.mp3")), at(QStringLiteral("dangling.mp3"))));
        QVERIFY(QFile::link(tree(), at(QStringLiteral("sub/back"))));
        const QByteArray badName = QFile::encodeName(tree()) + "/bad\xff\xfename.mp3";
        {
            QFile raw;
            const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, m_bodies.mp3.constData(), size_t(m_bodies.mp3.size())) > 0);
            ::close(fd);
        }
        QVERIFY(mp3(m_bodies, at(QStringLiteral("locked/inside.mp3")), QStringLiteral("L"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("private.mp3")), QStringLiteral("P"), QStringLiteral("A")));
        QFile::setPermissions(at(QStringLiteral("private.mp3")), {});
        QFile::setPermissions(at(QStringLiteral("locked")), {});
        const bool root = ::geteuid() == 0; // permissions do not stop root

        scan(tree());
        QFile::setPermissions(at(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QStringList expected{"good1.mp3", "good2.wav", "good3.mp3", "truncated.mp3", "zero.mp3"};
        if (root)
            expected << "inside.mp3" << "private.mp3";
        expected.sort();
        QStringList names = storedNames();
        names.sort();
        QCOMPARE(names, expected);
        QCOMPARE(count(QStringLiteral("SELECT SizeInBytes FROM Files WHERE Name = 'zero.mp3'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files JOIN Titel USING (Title_id) WHERE Titel.Name = 'Kurz'")), 1);
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);

        const QStringList lines = scanLogWindow(m_host->state)->lines();
        auto logged = [&](const QString& name, const QString& reason) {
            for (const QString& l : lines)
                if (l.contains(QStringLiteral(" - Übersprungen... ")) && l.contains(name) && l.endsWith(QLatin1Char('(') + reason + QLatin1Char(')')))
                    return true;
            return false;
        };
        QVERIFY(logged(QStringLiteral("fifo.mp3"), QStringLiteral("keine normale Datei")));
        QVERIFY(logged(QStringLiteral("device.mp3"), QStringLiteral("keine normale Datei")));
        QVERIFY(logged(QStringLiteral("self.mp3"), QStringLiteral("Schleife symbolischer Verknüpfungen")));
        QVERIFY(logged(QStringLiteral("sub/back"), QStringLiteral("Schleife symbolischer Verknüpfungen")));
        QVERIFY(logged(QStringLiteral("dangling.mp3"), QStringLiteral("defekte Verknüpfung, ihr Ziel fehlt")));
        // The bytes that are no UTF-8 are shown as such, so the user can find the file.
        QVERIFY(logged(QStringLiteral("/bad\\xFF\\xFEname.mp3"), QStringLiteral("Name ist kein gültiges UTF-8")));
        if (!root) {
            QVERIFY(logged(QStringLiteral("private.mp3"), QStringLiteral("nicht lesbar")));
            QVERIFY(logged(QStringLiteral("locked"), QStringLiteral("nicht lesbar")));
        }
        QVERIFY2(lines.last().startsWith(QStringLiteral("Übersprungen: ")), qPrintable(lines.last()));
        QVERIFY(lines.last().contains(QStringLiteral("keine normale Datei: 2")));
        QVERIFY(lines.last().contains(QStringLiteral("Name ist kein gültiges UTF-8: 1")));
        QVERIFY(lines.last().contains(QStringLiteral("defekte Verknüpfung, ihr Ziel fehlt: 1")));
    }

    // A file or folder reached a second time, through a link or a second hard link, is stored
    // once and under its real path; a link into the kernel's own file systems is not followed.
    void linksStoreEachFileOnceUnderItsRealPath()
    {
        G().ScanLog = true;
        QTemporaryDir outside(QDir::homePath() + QStringLiteral("/outsideXXXXXX"));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("real.mp3")), QStringLiteral("Real"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("sub/inner.mp3")), QStringLiteral("Inner"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, outside.path() + QStringLiteral("/far.mp3"), QStringLiteral("Far"), QStringLiteral("A")));
        QVERIFY(QFile::link(QStringLiteral("/proc/self"), at(QStringLiteral("self"))));
        QVERIFY(QFile::link(at(QStringLiteral("real.mp3")), at(QStringLiteral("again.mp3"))));
        QVERIFY(QFile::link(at(QStringLiteral("sub")), at(QStringLiteral("also"))));
        QVERIFY(QFile::link(outside.path(), at(QStringLiteral("elsewhere"))));
        QCOMPARE(::link(QFile::encodeName(at(QStringLiteral("real.mp3"))).constData(),
                        QFile::encodeName(at(QStringLiteral("sub/hard.mp3"))).constData()),
                 0);

        scan(tree());

        const QString real = QFileInfo(tree()).canonicalFilePath();
        QStringList paths;
        for (const auto& row : Db().query(QStringLiteral("SELECT Path, Name FROM Files ORDER BY Path"))) {
            paths << row.at(0).toString();
            QCOMPARE(row.at(1).toString(), row.at(0).toString().section(QLatin1Char('/'), -1));
        }
        QStringList expected{real + QStringLiteral("/real.mp3"), real + QStringLiteral("/sub/inner.mp3"),
                             QFileInfo(outside.path()).canonicalFilePath() + QStringLiteral("/far.mp3")};
        expected.sort();
        QCOMPARE(paths, expected);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files WHERE Path LIKE '/proc/%'")), 0);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);
        QCOMPARE(m_host->captions.filter(QStringLiteral("Vellomar - 100 %")).size(), 1);
        const QStringList lines = scanLogWindow(m_host->state)->lines();
        QCOMPARE(lines.filter(at(QStringLiteral("self (virtuelles Dateisystem des Systems, nicht durchsucht)"))).size(), 1);
        QCOMPARE(lines.filter(real + QStringLiteral("/sub/hard.mp3 (bereits unter einem anderen Pfad erfasst)")).size(), 1);
        // A link to a folder of the tree is left to the walk of that folder.
        QCOMPARE(lines.filter(at(QStringLiteral("also (bereits unter einem anderen Pfad erfasst)"))).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral(" - Saved... ")).size(), 3);
    }

    // A folder on a kernel file system met inside the tree (as /proc or /sys are inside "/") is
    // left out with a line in the log.
    void aFolderOnAKernelFileSystemIsNotWalked()
    {
        G().ScanLog = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("music/a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("kernel/b.mp3")), QStringLiteral("B"), QStringLiteral("A")));
        mountKernelFileSystemAt(at(QStringLiteral("kernel")));
        scan(tree());
        setMountTableReader({});
        QCOMPARE(storedNames(), QStringList{"a.mp3"});
        QCOMPARE(scanLogWindow(m_host->state)->lines().filter(QStringLiteral("(virtuelles Dateisystem des Systems, nicht durchsucht)")).size(), 1);
    }

    // Without the scan log, files found that could not be stored are told in a box at the end,
    // counted by reason as the log's last line counts them. What is left out on purpose (a
    // kernel file system, a file stored already under another path) is not counted.
    void filesLeftOutAreToldWithoutTheLog()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("good.mp3")), QStringLiteral("G"), QStringLiteral("A")));
        QCOMPARE(::link(QFile::encodeName(at(QStringLiteral("good.mp3"))).constData(),
                        QFile::encodeName(at(QStringLiteral("hard.mp3"))).constData()),
                 0);
        QVERIFY(mp3(m_bodies, at(QStringLiteral("kernel/b.mp3")), QStringLiteral("B"), QStringLiteral("A")));
        mountKernelFileSystemAt(at(QStringLiteral("kernel")));
        scan(tree());
        QCOMPARE(storedNames().size(), 1);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);

        QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("fifo.mp3"))).constData(), 0644), 0);
        QVERIFY(QFile::link(at(QStringLiteral("missing.mp3")), at(QStringLiteral("dangling.mp3"))));
        const bool root = ::geteuid() == 0; // permissions do not stop root
        if (!root) {
            QVERIFY(mp3(m_bodies, at(QStringLiteral("private.mp3")), QStringLiteral("P"), QStringLiteral("A")));
            QFile::setPermissions(at(QStringLiteral("private.mp3")), {});
        }
        scan(tree());
        QCOMPARE(storedNames().size(), 1);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& told = (*m_dialogs)->last(QStringLiteral("message"))->message;
        const QString reasons = root ? QStringLiteral("Übersprungen: 2 (keine normale Datei: 1, ")
                                     : QStringLiteral("Übersprungen: 3 (nicht lesbar: 1, keine normale Datei: 1, ");
        QCOMPARE(told.text, QStringLiteral("Nicht alle gefundenen Dateien konnten gespeichert werden.\r\n") + reasons
                                + QStringLiteral("defekte Verknüpfung, ihr Ziel fehlt: 1)"));
        QCOMPARE(told.icon, platform::MsgIcon::Information);
        QCOMPARE(told.title, captions::windowTitle());
        QCOMPARE(m_host->controlStates.last(), 0); // the window was back before the box

        // With the log, the log's last line counts every file left out, and no box is shown.
        G().ScanLog = true;
        scan(tree());
        setMountTableReader({});
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 1);
        const QString last = scanLogWindow(m_host->state)->lines().last();
        QVERIFY2(last.startsWith(root ? QStringLiteral("Übersprungen: 4 (") : QStringLiteral("Übersprungen: 5 (")),
                 qPrintable(last));
    }

    // Paths longer than the system opens: the file and the folder are named in the log.
    void pathsTooLongAreNamedInTheLog()
    {
        G().ScanLog = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("short.mp3")), QStringLiteral("S"), QStringLiteral("A")));
        // Made one folder inside the other: no path this long can be given at once.
        const QByteArray part(200, 'd');
        QByteArray native = QFile::encodeName(QFileInfo(tree()).canonicalFilePath());
        int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        while (native.size() + 1 + part.size() < 4095 - 20) {
            QCOMPARE(::mkdirat(fd, part.constData(), 0755), 0);
            const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
            native += '/' + part;
        }
        const qsizetype room = 4095 - native.size(); // 21 to 220 bytes
        const QByteArray fileName = QByteArray(room, 'f') + ".mp3";
        const QByteArray folderName(room, 'e');
        const int file = ::openat(fd, fileName.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(file >= 0);
        QVERIFY(::write(file, m_bodies.mp3.constData(), size_t(m_bodies.mp3.size())) > 0);
        ::close(file);
        QCOMPARE(::mkdirat(fd, folderName.constData(), 0755), 0);
        ::close(fd);

        scan(tree());
        testsupport::run(QStringLiteral("rm"), {QStringLiteral("-rf"), at(QString::fromLatin1(part))});

        QCOMPARE(storedNames(), QStringList{"short.mp3"});
        const QStringList tooLong = scanLogWindow(m_host->state)->lines().filter(QStringLiteral("(Pfad zu lang (mehr als 4095 Bytes))"));
        QCOMPARE(tooLong.size(), 2);
        QVERIFY(tooLong.filter(QString::fromLatin1(fileName)).size() == 1);
        QVERIFY(tooLong.filter(QString::fromLatin1(folderName) + QStringLiteral(" (")).size() == 1);
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);
    }

    // A link to a sibling folder names the same files a second time: each folder is walked once.
    void aFolderReachedTwiceIsWalkedOnce()
    {
        G().ScanLog = true;
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("real/%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        QVERIFY(QFile::link(at(QStringLiteral("real")), at(QStringLiteral("also"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("nested"))));
        QVERIFY(QFile::link(at(QStringLiteral("real")), at(QStringLiteral("nested/again"))));
        scan(tree());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 3);
        QCOMPARE(storedNames(), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);
        // The bar counts each file once, so it ends at 100 and not before.
        QCOMPARE(m_host->captions.filter(QStringLiteral("Vellomar - 100 %")).size(), 1);
        const QStringList skipped =
            scanLogWindow(m_host->state)->lines().filter(QStringLiteral("(bereits unter einem anderen Pfad erfasst)"));
        QCOMPARE(skipped.size(), 2);
    }

    // A database that refuses writes: the message says so in plain words, and the list shows
    // what the store holds again.
    void aFailedStoreIsExplainedAndTheListReloaded()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        Db().execute(QStringLiteral("PRAGMA query_only = 1"));
        scan(tree());
        Db().execute(QStringLiteral("PRAGMA query_only = 0"));
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 1);
        const auto* m = (*m_dialogs)->last(QStringLiteral("message"));
        QCOMPARE(m->message.text, QStringLiteral("Die Datenbank ist schreibgeschützt, es kann nichts gespeichert werden: ")
                                      + QDir::homePath() + QStringLiteral("/scan.mdb!"));
        QVERIFY(!m->message.text.contains(QStringLiteral("Unable to fetch row")));
        QCOMPARE(m_host->calls.filter(QStringLiteral("emptyFileList")).size(), 1);
        QCOMPARE(m_host->calls.last(), QStringLiteral("LoadDatabase()"));
        QCOMPARE(m_host->controlStates, (QList<int>{1, 0}));
    }

    // Files are read ahead in worker threads: every row still gets its own file's tags and size,
    // and the ids follow the order in which the scan log names the stored files.
    void manyFilesKeepTheirOwnTagsInWalkOrder()
    {
        G().ScanLog = true;
        for (int i = 0; i < 400; ++i) {
            const QString path = at(QStringLiteral("Folder %1/%2.mp3").arg(i % 8).arg(i));
            QVERIFY(writeAll(path, tagbytes::id3v2(QStringLiteral("Lied %1").arg(i), QStringLiteral("A"), {}) +
                                       m_bodies.mp3 + QByteArray(i, 'x')));
        }
        scan(tree());
        QStringList logged;
        for (const QString& l : scanLogWindow(m_host->state)->lines())
            if (l.contains(QLatin1String(" - Saved... ")))
                logged << l.section(QStringLiteral(" - Saved... "), 1);
        QCOMPARE(logged.size(), 400);
        QStringList byId;
        for (const auto& row : Db().query(QStringLiteral("SELECT F.Path, T.Name, F.SizeInBytes FROM Files F "
                                                         "JOIN Titel T ON T.Title_id = F.Title_id ORDER BY F.File_id"))) {
            const QString path = row.at(0).toString();
            byId << path;
            QCOMPARE(row.at(1).toString(), QStringLiteral("Lied ") + QFileInfo(path).completeBaseName());
            QCOMPARE(row.at(2).toLongLong(), QFileInfo(path).size());
        }
        QCOMPARE(byId, logged);
    }

    // The files go away once the first one's progress shows, while the second one is on its way
    // to the store: those two are stored or, gone at their turn, left out; every later one is left
    // out as gone. A file left out has no row.
    void fileDeletedDuringTheScan()
    {
        G().ScanLog = true;
        for (int i = 1; i <= 5; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        const QStringList order = storeOrder(tree());
        bool deleted = false;
        m_host->onCaption = [&](const QString& caption) {
            if (deleted || !caption.endsWith(QLatin1String(" %")))
                return;
            deleted = true;
            for (int i = 1; i <= 5; ++i)
                QVERIFY(QFile::remove(at(QStringLiteral("%1.mp3").arg(i))));
        };
        scan(tree());
        QVERIFY(deleted);
        QStringList rows;
        for (const auto& row : Db().query(QStringLiteral("SELECT Path FROM Files")))
            rows << row.at(0).toString();
        for (const QString& row : rows)
            QVERIFY2(order.mid(0, 2).contains(row), qPrintable(rows.join(QLatin1Char(' '))));
        QStringList vanished;
        for (const QString& l : scanLogWindow(m_host->state)->lines())
            if (l.endsWith(QStringLiteral("(während des Scans entfernt)")))
                vanished << l;
        QCOMPARE(vanished.size(), 5 - int(rows.size()));
        for (const QString& row : rows)
            QVERIFY(vanished.filter(row).isEmpty());
        QCOMPARE((*m_dialogs)->countOf(QStringLiteral("message")), 0);
    }

    void loadOverSearchLeavesTheListAlone()
    {
        G().LoadOverSearch = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        scan(tree());
        QCOMPARE(m_host->calls, (QStringList{"emptyFileList", "FillDriveCombo", "FillAlbumCombo"}));
    }

    // The rows of a scan, ids in the order of the walk (a folder's files, then its sub-folders;
    // the ogg files after all others), hold what the files say; a full rescan keeps them all.
    void rowsInWalkOrderWithTheirValues()
    {
        struct Expected {
            QString title, artist, album;
            int quality = 0, genre = 255, length = 3;
        };
        QMap<QString, Expected> expected;
        const QString noAlbum = QStringLiteral("Kein Album...");
        QVERIFY(mp3(m_bodies, at(QStringLiteral("b.mp3")), QStringLiteral("Bee"), QStringLiteral("Band B"),
                    QStringLiteral("Alb")));
        expected.insert(QStringLiteral("b.mp3"), {QStringLiteral("Bee"), QStringLiteral("Band B"), QStringLiteral("Alb"), 128});
        QVERIFY(writeAll(at(QStringLiteral("a.wav")), m_bodies.wav));
        expected.insert(QStringLiteral("a.wav"), {QStringLiteral("a"), QStringLiteral("Unbekannt"), noAlbum, 16});
        QVERIFY(mp3v1(m_bodies, at(QStringLiteral("c.mp3")), QStringLiteral("Cee"), QStringLiteral("Band C"),
                      QStringLiteral("AlbC"), 17));
        expected.insert(QStringLiteral("c.mp3"), {QStringLiteral("Cee"), QStringLiteral("Band C"), QStringLiteral("AlbC"), 128, 17});
        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("x.ogg"))));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("s1/d.mp3")), QStringLiteral("Dee"), QStringLiteral("Band D")));
        expected.insert(QStringLiteral("d.mp3"), {QStringLiteral("Dee"), QStringLiteral("Band D"), noAlbum, 128});
        QVERIFY(mp3(m_bodies, at(QStringLiteral("s2/Band E - Eee.mp3")), {}, {}));
        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("s2/y.ogg"))));
        expected.insert(QStringLiteral("Band E - Eee.mp3"), {QStringLiteral("Eee"), QStringLiteral("Band E"), noAlbum, 128});

        const QStringList order = storeOrder(tree());

        const QString dump = QStringLiteral(
            "SELECT Files.File_id, Files.Path, Titel.Name, Interpret.Interpret, Albums.Name, Quality.Quality, "
            "Files.Genre_id, Files.Length, Files.SizeInBytes FROM Files JOIN Titel USING (Title_id) "
            "JOIN Interpret USING (Inter_id) JOIN Albums USING (Album_id) JOIN Quality USING (Quality_id) "
            "ORDER BY Files.File_id");
        scan(tree());
        const platform::RecordSet rows = Db().query(dump);
        QCOMPARE(rows.RecordCount(), int(order.size()));
        for (int i = 0; i < int(order.size()); ++i) {
            const QString path = rows.value(i, 1).toString();
            QCOMPARE(path, order.at(i));
            QCOMPARE(rows.value(i, 0).toLongLong(), qint64(i + 1));
            const QString name = QFileInfo(path).fileName();
            if (name.endsWith(QLatin1String(".ogg"))) {
                QCOMPARE(rows.value(i, 2).toString(), QStringLiteral("Vorbis"));
                QCOMPARE(rows.value(i, 3).toString(), QStringLiteral("Ogger"));
                continue;
            }
            const Expected e = expected.value(name);
            QCOMPARE(rows.value(i, 8).toLongLong(), QFileInfo(path).size());
            QCOMPARE(rows.value(i, 2).toString(), e.title);
            QCOMPARE(rows.value(i, 3).toString(), e.artist);
            QCOMPARE(rows.value(i, 4).toString(), e.album);
            QCOMPARE(rows.value(i, 5).toInt(), e.quality);
            QCOMPARE(rows.value(i, 6).toInt(), e.genre);
            QCOMPARE(rows.value(i, 7).toInt(), e.length);
        }
        const auto lines = [](const platform::RecordSet& rs) {
            QStringList out;
            for (const auto& row : rs) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << v.toString();
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        const QStringList before = lines(rows);
        scan(tree());
        QCOMPARE(lines(Db().query(dump)), before);
    }

    // A window that read a file (its facts by value, its frames in its own tag object) keeps
    // what it read while a drop and a scan store other files.
    void aReaderKeepsItsRecordThroughADropAndAScan()
    {
        const QString held = at(QStringLiteral("held/Gehalten.mp3"));
        QVERIFY(mp3(m_bodies, held, QStringLiteral("Gehaltener Titel"), QStringLiteral("Gehaltene Band"),
                    QStringLiteral("Gehaltenes Album")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("drop/Fremd.mp3")), QStringLiteral("Fremder Titel"),
                    QStringLiteral("Fremde Band"), QStringLiteral("Fremdes Album")));
        QVERIFY(mp3v1(m_bodies, at(QStringLiteral("scan/Anders.mp3")), QStringLiteral("Anderer Titel"),
                      QStringLiteral("Andere Band"), QStringLiteral("Anderes Album"), 17));
        QVERIFY(writeAll(at(QStringLiteral("scan/tone.wav")), m_bodies.wav));

        const std::shared_ptr<brantag::ID3v2> windowTag = createTagObject();
        const FileInfo record = ReadFileInfo(held, windowTag.get(), FileInfoTexts::current());
        QCOMPARE(record.Title, QStringLiteral("Gehaltener Titel"));
        QVERIFY(record.HasID3v2);

        QVERIFY(StoreDroppedFiles({at(QStringLiteral("drop/Fremd.mp3"))}, DropTarget::FileList, m_host->state));
        scan(at(QStringLiteral("scan")));
        QCOMPARE(storedNames(), (QStringList{"Anders.mp3", "Fremd.mp3", "tone.wav"}));

        // Neither the drop nor the scan read the other files through the window's tag object.
        QCOMPARE(QString::fromStdString(windowTag->GetFrameValue(brantag::eTitle)),
                 QStringLiteral("Gehaltener Titel"));
        QCOMPARE(QString::fromStdString(windowTag->GetFrameValue(brantag::eAlbum)),
                 QStringLiteral("Gehaltenes Album"));
    }

private:
    static QString DriveRootForTest(const QString& path);
};

QString ScanRunTest::DriveRootForTest(const QString& path)
{
    const QString root = DriveRoot(path);
    const QString share = UNCPath(root, true);
    return share.isEmpty() ? root : share;
}

VELLOMAR_TEST_MAIN(ScanRunTest)
#include "tst_scanrun.moc"
