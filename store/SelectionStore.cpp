/*
 * Deletes files from the store in bulk and exchanges a file's artist and title, working on one
 * borrowed connection. The two removals differ only in how they select rows: each opens a
 * transaction, empties a temporary table, fills it with the File_ids to go and hands over to one
 * shared routine, which takes its list from that table alone. Filling and deleting must therefore
 * run on the same connection.
 */
#include "store/SelectionStore.h"
#include "store/FileStore.h"
#include "store/CategoryStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/Database.h"

namespace {

// A whole list goes to the statement as one bound JSON array (read back with json_each),
// so 100,000 ids cost one statement, not one each.
QString jsonList(const QJsonArray& values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

} // namespace

void SelectionStore::prepareScratchTables()
{
    // A temporary table lasts as long as its connection, so it may exist already; rows left in it
    // would be deleted along with the next selection, hence the DELETE that follows.
    m_db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS DoomedFiles (File_id INTEGER PRIMARY KEY)"));
    m_db.execute(QStringLiteral("DELETE FROM temp.DoomedFiles"));
}

int SelectionStore::removeFilesByPath(const QStringList& paths)
{
    if (paths.isEmpty())
        return 0;
    platform::Transaction tx(m_db);
    prepareScratchTables();
    // Every row with a listed path goes, so a path stored twice leaves no entry behind.
    m_db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.DoomedFiles (File_id) "
                                "SELECT File_id FROM Files WHERE Path IN (SELECT value FROM json_each(?))"),
                 {jsonList(QJsonArray::fromStringList(paths))});
    const int removed = removeDoomedFiles();
    tx.commit();
    return removed;
}

int SelectionStore::removeFilesById(const std::vector<qint64>& fileIds)
{
    if (fileIds.empty())
        return 0;
    QJsonArray ids;
    for (qint64 id : fileIds)
        ids.append(id);
    platform::Transaction tx(m_db);
    prepareScratchTables();
    // Selecting from Files drops ids that are not stored and collapses repeats: for {5, 5, 9} with
    // no file 9, only 5 is listed and the result is 1.
    m_db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.DoomedFiles (File_id) "
                                "SELECT File_id FROM Files WHERE File_id IN (SELECT value FROM json_each(?))"),
                 {jsonList(ids)});
    const int removed = removeDoomedFiles();
    tx.commit();
    return removed;
}

int SelectionStore::removeDoomedFiles()
{
    // Their category entries go first; the categories they stood in are numbered 1..n again.
    std::vector<qint64> ids;
    m_db.forEachRow(QStringLiteral("SELECT File_id FROM temp.DoomedFiles"), {},
                    [&](const platform::RowReader& row) { ids.push_back(row.integer(0)); });
    CategoryStore(m_db).deleteEntriesOfFiles(ids);
    // Only this statement's count is returned; the category entries do not add to it.
    const int removed =
        m_db.execute(QStringLiteral("DELETE FROM Files WHERE File_id IN (SELECT File_id FROM temp.DoomedFiles)"));
    m_db.execute(QStringLiteral("DELETE FROM temp.DoomedFiles"));
    return removed;
}

void SelectionStore::forEachStoredFile(const std::function<void(const QString&, qint64)>& onFile)
{
    m_db.forEachRow(QStringLiteral("Select Path, File_id from Files"), {},
                    [&](const platform::RowReader& q) { onFile(q.text(0), q.integer(1)); });
}

qint64 SelectionStore::interpretId(const QString& name)
{
    return FileStore(m_db, false).interpretId(name);
}

qint64 SelectionStore::titleId(const QString& name)
{
    return FileStore(m_db, false).titleId(name);
}

bool SelectionStore::swapInterpretTitle(const QString& path)
{
    // With several rows under the path, the lowest File_id supplies both names, while the update
    // below reaches all of them.
    const platform::RecordSet file =
        m_db.query(QStringLiteral("Select Title_id, Inter_id from Files where Path = ? order by File_id limit 1"),
                   {path});
    if (file.empty())
        return false;
    const QVariant oldTitleId = file.value(0, 0);
    const QVariant oldInterId = file.value(0, 1);
    const platform::RecordSet artist =
        m_db.query(QStringLiteral("Select Interpret from Interpret where Inter_id = ?"), {oldInterId});
    const platform::RecordSet title = m_db.query(QStringLiteral("Select Name from Titel where Title_id = ?"), {oldTitleId});
    // Without both names there is nothing to swap; the file keeps what it has.
    if (artist.empty() || title.empty())
        return false;
    const QString oldArtist = artist.value(0, 0).toString();
    const QString oldTitle = title.value(0, 0).toString();

    platform::Transaction tx(m_db);
    // The names cross over: artist "Sun" with title "Moon" becomes artist "Moon" with title "Sun".
    // Only the file's ids change; the old rows are not renamed, as other files may point to them.
    const qint64 newInterId = interpretId(oldTitle);
    const qint64 newTitleId = titleId(oldArtist);
    m_db.execute(QStringLiteral("Update Files set Inter_id = ?, Title_id = ? where Path = ?"),
                 {newInterId, newTitleId, path});
    tx.commit();
    return true;
}
