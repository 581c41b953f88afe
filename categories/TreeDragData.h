#pragma once
#include <QList>
#include <QString>
#include <optional>

class QMimeData;

// What a drag out of the category tree carries. Other programs and windows read the
// files as text/uri-list; the tree itself reads the node and its rows from a format of
// its own, so a drop never has to find them again by name or position; that part is read
// only from a drag of this process on this database.
namespace TreeDragData {

inline const QString MimeType = QStringLiteral("application/x-vellomar-tree-node");

struct Node {
    QString key;                   // the dragged node's key
    qint64 categoryId = 0;         // the category dragged, or the entry's category
    QList<qint64> fileCategoryIds; // the entries dragged, in position order
};

// The drag data of a category or entry node; null for the root or a key of no row.
// Entries whose file row is missing are carried by id but give no path.
QMimeData* create(const QString& key);
// The tree's own part of a drag, when it is one of this process on this database.
std::optional<Node> read(const QMimeData* data);

} // namespace TreeDragData
