#include "categories/TreeEntries.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "store/CategoryStore.h"

QString FindFileIdOfTreeEntry(const TreeNodeSource* tree, const QString& key)
{
    std::optional<TreeNodeInfo> node;
    if (tree)
        node = key.isEmpty() ? tree->selectedNode() : tree->nodeByKey(key);
    if (!node)
        throw AppError(ErrNo::KeyNotFound, QStringLiteral("Element not found"), QStringLiteral("FindFileIdOfTreeEntry"));
    // The entry is found by the FileCategory_id its key carries: its file name may have
    // changed since the entry was made, and the same file may stand twice in a category.
    if (!node->key.startsWith(QLatin1String("file")))
        return {};
    bool ok = false;
    const qint64 fileCategoryId = GetFileCategoryIdFromKey(node->key).toLongLong(&ok);
    if (!ok)
        return {};
    const std::optional<CategoryStore::EntryRow> row = CategoryStore(Db()).entry(fileCategoryId);
    return row ? QString::number(row->fileId) : QString();
}
