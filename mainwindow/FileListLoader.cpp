#include "mainwindow/FileListLoader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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

std::optional<qint64> comboFilter(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() <= 0)
        return std::nullopt;
    return combo->currentData().toLongLong();
}

bool checked(const QCheckBox* box)
{
    return box && box->isChecked();
}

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

qint64 distinctCount(std::vector<qint64>& ids)
{
    if (ids.empty())
        return 0;
    // Keys are handed out from 1 upwards, so a bit per possible key is small; sort otherwise.
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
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
    std::sort(ids.begin(), ids.end());
    return qint64(std::unique(ids.begin(), ids.end()) - ids.begin());
}

// Progress as the old bar kept it: a fractional value, shown whole.
class ProgressFeed {
public:
    // A bar that was never set reports minimum - 1; it starts from its minimum.
    ProgressFeed(QProgressBar* bar, float step)
        : m_bar(bar), m_step(step), m_value(bar ? float(std::max(bar->value(), bar->minimum())) : 0)
    {
    }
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

struct PendingRow {
    FileListRow row;
    int rank = 0;
};

} // namespace

FileListCriteria fileListCriteria(const FileListControls& c, const QString& fileIdList)
{
    const Globals& g = G();
    FileListCriteria criteria;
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
    criteria.descending = g.SortOrder == QLatin1String("DESC");
    criteria.letter = g.LetterFilter.isEmpty() ? QStringLiteral("All") : g.LetterFilter;
    criteria.viewMp3 = checked(c.mnump3);
    criteria.viewWav = checked(c.mnuwav);
    criteria.viewOgg = checked(c.mnuogg);
    return criteria;
}

FileListResult readFileList(const FileListCriteria& criteria, const std::function<void(float step)>& perRecord)
{
    FileListResult result;
    FileListFigures& figures = result.figures;
    FileListStore store(Db());

    // Progress step per record.
    const qint64 fileCount = store.fileCount();
    float step = 0;
    if (fileCount > 0) {
        step = 100.0f / float(fileCount);
        figures.progressStep = step;
    }

    const FileListSortKey sort = criteria.sort;
    const bool descending = criteria.descending;
    const bool byInterpret = criteria.searchInterpret;
    const bool byTitle = criteria.searchTitle;
    const QString letter = criteria.letter.isEmpty() ? QStringLiteral("All") : criteria.letter;

    std::vector<PendingRow> pending;
    pending.reserve(std::size_t(std::max<qint64>(fileCount, 0)));
    std::vector<qint64> interIds, titleIds, albumIds;
    interIds.reserve(pending.capacity());
    titleIds.reserve(pending.capacity());
    albumIds.reserve(pending.capacity());
    // Names are shared between rows of the same artist or title (one string each).
    QHash<qint64, QString> artists;
    QHash<qint64, QString> titles;
    QString lastExtension;

    // Each record: progress, letter test, file-type view, row texts.
    store.forEachRecord(criteria, sort, descending, [&](const platform::RowReader& q) {
        if (perRecord)
            perRecord(step);
        const qint64 interId = q.integer(filelistcol::InterId);
        const qint64 titleId = q.integer(filelistcol::TitleId);
        interIds.push_back(interId);
        titleIds.push_back(titleId);
        albumIds.push_back(q.integer(filelistcol::AlbumId));

        auto artistIt = artists.constFind(interId);
        if (artistIt == artists.constEnd())
            artistIt = artists.insert(interId, q.text(filelistcol::Interpret));
        auto titleIt = titles.constFind(titleId);
        if (titleIt == titles.constEnd())
            titleIt = titles.insert(titleId, q.text(filelistcol::Title));

        if (letter != QLatin1String("All")) {
            bool passes = true;
            if (byInterpret && byTitle)
                passes = filelist::letterPasses(*artistIt, letter) || filelist::letterPasses(*titleIt, letter);
            else if (byInterpret)
                passes = filelist::letterPasses(*artistIt, letter);
            else if (byTitle)
                passes = filelist::letterPasses(*titleIt, letter);
            if (!passes)
                return;
        }
        QString extension = q.text(filelistcol::Extension);
        if (extension == lastExtension)
            extension = lastExtension;
        else
            lastExtension = extension;
        if (!filelist::viewPasses(extension, criteria.viewMp3, criteria.viewWav, criteria.viewOgg))
            return;

        PendingRow p;
        p.row.artist = *artistIt;
        p.row.title = *titleIt;
        p.row.extension = extension;
        p.row.sizeInBytes = q.integer(filelistcol::SizeInBytes);
        p.row.length = int(q.integer(filelistcol::Length));
        p.row.quality = int(q.integer(filelistcol::Quality));
        p.row.fileId = int(q.integer(filelistcol::FileId));
        p.row.path = q.text(filelistcol::Path);
        p.row.name = q.text(filelistcol::Name);
        p.rank = int(sort == FileListSortKey::Title ? titleId : interId); // id for now, rank below
        figures.sizeMB += filelist::shownMegabytes(p.row.sizeInBytes);
        pending.push_back(std::move(p));
    });

    std::vector<quint32> order; // rows in display order; empty: as the store gave them
    // Artist and title order as the user's language sorts ("Ä" beside "A", case ignored):
    // one collation key per distinct name, then a stable sort of the rows by rank.
    if (sort == FileListSortKey::Interpret || sort == FileListSortKey::Title) {
        const QHash<qint64, QString>& names = sort == FileListSortKey::Title ? titles : artists;
        std::vector<qint64> ids;
        std::vector<QString> texts;
        ids.reserve(std::size_t(names.size()));
        texts.reserve(std::size_t(names.size()));
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            ids.push_back(it.key());
            texts.push_back(it.value());
        }
        const std::vector<int> ranks = filelist::collationRanks(texts);
        QHash<qint64, int> rankOf;
        rankOf.reserve(int(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i)
            rankOf.insert(ids[i], ranks[i]);
        for (PendingRow& p : pending)
            p.rank = rankOf.value(p.rank);
        // Sort (rank, position) pairs, not the rows themselves: a row carries several texts.
        // Rows of equal rank keep the store's order.
        std::vector<std::pair<int, quint32>> keyed(pending.size());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            keyed[i] = {descending ? -pending[i].rank : pending[i].rank, quint32(i)};
        std::sort(keyed.begin(), keyed.end());
        order.resize(keyed.size());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            order[i] = keyed[i].second;
    }

    // The rows in display order, each with its file.
    std::vector<FileListRow>& rows = result.rows;
    rows.reserve(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i)
        rows.push_back(std::move(pending[order.empty() ? i : order[i]].row));
    pending = {};

    // Counts of the search and combo-box set (letter and file-type view do not apply).
    figures.interprets = QString::number(distinctCount(interIds));
    figures.titles = QString::number(distinctCount(titleIds));
    figures.albums = QString::number(distinctCount(albumIds));

    return result;
}

FileListFigures fillFileList(const FileListControls& c, const QString& fileIdList)
{
    Globals& g = G();

    // Start: new collections, the loading text, header only.
    QCoreApplication::processEvents();
    g.SelectedRows.clear();
    QCoreApplication::processEvents();
    if (c.setPanelText)
        c.setPanelText(QStringLiteral("Scanning"), GetResString(TextId::LoadingDatabase));
    QCoreApplication::processEvents();
    if (c.resetSelectionBounds)
        c.resetSelectionBounds();
    if (c.setPlaylistButtonEnabled)
        c.setPlaylistButtonEnabled(false);
    c.grid->setRows(1);

    std::optional<ProgressFeed> progress;
    FileListResult result = readFileList(fileListCriteria(c, fileIdList), [&](float step) {
        if (!progress)
            progress.emplace(c.progressBar, step);
        progress->advance();
    });
    const FileListFigures figures = result.figures;
    c.grid->setFileRows(std::move(result.rows));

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
