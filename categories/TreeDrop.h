#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "categories/CategoryTree.h"

class QMimeData;
struct ScanState;

// What the tree's drop needs of the main window.
struct TreeDropHost {
    CategoryTree* tree = nullptr;
    // The window's scan: files and playlists from outside wait while it runs, and the files
    // they store go to its log.
    ScanState* scan = nullptr;
    // Rebuilds the tree; failures pass to the caller.
    std::function<void()> loadTree;
    // Refills the file list with the filters (empty File_id list); failures pass to the caller.
    std::function<void()> reloadFileList;
    // The tree's auto-scroll: started upwards or downwards, or stopped.
    std::function<void(bool up)> startAutoScroll;
    std::function<void()> stopAutoScroll;
    // A drop is over: the pointer back to the default, the window's drag flags cleared.
    std::function<void()> dropEnded;
    // The status bar's first panel.
    std::function<void(const QString& text)> showStatus;
};

// The category tree as a drop target: audio files from the file manager, a playlist that
// becomes a new category, entries of the tree moved or copied, rows of the file list. What
// is dropped is read from the drag's own data, never from what the window remembered of a
// press. Each drop is one transaction of the category store; the tree is rebuilt after it.
class TreeDrop final : public TreeDropTarget {
public:
    explicit TreeDrop(TreeDropHost host) : m_host(std::move(host)) {}

    // What a drag carries.
    struct Source {
        enum class Kind { None, Playlist, OutsideFiles, TreeEntry, TreeCategory, FileListRows };
        Kind kind = Kind::None;
        QString playlist;             // the first dropped path, ending in ".m3u"
        QStringList files;            // local files from outside, in the drop's order
        qint64 entryId = 0;           // the dragged entry's FileCategory_id
        QString entryKey;             // the dragged node's key
        std::vector<qint64> fileIds;  // file-list rows, in selection order
    };
    static Source sourceOf(const QMimeData* data);

    // What a drop did.
    struct Outcome {
        bool done = false;    // the drop was carried out (or failed on the way), the tree rebuilt
        bool failed = false;  // a statement failed: every category is as before
        int added = 0;        // entries written
        int skipped = 0;      // files left out: not audio, no regular file, unreadable, missing
        bool newFiles = false; // files were stored in the collection
        QString selectedKey;  // the node selected afterwards
    };
    // Carries out a drop on the node `targetKey` (empty: the empty part of the tree); `copy`
    // is Ctrl held alone.
    Outcome TreeView_OLEDragDrop(const QMimeData* data, const QString& targetKey, bool copy);
    // Where a drop on `targetKey` would land; Where::None when it would do nothing.
    DropIndicator indicatorFor(const Source& source, const QString& targetKey, bool copy) const;

    // TreeDropTarget
    bool takes(const QMimeData* data) const override;
    DropIndicator dragOver(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) override;
    void dragLeft() override;
    bool drop(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) override;

private:
    void importPlaylist(const QString& file, Outcome& out);
    void dropOnNode(const Source& source, const QString& targetKey, bool copy, Outcome& out);
    // Rebuild, file-list reload and re-selection after every drop carried out.
    void commonEnd(Outcome& out, bool entryTarget, const QString& selectKey);
    void autoScroll(QPoint pos);

    TreeDropHost m_host;
};
