// The ogg pass of the scan on the ogg files of a collection, into an empty database, twice per
// round in the same run: with the comments read from the files' header pages (as the program
// does) and with every file's comments listed by vorbiscomment (as it did before). Prints the
// medians of wall and CPU time (the program and its tool processes) and the machine load.
//
//   oggpass_bench [--keep FOLDER] [--files N] [--rounds R]
//
// FOLDER is read only (every *.ogg below it); without it, N tagged ogg files are generated.
#include "bench/BenchSupport.h"
#include "core/Registry.h"
#include "store/FileStore.h"
#include "scanner/OggPass.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

// Times runOggPass over one list of ogg files under two ways of reading comments, and checks that
// both leave the same rows in the database. main takes the list from a folder or has it generated,
// then each round runs the pass lambda once per way, and each run gets a newly opened database,
// its own OggTools and its own host. The host hands the pass its FileStore and counts stored and
// skipped files; its other callbacks do nothing or answer false. Results gather in one Figures per
// way, from which the medians and the row comparison are printed.
class BenchHost final : public OggPassHost {
public:
    // The store is bound to whatever Db() returns at this moment, so a host has to be constructed
    // after the new database is opened, as pass does.
    BenchHost() : m_store(Db(), false) { }
    bool scanCancelled() const override { return false; }
    bool quickScan() const override { return false; }
    void setScanningText(const QString&) override { }
    void startProgress(int) override { }
    void showProgress(int, int) override { }
    void endProgress() override { }
    void logStoredFile(const QString&, qint64, qint64) override { ++stored; }
    void logSkippedFile(const QString&, SkipReason) override { ++skipped; }
    void logUnreadableValue(const QString&, const QString&) override { }
    FileStore& fileStore() override { return m_store; }
    int stored = 0;
    int skipped = 0;

private:
    FileStore m_store;
};

// Gives no result whatever the path; pass installs it as the commentReader for the runs that
// measure the comment tool.
std::optional<std::string> toolForEveryFile(const std::string&)
{
    return std::nullopt;
}

// Sums user and system time since the process began, so callers subtract two readings.
// RUSAGE_CHILDREN covers only children that have ended and been waited for; a tool still running
// adds nothing yet.
double cpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u {};
        getrusage(who, &u);
        total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Keeps the first three fields, so "0.52 0.58 0.59 3/602 1234" becomes "0.52 0.58 0.59". The text
// is empty if the file can't be opened.
QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// True only for a normal exit with code 0. A program that can't be started or runs past 120
// seconds gives false, and QProcess's destructor kills one still running.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Encodes a single three-second tone and copies it, so the files differ in name only and share the
// same tags and audio.
QStringList generate(const QString& folder, int files)
{
    const QString wav = folder + QStringLiteral("/tone.wav");
    const QString ogg = folder + QStringLiteral("/tone.ogg");
    if (!run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", wav, "synth",
                                     "3", "sine", "440"})
        || !run(QStringLiteral("oggenc"),
                {"-Q", "-t", "Lied", "-a", "Künstler", "-l", "Album", "-G", "Rock", wav, "-o", ogg})) {
        std::fprintf(stderr, "sox or oggenc failed\n");
        std::exit(1);
    }
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths << folder + QStringLiteral("/Künstler %1 - Lied.ogg").arg(i);
        QFile::copy(ogg, paths.last());
    }
    // The encoded original goes once the copies exist; it was never in the returned list.
    QFile::remove(ogg);
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 500;
    int rounds = 5;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // An option given last, without a value, is ignored. Text that isn't a number converts to
        // 0 and is raised to 1, as are negative numbers.
        if (a == "--files" && i + 1 < argc)
            files = std::max(1, QByteArray(argv[++i]).toInt());
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (a == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    // Set before the application object, which takes its locale from the environment; the tools
    // started later inherit it.
    qputenv("LC_ALL", "C.UTF-8");
    QCoreApplication app(argc, argv);
    const StoreOwner programStore;
    writeSetting(Setting::Language, QStringLiteral("GER"));

    QStringList oggFiles;
    if (keep.isEmpty()) {
        oggFiles = generate(home.path(), files);
    } else {
        QDirIterator it(keep, {QStringLiteral("*.ogg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            oggFiles << it.next();
        // A directory iterator promises no order, so sorting gives the pass the same sequence on
        // every start of the program.
        oggFiles.sort();
    }

    const QString dbPath = home.path() + QStringLiteral("/Vellomar.mdb");
    auto freshDatabase = [&] { bench::openFreshDatabase(dbPath); };
    // The vectors gain one value per round, while the counts and rows are overwritten and end up
    // describing the last round.
    struct Figures {
        std::vector<double> wall, cpu;
        int stored = 0, skipped = 0;
        QStringList rows; // the stored values, in id order
    };
    auto storedRows = [] {
        QStringList rows;
        // These are inner joins, so a file lacking its title, artist, album or quality row drops
        // out of the list. The fixed order lets two lists be compared position by position.
        for (const auto& row : Db().query(QStringLiteral(
                 "Select f.File_id, f.Path, t.Name, i.Interpret, a.Name, f.Genre_id, q.Quality, f.Length, "
                 "f.SizeInBytes from Files f join Titel t on t.Title_id = f.Title_id "
                 "join Interpret i on i.Inter_id = f.Inter_id join Albums a on a.Album_id = f.Album_id "
                 "join Quality q on q.Quality_id = f.Quality_id order by f.File_id"))) {
            QStringList values;
            for (const QVariant& v : row)
                values << v.toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    };
    auto pass = [&](bool toolOnly, Figures& f) {
        freshDatabase();
        OggTools tools;
        tools.commentReader = toolOnly ? toolForEveryFile : nullptr;
        BenchHost host;
        // Read after the database and host are set up, and again before storedRows runs, so
        // neither counts towards the CPU figure.
        const double cpuBefore = cpuSeconds();
        f.wall.push_back(bench::seconds([&] { runOggPass(oggFiles, host, tools); }));
        f.cpu.push_back(cpuSeconds() - cpuBefore);
        f.stored = host.stored;
        f.skipped = host.skipped;
        f.rows = storedRows();
    };

    std::printf("%lld ogg files; rounds: %d; load before: %s\n", qlonglong(oggFiles.size()), rounds,
                qPrintable(loadText()));
    Figures tool, reader;
    for (int r = 0; r < rounds; ++r) {
        // Alternating which goes first, so that neither always finds the cache warmed by the other.
        if (r % 2 == 0)
            pass(true, tool), pass(false, reader);
        else
            pass(false, reader), pass(true, tool);
        std::printf("round %d: comment tool %.3f s (CPU %.3f s), header reader %.3f s (CPU %.3f s) (load %s)\n", r + 1,
                    tool.wall.back(), tool.cpu.back(), reader.wall.back(), reader.cpu.back(), qPrintable(loadText()));
    }
    // The rate uses the median wall time: 500 files at 2.0 s print as 250 files/s.
    auto line = [&](const char* what, const Figures& f) {
        std::printf("%-36s %7.3f s wall  %7.3f s CPU  %6.0f files/s  (%d stored, %d skipped)\n", what,
                    bench::median(f.wall), bench::median(f.cpu), double(oggFiles.size()) / bench::median(f.wall),
                    f.stored, f.skipped);
    };
    std::printf("\nogg pass, medians of %d rounds:\n", rounds);
    line("comments by vorbiscomment (before)", tool);
    line("comments from the header pages", reader);
    // Compares the last round's rows, ids included; a difference is only printed and leaves the
    // exit code at 0.
    std::printf("stored values of both identical: %s\n", tool.rows == reader.rows ? "yes" : "NO");
    // Tool time over reader time: 4 s against 1 s prints 4.00x, and a value below 1 means the
    // header reader was slower.
    std::printf("speed-up: %.2fx wall, %.2fx CPU\n", bench::median(tool.wall) / bench::median(reader.wall),
                bench::median(tool.cpu) / bench::median(reader.cpu));
    std::printf("load after: %s\n", qPrintable(loadText()));
    // Closes the database while its folder still exists; home removes the folder when main
    // returns.
    closeDb();
    return 0;
}
