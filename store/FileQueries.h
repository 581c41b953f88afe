#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class DbConnection;
}

// Reads of stored files for the player and the playlists: one statement for a whole set of
// paths or ids, however long (the set goes in as one bound JSON array).
namespace FileQueries {

// Artist and title of a file; either may be NULL in the store.
struct ArtistTitle {
    std::optional<QString> artist;
    std::optional<QString> title;
};
// By path, for the paths that have a row (with its artist and title rows).
QHash<QString, ArtistTitle> artistTitleByPath(platform::DbConnection& db, const QStringList& paths);

// A stored file by its File_id: artist, title and path.
struct StoredEntry {
    std::optional<QString> artist;
    std::optional<QString> title;
    QString path;
};
QHash<qint64, StoredEntry> entriesByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds);

// The File_id of each path that has a row.
QHash<QString, qint64> fileIdsByPath(platform::DbConnection& db, const QStringList& paths);

// Name and length of each path's row (length NULL = none).
struct NameLength {
    QString name;
    std::optional<qint64> length;
};
QHash<QString, NameLength> nameLengthByPath(platform::DbConnection& db, const QStringList& paths);

// Name and length (NULL = none) of each stored file among `fileIds`; an id without a row is missing.
QHash<qint64, NameLength> nameLengthByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds);
// The path of each stored file among `fileIds`.
QHash<qint64, QString> pathByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds);

// Quality (kbit/s) and length of the file with this path, through its quality row;
// none when there is no such row. Either value may be NULL.
struct QualityLength {
    std::optional<QString> quality;
    std::optional<qint64> length;
};
std::optional<QualityLength> qualityLengthOfPath(platform::DbConnection& db, const QString& path);

// One row of a chart: name, then the play count (toplist) or the stored date text
// (newest files), path and id.
struct ChartRow {
    QString name;
    QVariant value;
    QString path;
    qint64 fileId = 0;
};
enum class ChartOrder { MostPlayed, Newest };
// The first `limit` files in the chart's order. Ties go to the newer date, then to the
// higher File_id, so the order is the same on every fill.
std::vector<ChartRow> chartRows(platform::DbConnection& db, ChartOrder order, int limit);

// Every File_id of the collection, ascending.
std::vector<qint64> allFileIds(platform::DbConnection& db);

// What a playlist entry needs of a stored file: path, name and length (NULL = none).
struct PlaylistFile {
    QString path;
    QString name;
    std::optional<qint64> length;
};
// By File_id, for the ids that have a row.
QHash<qint64, PlaylistFile> playlistFilesById(platform::DbConnection& db, const std::vector<qint64>& fileIds);

} // namespace FileQueries
