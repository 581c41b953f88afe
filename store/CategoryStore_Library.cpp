// What the new category from the player's list and the category library file write and read.
#include "store/CategoryStore.h"
#include "platform/Database.h"
#include "store/FileQueries.h"

#include <QHash>

using platform::foldKey;

std::optional<qint64> CategoryStore::addCategoryWithPaths(const QString& name, const QStringList& paths, NameCheck* why)
{
    platform::Transaction tx(m_db);
    // Named by the rules of every other way to name a category; its entries join in the same transaction.
    const std::optional<qint64> added = addCategory(name, why);
    if (!added)
        return std::nullopt;
    const qint64 id = *added;
    const QHash<QString, qint64> known = FileQueries::fileIdsByPath(m_db, paths);
    std::vector<qint64> fileIds;
    fileIds.reserve(std::size_t(paths.size()));
    for (const QString& path : paths) {
        const auto it = known.constFind(path);
        if (it != known.constEnd())
            fileIds.push_back(it.value());
    }
    insertEntries(id, name, fileIds);
    tx.commit();
    return id;
}

QStringList CategoryStore::libraryCategoryNames()
{
    QStringList names;
    m_db.forEachRow(QStringLiteral("Select Category from Categories order by Category_id"), {},
                    [&](const platform::RowReader& row) { names << row.text(0); });
    return names;
}

void CategoryStore::forEachLibraryEntry(const std::function<void(const LibraryEntry&)>& onEntry)
{
    // The entries first, then their files' paths from the files' owner in one read; an entry
    // whose file row is gone is left out.
    std::vector<std::pair<LibraryEntry, qint64>> entries;
    m_db.forEachRow(QStringLiteral("Select [Position], Parent, Filename, File_id from FileCategories "
                                   "order by Category_id, [Position], FileCategory_id"),
                    {}, [&](const platform::RowReader& row) {
                        LibraryEntry e;
                        e.position = row.integer(0);
                        e.parent = row.text(1);
                        e.fileName = row.text(2);
                        entries.emplace_back(std::move(e), row.integer(3));
                    });
    std::vector<qint64> fileIds;
    fileIds.reserve(entries.size());
    for (const auto& entry : entries)
        fileIds.push_back(entry.second);
    const QHash<qint64, QString> paths = FileQueries::pathByFileId(m_db, fileIds);
    for (auto& [entry, fileId] : entries) {
        const auto it = paths.constFind(fileId);
        if (it == paths.constEnd())
            continue;
        entry.path = it.value();
        onEntry(entry);
    }
}

QString CategoryStore::freeCategoryName(const QString& wanted, const QSet<QString>& takenKeys)
{
    QString candidate = wanted;
    for (qint64 number = 1;; ++number) {
        if (!takenKeys.contains(foldKey(candidate)) && !categoryId(candidate))
            return candidate;
        candidate = wanted + QString::number(number);
    }
}

qint64 CategoryStore::insertCategoryWithEntries(const QString& name, const std::vector<qint64>& fileIds)
{
    platform::Transaction tx(m_db);
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"), {name, foldKey(name)});
    const qint64 id = m_db.lastInsertId();
    insertEntries(id, name, fileIds);
    tx.commit();
    return id;
}

void CategoryStore::insertEntries(qint64 categoryId, const QString& name, const std::vector<qint64>& fileIds)
{
    if (fileIds.empty())
        return;
    // The files' names in one read, however many entries.
    const QHash<qint64, FileQueries::NameLength> files = FileQueries::nameLengthByFileId(m_db, fileIds);
    // One statement prepared once, run for each entry: the category's values stay bound.
    platform::SqlStatement& insert = m_db.statement(
        QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, Filename, "
                       "FilenameKey) values (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    insert.bind(2, categoryId).bind(4, name).bind(5, foldKey(name));
    qint64 position = 0;
    for (qint64 fileId : fileIds) {
        const auto file = files.constFind(fileId);
        if (file == files.constEnd())
            continue;
        insert.bind(1, fileId).bind(3, ++position).bind(6, file->name).bind(7, foldKey(file->name));
        insert.execute();
    }
}
