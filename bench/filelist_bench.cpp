// File-list benchmark: makes a store of many files with realistic names and times the
// real fill of the main window's list against the sqlite3 shell running the same query.
//
//   filelist_bench generate <store> [files]   make the store (copy of the template)
//   filelist_bench run <store>                time the fills, print the figures
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "core/Globals.h"
#include "mainwindow/FileListLoader.h"
#include "store/FileListStore.h"
#include "mainwindow/FlexGrid.h"
#include "platform/Database.h"

namespace {

using bench::resetPeak;
using bench::statusKb;

const char* const kFirst[] = {"Die", "Ärzte", "Böhse", "Über", "Öl", "Anna", "Max", "Mia", "Sven", "Jürgen", "Maria",
                              "Udo", "Herbert", "Nena", "Peter", "Klaus", "Elke", "Tom", "Lena", "Ina", "Zoë",
                              "Åsa", "Björn", "Émile", "Ümit", "Marius", "Helene", "Roland", "Karl", "Nina"};
const char* const kSecond[] = {"Band", "Müller", "Schäfer", "Köhler", "Lindenberg", "Grönemeyer", "Kaiser", "Wolf",
                               "Krüger", "Engel", "Mond", "Sterne", "Brüder", "Weiß", "Fuchs", "Hagen", "Maffay",
                               "& die Tränen", "Quartett", "Orchester", "Trio", "Project", "Sisters", "Boys",
                               "Straßenfeger", "O'Brien", "von Bülow", "Ensemble", "Collective", "Rockers"};
const char* const kWords[] = {"Liebe", "Nacht", "Herz", "Sommer", "Regen", "Straße", "Märchen", "König", "Träume",
                              "Mädchen", "Schön", "Über", "Alles", "Zeit", "Leben", "Feuer", "Wasser", "Tanz",
                              "Lied", "Himmel", "Hölle", "Glück", "Sonne", "Mond", "Ärger", "Öde", "Stadt",
                              "Love", "Night", "Heart", "Rain", "Dancing", "Dream", "Fire", "Blue", "Road",
                              "Home", "Song", "Light", "Dark", "Morning", "Angel", "Rock", "Baby", "Ocean",
                              "River", "Gold", "Silver", "Winter", "Autumn", "Don't", "Stop", "Go", "Mañana"};
const char* const kDrives[] = {"/", "/media/musik", "/mnt/nas", "//nas/musik", "/home/user/Musik"};
const int kQualities[] = {96, 128, 160, 192, 224, 256, 320};

QString pick(const char* const* list, int size, QRandomGenerator& rnd)
{
    return QString::fromUtf8(list[rnd.bounded(size)]);
}

template <std::size_t N>
QString pick(const char* const (&list)[N], QRandomGenerator& rnd)
{
    return pick(list, int(N), rnd);
}

QString words(QRandomGenerator& rnd, int count)
{
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << pick(kWords, rnd);
    return w.join(QLatin1Char(' '));
}

qint64 lookup(platform::DbConnection& db, QHash<QString, qint64>& cache, const QString& insertSql, const QString& text)
{
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return *it;
    db.execute(insertSql, {text, platform::foldKey(text)});
    const qint64 id = db.lastInsertId();
    cache.insert(text, id);
    return id;
}

int generate(const QString& path, int files)
{
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    QFile::remove(path);
    if (!QFile::copy(templ, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templ));
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    platform::DbConnection db;
    QString error;
    if (!db.open(path, &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    QRandomGenerator rnd(20240601);
    QHash<QString, qint64> artists, titles, albums, drives;
    QHash<int, qint64> qualities;
    std::vector<QString> artistPool;
    for (int i = 0; i < 4000; ++i)
        artistPool.push_back(pick(kFirst, rnd) + QLatin1Char(' ') + pick(kSecond, rnd) +
                             (i % 3 ? QString() : QStringLiteral(" %1").arg(i)));
    std::vector<QString> albumPool;
    for (int i = 0; i < 9000; ++i)
        albumPool.push_back(words(rnd, 1 + rnd.bounded(3)) + (i % 2 ? QString() : QStringLiteral(" %1").arg(i)));
    albumPool.push_back(QStringLiteral("Kein Album..."));

    db.beginTransaction();
    for (const char* d : kDrives) {
        db.execute(QStringLiteral("Insert into Drive (Drive) values (?)"), {QString::fromUtf8(d)});
        drives.insert(QString::fromUtf8(d), db.lastInsertId());
    }
    for (int q : kQualities) {
        db.execute(QStringLiteral("Insert into Quality (Quality) values (?)"), {q});
        qualities.insert(q, db.lastInsertId());
    }
    const QString insertArtist = QStringLiteral("Insert into Interpret (Interpret, InterpretKey) values (?, ?)");
    const QString insertTitle = QStringLiteral("Insert into Titel (Name, NameKey) values (?, ?)");
    const QString insertAlbum = QStringLiteral("Insert into Albums (Name, NameKey) values (?, ?)");
    const QString insertFile = QStringLiteral(
        "Insert into Files (Title_id, Inter_id, Name, Path, SizeInBytes, DateLastModified, Drive_id, Quality_id, "
        "Length, Extension_id, Genre_id, Album_id) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < files; ++i) {
        const QString artist = artistPool[std::size_t(rnd.bounded(int(artistPool.size())))];
        const QString title = words(rnd, 1 + rnd.bounded(4)) + (i % 4 ? QString() : QStringLiteral(" (Live)"));
        const QString album = albumPool[std::size_t(rnd.bounded(int(albumPool.size())))];
        const int ext = rnd.bounded(10) < 7 ? 1 : (rnd.bounded(3) ? 3 : 2); // mp3, ogg, wav
        const char* extText = ext == 1 ? "mp3" : ext == 2 ? "wav" : "ogg";
        const QString drive = pick(kDrives, rnd);
        const int quality = kQualities[rnd.bounded(int(std::size(kQualities)))];
        const int length = 60 + rnd.bounded(480);
        const qint64 size = qint64(length) * quality * 125 + rnd.bounded(4096);
        const QString name = QStringLiteral("%1 - %2.%3").arg(artist, title, QLatin1String(extText));
        const QString filePath = drive + (drive.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                                 artist + QLatin1Char('/') + album + QLatin1Char('/') +
                                 QStringLiteral("%1 ").arg(i % 20 + 1, 2, 10, QLatin1Char('0')) + name;
        const int genre = rnd.bounded(10) == 0 ? 255 : rnd.bounded(148);
        db.execute(insertFile, {lookup(db, titles, insertTitle, title), lookup(db, artists, insertArtist, artist),
                                name, filePath, size, QStringLiteral("2023-05-01 12:00:00"), drives.value(drive),
                                qualities.value(quality), length, ext, genre,
                                lookup(db, albums, insertAlbum, album)});
    }
    db.commit();
    std::printf("\ngenerated %d files, %lld artists, %lld titles, %lld albums in %s\n", files,
                qint64(artists.size()), qint64(titles.size()), qint64(albums.size()), qPrintable(path));
    return 0;
}

// The statement with its values written in, for the shell (values are our own numbers and
// a fixed search word, quoted here as SQL literals).
QString shellStatement(const FileListCriteria& criteria, FileListSortKey sort)
{
    QVariantList params;
    QString sql = FileListStore::mainStatement(criteria, sort, false, &params);
    if (sort == FileListSortKey::Interpret)
        sql += QStringLiteral(" order by I.InterpretKey");
    for (const QVariant& v : params) {
        const int at = int(sql.indexOf(QLatin1Char('?')));
        const QString literal = v.typeId() == QMetaType::QString
                                    ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                    : v.toString();
        sql.replace(at, 1, literal);
    }
    return sql + QLatin1Char(';');
}

double shellSeconds(const QString& store, const QString& sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), store, sql});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

struct Case {
    const char* name;
    QString search;
    QString letter;
    bool album = false;
};

int run(const QString& store)
{
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!Db().open(store, &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    FlexGrid grid;
    grid.resize(900, 600);
    grid.show();
    // The album with the most files, as a user would pick a big one.
    const auto top = Db().query(QStringLiteral(
        "Select Album_id from Files group by Album_id order by Count(*) desc limit 1"));

    const Case cases[] = {
        {"unfiltered, by artist", {}, QStringLiteral("All")},
        {"search \"an\"", QStringLiteral("an"), QStringLiteral("All")},
        {"letter \"M\"", {}, QStringLiteral("M")},
        {"album filter", {}, QStringLiteral("All"), true},
    };
    std::printf("%-24s %8s %10s %10s %8s %12s\n", "case", "rows", "fill s", "shell s", "ratio", "peak RSS MB");
    for (const Case& k : cases) {
        FileListCriteria crit; // sorted by artist, ascending
        crit.searchText = k.search;
        crit.letter = k.letter;
        if (k.album)
            crit.albumId = top.value(0, 0).toLongLong();
        const double shell = shellSeconds(store, shellStatement(crit, FileListSortKey::Interpret));
        // The best of three fills, as the shell's figure is one warm run too.
        double best = 1e9;
        long peak = 0;
        for (int i = 0; i < 3; ++i) {
            resetPeak();
            QElapsedTimer t;
            t.start();
            grid.setFileRows(readFileList(crit).rows);
            QCoreApplication::processEvents(); // the view lays out and paints the new rows
            best = std::min(best, double(t.nsecsElapsed()) / 1e9);
            peak = std::max(peak, statusKb("VmHWM:"));
        }
        std::printf("%-24s %8d %10.3f %10.3f %8.2f %12.1f\n", k.name, grid.Rows() - 1, best, shell,
                    shell > 0 ? best / shell : 0.0, double(peak) / 1024.0);
    }
    // Scrolling and selecting in the full list.
    grid.setFileRows(readFileList(FileListCriteria{}).rows);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 200; ++i) {
        grid.setTopRow(1 + i * 500);
        grid.PaintRows(1 + i * 500, 1 + i * 500, true);
        QCoreApplication::processEvents();
    }
    std::printf("200 jumps with a painted row through %d rows: %.3f s\n", grid.Rows() - 1,
                double(t.nsecsElapsed()) / 1e9);
    std::printf("memory with the full list: RSS %.1f MB, peak %.1f MB\n", double(statusKb("VmRSS:")) / 1024.0,
                double(statusKb("VmHWM:")) / 1024.0);
    std::fflush(stdout);
    closeDb(); // before the program's statics go
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("generate"))
        return generate(args[2], args.size() >= 4 ? args[3].toInt() : 100000);
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2]);
    std::fprintf(stderr, "usage: filelist_bench generate <store> [files] | run <store>\n");
    return 2;
}
