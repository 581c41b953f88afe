/*
 * Reads the file list and puts it into the grid and the status panels. fillFileList turns the
 * controls and global flags into criteria, has FileListReader::read collect the data, then hands
 * the grid a shared table plus the numbers of the rows to show, in order. With a cache and no list
 * mode or combo-box filter, the whole collection is kept in memory and searched and sorted here;
 * otherwise the database statement does this, except for name order. The letter and file-type
 * filters are applied here in both cases. The cached table serves until the database's change
 * stamp differs.
 */
#include "mainwindow/FileListLoader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QProgressBar>
#include "platform/Database.h"
#include <algorithm>
#include <numeric>

#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/FileListRules.h"
#include "store/FileListStore.h"
#include "mainwindow/FlexGrid.h"

namespace {

// The entry at index 0 stands for no filter, and an empty combo box has index -1; both give no
// value. Other entries carry the key in their item data.
std::optional<qint64> comboFilter(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() <= 0)
        return std::nullopt;
    return combo->currentData().toLongLong();
}

// A missing check box counts as off.
bool checked(const QCheckBox* box)
{
    return box && box->isChecked();
}

// A missing menu item counts as on, unlike a missing check box, so its file type stays in the
// list.
bool checked(const QAction* item)
{
    return !item || item->isChecked();
}

FileListSortKey currentSort()
{
    // Tested in this order; exactly one flag is normally set.
    const Globals& g = G();
    if (g.SortByInterpret)
        return FileListSortKey::Interpret;
    if (g.SortByTitle)
        return FileListSortKey::Title;
    if (g.SortByQuality)
        return FileListSortKey::Quality;
    if (g.SortByLength)
        return FileListSortKey::Length;
    if (g.SortByExtension)
        return FileListSortKey::Extension;
    if (g.SortBySize)
        return FileListSortKey::Size;
    return FileListSortKey::Length; // no flag: the statement's own order is as good as any
}

// May reorder the caller's vector.
qint64 distinctCount(std::vector<qint64>& ids)
{
    if (ids.empty())
        return 0;
    // Keys are handed out from 1 upwards, so a bit per possible key is small; sort otherwise.
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    // The limit keeps the bit table in proportion to the input: for 3 ids the highest key may be
    // 1215 (3 * 64 + 1024 = 1216, exclusive). A negative key would be an invalid index, so it also
    // takes the sorting path.
    if (*lo >= 0 && *hi < qint64(ids.size()) * 64 + 1024) {
        std::vector<bool> seen(std::size_t(*hi) + 1);
        qint64 n = 0;
        for (qint64 id : ids)
            if (!seen[std::size_t(id)]) {
                seen[std::size_t(id)] = true;
                ++n;
            }
        return n;
    }
    // std::unique only drops neighbours, hence the sort first.
    std::sort(ids.begin(), ids.end());
    return qint64(std::unique(ids.begin(), ids.end()) - ids.begin());
}

// While a list is read with the window's events let through, they go through this often.
constexpr qint64 kEventsEveryMs = 50;

// Progress as the old bar kept it: a fractional value, shown whole.
class ProgressFeed {
public:
    // A bar that was never set reports minimum - 1; it starts from its minimum.
    ProgressFeed(QProgressBar* bar, float step)
        : m_bar(bar), m_step(step), m_value(bar ? float(std::max(bar->value(), bar->minimum())) : 0)
    {
    }
    // The bar is touched only when the whole number changes. From 0 with a step of 0.4 the values
    // 0.4, 0.8 and 1.2 show as 0, 0 and 1, so the second call sets nothing. The sum stops at 100.
    void advance()
    {
        if (!m_bar)
            return;
        const float v = m_value + m_step;
        m_value = v <= 100.0f ? v : 100.0f;
        const int shown = int(m_value);
        if (shown != m_shown) {
            m_shown = shown;
            m_bar->setValue(shown);
        }
    }

private:
    QProgressBar* m_bar;
    float m_step;
    float m_value;
    int m_shown = -1;
};

// These orders are made here for cached and freshly read tables alike.
bool sortsByName(FileListSortKey sort)
{
    return sort == FileListSortKey::Interpret || sort == FileListSortKey::Title;
}

// For these orders the cached table is usable only when its numbers are exact.
bool sortsByNumber(FileListSortKey sort)
{
    return sort == FileListSortKey::Quality || sort == FileListSortKey::Length || sort == FileListSortKey::Size;
}

// Per index of `ids`: whether it is one of `matching`.
std::vector<char> hitsAmong(const std::vector<qint64>& ids, std::vector<qint64> matching)
{
    // The binary search below needs this order; the vector is a copy, so the caller's stays as it
    // was.
    std::sort(matching.begin(), matching.end());
    std::vector<char> hits(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        hits[i] = std::binary_search(matching.begin(), matching.end(), ids[i]);
    return hits;
}

// Collation ranks of a table's artist or title names.
std::vector<int> nameRanks(const Utf8Texts& names)
{
    // The rank at an index belongs to the name at the same index in the table.
    std::vector<QString> texts;
    texts.reserve(std::size_t(names.size()));
    for (int i = 0; i < names.size(); ++i)
        texts.push_back(names.text(i));
    return filelist::collationRanks(texts);
}

} // namespace

FileListCriteria fileListCriteria(const FileListControls& c, const QString& fileIdList)
{
    const Globals& g = G();
    FileListCriteria criteria;
    // In list mode the given ids decide what is shown, and the search text and combo boxes are
    // left out of the criteria.
    criteria.listMode = g.ShowInGridActive || g.ShowInListActive;
    criteria.searchInterpret = checked(c.chkInterpret);
    criteria.searchTitle = checked(c.chkTitle);
    if (criteria.listMode) {
        criteria.fileIds = FileListStore::parseFileIdList(fileIdList);
    } else {
        criteria.searchText = c.txtSearch ? c.txtSearch->text() : QString();
        criteria.driveId = comboFilter(c.cboDrive);
        criteria.genreId = comboFilter(c.cboGenre);
        criteria.albumId = comboFilter(c.cboAlbum);
    }
    criteria.sort = currentSort();
    // Only the exact text "DESC" sorts downwards; anything else means rising order.
    criteria.descending = g.SortOrder == QLatin1String("DESC");
    criteria.letter = g.LetterFilter.isEmpty() ? QStringLiteral("All") : g.LetterFilter;
    criteria.viewMp3 = checked(c.mnump3);
    criteria.viewWav = checked(c.mnuwav);
    criteria.viewOgg = checked(c.mnuogg);
    return criteria;
}

void FileListCache::clear()
{
    // Drops only the cache's share; a result that still holds the table keeps it alive.
    m_table.reset();
    m_stamp = {};
    // The ranks are indexed by the dropped table's names, so they must go with it.
    m_artistRanks = {};
    m_titleRanks = {};
}

struct FileListReader {
    static FileListResult read(const FileListCriteria& criteria, const std::function<void(float step)>& perRecord,
                               FileListCache* cache);
};

FileListResult FileListReader::read(const FileListCriteria& criteria,
                                    const std::function<void(float step)>& perRecord, FileListCache* cache)
{
    FileListResult result;
    FileListFigures& figures = result.figures;
    platform::DbConnection& db = Db();
    FileListStore store(db);

    // Progress step per record.
    const qint64 fileCount = store.fileCount();
    // Stays 0 for an empty database, which avoids dividing by zero; 400 files give 0.25 per
    // record.
    float step = 0;
    if (fileCount > 0) {
        step = 100.0f / float(fileCount);
        figures.progressStep = step;
    }
    const auto onRecord = [&] {
        if (perRecord)
            perRecord(step);
    };

    const FileListSortKey sort = criteria.sort;
    const bool descending = criteria.descending;
    // The whole collection, read in File_id order, holds the rows of a search in the order the
    // statement gives them; a sort by name or number orders them here as the statement would.
    bool whole = cache && !criteria.listMode && !criteria.driveId && !criteria.genreId && !criteria.albumId;
    std::shared_ptr<const FileListTable> table;
    if (whole) {
        // Taken before the read: if the data changes meanwhile, the older stamp no longer matches
        // at the next call and the collection is read again.
        const platform::DbConnection::ChangeStamp stamp = db.changeStamp();
        // When table and stamp still match, nothing is read and perRecord is not called for this
        // table.
        if (!cache->m_table || !(cache->m_stamp == stamp)) {
            // Emptied first, so a read that throws leaves an empty cache and not an old table or
            // old ranks.
            cache->clear();
            cache->m_table = std::make_shared<const FileListTable>(store.readCollection(onRecord));
            cache->m_stamp = stamp;
        }
        table = cache->m_table;
        if ((sortsByNumber(sort) && !table->numbersExact)
            || (sort == FileListSortKey::Extension && !table->extensionKeysExact))
            whole = false; // values the program would not order as the store does
    }
    if (!whole)
        table = std::make_shared<const FileListTable>(store.readTable(criteria, sort, descending, onRecord));

    // The search, when the statement did not apply it.
    std::vector<char> artistHits, titleHits;
    // Applies only to the cached table, since readTable already received the criteria. A search
    // text with both fields switched off filters nothing here.
    const bool search = whole && !criteria.searchText.isEmpty() && (criteria.searchInterpret || criteria.searchTitle);
    if (search) {
        if (criteria.searchInterpret)
            artistHits = hitsAmong(table->artistIds, store.artistIdsMatching(criteria.searchText));
        if (criteria.searchTitle)
            titleHits = hitsAmong(table->titleIds, store.titleIdsMatching(criteria.searchText));
    }

    const bool byInterpret = criteria.searchInterpret;
    const bool byTitle = criteria.searchTitle;
    const QString letter = criteria.letter.isEmpty() ? QStringLiteral("All") : criteria.letter;
    const bool allLetters = letter == QLatin1String("All");
    // The letter test once per name, the file-type view once per extension.
    std::vector<signed char> artistLetter(table->artistIds.size(), -1), titleLetter(table->titleIds.size(), -1);
    // The memo holds -1 for not yet tested, 0 for fails and 1 for passes, so a name shared by many
    // rows is tested once, and only when a row needs it.
    const auto passes = [&](std::vector<signed char>& memo, const Utf8Texts& names, int index) {
        signed char& known = memo[std::size_t(index)];
        if (known < 0)
            known = filelist::letterPasses(names.text(index), letter) ? 1 : 0;
        return known == 1;
    };
    std::vector<char> viewPasses(std::size_t(table->extensions.size()));
    for (std::size_t i = 0; i < viewPasses.size(); ++i)
        viewPasses[i] = filelist::viewPasses(table->extensions[qsizetype(i)], criteria.viewMp3, criteria.viewWav,
                                             criteria.viewOgg);

    // Counts of the search and combo-box set (letter and file-type view do not apply).
    std::vector<char> artistSeen(table->artistIds.size()), titleSeen(table->titleIds.size());
    qint64 artistCount = 0, titleCount = 0;
    std::vector<qint64> albumIds;

    const int count = table->rowCount();
    std::vector<quint32>& rows = result.rows;
    rows.reserve(std::size_t(count));
    albumIds.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        const int artist = table->artist[std::size_t(r)];
        const int title = table->title[std::size_t(r)];
        // An empty hit list means the field is not searched. With both fields on, a match in
        // either one keeps the row.
        if (search && !((!artistHits.empty() && artistHits[std::size_t(artist)])
                        || (!titleHits.empty() && titleHits[std::size_t(title)])))
            continue;
        // The position in the loop matters: rows dropped by the search are gone by now, while
        // those the letter or file type will hide are still counted. If the letter hides one of
        // two artists, the count stays 2.
        if (!artistSeen[std::size_t(artist)]) {
            artistSeen[std::size_t(artist)] = 1;
            ++artistCount;
        }
        if (!titleSeen[std::size_t(title)]) {
            titleSeen[std::size_t(title)] = 1;
            ++titleCount;
        }
        albumIds.push_back(table->albumId[std::size_t(r)]);
        // With neither field switched on, pass stays true and the letter hides nothing.
        if (!allLetters) {
            bool pass = true;
            if (byInterpret && byTitle)
                pass = passes(artistLetter, table->artistNames, artist)
                       || passes(titleLetter, table->titleNames, title);
            else if (byInterpret)
                pass = passes(artistLetter, table->artistNames, artist);
            else if (byTitle)
                pass = passes(titleLetter, table->titleNames, title);
            if (!pass)
                continue;
        }
        if (!viewPasses[std::size_t(table->extension[std::size_t(r)])])
            continue;
        // The result holds row numbers into the table, so the rows themselves are never copied or
        // moved.
        rows.push_back(quint32(r));
    }

    if (sortsByName(sort)) {
        // Artist and title order as the user's language sorts ("Ä" beside "A", case ignored):
        // one collation key per distinct name, then the rows by rank; rows of equal rank keep
        // the store's order.
        const bool byTitleName = sort == FileListSortKey::Title;
        std::vector<int> own;
        // Points at the local ranks or at those kept in the cache, so the sorting below is the
        // same for both.
        const std::vector<int>* ranks = &own;
        if (whole) {
            std::vector<int>& kept = byTitleName ? cache->m_titleRanks : cache->m_artistRanks;
            // Empty means not computed since the table was loaded. Later sorts by the same name
            // reuse the ranks, which spares the collation work.
            if (kept.empty())
                kept = nameRanks(byTitleName ? table->titleNames : table->artistNames);
            ranks = &kept;
        } else {
            own = nameRanks(byTitleName ? table->titleNames : table->artistNames);
        }
        const std::vector<qint32>& nameOf = byTitleName ? table->title : table->artist;
        std::vector<std::pair<int, quint32>> keyed(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int rank = (*ranks)[std::size_t(nameOf[rows[i]])];
            // Pairs compare by rank and then by row number. Negating the rank turns only the names
            // round and leaves equal names in the store's order: rows 0, 1, 2 with ranks 0, 1, 1
            // become (0,0), (-1,1), (-1,2) and sort to 1, 2, 0.
            keyed[i] = {descending ? -rank : rank, rows[i]};
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].second;
    } else if (whole) {
        // As the statement orders them: equal values by File_id, the order read.
        const auto byKey = [&](const auto& keyOf) {
            // Falling order swaps the operands instead of reversing the result, because a reversal
            // would also turn round the rows with equal values.
            if (descending)
                std::stable_sort(rows.begin(), rows.end(), [&](quint32 a, quint32 b) { return keyOf(b) < keyOf(a); });
            else
                std::stable_sort(rows.begin(), rows.end(), [&](quint32 a, quint32 b) { return keyOf(a) < keyOf(b); });
        };
        if (sort == FileListSortKey::Quality) {
            byKey([&](quint32 r) { return table->quality[r]; });
        } else if (sort == FileListSortKey::Length) {
            byKey([&](quint32 r) { return table->length[r]; });
        } else if (sort == FileListSortKey::Size) {
            byKey([&](quint32 r) { return table->sizeInBytes[r]; });
        } else {
            // The keys compared byte by byte, as the store's BINARY collation compares them.
            const std::vector<QByteArray>& keys = table->extensionKeys;
            // Gives each extension a number, so that sorting the rows compares integers and not
            // byte arrays.
            std::vector<int> rank(keys.size());
            std::vector<int> byKeyOrder(keys.size());
            std::iota(byKeyOrder.begin(), byKeyOrder.end(), 0);
            std::sort(byKeyOrder.begin(), byKeyOrder.end(),
                      [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
            // Equal keys must share a rank, or their rows would be separated instead of staying in
            // File_id order. Keys b, a, b get the ranks 1, 0, 1.
            for (std::size_t i = 0; i < byKeyOrder.size(); ++i)
                rank[std::size_t(byKeyOrder[i])] =
                    i > 0 && keys[std::size_t(byKeyOrder[i])] == keys[std::size_t(byKeyOrder[i - 1])]
                        ? rank[std::size_t(byKeyOrder[i - 1])]
                        : int(i);
            byKey([&](quint32 r) { return rank[std::size_t(table->extension[r])]; });
        }
    }

    // The size total in the order the rows are listed.
    for (quint32 r : rows)
        figures.sizeMB += filelist::shownMegabytes(table->sizeInBytes[r]);
    figures.interprets = QString::number(artistCount);
    figures.titles = QString::number(titleCount);
    // The ids may be reordered here, which is harmless as nothing reads them afterwards.
    figures.albums = QString::number(distinctCount(albumIds));
    // Moved last, since the sorting and the size total still read the table.
    result.table = std::move(table);
    return result;
}

// The cache may be null, in which case the statement does the filtering; perRecord may be empty.
FileListResult readFileList(const FileListCriteria& criteria, const std::function<void(float step)>& perRecord,
                            FileListCache* cache)
{
    return FileListReader::read(criteria, perRecord, cache);
}

// The grid is required. The progress bar and the callbacks are optional and tested before use.
FileListFigures fillFileList(const FileListControls& c, const QString& fileIdList, FileListCache* cache)
{
    // Start: new collections, the loading text, header only.
    QCoreApplication::processEvents();
    c.grid->selectedRows().clear();
    QCoreApplication::processEvents();
    if (c.setPanelText)
        c.setPanelText(QStringLiteral("Scanning"), GetResString(TextId::LoadingDatabase));
    QCoreApplication::processEvents();
    if (c.resetSelectionBounds)
        c.resetSelectionBounds();
    if (c.setPlaylistButtonEnabled)
        c.setPlaylistButtonEnabled(false);
    // One row remains, the header, while the new list is read.
    c.grid->setRows(1);

    std::optional<ProgressFeed> progress;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    FileListResult result = readFileList(fileListCriteria(c, fileIdList), [&](float step) {
        // Created at the first record, because the step is known only after the files have been
        // counted. A list served from the cache reports no records and leaves the bar alone.
        if (!progress)
            progress.emplace(c.progressBar, step);
        progress->advance();
        if (c.letEventsThrough && sinceEvents.elapsed() >= kEventsEveryMs) {
            // Lets the window repaint during a long read but holds back clicks and keys, so the
            // user cannot start another command in the middle of it.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        }
    }, cache);
    const FileListFigures figures = result.figures;
    // Table and row numbers go over together, because the numbers mean nothing without their
    // table.
    c.grid->setFileTable(std::move(result.table), std::move(result.rows));

    // Status panels.
    const qint64 listed = c.grid->Rows() - 1;
    if (c.setPanelText) {
        c.setPanelText(QStringLiteral("Filecount"), filelist::fileCountPanel(listed, figures.sizeMB));
        c.setPanelText(QStringLiteral("Interprets"), filelist::interpretsPanel(figures.interprets));
        c.setPanelText(QStringLiteral("Titles"), filelist::titlesPanel(figures.titles));
        c.setPanelText(QStringLiteral("Albums"), filelist::albumsPanel(figures.albums));
    }

    // Finish: nothing selected, so the selection's commands wait for a selection.
    if (c.progressBar)
        c.progressBar->setValue(0);
    if (c.disableSelectionCommands)
        c.disableSelectionCommands();
    if (c.setControlsState)
        c.setControlsState(0);
    c.grid->setToolTip(QString());
    if (c.setPanelText)
        c.setPanelText(QStringLiteral("Scanning"), QString());
    return figures;
}
