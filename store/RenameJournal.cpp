#include "store/RenameJournal.h"
#include "store/CategoryStore.h"
#include "store/Schema.h"
#include "platform/Database.h"
#include "platform/FileRename.h"
#include "store/FileStore.h"
#include "platform/FailureLog.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString nameAfterLastSlash(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

RenameJournal::RenameJournal(platform::DbConnection& db)
    : m_db(db), m_files(std::make_unique<FileStore>(db, false)), m_categories(std::make_unique<CategoryStore>(db))
{
}

RenameJournal::~RenameJournal() = default;

bool RenameJournal::ensureTable(platform::DbConnection& db)
{
    if (db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'PendingRenames'"))
            .value(0, 0)
            .toInt()
        > 0)
        return false;
    db.execute(QString::fromLatin1(kPendingRenamesTable));
    return true;
}

void RenameJournal::record(std::vector<Pending>& renames)
{
    if (renames.empty())
        return;
    platform::Transaction tx(m_db);
    platform::SqlStatement& insert =
        m_db.statement(QStringLiteral("INSERT INTO PendingRenames (File_id, OldPath, NewPath) VALUES (?, ?, ?)"));
    std::vector<qint64> ids;
    ids.reserve(renames.size());
    for (const Pending& r : renames) {
        insert.bind(1, r.fileId).bind(2, r.oldPath).bind(3, r.newPath).execute();
        ids.push_back(insert.lastInsertId());
    }
    tx.commit();
    // Ids only once they are committed: a failed commit leaves the caller's records unset.
    for (std::size_t i = 0; i < renames.size(); ++i)
        renames[i].id = ids[i];
}

bool RenameJournal::complete(const Pending& rename)
{
    const QString newName = nameAfterLastSlash(rename.newPath);
    platform::Transaction tx(m_db);
    if (!m_files->renameFile(rename.fileId, rename.newPath, newName))
        return false; // rolled back: nothing was written
    m_categories->renameEntriesOfFile(rename.fileId, newName);
    m_db.statement(QStringLiteral("DELETE FROM PendingRenames WHERE Rename_id = ?")).bind(1, rename.id).execute();
    tx.commit();
    return true;
}

void RenameJournal::drop(qint64 id)
{
    m_db.statement(QStringLiteral("DELETE FROM PendingRenames WHERE Rename_id = ?")).bind(1, id).execute();
}

std::vector<RenameJournal::Pending> RenameJournal::pending()
{
    std::vector<Pending> all;
    const platform::RecordSet rows = m_db.query(
        QStringLiteral("SELECT Rename_id, File_id, OldPath, NewPath FROM PendingRenames ORDER BY Rename_id"));
    all.reserve(std::size_t(rows.RecordCount()));
    for (const auto& row : rows)
        all.push_back({row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toString(), row.at(3).toString()});
    return all;
}

void RenameJournal::takeOverRowOfNewPath(const Pending& rename)
{
    const qint64 other = m_files->fileIdOfPath(rename.newPath);
    if (other == 0 || other == rename.fileId)
        return;
    // A scan stored the file under its new name before this record could be settled (its
    // drive was not there at an earlier start): that row's plays and entries join the row
    // the rename was for, which keeps its own.
    platform::Transaction tx(m_db);
    if (m_db.execute(QStringLiteral("UPDATE Files SET Hits = Hits + (SELECT Hits FROM Files WHERE File_id = ?) "
                                    "WHERE File_id = ?"),
                     {other, rename.fileId})
        == 0)
        return; // the renamed file's row is gone: the other row stays as it is
    m_categories->moveEntriesToFile(other, rename.fileId);
    m_db.execute(QStringLiteral("DELETE FROM Files WHERE File_id = ?"), {other});
    tx.commit();
}

int RenameJournal::settle()
{
    int updated = 0;
    for (const Pending& p : pending()) {
        const bool atNew = platform::pathTaken(p.newPath);
        const bool atOld = platform::pathTaken(p.oldPath);
        try {
            if (atNew && !atOld) {
                platform::Transaction tx(m_db);
                takeOverRowOfNewPath(p);
                if (complete(p))
                    ++updated;
                else
                    drop(p.id); // the row went meanwhile
                tx.commit();
                continue;
            }
            // Neither name and no folder either: the drive may just not be mounted yet.
            if (!atNew && !atOld && !QFileInfo(p.newPath).dir().exists())
                continue;
            drop(p.id);
        } catch (const platform::DbError& e) {
            // Kept for the next start; the other records are settled all the same.
            platform::logFailure("rename not settled", p.oldPath + QStringLiteral(": ") + e.message());
        }
    }
    return updated;
}
