/*
 * Runs the SQL that reads and changes categories and the file entries in them, all over one shared
 * connection. An entry ties a file to a category at a position and carries copies of the
 * category's name and the file's name, each with its folded key, so a rename has to update the
 * copies too. The tree, totals and path reads collect the entries first, then match them by file
 * id with the files' data and skip those without a file row. Commands do their work inside a
 * Transaction and must reach commit() for it to last. Deleting entries singly or by file also
 * renumbers those left, which keeps positions at 1..n.
 */
#include "store/CategoryStore.h"
#include "platform/Database.h"
#include "store/FileQueries.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>

using platform::foldKey;

namespace {

// A list of ids goes to a statement as one bound JSON array (read with json_each).
QString idList(const std::vector<qint64>& ids)
{
    // Ids 3 and 8 become the text "[3,8]". An empty list becomes "[]", from which json_each yields
    // no rows, so a statement using it matches nothing.
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A statement meant to change one row that changed another number of rows is a failure:
// the transaction around it is rolled back.
void expectOneRow(int changed, const QString& what)
{
    // Zero rows count as a failure too. The exception leaves the caller before its commit().
    if (changed != 1)
        throw platform::DbError(QStringLiteral("%1 changed %2 rows instead of one").arg(what).arg(changed), what);
}

} // namespace

bool CategoryStore::dropUnusedIndexes(platform::DbConnection& db)
{
    // Looking in the schema first means that a store without the index starts no transaction.
    if (db.query(QStringLiteral("Select count(*) from sqlite_master where type = 'index' and name = ?"),
                 {QStringLiteral("FileCategories_Parent")})
            .value(0, 0)
            .toInt()
        == 0)
        return false;
    platform::Transaction tx(db);
    db.execute(QStringLiteral("Drop index if exists FileCategories_Parent"));
    tx.commit();
    return true;
}

// ---- Reads ------------------------------------------------------------------------------

std::vector<CategoryStore::CategoryName> CategoryStore::categoriesInTreeOrder()
{
    std::vector<CategoryName> categories;
    m_db.forEachRow(QStringLiteral("Select Category_id, Category from Categories"), {},
                    [&](const platform::RowReader& row) { categories.push_back({row.integer(0), row.text(1)}); });
    // The C locale has no language rules for sorting and would put "Ä" after "Z", so German rules
    // stand in for it. Any other default locale is used as it is.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::German, QLocale::Germany);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as "rock" and "Rock", keep the order in which they were read.
    std::stable_sort(categories.begin(), categories.end(),
                     [&](const CategoryName& a, const CategoryName& b) { return collator.compare(a.name, b.name) < 0; });
    return categories;
}

QStringList CategoryStore::categoryNames()
{
    const platform::RecordSet rs = m_db.query(QStringLiteral("Select Category from Categories"));
    QStringList names;
    names.reserve(rs.RecordCount());
    for (const auto& row : rs)
        names << row.at(0).toString();
    return names;
}

void CategoryStore::forEachTreeEntry(qint64 categoryId, const std::function<void(const TreeEntry&)>& onEntry)
{
    // The index on (Category_id, [Position]) gives the order without a sort; the files' names
    // and lengths come from their owner in one statement.
    std::vector<TreeEntry> entries;
    // Runs parallel to entries: fileIds[i] is the file of entries[i]. Both must grow together, as
    // the loop below pairs them by index.
    std::vector<qint64> fileIds;
    m_db.forEachRow(QStringLiteral("Select [Position], FileCategory_id, File_id from FileCategories "
                                   "where Category_id = ? order by [Position], FileCategory_id"),
                    {categoryId}, [&](const platform::RowReader& row) {
                        TreeEntry e;
                        e.categoryId = categoryId;
                        e.position = row.integer(0);
                        e.fileCategoryId = row.integer(1);
                        entries.push_back(std::move(e));
                        fileIds.push_back(row.integer(2));
                    });
    if (entries.empty())
        return;
    const QHash<qint64, FileQueries::NameLength> files = FileQueries::nameLengthByFileId(m_db, fileIds);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto file = files.constFind(fileIds[i]);
        if (file == files.constEnd())
            continue; // an entry whose file row is gone is not shown
        entries[i].fileName = file->name;
        // A file without a stored length is shown with 0 seconds.
        entries[i].length = file->length.value_or(0);
        // The callback runs only after both reads are complete, in position order.
        onEntry(entries[i]);
    }
}

QHash<qint64, CategoryStore::CategoryTotal> CategoryStore::categoryTotals()
{
    // Two plain scans summed here: a lookup of every entry's file by its key costs several
    // times more than reading the files' lengths in table order.
    const platform::PassingRead passing(m_db);
    std::vector<std::pair<qint64, qint64>> entries; // category, file
    m_db.forEachRow(QStringLiteral("Select Category_id, File_id from FileCategories"), {},
                    [&](const platform::RowReader& row) { entries.emplace_back(row.integer(0), row.integer(1)); });
    // A category gets a key here only once one of its entries is counted. Empty categories are
    // therefore absent from the result, and a caller has to take a missing key as zero entries and
    // zero seconds.
    QHash<qint64, CategoryTotal> totals;
    if (entries.empty())
        return totals;
    QHash<qint64, qint64> lengths;
    lengths.reserve(qsizetype(entries.size()));
    // Up to 4999 entries, just the files in use are looked up; from 5000 on, the whole Files table
    // is read instead. Both ways fill the same hash, so the summing below doesn't depend on which
    // one ran.
    if (entries.size() < 5000) {
        std::vector<qint64> fileIds;
        fileIds.reserve(entries.size());
        for (const auto& entry : entries)
            fileIds.push_back(entry.second);
        const QHash<qint64, FileQueries::NameLength> found = FileQueries::nameLengthByFileId(m_db, fileIds);
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            lengths.insert(it.key(), it->length.value_or(0));
    } else {
        m_db.forEachRow(QStringLiteral("Select File_id, Length from Files"), {},
                        [&](const platform::RowReader& row) { lengths.insert(row.integer(0), row.integer(1)); });
    }
    for (const auto& [categoryId, fileId] : entries) {
        const auto length = lengths.constFind(fileId);
        if (length == lengths.constEnd())
            continue; // an entry whose file row is gone counts for nothing
        // The first access creates a zeroed total. A file entered twice counts twice: files of 180
        // and 200 seconds, the second one entered twice, give 3 entries and 580 seconds.
        CategoryTotal& total = totals[categoryId];
        ++total.entries;
        total.seconds += *length;
    }
    return totals;
}

std::optional<qint64> CategoryStore::categoryId(const QString& name)
{
    // Compares folded keys, so the argument has to go through the same foldKey() that wrote
    // CategoryKey. The ordering makes the answer definite when a key is stored more than once.
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("Select Category_id from Categories where CategoryKey = ? order by Category_id limit 1"),
        {foldKey(name)});
    if (rs.empty())
        return std::nullopt;
    return rs.value(0, 0).toLongLong();
}

qint64 CategoryStore::categoryIdOrInsert(const QString& name)
{
    // Lookup and insert share one transaction, so they stand or fall as one step.
    platform::Transaction tx(m_db);
    if (const std::optional<qint64> id = categoryId(name)) {
        tx.commit();
        return *id;
    }
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"), {name, foldKey(name)});
    // Must be read before another insert runs on this connection, or it would give that row's id.
    const qint64 id = m_db.lastInsertId();
    tx.commit();
    return id;
}

std::optional<QString> CategoryStore::categoryName(qint64 id)
{
    const platform::RecordSet rs =
        m_db.query(QStringLiteral("Select Category from Categories where Category_id = ?"), {id});
    if (rs.empty())
        return std::nullopt;
    return rs.value(0, 0).toString();
}

std::optional<CategoryStore::EntryRow> CategoryStore::entry(qint64 fileCategoryId)
{
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("Select FileCategory_id, File_id, Category_id, [Position] from FileCategories "
                       "where FileCategory_id = ?"),
        {fileCategoryId});
    if (rs.empty())
        return std::nullopt;
    // The values are taken by column index, so the select list and the fields of EntryRow must
    // keep the same order.
    return EntryRow{rs.value(0, 0).toLongLong(), rs.value(0, 1).toLongLong(), rs.value(0, 2).toLongLong(),
                    rs.value(0, 3).toLongLong()};
}

std::vector<qint64> CategoryStore::fileIdsOfCategory(qint64 id)
{
    std::vector<qint64> ids;
    m_db.forEachRow(QStringLiteral("Select distinct File_id from FileCategories where Category_id = ?"), {id},
                    [&](const platform::RowReader& row) { ids.push_back(row.integer(0)); });
    return ids;
}

std::vector<CategoryStore::EntryFile> CategoryStore::entryFilesOfCategory(qint64 id)
{
    std::vector<EntryFile> entries;
    std::vector<qint64> fileIds;
    m_db.forEachRow(QStringLiteral("Select FileCategory_id, File_id from FileCategories where Category_id = ? "
                                   "order by [Position], FileCategory_id"),
                    {id}, [&](const platform::RowReader& row) {
                        // The path stays empty until the file lookup below fills it.
                        entries.push_back(EntryFile{row.integer(0), row.integer(1), QString()});
                        fileIds.push_back(row.integer(1));
                    });
    const QHash<qint64, QString> paths = FileQueries::pathByFileId(m_db, fileIds);
    // Entries are copied over in the order read, so leaving some out does not disturb the position
    // order.
    std::vector<EntryFile> withFile;
    withFile.reserve(entries.size());
    for (EntryFile& e : entries) {
        const auto path = paths.constFind(e.fileId);
        if (path == paths.constEnd())
            continue;
        e.path = *path;
        withFile.push_back(std::move(e));
    }
    return withFile;
}

QString CategoryStore::pathOfEntry(qint64 fileCategoryId)
{
    const std::optional<EntryRow> row = entry(fileCategoryId);
    if (!row)
        return {};
    // value() yields an empty string when the hash has no such file, which covers a missing file
    // row without a separate test.
    return FileQueries::pathByFileId(m_db, {row->fileId}).value(row->fileId);
}

qint64 CategoryStore::entryCount(qint64 id)
{
    return m_db.query(QStringLiteral("Select count(*) from FileCategories where Category_id = ?"), {id})
        .value(0, 0)
        .toLongLong();
}

// ---- Commands ---------------------------------------------------------------------------

CategoryStore::NameCheck CategoryStore::checkName(const QString& name, qint64 exceptId)
{
    // Blanks are trimmed for this test only; a name that passes is stored with its blanks by
    // addCategory() and renameCategory().
    if (name.trimmed().isEmpty())
        return NameCheck::Empty;
    // Leaving out exceptId lets a category keep its own key: renaming "rock" to "Rock" finds only
    // itself and passes.
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("Select Category_id from Categories where CategoryKey = ? and Category_id <> ? limit 1"),
        {foldKey(name), exceptId});
    return rs.empty() ? NameCheck::Ok : NameCheck::Duplicate;
}

std::optional<qint64> CategoryStore::addCategory(const QString& name, NameCheck* why)
{
    platform::Transaction tx(m_db);
    const NameCheck check = checkName(name);
    // The result is reported on success as well, so the caller's variable is set in either case.
    if (why)
        *why = check;
    if (check != NameCheck::Ok)
        return std::nullopt;
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"), {name, foldKey(name)});
    const qint64 id = m_db.lastInsertId();
    tx.commit();
    return id;
}

bool CategoryStore::renameCategory(qint64 id, const QString& newName, NameCheck* why)
{
    platform::Transaction tx(m_db);
    // Passing the category's own id keeps it from being reported as its own duplicate.
    const NameCheck check = checkName(newName, id);
    if (why)
        *why = check;
    if (check != NameCheck::Ok)
        return false;
    const QString key = foldKey(newName);
    const int changed = m_db.execute(
        QStringLiteral("Update Categories set Category = ?, CategoryKey = ? where Category_id = ?"), {newName, key, id});
    // An unknown id is an ordinary false, so it must be caught before expectOneRow() would throw.
    // In this case why holds Ok, which tells it apart from a refused name.
    if (changed == 0)
        return false;
    expectOneRow(changed, QStringLiteral("renaming a category"));
    // Entries keep a copy of the category's name and key. Updating them in the same transaction
    // keeps the copies in step with Categories; a category without entries changes no rows here,
    // which is fine.
    m_db.execute(QStringLiteral("Update FileCategories set Parent = ?, ParentKey = ? where Category_id = ?"),
                 {newName, key, id});
    tx.commit();
    return true;
}

bool CategoryStore::deleteEntry(qint64 fileCategoryId)
{
    platform::Transaction tx(m_db);
    // The row is read before the delete because its category and position are needed afterwards.
    const std::optional<EntryRow> row = entry(fileCategoryId);
    if (!row)
        return false;
    // Has to be asked before the delete, which itself may open a gap. With positions 1..5,
    // deleting 3 turns 4 into 3 and 5 into 4. With 1, 2, 2, 3, deleting one of the 2s and shifting
    // would leave 1, 2, 2, so such a category is numbered anew to 1, 2, 3.
    const bool dense = isDense(row->categoryId);
    expectOneRow(m_db.execute(QStringLiteral("Delete from FileCategories where FileCategory_id = ?"), {fileCategoryId}),
                 QStringLiteral("deleting an entry"));
    // The entries after it move up by one; only a category with gaps or repeats before (an
    // older store) is numbered anew, in its present order.
    if (dense)
        m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] - 1 "
                                    "where Category_id = ? and [Position] > ?"),
                     {row->categoryId, row->position});
    else
        renumberInTransaction(row->categoryId);
    tx.commit();
    return true;
}

bool CategoryStore::deleteCategory(qint64 id)
{
    // True only when a row in Categories was deleted; entries removed along the way do not count.
    return deleteCategories({id}) == 1;
}

int CategoryStore::deleteCategories(const std::vector<qint64>& ids)
{
    // One transaction spans the whole list, so a failure at a later id also undoes the earlier
    // ones.
    platform::Transaction tx(m_db);
    int deleted = 0;
    for (qint64 id : ids) {
        m_db.execute(QStringLiteral("Delete from FileCategories where Category_id = ?"), {id});
        // Only category rows are counted. An unknown id, or the second occurrence of a repeated
        // one, adds 0.
        deleted += m_db.execute(QStringLiteral("Delete from Categories where Category_id = ?"), {id});
    }
    tx.commit();
    return deleted;
}

int CategoryStore::deleteContent(qint64 id)
{
    platform::Transaction tx(m_db);
    const int deleted = m_db.execute(QStringLiteral("Delete from FileCategories where Category_id = ?"), {id});
    tx.commit();
    return deleted;
}

void CategoryStore::deleteAll()
{
    platform::Transaction tx(m_db);
    // Without a where clause, this empties the table whichever category the entries refer to.
    m_db.execute(QStringLiteral("Delete from FileCategories"));
    m_db.execute(QStringLiteral("Delete from Categories"));
    tx.commit();
}

int CategoryStore::appendEntries(qint64 id, const std::vector<qint64>& fileIds)
{
    platform::Transaction tx(m_db);
    const std::optional<QString> name = categoryName(id);
    // An unknown category gives 0 before anything is written, the same result as when no file
    // could be added.
    if (!name)
        return 0;
    const QString key = foldKey(*name);
    // Numbering goes on from the highest position, not from the number of entries: after 1 and 3
    // comes 4. An empty category yields 0, so its first entry gets 1.
    qint64 position = m_db.query(QStringLiteral("Select coalesce(max([Position]), 0) from FileCategories "
                                                "where Category_id = ?"),
                                 {id})
                          .value(0, 0)
                          .toLongLong();
    int added = 0;
    const QHash<qint64, FileQueries::NameLength> files = FileQueries::nameLengthByFileId(m_db, fileIds);
    for (qint64 fileId : fileIds) {
        const auto file = files.constFind(fileId);
        if (file == files.constEnd())
            continue;
        const QString fileName = file->name;
        // The position is raised only for files that were found, so skipped ids leave no gap. With
        // a highest position of 4 and files 10, 11 and 12, of which 11 has no row, 10 gets 5 and
        // 12 gets 6. A file id listed twice gets two entries.
        m_db.execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                    "Filename, FilenameKey) values (?, ?, ?, ?, ?, ?, ?)"),
                     {fileId, id, ++position, *name, key, fileName, foldKey(fileName)});
        ++added;
    }
    tx.commit();
    return added;
}

// Numbers a category 1..n in its present order, with the entry id deciding between equal
// positions: 2, 2, 7 becomes 1, 2, 3, and the second row is not written. "is not" also treats a
// null position as different, where "<>" would skip that row. It opens no transaction of its own,
// so the caller must hold one.
void CategoryStore::renumberInTransaction(qint64 id)
{
    // Only the rows whose place changes are written.
    m_db.execute(QStringLiteral("Update FileCategories set [Position] = Renumbered.NewPosition from "
                                "(Select FileCategory_id as Id, row_number() over (order by [Position], FileCategory_id) "
                                "as NewPosition from FileCategories where Category_id = ?) as Renumbered "
                                "where FileCategories.FileCategory_id = Renumbered.Id "
                                "and FileCategories.[Position] is not Renumbered.NewPosition"),
                 {id});
}

int CategoryStore::deleteEntriesOfFiles(const std::vector<qint64>& fileIds)
{
    if (fileIds.empty())
        return 0;
    const QString ids = idList(fileIds);
    platform::Transaction tx(m_db);
    // The categories must be collected before the delete, since afterwards nothing shows which
    // ones held these files.
    std::vector<qint64> touched;
    m_db.forEachRow(QStringLiteral("Select distinct Category_id from FileCategories "
                                   "where File_id in (Select value from json_each(?))"),
                    {ids}, [&](const platform::RowReader& row) { touched.push_back(row.integer(0)); });
    const int deleted =
        m_db.execute(QStringLiteral("Delete from FileCategories where File_id in (Select value from json_each(?))"), {ids});
    // The entries left in those categories are numbered 1..n again in their old order,
    // in one statement whatever the number of categories.
    m_db.execute(QStringLiteral("Update FileCategories set [Position] = Renumbered.NewPosition from "
                                "(Select FileCategory_id as Id, row_number() over (partition by Category_id "
                                "order by [Position], FileCategory_id) as NewPosition from FileCategories "
                                "where Category_id in (Select value from json_each(?))) as Renumbered "
                                "where FileCategories.FileCategory_id = Renumbered.Id "
                                "and FileCategories.[Position] is not Renumbered.NewPosition"),
                 {idList(touched)});
    tx.commit();
    return deleted;
}

// Changes only which file the entries point to; position, Filename and FilenameKey stay as
// written. A category that held both files ends up with two entries for toFileId.
void CategoryStore::moveEntriesToFile(qint64 fromFileId, qint64 toFileId)
{
    platform::Transaction tx(m_db);
    m_db.execute(QStringLiteral("UPDATE FileCategories SET File_id = ? WHERE File_id = ?"), {toFileId, fromFileId});
    tx.commit();
}

int CategoryStore::renameEntriesOfFile(qint64 fileId, const QString& newFileName)
{
    platform::Transaction tx(m_db);
    // Filename and its folded key are written together, as a key left behind would still match the
    // old name.
    const int changed =
        m_db.execute(QStringLiteral("Update FileCategories set Filename = ?, FilenameKey = ? where File_id = ?"),
                     {newFileName, foldKey(newFileName), fileId});
    tx.commit();
    return changed;
}

std::vector<qint64> CategoryStore::duplicateCategoryIds()
{
    // Each call gives one id per repeated name: a key stored under ids 3, 8 and 9 yields only 9.
    // The lowest, 3, is the one categoryId() finds, so deleting the ids returned here leaves that
    // category in place.
    std::vector<qint64> ids;
    const platform::RecordSet rs = m_db.query(QStringLiteral(
        "Select max(Category_id) from Categories group by CategoryKey having count(*) > 1 order by 1"));
    for (const auto& row : rs)
        ids.push_back(row.at(0).toLongLong());
    return ids;
}
