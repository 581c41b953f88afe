/*
 * Handles drags over the category tree and drops on it. The drag data is first sorted into one
 * kind of source; kind and target node then decide the mark shown while dragging and, at the drop,
 * what is stored. The checks for the mark and for the drop are separate code and have to agree.
 * Once the storing has been tried, successful or not, a common end reloads the views and restores
 * the tree's position, while an Outcome collects what was added, skipped or failed.
 */
#include "categories/TreeDrop.h"
#include "store/CategoryStore.h"
#include "categories/TreeDragData.h"
#include "categories/TreeKeys.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/FileListDragData.h"
#include "platform/Database.h"
#include "platform/Twips.h"
#include "platform/UiGuards.h"
#include "core/M3u.h"
#include "scanner/Drops.h"
#include "core/ErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using Kind = TreeDrop::Source::Kind;

namespace {

// Goes by the last four characters in any letter case: LIST.M3U counts, list.m3u8 does not.
// importPlaylist relies on this when it cuts four characters off the name.
bool isPlaylistName(const QString& path)
{
    return path.right(4).toLower() == QLatin1String(".m3u");
}

// Entry 12 at position 3 becomes file12pos3. The form must match the keys of the reloaded tree, or
// commonEnd finds no node to select.
QString entryKey(qint64 fileCategoryId, qint64 position)
{
    return QStringLiteral("file") + QString::number(fileCategoryId) + QStringLiteral("pos")
        + QString::number(position);
}

} // namespace

// Tries the formats from the most specific to the plainest: tree node, file list rows, URLs. The
// order matters, because a drag out of the tree carries URLs too and would otherwise pass for
// outside files.
TreeDrop::Source TreeDrop::sourceOf(const QMimeData* data)
{
    Source source;
    if (!data)
        return source;
    if (const std::optional<TreeDragData::Node> node = TreeDragData::read(data)) {
        source.entryKey = node->key;
        // An entry counts as one only with a row id to move or copy. Whatever else the tree's own
        // format holds becomes TreeCategory, which no target accepts.
        if (TreeKeys::kindOf(node->key) == TreeKeys::Kind::Entry && !node->fileCategoryIds.isEmpty()) {
            source.kind = Kind::TreeEntry;
            source.entryId = node->fileCategoryIds.first();
        } else {
            source.kind = Kind::TreeCategory;
        }
        return source;
    }
    if (std::optional<std::vector<qint64>> ids = FileListDragData::read(data)) {
        // A file list drag without rows stays Kind::None; its URLs are not tried instead.
        if (!ids->empty()) {
            source.kind = Kind::FileListRows;
            source.fileIds = std::move(*ids);
        }
        return source;
    }
    // Only files of this machine can be stored; other addresses are not looked at.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            source.files << url.toLocalFile();
    if (source.files.isEmpty())
        return source;
    // The first file decides for the whole drag. If it is a playlist, the files after it are
    // ignored; a playlist further back stays in the list as an ordinary file.
    if (isPlaylistName(source.files.first())) {
        source.kind = Kind::Playlist;
        source.playlist = source.files.first();
        source.files.clear();
    } else {
        source.kind = Kind::OutsideFiles;
    }
    return source;
}

// Finds the node and the side for the drop mark; an empty DropIndicator means that a drop here is
// not taken. The copy flag makes a difference only for an entry dragged within its own category.
DropIndicator TreeDrop::indicatorFor(const Source& source, const QString& targetKey, bool copy) const
{
    using Where = DropIndicator::Where;
    const TreeKeys::Kind target = TreeKeys::kindOf(targetKey);
    switch (source.kind) {
    case Kind::None:
    case Kind::TreeCategory:
        return {};
    case Kind::Playlist:
        // A playlist becomes a new category under the root, wherever it is dropped.
        return dropsRefused(*m_host.scan) ? DropIndicator{} : DropIndicator{Where::On, TreeKeys::Root};
    case Kind::OutsideFiles:
        // The drop makes the same test. Without it here, the mark would promise a drop that then
        // does nothing.
        if (dropsRefused(*m_host.scan))
            return {};
        break;
    case Kind::TreeEntry:
        if (target == TreeKeys::Kind::Entry && TreeKeys::entryId(targetKey) == source.entryId)
            return {}; // onto itself
        break;
    case Kind::FileListRows:
        break;
    }
    if (target == TreeKeys::Kind::Category)
        return {Where::On, targetKey}; // after its last entry
    // What is left is the root or no node, and neither can take entries directly.
    if (target != TreeKeys::Kind::Entry)
        return {};
    // An entry moved towards the end of its own category lands after the target entry,
    // which moves up one place; everything else lands before it.
    if (source.kind == Kind::TreeEntry && !copy && m_host.tree) {
        const QTreeWidgetItem* from = m_host.tree->node(source.entryKey);
        const QTreeWidgetItem* to = m_host.tree->node(targetKey);
        // Position 2 dragged onto position 5 under the same parent gives Below, while 5 onto 2
        // gives Above. The positions are compared as numbers, since as text 10 would come before
        // 9.
        if (from && to && from->parent() == to->parent()
            && TreeKeys::positionText(source.entryKey).toLongLong() < TreeKeys::positionText(targetKey).toLongLong())
            return {Where::Below, targetKey};
    }
    return {Where::Above, targetKey};
}

bool TreeDrop::takes(const QMimeData* data) const
{
    // Wider than sourceOf: a web address is accepted here, but sourceOf later makes it Kind::None
    // and the drop does nothing.
    return data && (data->hasUrls() || TreeDragData::read(data) || FileListDragData::read(data));
}

void TreeDrop::autoScroll(QPoint pos)
{
    CategoryTree* tree = m_host.tree;
    if (!tree)
        return;
    // The scroll zones are measured on the whole control, as its height is.
    const int y = tree->viewport()->mapTo(tree, pos).y();
    const double yTwips = platform::pixelsToTwipsY(y, tree);
    const double height = platform::pixelsToTwipsY(tree->height(), tree);
    // The upper zone is 300 twips deep and the lower one 500. At a height of 6000, 200 starts
    // scrolling with true, 5600 starts it with false, and 3000 stops it. The borders themselves
    // lie in neither zone, and in a control too low for both the upper zone wins.
    if (yTwips > 0 && yTwips < 300) {
        if (m_host.startAutoScroll)
            m_host.startAutoScroll(true);
    } else if (yTwips > height - 500 && yTwips < height) {
        if (m_host.startAutoScroll)
            m_host.startAutoScroll(false);
    } else if (m_host.stopAutoScroll) {
        m_host.stopAutoScroll();
    }
}

DropIndicator TreeDrop::dragOver(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    autoScroll(pos);
    const QString key = m_host.tree ? m_host.tree->keyAt(pos) : QString();
    // Only Ctrl alone means copy; with Shift held as well the comparison fails and the entry is
    // moved. drop compares the same way, so mark and result match.
    return indicatorFor(sourceOf(data), key, modifiers == Qt::ControlModifier);
}

void TreeDrop::dragLeft()
{
    // No further dragOver comes once the drag has left, so scrolling begun near an edge would
    // otherwise go on.
    if (m_host.stopAutoScroll)
        m_host.stopAutoScroll();
}

bool TreeDrop::drop(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    const QString key = m_host.tree ? m_host.tree->keyAt(pos) : QString();
    // The result tells that the drop was carried through to commonEnd, not that something was
    // stored: done is set after a failure too.
    return TreeView_OLEDragDrop(data, key, modifiers == Qt::ControlModifier).done;
}

TreeDrop::Outcome TreeDrop::TreeView_OLEDragDrop(const QMimeData* data, const QString& targetKey, bool copy)
{
    Outcome out;
    // Qt sends no leave event after a drop, so dragLeft cannot be relied on to stop the scrolling.
    if (m_host.stopAutoScroll)
        m_host.stopAutoScroll();
    const Source source = sourceOf(data);
    // Has to come before the target tests, which would turn away a playlist dropped on the root or
    // on empty space.
    if (source.kind == Kind::Playlist) {
        importPlaylist(source.playlist, out);
        return out;
    }
    // A drag that names neither files of this machine nor rows of the program is left alone.
    if (source.kind == Kind::None)
        return out;
    const TreeKeys::Kind target = TreeKeys::kindOf(targetKey);
    if (target == TreeKeys::Kind::None) {
        if (m_host.dropEnded)
            m_host.dropEnded();
        return out;
    }
    if (target == TreeKeys::Kind::Root || source.kind == Kind::TreeCategory)
        return out;
    if (source.kind == Kind::TreeEntry && target == TreeKeys::Kind::Entry
        && TreeKeys::entryId(targetKey) == source.entryId)
        return out;
    if (source.kind == Kind::OutsideFiles && dropsRefused(*m_host.scan))
        return out;
    dropOnNode(source, targetKey, copy, out);
    return out;
}

void TreeDrop::dropOnNode(const Source& source, const QString& targetKey, bool copy, Outcome& out)
{
    const bool entryTarget = TreeKeys::kindOf(targetKey) == TreeKeys::Kind::Entry;
    QString selectKey;
    try {
        platform::WaitCursor wait;
        CategoryStore store(Db());
        CategoryStore::DropPlace place;
        // One of the two ids in place is filled in: the entry's for a drop next to an entry, the
        // category's for a drop on a category.
        if (entryTarget) {
            place.entryId = TreeKeys::entryId(targetKey);
        } else {
            const std::optional<qint64> id = store.categoryId(TreeKeys::categoryName(targetKey));
            // Thrown and not returned, so that the handler below logs it and marks the drop as
            // failed, and commonEnd still reloads the tree.
            if (!id)
                throw platform::DbError(QStringLiteral("the category dropped on no longer exists"), QString());
            place.categoryId = *id;
        }
        CategoryStore::DropDone done;
        switch (source.kind) {
        case Kind::OutsideFiles: {
            // Files are stored one by one as the scanner stores them; the entries for all of
            // them are then one transaction.
            std::vector<qint64> fileIds;
            for (const QString& path : source.files) {
                bool added = false;
                const std::optional<qint64> id = storeDroppedFileForEntry(path, added, *m_host.scan);
                // One file without an id does not stop the rest: of five paths with one such file,
                // skipped becomes 1 and four ids go on to dropFiles.
                if (!id) {
                    ++out.skipped;
                    continue;
                }
                // Stays true once set, as a single new file is enough reason for commonEnd to
                // reload the file list.
                out.newFiles = out.newFiles || added;
                fileIds.push_back(*id);
            }
            done = store.dropFiles(place, fileIds);
            break;
        }
        case Kind::FileListRows:
            done = store.dropFiles(place, source.fileIds);
            // An entryId of 0 leaves no entry to select. The key takes the position that the store
            // reports after the drop, because the position is part of the key.
            if (done.entryId != 0)
                selectKey = entryKey(done.entryId, done.position);
            break;
        case Kind::TreeEntry:
            done = store.dropEntry(source.entryId, place, copy);
            if (done.entryId != 0)
                selectKey = entryKey(done.entryId, done.position);
            break;
        default:
            return;
        }
        out.added = done.added;
    } catch (const std::exception&) {
        // A failing statement, or a row that is gone: the transaction left every category as
        // it was. The drop says nothing, as no drop does; the log keeps why.
        logCurrentError("drop on the tree");
        out.failed = true;
        selectKey.clear();
    }
    // Stands outside the try block so that it runs after a failure as well, when the wait cursor's
    // scope has already ended.
    commonEnd(out, entryTarget, selectKey);
}

void TreeDrop::importPlaylist(const QString& file, Outcome& out)
{
    // Leaves before commonEnd, so a refused playlist reloads nothing and does not set done.
    if (dropsRefused(*m_host.scan))
        return;
    {
        // The inner block limits the wait cursor to reading and storing; it ends before commonEnd
        // reloads the views.
        platform::WaitCursor wait;
        const m3u::ReadResult list = m3u::read(file, false);
        if (!list.opened) {
            // A folder or a FIFO named *.m3u, a list that cannot be read: no category.
            out.failed = true;
        } else {
            std::vector<qint64> fileIds;
            fileIds.reserve(std::size_t(list.paths.size()));
            try {
                for (const QString& path : list.paths) {
                    // A line that names no existing file takes no place.
                    bool added = false;
                    // Testing isFile first keeps folders and missing paths away from the scanner.
                    // They get no id and are counted as skipped below.
                    const std::optional<qint64> id =
                        QFileInfo(path).isFile() ? storeDroppedFileForEntry(path, added, *m_host.scan) : std::nullopt;
                    if (!id) {
                        ++out.skipped;
                        continue;
                    }
                    out.newFiles = out.newFiles || added;
                    fileIds.push_back(*id);
                }
                QString base = QFileInfo(file).fileName();
                // The name is known to end in the four characters of the extension, so Summer.m3u
                // gives Summer.
                base.chop(4);
                CategoryStore store(Db());
                // Called once, after every path has been tried, with the ids in playlist order,
                // and also when no path gave an id.
                out.added = store.addPlaylistCategory(base, fileIds).entries;
            } catch (const std::exception&) {
                // As above: no category, no message.
                logCurrentError("playlist dropped on the tree");
                out.failed = true;
            }
        }
    }
    commonEnd(out, false, QString());
}

// The order of steps matters: note the first visible node, lock drawing, reload, restore position
// and selection, then unlock, so that the steps between are not drawn one by one.
void TreeDrop::commonEnd(Outcome& out, bool entryTarget, const QString& selectKey)
{
    out.done = true;
    CategoryTree* tree = m_host.tree;
    // Each step that fails is passed over and the next one runs.
    const QString firstVisible = tree ? tree->GetTreeViewFirstVisibleNode() : QString();
    if (tree)
        tree->LockRedraw();
    // Caught here because an exception leaving this method would skip UnlockRedraw and leave the
    // tree locked.
    try {
        if (m_host.loadTree)
            m_host.loadTree();
    } catch (const std::exception&) {
        logCurrentError("tree reload after a drop");
    }
    try {
        if (out.newFiles && !G().LoadOverSearch && m_host.reloadFileList)
            m_host.reloadFileList();
    } catch (const std::exception&) {
        logCurrentError("file list reload after a drop");
    }
    QCoreApplication::processEvents();
    // Position and selection are put back only after a drop on an entry. After a drop on a
    // category or of a playlist, the tree stays as the reload left it.
    if (tree && entryTarget) {
        // The node is found again by its key, since a pointer taken before the reload might no
        // longer be valid.
        tree->SetTreeViewFirstVisibleNode(tree->node(firstVisible));
        QCoreApplication::processEvents();
        if (QTreeWidgetItem* node = tree->node(selectKey)) {
            tree->setCurrentItem(node);
            // Filled in only when the node exists in the reloaded tree, so the outcome names an
            // entry that was really selected.
            out.selectedKey = selectKey;
        }
    }
    QCoreApplication::processEvents();
    if (tree)
        tree->UnlockRedraw();
    if (out.skipped > 0 && m_host.showStatus)
        m_host.showStatus(GetResString(TextId::SkippedTotal) + QString::number(out.skipped));
    if (m_host.dropEnded)
        m_host.dropEnded();
}
