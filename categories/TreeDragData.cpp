/*
 * Packs a tree node into drag data and unpacks it again. The drag holds two forms side by side:
 * file URLs for other receivers, and a JSON object with the row ids for the tree. The writing and
 * the reading function must agree on the format name and on the fields key, categoryId and
 * entries.
 */
#include "categories/TreeDragData.h"
#include "store/CategoryStore.h"
#include "categories/TreeKeys.h"
#include "core/DragOrigin.h"
#include "core/Globals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>

namespace TreeDragData {

QMimeData* create(const QString& key)
{
    CategoryStore store(Db());
    Node node;
    node.key = key;
    QList<QUrl> urls;
    switch (TreeKeys::kindOf(key)) {
    case TreeKeys::Kind::Category: {
        const std::optional<qint64> id = store.categoryId(TreeKeys::categoryName(key));
        if (!id)
            return nullptr;
        node.categoryId = *id;
        for (const CategoryStore::EntryFile& e : store.entryFilesOfCategory(*id)) {
            node.fileCategoryIds << e.fileCategoryId;
            urls << QUrl::fromLocalFile(e.path);
        }
        break;
    }
    case TreeKeys::Kind::Entry: {
        const std::optional<CategoryStore::EntryRow> row = store.entry(TreeKeys::entryId(key));
        if (!row)
            return nullptr;
        node.categoryId = row->categoryId;
        node.fileCategoryIds << row->fileCategoryId;
        const QString path = store.pathOfEntry(row->fileCategoryId);
        if (!path.isEmpty())
            urls << QUrl::fromLocalFile(path);
        break;
    }
    default:
        return nullptr;
    }

    // Allocated only after the lookups have succeeded, so the null returns above leave nothing to
    // free. The caller takes over the object.
    auto* data = new QMimeData;
    // An entry also carries its node key as text, as other windows of the program expect.
    if (TreeKeys::kindOf(key) == TreeKeys::Kind::Entry)
        data->setText(key);
    data->setUrls(urls);
    QJsonArray ids;
    for (qint64 id : node.fileCategoryIds)
        ids.append(id);
    // A category with id 3 and the entries 7 and 9 gives categoryId 3 and entries [7,9].
    const QJsonObject json{{QStringLiteral("key"), node.key},
                           {QStringLiteral("categoryId"), node.categoryId},
                           {QStringLiteral("entries"), ids}};
    data->setData(MimeType, QJsonDocument(json).toJson(QJsonDocument::Compact));
    // Sets the mark that the reading side asks for through isOurs; without it the node part would
    // be refused.
    DragOrigin::stamp(*data);
    return data;
}

std::optional<Node> read(const QMimeData* data)
{
    // The ids mean nothing in another process's database: such a drag is read by its files.
    if (!data || !data->hasFormat(MimeType) || !DragOrigin::isOurs(data))
        return std::nullopt;
    // Bytes that are no JSON object give an empty object and so no node. A single missing field
    // does not: it falls back to an empty key, 0 or an empty list.
    const QJsonObject json = QJsonDocument::fromJson(data->data(MimeType)).object();
    if (json.isEmpty())
        return std::nullopt;
    Node node;
    node.key = json.value(QStringLiteral("key")).toString();
    node.categoryId = json.value(QStringLiteral("categoryId")).toInteger();
    for (const QJsonValue& v : json.value(QStringLiteral("entries")).toArray())
        node.fileCategoryIds << v.toInteger();
    return node;
}

} // namespace TreeDragData
