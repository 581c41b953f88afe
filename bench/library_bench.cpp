// Category library file benchmark: a collection of 100,000 files, 1,000 categories and
// 100,000 entries (five categories of 10,000 entries, the rest of about 50; names and paths
// with commas and umlauts). Times the export to a file and the import of that file into a
// collection that knows the files but has no categories, through the tree menu's command
// (file chosen, read, stored, the tree rebuilt), in turns with the sqlite3 shell running the
// same inserts on a copy of the same collection; prints the medians of several runs, the
// machine's load and the process's peak memory.
//
//   library_bench [runs]
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/LibraryCommands.h"
#include "categories/LibraryFile.h"
#include "scanner/ScanState.h"
#include "core/Globals.h"
#include "ui/ImageLists.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

namespace {

using bench::median;

constexpr int kFiles = 100000;
constexpr int kCategories = 1000;
// Applies to the first five categories, which together hold half of all entries.
constexpr int kBig = 10000;

// For statements with a single number as their result, such as a count; only the first column of
// the first row is read.
qint64 scalar(platform::DbConnection& db, const QString& sql)
{
    return db.query(sql).value(0, 0).toLongLong();
}

// User and system time of the whole process, all threads together, so it leaves out waiting for
// the disk. Callers take the difference of two readings.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Linux gives ru_maxrss in kilobytes. It is the highest value so far and never falls, so a later
// reading can only show growth.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Gives the caller an open connection to a fresh copy, or null if copying or opening fails. Only
// the main file is replaced: log files beside `path` are the caller's to remove, and `from` must
// have no rows waiting in a log of its own.
std::unique_ptr<platform::DbConnection> openCopy(const QString& from, const QString& path)
{
    QFile::remove(path);
    if (!QFile::copy(from, path))
        return nullptr;
    auto db = std::make_unique<platform::DbConnection>();
    QString error;
    if (!openStore(*db, path, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return nullptr;
    }
    return db;
}

// Writes the files first and then the categories whose entries refer to them. File 12345, for
// example, becomes "Künstler 123, Band - Titel 12345.mp3" in "/music/Ordner 12, Teil/" with length
// 120 + 45 = 165. The running number makes each path unique, which shellImport needs to find a
// file by its path.
bool makeCollection(platform::DbConnection& db)
{
    {
        // The block ends this transaction before the category store begins its own writes on the
        // same connection.
        platform::Transaction tx(db);
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("Künstler %1, Band - Titel %2.mp3").arg(i / 100).arg(i);
            db.execute(QStringLiteral("Insert into Files (Name, Path, Length, Extension_id, Genre_id) "
                                      "values (?, ?, ?, 1, 255)"),
                       {name, QStringLiteral("/music/Ordner %1, Teil/").arg(i / 1000) + name, 120 + i % 300});
        }
        tx.commit();
    }
    CategoryStore store(db);
    qint64 next = 0;
    // 7919 and 100,000 have no common factor, so the 100,000 draws reach each id from 1 to kFiles
    // exactly once and no category holds a file twice. This expects the ids to start at 1 in the
    // copied template.
    auto take = [&](int count) {
        std::vector<qint64> ids(static_cast<std::size_t>(count));
        for (qint64& id : ids)
            id = (next++ * 7919) % kFiles + 1;
        return ids;
    };
    for (int c = 0; c < kCategories; ++c) {
        // Every third name has a comma and a number sign, the others umlauts, so the library
        // file's quoting and encoding are put to work.
        const QString name = c % 3 == 0 ? QStringLiteral("Rock, Pop #%1").arg(c) : QStringLiteral("Größte Hits %1").arg(c);
        const qint64 id = *store.addCategory(name);
        // 5 * 10,000 + 250 * 51 + 745 * 50 comes to 100,000 entries.
        store.appendEntries(id, take(c < 5 ? kBig : (c < 5 + 250 ? 51 : 50)));
    }
    return scalar(db, QStringLiteral("Select count(*) from FileCategories")) > 0;
}

// The statements the sqlite3 shell runs for the same import: each category of the source in id
// order with its entries at 1..n, every File_id looked up by its path, committed in the same
// groups as the program commits them.
QByteArray shellImport(platform::DbConnection& source)
{
    CategoryStore store(source);
    const QStringList names = store.libraryCategoryNames();
    QHash<QString, std::vector<CategoryStore::LibraryEntry>> byName;
    // The hash has no order of its own, so the name list gives the order of the categories. Within
    // a category the vector keeps the order in which the entries were reported, and the positions
    // are numbered from it.
    store.forEachLibraryEntry([&](const CategoryStore::LibraryEntry& e) { byName[e.parent].push_back(e); });
    QString sql;
    // Counts the rows since the last Begin; 0 also means that no transaction is open.
    std::size_t group = 0;
    for (const QString& name : names) {
        if (group == 0)
            sql += QStringLiteral("Begin;\n");
        sql += QStringLiteral("Insert into Categories (Category, CategoryKey) values (%1, %2);\n")
                   .arg(bench::sqlText(name), bench::sqlText(platform::foldKey(name)));
        // A category without entries gets an empty vector here and so only its Categories row.
        const std::vector<CategoryStore::LibraryEntry>& entries = byName[name];
        qint64 position = 0;
        // The category is found as the one with the highest id, which is right because its own
        // insert came just before and nothing else writes to this store.
        for (const CategoryStore::LibraryEntry& e : entries)
            sql += QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                  "Filename, FilenameKey) values ((Select File_id from Files where Path = %1), "
                                  "(Select max(Category_id) from Categories), %2, %3, %4, %5, %6);\n")
                       .arg(bench::sqlText(e.path))
                       .arg(++position)
                       .arg(bench::sqlText(name), bench::sqlText(platform::foldKey(name)), bench::sqlText(e.fileName),
                            bench::sqlText(platform::foldKey(e.fileName)));
        // The category's own row counts too. A commit falls only between categories: one of 10,000
        // entries adds 10,001 and closes its group at once, while those with 51 entries add 52
        // each and need 97 of them to pass 5,000.
        group += entries.size() + 1;
        if (group >= 5000) {
            sql += QStringLiteral("Commit;\n");
            group = 0;
        }
    }
    // Closes the last group if it stayed below the limit; after a full one nothing is open and
    // another Commit would be an error.
    if (group > 0)
        sql += QStringLiteral("Commit;\n");
    return sql.toUtf8();
}

// The user's answers: the library file in the open dialog; any message ends the run, as the
// import of a file whose files are all stored has nothing to say.
class ChooseFile final : public platform::DialogService {
public:
    explicit ChooseFile(QString file) : m_file(std::move(file)) {}
    // Ending the process keeps an unattended run from going on with an import that reported
    // something.
    platform::MsgResult message(const platform::MessageRequest& request, QWidget*) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(request.text));
        std::exit(1);
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    std::optional<QString> openFileName(const platform::FileDialogRequest&, QWidget*) override { return m_file; }
    std::optional<QStringList> openFileNames(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QString> saveFileName(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QString> folder(const QString&, const QString&, QWidget*) override { return {}; }
    bool setupPrinter(QPrinter&, QWidget*) override { return false; }

private:
    QString m_file;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    // atoi gives 0 for text that isn't a number, and the lower bound turns that and negative
    // values into one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir scratch;
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    const QString sourcePath = scratch.filePath(QStringLiteral("source.mdb"));
    const QString knownPath = scratch.filePath(QStringLiteral("known.mdb"));
    const QString file = scratch.filePath(QStringLiteral("Bibliothek.vlb"));

    QElapsedTimer made;
    made.start();
    // Stays open under its own connection for the export and for shellImport, apart from the
    // shared Db() that the imports use.
    std::unique_ptr<platform::DbConnection> source = openCopy(templ, sourcePath);
    if (!source || !makeCollection(*source)) {
        std::fprintf(stderr, "cannot make the collection from %s\n", qPrintable(templ));
        return 1;
    }
    const qint64 entries = scalar(*source, QStringLiteral("Select count(*) from FileCategories"));
    std::printf("collection: %lld files, %lld categories, %lld entries, made in %.1f s\n",
                scalar(*source, QStringLiteral("Select count(*) from Files")),
                scalar(*source, QStringLiteral("Select count(*) from Categories")), entries, made.elapsed() / 1000.0);
    // The other collection: the same files, no categories.
    {
        // The base is only copied from after this block, never imported into, so each run meets
        // the same starting state.
        bench::copyStore(*source, knownPath + QStringLiteral(".base"));
        platform::DbConnection known;
        if (!openStore(known, knownPath + QStringLiteral(".base")))
            return 1;
        CategoryStore(known).deleteAll();
        // Later copies take the main file alone. Without this the deletion could still sit in the
        // log and the copies would have their categories back.
        known.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        known.close();
    }
    const double before = peakMegabytes();

    std::vector<double> exportMs;
    // Each run writes the same file, and the one left by the last run is what the imports read.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QString error;
        if (!LibraryTransfer::exportLibrary(*source, file, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        exportMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("export: median %.0f ms of %d runs (%.1f MB file)\n", median(exportMs), runs,
                QFileInfo(file).size() / 1048576.0);

    // The import as the user runs it from the tree's menu, in turns with the sqlite3 shell
    // running the same inserts on another copy of the same collection.
    const QByteArray reference = shellImport(*source);
    const QString referencePath = scratch.filePath(QStringLiteral("reference.mdb"));
    // The tree is given a pointer to the images, so they are declared before it and outlive it.
    const ImageList images = makeTreeImages(app.style());
    CategoryTree tree;
    tree.setImages(&images);
    tree.resize(300, 700);
    tree.show();
    // The service that was in place is kept here and put back at the end.
    std::unique_ptr<platform::DialogService> realDialogs =
        platform::setDialogService(std::make_unique<ChooseFile>(file));
    ScanState scan;
    LibraryCommandHost host;
    host.tree = &tree;
    host.scan = &scan;
    std::vector<double> rebuildMs;
    // The command rebuilds the tree through this function, so the rebuild is timed on its own
    // while still being part of the whole import.
    host.loadTree = [&] { rebuildMs.push_back(bench::seconds([&] { tree.LoadTree(); }) * 1e3); };
    double storeMs = 0;
    double storeCpuMs = 0;
    LibraryCommands commands(host);
    std::printf("load average before the imports: %s\n", qPrintable(bench::loadAverage()));
    const bench::Paired import = bench::timePaired(
        runs,
        [&](int) {
            // The connection of the run before has to be closed before its file and logs are
            // removed.
            closeDb();
            for (const QString& path : {knownPath, referencePath})
                for (const char* suffix : {"", "-wal", "-shm"})
                    QFile::remove(path + QLatin1String(suffix));
            if (!QFile::copy(knownPath + QStringLiteral(".base"), referencePath))
                std::exit(1);
            // openCopy gives null on failure, which the check on the next line turns into the end
            // of the run.
            adoptDb(openCopy(knownPath + QStringLiteral(".base"), knownPath));
            if (!hasDb())
                std::exit(1);
            // Shows the tree without categories before the clock starts. This direct call isn't
            // recorded by host.loadTree, and clearing the list leaves only the coming run's
            // rebuild in it.
            tree.LoadTree();
            rebuildMs.clear();
        },
        [&](int) { commands.mnuImport_Click(); },
        [&](int) { return bench::shellRun(referencePath, reference, {}, false); });
    // What the store's part alone takes (the file read and the rows written, without the tree).
    {
        std::vector<double> ms, cpu;
        // At most three runs, as this is only a breakdown of the figure above.
        for (int i = 0; i < std::min(runs, 3); ++i) {
            closeDb();
            // Only the logs are removed here, because openCopy replaces the main file itself.
            for (const char* suffix : {"-wal", "-shm"})
                QFile::remove(knownPath + QStringLiteral(".store") + QLatin1String(suffix));
            adoptDb(openCopy(knownPath + QStringLiteral(".base"), knownPath + QStringLiteral(".store")));
            // Read after the copy is made and opened, so that work isn't counted.
            const double cpuBefore = cpuMs();
            ms.push_back(bench::seconds([&] {
                QFile in(file);
                if (!in.open(QIODevice::ReadOnly))
                    std::exit(1);
                LibraryImportResult result;
                LibraryTransfer::importLibrary(Db(), LibraryFile::parse(in), result, scan);
            }) * 1e3);
            cpu.push_back(cpuMs() - cpuBefore);
        }
        storeMs = median(ms);
        storeCpuMs = median(cpu);
        // Lets go of the last ".store" copy before the results of the paired runs are opened.
        closeDb();
    }
    platform::DbConnection known;
    platform::DbConnection shellStore;
    if (!openStore(known, knownPath) || !openStore(shellStore, referencePath))
        return 1;
    // Both stores hold the same entries, numbered 1..n.
    const QString rows = QStringLiteral("Select count(*), sum(FileCategories.File_id * [Position]), "
                                        "sum(length(Parent) + length(Filename)), count(distinct Category_id) "
                                        "from FileCategories");
    // Lowest 1, highest n and n different values together leave only 1 to n. Positions 1, 2, 2, 4
    // pass the first two tests with n = 4, but have three different values and are counted.
    const QString gapsSql = QStringLiteral(
        "Select count(*) from (Select Category_id, count(*) as n, min([Position]) as lo, max([Position]) as hi, "
        "count(distinct [Position]) as d from FileCategories group by Category_id) where lo <> 1 or hi <> n or d <> n");
    const platform::RecordSet ours = known.query(rows);
    const platform::RecordSet theirs = shellStore.query(rows);
    const qint64 imported = ours.value(0, 0).toLongLong();
    const qint64 gaps = scalar(known, gapsSql);
    // The sum of File_id times position differs when entries are swapped, which a plain count
    // wouldn't show. Comparing whole rows also covers the text lengths and the number of
    // categories.
    if (imported != entries || gaps != 0 || ours.row(0) != theirs.row(0) || ours.value(0, 3).toInt() != kCategories) {
        std::fprintf(stderr, "import wrong: %lld entries (the shell %lld), %lld categories with gaps\n", imported,
                     theirs.value(0, 0).toLongLong(), gaps);
        return 1;
    }
    // The goal is only printed: a higher ratio doesn't change the exit code, whereas wrong rows
    // end the run with 1 above.
    std::printf("import through the tree's menu into a collection that knows the files (with the tree's rebuild): "
                "median %.0f ms of %d runs; the sqlite3 shell, the same rows: %.0f ms; ratio %.2f (goal <= 1.2); "
                "load %s\n",
                import.program, runs, import.shell, import.program / import.shell, qPrintable(bench::loadAverage()));
    std::printf("of that the tree's rebuild (last run): %.0f ms; the store's part alone (the file read, the rows "
                "written): %.0f ms (%.0f ms of processor time)\n",
                median(rebuildMs), storeMs, storeCpuMs);
    platform::setDialogService(std::move(realDialogs));
    std::printf("peak memory: %.0f MB (%.0f MB before the runs)\n", peakMegabytes(), before);
    return 0;
}
