// Renaming and conversion benchmark.
//  - 1,000 stored files (each in two categories) renamed with the number rule in the window
//    for several files: from the click on Save until every file, row and entry has its new name.
//  - 16 wav files of ten seconds converted to mp3 by the encoder: one at a time, then one per core.
// Each figure is the median of several runs.
//
//   rename_konvert_bench [files] [runs]     (defaults 1000 and 5)
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "details/FileRowsHost.h"
#include "details/Konverter.h"
#include "details/frmFilesName.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/ProcessPool.h"

namespace {

using bench::median;
using bench::scalar;

// The selected rows of a list that shows exactly the files of this run.
class BenchRows final : public FileRowsHost {
public:
    // Index 0 in both vectors is a placeholder, so rows count from 1 as selectedRows() hands them
    // out: three files make a size of 4 and rows 1, 2, 3. Paths and ids must grow together, since
    // one row number indexes both without a range check.
    std::vector<QString> paths{QString()};
    std::vector<qint64> ids{0};
    QWidget* ownerWindow() override { return nullptr; }
    std::vector<int> selectedRows() const override
    {
        std::vector<int> rows;
        for (int r = 1; r < int(paths.size()); ++r)
            rows.push_back(r);
        return rows;
    }
    qint64 rowFileId(int row) const override { return ids[std::size_t(row)]; }
    QString rowPath(int row) const override { return paths[std::size_t(row)]; }
    QString rowName(int row) const override { return QFileInfo(paths[std::size_t(row)]).fileName(); }
    // Only the path is kept. rowName() cuts the name from it, so the two can't disagree and the
    // name argument is ignored.
    void setRowFile(int row, const QString& path, const QString&) override { paths[std::size_t(row)] = path; }
    void setStatusText(const QString&) override { }
    void reloadTree() override { }
};

// Puts a fresh copy of the database beside the program at `path` and opens it; false when the copy
// or the opening fails.
bool openStore(const QString& path)
{
    // QFile::copy() refuses to overwrite, so a store left by the previous run has to go first.
    QFile::remove(path);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb"), path))
        return false;
    // The copy takes over the permissions of its source; a read-only original would otherwise give
    // a store that can't be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    adoptDb(std::make_unique<platform::DbConnection>());
    return openStore(Db(), path);
}

// Returns the milliseconds spent in the click on Save, or -1 when the store can't be opened or the
// check afterwards fails. After -1 the store may still be open; main() closes it.
double renameRun(const QString& scratch, int files)
{
    QDir dir(scratch + QStringLiteral("/music"));
    // Files renamed by an earlier run would otherwise be counted again in the check on disk.
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    if (!openStore(scratch + QStringLiteral("/rename.mdb")))
        return -1;
    BenchRows rows;
    {
        platform::Transaction tx(Db());
        for (int i = 0; i < files; ++i) {
            // Names stay distinct once the digits are gone: three letters count the files.
            const QString letters = QString(QChar(u'A' + i / 676 % 26)) + QChar(u'a' + i / 26 % 26) + QChar(u'a' + i % 26);
            // For i = 700 the letters are B, a, y and the name is "0701 Song Bay.mp3". The letters
            // differ for up to 26 * 26 * 26 = 17,576 files.
            const QString unique = QStringLiteral("%1 Song %2.mp3").arg(i + 1, 4, 10, QLatin1Char('0')).arg(letters);
            const QString path = dir.filePath(unique);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.close();
            Db().execute(QStringLiteral("INSERT INTO Files (Name, Path) VALUES (?, ?)"), {unique, path});
            rows.paths.push_back(path);
            // Read before the next insert replaces it; it lands at the same index as the path.
            rows.ids.push_back(Db().lastInsertId());
        }
        tx.commit();
    }
    CategoryStore categories(Db());
    // Leaves out the placeholder at index 0, which is no stored file.
    std::vector<qint64> ids(rows.ids.begin() + 1, rows.ids.end());
    for (const char* c : {"Rock", "Party"})
        categories.appendEntries(*categories.addCategory(QString::fromLatin1(c)), ids);

    frmFilesName window(rows, nullptr);
    // The rule is chosen before the clock starts, so only the work done inside the click on Save
    // is timed.
    window.cmdRemoveNumbers->click();
    QElapsedTimer t;
    t.start();
    window.cmdSave->click();
    const double ms = double(t.nsecsElapsed()) / 1e6;

    // Taking the digits off "0001 Song Aaa.mp3" leaves the space in front, hence the pattern's
    // leading blank. The checks run after the time is taken.
    const qint64 renamedRows = scalar(QStringLiteral("SELECT count(*) FROM Files WHERE Name GLOB ' Song *'"));
    const qint64 renamedEntries =
        scalar(QStringLiteral("SELECT count(*) FROM FileCategories WHERE Filename GLOB ' Song *'"));
    const qint64 onDisk = dir.entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("^ Song"))).size();
    // With 1,000 files this expects 1,000 rows, 2,000 entries (two categories each) and 1,000
    // files on disk; any other count voids the run.
    if (renamedRows != files || renamedEntries != 2 * files || onDisk != files) {
        std::fprintf(stderr, "rename check failed: %lld rows, %lld entries, %lld files\n", renamedRows,
                     renamedEntries, onDisk);
        return -1;
    }
    closeDb();
    return ms;
}

// Returns seconds, or -1 on a timeout or when not every file was converted. main() passes 1 for
// one at a time and 0 for the run it reports as one per core.
double convertRun(const QStringList& wavs, const QString& outFolder, int parallel)
{
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    writeSetting(Setting::KonvertTarget, outFolder);
    Konverter k(KonvertHost{}, nullptr, parallel);
    k.setShowReport(false);
    KonvertReport r;
    bool finished = false;
    QEventLoop loop;
    // Connected before the start, so an early finish is seen too. With `loop` as context the
    // connection ends when the loop is destroyed, before the captured locals go.
    QObject::connect(&k, &Konverter::finished, &loop, [&](const KonvertReport& report) {
        r = report;
        finished = true;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    ConvertSelectedFiles(k, wavs);
    // Gives up after ten minutes: the loop ends with `finished` still false, and the run counts as
    // failed.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    // A quit() sent before exec() has no effect, so entering the loop after the work is done would
    // wait for the timeout.
    if (k.busy())
        loop.exec();
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (!finished)
        return -1;
    if (r.converted.size() != wavs.size()) {
        std::fprintf(stderr, "conversion check failed: %lld converted\n", qint64(r.converted.size()));
        return -1;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // The environment has to be set before QApplication is built, which picks its platform plugin
    // from it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/runtime")));
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    // The runtime folder must belong to its owner alone (mode 0700); Qt checks this.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    // atoi() gives 0 for text that is no number, which becomes 1 here, not the default.
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    writeSetting(Setting::Language, QStringLiteral("GER"));
    writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));

    std::vector<double> renameMs;
    for (int i = 0; i < runs; ++i) {
        const double ms = renameRun(home.path(), files);
        if (ms < 0) {
            closeDb();
            return 1;
        }
        renameMs.push_back(ms);
    }
    std::printf("rename %d files (number rule, rows and 2 entries each): median %.0f ms over %d runs\n", files,
                median(renameMs), runs);

    // 16 wav files of ten seconds, CD format.
    const QString wavDir = home.path() + QStringLiteral("/wav");
    QDir().mkpath(wavDir);
    QStringList wavs;
    for (int i = 0; i < 16; ++i) {
        const QString w = QStringLiteral("%1/track%2.wav").arg(wavDir).arg(i + 1, 2, 10, QLatin1Char('0'));
        // execute() waits for sox and returns a negative number when it can't start or crashes, so
        // a missing sox ends the benchmark here too.
        if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                     QStringLiteral("16"), w, QStringLiteral("synth"),
                                                     QStringLiteral("10"), QStringLiteral("pinknoise")}) != 0)
            return 1;
        wavs << w;
    }
    const int cores = platform::ProcessPool::coreCount();
    // At most three rounds: the default of 5 runs gives 3 here.
    const int convRuns = std::max(1, std::min(runs, 3));
    std::vector<double> one, many;
    for (int i = 0; i < convRuns; ++i) {
        // Both ways run in each round, so a slow change in the machine's load touches both.
        const double a = convertRun(wavs, home.path() + QStringLiteral("/out1"), 1);
        const double b = convertRun(wavs, home.path() + QStringLiteral("/outN"), 0);
        if (a < 0 || b < 0)
            return 1;
        one.push_back(a);
        many.push_back(b);
    }
    // The speed-up is the ratio of the two medians: 8 s against 2 s prints 4.0x.
    std::printf("convert 16 wav files of 10 s: one at a time median %.2f s, %d at once median %.2f s, speed-up %.1fx\n",
                median(one), cores, median(many), median(one) / median(many));
    return 0;
}
