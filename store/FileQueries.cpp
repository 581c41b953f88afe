/*
 * Answers lookups for whole sets of paths or ids by passing the set as one JSON array that
 * SQLite's json_each unfolds into rows. The results go into hashes keyed by path or File_id, so
 * what has no matching row is simply absent. Set lookups return before running a statement when
 * the set is empty. The charts and the full id list are read in statement order into vectors
 * instead.
 */
#include "store/FileQueries.h"

#include "platform/Database.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>

namespace FileQueries {

namespace {
// The JSON writer escapes quotes and backslashes in the paths, so json_each gives back the same
// texts.
QString jsonArray(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Ids are written as decimal digits: 3 and 17 become "[3,17]", and an empty vector becomes "[]".
QString jsonArray(const std::vector<qint64>& numbers)
{
    QString out = QStringLiteral("[");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(numbers[i]);
    }
    return out + QLatin1Char(']');
}

// Keeps a NULL apart from an empty text, which comes back as a present but empty string.
std::optional<QString> text(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// Keeps a NULL apart from a stored 0.
std::optional<qint64> number(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}
} // namespace

// The inner joins drop a file whose artist or title row does not exist, so such a path is missing
// from the result just like an unknown one.
QHash<QString, ArtistTitle> artistTitleByPath(platform::DbConnection& db, const QStringList& paths)
{
    QHash<QString, ArtistTitle> out;
    if (paths.isEmpty())
        return out;
    out.reserve(paths.size());
    db.forEachRow(QStringLiteral("Select Files.Path, Interpret.Interpret, Titel.Name from Files "
                                 "inner join Interpret on Files.Inter_id = Interpret.Inter_id "
                                 "inner join Titel on Files.Title_id = Titel.Title_id "
                                 "where Files.Path in (select value from json_each(?))"),
                  {jsonArray(paths)}, [&](const platform::RowReader& q) {
                      const QString path = q.text(0);
                      // Several rows may share a path in a store without the unique index; the
                      // first one read stays. The statement sets no order, so which one that is
                      // depends on SQLite.
                      if (!out.contains(path))
                          out.insert(path, ArtistTitle{text(q.value(1)), text(q.value(2))});
                  });
    return out;
}

// Uses the same inner joins as artistTitleByPath, so an id is also missing when its file has no
// artist or title row.
QHash<qint64, StoredEntry> entriesByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds)
{
    QHash<qint64, StoredEntry> out;
    if (fileIds.empty())
        return out;
    db.forEachRow(QStringLiteral("Select Files.File_id, Interpret.Interpret, Titel.Name, Files.Path from Files "
                                 "inner join Interpret on Files.Inter_id = Interpret.Inter_id "
                                 "inner join Titel on Files.Title_id = Titel.Title_id "
                                 "where Files.File_id in (select value from json_each(?))"),
                  {jsonArray(fileIds)}, [&](const platform::RowReader& q) {
                      out.insert(q.integer(0),
                                 StoredEntry{text(q.value(1)), text(q.value(2)), q.text(3)});
                  });
    return out;
}

QHash<QString, qint64> fileIdsByPath(platform::DbConnection& db, const QStringList& paths)
{
    QHash<QString, qint64> out;
    if (paths.isEmpty())
        return out;
    out.reserve(paths.size());
    // For a path stored more than once the lowest File_id is returned, the same row that
    // FileStore's path lookup picks.
    db.forEachRow(QStringLiteral("Select Path, min(File_id) from Files where Path in (select value from json_each(?)) "
                                 "group by Path"),
                  {jsonArray(paths)}, [&](const platform::RowReader& row) { out.insert(row.text(0), row.integer(1)); });
    return out;
}

QHash<QString, NameLength> nameLengthByPath(platform::DbConnection& db, const QStringList& paths)
{
    QHash<QString, NameLength> out;
    if (paths.isEmpty())
        return out;
    out.reserve(paths.size());
    db.forEachRow(QStringLiteral("Select Path, Name, Length from Files where Path in (select value from json_each(?))"),
                  {jsonArray(paths)}, [&](const platform::RowReader& q) {
                      // Name and length must come from the same row, so later rows of a path are
                      // skipped as a whole instead of overwriting one value.
                      const QString path = q.text(0);
                      if (!out.contains(path))
                          out.insert(path, NameLength{q.text(1), number(q.value(2))});
                  });
    return out;
}

QHash<qint64, NameLength> nameLengthByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds)
{
    QHash<qint64, NameLength> out;
    if (fileIds.empty())
        return out;
    out.reserve(qsizetype(fileIds.size()));
    // Read without a QVariant per value: the category tree asks this for every entry it shows.
    db.forEachRow(QStringLiteral("Select File_id, Name, Length, Length is null from Files "
                                 "where File_id in (select value from json_each(?))"),
                  {jsonArray(fileIds)}, [&](const platform::RowReader& row) {
                      // The fourth column is 1 for a NULL length and 0 otherwise, which tells a
                      // missing length from a stored length of 0.
                      out.insert(row.integer(0),
                                 NameLength{row.text(1), row.integer(3) ? std::nullopt : std::optional(row.integer(2))});
                  });
    return out;
}

// Joins no other table, so a file is found even when its artist or title row is missing.
QHash<qint64, QString> pathByFileId(platform::DbConnection& db, const std::vector<qint64>& fileIds)
{
    QHash<qint64, QString> out;
    if (fileIds.empty())
        return out;
    db.forEachRow(QStringLiteral("Select File_id, Path from Files where File_id in (select value from json_each(?))"),
                  {jsonArray(fileIds)},
                  [&](const platform::RowReader& q) { out.insert(q.integer(0), q.text(1)); });
    return out;
}

// Starts from the quality row: a file whose Quality_id matches none gives nullopt, although its
// length may be stored.
std::optional<QualityLength> qualityLengthOfPath(platform::DbConnection& db, const QString& path)
{
    const platform::RecordSet rs =
        db.query(QStringLiteral("Select Quality.Quality, Files.Length from Quality inner join Files "
                                "on Quality.Quality_id = Files.Quality_id where Files.Path = ?"),
                 {path});
    if (rs.empty())
        return std::nullopt;
    return QualityLength{text(rs.value(0, 0)), number(rs.value(0, 1))};
}

std::vector<ChartRow> chartRows(platform::DbConnection& db, ChartOrder order, int limit)
{
    std::vector<ChartRow> out;
    // SQLite reads a negative LIMIT as no limit at all, so without this check -1 would return the
    // whole collection.
    if (limit <= 0)
        return out;
    const QString sql = order == ChartOrder::MostPlayed
        ? QStringLiteral("Select Name, Hits, Path, File_id from Files "
                         "Order By Hits Desc, DateLastModified Desc, File_id Desc Limit ?")
        : QStringLiteral("Select Name, DateLastModified, Path, File_id from Files "
                         "Order By DateLastModified Desc, File_id Desc Limit ?");
    // A caller may pass a huge limit to mean everything; memory for at most 1024 rows is set aside
    // up front and the vector grows from there.
    out.reserve(static_cast<size_t>(std::min(limit, 1024)));
    db.forEachRow(sql, {limit}, [&](const platform::RowReader& q) {
        // Column 1 is Hits or DateLastModified depending on the order, which is why it is handed
        // on as a QVariant.
        out.push_back(ChartRow{q.text(0), q.value(1), q.text(2), q.integer(3)});
    });
    return out;
}

std::vector<qint64> allFileIds(platform::DbConnection& db)
{
    std::vector<qint64> out;
    db.forEachRow(QStringLiteral("Select File_id from Files Order By File_id"), {},
                  [&](const platform::RowReader& r) { out.push_back(r.integer(0)); });
    return out;
}

QHash<qint64, PlaylistFile> playlistFilesById(platform::DbConnection& db, const std::vector<qint64>& fileIds)
{
    QHash<qint64, PlaylistFile> out;
    if (fileIds.empty())
        return out;
    // Sets aside room for at most 1,048,576 entries, however many ids are asked for; the hash
    // grows beyond that if needed.
    out.reserve(qsizetype(std::min<std::size_t>(fileIds.size(), 1u << 20)));
    db.forEachRow(QStringLiteral("Select File_id, Name, Length, Path from Files "
                                 "where File_id in (select value from json_each(?))"),
                  {jsonArray(fileIds)}, [&](const platform::RowReader& q) {
                      // The statement returns name, length, path, while PlaylistFile begins with
                      // the path, hence the column numbers 3, 1, 2.
                      out.insert(q.integer(0),
                                 PlaylistFile{q.text(3), q.text(1), number(q.value(2))});
                  });
    return out;
}

} // namespace FileQueries
