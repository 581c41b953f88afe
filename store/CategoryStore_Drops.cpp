// What a drop onto the category tree writes: entries for dropped files, moved and copied
// entries, and the category a dropped playlist becomes.
#include "store/CategoryStore.h"
#include "platform/Database.h"
#include "store/FileQueries.h"

#include <QHash>

using platform::foldKey;

namespace {

// Reports a row that vanished while the drag was under way. The DbError leaves the calling method
// before it reaches tx.commit().
[[noreturn]] void gone(const QString& what)
{
    throw platform::DbError(what, QString());
}

} // namespace

// True when the positions are exactly 1..n: no repeats, lowest 1, highest n. Positions 1, 2, 2, 4
// fail because 4 rows hold 3 distinct values; a null position fails the same way, since only
// count(*) counts it. An empty category passes, because the coalesce defaults give 0, 0, 1, 0.
bool CategoryStore::isDense(qint64 categoryId)
{
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("Select count(*), count(distinct [Position]), coalesce(min([Position]), 1), "
                       "coalesce(max([Position]), 0) from FileCategories where Category_id = ?"),
        {categoryId});
    const qint64 count = rs.value(0, 0).toLongLong();
    return rs.value(0, 1).toLongLong() == count && rs.value(0, 2).toLongLong() == 1 && rs.value(0, 3).toLongLong() == count;
}

void CategoryStore::keepDense(qint64 categoryId)
{
    // The drop's statements keep 1..n; only a category that had gaps or repeats before (an
    // older store) is numbered again, in its present order.
    if (!isDense(categoryId))
        renumberInTransaction(categoryId);
}

// 0 for an empty category, so that the first entry appended there gets position 1.
qint64 CategoryStore::lastPosition(qint64 categoryId)
{
    return m_db.query(QStringLiteral("Select coalesce(max([Position]), 0) from FileCategories where Category_id = ?"),
                      {categoryId})
        .value(0, 0)
        .toLongLong();
}

CategoryStore::ResolvedPlace CategoryStore::resolvePlace(const DropPlace& place)
{
    // The place is read from the rows as they are now, not from the tree's keys, which may
    // be older than the rows.
    ResolvedPlace at;
    // An entry id decides alone; place.categoryId is then not looked at, and the category comes
    // from the entry's row.
    if (place.entryId != 0) {
        const std::optional<EntryRow> target = entry(place.entryId);
        if (!target)
            gone(QStringLiteral("the entry dropped on no longer exists"));
        at.categoryId = target->categoryId;
        at.position = target->position;
        at.atEntry = true;
    } else {
        at.categoryId = place.categoryId;
        // One past the last row, so an append has nothing to shift.
        at.position = lastPosition(place.categoryId) + 1;
    }
    // Read for both kinds of place, because new and moved entries store the category's name in
    // Parent.
    const std::optional<QString> name = categoryName(at.categoryId);
    if (!name)
        gone(QStringLiteral("the category dropped on no longer exists"));
    at.name = *name;
    return at;
}

// Writes the files as one block starting at at.position, in the order given. A file listed twice
// gets two entries. Needs the caller's open transaction, as the shift and the inserts belong
// together.
void CategoryStore::insertEntriesAt(const ResolvedPlace& at, const std::vector<qint64>& fileIds, DropDone& done)
{
    // Every file is checked before the first write; the loop below relies on this when it uses
    // find() without a test.
    const QHash<qint64, FileQueries::NameLength> files = FileQueries::nameLengthByFileId(m_db, fileIds);
    for (qint64 fileId : fileIds)
        if (!files.contains(fileId))
            gone(QStringLiteral("a dropped file is no longer stored"));

    const qint64 count = qint64(fileIds.size());
    // Makes room for the whole block at once. Two files dropped on position 2 of 4 entries turn 2,
    // 3, 4 into 4, 5, 6, and the new rows take 2 and 3.
    if (at.atEntry)
        m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] + ? "
                                    "where Category_id = ? and [Position] >= ?"),
                     {count, at.categoryId, at.position});
    const QString parentKey = foldKey(at.name);
    qint64 position = at.position;
    for (qint64 fileId : fileIds) {
        const QString& fileName = files.find(fileId)->name;
        m_db.execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                    "Filename, FilenameKey) values (?, ?, ?, ?, ?, ?, ?)"),
                     {fileId, at.categoryId, position, at.name, parentKey, fileName, foldKey(fileName)});
        // Overwritten on each pass, so the last inserted entry is the one reported.
        done.entryId = m_db.lastInsertId();
        ++position;
        ++done.added;
    }
    done.changed = done.added > 0;
}

CategoryStore::DropDone CategoryStore::dropFiles(const DropPlace& place, const std::vector<qint64>& fileIds)
{
    DropDone done;
    platform::Transaction tx(m_db);
    // Resolved even for an empty list, so a vanished target throws although nothing would be
    // written.
    const ResolvedPlace at = resolvePlace(place);
    if (!fileIds.empty()) {
        insertEntriesAt(at, fileIds, done);
        keepDense(at.categoryId);
        // Read back from the row, since keepDense may have numbered it again.
        done.position = entry(done.entryId)->position;
    }
    tx.commit();
    return done;
}

CategoryStore::DropDone CategoryStore::dropEntry(qint64 fileCategoryId, const DropPlace& place, bool copy)
{
    DropDone done;
    platform::Transaction tx(m_db);
    const std::optional<EntryRow> source = entry(fileCategoryId);
    if (!source)
        gone(QStringLiteral("the dragged entry no longer exists"));
    // Tested before the place is resolved, and for a copy as well: an entry dropped on itself is
    // never doubled.
    if (place.entryId == fileCategoryId) {
        tx.commit();
        return done; // onto itself
    }
    ResolvedPlace at = resolvePlace(place);

    if (copy) {
        // The copy's Filename is its file's Name now, as for every new entry.
        insertEntriesAt(at, {source->fileId}, done);
        keepDense(at.categoryId);
    } else if (at.categoryId == source->categoryId) {
        // Within its category: onto a category node the entry goes to the end.
        const qint64 from = source->position;
        // lastPosition still counts the dragged entry, hence the minus one: entry 2 of 5 dropped
        // on its category node gives place 6 and target 5.
        const qint64 to = at.atEntry ? at.position : at.position - 1;
        if (from != to) {
            // Only the rows between the two places shift, by one. From 4 to 2, rows 2 and 3 become
            // 3 and 4; from 2 to 4, rows 3 and 4 become 2 and 3.
            if (from > to)
                m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] + 1 where "
                                            "Category_id = ? and [Position] >= ? and [Position] < ?"),
                             {at.categoryId, to, from});
            else
                m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] - 1 where "
                                            "Category_id = ? and [Position] > ? and [Position] <= ?"),
                             {at.categoryId, from, to});
            // Both ranges above leave out the dragged row, so its own position is set here, by its
            // id.
            m_db.execute(QStringLiteral("Update FileCategories set [Position] = ? where FileCategory_id = ?"),
                         {to, fileCategoryId});
            keepDense(at.categoryId);
            done.changed = true;
        }
        done.entryId = fileCategoryId;
    } else {
        if (at.atEntry)
            m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] + 1 "
                                        "where Category_id = ? and [Position] >= ?"),
                         {at.categoryId, at.position});
        // Parent and ParentKey must change along with Category_id. Filename stays as the entry
        // carried it, unlike in a copy.
        m_db.execute(QStringLiteral("Update FileCategories set [Position] = ?, Category_id = ?, Parent = ?, "
                                    "ParentKey = ? where FileCategory_id = ?"),
                     {at.position, at.categoryId, at.name, foldKey(at.name), fileCategoryId});
        // Closes the gap with the position read before the move: when entry 3 of 5 leaves, 4 and 5
        // become 3 and 4.
        m_db.execute(QStringLiteral("Update FileCategories set [Position] = [Position] - 1 "
                                    "where Category_id = ? and [Position] > ?"),
                     {source->categoryId, source->position});
        keepDense(source->categoryId);
        keepDense(at.categoryId);
        done.changed = true;
        done.entryId = fileCategoryId;
    }
    if (done.entryId != 0)
        done.position = entry(done.entryId)->position;
    tx.commit();
    return done;
}

CategoryStore::NewCategory CategoryStore::addPlaylistCategory(const QString& baseName,
                                                              const std::vector<qint64>& fileIds)
{
    NewCategory made;
    platform::Transaction tx(m_db);
    // A name of blanks alone gets its number at once: a category needs a name to be shown.
    for (int k = baseName.trimmed().isEmpty() ? 1 : 0;; ++k) {
        // With "Rock" and "Rock1" taken, the third pass settles on "Rock2".
        made.name = k == 0 ? baseName : baseName + QString::number(k);
        if (!categoryId(made.name))
            break;
    }
    m_db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"),
                 {made.name, foldKey(made.name)});
    made.id = m_db.lastInsertId();
    if (!fileIds.empty()) {
        DropDone done;
        // The category is new and empty, so numbering from 1 without a shift is already dense and
        // keepDense is not needed.
        insertEntriesAt(ResolvedPlace{made.id, made.name, 1, false}, fileIds, done);
        made.entries = done.added;
    }
    tx.commit();
    return made;
}
