// The scan's store alone: N realistic file records saved through FileStore the way a scan
// saves them (one store with its loaded lookups, group commits every 500 files), into an empty
// database and again as a rescan of the same paths. Prints the median cost per file of the runs.
//
//   store_bench [--files N] [--runs R]
#include "bench/BenchSupport.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "store/FileStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A collection as people have it: a few hundred artists with a few albums each, ten to
// fifteen songs an album, mostly distinct titles with some repeated ones, a handful of bit rates.
std::vector<FileRecord> collection(int files)
{
    static const char* const qualities[] = {"128", "192", "256", "320", "160", "", "224"};
    std::vector<FileRecord> list;
    list.reserve(files);
    for (int i = 0; i < files; ++i) {
        const int artist = (i / 40) % 400;
        const int album = i / 13;
        FileRecord f;
        f.interpret = i % 97 == 0 ? QString() : QStringLiteral("Künstler %1").arg(artist);
        f.album = i % 53 == 0 ? QString() : QStringLiteral("Album %1 (%2)").arg(album).arg(1970 + album % 50);
        f.title = i % 89 == 0 ? QString() : QStringLiteral("Lied Nummer %1 – Teil %2").arg(i % 7000).arg(i % 3);
        f.quality = QString::fromLatin1(qualities[i % 7]);
        f.genre = QString::number(i % 80);
        f.name = QStringLiteral("%1 %2.mp3").arg(i % 13 + 1, 2, 10, QLatin1Char('0')).arg(f.title);
        f.storedPath = QStringLiteral("/media/musik/%1/%2/%3").arg(f.interpret, f.album, f.name) +
                       QString::number(i) + QStringLiteral(".mp3");
        f.size = QString::number(3000000 + (i * 7919) % 5000000);
        f.fileDate = QStringLiteral("20%1-0%2-1%3 12:34:56").arg(10 + i % 14).arg(1 + i % 9).arg(i % 9);
        f.drive = QStringLiteral("/media/musik/");
        f.length = 120 + i % 300;
        list.push_back(f);
    }
    return list;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Timing {
    std::vector<double> wall, cpu;
};

// Saves every record, committing in groups as the scan does; wall and thread CPU seconds.
void storeAll(const std::vector<FileRecord>& records, Timing& timing)
{
    const double cpu = threadSeconds();
    timing.wall.push_back(bench::seconds([&] {
        FileStore store(Db(), true);
        BulkWrites bulk(Db());
        int n = 0;
        for (FileRecord f : records) {
            store.save(f);
            if (++n % 500 == 0)
                bulk.commitNow();
        }
    }));
    timing.cpu.push_back(threadSeconds() - cpu);
}

void print(const char* what, const Timing& t, int files)
{
    std::printf("  %-26s %6.2f us per file (%.0f ms); CPU time of the thread %6.2f us per file\n", what,
                bench::median(t.wall) * 1e6 / files, bench::median(t.wall) * 1e3, bench::median(t.cpu) * 1e6 / files);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QApplication app(argc, argv);
    const StoreOwner programStore;
    writeSetting(Setting::Language, QStringLiteral("GER"));
    G().Language = QStringLiteral("GER");

    int files = 10000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--files") && i + 1 < args.size())
            files = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = args.at(++i).toInt();
    }
    const QString path = home.filePath(QStringLiteral("store.mdb"));
    const std::vector<FileRecord> records = collection(files);

    Timing fresh, rescan;
    for (int r = 0; r < runs; ++r) {
        bench::openFreshDatabase(path);
        storeAll(records, fresh);
        storeAll(records, rescan);
        if (bench::scalar(QStringLiteral("SELECT count(*) FROM Files")) != files) {
            std::fprintf(stderr, "the store holds %lld files, not %d\n",
                         bench::scalar(QStringLiteral("SELECT count(*) FROM Files")), files);
            return 2;
        }
    }
    std::printf("%d files, median of %d runs:\n", files, runs);
    print("into an empty database:", fresh, files);
    print("rescan of the same paths:", rescan, files);
    std::printf("  artists %lld, albums %lld, titles %lld, qualities %lld\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM Interpret")),
                bench::scalar(QStringLiteral("SELECT count(*) FROM Albums")),
                bench::scalar(QStringLiteral("SELECT count(*) FROM Titel")),
                bench::scalar(QStringLiteral("SELECT count(*) FROM Quality")));
    closeDb();
    return 0;
}
