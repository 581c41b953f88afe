// The player's list and playlists on a generated collection of 100,000 stored files:
//   - 10,000 selected file-list rows into the player's list (artist and title looked up),
//   - a 10,000-entry list saved as an M3U playlist (names and lengths looked up, written),
//   - that playlist loaded back with the existence test (10,000 files on disk).
// Each figure is the median of 7 runs. The window is shown offscreen; the longest pause of
// its event loop while a list is filled is printed too.
#include "bench/BenchSupport.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "mainwindow/FlexGrid.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/MediaBackend.h"
#include "core/M3u.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include "player/PlayerWindow.h"
#include "store/FileQueries.h"

namespace {

using bench::median;
using bench::seconds;
constexpr int kStored = 100000;
constexpr int kList = 10000;
constexpr int kRuns = 7;

// The save and open dialogs answer with the benchmark's playlist.
class FixedDialogs final : public platform::DialogService {
public:
    QString file;
    platform::MsgResult message(const platform::MessageRequest&, QWidget*) override { return platform::MsgResult::OK; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    std::optional<QString> openFileName(const platform::FileDialogRequest&, QWidget*) override { return file; }
    std::optional<QStringList> openFileNames(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    std::optional<QString> saveFileName(const platform::FileDialogRequest&, QWidget*) override { return file; }
    std::optional<QString> folder(const QString&, const QString&, QWidget*) override { return {}; }
    bool setupPrinter(QPrinter&, QWidget*) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QApplication app(argc, argv);
    const StoreOwner programStore;
    writeSetting(Setting::Language, QStringLiteral("GER"));

    // The store: a copy of the template with 100,000 files; 10,000 of them exist on disk.
    bench::openFreshDatabase(home.filePath(QStringLiteral("Vellomar.mdb")));
    const QString music = home.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    QStringList listed;
    {
        platform::DbConnection& db = Db();
        db.beginTransaction();
        db.execute(QStringLiteral("Insert into Quality (Quality) values (192)"));
        const qint64 quality = db.lastInsertId();
        for (int i = 0; i < kStored; ++i) {
            db.execute(QStringLiteral("Insert into Interpret (Interpret, InterpretKey) values (?, ?)"),
                       {QStringLiteral("Artist %1").arg(i), QStringLiteral("artist %1").arg(i)});
            const qint64 artist = db.lastInsertId();
            db.execute(QStringLiteral("Insert into Titel (Name, NameKey) values (?, ?)"),
                       {QStringLiteral("Title %1").arg(i), QStringLiteral("title %1").arg(i)});
            const qint64 title = db.lastInsertId();
            const QString name = QStringLiteral("Artist %1 - Title %1.mp3").arg(i);
            const QString path = music + QLatin1Char('/') + name;
            db.execute(QStringLiteral("Insert into Files (Title_id, Inter_id, Name, Path, Quality_id, Length, "
                                      "Extension_id) values (?, ?, ?, ?, ?, ?, 1)"),
                       {title, artist, name, path, quality, 60 + i % 400});
            // Every tenth file is selected and exists on disk.
            if (i % 10 == 0) {
                listed << path;
                QFile f(path);
                f.open(QIODevice::WriteOnly);
            }
        }
        db.commit();
    }
    FlexGrid listing; // the main window's file list, every row selected
    std::vector<FileListRow> listedRows(static_cast<std::size_t>(kList));
    for (int i = 0; i < kList; ++i) {
        listedRows[std::size_t(i)].path = listed[i];
        listing.selectedRows().add(i + 1);
    }
    listing.setFileRows(std::move(listedRows));

    // The figures are the list's, not the sound system's.
    bench::playNothing();
    auto dialogs = std::make_unique<FixedDialogs>();
    FixedDialogs* fixed = dialogs.get();
    fixed->file = home.filePath(QStringLiteral("list.m3u"));
    platform::setDialogService(std::move(dialogs));

    G().MainWindowOpen = true;
    PlayerWindow players;
    frmPlayer& w = players.show();
    QCoreApplication::processEvents();

    // The event loop's longest pause while the list is filled, measured by a 5 ms timer.
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.elapsed());
        sinceTick.restart();
    });

    std::vector<double> fill, save, load, write, read, pauses;
    for (int run = 0; run < kRuns; ++run) {
        w.clearList();
        QCoreApplication::processEvents();
        longestPause = 0;
        sinceTick.start();
        ticker.start();
        fill.push_back(seconds([&] { w.FillPlaylist(listing.selectedPaths()); }));
        QCoreApplication::processEvents(); // the view lays out the new rows
        longestPause = std::max(longestPause, sinceTick.elapsed());
        ticker.stop();
        pauses.push_back(double(longestPause));
        if (w.list().count() != kList) {
            std::fprintf(stderr, "the list holds %d rows\n", w.list().count());
            return 1;
        }
        save.push_back(seconds([&] { w.cmdCreatePlaylist_Click(); }));
        load.push_back(seconds([&] { w.fGetM3u(1, fixed->file, true); }));
        if (w.list().count() != kList) {
            std::fprintf(stderr, "the playlist gave %d rows\n", w.list().count());
            return 1;
        }
        // The M3U module alone: bytes written through a renamed temporary file, and read back.
        std::vector<m3u::Entry> entries;
        entries.reserve(kList);
        for (const QString& p : listed)
            entries.push_back({p, p.mid(music.size() + 1), 200});
        const QString plain = home.filePath(QStringLiteral("plain.m3u"));
        write.push_back(seconds([&] { m3u::write(plain, entries); }));
        read.push_back(seconds([&] { m3u::read(plain, true); }));
    }
    std::printf("player list and playlists, %d stored files, %d entries, median of %d runs\n", kStored, kList, kRuns);
    std::printf("  10,000 selected rows into the list (FillPlaylist)      %8.4f s\n", median(fill));
    std::printf("  save the list as M3U (names, lengths, write)           %8.4f s\n", median(save));
    std::printf("  load the M3U into the list (existence test, rows)      %8.4f s\n", median(load));
    std::printf("  M3U module: write 10,000 entries                       %8.4f s\n", median(write));
    std::printf("  M3U module: read 10,000 entries with existence test    %8.4f s\n", median(read));
    std::printf("  longest event-loop pause while filling (median / max)  %8.0f / %.0f ms\n", median(pauses),
                *std::max_element(pauses.begin(), pauses.end()));
    closeDb();
    return 0;
}
