#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mainwindow/FileListModel.h"
#include "platform/Database.h"
#include "store/FileListStore.h"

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
    // Lets the window's pending events through (input excepted) every few dozen milliseconds
    // while a large list is read: set at the end of a scan, whose controls are off meanwhile.
    bool letEventsThrough = false;
};

// What a fill leaves behind for the window (its status panels are rebuilt from it).
struct FileListFigures {
    double sizeMB = 0;
    QString interprets;
    QString titles;
    QString albums;
    std::optional<double> progressStep; // unchanged when the store holds no file
};

// The one place the criteria of a fill are read: the controls (search, lists, check boxes,
// file-type view) and the program's state (letter, sort, list mode with `fileIdList` while
// G().ShowInGridActive or G().ShowInListActive is set).
FileListCriteria fileListCriteria(const FileListControls& controls, const QString& fileIdList);

// The whole collection as last read, kept while the store is unchanged, so that a search
// or a sort by name works on the rows already read instead of reading them again.
class FileListCache {
public:
    void clear();

private:
    friend struct FileListReader;
    std::shared_ptr<const FileListTable> m_table;
    platform::DbConnection::ChangeStamp m_stamp;
    std::vector<int> m_artistRanks; // by the table's artist index; empty until needed
    std::vector<int> m_titleRanks;
};

// What the store lists for `criteria`: the rows in display order, each with its file, and
// the figures. `perRecord` is called for each record read with the progress step of one
// record. With a cache, the rows come from it while the store is unchanged (and it is filled
// when it is not), wherever that gives the statement's rows and order. Touches no widget.
// Handles no failure.
struct FileListResult {
    std::shared_ptr<const FileListTable> table;
    std::vector<quint32> rows; // table rows in display order
    FileListFigures figures;
    FileListRow row(std::size_t index) const { return table->row(int(rows[index])); }
};
FileListResult readFileList(const FileListCriteria& criteria, const std::function<void(float step)>& perRecord = {},
                            FileListCache* cache = nullptr);

// Fills the file list from the database by the controls' criteria. The rows carry their
// files; empties the list's selected rows, writes the status
// panels. Handles no failure: any error (AppError, platform::DbError) passes to the caller.
FileListFigures fillFileList(const FileListControls& controls, const QString& fileIdList,
                             FileListCache* cache = nullptr);
