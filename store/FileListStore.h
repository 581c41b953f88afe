#pragma once
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "store/FileListTable.h"

namespace platform {
class DbConnection;
class RowReader;
}

// What the file list shows: either a list of File_id values (list mode) or the
// search text and the three lookup filters (filter mode).
// The sort column of the file list; the text columns are put in order by the
// program (FileListSorter), the others by the statement.
enum class FileListSortKey { Interpret, Title, Length, Size, Quality, Extension };

// What the file list lists: the statement's conditions (list mode with its ids, or the
// search and the three lists), and what the program filters and sorts by.
struct FileListCriteria {
    bool listMode = false;
    std::vector<qint64> fileIds;
    QString searchText;
    bool searchInterpret = true; // also what the letter is tested on
    bool searchTitle = true;
    std::optional<qint64> driveId;
    std::optional<qint64> genreId;
    std::optional<qint64> albumId;
    QString letter; // "All" or empty: every letter
    bool viewMp3 = true;
    bool viewWav = true;
    bool viewOgg = true;
    FileListSortKey sort = FileListSortKey::Interpret;
    bool descending = false;
};

// One record of the main statement, columns in the order the statement returns them.
namespace filelistcol {
enum : int {
    Path = 0, SizeInBytes, Title, Interpret, Quality, FileId, Length, Name, Extension,
    InterId, TitleId, AlbumId
};
}

// A lookup value offered by one of the filter combo boxes.
struct LookupEntry {
    QString text;
    qint64 id = 0;
};

// The SQL of the main window's file list and its filters.
class FileListStore {
public:
    explicit FileListStore(platform::DbConnection& db) : m_db(db) {}

    // The two forms callers hand over: the tree's "1,2" and the chart's "1, 2".
    enum class IdSeparator { Comma, CommaBlank };
    // Numbers -> "1,2" or "1, 2", both read back by parseFileIdList.
    static QString buildFileIdList(const std::vector<qint64>& ids, IdSeparator separator);
    // "1, 2,3" -> numbers; throws AppError for an entry that is not a number.
    static std::vector<qint64> parseFileIdList(const QString& list);

    qint64 fileCount();
    // Runs the main statement and hands each record to `onRecord`.
    void forEachRecord(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                       const std::function<void(const platform::RowReader&)>& onRecord);
    // The records of the main statement as a table, in the statement's order; `perRecord`
    // is called for each record read.
    FileListTable readTable(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                            const std::function<void()>& perRecord = {});
    // Every row the main statement lists without conditions, in File_id order: the same
    // rows and values, read table by table and joined here (cheaper than the statement's
    // lookups row by row). `perRecord` is called for each file read.
    FileListTable readCollection(const std::function<void()>& perRecord = {});
    // Inter_id / Title_id of the artists / titles whose key the search text is found in,
    // by the main statement's own test.
    std::vector<qint64> artistIdsMatching(const QString& searchText);
    std::vector<qint64> titleIdsMatching(const QString& searchText);
    // The LIKE pattern the main statement binds for a search text.
    static QString searchPattern(const QString& searchText);
    // The statement and its bound values (also what the benchmark gives the sqlite3 shell).
    static QString mainStatement(const FileListCriteria& criteria, FileListSortKey sort, bool descending,
                                 QVariantList* params);

    // Lookup rows that at least one file refers to.
    std::vector<LookupEntry> usedDrives();
    std::vector<LookupEntry> usedGenres(); // without the "no genre" row 255
    std::vector<LookupEntry> usedAlbums();

private:
    platform::DbConnection& m_db;
};
