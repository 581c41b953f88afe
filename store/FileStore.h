#pragma once
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class DbConnection;
class SqlStatement;
}
struct FileInfo;

// What one stored file brings to the database, all as the record holds it (texts).
struct FileRecord {
    QString title;
    QString interpret;
    QString album;
    QString quality;    // kbit/s as whole-number text; empty = 0
    QString genre;      // ID3v1 genre number as text
    QString name;       // file name with extension
    QString storedPath; // the path that opens the file on this machine
    QString size;       // bytes as text
    QString fileDate;   // "yyyy-MM-dd HH:mm:ss" (or "dd.MM.yyyy HH:mm:ss")
    QString drive;      // mount point or network share, maybe with a trailing "/"
    qint64 length = 0;  // seconds
};

// Ids of one lookup table by the value its rows are found by. A table loaded whole knows
// that a value it lacks has no row; otherwise a miss is asked of the database.
class LookupIds {
public:
    bool complete = false;
    QHash<QString, qint64> ids;
};

// Writes files with their artist, title, album, quality and drive rows. Each file and the
// lookup rows it needs are one transaction, so a killed program leaves whole rows only.
class FileStore {
public:
    // `preload` reads every lookup table and the stored paths once (a scan); otherwise rows are
    // asked for one by one.
    FileStore(platform::DbConnection& db, bool preload);
    // The same with the placeholders given (a store outside the window's thread).
    FileStore(platform::DbConnection& db, bool preload, const QString& unknown, const QString& noAlbum);
    // What a preload reads: every lookup table's ids and every stored path's (or the paths only).
    struct Preloaded {
        LookupIds lookups[5];
        LookupIds paths;
    };
    // Reads it through `db`, which may be another connection to the same store (on another thread).
    static Preloaded preloaded(platform::DbConnection& db, bool pathsOnly);
    // A store on `db` that starts with what was read before (no row written since).
    FileStore(platform::DbConnection& db, Preloaded&& loaded);
    // What this store knows of the rows now, handed over (it forgets it): for a store on another
    // connection that goes on where this one ends. Only outside a transaction.
    Preloaded takeKnownRows();
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Fills placeholders into `file` (artist, title, album, quality, drive) as the list shows
    // them, then inserts the file's row or updates the row with the same path; its File_id.
    // Throws AppError when a value is malformed or a statement fails; nothing of the file is kept then.
    qint64 save(FileRecord& file);
    // Makes the store refuse a second row for one path. An older store that holds a path
    // twice keeps its lowest row: the other rows' plays are added to it and their category
    // entries point to it, all in one transaction. False when nothing had to change.
    static bool ensureUniquePaths(platform::DbConnection& db);
    // Drops the indexes an older store kept on Files that no statement uses (each one only
    // slowed down every stored file), all in one transaction. False when there were none.
    static bool dropUnusedIndexes(platform::DbConnection& db);
    // True when a row with exactly this path exists.
    bool isStored(const QString& path);
    // The id of the file stored with exactly this path; 0 when there is none.
    qint64 fileIdOfPath(const QString& path) { return storedFileId(path); }
    // Gives the file `fileId` a new path and name (after its file was renamed on disk);
    // false when no such row exists. A failing statement throws platform::DbError.
    bool renameFile(qint64 fileId, const QString& newPath, const QString& newName);
    // Gives the file `fileId` the path and file facts of `file` (name, size, date, drive,
    // quality, length, type) and keeps its artist, title, album, genre and plays: a file
    // that became another file of the same music. Runs inside the caller's transaction;
    // false when no such row exists. Throws AppError or DbError.
    bool replaceFileFacts(qint64 fileId, FileRecord& file);
    // Adds the plays of `fromFileId` to `toFileId`, moves its category entries there (named
    // `toName`) and removes its row. Throws DbError.
    void mergeFileInto(qint64 fromFileId, qint64 toFileId, const QString& toName);
    // The artist or title row of `name` (letter case ignored), added when there is none.
    qint64 interpretId(const QString& name);
    qint64 titleId(const QString& name);
    qint64 albumId(const QString& name);

    // What an editor of one stored file reads of its row.
    struct StoredFile {
        qint64 fileId = 0;
        QString path;
        QString extension; // as Extensions holds it ("mp3", "wav", "ogg")
        int genreId = 255;
    };
    // The row with this File_id; nullopt when there is none. Throws DbError.
    std::optional<StoredFile> storedFile(qint64 fileId);
    // Title, artist and album of the file (rows found or added, letter case ignored, the texts
    // stored as given) and its genre number, set in one transaction: all of it or nothing.
    // Throws AppError when a statement fails.
    void updateTags(qint64 fileId, const QString& title, const QString& interpret, const QString& album,
                    int genreId);
    // The artist or album row of exactly this text (letter case ignored); 0 when there is none.
    qint64 findInterpretId(const QString& name);
    qint64 findAlbumId(const QString& name);
    // The genres (name, number) ordered by name, the row for "no genre" included.
    std::vector<std::pair<QString, int>> genres();
    // Every album with the artist of its files, ordered by artist: album name, album id,
    // artist, artist id.
    struct AlbumArtist {
        QString album;
        qint64 albumId = 0;
        QString interpret;
        qint64 interId = 0;
    };
    std::vector<AlbumArtist> albumArtists();

private:
    enum Table { Interpret, Album, Quality, Drive, Title, TableCount, Path = TableCount };
    static_assert(TableCount == 5, "Preloaded::lookups");
    struct Pending {
        Table table;
        QString key;
        qint64 id;
        bool inserted = false; // a row this write added (not one it found)
    };
    struct Statements;
    class Forget; // forgets the ids of rows that a rolled-back outer transaction took with it

    // One of the store's statements, prepared on the connection when first used.
    platform::SqlStatement& statement(int slot);
    qint64 lookupOrInsert(Table table, const QString& value, std::vector<Pending>& added);
    qint64 extensionId(const QString& extension);
    static void load(platform::DbConnection& db, Table table, LookupIds& ids);
    qint64 storedFileId(const QString& path); // 0 when none
    qint64 writeFile(const FileRecord& f, qint64 extId, qint64 size, const QString& day, qint64 genre,
                     std::vector<Pending>& added);
    // Takes back the rows a failed write added, inside the open transaction.
    void undo(const std::vector<Pending>& added);
    // Caches the rows a committed write found or added (of loaded tables only, or of all).
    // Rows written inside an outer transaction are remembered until it ends.
    void keep(const std::vector<Pending>& added, bool loadedOnly, bool inOuterTransaction);

    platform::DbConnection& m_db;
    std::unique_ptr<Statements> m_sql;
    std::unique_ptr<Forget> m_forget;
    std::vector<Pending> m_uncommitted;
    const QString m_unknown;   // "Unknown"
    const QString m_noAlbum;   // "No album"
    LookupIds m_ids[TableCount];
    LookupIds m_paths; // File_id by Path
    QHash<QString, qint64> m_extensions;
};

// Lets a scan commit file after file without a checkpoint of the journal every few dozen
// files; the journal is checkpointed once at the end.
class BulkWrites {
public:
    explicit BulkWrites(platform::DbConnection& db);
    ~BulkWrites();
    // Commits the files stored so far and opens the next group.
    void commitNow();
    // Commits the last group and ends without the checkpoint, which the caller has run elsewhere
    // (through another connection, beside the window's thread). Throws DbError.
    void endWithoutCheckpoint();
    BulkWrites(const BulkWrites&) = delete;
    BulkWrites& operator=(const BulkWrites&) = delete;

private:
    platform::DbConnection& m_db;
    bool m_ended = false;
};

// The row a read file becomes: what reading it gave, with the facts of its place.
FileRecord fileRecordOf(const FileInfo& read, const QString& name, const QString& storedPath, qint64 size,
                        const QString& fileDate, const QString& drive);

// The file's day as the database keeps it ("yyyy-MM-dd 00:00:00"); throws on a text that is no date.
QString storedDay(const QString& dateText);
// The drive as stored: one trailing "/" or "\" removed, but a root "/" stays.
QString storedDrive(const QString& drive);
