// Clean-up and delete benchmark: a store of many files that exist on disk (empty files
// in a scratch folder), several categories over them, a third of the files removed from
// disk; times the database clean-up and the removal of a large selection, each with the
// rebuild of the list and the tree, and checks that the positions stay dense.
//
//   cleanup_bench [files]     (default 100000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "ui/CommandHost.h"
#include "mainwindow/DatabaseCleanup.h"
#include "mainwindow/FileListLoader.h"
#include "mainwindow/FlexGrid.h"
#include "store/SelectionStore.h"
#include "platform/Database.h"
#include "store/Schema.h"

namespace {

// Takes the first column of the first row as an integer, so it suits queries that yield one
// number, such as the counts used here.
qint64 scalar(const QString& sql)
{
    return Db().query(sql).value(0, 0).toLongLong();
}

// Builds the store at path and one empty file per row in folder. Returns false when the template
// cannot be copied, the store cannot be opened or a file cannot be created.
bool makeStore(const QString& path, const QString& folder, int files)
{
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    if (!QFile::copy(templ, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templ));
        return false;
    }
    // The connection is put in place first, because openStore and the inserts below reach it
    // through Db().
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!openStore(Db(), path, &error)) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return false;
    }
    auto& db = Db();
    // One transaction spans all inserts; otherwise SQLite would commit each statement on its own
    // and the setup would take far longer.
    platform::Transaction tx(db);
    db.execute(QStringLiteral("Insert into Quality (Quality) values (128)"));
    db.execute(QStringLiteral("Insert into Drive (Drive) values ('/')"));
    db.execute(QStringLiteral("Insert into Albums (Name, NameKey) values ('Album', 'album')"));
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("%1.mp3").arg(i, 6, 10, QLatin1Char('0'));
        const QString filePath = folder + QLatin1Char('/') + name;
        // Opening for writing is enough to create the empty file. The handle closes at the end of
        // each pass, so the number of open files does not grow with the store.
        QFile f(filePath);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Each block of 1000 files shares an artist and a title, inserted just before the first
        // file that refers to them.
        if (i % 1000 == 0) {
            db.execute(QStringLiteral("Insert into Interpret (Interpret, InterpretKey) values (?, ?)"),
                       {QStringLiteral("Artist %1").arg(i / 1000), QStringLiteral("artist %1").arg(i / 1000)});
            db.execute(QStringLiteral("Insert into Titel (Name, NameKey) values (?, ?)"),
                       {QStringLiteral("Title %1").arg(i / 1000), QStringLiteral("title %1").arg(i / 1000)});
        }
        // The ids rely on numbering from 1 in insertion order: file 2500 gets artist and title 3,
        // which were added at i = 2000.
        db.execute(QStringLiteral("Insert into Files (Title_id, Inter_id, Name, Path, SizeInBytes, DateLastModified, "
                                  "Drive_id, Quality_id, Length, Extension_id, Genre_id, Album_id) values "
                                  "(?, ?, ?, ?, 4000000, '2024-01-01 10:00:00', 1, 1, 240, 1, 255, 1)"),
                   {i / 1000 + 1, i / 1000 + 1, name, filePath});
    }
    // 50 categories of 400 entries each, spread over the whole collection.
    for (int c = 0; c < 50; ++c) {
        const QString category = QStringLiteral("Category %1").arg(c);
        db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"),
                   {category, platform::foldKey(category)});
        // Read before the entries go in, since their inserts change the last insert id.
        const qint64 categoryId = db.lastInsertId();
        for (int p = 1; p <= 400; ++p) {
            // Strides through the file ids, with 1 added because they start at 1. With 100000
            // files, category 0 at position 1 gets 104729 % 100000 + 1 = 4730. The stride shares
            // no factor with 100000, so no file repeats within a category at that size.
            const qint64 fileId = (qint64(c) * 7919 + qint64(p) * 104729) % files + 1;
            db.execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                      "Filename, FilenameKey) values (?, ?, ?, ?, ?, '', '')"),
                       {fileId, categoryId, p, category, platform::foldKey(category)});
        }
    }
    tx.commit();
    return true;
}

// Counts categories whose positions do not run from 1 to their number of entries. Positions 1, 2,
// 4 give n = 3 but hi = 4, so that category counts. One without entries forms no group and is not
// counted.
qint64 gaps()
{
    return scalar(QStringLiteral("Select count(*) from (Select ParentKey, count(*) as n, min([Position]) as lo, "
                                 "max([Position]) as hi from FileCategories group by ParentKey) "
                                 "where lo <> 1 or hi <> n"));
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // the widgets then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    const int files = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("music"));
    QDir().mkpath(folder);
    G().LetterFilter = QStringLiteral("All");
    G().SortOrder = QStringLiteral("ASC");
    G().SortByInterpret = true;

    QElapsedTimer timer;
    timer.start();
    if (!makeStore(scratch.filePath(QStringLiteral("Vellomar.mdb")), folder, files))
        return 1;
    std::printf("store of %d files and %lld entries made in %.1f s\n", files,
                scalar(QStringLiteral("Select count(*) from FileCategories")), timer.elapsed() / 1000.0);

    // Every third file leaves the disk while its row stays in the store: 33334 of 100000. The name
    // pattern must match the one in makeStore.
    int gone = 0;
    for (int i = 0; i < files; i += 3, ++gone)
        QFile::remove(folder + QStringLiteral("/%1.mp3").arg(i, 6, 10, QLatin1Char('0')));

    FlexGrid grid;
    CategoryTree tree;
    FileListControls controls;
    controls.grid = &grid;
    CommandHost host;
    host.grid = &grid;
    // Both hooks capture the widgets by reference and run the same rebuild that is timed alone
    // below.
    host.loadDatabase = [&](const QString& ids) { fillFileList(controls, ids); };
    host.loadTree = [&] { tree.LoadTree(); };

    // A baseline over the full list, to set against the clean-up time, which includes a rebuild.
    timer.restart();
    fillFileList(controls, QString());
    tree.LoadTree();
    const double rebuild = timer.elapsed() / 1000.0;
    std::printf("list and tree rebuilt alone: %.2f s\n", rebuild);

    timer.restart();
    const int removed = DatabaseCleanup(host).CleanDatabase();
    std::printf("clean-up: %d of %d files removed (%d gone from disk) in %.2f s with the rebuild; "
                "categories with gaps: %lld\n",
                removed, files, gone, timer.elapsed() / 1000.0, gaps());

    // A selection of 10,000 rows from all over the list, through the store alone.
    QStringList paths;
    // Taking every fifth row spreads the selection over the list; a small store yields fewer than
    // 10,000 paths. They are gathered before the timer restarts, so reading the grid is not timed.
    for (int r = 1; r < grid.Rows() && paths.size() < 10000; r += 5)
        paths << grid.rowPath(r);
    timer.restart();
    const int deleted = SelectionStore(Db()).removeFilesByPath(paths);
    std::printf("delete of a %lld-row selection: %d files in %.2f s (without the rebuild); categories with gaps: %lld\n",
                qint64(paths.size()), deleted, timer.elapsed() / 1000.0, gaps());
    // Closes the database before scratch goes out of scope and deletes the folder holding it.
    closeDb();
    // Exit code 0 needs both removal counts to match exactly, 2 means one differs, and 1 above
    // means the store was not built. The gap counts appear only in the printed lines.
    return removed == gone && deleted == paths.size() ? 0 : 2;
}
