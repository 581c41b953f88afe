// Category tree benchmark: a store of 100,000 files, 1,000 categories and 100,000 entries
// (five categories of 10,000 entries, the rest of about 50). Times the changes the tree's
// commands make (each one transaction, before the rebuild), the rebuild of the tree and the
// expanding of a 10,000-entry category; prints the median of several runs of each. The deletes
// are timed in turns with the sqlite3 shell making them in a copy of the store (its statements
// timed by its own timer, its whole process beside), with the machine's load.
//
//   tree_bench
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "ui/ImageLists.h"
#include "platform/Database.h"

namespace {

using bench::median;
using bench::scalar;
using bench::timeRuns;

constexpr int kFiles = 100000;
constexpr int kCategories = 1000;
constexpr int kBig = 10000;

std::vector<qint64> makeStore(const QString& path)
{
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    if (!QFile::copy(templ, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templ));
        return {};
    }
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!openStore(Db(), path, &error)) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return {};
    }
    auto& db = Db();
    {
        platform::Transaction tx(db);
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("Artist %1 - Title %2.mp3").arg(i / 100).arg(i);
            db.execute(QStringLiteral("Insert into Files (Name, Path, Length, Extension_id, Genre_id) "
                                      "values (?, ?, ?, 1, 255)"),
                       {name, QStringLiteral("/music/%1/").arg(i / 1000) + name, 120 + i % 300});
        }
        tx.commit();
    }
    // The entries go in through the store's own append, as the program's commands add them.
    CategoryStore store(db);
    std::vector<qint64> big;
    qint64 next = 0;
    auto take = [&](int count) {
        std::vector<qint64> ids(static_cast<std::size_t>(count));
        for (qint64& id : ids)
            id = (next++ * 7919) % kFiles + 1;
        return ids;
    };
    for (int c = 0; c < kCategories; ++c) {
        const qint64 id = *store.addCategory(QStringLiteral("Kategorie %1").arg(c, 4, 10, QLatin1Char('0')));
        if (c < 5) {
            big.push_back(id);
            store.appendEntries(id, take(kBig));
        } else {
            store.appendEntries(id, take(c < 5 + 250 ? 51 : 50));
        }
    }
    return big;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    QTemporaryDir scratch;
    QElapsedTimer timer;
    timer.start();
    const std::vector<qint64> big = makeStore(scratch.filePath(QStringLiteral("Vellomar.mdb")));
    if (big.size() != 5)
        return 1;
    std::printf("store: %lld files, %lld categories, %lld entries, made in %.1f s\n",
                scalar(QStringLiteral("Select count(*) from Files")),
                scalar(QStringLiteral("Select count(*) from Categories")),
                scalar(QStringLiteral("Select count(*) from FileCategories")), timer.elapsed() / 1000.0);

    CategoryStore store(Db());
    const ImageList images = makeTreeImages(app.style());
    CategoryTree tree;
    tree.setImages(&images);
    tree.resize(300, 700);
    tree.show();

    QCoreApplication::processEvents();
    std::printf("load average before the tree: %s\n", qPrintable(bench::loadAverage()));
    const double totals = timeRuns(7, [&](int) { store.categoryTotals(); });
    const double names = timeRuns(7, [&](int) { store.categoriesInTreeOrder(); });
    std::printf("the tree's reads alone: the categories' playing times %.0f ms, their names in order %.1f ms\n",
                totals, names);
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    const double load = timeRuns(7, [&](int) {
        tree.LoadTree();
        tree.repaint();
    });
    std::printf("LoadTree of 100,000 entries (with its paint): %.0f ms (goal <= 150 ms); load %s\n", load,
                qPrintable(bench::loadAverage()));
    std::printf("memory: RSS %.1f MB before the tree, %.1f MB with it, peak %.1f MB while it was built\n",
                double(before) / 1024.0, double(bench::statusKb("VmRSS:")) / 1024.0,
                double(bench::statusKb("VmHWM:")) / 1024.0);

    const QString bigKey = QStringLiteral("CAT_") + *store.categoryName(big[0]);
    const double expand = timeRuns(
        5,
        [&](int) {
            tree.node(bigKey)->setExpanded(true);
            tree.repaint();
        },
        [&](int) {
            // Collapsed first (the rebuild would open it again), then a fresh tree: the expand
            // is the first since the rebuild, as after a change.
            tree.node(bigKey)->setExpanded(false);
            tree.LoadTree();
            tree.repaint();
        });
    std::printf("expanding a 10,000-entry category first after a rebuild (with its paint): %.1f ms (goal < 100 ms)\n",
                expand);

    // The shell works on a copy of the same store and makes the same changes with the plain
    // statements (one transaction each), in turns with the program.
    const QString reference = QFileInfo(Db().path()).absolutePath() + QStringLiteral("/reference.mdb");
    // The rows of the categories the runs delete, kept to put them back (in both copies).
    Db().execute(QStringLiteral("Create table BenchCategories as Select * from Categories where Category_id in (?, ?, ?)"),
                 {big[2], big[3], big[4]});
    Db().execute(QStringLiteral("Create table BenchEntries as Select * from FileCategories where Category_id in (?, ?, ?)"),
                 {big[2], big[3], big[4]});
    bench::copyStore(Db(), reference);
    const QByteArray warmUp = bench::shellWarmUp(Db());
    std::printf("load average before the changes: %s; the sqlite3 shell's start with reading the category tables: "
                "%.1f ms\n",
                qPrintable(bench::loadAverage()), bench::shellRun(reference, QByteArray(), warmUp).processMs);

    // One entry from the middle of a 10,000-entry category, the rows above it moved up.
    qint64 middle = 0;
    qint64 middlePosition = 0;
    const bench::Paired deleteEntry = bench::timePaired(
        7,
        [&](int) {
            middlePosition = store.entryCount(big[0]) / 2;
            middle = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                           "and [Position] = ?"),
                            {big[0], middlePosition});
        },
        [&](int) { store.deleteEntry(middle); },
        [&](int) {
            return bench::shellRun(reference, QStringLiteral("Begin;\nDelete from FileCategories where FileCategory_id = %1;\n"
                                                            "Update FileCategories set [Position] = [Position] - 1 "
                                                            "where Category_id = %2 and [Position] > %3;\nCommit;\n")
                                                 .arg(middle)
                                                 .arg(big[0])
                                                 .arg(middlePosition)
                                                 .toUtf8(),
                                   warmUp);
        });
    std::printf("delete one entry from the middle of a 10,000-entry category: %.1f ms (goal < 50 ms); the sqlite3 "
                "shell: %.1f ms (%.1f ms with its start); load %s\n",
                deleteEntry.program, deleteEntry.shell, deleteEntry.shellProcess, qPrintable(bench::loadAverage()));

    const double rename = timeRuns(5, [&](int i) {
        store.renameCategory(big[1], i % 2 ? QStringLiteral("Umbenannt") : QStringLiteral("Noch einmal umbenannt"));
    });
    std::printf("rename a 10,000-entry category: %.1f ms (goal < 50 ms)\n", rename);

    // Each run deletes one of three 10,000-entry categories; from the fourth run on, the one
    // deleted three runs before is put back first, row for row, in both stores.
    const auto restore = [&](qint64 id) {
        return QStringLiteral("Insert into Categories Select * from BenchCategories where Category_id = %1;\n"
                              "Insert into FileCategories Select * from BenchEntries where Category_id = %1;\n")
            .arg(id);
    };
    const bench::Paired deleteCategory = bench::timePaired(
        5,
        [&](int i) {
            if (i < 3)
                return;
            const qint64 id = big[std::size_t(2 + i % 3)];
            {
                platform::Transaction tx(Db());
                for (const QString& sql : restore(id).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    Db().execute(sql);
                tx.commit();
            }
            bench::shellRun(reference, (QStringLiteral("Begin;\n") + restore(id) + QStringLiteral("Commit;\n")).toUtf8());
        },
        [&](int i) { store.deleteCategory(big[std::size_t(2 + i % 3)]); },
        [&](int i) {
            const qint64 id = big[std::size_t(2 + i % 3)];
            return bench::shellRun(reference, QStringLiteral("Begin;\nDelete from FileCategories where Category_id = %1;\n"
                                                            "Delete from Categories where Category_id = %1;\nCommit;\n")
                                                 .arg(id)
                                                 .toUtf8(),
                                   warmUp);
        });
    std::printf("delete a 10,000-entry category: %.1f ms (goal < 50 ms); the sqlite3 shell: %.1f ms (%.1f ms with "
                "its start); load %s\n",
                deleteCategory.program, deleteCategory.shell, deleteCategory.shellProcess,
                qPrintable(bench::loadAverage()));

    const double reload = timeRuns(3, [&](int) { tree.LoadTree(); });
    const qint64 withGaps = bench::categoryPositionGaps();
    std::printf("LoadTree after the changes (%lld entries): %.0f ms; categories with gaps: %lld\n",
                scalar(QStringLiteral("Select count(*) from FileCategories")), reload, withGaps);
    closeDb();
    return withGaps == 0 ? 0 : 2;
}
