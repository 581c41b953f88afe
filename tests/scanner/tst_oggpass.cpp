/*
 * Runs the Ogg pass with the real command-line tools, or with shell scripts around them, and
 * checks the rows that end up in the database. PassRecorder takes the scan's place: it answers the
 * pass's questions about cancelling and quick scanning and keeps its reports for the checks. The
 * scripts note their runs in files under the home folder, from which the helpers work out how the
 * files were grouped. init() gives each test a new database, an empty music folder and no run log,
 * and a recorder must be made after that, since its store is built on the open connection.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QDeadlineTimer>
#include <thread>
#include <functional>

#include "OggPages.h"
#include "ScanFixture.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "store/FileStore.h"
#include "platform/ProcessPool.h"
#include "scanner/OggPass.h"
#include "scanner/ScanRun.h"
#include "scanner/frmScanLog.h"
#include "support/TestSupport.h"

namespace {
// Stands in for the scan: records what the pass reports.
class PassRecorder final : public OggPassHost {
public:
    // The store takes the connection that is open now. A test that opens the database anew must
    // also make a new recorder.
    PassRecorder() : store(Db(), false) { }
    bool quick = false;
    int cancelAfter = -1; // files done after which the cancel button is pressed
    QStringList scanningTexts;
    QList<int> progress;
    // Differs from every real count, so a pass that never calls startProgress can be told from one
    // that announced 0 files.
    int total = -1;
    bool ended = false;
    QStringList stored;
    QStringList skipped;
    // Filled together with skipped, so the same index belongs to the same file.
    QList<SkipReason> reasons;
    QStringList unreadable; // "path: what"
    FileStore store;
    std::function<bool()> cancelWhen; // asked as the scan's cancel flag

    bool scanCancelled() const override
    {
        // Two independent ways to cancel. The first holds once enough files have been reported as
        // done, and stays true from then on; the second is asked only if a test has set it, as
        // calling an empty std::function would throw.
        return (cancelAfter >= 0 && progress.size() >= cancelAfter) || (cancelWhen && cancelWhen());
    }
    bool quickScan() const override { return quick; }
    void setScanningText(const QString& text) override { scanningTexts << text; }
    void startProgress(int t) override { total = t; }
    void showProgress(int done, int t) override
    {
        // On a different total QCOMPARE marks the test as failed and leaves this method, so that
        // step is missing from the list as well.
        QCOMPARE(t, total);
        progress << done;
    }
    void endProgress() override { ended = true; }
    void logStoredFile(const QString& path, qint64, qint64) override { stored << path; }
    void logSkippedFile(const QString& path, SkipReason reason) override
    {
        skipped << path;
        reasons << reason;
    }
    void logUnreadableValue(const QString& path, const QString& what) override
    {
        unreadable << path + QStringLiteral(": ") + what;
    }
    FileStore& fileStore() override { return store; }
};

// An empty text means that makeOgg gives the encoder no option for it, and the file then has no
// such comment at all.
struct Tags {
    QString title, artist, album, genre;
};

// Set as the comment reader, this turns down each file, which forces the pass to fetch the
// comments from the external tool.
std::optional<std::string> refuseEveryFile(const std::string&)
{
    return std::nullopt;
}
} // namespace

class OggPassTest : public QObject {
    Q_OBJECT
    QString m_dir;
    // The sound file and the counting script lie outside m_dir. They are made once and outlast
    // init(), which clears that folder before each test.
    QString m_wav;
    QString m_runLog;
    OggTools m_tools; // the counting wrapper around the information tool

    // Encodes the shared tone into m_dir and returns the full path; an existing file of that name
    // is replaced. A failure ends the whole run through qFatal, because QVERIFY returns without a
    // value and cannot stand in a function that has to return one.
    QString makeOgg(const QString& name, const Tags& tags = {}, int kbps = 160)
    {
        const QString path = QDir(m_dir).filePath(name);
        QStringList args{QStringLiteral("-Q"), QStringLiteral("-b"), QString::number(kbps)};
        if (!tags.title.isEmpty())
            args << QStringLiteral("-t") << tags.title;
        if (!tags.artist.isEmpty())
            args << QStringLiteral("-a") << tags.artist;
        if (!tags.album.isEmpty())
            args << QStringLiteral("-l") << tags.album;
        if (!tags.genre.isEmpty())
            args << QStringLiteral("-G") << tags.genre;
        args << QStringLiteral("-o") << path << m_wav;
        if (testsupport::run(QStringLiteral("oggenc"), args) != 0)
            qFatal("oggenc failed for %s", qPrintable(name));
        return path;
    }
    // Columns by index: 0 title, 1 artist, 2 album, 3 genre number, 4 bitrate, 5 length, 6 size, 7
    // extension id, 8 file name, 9 hits. The joins are inner ones, so a file that lacks one of its
    // lookup rows yields no record, just like a file that was not stored.
    static platform::RecordSet rowOf(const QString& path)
    {
        return Db().query(
            QStringLiteral("Select t.Name, i.Interpret, a.Name, f.Genre_id, q.Quality, f.Length, f.SizeInBytes, "
                           "f.Extension_id, f.Name, f.Hits from Files f join Titel t on t.Title_id = f.Title_id "
                           "join Interpret i on i.Inter_id = f.Inter_id join Albums a on a.Album_id = f.Album_id "
                           "join Quality q on q.Quality_id = f.Quality_id where f.Path = ?"),
            {path});
    }
    // Every stored file with its values, in id order.
    static QStringList storedRows()
    {
        // File_id is among the values, so comparing two such lists also compares the order in
        // which the files were stored. The bar between the values lets a test look for several
        // neighbouring ones in one text.
        QStringList rows;
        for (const auto& row : Db().query(QStringLiteral(
                 "Select f.File_id, f.Path, f.Name, t.Name, i.Interpret, a.Name, f.Genre_id, q.Quality, f.Length, "
                 "f.SizeInBytes, f.Extension_id from Files f join Titel t on t.Title_id = f.Title_id "
                 "join Interpret i on i.Inter_id = f.Inter_id join Albums a on a.Album_id = f.Album_id "
                 "join Quality q on q.Quality_id = f.Quality_id order by f.File_id"))) {
            QStringList values;
            for (const QVariant& v : row)
                values << v.toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // A comment tool that notes each of its runs around the real one.
    static QString countCommentRuns()
    {
        const QString log = QDir::home().filePath(QStringLiteral("commentruns.txt"));
        QFile::remove(log);
        const QString path = QDir::home().filePath(QStringLiteral("vorbiscomment-counting"));
        QFile w(path);
        if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        // The quoted "$@" hands on each argument unchanged, and exec puts the real tool in the
        // shell's place, so its output and exit code reach the pass directly.
        w.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec vorbiscomment \"$@\"\n").arg(log).toUtf8());
        w.close();
        w.setPermissions(w.permissions() | QFile::ExeOwner);
        return path;
    }
    static int commentRuns()
    {
        QFile f(QDir::home().filePath(QStringLiteral("commentruns.txt")));
        // The script writes one line per run. If the log does not exist, no run took place, which
        // counts as 0.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    // A failed check here leaves just this helper; the calling test goes on, although it is marked
    // as failed.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static int fileRows() { return Db().query(QStringLiteral("Select File_id from Files")).RecordCount(); }
    // The number of names in each run of the tool ("--" not counted).
    QList<int> toolRuns() const
    {
        // The scripts log their argument count, and one argument is the "--": ten files are logged
        // as 11 and returned as 10. The piece after the last line break is empty and must be
        // passed over, or it would count as a run of -1 files.
        QList<int> runs;
        QFile f(m_runLog);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    runs << line.toInt() - 1;
        return runs;
    }
    // The files per run, largest first: groups are described side by side, in no fixed order.
    QList<int> toolRunSizes() const
    {
        QList<int> runs = toolRuns();
        std::sort(runs.begin(), runs.end(), std::greater<int>());
        return runs;
    }
    static QStringList pathsInIdOrder()
    {
        QStringList paths;
        for (const auto& row : Db().query(QStringLiteral("SELECT Path FROM Files ORDER BY File_id")))
            paths << row.at(0).toString();
        return paths;
    }
    // Asks the real tool directly, which gives the tests an expected size that has not passed
    // through the code under test.
    static int storedDataLength(const QString& path)
    {
        QString out;
        testsupport::run(QStringLiteral("ogginfo"), {path}, &out);
        const qsizetype at = out.indexOf(QStringLiteral("Total data length: "));
        // "Total data length: " has 19 characters; the number after it ends at the next blank.
        return out.mid(at + 19).section(QLatin1Char(' '), 0, 0).toInt();
    }

    // A stand-in for the information tool: a shell script around the real one.
    QString wrapper(const QString& name, const QString& body)
    {
        // Each script first logs its argument count, so toolRuns() works for it too. The body is
        // added after arg() has run, so percent signs in it stay as they are. The body has to
        // start the real tool itself if the test wants a listing.
        const QString path = QDir::home().filePath(name);
        QFile w(path);
        if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        w.write((QStringLiteral("#!/bin/sh\necho \"$#\" >> '%1'\n").arg(m_runLog) + body).toUtf8());
        w.close();
        // A newly written file has no execute permission, and without it the pass could not start
        // the script.
        w.setPermissions(w.permissions() | QFile::ExeOwner);
        return path;
    }
    // Comments written as the comment tool reads them with escapes ("\\n" a line break).
    void writeComments(const QString& path, const QString& escaped)
    {
        // Real line breaks in the text separate the comments, while an escaped one belongs to a
        // value. The tool's write mode replaces the whole set, so tags given to makeOgg before are
        // gone afterwards.
        const QString list = QDir::home().filePath(QStringLiteral("comments.txt"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(escaped.toUtf8());
        f.close();
        QCOMPARE(testsupport::run(QStringLiteral("vorbiscomment"),
                                  {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("-c"), list, path}),
                 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = QDir::home().filePath(QStringLiteral("ogg"));
        QVERIFY(QDir().mkpath(m_dir));
        m_wav = QDir::home().filePath(QStringLiteral("tone.wav"));
        // Three seconds of a 440 Hz tone in 16-bit stereo. The length of 3 that the tests expect
        // in the database comes from here.
        QCOMPARE(testsupport::run(QStringLiteral("sox"),
                                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                   QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                                   QStringLiteral("signed-integer"), m_wav, QStringLiteral("synth"),
                                   QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("440")}),
                 0);
        // A wrapper around the real tool that notes how many arguments each run got.
        m_runLog = QDir::home().filePath(QStringLiteral("runs.txt"));
        const QString wrapper = QDir::home().filePath(QStringLiteral("ogginfo-counting"));
        QFile w(wrapper);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(QStringLiteral("#!/bin/sh\necho \"$#\" >> '%1'\nexec ogginfo \"$@\"\n").arg(m_runLog).toUtf8());
        w.close();
        w.setPermissions(w.permissions() | QFile::ExeOwner);
        // Only the information tool is replaced; the other settings in m_tools keep their
        // defaults, and tests that need more change a copy.
        m_tools.infoProgram = wrapper;
        // The status texts that the tests compare are the German ones.
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }
    // The run log is removed as well, so that the counts of one test do not carry over into the
    // next.
    void init()
    {
        testsupport::openFreshDatabase(QDir::home().filePath(QStringLiteral("ogg.mdb")));
        QFile::remove(m_runLog);
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    // Runs when the test function's local objects are gone, so no recorder's store outlives the
    // connection it was built on.
    void cleanup() { closeDb(); }

    void readsTagsAndFactsFromTheListing()
    {
        const QString path = makeOgg(QStringLiteral("song.ogg"),
                                     {QStringLiteral("Mein Titel"), QStringLiteral("Die Künstlerin"),
                                      QStringLiteral("Das Album"), QStringLiteral("Rock")});
        PassRecorder host;
        runOggPass({path}, host, m_tools);
        QCOMPARE(host.stored, QStringList{path});
        QVERIFY(host.skipped.isEmpty());
        const platform::RecordSet rs = rowOf(path);
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Mein Titel"));
        QCOMPARE(rs.value(0, 1).toString(), QStringLiteral("Die Künstlerin"));
        QCOMPARE(rs.value(0, 2).toString(), QStringLiteral("Das Album"));
        QCOMPARE(rs.value(0, 3).toInt(), 17);
        // The encoder was asked for 160 kb/s by makeOgg's default, and that nominal value is
        // stored, not the much lower average of a plain tone.
        QCOMPARE(rs.value(0, 4).toInt(), 160);
        QCOMPARE(rs.value(0, 5).toInt(), 3);
        QCOMPARE(rs.value(0, 6).toInt(), storedDataLength(path));
        // storedDataLength gives 0 for a number it cannot read; without this check two zeros would
        // pass as equal.
        QVERIFY(rs.value(0, 6).toInt() > 0);
        QCOMPARE(rs.value(0, 7).toInt(), 3);
        QCOMPARE(rs.value(0, 8).toString(), QStringLiteral("song.ogg"));
        // The first text belongs to reading the files, the second to storing them, and each is
        // shown once even though files are handled in groups.
        QCOMPARE(host.scanningTexts,
                 (QStringList{QStringLiteral("Ogg Dateien werden ausgelesen..."),
                              QStringLiteral("Ogg Dateien werden hinzugefügt...")}));
        QCOMPARE(host.total, 1);
        QCOMPARE(host.progress, QList<int>{1});
        QVERIFY(host.ended);
    }

    // A genre that is not known and a missing one both end as 255, so the number does not tell
    // which of the two it was. makeOgg leaves the option out for the empty row.
    void genreNamesMapToTheirNumbers_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("number");
        QTest::newRow("Rock") << "Rock" << 17;
        QTest::newRow("letter case ignored") << "acid jazz" << 74;
        QTest::newRow("unknown") << "Schlagerpunk" << 255;
        QTest::newRow("none") << "" << 255;
    }
    void genreNamesMapToTheirNumbers()
    {
        QFETCH(QString, genre);
        QFETCH(int, number);
        const QString path = makeOgg(QStringLiteral("g.ogg"), {QStringLiteral("T"), QStringLiteral("A"), {}, genre});
        PassRecorder host;
        runOggPass({path}, host, m_tools);
        QCOMPARE(rowOf(path).value(0, 3).toInt(), number);
    }

    // Files are described in groups of ten, so 25 files make runs of 10, 10 and 5. Progress still
    // moves file by file, from 1 to 25.
    void twentyFiveFilesRunTheToolThreeTimes()
    {
        QStringList files;
        for (int i = 0; i < 25; ++i)
            files << makeOgg(QStringLiteral("Artist %1 - Title %1.ogg").arg(i));
        PassRecorder host;
        runOggPass(files, host, m_tools);
        QCOMPARE(toolRunSizes(), (QList<int>{10, 10, 5}));
        // Groups may finish in a different order, but the reports and the ids must follow the
        // queue.
        QCOMPARE(host.stored, files);
        QCOMPARE(pathsInIdOrder(), files); // ids in the order of the queue
        QCOMPARE(fileRows(), 25);
        QList<int> expected;
        for (int i = 1; i <= 25; ++i)
            expected << i;
        QCOMPARE(host.progress, expected);
        // No tags: artist and title come from the file name.
        const platform::RecordSet rs = rowOf(files.at(7));
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Title 7"));
        QCOMPARE(rs.value(0, 1).toString(), QStringLiteral("Artist 7"));
        QCOMPARE(rs.value(0, 2).toString(), QStringLiteral("Kein Album..."));
    }

    // The tools are started and their ends taken on a thread of the pass's own: while the
    // window's thread is busy (with the walk), group after group is described, more groups than
    // run at once; the files are still stored in queue order.
    void toolsRunOnWhileTheWindowIsBusy()
    {
        const QString first = makeOgg(QStringLiteral("Artist - Title 0.ogg"));
        // Two groups more than there are cores. If a new run could start only with the help of
        // this thread, the last groups would not begin while the loop below sleeps.
        const int groups = platform::ProcessPool::coreCount() + 2;
        QStringList files{first};
        // The number of files is a multiple of ten, so the last group is full too. That matters
        // because all runs are expected before storeAll() is called. Copying one encoded file
        // saves encoding hundreds of them.
        for (int i = 1; i < groups * 10; ++i) {
            const QString path = QDir(m_dir).filePath(QStringLiteral("Artist - Title %1.ogg").arg(i));
            QVERIFY(QFile::copy(first, path));
            files << path;
        }
        PassRecorder host;
        OggPassRun run(host, m_tools);
        for (const QString& path : files)
            run.queue(path);
        // No event is let through here.
        const QDeadlineTimer deadline(30000);
        while (toolRuns().size() < groups && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE(toolRuns().size(), groups);
        // The rows are written on this call; up to here the pass has only been asked to describe
        // the files.
        run.storeAll();
        QCOMPARE(host.stored, files);
        QCOMPARE(pathsInIdOrder(), files);
    }

    // While the walk queues files, a few tools describe at once (the walk's readers need the
    // cores); once the pass stores, a tool runs per core. Each run notes how many runs it sees.
    void fewToolsBesideTheWalkThenOnePerCore()
    {
        const int beside = oggToolsBesideTheWalk();
        QVERIFY(beside >= 2);
        const QString seen = QDir::home().filePath(QStringLiteral("seen.txt"));
        const QString markers = QDir::home().filePath(QStringLiteral("running"));
        QVERIFY(QDir().mkpath(markers));
        OggTools tools = m_tools;
        // Each run leaves a marker named after its process number, writes down how many markers
        // there are, and removes its own after a second. The pause makes runs that are allowed
        // side by side actually meet. The log line of the wrapper comes first, so a run is counted
        // before its marker is gone.
        tools.infoProgram = wrapper(QStringLiteral("ogginfo-seeing"),
                                    QStringLiteral("touch '%1/'$$\nls '%1' | wc -l >> '%2'\nsleep 1\nrm '%1/'$$\n"
                                                   "exec ogginfo \"$@\"\n")
                                        .arg(markers, seen));
        // Gives the highest count noted so far and removes the file, so the next call covers only
        // the runs after this one.
        auto seenAtMost = [&seen] {
            QFile f(seen);
            int most = 0;
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    most = std::max(most, line.trimmed().toInt());
            f.remove();
            return most;
        };
        const QString first = makeOgg(QStringLiteral("Artist - Title 0.ogg"));
        // Makes files with the numbers from "from" on. Number 0 is the encoded original itself and
        // is not copied onto itself.
        auto copies = [&](int from, int count) {
            QStringList files;
            for (int i = from; i < from + count; ++i) {
                const QString path = QDir(m_dir).filePath(QStringLiteral("Artist - Title %1.ogg").arg(i));
                if (i > 0)
                    QFile::copy(first, path);
                files << path;
            }
            return files;
        };

        PassRecorder host;
        OggPassRun run(host, tools);
        // Twice as many full groups as may run at once, so the limit is reached and further groups
        // have to wait for a free place.
        const QStringList walked = copies(0, 2 * beside * 10);
        for (const QString& path : walked)
            run.queue(path);
        const QDeadlineTimer deadline(30000);
        while (toolRuns().size() < 2 * beside && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE(toolRuns().size(), 2 * beside);
        // A marker left from this phase would raise the counts of the next one, so the test waits
        // until the last run has removed its own.
        while (!QDir(markers).isEmpty() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int besideTheWalk = seenAtMost();
        // More than the allowed number would mean that the limit for the time of the walk was not
        // kept.
        QVERIFY2(besideTheWalk >= 1 && besideTheWalk <= beside, qPrintable(QString::number(besideTheWalk)));

        const int cores = platform::ProcessPool::coreCount();
        // One full group for each core, with numbers that go on after the first files, so that
        // none of them is overwritten.
        const QStringList later = copies(int(walked.size()), cores * 10);
        for (const QString& path : later)
            run.queue(path);
        run.storeAll();
        QCOMPARE(host.stored, walked + later);
        // With no more cores than tools beside the walk, the two phases have the same limit or a
        // lower one, and a rise could not be seen.
        if (cores > beside) {
            const int afterTheWalk = seenAtMost();
            // The lower bound shows that the limit was raised, the upper one that it stops at the
            // number of cores.
            QVERIFY2(afterTheWalk > beside && afterTheWalk <= cores, qPrintable(QString::number(afterTheWalk)));
        }
    }

    void quickScanSkipsStoredFiles()
    {
        QStringList files;
        for (int i = 0; i < 15; ++i)
            files << makeOgg(QStringLiteral("q%1.ogg").arg(i), {QStringLiteral("T%1").arg(i), QStringLiteral("A")});
        PassRecorder first;
        runOggPass(files.mid(0, 10), first, m_tools);
        QCOMPARE(toolRuns(), QList<int>{10});
        // Clears the counts of the first pass, so that the next comparison sees only the quick
        // one.
        QFile::remove(m_runLog);

        PassRecorder quick;
        quick.quick = true;
        runOggPass(files, quick, m_tools);
        // The first group is stored already and runs no tool; the second reads its five.
        QCOMPARE(toolRuns(), QList<int>{5});
        // Files passed over by the quick scan are not reported as stored; just the last five are.
        QCOMPARE(quick.stored, files.mid(10));
        QCOMPARE(fileRows(), 15);

        QFile::remove(m_runLog);
        PassRecorder full;
        runOggPass(files, full, m_tools);
        // Without the quick setting all 15 files are read again, in groups of 10 and 5, yet the
        // number of rows stays at 15.
        QCOMPARE(toolRunSizes(), (QList<int>{10, 5}));
        QCOMPARE(fileRows(), 15);
    }

    void storedAgainIsUpdatedNotDuplicated()
    {
        const QString path = makeOgg(QStringLiteral("again.ogg"), {QStringLiteral("Old"), QStringLiteral("A")});
        PassRecorder host;
        runOggPass({path}, host, m_tools);
        // Hits is not something a scan reads from a file. Setting it by hand shows whether the
        // second pass changes the row in place, which keeps the 7, or writes a new one.
        Db().execute(QStringLiteral("Update Files Set Hits = 7 where Path = ?"), {path});
        // Encodes to the same path again, so the second pass meets a known file with another
        // title.
        makeOgg(QStringLiteral("again.ogg"), {QStringLiteral("New"), QStringLiteral("A")});
        PassRecorder again;
        runOggPass({path}, again, m_tools);
        const platform::RecordSet rs = rowOf(path);
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("New"));
        QCOMPARE(rs.value(0, 9).toInt(), 7);
    }

    // Any of the commands in these names would leave a file called "pwned" with a number if a
    // shell ever read the name as code. The checks look for such files.
    void oddNamesAreStoredAndRunNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes and substitutions") << "we\"ird 'x' $(touch pwned1) `touch pwned2`.ogg";
        QTest::newRow("line break") << "first line\nsecond $(touch pwned3).ogg";
        QTest::newRow("redirection and separators") << "a > pwned4 ; touch pwned5 & | b.ogg";
        QTest::newRow("umlauts") << "Größe – Übermaß.ogg";
    }
    void oddNamesAreStoredAndRunNothing()
    {
        QFETCH(QString, name);
        const QString good = makeOgg(QStringLiteral("plain.ogg"), {QStringLiteral("P"), QStringLiteral("A")});
        const QString odd = makeOgg(name, {QStringLiteral("Odd"), QStringLiteral("A")});
        const QString cwd = QDir::currentPath();
        // A touch without a folder would write into the current directory, so it is set to a place
        // that is searched below. It is put back before the first check, as a failed one would
        // leave the function at once.
        QDir::setCurrent(m_dir);
        PassRecorder host;
        runOggPass({good, odd}, host, m_tools);
        QDir::setCurrent(cwd);
        QCOMPARE(host.stored, (QStringList{good, odd}));
        const platform::RecordSet rs = rowOf(odd);
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Odd"));
        // The stored name must equal the given one, line break and quotes included.
        QCOMPARE(rs.value(0, 8).toString(), name);
        for (const QString& where : {m_dir, QDir::homePath(), cwd})
            QVERIFY2(QDir(where).entryList({QStringLiteral("pwned*")}).isEmpty(), qPrintable(where));
    }

    // The path is relative on purpose: a full path begins with a slash, and the tool would never
    // see an argument that begins with a dash. With the options ended by "--", "-h.ogg" is read as
    // a name and not as a call for help.
    void nameStartingWithADashIsAName()
    {
        makeOgg(QStringLiteral("-h.ogg"), {QStringLiteral("Dash"), QStringLiteral("A")});
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(m_dir);
        PassRecorder host;
        runOggPass({QStringLiteral("-h.ogg")}, host, m_tools);
        QDir::setCurrent(cwd);
        QCOMPARE(host.stored, QStringList{QStringLiteral("-h.ogg")});
        QCOMPARE(rowOf(QStringLiteral("-h.ogg")).value(0, 0).toString(), QStringLiteral("Dash"));
    }

    void brokenFilesAreSkippedAndThePassGoesOn()
    {
        const QString good1 = makeOgg(QStringLiteral("good1.ogg"), {QStringLiteral("G1"), QStringLiteral("A")});
        const QString notOgg = QDir(m_dir).filePath(QStringLiteral("text.ogg"));
        QFile t(notOgg);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("this is no ogg stream\n");
        t.close();
        const QString empty = QDir(m_dir).filePath(QStringLiteral("empty.ogg"));
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        // This file is never created, so the tool is given a name that it cannot open.
        const QString gone = QDir(m_dir).filePath(QStringLiteral("gone.ogg"));
        const QString good2 = makeOgg(QStringLiteral("good2.ogg"), {QStringLiteral("G2"), QStringLiteral("A")});
        // A cut-off copy: the tool sees a stream it cannot finish.
        const QString cut = QDir(m_dir).filePath(QStringLiteral("cut.ogg"));
        {
            QFile src(good2);
            QVERIFY(src.open(QIODevice::ReadOnly));
            QFile dst(cut);
            QVERIFY(dst.open(QIODevice::WriteOnly));
            // The first 3000 bytes hold the start of a stream without its end. Whether such a file
            // is stored or skipped is left open here; the sum below only demands that it is
            // reported once.
            dst.write(src.read(3000));
        }
        const QString good3 = makeOgg(QStringLiteral("good3.ogg"), {QStringLiteral("G3"), QStringLiteral("A")});

        PassRecorder host;
        // Seven files fit into one group, so the good ones share their tool run with the broken
        // ones and must come through it all the same.
        runOggPass({good1, notOgg, empty, gone, good2, cut, good3}, host, m_tools);
        QVERIFY(host.stored.contains(good1));
        QVERIFY(host.stored.contains(good2));
        QVERIFY(host.stored.contains(good3));
        QVERIFY(host.skipped.contains(notOgg));
        QVERIFY(host.skipped.contains(empty));
        QVERIFY(host.skipped.contains(gone));
        QCOMPARE(host.stored.size() + host.skipped.size(), 7);
        // Progress counts skipped files as well, otherwise it would stop short of the total.
        QCOMPARE(host.progress.size(), 7);
        QCOMPARE(rowOf(notOgg).RecordCount(), 0);
        QCOMPARE(rowOf(gone).RecordCount(), 0);
        QCOMPARE(rowOf(good3).value(0, 0).toString(), QStringLiteral("G3"));
    }

    // If the tool cannot be started, the pass must still come to an end and report the file as
    // skipped instead of storing it without any facts.
    void missingToolSkipsEveryFile()
    {
        const QString path = makeOgg(QStringLiteral("x.ogg"));
        OggTools tools = m_tools;
        tools.infoProgram = QDir::home().filePath(QStringLiteral("no-such-tool"));
        PassRecorder host;
        runOggPass({path}, host, tools);
        QCOMPARE(host.skipped, QStringList{path});
        QCOMPARE(fileRows(), 0);
    }

    void cancelStopsAfterTheGroupBeingStored()
    {
        QStringList files;
        for (int i = 0; i < 15; ++i)
            files << makeOgg(QStringLiteral("c%1.ogg").arg(i));
        PassRecorder host;
        // The flag turns true after the third progress report, but a group that has been begun is
        // stored to its end. That is why ten rows are expected and not three.
        host.cancelAfter = 3; // pressed while the first group is stored
        runOggPass(files, host, m_tools);
        // The second group may have been described meanwhile; it is not stored.
        QCOMPARE(toolRunSizes().first(), 10);
        QCOMPARE(fileRows(), 10);
        QCOMPARE(pathsInIdOrder(), files.mid(0, 10));
        QVERIFY(!host.ended); // the panels keep their last times
    }

    void scanStoresOggFilesAfterTheWalkAndLogsThem()
    {
        QStringList good;
        // The numbers are padded to two digits, "00" to "11", so the order by name is also the
        // order by number.
        for (int i = 0; i < 12; ++i)
            good << makeOgg(QStringLiteral("Band - Song %1.ogg").arg(i, 2, 10, QLatin1Char('0')));
        const QString broken = QDir(m_dir).filePath(QStringLiteral("broken.ogg"));
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("not an ogg stream at all");
        b.close();

        // The scan gets its folder from these settings; the dialog script below holds no answers.
        // The slash at the end is added because m_dir has none.
        writeSetting(Setting::Scanpath, m_dir + QLatin1Char('/'));
        writeSetting(Setting::ScanpathValue, QStringLiteral("1"));
        ScanRun::setMessageInterval(0);
        G().ScanLog = true;
        RecordingHost window;
        window.ogg = m_tools;
        testsupport::DialogScript dialogs;
        runScanCommand(window);
        // The switches are put back before the checks, since a failed check leaves the function
        // and later tests would run with them still set.
        G().ScanLog = false;
        writeSetting(Setting::ScanpathValue, QStringLiteral("0"));

        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(fileRows(), 12);
        // The twelve good files and the broken one make 13, hence a group of ten and one of three.
        QCOMPARE(toolRunSizes(), (QList<int>{10, 3}));
        QCOMPARE(rowOf(good.at(11)).value(0, 0).toString(), QStringLiteral("Song 11"));
        QCOMPARE(rowOf(good.at(11)).value(0, 1).toString(), QStringLiteral("Band"));
        frmScanLog* log = scanLogWindow(window.state);
        QVERIFY(log);
        // Each good path must occur in exactly one "Saved" line; a file reported twice would fail
        // this as well as a missing one.
        const QStringList lines = log->lines();
        for (const QString& path : good)
            QVERIFY2(lines.filter(QStringLiteral(" - Saved... ") + path).size() == 1, qPrintable(path));
        QVERIFY(!lines.filter(broken).isEmpty());
        QCOMPARE(log->lblFileCount->text(), QStringLiteral("12"));
        // The ogg pass shows its own progress after the walk's, up to 100 %.
        const qsizetype walkEnd = window.captions.indexOf(QStringLiteral("Vellomar - 100 %"));
        QVERIFY(walkEnd >= 0);
        // The search starts behind the first hit, so it takes a second "100 %" to pass, the one
        // that belongs to the Ogg pass.
        QVERIFY(window.captions.indexOf(QStringLiteral("Vellomar - 100 %"), walkEnd + 1) > walkEnd);
        log->close();
    }

    // A value the tool prints in a form that is no number is left out; the file and the pass go on.
    void valuesThatDoNotParseAreLeftOut()
    {
        OggTools tools = m_tools;
        // The awk part decides at each "Processing file" line whether the path contains "bad-",
        // and replaces the three facts lines until the next file begins. The tools therefore
        // really describe the file; only the values are unreadable.
        tools.infoProgram = wrapper(
            QStringLiteral("ogginfo-bad-values"),
            QStringLiteral("ogginfo \"$@\" | awk '/^Processing file/ { bad = index($0, \"bad-\") > 0 }\n"
                           "bad && /Nominal bitrate:/ { print \"Nominal bitrate: abc.0 kb/s\"; next }\n"
                           "bad && /Total data length:/ { print \"\\tTotal data length: many bytes\"; next }\n"
                           "bad && /Playback length:/ { print \"\\tPlayback length: xm:01.0s\"; next }\n"
                           "{ print }'\n"));
        QStringList files;
        // The numbers 2, 7, 12, 17 and 22 are bad, which puts at least one such file into each of
        // the three groups.
        for (int i = 0; i < 25; ++i)
            files << makeOgg(QStringLiteral("%1%2.ogg").arg(i % 5 == 2 ? QStringLiteral("bad-") : QStringLiteral("good-")).arg(i),
                             {QStringLiteral("T%1").arg(i), QStringLiteral("A")});
        PassRecorder host;
        runOggPass(files, host, tools);
        QCOMPARE(host.stored, files);
        QCOMPARE(fileRows(), 25);
        const platform::RecordSet bad = rowOf(files.at(2));
        QCOMPARE(bad.value(0, 0).toString(), QStringLiteral("T2"));
        QCOMPARE(bad.value(0, 4).toInt(), 0);                         // no bitrate
        QCOMPARE(bad.value(0, 5).toInt(), 0);                         // no length
        QCOMPARE(bad.value(0, 6).toLongLong(), QFileInfo(files.at(2)).size()); // the file's own size
        // File 3 follows a bad one in the same listing and keeps its own bitrate, so nothing is
        // carried over from one entry to the next.
        QCOMPARE(rowOf(files.at(3)).value(0, 4).toInt(), 160);
        // Five bad files with three unreadable values each.
        QCOMPARE(host.unreadable.size(), 15);
        QVERIFY(host.unreadable.contains(files.at(2) + QStringLiteral(": Nominal bitrate: abc.0 kb/s")));
    }

    // A modification time in the year 10000 cannot be stored; the file is stored without it.
    void aDateTheStoreCannotKeepIsLeftOut()
    {
        // A folder in memory is used because the file system below the home folder may not be able
        // to keep such a late time.
        QTemporaryDir shm(QStringLiteral("/dev/shm/vellomar-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs for times beyond the year 2446");
        const QString good = makeOgg(QStringLiteral("before.ogg"), {QStringLiteral("Before"), QStringLiteral("A")});
        const QString future = shm.filePath(QStringLiteral("future.ogg"));
        QVERIFY(QFile::copy(good, future));
        // The number counts seconds since 1970 and is the first second of the year 10000 in UTC.
        // The time is set after copying, as writing the copy would replace it.
        QCOMPARE(testsupport::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@253402300800"), future}), 0);
        if (QFileInfo(future).lastModified().date().year() < 10000)
            QSKIP("the file system keeps no times beyond the year 9999");
        PassRecorder host;
        // The file with the odd date comes first, so the second one shows that the pass goes on
        // after it.
        runOggPass({future, good}, host, m_tools);
        QCOMPARE(host.stored, (QStringList{future, good}));
        // A fixed date takes the place of the one that cannot be kept, so the column is not left
        // empty.
        QCOMPARE(Db().query(QStringLiteral("Select DateLastModified from Files where Path = ?"), {future}).value(0, 0).toString(),
                 QStringLiteral("1900-01-01 00:00:00"));
        QCOMPARE(host.unreadable.size(), 1);
        // The report names the field along with its value, so that a reader of the log can tell
        // which part of the file was left out.
        QVERIFY2(host.unreadable.first().startsWith(future + QStringLiteral(": DateLastModified: 10000-01-01")),
                 qPrintable(host.unreadable.first()));
    }

    // A line break inside a comment stays in its value and starts no other field.
    void lineBreaksInCommentsStayInTheirValue()
    {
        const QString path = makeOgg(QStringLiteral("inject.ogg"));
        // Three comments are written, not six: the escaped breaks lie inside the values. Printed
        // raw, the third one would give a line that looks like a bitrate and another that looks
        // like an album.
        writeComments(path, QStringLiteral("TITLE=Real Title\\nARTIST=Injected\nARTIST=Real Artist\n"
                                           "COMMENT=x\\nNominal bitrate: abc.0 kb/s\\nALBUM=Fake\n"));
        PassRecorder host;
        runOggPass({path}, host, m_tools);
        QCOMPARE(host.stored, QStringList{path});
        QVERIFY(host.unreadable.isEmpty());
        const platform::RecordSet rs = rowOf(path);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Real Title\nARTIST=Injected"));
        QCOMPARE(rs.value(0, 1).toString(), QStringLiteral("Real Artist"));
        // The album in the third comment is part of that comment's value, so the file counts as
        // one without an album and gets the placeholder text.
        QCOMPARE(rs.value(0, 2).toString(), QStringLiteral("Kein Album..."));
        QCOMPARE(rs.value(0, 4).toInt(), 160);
    }

    // One file that hangs the tool costs only itself: its group is tried again file by file.
    void aHangingFileIsLeftOutAlone()
    {
        OggTools tools = m_tools;
        // The script looks through all its arguments and sleeps for a minute if one contains
        // "slow". Through exec the sleep takes over the shell's process, so ending that process
        // ends the sleep too.
        tools.infoProgram = wrapper(
            QStringLiteral("ogginfo-hangs"),
            QStringLiteral("for a; do case \"$a\" in *slow*) exec sleep 60;; esac; done\nexec ogginfo \"$@\"\n"));
        // One second per run keeps the test short: the group runs into it once, and the slow file
        // once more when it is tried alone.
        tools.timeoutMs = 1000;
        QStringList files;
        for (int i = 0; i < 10; ++i)
            files << makeOgg(i == 4 ? QStringLiteral("slow.ogg") : QStringLiteral("fine%1.ogg").arg(i));
        PassRecorder host;
        runOggPass(files, host, tools);
        QCOMPARE(host.skipped, QStringList{files.at(4)});
        QCOMPARE(host.reasons, QList<SkipReason>{SkipReason::TimedOut});
        QStringList good = files;
        good.removeAt(4);
        QCOMPARE(host.stored, good);
        // One run with all ten files, then ten runs with one file each, the slow one among them.
        QCOMPARE(toolRunSizes(), (QList<int>{10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
        // The file that was given up counts as done too, so the progress reaches the total.
        QCOMPARE(host.progress.size(), 10);
    }

    // While the tool runs the window keeps working, and the cancel button ends the tool at once.
    void theWindowWorksWhileTheToolRunsAndCancelIsPrompt()
    {
        OggTools tools = m_tools;
        tools.infoProgram = wrapper(QStringLiteral("ogginfo-slow"), QStringLiteral("exec sleep 60\n"));
        const QString path = makeOgg(QStringLiteral("waits.ogg"));
        // The timer can fire only while the pass lets events through. In 600 ms it could do so
        // about 12 times; asking for 5 leaves room for a busy machine.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(50);
        bool cancelPressed = false;
        // The press also arrives as an event. A pass that blocked this thread would not learn of
        // it until the tool ended.
        QTimer::singleShot(600, [&] { cancelPressed = true; });
        PassRecorder host;
        host.cancelWhen = [&] { return cancelPressed; };
        QElapsedTimer clock;
        clock.start();
        runOggPass({path}, host, tools);
        const qint64 took = clock.elapsed();
        // The script would sleep for 60 seconds, so an end within 5 shows that the tool was
        // stopped and not waited for.
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QCOMPARE(fileRows(), 0);
        QVERIFY(host.stored.isEmpty());
        QVERIFY(!host.ended);
    }

    // The comments read from the files' headers store exactly what the comment tool's listing stored.
    void commentsReadInTheProgramStoreWhatTheToolStored()
    {
        QStringList files;
        files << makeOgg(QStringLiteral("plain.ogg"), {QStringLiteral("Mein Titel"), QStringLiteral("Die Band"),
                                                       QStringLiteral("Das Album"), QStringLiteral("Rock")});
        // The cases cover other scripts, escaped characters, mixed letter case, an equals sign in
        // a value, a repeated and an empty field, and a keyword inside a longer name. The last one
        // puts 300 KiB before the title: an Ogg page carries at most 65,025 bytes of data, so this
        // comment spreads over at least five pages.
        const QList<QString> escaped = {
            QStringLiteral("TITLE=Grüße aus Köln\nARTIST=坂本龍一\nALBUM=Ελληνικά\n"),
            QStringLiteral("TITLE=erste\\nzweite\nARTIST=a\\rb\nALBUM=C:\\\\Musik\nGENRE=Acid Jazz\n"),
            QStringLiteral("title=klein\nArTiSt=gemischt\nalbum=a=b\n"),
            QStringLiteral("TITLE=Eins\nTITLE=Zwei\nARTIST=\n"),
            QStringLiteral("TITLE=Haupt\nSUBTITLE=Unter\nALBUM=\n"),
            QStringLiteral("COMMENT=%1\nTITLE=Nach dem langen Kommentar\n").arg(QString(300 * 1024, QLatin1Char('k'))),
        };
        for (int i = 0; i < escaped.size(); ++i) {
            // The name holds an artist and a title of its own, so a fallback to the file name
            // shows up in the row as a value that differs from the tags.
            files << makeOgg(QStringLiteral("Band %1 - Lied.ogg").arg(i));
            writeComments(files.last(), escaped.at(i));
        }
        files << makeOgg(QStringLiteral("Ohne Kommentare - Lied.ogg"));
        files << QDir(m_dir).filePath(QStringLiteral("bytes.ogg"));
        // This comment packet is put together by hand because it holds bytes that are not valid
        // UTF-8 and an entry without an equals sign. Both ways of reading must treat them alike.
        writeBytes(files.last(),
                   oggpages::withCommentPacket(readBytes(files.first()),
                                               oggpages::commentPacket({"TITLE=bad\xFF\xFE", QByteArray("ARTIST=a\0b", 9),
                                                                        "ALBUM=\xC3(", "ohne Gleich"})));
        // Nine files are in the list so far; with these twelve it has 21, which makes two full
        // groups and one with a single file.
        for (int i = 0; i < 12; ++i) // a second group
            files << makeOgg(QStringLiteral("more%1.ogg").arg(i), {QStringLiteral("T%1").arg(i), QStringLiteral("A")});

        OggTools tools = m_tools;
        tools.commentProgram = countCommentRuns();
        tools.commentReader = refuseEveryFile;
        PassRecorder byTool;
        runOggPass(files, byTool, tools);
        const QStringList toolRows = storedRows();
        // Shows that the first pass really used the tool; otherwise the comparison below would set
        // the reader against itself.
        QVERIFY(commentRuns() >= files.size());

        // A new database starts its ids afresh, so the rows can be equal including File_id. The
        // first rows were copied into toolRows before this.
        testsupport::openFreshDatabase(QDir::home().filePath(QStringLiteral("ogg.mdb")));
        QFile::remove(QDir::home().filePath(QStringLiteral("commentruns.txt")));
        PassRecorder inProgram;
        // With no reader set, the pass uses its own one, as the count of 0 tool runs below
        // confirms.
        tools.commentReader = nullptr;
        runOggPass(files, inProgram, tools);
        QCOMPARE(commentRuns(), 0);
        QCOMPARE(inProgram.stored, files);
        QCOMPARE(inProgram.stored, byTool.stored);
        QCOMPARE(inProgram.unreadable, byTool.unreadable);
        const QStringList rows = storedRows();
        QCOMPARE(rows.size(), files.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i), toolRows.at(i));
        // Equal rows could still be wrong in the same way, so two of them are also checked against
        // the written text. Index 0 is plain.ogg, which makes index 1 the first entry of the
        // escaped list.
        QVERIFY(rows.at(1).contains(QStringLiteral("|Grüße aus Köln|坂本龍一|Ελληνικά|")));
        QVERIFY(rows.at(2).contains(QStringLiteral("|erste\nzweite|a\rb|C:\\Musik|")));
    }

    // A file whose headers the reader does not vouch for still gets its comments, from the tool.
    void aFileTheReaderRefusesGetsItsTagsFromTheTool()
    {
        const QString first = makeOgg(QStringLiteral("first.ogg"), {QStringLiteral("Eins"), QStringLiteral("A")});
        const QString refused = QDir(m_dir).filePath(QStringLiteral("junk.ogg"));
        // Bytes before the first page: the tools find the stream after them, the reader does not look.
        writeBytes(refused, "junk" + readBytes(makeOgg(QStringLiteral("source.ogg"),
                                                       {QStringLiteral("Hinter Schrott"), QStringLiteral("Die Band"),
                                                        QStringLiteral("Das Album"), QStringLiteral("Rock")})));
        const QString last = makeOgg(QStringLiteral("last.ogg"), {QStringLiteral("Drei"), QStringLiteral("C")});
        OggTools tools = m_tools;
        tools.commentProgram = countCommentRuns();
        PassRecorder host;
        runOggPass({first, refused, last}, host, tools);
        QCOMPARE(host.stored, (QStringList{first, refused, last}));
        // The two other files are read in the program; only the refused one costs a run of the
        // tool.
        QCOMPARE(commentRuns(), 1);
        const platform::RecordSet rs = rowOf(refused);
        QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("Hinter Schrott"));
        QCOMPARE(rs.value(0, 1).toString(), QStringLiteral("Die Band"));
        QCOMPARE(rs.value(0, 2).toString(), QStringLiteral("Das Album"));
        QCOMPARE(rs.value(0, 3).toInt(), 17);
        // The file after the refused one still gets its own title, so the tool's answer was given
        // to the right file.
        QCOMPARE(rowOf(last).value(0, 0).toString(), QStringLiteral("Drei"));
    }

    // Files the reader refuses go to the comment tool one run each; every name reaches it as one
    // argument, byte for byte, and nothing in a name is ever run.
    void namesReachTheCommentToolUntouched()
    {
        const QStringList names{QStringLiteral("$(touch pwned1) `touch pwned2`.ogg"),
                                QStringLiteral("we\"ird 'quo\\tes'.ogg"),
                                QStringLiteral("a; touch pwned3 & | > pwned4.ogg"),
                                QStringLiteral("first line\ntouch pwned5.ogg"),
                                QStringLiteral("-R.ogg"),
                                QStringLiteral("--help.ogg"),
                                QStringLiteral("* ?.ogg")};
        // The number in the title ties each name to its row, which shows later that no two files
        // got each other's comments.
        for (int i = 0; i < names.size(); ++i)
            makeOgg(names.at(i), {QStringLiteral("Titel %1").arg(i), QStringLiteral("A")});
        // Each run writes its arguments, each ended by a zero byte, to a file of its own.
        const QString argDir = QDir::home().filePath(QStringLiteral("commentargs"));
        QDir(argDir).removeRecursively();
        QVERIFY(QDir().mkpath(argDir));
        const QString tool = QDir::home().filePath(QStringLiteral("vorbiscomment-args"));
        {
            // The process number in the file names keeps runs that happen side by side from
            // writing into the same file. A zero byte ends each argument because it is the one
            // byte that an argument cannot contain, while a line break occurs in one of the names.
            // arg() fills the %1 and leaves the %s for printf.
            QFile w(tool);
            QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Beside them, who started it: the program itself, no shell in between.
            w.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1/run.'$$\n"
                                   "readlink /proc/$PPID/exe > '%1/parent.'$$\nexec vorbiscomment \"$@\"\n")
                        .arg(argDir)
                        .toUtf8());
            w.close();
            w.setPermissions(w.permissions() | QFile::ExeOwner);
        }
        OggTools tools = m_tools;
        tools.commentProgram = tool;
        tools.commentReader = refuseEveryFile;
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(m_dir); // relative names, so that "-R.ogg" is the argument's start
        PassRecorder host;
        runOggPass(names, host, tools);
        QDir::setCurrent(cwd);

        QCOMPARE(host.stored, names);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(rowOf(names.at(i)).value(0, 0).toString(), QStringLiteral("Titel %1").arg(i));
        // One run per file: its options, the end of options, then the name as it was given.
        QStringList seen;
        const QStringList runs = QDir(argDir).entryList({QStringLiteral("run.*")}, QDir::Files);
        QCOMPARE(runs.size(), names.size());
        // The link under /proc holds the resolved path of the program, so this side has to be
        // resolved in the same way before the two can be equal.
        const QByteArray program = QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        const QStringList parents = QDir(argDir).entryList({QStringLiteral("parent.*")}, QDir::Files);
        QCOMPARE(parents.size(), runs.size());
        for (const QString& parent : parents)
            QCOMPARE(readBytes(QDir(argDir).filePath(parent)).trimmed(), program);
        for (const QString& run : runs) {
            QList<QByteArray> arguments = readBytes(QDir(argDir).filePath(run)).split('\0');
            // Each argument is ended, not separated, by a zero byte, so splitting leaves one empty
            // piece at the end. Five arguments give six pieces.
            QCOMPARE(arguments.takeLast(), QByteArray()); // after the last one's end
            QCOMPARE(arguments.size(), 5);
            QCOMPARE(arguments.mid(0, 4), (QList<QByteArray>{"-l", "-R", "-e", "--"}));
            // Decoding reverses the encoding used for file names on this system, so the result can
            // be compared with the names as they were queued.
            seen << QFile::decodeName(arguments.at(4));
        }
        // The logs are listed by process number, which says nothing about the order of the queue,
        // so both lists are sorted before they are compared.
        std::sort(seen.begin(), seen.end());
        QStringList expected = names;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(seen, expected);
        for (const QString& where : {m_dir, QDir::homePath(), cwd})
            QVERIFY2(QDir(where).entryList({QStringLiteral("pwned*")}).isEmpty(), qPrintable(where));
    }
};

VELLOMAR_TEST_MAIN(OggPassTest)
#include "tst_oggpass.moc"
