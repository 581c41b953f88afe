#include "store/FileListStore.h"

#include <QSqlQuery>
#include <QStringList>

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
    if (criteria.listMode) {
        // One bound JSON array, however long the list: no value is ever pasted into the text.
        QStringList numbers;
        numbers.reserve(int(criteria.fileIds.size()));
        for (qint64 id : criteria.fileIds)
            numbers << QString::number(id);
        sql += QStringLiteral(" and F.File_id in (select value from json_each(?))");
        params->append(QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'));
    } else {
        if (!criteria.searchText.isEmpty() && (criteria.searchInterpret || criteria.searchTitle)) {
            // The key columns hold the names folded, so "ärzte" finds "Ärzte"; % and _ keep their meaning.
            const QString pattern = QLatin1Char('%') + platform::foldKey(criteria.searchText) + QLatin1Char('%');
            if (criteria.searchInterpret && criteria.searchTitle) {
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
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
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
    case FileListSortKey::Interpret:
    case FileListSortKey::Title:
        break; // by the program, with the user's collation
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

std::vector<LookupEntry> FileListStore::usedDrives()
{
    std::vector<LookupEntry> out;
    m_db.forEach(QStringLiteral("Select D.Drive, D.Drive_id from Drive D "
                                "where exists (select 1 from Files F where F.Drive_id = D.Drive_id)"),
                 {}, [&](const QSqlQuery& q) { out.push_back({q.value(0).toString(), q.value(1).toLongLong()}); });
    return out;
}

std::vector<LookupEntry> FileListStore::usedGenres()
{
    std::vector<LookupEntry> out;
    m_db.forEach(QStringLiteral("Select G.Genre, G.Genre_id from Genres G where G.Genre_id <> 255 "
                                "and exists (select 1 from Files F where F.Genre_id = G.Genre_id) "
                                "Order By G.GenreKey"),
                 {}, [&](const QSqlQuery& q) { out.push_back({q.value(0).toString(), q.value(1).toLongLong()}); });
    return out;
}

std::vector<LookupEntry> FileListStore::usedAlbums()
{
    std::vector<LookupEntry> out;
    m_db.forEach(QStringLiteral("Select A.Name, A.Album_id from Albums A "
                                "where exists (select 1 from Files F where F.Album_id = A.Album_id) "
                                "Order By A.NameKey"),
                 {}, [&](const QSqlQuery& q) { out.push_back({q.value(0).toString(), q.value(1).toLongLong()}); });
    return out;
}
