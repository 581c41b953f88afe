#pragma once
#include <QString>
#include <functional>
#include <optional>

class FlexGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

// The main window's controls a fill reads and writes.
struct FileListControls {
    FlexGrid* grid = nullptr;
    QLineEdit* txtSearch = nullptr;
    QCheckBox* chkInterpret = nullptr;
    QCheckBox* chkTitle = nullptr;
    QComboBox* cboDrive = nullptr;
    QComboBox* cboGenre = nullptr;
    QComboBox* cboAlbum = nullptr;
    QAction* mnump3 = nullptr;
    QAction* mnuwav = nullptr;
    QAction* mnuogg = nullptr;
    QProgressBar* progressBar = nullptr;
    // Status-bar panel by key ("Scanning", "Filecount", "Interprets", "Titles", "Albums").
    std::function<void(const QString& key, const QString& text)> setPanelText;
    // The toolbar button "plist".
    std::function<void(bool enabled)> setPlaylistButtonEnabled;
    // "plist", "konvert", mnuPlaylist, mnuDetails, mnuEditFilename, mnuEditExchange, mnuEditDelete.
    std::function<void()> disableSelectionCommands;
    // The grid interaction's remembered selection bounds go back to 0.
    std::function<void()> resetSelectionBounds;
    std::function<void(int mode)> setControlsState;
};

// What a fill leaves behind for the window (its status panels are rebuilt from it).
struct FileListFigures {
    double sizeMB = 0;
    QString interprets;
    QString titles;
    QString albums;
    std::optional<double> progressStep; // unchanged when the store holds no file
};

// Fills the file list from the database: filter mode from the controls, or list mode
// with `fileIdList` while G().ShowInGridActive or G().ShowInListActive is set. The rows
// carry their files (G().GridPaths and G().GridNames read them); empties SelectedRows,
// writes the status panels. Handles no failure:
// any error (AppError, platform::DbError) passes to the caller.
FileListFigures fillFileList(const FileListControls& controls, const QString& fileIdList);
