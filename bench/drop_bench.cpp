// Drops onto the category tree: a store of 20,000 files (10,000 of them on disk, empty, for the
// playlist's existence test) and a category of 10,000 entries. Times, as the median of several
// runs, the store's transaction alone and the whole drop through the tree's drop handler (with
// the rebuild of the tree):
//   - the entry at position 1 of the 10,000-entry category moved onto its last entry;
//   - 1,000 file-list rows dropped on a category;
//   - a playlist of 10,000 lines, every file already stored, dropped on the tree.
// The move is timed in turns with the sqlite3 shell moving the same entry in a copy of the store
// (its statements timed by its own timer, its whole process beside), with the machine's load.
//
//   drop_bench
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeDragData.h"
#include "categories/TreeDrop.h"
#include "scanner/ScanState.h"
#include "core/Globals.h"
#include "ui/FileListDragData.h"
#include "ui/ImageLists.h"
#include "platform/Database.h"

namespace {

using bench::median;
using bench::scalar;
using bench::timeRuns;

constexpr int kFiles = 20000;
constexpr int kOnDisk = 10000;
constexpr int kBig = 10000;
constexpr int kRows = 1000;

QString entryKeyAt(qint64 categoryId, qint64 position)
{
    const qint64 id = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                            "and [Position] = ?"),
                             {categoryId, position});
    return QStringLiteral("file%1pos%2").arg(id).arg(position);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    QTemporaryDir scratch;
    const QString music = scratch.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    const QString storePath = scratch.filePath(QStringLiteral("Vellomar.mdb"));
    if (!QFile::copy(templ, storePath)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templ));
        return 1;
    }
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!openStore(Db(), storePath, &error)) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    auto& db = Db();
    QStringList onDisk;
    std::vector<qint64> fileIds;
    {
        platform::Transaction tx(db);
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("Artist %1 - Title %2.mp3").arg(i / 100).arg(i);
            const QString path = music + QLatin1Char('/') + name;
            if (i < kOnDisk) {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly))
                    return 1;
                onDisk << path;
            }
            db.execute(QStringLiteral("Insert into Files (Name, Path, Length, Extension_id, Genre_id) "
                                      "values (?, ?, ?, 1, 255)"),
                       {name, path, 120 + i % 300});
            fileIds.push_back(db.lastInsertId());
        }
        tx.commit();
    }
    CategoryStore store(db);
    const qint64 big = *store.addCategory(QStringLiteral("Groß"));
    store.appendEntries(big, std::vector<qint64>(fileIds.begin(), fileIds.begin() + kBig));
    const qint64 target = *store.addCategory(QStringLiteral("Ziel"));
    for (int c = 0; c < 50; ++c)
        store.appendEntries(*store.addCategory(QStringLiteral("Kategorie %1").arg(c)),
                            std::vector<qint64>(fileIds.begin() + c * 100, fileIds.begin() + c * 100 + 100));
    std::printf("store: %lld files (%d on disk), %lld categories, %lld entries\n",
                scalar(QStringLiteral("Select count(*) from Files")), kOnDisk,
                scalar(QStringLiteral("Select count(*) from Categories")),
                scalar(QStringLiteral("Select count(*) from FileCategories")));

    const ImageList images = makeTreeImages(app.style());
    CategoryTree tree;
    tree.setImages(&images);
    tree.resize(300, 700);
    tree.show();
    tree.LoadTree();
    ScanState scan;
    TreeDropHost host;
    host.tree = &tree;
    host.scan = &scan;
    host.loadTree = [&] { tree.LoadTree(); };
    TreeDrop drop(host);

    // Move 1 -> end, in turns with the sqlite3 shell moving the same entry in a copy of the store
    // with the plain statements (one transaction).
    const QString reference = scratch.filePath(QStringLiteral("reference.mdb"));
    bench::copyStore(db, reference);
    const QByteArray warmUp = bench::shellWarmUp(db);
    std::printf("load average: %s; the sqlite3 shell's start with reading the category tables: %.1f ms\n",
                qPrintable(bench::loadAverage()), bench::shellRun(reference, QByteArray(), warmUp).processMs);
    qint64 first = 0;
    qint64 last = 0;
    const bench::Paired moveStore = bench::timePaired(
        9,
        [&](int) {
            first = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                          "and [Position] = 1"),
                           {big});
            last = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                         "and [Position] = ?"),
                          {big, kBig});
        },
        [&](int) { store.dropEntry(first, {0, last}, false); },
        [&](int) {
            return bench::shellRun(reference,
                                  QStringLiteral("Begin;\nUpdate FileCategories set [Position] = [Position] - 1 "
                                                 "where Category_id = %1 and [Position] > 1 and [Position] <= %2;\n"
                                                 "Update FileCategories set [Position] = %2 where FileCategory_id = %3;\n"
                                                 "Commit;\n")
                                      .arg(big)
                                      .arg(kBig)
                                      .arg(first)
                                      .toUtf8(),
                                  warmUp);
        });
    std::printf("move entry 1 onto entry 10,000 of a 10,000-entry category, the store's transaction: %.1f ms "
                "(goal < 30 ms); the sqlite3 shell: %.1f ms (%.1f ms with its start); load %s\n",
                moveStore.program, moveStore.shell, moveStore.shellProcess, qPrintable(bench::loadAverage()));
    std::unique_ptr<QMimeData> entryData;
    QString lastKey;
    const double moveDrop = timeRuns(
        5, [&](int) { drop.TreeView_OLEDragDrop(entryData.get(), lastKey, false); },
        [&](int) {
            tree.LoadTree();
            entryData.reset(TreeDragData::create(entryKeyAt(big, 1)));
            lastKey = entryKeyAt(big, kBig);
        });
    std::printf("the same move as a whole drop (with the tree's rebuild of %lld entries): %.1f ms\n",
                scalar(QStringLiteral("Select count(*) from FileCategories")), moveDrop);

    // 1,000 file-list rows on a category, the store alone, then as a drop (the category grows each run).
    const std::vector<qint64> rows(fileIds.begin() + kBig, fileIds.begin() + kBig + kRows);
    const double rowsStore = timeRuns(7, [&](int) { store.dropFiles({target, 0}, rows); },
                                      [&](int) { store.deleteContent(target); });
    std::printf("1,000 file-list rows onto a category, the store's transaction: %.1f ms (goal < 300 ms)\n", rowsStore);
    QMimeData rowData;
    FileListDragData::write(rowData, rows);
    const double rowsDrop = timeRuns(
        5, [&](int) { drop.TreeView_OLEDragDrop(&rowData, QStringLiteral("CAT_Ziel"), false); },
        [&](int) {
            store.deleteContent(target);
            tree.LoadTree();
        });
    std::printf("the same rows as a whole drop (with the rebuild): %.1f ms\n", rowsDrop);

    // A playlist of 10,000 lines whose files are stored.
    const QString list = scratch.filePath(QStringLiteral("Liste.m3u"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("#EXTM3U\r\n");
        for (const QString& p : onDisk)
            f.write("#EXTINF:120,x\r\n" + QFile::encodeName(p) + "\r\n");
    }
    QMimeData listData;
    listData.setUrls({QUrl::fromLocalFile(list)});
    int imported = 0;
    const double playlist = timeRuns(5, [&](int) {
        const TreeDrop::Outcome out = drop.TreeView_OLEDragDrop(&listData, QString(), false);
        imported = out.added;
    });
    std::printf("a 10,000-line playlist of stored files as a whole drop (with the rebuild): %.0f ms, %d entries "
                "(goal < 1 s)\n",
                playlist, imported);

    const qint64 withGaps = bench::categoryPositionGaps();
    std::printf("categories with gaps afterwards: %lld\n", withGaps);
    closeDb();
    return withGaps == 0 && imported == kOnDisk ? 0 : 2;
}
