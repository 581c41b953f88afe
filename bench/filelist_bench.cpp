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
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <ctime>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "app/Startup.h"
#include "core/AppLifetime.h"
#include "mainwindow/SessionEnd.h"
#include "player/PlayerWindow.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/FileListLoader.h"
#include "store/FileListStore.h"
#include "mainwindow/FlexGrid.h"
#include "platform/Database.h"

namespace {

using bench::resetPeak;
using bench::statusKb;

// Builds music stores out of fixed word lists and measures the real main window on them, either
// inside this process or by launching this same executable again as a child. main picks the mode,
// and the timed modes copy the store into a scratch home first, so the program works on the copy
// while the sqlite3 shell reads the original. Program and shell swap who goes first from round to
// round, and medians are reported. The child hands its figures back as one line of text that the
// parent reads by position, so both ends must change together.
const char* const kFirst[] = {"Die", "Ärzte", "Böhse", "Über", "Öl", "Anna", "Max", "Mia", "Sven", "Jürgen", "Maria",
                              "Udo", "Herbert", "Nena", "Peter", "Klaus", "Elke", "Tom", "Lena", "Ina", "Zoë",
                              "Åsa", "Björn", "Émile", "Ümit", "Marius", "Helene", "Roland", "Karl", "Nina"};
// 30 entries here and 30 in kFirst allow 900 different pairs, so repeated artists are expected.
// One entry holds an apostrophe and one an ampersand, which then turn up in names and paths.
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
// Only "/" ends in a slash; generate adds the separator for the others when it builds a path.
const char* const kDrives[] = {"/", "/media/musik", "/mnt/nas", "//nas/musik", "/home/user/Musik"};
const int kQualities[] = {96, 128, 160, 192, 224, 256, 320};

// The list is UTF-8 text and bounded(size) yields 0 to size - 1, so size must be above zero and no
// larger than the list.
QString pick(const char* const* list, int size, QRandomGenerator& rnd)
{
    return QString::fromUtf8(list[rnd.bounded(size)]);
}

// Takes the length from the array type, so a word list can grow or shrink without a count to keep
// in step.
template <std::size_t N>
QString pick(const char* const (&list)[N], QRandomGenerator& rnd)
{
    return pick(list, int(N), rnd);
}

// Draws with repetition, so "Nacht Nacht" can occur; a count of 0 gives an empty string.
QString words(QRandomGenerator& rnd, int count)
{
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << pick(kWords, rnd);
    return w.join(QLatin1Char(' '));
}

// Returns the row id for a text and inserts the row the first time the text is seen. The cache
// compares the exact text, so two spellings that differ only in case get two rows even where their
// folded keys agree. Rows already in the table are not looked up: each cache has to start empty
// and stay with one table.
qint64 lookup(platform::DbConnection& db, QHash<QString, qint64>& cache, const QString& insertSql, const QString& text)
{
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return *it;
    db.execute(insertSql, {text, platform::foldKey(text)});
    // Must follow the insert directly, as any other insert on this connection would change the id
    // it returns.
    const qint64 id = db.lastInsertId();
    cache.insert(text, id);
    return id;
}

// Fills the lookup tables and Files in a single transaction and returns 0, or 1 when the template
// can't be copied or the store can't be opened. The artist and album pools are made first, so that
// many files share them, while titles are drawn anew for each file.
int generate(const QString& path, int files)
{
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    // QFile::copy refuses to overwrite, so an older store at this path has to go first.
    QFile::remove(path);
    if (!QFile::copy(templ, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templ));
        return 1;
    }
    // The copy takes over the template's permissions, which may be read-only; the inserts need
    // write access.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    platform::DbConnection db;
    QString error;
    if (!openStore(db, path, &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    // The fixed seed repeats the same random sequence on each run, so stores made by the same
    // build with the same file count can be compared.
    QRandomGenerator rnd(20240601);
    QHash<QString, qint64> artists, titles, albums, drives;
    QHash<int, qint64> qualities;
    std::vector<QString> artistPool;
    // Each third name gets its index as a suffix, for example the one at 3 ends in " 3" and those
    // at 4 and 5 have none. That keeps 1,334 of the 4,000 names apart, while the others may
    // coincide and then share one row through lookup.
    for (int i = 0; i < 4000; ++i)
        artistPool.push_back(pick(kFirst, rnd) + QLatin1Char(' ') + pick(kSecond, rnd) +
                             (i % 3 ? QString() : QStringLiteral(" %1").arg(i)));
    std::vector<QString> albumPool;
    for (int i = 0; i < 9000; ++i)
        albumPool.push_back(words(rnd, 1 + rnd.bounded(3)) + (i % 2 ? QString() : QStringLiteral(" %1").arg(i)));
    albumPool.push_back(QStringLiteral("Kein Album..."));

    // Without one transaction around the inserts, SQLite would commit after each statement, which
    // is far slower for this many rows.
    db.beginTransaction();
    for (const char* d : kDrives) {
        db.execute(QStringLiteral("Insert into Drive (Drive) values (?)"), {QString::fromUtf8(d)});
        // The ids are kept by the drive's text, because the file loop draws the text and needs the
        // id for it.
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
    // Artist and album come from the pools by index. The title has one to four words, and every
    // fourth file gets " (Live)" added, starting with the first.
    for (int i = 0; i < files; ++i) {
        const QString artist = artistPool[std::size_t(rnd.bounded(int(artistPool.size())))];
        const QString title = words(rnd, 1 + rnd.bounded(4)) + (i % 4 ? QString() : QStringLiteral(" (Live)"));
        const QString album = albumPool[std::size_t(rnd.bounded(int(albumPool.size())))];
        // Seven in ten files get 1. The other three in ten split two to one between 3 and 2, so
        // about 20 percent are ogg and 10 percent wav.
        const int ext = rnd.bounded(10) < 7 ? 1 : (rnd.bounded(3) ? 3 : 2); // mp3, ogg, wav
        const char* extText = ext == 1 ? "mp3" : ext == 2 ? "wav" : "ogg";
        const QString drive = pick(kDrives, rnd);
        const int quality = kQualities[rnd.bounded(int(std::size(kQualities)))];
        const int length = 60 + rnd.bounded(480);
        // Size follows from length and quality, so the columns agree with each other: 60 at
        // quality 128 gives 60 * 128 * 125 = 960,000, plus a random 0 to 4,095 to keep sizes from
        // being round.
        const qint64 size = qint64(length) * quality * 125 + rnd.bounded(4096);
        const QString name = QStringLiteral("%1 - %2.%3").arg(artist, title, QLatin1String(extText));
        // The drive "/" must not get a second slash: it gives "/Artist/Album/...", where
        // "/mnt/nas" gives "/mnt/nas/Artist/Album/...". The two-digit number runs from 01 to 20
        // and starts again, so file 19 has "20" and file 20 has "01". It is part of the path only,
        // not of the Name column.
        const QString filePath = drive + (drive.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                                 artist + QLatin1Char('/') + album + QLatin1Char('/') +
                                 QStringLiteral("%1 ").arg(i % 20 + 1, 2, 10, QLatin1Char('0')) + name;
        // About one file in ten gets 255; the rest are spread over 0 to 147.
        const int genre = rnd.bounded(10) == 0 ? 255 : rnd.bounded(148);
        // The three lookups run while the value list is being built, in the order written, so
        // their inserts are done before the Files row that refers to them goes in.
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

// A copy of `store` with 1,000 categories and 100,000 entries (five of 10,000, the rest of
// about 50), added through the category store as the program's commands add them.
int addTree(const QString& store, const QString& out)
{
    // A log left over from an earlier store of this name doesn't belong to the new file and must
    // not be found next to it.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(out + QLatin1String(suffix));
    if (!QFile::copy(store, out)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(store));
        return 1;
    }
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
    // The connection is handed over still closed, then opened in place through Db(), so the
    // category store works on the program's own shared connection.
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!openStore(Db(), out, &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    CategoryStore categories(Db());
    const qint64 files = Db().query(QStringLiteral("Select count(*) from Files")).value(0, 0).toLongLong();
    qint64 next = 0;
    // Spreads the entries over the collection instead of taking neighbouring files. With 100,000
    // files the ids run 1, 7920, 15839 and so on, and the fourteenth wraps round to 2948. As 7919
    // is prime, no id comes back within `files` draws unless `files` is a multiple of it. The ids
    // are taken to be 1 to `files` without gaps. The counter is shared by all calls, so each
    // category goes on where the last one stopped.
    const auto take = [&](int count) {
        std::vector<qint64> ids(static_cast<std::size_t>(count));
        for (qint64& id : ids)
            id = (next++ * 7919) % files + 1;
        return ids;
    };
    // The sizes add up exactly: 5 * 10,000 + 250 * 51 + 745 * 50 = 100,000.
    for (int c = 0; c < 1000; ++c) {
        const qint64 id = *categories.addCategory(QStringLiteral("Kategorie %1").arg(c, 4, 10, QLatin1Char('0')));
        categories.appendEntries(id, take(c < 5 ? 10000 : (c < 255 ? 51 : 50)));
    }
    // Moves the write-ahead log into the main file. prepareHome copies the main file alone, so
    // rows still in the log would be lacking there.
    Db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("%s: %lld categories, %lld entries\n", qPrintable(out),
                Db().query(QStringLiteral("Select count(*) from Categories")).value(0, 0).toLongLong(),
                Db().query(QStringLiteral("Select count(*) from FileCategories")).value(0, 0).toLongLong());
    closeDb();
    return 0;
}

// The statement with its values written in, for the shell (values are our own numbers and
// fixed search words, quoted here as SQL literals). Names sort by their key columns there.
QString shellStatement(const FileListCriteria& criteria)
{
    QVariantList params;
    // params receives the values in the order of the statement's question marks, which the loop
    // below depends on.
    QString sql = FileListStore::mainStatement(criteria, criteria.sort, criteria.descending, &params);
    // The direction goes on the key column only; File_id stays ascending and settles the order of
    // equal names. If mainStatement words its ending differently, the replacement finds nothing
    // and the shell sorts by File_id without any error.
    const QString dir = criteria.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    if (criteria.sort == FileListSortKey::Interpret)
        sql.replace(QStringLiteral(" order by F.File_id"), QStringLiteral(" order by I.InterpretKey") + dir + QStringLiteral(", F.File_id"));
    else if (criteria.sort == FileListSortKey::Title)
        sql.replace(QStringLiteral(" order by F.File_id"), QStringLiteral(" order by T.NameKey") + dir + QStringLiteral(", F.File_id"));
    // Each pass fills the first question mark still left, so a value put in must not contain one
    // itself. Texts are quoted, numbers go in as they are.
    for (const QVariant& v : params) {
        const int at = int(sql.indexOf(QLatin1Char('?')));
        sql.replace(at, 1, v.typeId() == QMetaType::QString ? bench::sqlText(v.toString()) : v.toString());
    }
    return sql + QLatin1Char(';');
}

// The whole sqlite3 process printing the statement's rows (to nothing), in seconds.
double shellSeconds(const QString& store, const QString& sql)
{
    QProcess p;
    // The shell still formats each row, but nothing has to be read back through a pipe, which
    // would add this process's own work to the figure.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // Started before the process, so launching the shell and opening the store count as well.
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), store, sql});
    // A shell that isn't installed, runs over two minutes or reports an SQL error ends the whole
    // benchmark, as a median with a round left out would mislead.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e9;
}

// A home of its own holding `store` as the program's database, as a user's would.
QString prepareHome(const QString& home, const QString& store)
{
    // The program looks for its database below the home folder, so folder and file name must match
    // what it expects there.
    const QString folder = home + QStringLiteral("/Documents/Vellomar Database");
    QDir().mkpath(folder);
    const QString db = folder + QStringLiteral("/Vellomar.mdb");
    // The same home is used for round after round. Removing the log files too makes each start
    // begin from the plain copy and not from what the last one wrote.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(suffix));
    if (!QFile::copy(store, db)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(store));
        std::exit(1);
    }
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

// CLOCK_MONOTONIC has one origin for all processes on the machine and isn't moved by clock
// changes. That lets child subtract a value its parent took before the launch.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The program's main window, started as the program starts it (main()).
struct RunningProgram {
    // The order of these members matters: they are built from top to bottom and destroyed the
    // other way round, and sessionEnd refers to players, so players must come first.
    SharedObjectsGuard sharedObjects;
    PlayerWindow players;
    SessionEnd sessionEnd{players};
    // Null until Main calls the function that makes the window. The pointers below it lead to
    // controls inside that window and are good only as long as it lives.
    frmMain* main = nullptr;
    QWidget* window = nullptr;
    FlexGrid* grid = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* go = nullptr;

    // Both names are set before Main runs, because Qt builds settings and data paths from them.
    // The window is registered with sessionEnd inside the callback, so that is done by the time
    // Main gets it back.
    RunningProgram()
    {
        QApplication::setApplicationName(QStringLiteral("Vellomar"));
        QApplication::setOrganizationName(QStringLiteral("Tessarine"));
        Main([this] {
            main = new frmMain(players);
            sessionEnd.setMainWindow(main);
            return main;
        });
        window = main;
        // The controls are fetched by name, so renaming one in the form means changing it here
        // too.
        grid = bench::control<FlexGrid>(*window, "grdMp3");
        search = bench::control<QLineEdit>(*window, "txtSearch");
        go = bench::control<QPushButton>(*window, "cmdSearch");
    }
    // Until the list shows rows (or `rows` is reached) and the window has painted them.
    void waitForList(int rows)
    {
        // Rows() counts the header row as well, so 100,000 files need 100,001. The loop has no
        // time limit of its own; under startup the parent's two minutes bound it. A count of -1
        // from rowsOf lets it end at once.
        while (grid->Rows() - 1 < rows)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
    }
    // Uses the button as a user would, and handles the pending events before returning so that the
    // repaint falls within the caller's timing.
    void searchFor(const QString& text)
    {
        search->setText(text);
        go->click();
        QCoreApplication::processEvents();
    }
    // A double-click on a column's header cell, as the header reports it.
    void doubleClickHeader(int column)
    {
        Q_EMIT grid->horizontalHeader()->sectionDoubleClicked(column);
        QCoreApplication::processEvents();
    }
};

double megabytes(long kb)
{
    return double(kb) / 1024.0;
}

// One start of the program in this process (started by `startup`): prints the milliseconds
// from the launch to the filled list, the first search and the first sort by title, and the
// peak memory at each.
int child(const QString& home, qint64 launchedNs, int rows)
{
    // Counted from the parent's launch time, so process start, library loading and opening the
    // store are all included.
    const auto since = [&] { return double(monotonicNs() - launchedNs) / 1e6; };
    RunningProgram program;
    program.waitForList(rows);
    const double filled = since();
    // Read before the search, because VmHWM is a high-water mark: later steps can raise it, and
    // this figure is for the fill alone.
    const long filledPeak = bench::statusKb("VmHWM:");
    QElapsedTimer t;
    t.start();
    program.searchFor(QStringLiteral("a"));
    const double search = double(t.nsecsElapsed()) / 1e6;
    // The search is taken back outside the timing, so that the sort is measured on the whole list
    // and not on the matches for "a".
    program.search->clear();
    program.go->click();
    t.restart();
    program.doubleClickHeader(filelist::ColTitle);
    const double sort = double(t.nsecsElapsed()) / 1e6;
    // startOnce splits this line at single spaces and takes the fields 1, 3, 5, 7 and 9. Another
    // word or a changed order here shifts the figures there.
    std::printf("filled %.1f peak %.1f search %.1f sort %.1f peak %.1f\n", filled, megabytes(filledPeak), search,
                sort, megabytes(bench::statusKb("VmHWM:")));
    // _exit doesn't write out stdio buffers, so without this the parent, reading through a pipe,
    // would get an empty line.
    std::fflush(stdout);
    (void)home;
    ::_exit(0);
}

// Times are in milliseconds and peaks in megabytes; filledPeak belongs to the fill, peak to the
// end of the child's run.
struct StartFigures {
    double filled = 0, filledPeak = 0, search = 0, sort = 0, peak = 0;
};

// Runs this executable once in child mode with its home directed to `home`, and turns the printed
// line into figures. prepareHome must have put the store there before.
StartFigures startOnce(const QString& home, int rows)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // A documents folder set in the caller's environment could lead away from the prepared home.
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    // A platform chosen by the caller is kept, so the same run can be watched on a real display.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // Taken right before the start; anything put between the two would be counted as start-up
    // time.
    const qint64 launched = monotonicNs();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("child"), home, QString::number(launched), QString::number(rows)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "the program's start failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    // For "filled 812.0 peak 95.1 search ..." field 1 is 812.0 and field 3 is 95.1. value() gives
    // an empty text for a field that isn't there, which then reads as 0 instead of crashing.
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    StartFigures s;
    s.filled = f.value(1).toDouble();
    s.filledPeak = f.value(3).toDouble();
    s.search = f.value(5).toDouble();
    s.sort = f.value(7).toDouble();
    s.peak = f.value(9).toDouble();
    return s;
}

// Counts the rows of the list's own statement with empty criteria, so the number is what the grid
// should reach, whatever the statement joins or leaves out. No values are passed on, which relies
// on empty criteria needing none. Returns -1 if the store can't be opened.
qint64 rowsOf(const QString& store)
{
    platform::DbConnection db;
    if (!openStore(db, store))
        return -1;
    FileListStore s(db);
    QVariantList params;
    const QString sql = FileListStore::mainStatement(FileListCriteria{}, FileListSortKey::Interpret, false, &params);
    return db.query(QStringLiteral("Select count(*) from (") + sql + QLatin1Char(')')).value(0, 0).toLongLong();
}

// Start-up of the program on each store, in turns with the sqlite3 shell reading the list's
// rows; medians of `rounds` starts each.
int startup(const QStringList& stores, int rounds)
{
    QTemporaryDir scratch;
    std::printf("start-up to a filled list, then the first search \"a\" and the first sort by title "
                "(ms, medians of %d starts; the shell: its whole process reading the same rows)\n", rounds);
    std::printf("%-32s %7s %8s %8s %8s %8s %9s %9s\n", "store", "rows", "start", "search", "sort", "shell",
                "peak MB", "at fill");
    for (const QString& store : stores) {
        // Each store gets a home named after its file, cut at the first dot.
        const QString home = scratch.filePath(QFileInfo(store).baseName());
        const int rows = int(rowsOf(store));
        FileListCriteria all;
        const QString sql = shellStatement(all);
        std::vector<double> filled, search, sort, shell, peak, filledPeak;
        for (int r = 0; r < rounds; ++r) {
            // A fresh copy for each round, made before any clock runs.
            prepareHome(home, store);
            const auto ours = [&] {
                const StartFigures s = startOnce(home, rows);
                filled.push_back(s.filled);
                filledPeak.push_back(s.filledPeak);
                search.push_back(s.search);
                sort.push_back(s.sort);
                peak.push_back(s.peak);
            };
            const auto theirs = [&] { shell.push_back(shellSeconds(store, sql) * 1e3); };
            // Even rounds begin with the program, odd ones with the shell, so neither side always
            // profits from file pages the other has just brought into the cache.
            if (r % 2) {
                theirs();
                ours();
            } else {
                ours();
                theirs();
            }
            std::printf("  round %d: start %.0f ms, search %.0f ms, sort %.0f ms, shell %.0f ms; load %s\n", r + 1,
                        filled.back(), search.back(), sort.back(), shell.back(), qPrintable(bench::loadAverage()));
        }
        // The widths repeat those of the heading printed above; change them together.
        std::printf("%-32s %7d %8.0f %8.0f %8.0f %8.0f %9.1f %9.1f\n", qPrintable(QFileInfo(store).fileName()), rows,
                    bench::median(filled), bench::median(search), bench::median(sort), bench::median(shell),
                    bench::median(peak), bench::median(filledPeak));
        std::fflush(stdout);
    }
    return 0;
}

// The list's fills through the running main window, each in turns with the sqlite3 shell
// running the same statement; the medians of `rounds` rounds.
int run(const QString& store, int rounds)
{
    RunningProgram program;
    const int rows = int(rowsOf(store));
    program.waitForList(rows);

    // The entries below are filled by position, so the order of these fields must stay as the
    // braces give it. An empty prepare means there is nothing to do before the timing.
    struct Measure {
        const char* name;
        FileListCriteria shellCriteria;
        std::function<void()> prepare; // untimed
        std::function<void()> ours;
        std::vector<double> program, shell, ratio;
    };
    FileListCriteria byArtist;
    FileListCriteria searchA;
    searchA.searchText = QStringLiteral("a");
    FileListCriteria byTitle;
    byTitle.sort = FileListSortKey::Title;
    byTitle.descending = true; // the double-click turns the order round
    // Db() is the copy in the scratch home, so this write never reaches the store the shell reads.
    // It is what sets the first fill apart from the second.
    const auto changeStore = [] {
        Db().execute(QStringLiteral("Update Files set Hits = Hits + 1 where File_id = (Select min(File_id) from Files)"));
    };
    // The order is part of the measurement, since each step begins where the last one left the
    // window. The search leaves a filter, the title sort clears it untimed, and the last step
    // returns to the artist order, ready for the next round.
    std::vector<Measure> measures;
    measures.push_back({"fill after a change", byArtist, changeStore, [&] { program.main->LoadDatabase(QString()); QCoreApplication::processEvents(); }, {}, {}, {}});
    measures.push_back({"fill, store unchanged", byArtist, {}, [&] { program.main->LoadDatabase(QString()); QCoreApplication::processEvents(); }, {}, {}, {}});
    measures.push_back({"search \"a\"", searchA, {}, [&] { program.searchFor(QStringLiteral("a")); }, {}, {}, {}});
    measures.push_back({"sort by title", byTitle,
                        [&] {
                            program.search->clear();
                            program.go->click();
                        },
                        [&] { program.doubleClickHeader(filelist::ColTitle); }, {}, {}, {}});
    measures.push_back({"back to artist", byArtist, {}, [&] { program.doubleClickHeader(filelist::ColArtist); }, {}, {}, {}});

    std::printf("%d rows; each round: the program through its main window, the sqlite3 shell (whole process, "
                "rows printed to nothing) on the same statement, in turns\n", rows);
    bench::resetPeak();
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d, load %s:", r + 1, qPrintable(bench::loadAverage()));
        for (Measure& m : measures) {
            if (m.prepare)
                m.prepare();
            // Built outside both timings, so neither side pays for putting the text together.
            const QString sql = shellStatement(m.shellCriteria);
            double ours = 0, theirs = 0;
            const auto runOurs = [&] { ours = bench::seconds(m.ours) * 1e3; };
            const auto runTheirs = [&] { theirs = shellSeconds(store, sql) * 1e3; };
            if (r % 2) {
                runTheirs();
                runOurs();
            } else {
                runOurs();
                runTheirs();
            }
            m.program.push_back(ours);
            m.shell.push_back(theirs);
            // Kept per round, as the median of ratios isn't the ratio of medians: 100/50, 90/60
            // and 300/100 give 2.0, 1.5 and 3.0 with median 2.0, while the medians 100 and 60
            // would give 1.67. A load that slows both sides of a round cancels out here.
            m.ratio.push_back(ours / theirs);
            std::printf(" %s %.0f/%.0f ms;", m.name, ours, theirs);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\n%-24s %9s %9s %8s %8s\n", "medians", "program", "shell", "ratio", "rows");
    for (const Measure& m : measures)
        std::printf("%-24s %7.0f ms %6.0f ms %8.2f\n", m.name, bench::median(m.program), bench::median(m.shell),
                    bench::median(m.ratio));
    std::printf("peak memory of the running program: %.1f MB (RSS now %.1f MB)\n",
                megabytes(bench::statusKb("VmHWM:")), megabytes(bench::statusKb("VmRSS:")));
    // Needed before _exit, which skips the buffers and also the destructors of the window and its
    // helpers.
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is built, as its constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Read from argv directly, because the mode must be known before there is an application
    // object to ask.
    const QStringList args = [&] {
        QStringList a;
        for (int i = 0; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    // The running window's home, made before the application reads its folders.
    QTemporaryDir scratch;
    // value(1) gives an empty text when no mode was named, where args[1] would be out of range.
    // The store must lie in the home before the environment is turned to it.
    if (args.value(1) == QLatin1String("run") && args.size() >= 3) {
        prepareHome(scratch.path(), args[2]);
        bench::usePrivateHome(scratch.path());
    }
    QApplication app(argc, argv);
    const StoreOwner programStore; // the program's connection, closed before the application goes
    if (args.size() >= 3 && args[1] == QLatin1String("generate"))
        return generate(args[2], args.size() >= 4 ? args[3].toInt() : 100000);
    if (args.size() >= 4 && args[1] == QLatin1String("tree"))
        return addTree(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2], args.size() >= 4 ? args[3].toInt() : 7);
    if (args.size() >= 3 && args[1] == QLatin1String("startup")) {
        QStringList stores = args.mid(2);
        int rounds = 7;
        // A last argument without an extension is taken as the number of rounds: "startup a.mdb
        // b.mdb 5" means two stores and five rounds. Store files therefore need an extension in
        // their names.
        if (!stores.isEmpty() && QFileInfo(stores.last()).suffix().isEmpty()) {
            rounds = stores.last().toInt();
            stores.removeLast();
        }
        return startup(stores, rounds);
    }
    // Used only by startOnce, with the home, the launch time and the row count in this order; the
    // usage text leaves it out.
    if (args.size() >= 5 && args[1] == QLatin1String("child"))
        return child(args[2], args[3].toLongLong(), args[4].toInt());
    std::fprintf(stderr, "usage: filelist_bench generate <store> [files] | tree <store> <copy with a tree> | run <store> [rounds] |"
                         " startup <store>... [rounds]\n");
    return 2;
}
