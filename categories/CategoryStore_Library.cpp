// What the new category from the player's list and the category library file write and read.
#include "categories/CategoryStore.h"
#include "platform/Database.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using platform::foldKey;

namespace {

// Turns the ids into compact JSON text, so {3, 7} becomes [3,7]. A list of any length is then
// bound as one parameter, which json_each splits into rows again.
QString idList(const std::vector<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace


// Paths that Files does not hold are passed over, so the category can end up with fewer entries
// than paths, or none. A path listed twice gives two entries.
std::optional<qint64> CategoryStore::addCategoryWithPaths(const QString& name, const QStringList& paths, NameCheck* why)
{
    platform::Transaction tx(m_db);
    NameCheck check = NameCheck::Ok;
    if (name.isEmpty())
        check = NameCheck::Empty; // a name of blanks is a name here
    else if (categoryId(name))
        check = NameCheck::Duplicate;
    // Set before the early return, so the caller gets the reason for a refusal as well as Ok; null
    // means the caller does not want it.
    if (why)
        *why = check;
    if (check != NameCheck::Ok)
        return std::nullopt;
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"), {name, foldKey(name)});
    // Read before insertEntries, whose own inserts would replace the last id.
    const qint64 id = m_db.lastInsertId();
    std::vector<qint64> fileIds;
    fileIds.reserve(std::size_t(paths.size()));
    for (const QString& path : paths) {
        // Should several rows share a path, the lowest File_id is taken, so the result does not
        // vary.
        const platform::RecordSet rs = m_db.query(
            QStringLiteral("Select File_id from Files where Path = ? order by File_id limit 1"), {path});
        if (!rs.empty())
            fileIds.push_back(rs.value(0, 0).toLongLong());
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

// Entries come grouped by category, in position order, with FileCategory_id settling equal
// positions. The inner join leaves out entries whose file has no row in Files.
void CategoryStore::forEachLibraryEntry(const std::function<void(const LibraryEntry&)>& onEntry)
{
    m_db.forEachRow(QStringLiteral("Select FileCategories.[Position], FileCategories.Parent, FileCategories.Filename, "
                                   "Files.Path from FileCategories "
                                   "inner join Files on Files.File_id = FileCategories.File_id "
                                   "order by FileCategories.Category_id, FileCategories.[Position], "
                                   "FileCategories.FileCategory_id"),
                    {}, [&](const platform::RowReader& row) {
                        LibraryEntry e;
                        e.position = row.integer(0);
                        e.parent = row.text(1);
                        e.fileName = row.text(2);
                        e.path = row.text(3);
                        onEntry(e);
                    });
}

// takenKeys must hold folded keys, since candidates are folded before the lookup. The name is not
// reserved: it is free only until something else takes it.
QString CategoryStore::freeCategoryName(const QString& wanted, const QSet<QString>& takenKeys)
{
    QString candidate = wanted;
    for (qint64 number = 1;; ++number) {
        if (!takenKeys.contains(foldKey(candidate)) && !categoryId(candidate))
            return candidate;
        // The number goes after the wanted name, not the last candidate: Rock, Rock1, Rock2.
        candidate = wanted + QString::number(number);
    }
}

// Unlike addCategoryWithPaths, this does not check the name; the caller must bring one that is
// free.
qint64 CategoryStore::insertCategoryWithEntries(const QString& name, const std::vector<qint64>& fileIds)
{
    platform::Transaction tx(m_db);
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"), {name, foldKey(name)});
    const qint64 id = m_db.lastInsertId();
    insertEntries(id, name, fileIds);
    tx.commit();
    return id;
}

// Numbering starts at 1, so the category must have no entries yet. The callers hold the
// transaction that keeps category and entries together.
void CategoryStore::insertEntries(qint64 categoryId, const QString& name, const std::vector<qint64>& fileIds)
{
    if (fileIds.empty())
        return;
    // The files' names in one read, however many entries.
    QHash<qint64, QString> names;
    m_db.forEachRow(QStringLiteral("Select File_id, Name from Files where File_id in (Select value from json_each(?))"),
                    {idList(fileIds)},
                    [&](const platform::RowReader& row) { names.insert(row.integer(0), row.text(1)); });
    // All entries in one statement: the rows go in as one bound JSON array, in list order.
    QJsonArray rows;
    // Walks the given list, not the hash, which has no order and holds a repeated id once. Ids
    // without a file are dropped before numbering: 7, 99, 3 with 99 unknown gives 7 position 1 and
    // 3 position 2.
    for (qint64 fileId : fileIds) {
        const auto it = names.constFind(fileId);
        if (it == names.constEnd())
            continue;
        rows.append(QJsonArray{fileId, it.value(), foldKey(it.value())});
    }
    if (rows.isEmpty())
        return;
    // For an array, key is the index from 0, hence key + 1 for the position.
    m_db.execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                "Filename, FilenameKey) Select json_extract(value, '$[0]'), ?, key + 1, ?, ?, "
                                "json_extract(value, '$[1]'), json_extract(value, '$[2]') from json_each(?) "
                                "order by key"),
                 {categoryId, name, foldKey(name),
                  QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}
