// Scans a generated collection through the program's own scan (main window offscreen, Ctrl+S,
// timed to the final caption, folder dialog answered by the benchmark) and prints files per
// second for a full scan into an empty database, a full rescan and a quick scan; beside them,
// in the same run, TagLib reads the same tags and audio properties of the same files without
// storing anything (a walk before each scan, so walk and scan meet the same load), and a floor
// reader opens each file and reads its first 4 KB and last 128 bytes on all cores. Each figure
// is the median of the rounds; the ratios are to the walk timed just before the scan.
//
//   scan_bench [--files N] [--rounds R] [--keep FOLDER] [--no-log] [--pauses]
//
// Peak memory is the highest resident size of the process during a scan: the kernel's count
// starts again before each scan, after what the walk freed went back to the system.
//
// --pauses lists, after each scan, every stretch of more than 50 ms without a window event, from
// the scan's start (and the clock's reading at the start, CLOCK_MONOTONIC in ms, to match traces).
//
// The collection: a tone encoded once with lame, oggenc and as wav, written N times in nested
// artist/album folders with umlauts and other non-ASCII names: ID3v2.3 tags (Latin-1 or UTF-16)
// with an ID3v1 trailer, ID3v2.4 tags (UTF-8), ID3v1 only; a third of the tags with a front
// cover of 50-200 KB; one file in twenty a wav, one in twenty an ogg; a few broken files.
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TagObject.h"
#include "ui/Captions.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/SpecialFolders.h"
#include "mainwindow/MainWindowScan.h"
#include "../tests/scanner/TagBytes.h"

extern char** environ;

namespace {

using bench::median;

// Answers the folder dialog with the collection; every other question with its default.
class FolderAnswer final : public platform::DialogService {
public:
    QString folderPath;
    platform::MsgResult message(const platform::MessageRequest& r, QWidget*) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MsgResult::OK;
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    std::optional<QString> openFileName(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QStringList> openFileNames(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QString> saveFileName(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QString> folder(const QString&, const QString&, QWidget*) override { return folderPath; }
    bool setupPrinter(QPrinter&, QWidget*) override { return false; }
};

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

const char* const kArtists[] = {"Die Ärzte", "Björk", "Motörhead", "Sigur Rós", "Ludwig van Beethoven",
                                "Кино", "坂本龍一", "Mötley Crüe", "The Beatles", "Zoë Keating",
                                "Éric Serra", "Αλκίνοος Ιωαννίδης", "O'Brien", "AC/DC Tribute", "Nena"};

QByteArray bigEndian(quint32 n, bool syncsafe)
{
    if (syncsafe)
        n = ((n << 3) & 0x7F000000) | ((n << 2) & 0x7F0000) | ((n << 1) & 0x7F00) | (n & 0x7F);
    return QByteArray(1, char(n >> 24)) + char(n >> 16) + char(n >> 8) + char(n);
}

// A frame of an ID3v2.3 (plain sizes) or ID3v2.4 tag (syncsafe sizes).
QByteArray frame(const char* id, const QByteArray& body, int version)
{
    return QByteArray(id, 4) + bigEndian(quint32(body.size()), version == 4) + QByteArray(2, '\0') + body;
}

// A text frame: UTF-8 in ID3v2.4; Latin-1 when the text fits, else UTF-16 with BOM in ID3v2.3.
QByteArray text(const char* id, const QString& value, int version)
{
    if (version == 4)
        return frame(id, QByteArray(1, '\3') + value.toUtf8(), 4);
    return tagbytes::textFrame(id, value);
}

// A front cover of `size` bytes (a JPEG header, then noise).
QByteArray picture(int size, int version, int seed)
{
    QByteArray body("\0image/jpeg\0\3\0", 14);
    QByteArray data("\xFF\xD8\xFF\xE0", 4);
    data.resize(size);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 4; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 16);
    }
    return frame("APIC", body + data, version);
}

QByteArray id3v2Tag(int version, const QString& title, const QString& artist, const QString& album,
                    int pictureBytes, int seed)
{
    QByteArray frames = text("TIT2", title, version) + text("TPE1", artist, version) + text("TALB", album, version) +
                        text("TCON", QStringLiteral("(%1)").arg(seed % 80), version) +
                        text("TRCK", QString::number(seed % 20 + 1), version);
    if (pictureBytes > 0)
        frames += picture(pictureBytes, version, seed);
    frames += QByteArray(256, '\0'); // padding
    return QByteArray("ID3", 3) + char(version) + QByteArray(2, '\0') + bigEndian(quint32(frames.size()), true) + frames;
}

// Writes `count` files under `root`; the number of files written.
int generate(const QString& root, int count)
{
    const QString work = root + QStringLiteral("/.bodies");
    QDir().mkpath(work);
    const QString wav = work + QStringLiteral("/tone.wav");
    const QString mp3 = work + QStringLiteral("/tone.mp3");
    const QString ogg = work + QStringLiteral("/tone.ogg");
    const QString shortWav = work + QStringLiteral("/short.wav");
    if (!run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "pinknoise",
                                     "vol", "0.3"}) ||
        !run(QStringLiteral("lame"), {"--quiet", "-b", "160", wav, mp3}) ||
        !run(QStringLiteral("oggenc"), {"-Q", "-t", "Lied", "-a", "Künstler", "-l", "Album", wav, "-o", ogg}) ||
        !run(QStringLiteral("sox"), {"-n", "-r", "22050", "-c", "1", "-b", "16", shortWav, "synth", "1", "sine", "440"})) {
        std::fprintf(stderr, "sox, lame or oggenc failed\n");
        return 0;
    }
    const QByteArray body = readAll(mp3);
    const QByteArray wavBody = readAll(shortWav);
    const QByteArray oggBody = readAll(ogg);
    QDir(work).removeRecursively();

    int written = 0;
    const int artists = int(std::size(kArtists));
    for (int i = 0; i < count; ++i) {
        const int a = i % 97;
        const QString artist = QString::fromUtf8(kArtists[a % artists]) + (a < artists ? QString() : QStringLiteral(" %1").arg(a));
        const QString album = QStringLiteral("Album %1 – Größe").arg((i / 97) % 13);
        const QString title = QStringLiteral("Lied %1 für dich").arg(i);
        const QString dir = root + QLatin1Char('/') + QString(artist).replace(QLatin1Char('/'), QLatin1Char('-')) +
                            QLatin1Char('/') + album;
        QDir().mkpath(dir);
        const QString base = dir + QStringLiteral("/%1 - %2").arg(i % 20 + 1, 2, 10, QLatin1Char('0')).arg(title);
        const int pictureBytes = i % 3 == 0 ? 50 * 1024 + (i * 7919) % (150 * 1024) : 0;
        if (i % 500 == 7) {
            writeAll(base + QStringLiteral(".mp3"), QByteArray()); // empty
        } else if (i % 500 == 11) {
            writeAll(base + QStringLiteral(".mp3"), tagbytes::id3v2(title, artist, album) + body.left(900)); // cut short
        } else if (i % 20 == 19) {
            writeAll(base + QStringLiteral(".wav"), wavBody);
        } else if (i % 20 == 3) {
            writeAll(base + QStringLiteral(".ogg"), oggBody);
        } else if (i % 4 == 1) {
            writeAll(base + QStringLiteral(".mp3"), id3v2Tag(4, title, artist, album, pictureBytes, i) + body);
        } else if (i % 4 == 3) {
            writeAll(base + QStringLiteral(".mp3"), body + tagbytes::id3v1(title, artist, album, quint8(i % 80)));
        } else {
            writeAll(base + QStringLiteral(".mp3"), id3v2Tag(3, title, artist, album, pictureBytes, i) + body +
                                                        tagbytes::id3v1(title, artist, album, quint8(i % 80)));
        }
        ++written;
    }
    return written;
}

struct TagLibFigures {
    int files = 0;
    qint64 lengthSum = 0;
};

TagLibFigures taglibWalk(const QString& root)
{
    TagLibFigures f;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        const QString type = path.right(4).toLower();
        if (type == QLatin1String(".mp3")) {
            TagLib::MPEG::File file(native.constData(), true, TagLib::AudioProperties::Average);
            if (TagLib::Tag* t = file.tag()) {
                const auto title = t->title(), artist = t->artist(), album = t->album();
                const auto genre = t->genre();
                (void)title;
                (void)artist;
                (void)album;
                (void)genre;
            }
            if (auto* p = file.audioProperties())
                f.lengthSum += p->lengthInSeconds() + p->bitrate() * 0;
        } else if (type == QLatin1String(".wav")) {
            TagLib::RIFF::WAV::File file(native.constData(), true, TagLib::AudioProperties::Average);
            if (auto* p = file.audioProperties())
                f.lengthSum += p->lengthInSeconds();
        } else if (type == QLatin1String(".ogg")) {
            TagLib::Ogg::Vorbis::File file(native.constData(), true, TagLib::AudioProperties::Average);
            if (TagLib::Tag* t = file.tag()) {
                const auto title = t->title(), artist = t->artist();
                (void)title;
                (void)artist;
            }
            if (auto* p = file.audioProperties())
                f.lengthSum += p->lengthInSeconds() + p->bitrate() * 0;
        } else {
            continue;
        }
        ++f.files;
    }
    return f;
}

// The audio files under `folder` (names ending in .mp3, .wav or .ogg, any case), listed with the
// type the folder entry gives.
void listAudio(const std::string& folder, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> subfolders;
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.')
            continue;
        if (e->d_type == DT_DIR) {
            subfolders.push_back(folder + '/' + name);
            continue;
        }
        const std::size_t n = std::strlen(name);
        if (e->d_type != DT_REG || n < 4)
            continue;
        const char* ext = name + n - 4;
        if (strcasecmp(ext, ".mp3") == 0 || strcasecmp(ext, ".wav") == 0 || strcasecmp(ext, ".ogg") == 0)
            out.push_back(folder + '/' + name);
    }
    closedir(dir);
    for (const std::string& sub : subfolders)
        listAudio(sub, out);
}

// The least any scan must do: list the tree, then on every core open each file and read its
// first 4 KB and its last 128 bytes. Returns the bytes read.
qint64 floorRead(const QString& root)
{
    std::vector<std::string> files;
    listAudio(QFile::encodeName(root).toStdString(), files);
    std::atomic<std::size_t> next{0};
    std::atomic<qint64> bytes{0};
    std::vector<std::thread> threads;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&] {
            char head[4096];
            char tail[128];
            qint64 mine = 0;
            for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
                const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                struct stat st {};
                if (fstat(fd, &st) == 0) {
                    mine += std::max<ssize_t>(0, pread(fd, head, sizeof head, 0));
                    if (st.st_size > qint64(sizeof tail))
                        mine += std::max<ssize_t>(0, pread(fd, tail, sizeof tail, st.st_size - qint64(sizeof tail)));
                }
                close(fd);
            }
            bytes += mine;
        });
    for (std::thread& t : threads)
        t.join();
    return bytes.load();
}

// The least the scan's ogg tool runs take on this machine: the ogg information tool alone on
// the collection's ogg files, ten per run, as many runs at once as there are cores (as the scan
// runs it), started the cheapest way and its listing thrown away. Returns the number of runs;
// none when the tool is missing.
int oggToolAlone(const QString& root)
{
    std::vector<std::string> all;
    listAudio(QFile::encodeName(root).toStdString(), all);
    std::vector<std::string> oggs;
    for (const std::string& f : all)
        if (f.size() > 4 && strcasecmp(f.c_str() + f.size() - 4, ".ogg") == 0)
            oggs.push_back(f);
    const QByteArray tool = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ogginfo")));
    if (tool.isEmpty() || oggs.empty())
        return 0;
    // The environment the program gives the tool.
    std::vector<std::string> env{"LC_ALL=C.UTF-8"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int runs = int((oggs.size() + 9) / 10);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&] {
            for (int run; (run = next.fetch_add(1)) < runs;) {
                std::vector<char*> argv{const_cast<char*>(tool.constData()), const_cast<char*>("--")};
                for (std::size_t i = std::size_t(run) * 10; i < std::min(oggs.size(), std::size_t(run) * 10 + 10); ++i)
                    argv.push_back(oggs[i].data());
                argv.push_back(nullptr);
                posix_spawn_file_actions_t actions;
                posix_spawn_file_actions_init(&actions);
                posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
                posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
                pid_t pid = -1;
                if (posix_spawn(&pid, tool.constData(), &actions, nullptr, argv.data(), envp.data()) == 0) {
                    int status = 0;
                    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
                }
                posix_spawn_file_actions_destroy(&actions);
            }
        });
    for (std::thread& t : threads)
        t.join();
    return runs;
}

// CPU seconds of the programs this process started and waited for, so far.
double childrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread (or of the whole process) so far: a figure the machine's
// load changes less than the time on the clock.
double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The process's peak resident memory in MB, as the kernel counts it.
double peakMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the kernel's peak count again from the memory in use now, so that the peak of the
// scans is not the peak of the TagLib walk run in the same process.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Resident memory now, in MB.
double residentMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    int files = 10000;
    int rounds = 5;
    QString keep;
    bool log = true;
    bool listPauses = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--files" && i + 1 < argc)
            files = QByteArray(argv[++i]).toInt();
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (a == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-log")
            log = false;
        else if (a == "--pauses")
            listPauses = true;
    }
    // A home of its own, so the benchmark never touches the user's settings or database.
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    const StoreOwner programStore;

    const QString root = keep.isEmpty() ? home.path() + QStringLiteral("/Musik") : keep;
    QElapsedTimer clock;
    clock.start();
    if (!QDir(root).exists() || QDir(root).isEmpty()) {
        QDir().mkpath(root);
        const int generated = generate(root, files);
        std::printf("generated %d files in %.1f s under %s\n", generated, clock.elapsed() / 1000.0, qPrintable(root));
    }

    const QString dbPath = home.path() + QStringLiteral("/Vellomar.mdb");
    auto freshDatabase = [&] { bench::openFreshDatabase(dbPath); };
    freshDatabase();
    writeSetting(Setting::ScanLog, log ? QStringLiteral("1") : QStringLiteral("0"));

    auto answer = std::make_unique<FolderAnswer>();
    answer->folderPath = root;
    platform::setDialogService(std::move(answer));

    PlayerWindow players;
    frmMain window(players);
    window.showMainWindow();
    bench::control<QTimer>(window, "AfterLoadTimer")->stop();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();

    // Ctrl+S as the user presses it; the time runs to the caption the window shows after the scan.
    // A timer asks for an event every 10 ms: its ticks show how often the window got its events.
    bool keyWorks = true;
    double longestPause = 0; // seconds without a window event, over all scans
    // CPU seconds of the window's thread, of the whole process (the tools it starts not
    // counted) and of the tools it started, in the last scan.
    double windowCpu = 0, processCpu = 0, toolsCpu = 0;
    double scanPeak = 0; // the highest peak of the process during a scan
    double residentBefore = 0; // before the first scan
    auto scan = [&](bool quick, double& eventsPerSecond) {
        if (residentBefore == 0)
            residentBefore = residentMegabytes();
        resetPeak();
        const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double toolsStart = childrenCpuSeconds();
        bench::control<QAction>(window, "mnuQuickscan")->setChecked(quick);
        const QString finalCaption = captions::windowTitle();
        QElapsedTimer t;
        qint64 endNs = -1;
        bool started = false;
        const QMetaObject::Connection c =
            QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
                if (title != finalCaption)
                    started = true;
                else if (started)
                    endNs = t.nsecsElapsed();
            });
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        qint64 lastTickNs = 0;
        qint64 longestGapNs = 0;
        std::vector<std::pair<qint64, qint64>> pauses; // start and length, ns
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            const qint64 now = t.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastTickNs);
            if (now - lastTickNs > 50'000'000)
                pauses.emplace_back(lastTickNs, now - lastTickNs);
            lastTickNs = now;
        });
        const double startMonoMs = [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        }();
        ticker.start();
        t.start();
        if (keyWorks) {
            // The scan log window of the last scan is the active one: the user clicks the main
            // window first, as its shortcuts work only there.
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            if (!started) {
                keyWorks = false;
                std::printf("(Ctrl+S did not reach the window offscreen: the menu command is triggered instead)\n");
            }
        }
        if (!keyWorks)
            bench::control<QAction>(window, "mnuScan")->trigger();
        const qint64 total = t.nsecsElapsed();
        windowCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        toolsCpu = childrenCpuSeconds() - toolsStart;
        ticker.stop();
        QObject::disconnect(c);
        scanPeak = std::max(scanPeak, peakMegabytes());
        const double s = (endNs > 0 ? endNs : total) / 1e9;
        eventsPerSecond = ticks / (total / 1e9);
        if (listPauses) {
            if (total - lastTickNs > 50'000'000)
                pauses.emplace_back(lastTickNs, total - lastTickNs);
            std::printf("  %s scan (started at %.1f ms):", quick ? "quick" : "full", startMonoMs);
            for (const auto& [at, length] : pauses)
                std::printf(" %.0f ms at %.0f ms;", length / 1e6, at / 1e6);
            std::printf(" done at %.0f ms\n", total / 1e6);
        }
        longestPause = std::max(longestPause, std::max(longestGapNs, total - lastTickNs) / 1e9);
        return s;
    };

    std::printf("scan log window: %s; rounds: %d; load before: %s\n", log ? "on" : "off", rounds,
                qPrintable(loadText()));
    // Per round, in turns: floor, walk, full scan, walk, rescan, walk, quick scan; each scan is
    // set against the walk just before it.
    std::vector<double> floors, walks, full, rescan, quick, fullX, rescanX, quickX, oggAlone;
    std::vector<double> oggAloneCpu;
    int oggRuns = 0;
    double minEvents = 1e9;
    int stored = 0;
    TagLibFigures tl;
    std::vector<double> walkCpu, fullCpu, fullAllCpu, rescanCpu, rescanAllCpu, quickCpu, fullToolsCpu, rescanToolsCpu;
    auto timedWalk = [&] {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        tl = taglibWalk(root);
        const double s = t.nsecsElapsed() / 1e9;
        walkCpu.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu);
        walks.push_back(s);
        // What the walk freed goes back before the scan, whose peak is measured alone.
        malloc_trim(0);
        return s;
    };
    for (int r = 0; r < rounds; ++r) {
        freshDatabase();
        QElapsedTimer t;
        t.start();
        floorRead(root);
        floors.push_back(t.nsecsElapsed() / 1e9);
        t.start();
        const double toolsBefore = childrenCpuSeconds();
        oggRuns = oggToolAlone(root);
        oggAlone.push_back(t.nsecsElapsed() / 1e9);
        oggAloneCpu.push_back(childrenCpuSeconds() - toolsBefore);
        double events = 0;
        const double w1 = timedWalk();
        full.push_back(scan(false, events));
        fullCpu.push_back(windowCpu);
        fullAllCpu.push_back(processCpu);
        fullToolsCpu.push_back(toolsCpu);
        minEvents = std::min(minEvents, events);
        stored = Db().query(QStringLiteral("SELECT count(*) FROM Files")).value(0, 0).toInt();
        const double w2 = timedWalk();
        rescan.push_back(scan(false, events));
        rescanCpu.push_back(windowCpu);
        rescanAllCpu.push_back(processCpu);
        rescanToolsCpu.push_back(toolsCpu);
        minEvents = std::min(minEvents, events);
        const double w3 = timedWalk();
        quick.push_back(scan(true, events));
        quickCpu.push_back(windowCpu);
        minEvents = std::min(minEvents, events);
        fullX.push_back(w1 / full.back());
        rescanX.push_back(w2 / rescan.back());
        quickX.push_back(w3 / quick.back());
        std::printf("round %d (load %s): floor %.3f s | ogg tool alone %.3f s | walk %.2f s, full %.3f s (%.2fx) | walk %.2f s, rescan "
                    "%.3f s (%.2fx) | walk %.2f s, quick %.3f s (%.2fx)\n",
                    r + 1, qPrintable(loadText()), floors.back(), oggAlone.back(), w1, full.back(), fullX.back(), w2, rescan.back(),
                    rescanX.back(), w3, quick.back(), quickX.back());
    }
    const int n = tl.files;
    const double w = median(walks);
    const double fl = median(floors);
    auto line = [&](const char* what, double s, const std::vector<double>& ratios) {
        std::printf("%-32s %7.3f s  %8.0f files/s  %5.2fx the walk (median of the rounds' ratios %5.2fx)  "
                    "%5.1fx the floor's time\n",
                    what, s, n / s, w / s, median(ratios), s / fl);
    };
    std::printf("\n%d audio files (%d stored rows), medians of %d rounds:\n", n, stored, rounds);
    std::printf("%-32s %7.3f s  %8.0f files/s\n", "floor (open, 4 KB, 128 B; all cores)", fl, n / fl);
    std::printf("%-32s %7.2f s  %8.0f files/s\n", "TagLib read-only walk", w, n / w);
    if (oggRuns > 0)
        std::printf("%-32s %7.3f s  %8.0f runs/s   (%d runs of ten files, as many at once as cores, %.2f CPU "
                    "seconds: the least the scans' ogg pass takes here)\n",
                    "ogg information tool alone", median(oggAlone), oggRuns / median(oggAlone), oggRuns,
                    median(oggAloneCpu));
    line("full scan, empty database", median(full), fullX);
    line("full rescan", median(rescan), rescanX);
    line("quick rescan", median(quick), quickX);
    std::printf("CPU seconds (medians): TagLib walk %.2f; window's thread: full scan %.2f, rescan %.2f, quick %.2f; "
                "whole process in the full scan %.2f, rescan %.2f; the tools it started: full scan %.2f, rescan %.2f\n",
                median(walkCpu), median(fullCpu), median(rescanCpu), median(quickCpu), median(fullAllCpu),
                median(rescanAllCpu), median(fullToolsCpu), median(rescanToolsCpu));
    // No scan can end sooner than its CPU spread evenly over every core.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double fullLeast = (median(fullAllCpu) + median(fullToolsCpu)) / cores;
    const double rescanLeast = (median(rescanAllCpu) + median(rescanToolsCpu)) / cores;
    std::printf("the least time that CPU allows on %u cores: full scan %.3f s (%.2fx the walk, %.1fx the floor's "
                "time), rescan %.3f s (%.2fx the walk)\n",
                cores, fullLeast, w / fullLeast, fullLeast / fl, rescanLeast, w / rescanLeast);
    std::printf("window events during the scans: at least %.0f per second; longest pause %.0f ms\n", minEvents,
                longestPause * 1000);
    const double peak = scanPeak;
    std::printf("peak memory during the scans: %.0f MB (before the first scan %.0f MB; in use now %.0f MB)\n", peak,
                residentBefore, residentMegabytes());
    auto met = [](bool ok) { return ok ? "met" : "MISSED"; };
    std::printf("goals: full scan >= 1.5x the walk: %s; full rescan >= 3x: %s; quick rescan >= 10x: %s;\n"
                "       full scan within 4x the floor: %s; longest pause <= 100 ms: %s; peak memory <= 150 MB: %s\n",
                met(median(fullX) >= 1.5), met(median(rescanX) >= 3.0), met(median(quickX) >= 10.0),
                met(median(full) <= 4 * fl), met(longestPause <= 0.1), met(peak <= 150));
    std::printf("load after: %s\n", qPrintable(loadText()));
    closeDb();
    return 0;
}
