// Category library file benchmark: a collection of 100,000 files, 1,000 categories and
// 100,000 entries (five categories of 10,000 entries, the rest of about 50; names and paths
// with commas and umlauts). Times the export to a file and the import of that file into a
// collection that knows the files but has no categories; prints the median of several runs
// and the process's peak memory.
//
//   library_bench [runs]
#include "bench/BenchSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

#include "categories/CategoryStore.h"
#include "categories/LibraryCommands.h"
#include "categories/LibraryFile.h"
#include "core/Globals.h"
#include "platform/Database.h"

namespace {

using bench::median;

constexpr int kFiles = 100000;
constexpr int kCategories = 1000;
constexpr int kBig = 10000;

qint64 scalar(platform::DbConnection& db, const QString& sql)
{
    return db.query(sql).value(0, 0).toLongLong();
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::unique_ptr<platform::DbConnection> openCopy(const QString& from, const QString& path)
{
    QFile::remove(path);
    if (!QFile::copy(from, path))
        return nullptr;
    auto db = std::make_unique<platform::DbConnection>();
    QString error;
    if (!db->open(path, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return nullptr;
    }
    return db;
}

bool makeCollection(platform::DbConnection& db)
{
    {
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
    auto take = [&](int count) {
        std::vector<qint64> ids(static_cast<std::size_t>(count));
        for (qint64& id : ids)
            id = (next++ * 7919) % kFiles + 1;
        return ids;
    };
    for (int c = 0; c < kCategories; ++c) {
        const QString name = c % 3 == 0 ? QStringLiteral("Rock, Pop #%1").arg(c) : QStringLiteral("Größte Hits %1").arg(c);
        const qint64 id = *store.addCategory(name);
        store.appendEntries(id, take(c < 5 ? kBig : (c < 5 + 250 ? 51 : 50)));
    }
    return scalar(db, QStringLiteral("Select count(*) from FileCategories")) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir scratch;
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    const QString sourcePath = scratch.filePath(QStringLiteral("source.mdb"));
    const QString knownPath = scratch.filePath(QStringLiteral("known.mdb"));
    const QString file = scratch.filePath(QStringLiteral("Bibliothek.vlb"));

    QElapsedTimer made;
    made.start();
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
        std::unique_ptr<platform::DbConnection> known = openCopy(sourcePath, knownPath + QStringLiteral(".base"));
        if (!known)
            return 1;
        CategoryStore(*known).deleteAll();
        known->close();
    }
    const double before = peakMegabytes();

    std::vector<double> exportMs;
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

    std::vector<double> importMs, parseMs;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<platform::DbConnection> known = openCopy(knownPath + QStringLiteral(".base"), knownPath);
        if (!known)
            return 1;
        QElapsedTimer t;
        t.start();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        LibraryImportResult result;
        {
            const LibraryFile::Contents contents = LibraryFile::parse(in.readAll());
            parseMs.push_back(t.nsecsElapsed() / 1e6);
            LibraryTransfer::importLibrary(*known, contents, result);
        }
        importMs.push_back(t.nsecsElapsed() / 1e6);
        const qint64 imported = scalar(*known, QStringLiteral("Select count(*) from FileCategories"));
        const qint64 gaps = scalar(*known, QStringLiteral(
            "Select count(*) from (Select Category_id, count(*) as n, min([Position]) as lo, max([Position]) as hi, "
            "count(distinct [Position]) as d from FileCategories group by Category_id) where lo <> 1 or hi <> n or d <> n"));
        if (imported != entries || gaps != 0 || result.filesMissing || result.categories != kCategories) {
            std::fprintf(stderr, "import wrong: %lld entries, %lld categories with gaps, missing %d, %d categories\n",
                         imported, gaps, int(result.filesMissing), result.categories);
            return 1;
        }
    }
    std::printf("import into a collection that knows the files: median %.0f ms of %d runs (reading and splitting the "
                "lines: %.0f ms)\n",
                median(importMs), runs, median(parseMs));
    std::printf("peak memory: %.0f MB (%.0f MB before the runs)\n", peakMegabytes(), before);
    return 0;
}
