// The player window's list: its sources, removing and shuffling entries, and playlists.
#include "player/frmPlayer.h"
#include "core/TextIds.h"

#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "categories/TreeEntries.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/M3u.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "store/FileQueries.h"
#include "core/ErrorReport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QListView>
#include <QMenu>

namespace {
// Gives "Artist - Title", or no value when either part is missing in the store. What that means is
// up to the caller: appendStoredPaths and the tree fill stop there, the random fill skips the
// entry, and AddPlaylist adds nothing.
std::optional<QString> rowText(const FileQueries::ArtistTitle& at)
{
    if (!at.artist || !at.title)
        return std::nullopt;
    return *at.artist + QStringLiteral(" - ") + *at.title;
}

std::optional<QString> rowText(const FileQueries::StoredEntry& e)
{
    if (!e.artist || !e.title)
        return std::nullopt;
    return *e.artist + QStringLiteral(" - ") + *e.title;
}

// Compares the last four characters without regard to case: "Song.MP3" passes, while "song.flac"
// ends in "flac" and fails, as does an empty string from a URL that is no local file.
bool hasAudioEnding(const QString& file)
{
    const QString end = file.right(4).toLower();
    return end == QLatin1String(".mp3") || end == QLatin1String(".ogg") || end == QLatin1String(".wav");
}
} // namespace

QStringList frmPlayer::colFiles() const
{
    return m_list->paths();
}

// Empties the model alone; this call does not stop playback or change CurrentIndex.
void frmPlayer::clearList()
{
    m_list->clear();
}

// Rows survive only when the option to add is set and there are rows to add to. FillPlaylist and
// FillPlaylistFromTree call this before they look anything up.
void frmPlayer::replaceOrAppend()
{
    if (!(G().AddToPlaylist && m_list->count() > 0))
        clearList();
}

bool frmPlayer::appendStoredPaths(const QStringList& paths)
{
    // One query fetches the texts for the whole batch. The hash has no order, so the loop below
    // walks the given paths to keep theirs. A database error passes up to the caller before a row
    // is added.
    const QHash<QString, FileQueries::ArtistTitle> texts = FileQueries::artistTitleByPath(Db(), paths);
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(std::size_t(paths.size()));
    bool whole = true;
    for (const QString& path : paths) {
        const auto it = texts.constFind(path);
        const std::optional<QString> text = it == texts.constEnd() ? std::nullopt : rowText(*it);
        // With three paths of which the second has no text, the first is still appended, the third
        // is not looked at, and the result is false.
        if (!text) {
            whole = false;
            break;
        }
        rows.emplace_back(path, *text);
    }
    const int added = m_list->appendMany(rows);
    return whole && added == int(rows.size());
}

void frmPlayer::FillPlaylist(const QStringList& paths)
{
    // Pending events run before the list is touched, so that whatever they change happens before
    // the clearing and not in the middle of the fill.
    QCoreApplication::processEvents();
    replaceOrAppend();
    try {
        appendStoredPaths(paths);
    } catch (const std::exception&) {
        // A failing statement ends the fill; the rows added before stay.
        showError(currentError(), this);
    }
    // When adding, the user's selection is left where it is.
    if (!G().AddToPlaylist)
        selectRow(1);
}

void frmPlayer::FillPlaylistFromTree(int mode, const TreeNodeSource* tree)
{
    // The list is prepared before the entry is looked up, so an early return below leaves it
    // empty, or unchanged when rows are being added to.
    replaceOrAppend();
    try {
        std::vector<qint64> ids;
        if (mode == 1) {
            // The id comes as text; anything that is not a number means there is no file to add,
            // and the method ends without a message.
            bool ok = false;
            const qint64 id = FindFileIdOfTreeEntry(tree, QString()).toLongLong(&ok);
            if (!ok)
                return;
            ids.push_back(id);
        } else if (mode == 2) {
            // A null tree is treated like a tree without a selection.
            const std::optional<TreeNodeInfo> node = tree ? tree->selectedNode() : std::nullopt;
            if (!node)
                return;
            CategoryStore store(Db());
            // The category is looked up by the node's key without its first four characters, so a
            // key of ten characters is searched by its last six.
            const std::optional<qint64> category = store.categoryId(node->key.mid(4));
            if (!category)
                return;
            for (const CategoryStore::EntryFile& e : store.entryFilesOfCategory(*category))
                ids.push_back(e.fileId);
            if (ids.empty())
                return;
        }
        const QHash<qint64, FileQueries::StoredEntry> entries = FileQueries::entriesByFileId(Db(), ids);
        std::vector<std::pair<QString, QString>> rows;
        // Walks the ids and not the hash, which keeps the category's order and gives an id that
        // occurs twice two rows. The first id without an entry or a full text ends the list there.
        for (qint64 id : ids) {
            const auto it = entries.constFind(id);
            const std::optional<QString> text = it == entries.constEnd() ? std::nullopt : rowText(*it);
            if (!text)
                break;
            rows.emplace_back(it->path, *text);
        }
        m_list->appendMany(rows);
    } catch (const std::exception&) {
        showError(currentError(), this);
        return;
    }
    selectRow(1);
}

void frmPlayer::FillPlaylistFromCharts(const QString& path)
{
    clearList();
    try {
        appendStoredPaths({path});
    } catch (const std::exception&) {
        showError(currentError(), this);
        return;
    }
    selectRow(1);
}

// Adds at most one row and moves neither selection nor playback. Text that is not a number, even
// after trimming, and an id without an entry add nothing.
void frmPlayer::FillRandomPlaylist(const QString& fileId, qint32 /*number*/)
{
    bool ok = false;
    const qint64 id = fileId.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    try {
        const auto entries = FileQueries::entriesByFileId(Db(), {id});
        const auto it = entries.constFind(id);
        if (it == entries.constEnd())
            return;
        if (const std::optional<QString> text = rowText(*it))
            m_list->append(it->path, *text);
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
}

void frmPlayer::FillRandomPlaylist(const std::vector<qint64>& fileIds)
{
    try {
        const QHash<qint64, FileQueries::StoredEntry> entries = FileQueries::entriesByFileId(Db(), fileIds);
        std::vector<std::pair<QString, QString>> rows;
        rows.reserve(fileIds.size());
        // Unlike the fill from the tree, a gap does not end the list: for ids 5, 9 and 12 with no
        // entry for 9, the rows for 5 and 12 are added in that order.
        for (qint64 id : fileIds) {
            const auto it = entries.constFind(id);
            if (it == entries.constEnd())
                continue;
            if (const std::optional<QString> text = rowText(*it))
                rows.emplace_back(it->path, *text);
        }
        m_list->appendMany(rows);
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
}

// Queries the store once for each call, so adding a folder runs one query per file. On success the
// selection goes to the first row, not to the new one.
void frmPlayer::AddPlaylist(const QString& path)
{
    try {
        const auto texts = FileQueries::artistTitleByPath(Db(), {path});
        const auto it = texts.constFind(path);
        QString text;
        if (it == texts.constEnd()) {
            text = FileNameOf(path);
        } else {
            // A path the store knows but without artist or title is not added, and does not fall
            // back to its file name.
            const std::optional<QString> stored = rowText(*it);
            if (!stored)
                return;
            text = *stored;
        }
        if (!m_list->append(path, text))
            return;
    } catch (const std::exception&) {
        showError(currentError(), this);
        return;
    }
    selectRow(1);
}

// ---- Adding files and folders, drops -------------------------------------------------------

void frmPlayer::cmdAdd_Click()
{
    // popup returns at once; the choice arrives later through the triggered signals of the two
    // menu actions.
    mnuAdd->popup(QCursor::pos());
}

void frmPlayer::mnuAddFile_Click()
{
    // Noted before the dialog opens, because the list has changed by the time it is needed.
    // Playback starts only if the list was empty, so adding to a filled list does not interrupt
    // what is playing.
    const bool wasEmpty = m_list->count() == 0;
    if (wasEmpty)
        clearList();
    platform::FileDialogRequest r;
    r.filter = GetResString(TextId::PlayerAddFilter);
    r.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> file = platform::dialogs().openFileName(r, this);
    if (!file)
        return;
    AddPlaylist(*file);
    if (wasEmpty)
        PlayFile(1);
}

void frmPlayer::mnuAddFolder_Click()
{
    const bool wasEmpty = m_list->count() == 0;
    if (wasEmpty)
        clearList();
    const std::optional<QString> chosen = platform::dialogs().folder(GetResString(TextId::ChooseFolder), QString(), this);
    if (!chosen)
        return;
    QString folder = *chosen;
    // Cuts the path at an embedded null character, so that nothing behind it becomes part of the
    // file names.
    if (const qsizetype nul = folder.indexOf(QChar(0)); nul >= 0)
        folder.truncate(nul);
    if (!folder.contains(QLatin1String("System Volume Information"), Qt::CaseInsensitive)) {
        // The slash is put back when the names are joined: "/music/" becomes "/music" and then
        // "/music/a.mp3". The length test keeps the root "/" from becoming an empty path.
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // Ordinary visible files only, in the order the file system returns them, no subfolders.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
        for (const QString& name : names)
            if (name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".wav")))
                AddPlaylist(folder + QLatin1Char('/') + name);
    }
    if (wasEmpty)
        PlayFile(1);
}

void frmPlayer::Form_OLEDragDrop(const QStringList& files)
{
    // The first file alone decides whether the drop is taken. The test comes before clearList, so
    // a refused drop leaves the current list as it was.
    if (files.isEmpty() || !hasAudioEnding(files.first()))
        return;
    clearList();
    for (const QString& file : files)
        AddPlaylist(file);
    PlayFile(1);
}

void frmPlayer::lstFiles_OLEDragDrop(const QStringList& files)
{
    // The same test as for the window, but the files are appended and playback is left alone.
    if (files.isEmpty() || !hasAudioEnding(files.first()))
        return;
    if (m_list->count() == 0)
        clearList();
    for (const QString& file : files)
        AddPlaylist(file);
}

// ---- Removing and shuffling -------------------------------------------------------------

void frmPlayer::cmdRem_Click()
{
    const int row = selectedRow();
    if (row < 1)
        return;
    // Keeps CurrentIndex on its entry when a row before it goes: with 5 playing and row 3 removed
    // it becomes 4. If row 5 itself is removed it also becomes 4, so the entry that moves up into
    // row 5 is the next one.
    if (row <= CurrentIndex)
        --CurrentIndex;
    // The id stays with the entry when rows move, which a row number does not; it is taken before
    // events are let through.
    const quint64 entry = m_list->id(row - 1);
    QCoreApplication::processEvents();
    // Messages let through may have changed the list: remove the entry where it is now.
    const int now = m_list->rowOfId(entry) + 1;
    if (now < 1)
        return;
    m_list->remove(now - 1);
    QCoreApplication::processEvents();
    lstFiles->viewport()->update();
    // Selects the entry that moved up. Removing the last of five rows gives min(5, 4) = 4, and
    // removing the only row gives 0, which clears the selection.
    selectRow(std::min(now, m_list->count()));
}

void frmPlayer::cmdRemAll_Click()
{
    clearList();
}

void frmPlayer::cmdRandomize_Click()
{
    const int n = m_list->count();
    G().RandomFileCount = n;
    // Draws without putting back: left holds the rows still to be placed, and each round moves one
    // of them to order. With three rows and draws of 2, 2 and 1, left goes from 0 1 2 to 0 2 to 0,
    // and order becomes 1 2 0, so each row occurs exactly once.
    std::vector<int> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        left[std::size_t(i)] = i;
    std::vector<int> order;
    order.reserve(std::size_t(n));
    for (int round = 0; round < n; ++round) {
        const int k = int(RndEx(1, int(left.size()), true, false));
        // The draw counts from 1 and the vector from 0. The clamp keeps the index inside left
        // whatever number comes back.
        const std::size_t at = std::size_t(std::clamp(k, 1, int(left.size())) - 1);
        order.push_back(left[at]);
        left.erase(left.begin() + std::ptrdiff_t(at));
    }
    m_list->reorder(order);
    // The old position means nothing after the reordering, so playback starts over at the new
    // first row.
    PlayFile(1);
}

void frmPlayer::cmdCreateCategory_Click()
{
    if (m_categoryDialog)
        m_categoryDialog(*this);
}

void frmPlayer::setCategoryDialog(std::function<void(frmPlayer& owner)> dialog)
{
    m_categoryDialog = std::move(dialog);
    // The button follows the stored member, since the parameter has been moved from. Passing an
    // empty function disables the button again.
    cmdCreateCategory->setEnabled(bool(m_categoryDialog));
}

// ---- Playlists ---------------------------------------------------------------------------

void frmPlayer::SaveM3u(const QString& file)
{
    const QStringList paths = m_list->paths();
    QHash<QString, FileQueries::NameLength> stored;
    // The lookup comes before the write, so a failing query leaves an existing file at the chosen
    // path untouched.
    try {
        stored = FileQueries::nameLengthByPath(Db(), paths);
    } catch (const std::exception&) {
        showError(currentError(), this);
        return;
    }
    std::vector<m3u::Entry> entries;
    entries.reserve(std::size_t(paths.size()));
    // Follows the list and not the hash, so the playlist keeps the order of the rows, and a path
    // listed twice is written twice.
    for (const QString& path : paths) {
        const auto it = stored.constFind(path);
        // A path the store does not know (added from disk or a playlist) is written with its
        // file name and an unknown length, instead of cutting the playlist short there.
        if (it == stored.constEnd())
            entries.push_back({path, FileNameOf(path), std::nullopt});
        else
            entries.push_back({path, it->name, it->length});
    }
    m3u::write(file, entries);
}

void frmPlayer::fGetM3u(int /*mode*/, const QString& path, bool checkExists)
{
    // Cleared before reading, so a file that cannot be opened leaves an empty list and no message
    // from here.
    clearList();
    const m3u::ReadResult r = m3u::read(path, checkExists);
    if (!r.opened)
        return;
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(std::size_t(r.paths.size()));
    // The rows show file names even for paths the store knows, because loading a playlist does not
    // query the database. Starting playback is left to the caller.
    for (const QString& p : r.paths)
        rows.emplace_back(p, FileNameOf(p));
    m_list->appendMany(rows);
}

void frmPlayer::cmdCreatePlaylist_Click()
{
    platform::FileDialogRequest r;
    r.filter = GetResString(TextId::PlaylistFilter);
    r.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> file = platform::dialogs().saveFileName(r, this);
    if (!file)
        return;
    SaveM3u(*file);
}

void frmPlayer::cmdLoadPlaylist_Click()
{
    platform::FileDialogRequest r;
    r.filter = GetResString(TextId::PlaylistFilter);
    r.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> file = platform::dialogs().openFileName(r, this);
    if (!file)
        return;
    // Asks m3u::read to check that the files exist, then starts the first entry of the new list.
    // Cancelling the dialog returns earlier and keeps the old list.
    fGetM3u(1, *file, true);
    PlayFile(1);
}
