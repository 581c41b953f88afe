/*
 * Turns list criteria into SQL and fills a FileListTable from the rows. There are two ways to fill
 * it: readTable lets the database join, filter and sort through mainStatement, while
 * readCollection reads the whole collection, loading the lookup tables first and matching each
 * file to them in memory. In both, a file's artist, title and extension are stored as indexes into
 * lists held once in the table, so those lists must grow in step with the numbers handed out.
 * Numbers that do not fit the table's columns exactly are still stored, but clear numbersExact.
 */
#include "store/FileListStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "core/Errors.h"
#include "platform/Database.h"

QString FileListStore::buildFileIdList(const std::vector<qint64>& ids, IdSeparator separator)
{
    const QLatin1String between = separator == IdSeparator::Comma ? QLatin1String(",") : QLatin1String(", ");
    QString list;
    for (qint64 id : ids) {
        if (!list.isEmpty())
            list += between;
        list += QString::number(id);
    }
    return list;
}

// Accepts both separators of buildFileIdList, since each part is trimmed. Order and repeats are
// kept. "3,,5" gives 3 and 5, but "3, ,5" throws: the blank part is not empty when split, and is
// no number once trimmed.
std::vector<qint64> FileListStore::parseFileIdList(const QString& list)
{
    std::vector<qint64> ids;
    const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    ids.reserve(std::size_t(parts.size()));
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(ErrNo::InvalidArgument, QStringLiteral("Not a file number: \"%1\"").arg(part.trimmed()),
                           QStringLiteral("LoadDatabase"));
        ids.push_back(id);
    }
    return ids;
}

qint64 FileListStore::fileCount()
{
    const auto rs = m_db.query(QStringLiteral("Select Count(*) from Files"));
    return rs.empty() ? 0 : rs.value(0, 0).toLongLong();
}

// Each value is appended to params at the moment its placeholder joins the text; a new condition
// must keep that order or the values bind to the wrong columns. The joins are inner ones, so a
// file lacking its title, artist, quality or extension row is not listed.
QString FileListStore::mainStatement(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                                     QVariantList* params)
{
    // Columns 0-8 as the list reads them; 9-11 let the fill count distinct artists,
    // titles and albums of the same set without three more statements.
    QString sql = QStringLiteral(
        "Select F.Path, F.SizeInBytes, T.Name, I.Interpret, Q.Quality, F.File_id, F.Length, F.Name, "
        "E.Extension, F.Inter_id, F.Title_id, F.Album_id "
        "from Files F, Titel T, Interpret I, Quality Q, Extensions E "
        "where F.Title_id = T.Title_id and F.Inter_id = I.Inter_id and Q.Quality_id = F.Quality_Id "
        "and F.Extension_id = E.Extension_id");
    // A given list of ids replaces the search text and the drive, genre and album filters; they
    // are not combined.
    if (criteria.listMode) {
        // One bound JSON array, however long the list: no value is ever pasted into the text.
        QStringList numbers;
        numbers.reserve(int(criteria.fileIds.size()));
        for (qint64 id : criteria.fileIds)
            numbers << QString::number(id);
        sql += QStringLiteral(" and F.File_id in (select value from json_each(?))");
        // Ids 5 and 9 become "[5,9]". An empty list becomes "[]", which matches no file.
        params->append(QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'));
    } else {
        // A text with neither field chosen does not narrow the list.
        if (!criteria.searchText.isEmpty() && (criteria.searchInterpret || criteria.searchTitle)) {
            // The key columns hold the names folded, so "ärzte" finds "Ärzte"; % and _ keep their meaning.
            const QString pattern = searchPattern(criteria.searchText);
            if (criteria.searchInterpret && criteria.searchTitle) {
                // The parentheses are needed: "and" binds tighter than "or", so without them a
                // title match would bypass the join conditions.
                sql += QStringLiteral(" and (I.InterpretKey like ? or T.NameKey like ?)");
                params->append(pattern);
                params->append(pattern);
            } else if (criteria.searchInterpret) {
                sql += QStringLiteral(" and I.InterpretKey like ?");
                params->append(pattern);
            } else {
                sql += QStringLiteral(" and T.NameKey like ?");
                params->append(pattern);
            }
        }
        // Each filter applies as soon as it is set, even to 0, and the filters that are set must
        // all hold.
        if (criteria.driveId) {
            sql += QStringLiteral(" and F.Drive_id = ?");
            params->append(*criteria.driveId);
        }
        if (criteria.genreId) {
            sql += QStringLiteral(" and F.Genre_id = ?");
            params->append(*criteria.genreId);
        }
        if (criteria.albumId) {
            sql += QStringLiteral(" and F.Album_id = ?");
            params->append(*criteria.albumId);
        }
    }
    // Rows of equal value come by File_id, so that every fill gives the same order and the
    // program can sort rows it already holds the same way.
    const QString dir = descending ? QStringLiteral(" DESC, F.File_id") : QStringLiteral(" ASC, F.File_id");
    switch (sort) {
    case FileListSortKey::Quality:
        sql += QStringLiteral(" order by Q.Quality") + dir;
        break;
    case FileListSortKey::Length:
        sql += QStringLiteral(" order by F.Length") + dir;
        break;
    case FileListSortKey::Extension:
        sql += QStringLiteral(" order by E.ExtensionKey") + dir;
        break;
    case FileListSortKey::Size:
        sql += QStringLiteral(" order by F.SizeInBytes") + dir;
        break;
    // These two ignore `descending`; the rows arrive by ascending File_id either way.
    case FileListSortKey::Interpret:
    case FileListSortKey::Title:
        sql += QStringLiteral(" order by F.File_id"); // the names by the program, with the user's collation
        break;
    }
    return sql;
}

void FileListStore::forEachRecord(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                                  const std::function<void(const platform::RowReader&)>& onRecord)
{
    QVariantList params;
    const QString sql = mainStatement(criteria, sort, descending, &params);
    m_db.forEachRow(sql, params, onRecord);
}

// Finds the text anywhere in a key: "abba" becomes "%abba%". It must be folded like the key
// columns it is compared with. An empty text gives "%%", which matches every key that is not null.
QString FileListStore::searchPattern(const QString& searchText)
{
    return QLatin1Char('%') + platform::foldKey(searchText) + QLatin1Char('%');
}

// Uses the same pattern and column as mainStatement's artist search, so both find the same
// artists; titleIdsMatching does the same for titles.
std::vector<qint64> FileListStore::artistIdsMatching(const QString& searchText)
{
    std::vector<qint64> ids;
    m_db.forEachRow(QStringLiteral("Select Inter_id from Interpret where InterpretKey like ?"),
                    {searchPattern(searchText)}, [&](const platform::RowReader& r) { ids.push_back(r.integer(0)); });
    return ids;
}

std::vector<qint64> FileListStore::titleIdsMatching(const QString& searchText)
{
    std::vector<qint64> ids;
    m_db.forEachRow(QStringLiteral("Select Title_id from Titel where NameKey like ?"), {searchPattern(searchText)},
                    [&](const platform::RowReader& r) { ids.push_back(r.integer(0)); });
    return ids;
}

namespace {
// Ids of a lookup table to the index of their row.
class IdMap {
public:
    // Small ids index a vector directly; negative ids and those from kDense up go to the hash, so
    // one stray huge id cannot force a huge vector. Setting an id again replaces its index.
    void set(qint64 id, qint32 index)
    {
        if (id >= 0 && id < kDense) {
            // At least doubles, so ids arriving in ascending order do not resize the vector each
            // time. Id 5 in an empty map makes 6 cells, then id 6 makes 12; the new cells hold -1,
            // meaning no row.
            if (std::size_t(id) >= m_dense.size())
                m_dense.resize(std::max<std::size_t>(std::size_t(id) + 1, m_dense.size() * 2), -1);
            m_dense[std::size_t(id)] = index;
        } else {
            m_sparse.insert(id, index);
        }
    }
    // -1 when the id has no row.
    qint32 find(qint64 id) const
    {
        // The range test must match the one in set(), or an id would be sought in the wrong
        // container. An id beyond the vector's present size was never set.
        if (id >= 0 && id < kDense)
            return std::size_t(id) < m_dense.size() ? m_dense[std::size_t(id)] : -1;
        return m_sparse.value(id, -1);
    }

private:
    static constexpr qint64 kDense = qint64(1) << 24; // keys are handed out from 1 upwards
    std::vector<qint32> m_dense;
    QHash<qint64, qint32> m_sparse;
};

// Dense numbers for the distinct ids of a column, in the order they first occur.
class IdNumbering {
public:
    // The number of `id`, and whether it was new.
    std::pair<qint32, bool> number(qint64 id)
    {
        // Ids 40, 7, 40 give 0 (new), 1 (new) and 0 (known).
        const qint32 known = m_map.find(id);
        if (known >= 0)
            return {known, false};
        m_map.set(id, m_next);
        return {m_next++, true};
    }

private:
    IdMap m_map;
    qint32 m_next = 0;
};

// Narrowing and widening again changes a value outside 32 bits: 3000000000 comes back as
// -1294967296.
bool fitsInt32(qint64 v)
{
    return v == qint64(qint32(v));
}
} // namespace

// Reads each table once and leaves the joining to the maps, with the files in File_id order.
// `perRecord`, when given, runs for every row of Files, including those then left out.
FileListTable FileListStore::readCollection(const std::function<void()>& perRecord)
{
    FileListTable t;
    const platform::PassingRead passing(m_db);
    // A file is listed when each of its four ids is stored as a number that names a row, as
    // the statement's "F.Title_id = T.Title_id and ..." compares them.
    IdMap titles, artists, extensions;
    m_db.forEachRow(QStringLiteral("Select Title_id, Name from Titel"), {}, [&](const platform::RowReader& r) {
        // The index is the list's size before the id and name are appended, so it points at the
        // entry added by this same row.
        titles.set(r.integer(0), qint32(t.titleIds.size()));
        t.titleIds.push_back(r.integer(0));
        t.titleNames.append(r.utf8(1));
    });
    m_db.forEachRow(QStringLiteral("Select Inter_id, Interpret from Interpret"), {}, [&](const platform::RowReader& r) {
        artists.set(r.integer(0), qint32(t.artistIds.size()));
        t.artistIds.push_back(r.integer(0));
        t.artistNames.append(r.utf8(1));
    });
    QHash<qint64, qint64> qualities;
    // Qualities that are null, not integers or too large for 32 bits. They are only noted here,
    // because they matter to numbersExact only if a listed file uses one.
    QSet<qint64> inexactQualities;
    m_db.forEachRow(QStringLiteral("Select Quality_id, Quality from Quality"), {}, [&](const platform::RowReader& r) {
        qualities.insert(r.integer(0), r.integer(1));
        if (r.isNull(1) || !r.isIntegerOrNull(1) || !fitsInt32(r.integer(1)))
            inexactQualities.insert(r.integer(0));
    });
    // One key that is null or not text clears this for the whole table, whether or not a file has
    // that extension.
    t.extensionKeysExact = true;
    m_db.forEachRow(QStringLiteral("Select Extension_id, Extension, ExtensionKey, ExtensionKey is not null and "
                                   "typeof(ExtensionKey) = 'text' from Extensions"),
                    {}, [&](const platform::RowReader& r) {
                        // The text, its UTF-8 form and its key are each appended once per row, so
                        // one index serves all three lists.
                        extensions.set(r.integer(0), qint32(t.extensions.size()));
                        t.extensionsUtf8.push_back(r.utf8(1).toByteArray());
                        t.extensions << QString::fromUtf8(r.utf8(1));
                        t.extensionKeys.push_back(r.utf8(2).toByteArray());
                        if (!r.integer(3))
                            t.extensionKeysExact = false;
                    });

    const qint64 files = fileCount();
    // Only a reservation: rows left out below make the table shorter than the count.
    t.reserve(std::size_t(std::max<qint64>(files, 0)));
    t.paths.reserve(std::size_t(std::max<qint64>(files, 0)));
    t.names.reserve(std::size_t(std::max<qint64>(files, 0)));
    // Column numbers of the SELECT below; the two must keep the same order.
    enum { FileId, TitleId, InterId, QualityId, ExtensionId, Path, Size, Length, Name, AlbumId };
    m_db.forEachRow(QStringLiteral("Select File_id, Title_id, Inter_id, Quality_Id, Extension_id, Path, SizeInBytes, "
                                   "Length, Name, Album_id from Files order by File_id"),
                    {}, [&](const platform::RowReader& q) {
                        if (perRecord)
                            perRecord();
                        // -1 stands both for a value not stored as an integer and for an id
                        // without a row; either way the file is left out.
                        const auto key = [&](int column, const IdMap& map) {
                            return q.isInteger(column) ? map.find(q.integer(column)) : -1;
                        };
                        const qint32 title = key(TitleId, titles);
                        const qint32 artist = key(InterId, artists);
                        const qint32 extension = key(ExtensionId, extensions);
                        // All checks come before appendColumns, so a rejected file leaves no
                        // partial row behind.
                        if (title < 0 || artist < 0 || extension < 0 || !q.isInteger(QualityId))
                            return;
                        const qint64 qualityId = q.integer(QualityId);
                        const auto quality = qualities.constFind(qualityId);
                        if (quality == qualities.constEnd())
                            return;
                        const qint64 length = q.integer(Length);
                        // Once cleared, the flag stays cleared. The size is passed on in 64 bits
                        // and need only be an integer, whereas length and quality are narrowed to
                        // 32 and must fit.
                        if (t.numbersExact
                            && (!q.isInteger(Size) || !q.isInteger(Length) || !fitsInt32(length)
                                || inexactQualities.contains(qualityId)))
                            t.numbersExact = false;
                        t.appendColumns(qint32(q.integer(FileId)), q.integer(Size), qint32(length), qint32(*quality),
                                        artist, title, extension, q.integer(AlbumId), q.utf8(Path), q.utf8(Name));
                    });
    return t;
}

// Filter and order come from mainStatement, and the rows are appended as they arrive. Unlike
// readCollection, this collects only the artists, titles and extensions that occur in the result.
FileListTable FileListStore::readTable(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                                       const std::function<void()>& perRecord)
{
    using namespace filelistcol;
    FileListTable t;
    const platform::PassingRead passing(m_db);
    IdNumbering artists, titles;
    // Remembers the previous row's extension, so a run of files with the same one needs a single
    // lookup. -1 marks that no row has been seen yet.
    int lastExtension = -1;
    QByteArray lastExtensionUtf8;
    forEachRecord(criteria, sort, descending, [&](const platform::RowReader& q) {
        if (perRecord)
            perRecord();
        const auto [artist, newArtist] = artists.number(q.integer(InterId));
        // A new number equals the list's size at that moment, so id and name must be appended now
        // to land at that index. Titles below work the same way.
        if (newArtist) {
            t.artistIds.push_back(q.integer(InterId));
            t.artistNames.append(q.utf8(Interpret));
        }
        const auto [title, newTitle] = titles.number(q.integer(TitleId));
        if (newTitle) {
            t.titleIds.push_back(q.integer(TitleId));
            t.titleNames.append(q.utf8(Title));
        }
        const QByteArrayView extension = q.utf8(Extension);
        if (lastExtension < 0 || extension != lastExtensionUtf8) {
            lastExtension = t.extensionIndex(extension);
            // `extension` is only a view of the current row's bytes; comparing it with the next
            // row needs a copy.
            lastExtensionUtf8 = extension.toByteArray();
        }
        const qint64 length = q.integer(Length);
        const qint64 quality = q.integer(Quality);
        // The quality comes joined into each row here, so it is checked per file instead of
        // through a set gathered beforehand.
        if (t.numbersExact
            && (!q.isInteger(SizeInBytes) || !q.isInteger(Length) || !q.isInteger(Quality) || !fitsInt32(length)
                || !fitsInt32(quality)))
            t.numbersExact = false;
        t.appendColumns(qint32(q.integer(FileId)), q.integer(SizeInBytes), qint32(length), qint32(quality), artist,
                        title, lastExtension, q.integer(AlbumId), q.utf8(Path), q.utf8(Name));
    });
    return t;
}

// "exists" gives each drive once, however many files it holds, and leaves out drives without
// files. No order is asked for, so callers cannot rely on one.
std::vector<LookupEntry> FileListStore::usedDrives()
{
    std::vector<LookupEntry> out;
    m_db.forEachRow(QStringLiteral("Select D.Drive, D.Drive_id from Drive D "
                                   "where exists (select 1 from Files F where F.Drive_id = D.Drive_id)"),
                    {}, [&](const platform::RowReader& q) { out.push_back({q.text(0), q.integer(1)}); });
    return out;
}

std::vector<LookupEntry> FileListStore::usedGenres()
{
    std::vector<LookupEntry> out;
    // Genre 255 is left out even when files carry it.
    m_db.forEachRow(QStringLiteral("Select G.Genre, G.Genre_id from Genres G where G.Genre_id <> 255 "
                                   "and exists (select 1 from Files F where F.Genre_id = G.Genre_id) "
                                   "Order By G.GenreKey"),
                    {}, [&](const platform::RowReader& q) { out.push_back({q.text(0), q.integer(1)}); });
    return out;
}

// Albums that at least one file refers to, sorted by the folded key and not by the name as
// displayed.
std::vector<LookupEntry> FileListStore::usedAlbums()
{
    std::vector<LookupEntry> out;
    m_db.forEachRow(QStringLiteral("Select A.Name, A.Album_id from Albums A "
                                   "where exists (select 1 from Files F where F.Album_id = A.Album_id) "
                                   "Order By A.NameKey"),
                    {}, [&](const platform::RowReader& q) { out.push_back({q.text(0), q.integer(1)}); });
    return out;
}
