#pragma once
#include <QString>
#include <QStringList>

namespace platform {
class DbConnection;
}

// The play counts (Files.Hits): one more play of a file, or all counts back to 0.
namespace PlayCounts {

// One more play of the file stored with exactly this path; false when no row has it.
bool addHitByPath(platform::DbConnection& db, const QString& path);
// One more play for each path, all in one transaction; the number of paths counted.
int addHitsByPath(platform::DbConnection& db, const QStringList& paths);
// One more play of the file `fileId`; false when no row has it.
bool addHitById(platform::DbConnection& db, qint64 fileId);
// Every count to 0 in one statement; the number of rows changed.
int resetAll(platform::DbConnection& db);

} // namespace PlayCounts
