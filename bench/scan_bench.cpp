// Scans a generated collection through the program's own scan (main window offscreen, folder
// dialog answered by the benchmark) and prints files per second for a full scan into an empty
// database, a full rescan and a quick scan; beside them, in the same run, TagLib reads the same
// tags and audio properties of the same files without storing anything.
//
//   scan_bench [--files N] [--keep FOLDER] [--no-log]
//
// The collection: a tone encoded once with lame (and once as wav), written N times with
// ID3v2.3 and ID3v1 tags around it, in nested artist/album folders with umlauts and other
// non-ASCII names, and a few broken files (empty, truncated).
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TagObject.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/SpecialFolders.h"
#include "scanner/MainWindowScan.h"
#include "../tests/scanner/TagBytes.h"

namespace {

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

// Writes `count` files under `root`; the number of files written.
int generate(const QString& root, int count)
{
    const QString work = root + QStringLiteral("/.bodies");
    QDir().mkpath(work);
    const QString wav = work + QStringLiteral("/tone.wav");
    const QString mp3 = work + QStringLiteral("/tone.mp3");
    const QString shortWav = work + QStringLiteral("/short.wav");
    if (!run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "4", "pinknoise",
                                     "vol", "0.3"}) ||
        !run(QStringLiteral("lame"), {"--quiet", "-b", "192", wav, mp3}) ||
        !run(QStringLiteral("sox"), {"-n", "-r", "22050", "-c", "1", "-b", "16", shortWav, "synth", "1", "sine", "440"})) {
        std::fprintf(stderr, "sox or lame failed\n");
        return 0;
    }
    const QByteArray body = readAll(mp3);
    const QByteArray wavBody = readAll(shortWav);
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
        if (i % 500 == 7) {
            writeAll(base + QStringLiteral(".mp3"), QByteArray()); // empty
        } else if (i % 500 == 11) {
            writeAll(base + QStringLiteral(".mp3"), tagbytes::id3v2(title, artist, album) + body.left(900)); // cut short
        } else if (i % 20 == 19) {
            writeAll(base + QStringLiteral(".wav"), wavBody);
        } else if (i % 2) {
            writeAll(base + QStringLiteral(".mp3"),
                     tagbytes::id3v2(title, artist, album) + body + tagbytes::id3v1(title, artist, album, quint8(i % 80)));
        } else {
            writeAll(base + QStringLiteral(".mp3"), body + tagbytes::id3v1(title, artist, album, quint8(i % 80)));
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
        } else {
            continue;
        }
        ++f.files;
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 10000;
    QString keep;
    bool log = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--files" && i + 1 < argc)
            files = QByteArray(argv[++i]).toInt();
        else if (a == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-log")
            log = false;
    }
    // A home of its own, so the benchmark never touches the user's settings or database.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString root = keep.isEmpty() ? home.path() + QStringLiteral("/Musik") : keep;
    QElapsedTimer clock;
    clock.start();
    int generated = 0;
    if (!QDir(root).exists() || QDir(root).isEmpty()) {
        QDir().mkpath(root);
        generated = generate(root, files);
        std::printf("generated %d files in %.1f s under %s\n", generated, clock.elapsed() / 1000.0, qPrintable(root));
    }

    const QString dbPath = home.path() + QStringLiteral("/Vellomar.mdb");
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb"), dbPath);
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    auto db = std::make_unique<platform::DbConnection>();
    QString why;
    if (!db->open(dbPath, &why)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(why));
        return 1;
    }
    G().DbConnection = std::move(db);
    G().ID3v2Object = createTagObject();
    writeSetting(Setting::ScanLog, log ? QStringLiteral("1") : QStringLiteral("0"));

    auto answer = std::make_unique<FolderAnswer>();
    answer->folderPath = root;
    platform::setDialogService(std::move(answer));

    frmMain window;
    window.showMainWindow();
    window.AfterLoadTimer.stop();
    QCoreApplication::processEvents();

    auto scan = [&](const char* what, bool quick) {
        window.mnuQuickscan->setChecked(quick);
        QElapsedTimer t;
        t.start();
        scanFromMainWindow(window);
        const double s = t.nsecsElapsed() / 1e9;
        const int stored = Db().query(QStringLiteral("SELECT count(*) FROM Files")).value(0, 0).toInt();
        std::printf("%-28s %7.2f s  %8.0f files/s  (%d rows)\n", what, s, stored / s, stored);
        return stored / s;
    };
    std::printf("scan log window: %s\n", log ? "on" : "off");
    const double full = scan("full scan, empty database", false);
    const double rescan = scan("full rescan", false);
    const double quick = scan("quick scan", true);

    QElapsedTimer t;
    t.start();
    const TagLibFigures tl = taglibWalk(root);
    const double s = t.nsecsElapsed() / 1e9;
    const double taglib = tl.files / s;
    std::printf("%-28s %7.2f s  %8.0f files/s  (%d files read, nothing stored)\n", "TagLib read-only walk", s, taglib,
                tl.files);
    std::printf("full scan / TagLib walk: %.2f (goal: at least 0.5)\n", full / taglib);
    std::printf("goals: full scan >= 2000 files/s: %s; quick scan >= 20000 files/s: %s\n",
                full >= 2000 ? "met" : "MISSED", quick >= 20000 ? "met" : "MISSED");
    (void)rescan;
    G().DbConnection.reset();
    return 0;
}
