/*
 * Carries out the play and playlist commands for two sources, the selected rows of the grid and
 * the selected node of the tree. G().ExternalPlayer decides the route: when set, files or a
 * written playlist go out through the host's callbacks or the desktop; otherwise the built-in
 * player window is shown, filled and usually started. Playlists from both sources are written by
 * m3u::write, and a failed write ends in a message box.
 */
#include "mainwindow/PlayCommands.h"

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeKeys.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/FlexGrid.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/SpecialFolders.h"
#include "platform/UiGuards.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "store/FileQueries.h"
#include "store/PlayCounts.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

// ---- Shared pieces ---------------------------------------------------------------------------

bool PlayCommands::handToDesktop(const QString& path, QWidget* parent)
{
    const QFileInfo file(path);
    int text = 0;
    // The tests run from file to folder to program. For /mnt/music/a.mp3, a missing a.mp3 alone
    // gives FileNotFound and a missing /mnt/music gives NetworkDriveNotAvailable; text stays 0
    // only when the file was opened, and the return value rests on that.
    if (!file.exists())
        text = file.dir().exists() ? TextId::FileNotFound : TextId::NetworkDriveNotAvailable; // a missing folder: the drive is not mounted
    else if (!platform::opener().open(path))
        text = TextId::NoProgramToOpen; // the file is there; the desktop has nothing that opens it
    if (text)
        platform::msgBox(GetResString(text), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotOpen), parent);
    return text == 0;
}

// An empty result means the user has already been told why, so callers just stop.
QString PlayCommands::temporaryPlaylistOrSay(const QString& name, QWidget* parent)
{
    const QString path = m3u::temporaryPlaylist(name);
    if (!path.isEmpty())
        return path;
    if (platform::privateTempFolder().isEmpty()) {
        // Never a fixed name in a shared or the current folder instead: nothing is written.
        platform::msgBox(GetResString(TextId::TempFolderUnusable) + QStringLiteral("\r\n")
                             + platform::privateTempFolderPath() + QStringLiteral("\r\n")
                             + GetResString(TextId::TempFolderWhatToDo),
                         platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::TempFolderUnusableTitle), parent);
    } else {
        sayCannotPlay(parent); // a name that is no file name
    }
    return {};
}

void PlayCommands::sayCannotPlay(QWidget* parent)
{
    platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation,
                     platform::MsgButtons::OK, GetResString(TextId::CannotPlay), parent);
}

bool PlayCommands::hasSelection() const
{
    // False for a missing grid too, so commands that begin with this test may use m_host.grid
    // afterwards.
    return m_host.grid && m_host.grid->selectedRows().count() >= 1;
}

void PlayCommands::panel(const QString& text)
{
    if (m_host.setPanelText)
        m_host.setPanelText(QStringLiteral("Scanning"), text);
}

void PlayCommands::playSelectionInPlayer(bool start)
{
    frmPlayer& player = m_host.players->show();
    // show() comes first because it supplies the player that takes the list; without start the
    // files are only loaded.
    player.FillPlaylist(m_host.grid->selectedPaths());
    if (start)
        player.PlayFile(1);
}

std::optional<QString> PlayCommands::askSaveName()
{
    platform::FileDialogRequest r;
    r.filter = GetResString(TextId::PlaylistFilter);
    r.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    return platform::dialogs().saveFileName(r, m_host.window);
}

bool PlayCommands::writeFileIds(const QString& target, const std::vector<qint64>& fileIds)
{
    // The hash has no dependable order, so the loop below walks the ids instead. Unknown ids are
    // skipped and repeated ones written again: for 7, 3, 7 with 3 not found, the list holds file 7
    // twice.
    const QHash<qint64, FileQueries::PlaylistFile> files = FileQueries::playlistFilesById(Db(), fileIds);
    std::vector<m3u::Entry> entries;
    entries.reserve(fileIds.size());
    for (qint64 id : fileIds) {
        const auto it = files.constFind(id);
        if (it != files.constEnd())
            entries.push_back({it->path, it->name, it->length});
    }
    return m3u::write(target, entries).ok;
}

// ---- The selected rows ---------------------------------------------------------------------

void PlayCommands::cmdPlay_Click()
{
    // Unlike the menu command below, this one counts no hits and ignores what playSelectedFiles
    // returns.
    if (!hasSelection() || !m_host.grid || m_host.grid->Rows() <= 1)
        return;
    try {
        if (G().ExternalPlayer)
            m_host.playSelectedFiles();
        else
            playSelectionInPlayer(true);
    } catch (const std::exception&) {
        sayCannotPlay(m_host.window);
    }
}

void PlayCommands::mnuPlaySelectedItems_Click()
{
    if (!hasSelection())
        return;
    try {
        if (G().ExternalPlayer) {
            if (!m_host.playSelectedFiles())
                return; // nothing was handed over, so nothing was played
        } else {
            playSelectionInPlayer(true);
        }
        // Hits are counted after the files were handed over or started, one path per selected row.
        QStringList paths;
        for (int row : m_host.grid->selectedRows().rows())
            paths << m_host.grid->rowPath(row);
        PlayCounts::addHitsByPath(Db(), paths);
    } catch (const std::exception&) {
        sayCannotPlay(m_host.window);
    }
}

void PlayCommands::mnuKontextPlay_Click()
{
    try {
        // With fewer than two rows selected the current row is played, which also covers an empty
        // selection; only the route for several rows looks at the result, and a refusal empties
        // the panel.
        if (G().ExternalPlayer && m_host.grid->selectedRows().count() < 2) {
            m_host.playCurrentRow();
        } else if (G().ExternalPlayer) {
            if (!m_host.playSelectedFiles())
                panel(QString());
        } else {
            // With AddToPlaylist set, the files are loaded without starting the first.
            playSelectionInPlayer(!G().AddToPlaylist);
        }
    } catch (const std::exception&) {
        sayCannotPlay(m_host.window);
        panel(QString());
    }
}

void PlayCommands::mnuPlaylist_Click()
{
    if (!hasSelection())
        return;
    if (const std::optional<QString> target = askSaveName())
        WritePlaylistFromSelection(*target);
}

void PlayCommands::mnuKontextPlaylist_Click()
{
    if (const std::optional<QString> target = askSaveName())
        WritePlaylistFromSelection(*target);
}

void PlayCommands::plistButton_Click()
{
    // Shares the pop-up command's path, so the selection is not tested before the name is asked.
    mnuKontextPlaylist_Click();
}

void PlayCommands::WritePlaylistFromSelection(const QString& target)
{
    panel(GetResString(TextId::CreatingPlaylist));
    bool written = false;
    {
        // The wait cursor is confined to this block so that it is gone before a message box asks
        // for an answer.
        const platform::WaitCursor hourglass;
        written = m3u::write(target, m_host.selectedEntries()).ok;
    }
    if (!written) {
        sayCannotPlay(m_host.window);
        panel(QString());
        return;
    }
    const platform::MsgResult answer =
        platform::msgBox(GetResString(TextId::PlaylistCreatedOpenNow), platform::MsgIcon::Information,
                         platform::MsgButtons::YesNo, GetResString(TextId::PlaylistCreatedTitle), m_host.window);
    if (answer == platform::MsgResult::Yes) {
        if (G().ExternalPlayer) {
            handToDesktop(target, m_host.window);
        } else {
            frmPlayer& player = m_host.players->show();
            player.fGetM3u(1, target, true);
            player.PlayFile(1);
        }
    }
    panel(QString());
}

// ---- The category tree ---------------------------------------------------------------------

bool PlayCommands::WritePlaylistFromCategory(const QString& target)
{
    // False covers several cases: no category selected, a name the store does not know, an empty
    // or incomplete category, or a failed write. Nothing is shown here and exceptions pass
    // through, so callers handle both.
    const QString key = m_host.tree ? m_host.tree->selectedKey() : QString();
    if (TreeKeys::kindOf(key) != TreeKeys::Kind::Category)
        return false;
    CategoryStore store(Db());
    const std::optional<qint64> category = store.categoryId(TreeKeys::categoryName(key));
    if (!category)
        return false;
    const std::vector<CategoryStore::EntryFile> entries = store.entryFilesOfCategory(*category);
    // An entry whose file row is gone would leave a hole in the list: the category is not written.
    if (entries.empty() || qint64(entries.size()) != store.entryCount(*category))
        return false;
    // With 12 entries but only 11 files found, the test above has already returned; otherwise a
    // list of 11 would be written without a word.
    std::vector<qint64> ids;
    ids.reserve(entries.size());
    for (const CategoryStore::EntryFile& e : entries)
        ids.push_back(e.fileId);
    return writeFileIds(target, ids);
}

void PlayCommands::mnuPlay_Click()
{
    const QString key = m_host.tree ? m_host.tree->selectedKey() : QString();
    const TreeKeys::Kind kind = TreeKeys::kindOf(key);
    // A single entry is left to the host; only a category goes on from here.
    if (kind == TreeKeys::Kind::Entry) {
        m_host.playTreeEntry();
        return;
    }
    if (kind != TreeKeys::Kind::Category)
        return;
    try {
        if (G().ExternalPlayer) {
            const QString target = temporaryPlaylistOrSay(TreeKeys::categoryName(key), m_host.window);
            if (target.isEmpty())
                return;
            // Reads the selected key afresh, so the tree selection must not change between naming
            // the file and filling it.
            if (!WritePlaylistFromCategory(target)) {
                sayCannotPlay(m_host.window);
                return;
            }
            handToDesktop(target, m_host.window);
        } else {
            frmPlayer& player = m_host.players->show();
            player.FillPlaylistFromTree(2, m_host.tree);
            player.PlayFileFromTree(1);
        }
    } catch (const std::exception&) {
        sayCannotPlay(m_host.window);
    }
}

void PlayCommands::mnuCreatePlaylist_Click()
{
    const QString key = m_host.tree ? m_host.tree->selectedKey() : QString();
    // Checked before the dialog so that no name is asked for in vain; WritePlaylistFromCategory
    // tests the key again.
    if (TreeKeys::kindOf(key) != TreeKeys::Kind::Category)
        return;
    const std::optional<QString> target = askSaveName();
    if (!target)
        return;
    bool written = false;
    // An exception and a plain false end in the same single message.
    try {
        written = WritePlaylistFromCategory(*target);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        sayCannotPlay(m_host.window);
}
