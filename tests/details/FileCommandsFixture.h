/*
 * Makes short audio files with outside tools and opens a main window over a fresh store that holds
 * them. A test first makes the files in the session's folder, then calls open() with their names,
 * and only then clicks rows or chooses menu items, since these need the window. Tests use short
 * names, which path() turns into the full paths that the list holds.
 */
#pragma once
// A main window over a store that holds real audio files, added the way a drop adds them.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/Globals.h"
#include "core/Registry.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "scanner/Drops.h"
#include "scanner/ScanState.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"
#include "support/MainWindowFixture.h"

namespace filecommands {

// With -n sox reads no input file, and synth makes a 440 Hz sine instead. One second at 44100
// samples, 2 channels and 2 bytes each comes to 176400 bytes of sound.
inline bool makeWav(const QString& path, double seconds = 1.0)
{
    return testsupport::run(QStringLiteral("sox"),
                            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                             QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path,
                             QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                             QStringLiteral("440")})
        == 0;
}

inline bool makeMp3(const QString& path)
{
    const QString wav = path + QStringLiteral(".tmp.wav");
    // lame runs only if the WAV was made. The temporary file, a.mp3.tmp.wav for a.mp3, is removed
    // in either case, so it does not stay among the music.
    const bool ok = makeWav(wav)
        && testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, path}) == 0;
    QFile::remove(wav);
    return ok;
}

using testsupport::scalar;

struct Session {
    // Declared before window and so destroyed after it: the window is gone by the time its files
    // are deleted.
    QTemporaryDir music;
    std::unique_ptr<frmMain> window;

    QString path(const QString& name) const { return music.filePath(name); }

    // A fresh store holding these files (made beforehand in `music`), and the window over it.
    void open(const QStringList& names)
    {
        // The old window has to go before the globals and the store it works on are replaced.
        window.reset();
        resetGlobals();
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/files.mdb"));
        const QSize size = QGuiApplication::primaryScreen()->size();
        G().ScreenSize = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QStringList paths;
        for (const QString& n : names)
            paths << path(n);
        ScanState noScan; // stored before the window is open
        StoreDroppedFiles(paths, DropTarget::FileList, noScan);
        window = std::make_unique<testsupport::OwnedMainWindow>();
        window->showMainWindow();
        QTest::qWaitForWindowExposed(window.get());
        window->LoadDatabase(QString());
    }

    FlexGrid& grid() const { return *testsupport::gridOf(*window); }
    // The search starts at 1 because row 0 holds no file, which leaves 0 free to mean that the
    // name is not in the list.
    int rowOf(const QString& name) const
    {
        for (int r = 1; r < grid().Rows(); ++r)
            if (grid().rowPath(r) == path(name))
                return r;
        return 0;
    }

    // Clicks the row in the list (Ctrl adds it to the selection).
    void click(int row, Qt::KeyboardModifiers mods = {})
    {
        FlexGrid* grid = testsupport::gridOf(*window);
        // The list counts rows from 1 and the model from 0, so row 1 is index 0, and a 0 from
        // rowOf() would ask for model row -1. The rectangle is in viewport coordinates, so the
        // click goes to the viewport.
        const QPoint p = grid->visualRect(grid->fileModel()->index(row - 1, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, p);
    }
    void select(const QStringList& names)
    {
        bool first = true;
        for (const QString& n : names) {
            click(rowOf(n), first ? Qt::KeyboardModifiers{} : Qt::ControlModifier);
            first = false;
        }
    }
    // Chooses an item of the window's menus.
    void choose(const char* item) { testsupport::menuItem(*window, item)->trigger(); }
};

} // namespace filecommands
