#pragma once
#include <QHash>
#include <QTreeWidget>

#include "core/Globals.h"

class ImageList;

// What a press on the tree remembers for a drop on it: the node under the pointer, the
// text after "pos" in its key and the category name in its parent's key.
struct TreePressInfo {
    bool leftButton = false;
    QString entryName;
    QString entryPos;
    QString entryCategory;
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

    // Nodes
    void clearNodes();
    // Adds a node under `parentKey` (empty: a top-level node). Null when the parent is
    // missing or the key is taken.
    QTreeWidgetItem* addNode(const QString& parentKey, const QString& key, const QString& text,
                             const QString& image, const QString& selectedImage = {});
    QTreeWidgetItem* node(const QString& key) const { return m_index.value(key); }
    static QString keyOf(const QTreeWidgetItem* item);
    int nodeCount() const { return int(m_index.size()); }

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

private:
    void TreeView_Expand(QTreeWidgetItem* item);
    void TreeView_Collapse(QTreeWidgetItem* item);
    void rebuild();
    QIcon iconFor(const QString& image, const QString& selectedImage) const;

    QHash<QString, QTreeWidgetItem*> m_index;
    const ImageList* m_images = nullptr;
    bool m_building = false;
    bool m_rebuildAgain = false;
};

// " (62:05)": the playing time a category's text carries.
QString playingTimeSuffix(qint64 seconds);
