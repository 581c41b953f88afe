#pragma once
#include <QHash>
#include <QPointer>
#include <QTreeWidget>

#include "core/Globals.h"

class ImageList;
class QMimeData;

// What a press on the tree remembers for a drop on it: the node under the pointer, the
// text after "pos" in its key and the category name in its parent's key.
struct TreePressInfo {
    bool leftButton = false;
    QString entryName;
    QString entryPos;
    QString entryCategory;
};

// Where a drop would land, as the tree shows it while something is dragged over it.
struct DropIndicator {
    enum class Where { None, Above, Below, On };
    Where where = Where::None; // None: no drop here
    QString key;               // the node the indicator is drawn at
};

// The tree's drop side: asked on every move of a drag over the tree, and on the drop.
class TreeDropTarget {
public:
    virtual ~TreeDropTarget() = default;
    // Whether the tree takes drags of this data at all (then no window behind it does).
    virtual bool takes(const QMimeData* data) const = 0;
    // Where a drop at `pos` (viewport coordinates) would land.
    virtual DropIndicator dragOver(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) = 0;
    virtual void dragLeft() = 0;
    // Carries out the drop; false when nothing was done.
    virtual bool drop(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) = 0;
};

// The category tree of the main window: nodes addressed by key ("Parent", "CAT_<name>",
// "file<FileCategory_id>pos<Position>"), kept in a key index.
class CategoryTree : public QTreeWidget, public TreeNodeSource {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit CategoryTree(QWidget* parent = nullptr);
    ~CategoryTree() override;

    void setImages(const ImageList* images) { m_images = images; }
    // Makes the tree a drop target handled by `target` (null: none).
    void setDropTarget(TreeDropTarget* target);
    // The drop indicator shown now.
    DropIndicator dropIndicator() const { return m_indicator; }
    // The key of the node at a point of the viewport; empty over no node.
    QString keyAt(QPoint viewportPos) const { return keyOf(itemAt(viewportPos)); }

    // Nodes
    void clearNodes();
    // Adds a node under `parentKey` (empty: a top-level node). Null when the parent is
    // missing or the key is taken.
    QTreeWidgetItem* addNode(const QString& parentKey, const QString& key, const QString& text,
                             const QString& image, const QString& selectedImage = {});
    // The node of a key; an entry of a category whose entries are not made yet has them made first.
    QTreeWidgetItem* node(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* item);
    // The nodes made so far (a category's entries are made when it is first expanded).
    int nodeCount() const { return int(m_index.size()); }
    // Whether a category node has entries, made or not.
    bool hasEntries(const QTreeWidgetItem* category) const;

    // Rebuilds the whole tree from the database.
    void LoadTree();

    // The key of the node at the top of the visible area, and scrolling a node there.
    QString GetTreeViewFirstVisibleNode() const;
    void SetTreeViewFirstVisibleNode(QTreeWidgetItem* node);
    void LockRedraw();
    void UnlockRedraw();

    // TreeNodeSource
    std::optional<TreeNodeInfo> selectedNode() const override;
    std::optional<TreeNodeInfo> nodeByKey(const QString& key) const override;

    // The key of the selected node; empty when nothing is selected.
    QString selectedKey() const;
    // Scrolls the view by one line (the drag's auto-scroll near the edges).
    void scrollOneLine(bool up);

Q_SIGNALS:
    // A mouse button went down on the tree (every button, before anything else).
    void pressed(const TreePressInfo& info);
    // The button went up or a drag out of the tree ended.
    void released();
    // Double-click or Enter on an entry.
    void entryActivated();
    // Delete released while a category or entry is selected.
    void deleteRequested();
    // Right button on a node (now selected): its pop-up menu is wanted at `globalPos`.
    void menuRequested(const QString& key, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void TreeView_Expand(QTreeWidgetItem* item);
    void TreeView_Collapse(QTreeWidgetItem* item);
    void rebuild();
    // Makes the entries of a category not filled yet (throws when they cannot be read).
    void fillCategory(QTreeWidgetItem* category) const;
    QIcon iconFor(const QString& image, const QString& selectedImage) const;
    void showIndicator(const DropIndicator& indicator);
    // The column as wide as the widest shown name, at least the view's width.
    void fitColumn();

    // Entries are made on demand, also from lookups, hence mutable.
    mutable QHash<QString, QTreeWidgetItem*> m_index;
    // Categories with entries not made yet, with their ids; and every category node by id.
    mutable QHash<const QTreeWidgetItem*, qint64> m_unfilled;
    QHash<qint64, QTreeWidgetItem*> m_categoryById;
    QIcon m_fileIcon;
    const ImageList* m_images = nullptr;
    bool m_building = false;
    bool m_rebuildAgain = false;
    TreeDropTarget* m_dropTarget = nullptr;
    DropIndicator m_indicator;
    // The drag over the tree at its last move; data is null when none is.
    struct DragOver {
        QPointer<const QMimeData> data; // the drag's data lives with the drag
        QPoint pos;
        Qt::KeyboardModifiers modifiers;
    } m_drag;
};

// " (62:05)": the playing time a category's text carries.
QString playingTimeSuffix(qint64 seconds);
