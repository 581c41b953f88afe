// Play commands, random play and the charts on the 100,000-file store of the file-list benchmark
// (bench/run_play_bench.sh makes it once):
//   - random play of 1,000 files of the whole collection, into the player window and as the
//     external player's "Random.m3u",
//   - a 5,000-entry category in random order, both ways,
//   - the toplist of 100 and the newest 100 (the chart's query),
//   - opening the chart window with 100 rows (load, fill and first paint).
// Each figure is the median of 9 runs; the machine's load average is printed with them.
// The main window runs offscreen on a copy of the store; nothing is played or opened for real.
#include "bench/BenchSupport.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdio>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/PlayCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/MediaBackend.h"
#include "platform/Opener.h"
#include "core/M3u.h"
#include "player/frmChart.h"
#include "player/frmPlayer.h"
#include "player/PlayListModel.h"
#include "player/PlayerWindow.h"
#include "store/FileQueries.h"

namespace {

using bench::median;
using bench::seconds;
constexpr int kRuns = 9;

template <typename F>
double medianOf(F&& f)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(seconds(f));
    return median(runs);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

class CountingOpener final : public platform::Opener {
public:
    int opened = 0;
    bool open(const QString&) override
    {
        ++opened;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: play_bench <store of the file-list benchmark>\n");
        return 2;
    }
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    qputenv("TMPDIR", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    const StoreOwner programStore;
    writeSetting(Setting::Language, QStringLiteral("GER"));
    G().Language = QStringLiteral("GER");

    // A copy of the store, so the category and the play counts added here stay out of it.
    const QString store = home.filePath(QStringLiteral("Vellomar.mdb"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), store)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    QFile(store).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    adoptDb(std::make_unique<platform::DbConnection>());
    QString error;
    if (!openStore(Db(), store, &error)) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    platform::DbConnection& db = Db();
    const qint64 stored = db.query(QStringLiteral("Select Count(*) from Files")).value(0, 0).toLongLong();
    // Play counts spread over the collection, so the toplist sorts real numbers.
    db.execute(QStringLiteral("Update Files set Hits = (File_id * 7919) % 97"));
    // A category of 5,000 entries, every 20th file of the collection.
    std::vector<qint64> ids = FileQueries::allFileIds(db);
    std::vector<qint64> entries;
    for (std::size_t i = 0; i < ids.size() && entries.size() < 5000; i += 20)
        entries.push_back(ids[i]);
    {
        CategoryStore categories(db);
        const qint64 mix = *categories.addCategory(QStringLiteral("Mix"));
        categories.appendEntries(mix, entries);
    }

    bench::playNothing();
    auto counting = std::make_unique<CountingOpener>();
    CountingOpener* opener = counting.get();
    platform::setOpener(std::move(counting));
    writeSetting(Setting::CheckedRandomOpt, QStringLiteral("FileCount"));
    writeSetting(Setting::FileCountRandomPlay, QStringLiteral("1000"));
    writeSetting(Setting::FileCountTopList, QStringLiteral("100"));

    PlayerWindow players;
    frmMain w(players);
    w.showMainWindow();
    QCoreApplication::processEvents();
    w.LoadTree();
    CategoryTree* tree = bench::control<CategoryTree>(w, "TreeView");
    tree->setCurrentItem(tree->node(QStringLiteral("CAT_Mix")));
    QCoreApplication::processEvents();

    std::printf("store: %lld files; category: %zu entries; load average before: %s\n", stored, entries.size(),
                qPrintable(loadAverage()));

    G().ExternalPlayer = false;
    QAction* randomPlay = bench::control<QAction>(w, "mnuRandomPlay");
    QAction* treeRandom = bench::control<QAction>(w, "mnuTreeRandom");
    const double randomPlayer = medianOf([&] { randomPlay->trigger(); });
    const int listed = players.window().list().count();
    G().ExternalPlayer = true;
    const double randomExternal = medianOf([&] { randomPlay->trigger(); });
    const int written = int(m3u::read(m3u::temporaryPlaylist(QStringLiteral("Random")), false).paths.size());

    G().ExternalPlayer = false;
    const double treePlayer = medianOf([&] { treeRandom->trigger(); });
    const int treeListed = players.window().list().count();
    G().ExternalPlayer = true;
    const double treeExternal = medianOf([&] { treeRandom->trigger(); });
    const int treeWritten = int(m3u::read(m3u::temporaryPlaylist(QStringLiteral("Random")), false).paths.size());

    std::size_t topRows = 0, newRows = 0;
    const double top = medianOf([&] { topRows = FileQueries::chartRows(db, FileQueries::ChartOrder::MostPlayed, 100).size(); });
    const double newest = medianOf([&] { newRows = FileQueries::chartRows(db, FileQueries::ChartOrder::Newest, 100).size(); });

    std::vector<double> opens;
    int chartRows = 0;
    for (int i = 0; i < kRuns; ++i) {
        const bool mostPlayed = i % 2 == 0;
        opens.push_back(seconds([&] {
            w.Toolbar1_ButtonClick(mostPlayed ? QStringLiteral("top") : QStringLiteral("date"));
            QCoreApplication::processEvents(); // the first paint
        }));
        if (auto* chart = w.findChild<frmChart*>(QStringLiteral("frmChart"))) {
            chartRows = chart->grdChart->rowCount();
            chart->close();
            delete chart;
        }
        QCoreApplication::processEvents();
    }

    std::printf("random play, 1,000 of the collection, player window:   %8.1f ms  (%d rows)\n", randomPlayer * 1e3, listed);
    std::printf("random play, 1,000 of the collection, Random.m3u:      %8.1f ms  (%d entries)\n", randomExternal * 1e3, written);
    std::printf("random order of a 5,000-entry category, player window: %8.1f ms  (%d rows)\n", treePlayer * 1e3, treeListed);
    std::printf("random order of a 5,000-entry category, Random.m3u:    %8.1f ms  (%d entries)\n", treeExternal * 1e3, treeWritten);
    std::printf("toplist of 100 (query):                                %8.1f ms  (%zu rows)\n", top * 1e3, topRows);
    std::printf("newest 100 (query):                                    %8.1f ms  (%zu rows)\n", newest * 1e3, newRows);
    std::printf("chart window open, 100 rows (load, fill, first paint): %8.1f ms  (%d rows)\n", median(opens) * 1e3, chartRows);
    std::printf("medians of %d runs; desktop hand-overs recorded: %d; load average after: %s\n", kRuns, opener->opened,
                qPrintable(loadAverage()));

    closeDb(); // before the program's statics go
    return 0;
}
