#pragma once
#include <QHash>
#include <QTreeWidget>

#include "core/Globals.h"

class ImageList;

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
