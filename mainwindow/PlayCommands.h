#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/M3u.h"

class CategoryTree;
class FlexGrid;
class PlayerWindow;
class QWidget;

// What the play commands need of the main window.
struct PlayCommandHost {
    QWidget* window = nullptr;
    FlexGrid* grid = nullptr;
    CategoryTree* tree = nullptr;
    // The owner of the player window the commands fill.
    PlayerWindow* players = nullptr;
    // Status-bar panel by key ("Scanning").
    std::function<void(const QString& key, const QString& text)> setPanelText;
    // The file list's selected rows as playlist entries, in selection order.
    std::function<std::vector<m3u::Entry>()> selectedEntries;
    // The selection as "Playlist.m3u" to the desktop's program; false when it could not be
    // written (the user was told).
    std::function<bool()> playSelectedFiles;
    // The file list's double-click on its current row (plays it and counts its play).
    std::function<void()> playCurrentRow;
    // The tree's double-click on its selected entry (plays it and counts its play).
    std::function<void()> playTreeEntry;
};

// The main window's play commands: the selected rows of the file list and the categories of
// the tree go to the desktop's program for playlists (ExternalPlayer) or into the player
// window; playlists of them are saved under a name the user picks; random play of the
// collection or of one category. The options are read when a command runs.
class PlayCommands {
public:
    explicit PlayCommands(PlayCommandHost host) : m_host(std::move(host)) {}

    // The toolbar's play picture: needs a selected row in a list that holds files.
    void cmdPlay_Click();
    // Extras menu: as the play picture, then one more play for every selected file.
    void mnuPlaySelectedItems_Click();
    // The file list's context menu.
    void mnuKontextPlay_Click();
    // The tree menu: an entry plays as a double-click does; a category plays as a whole.
    void mnuPlay_Click();
    // Save dialogs, then the selection's or the category's playlist.
    void mnuPlaylist_Click();
    void mnuKontextPlaylist_Click();
    void plistButton_Click();
    void mnuCreatePlaylist_Click();

    // The selected rows to `target`, then the question whether to open it.
    void WritePlaylistFromSelection(const QString& target);
    // The entries of the category selected in the tree to `target`; false when there is no
    // such category, it has no entries, an entry's file is gone or the file cannot be written.
    bool WritePlaylistFromCategory(const QString& target);

    // Random play of the collection (toolbar picture, Extras and context menus).
    void cmdRandomize_Click();
    // The category selected in the tree, every entry once in random order.
    void PlayTreeRandom();

    // Hands a file to the desktop's program; a missing file or one no program opens is said
    // (false then).
    static bool handToDesktop(const QString& path, QWidget* parent);
    // The path of a temporary playlist ("Random", a category's name); empty, after the user
    // was told why, when it cannot be had.
    static QString temporaryPlaylistOrSay(const QString& name, QWidget* parent);
    // "Abspielen nicht möglich!" with the file that could not be opened.
    static void sayCannotPlay(QWidget* parent);

private:
    bool hasSelection() const;
    void playSelectionInPlayer(bool start);
    std::optional<QString> askSaveName();
    void panel(const QString& text);
    // Writes `fileIds` (in order) to a playlist file; ids without a row are left out.
    static bool writeFileIds(const QString& target, const std::vector<qint64>& fileIds);

    PlayCommandHost m_host;
};
