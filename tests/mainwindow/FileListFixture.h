/*
 * Rows go in through addFile, which finds or makes the lookup rows a file points at and then
 * stores their ids in Files. freshStore has to run before that, because the inserts go through the
 * global Db() it opens. Controls owns the widgets and hands their addresses to a FileListControls;
 * fill runs the loader on them, and the test then reads the grid, the panels map and the recorded
 * callback values.
 */
#pragma once
// A small store of files for the file-list tests, with the window's filter controls as
// real widgets.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <memory>

#include "core/Globals.h"
#include "mainwindow/FileListLoader.h"
#include "mainwindow/FlexGrid.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

namespace fixture {

// An aggregate, so a test can write {artist, title} or name just the members it cares about. Both
// forms depend on the order of the members, so a new one belongs where it does not shift these.
struct File {
    QString artist;
    QString title;
    QString extension = QStringLiteral("mp3");
    qint64 size = 1048576;
    int length = 245;
    int quality = 128;
    QString album = QStringLiteral("Album");
    QString drive = QStringLiteral("/");
    int genre = 255;
    QString path; // made from the names when empty
};

// Returns the id of the row whose textCol equals the text and inserts that row when there is none,
// so files with the same artist share one id. The search uses the text column, not the folded key.
// Table and column names are pasted in because placeholders can bind only values.
inline qint64 lookup(const QString& table, const QString& idCol, const QString& textCol, const QString& keyCol,
                     const QString& text)
{
    auto& db = Db();
    // Brings its own comma, so the insert reads (Name, NameKey) for Titel and needs no special
    // case in the column list.
    const QString keyExpr = keyCol.isEmpty() ? QString() : QStringLiteral(", ") + keyCol;
    const auto found =
        db.query(QStringLiteral("Select %1 from %2 where %3 = ?").arg(idCol, table, textCol), {text});
    if (!found.empty())
        return found.value(0, 0).toLongLong();
    if (keyCol.isEmpty())
        db.execute(QStringLiteral("Insert into %1 (%2) values (?)").arg(table, textCol), {text});
    else
        db.execute(QStringLiteral("Insert into %1 (%2%3) values (?, ?)").arg(table, textCol, keyExpr),
                   {text, platform::foldKey(text)});
    return db.lastInsertId();
}

inline qint64 addFile(const File& f)
{
    auto& db = Db();
    const qint64 t = lookup(QStringLiteral("Titel"), QStringLiteral("Title_id"), QStringLiteral("Name"),
                            QStringLiteral("NameKey"), f.title);
    const qint64 i = lookup(QStringLiteral("Interpret"), QStringLiteral("Inter_id"), QStringLiteral("Interpret"),
                            QStringLiteral("InterpretKey"), f.artist);
    const qint64 a = lookup(QStringLiteral("Albums"), QStringLiteral("Album_id"), QStringLiteral("Name"),
                            QStringLiteral("NameKey"), f.album);
    // Drive is used without a key column; the empty name selects the insert with a single value.
    const qint64 d = lookup(QStringLiteral("Drive"), QStringLiteral("Drive_id"), QStringLiteral("Drive"), {}, f.drive);
    const auto q = db.query(QStringLiteral("Select Quality_id from Quality where Quality = ?"), {f.quality});
    qint64 qid;
    if (q.empty()) {
        db.execute(QStringLiteral("Insert into Quality (Quality) values (?)"), {f.quality});
        qid = db.lastInsertId();
    } else {
        qid = q.value(0, 0).toLongLong();
    }
    qint64 e;
    const auto ext = db.query(QStringLiteral("Select Extension_id from Extensions where Extension = ?"), {f.extension});
    if (ext.empty()) {
        // The extension serves unfolded as its own key, unlike the names, which go through
        // foldKey.
        db.execute(QStringLiteral("Insert into Extensions (Extension, ExtensionKey) values (?, ?)"),
                   {f.extension, f.extension});
        e = db.lastInsertId();
    } else {
        e = ext.value(0, 0).toLongLong();
    }
    const QString name = f.artist + QStringLiteral(" - ") + f.title + QLatin1Char('.') + f.extension;
    // Artist "A" and title "B" give "/music/A - B.mp3". Files that agree in artist, title and
    // extension get the same path unless the test sets one.
    const QString path = f.path.isEmpty() ? QStringLiteral("/music/") + name : f.path;
    db.execute(QStringLiteral("Insert into Files (Title_id, Inter_id, Name, Path, SizeInBytes, DateLastModified, "
                              "Drive_id, Quality_id, Length, Extension_id, Genre_id, Album_id) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {t, i, name, path, f.size, QStringLiteral("2024-01-01 10:00:00"), d, qid, f.length, e, f.genre, a});
    return db.lastInsertId();
}

// The window's controls that the fill reads, as real widgets.
struct Controls {
    FlexGrid grid;
    QLineEdit search;
    QCheckBox chkInterpret;
    QCheckBox chkTitle;
    QComboBox drive, genre, album;
    QAction mp3{nullptr}, wav{nullptr}, ogg{nullptr};
    QProgressBar progress;
    QHash<QString, QString> panels;
    // Stays -1 until the fill calls setControlsState, then holds the last mode passed.
    int controlsState = -1;
    int selectionCommandsDisabled = 0;
    // Holds plain pointers to the widgets above and callbacks that capture this, so it must not be
    // used after this Controls is gone.
    FileListControls c;

    Controls()
    {
        chkInterpret.setChecked(true);
        chkTitle.setChecked(true);
        // The first item added to an empty combo box becomes the current one, so the three filters
        // start on "alle".
        for (QComboBox* box : {&drive, &genre, &album})
            box->addItem(QStringLiteral("alle"));
        for (QAction* a : {&mp3, &wav, &ogg}) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        progress.setRange(0, 101);
        c.grid = &grid;
        c.txtSearch = &search;
        c.chkInterpret = &chkInterpret;
        c.chkTitle = &chkTitle;
        c.cboDrive = &drive;
        c.cboGenre = &genre;
        c.cboAlbum = &album;
        c.mnump3 = &mp3;
        c.mnuwav = &wav;
        c.mnuogg = &ogg;
        c.progressBar = &progress;
        c.setPanelText = [this](const QString& k, const QString& t) { panels[k] = t; };
        c.setPlaylistButtonEnabled = [](bool) {};
        c.disableSelectionCommands = [this] { ++selectionCommandsDisabled; };
        c.setControlsState = [this](int mode) { controlsState = mode; };
    }

    FileListCache* cache = nullptr; // the window's kept rows, when a test hands them over

    // Reads cache at the time of the call, so a test that hands over rows must set it first.
    FileListFigures fill(const QString& ids = {}) { return fillFileList(c, ids, cache); }

    QStringList column(int col) const
    {
        QStringList out;
        // Row 0 is the header and is skipped; 20 files make 21 rows.
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, col);
        return out;
    }
};

// A fresh store and program state for one test.
inline void freshStore(const QString& name)
{
    resetGlobals();
    // Inside the test's own home: tests running at the same time must not share a store.
    testsupport::openFreshDatabase(QDir::homePath() + QLatin1Char('/') + name + QStringLiteral(".mdb"));
    G().LetterFilter = QStringLiteral("All");
    G().SortOrder = QStringLiteral("ASC");
    G().SortByInterpret = true;
}

} // namespace fixture
