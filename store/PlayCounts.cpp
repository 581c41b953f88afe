/*
 * Changes Files.Hits with single UPDATE statements and reads each result from the number of rows
 * changed.
 */
#include "store/PlayCounts.h"

#include "platform/Database.h"

namespace PlayCounts {

bool addHitByPath(platform::DbConnection& db, const QString& path)
{
    return db.execute(QStringLiteral("UPDATE Files SET Hits = Hits + 1 WHERE Path = ?"), {path}) > 0;
}

int addHitsByPath(platform::DbConnection& db, const QStringList& paths)
{
    platform::Transaction transaction(db);
    int counted = 0;
    // A path listed twice is raised twice and counted twice.
    for (const QString& path : paths)
        counted += addHitByPath(db, path) ? 1 : 0;
    transaction.commit();
    return counted;
}

bool addHitById(platform::DbConnection& db, qint64 fileId)
{
    return db.execute(QStringLiteral("UPDATE Files SET Hits = Hits + 1 WHERE File_id = ?"), {fileId}) > 0;
}

int resetAll(platform::DbConnection& db)
{
    // Rows already at 0 are left out, so the result counts only real resets.
    return db.execute(QStringLiteral("UPDATE Files SET Hits = 0 WHERE Hits <> 0"));
}

} // namespace PlayCounts
