/*
 * Stores scanned files as rows of Files that point to shared rows for artist, album, quality,
 * drive and title. A save normalises the record, finds or adds the lookup rows, then updates the
 * row with the same path or inserts a new one. Ids already known are held in memory, so most of
 * the work depends on those maps agreeing with the database: rows enter them after the write has
 * succeeded, and a watch on the transaction takes them out again on a rollback. BulkWrites, at the
 * end, keeps one transaction open around many saves and commits it in between.
 */
#include "store/FileStore.h"
#include "core/Errors.h"
#include "core/Resources.h"
#include "store/CategoryStore.h"
#include "core/TextIds.h"
#include "store/Schema.h"
#include "platform/Database.h"
#include "platform/FailureLog.h"

#include <QDateTime>

namespace {

// The statements for one lookup table. The select and the load both go by ascending id, so a value
// stored twice resolves to its lowest id either way. A folded table's insert takes the text and
// its key; the others take a single value.
struct TableSql {
    const char* select;
    const char* insert;
    const char* loadAll;
    bool folded; // found by the folded copy of the text
};

// Order as FileStore::Table.
const TableSql kTables[] = {
    {"SELECT Inter_id FROM Interpret WHERE InterpretKey = ? ORDER BY Inter_id LIMIT 1",
     "INSERT INTO Interpret (Interpret, InterpretKey) VALUES (?, ?)",
     "SELECT Inter_id, InterpretKey FROM Interpret ORDER BY Inter_id", true},
    {"SELECT Album_id FROM Albums WHERE NameKey = ? ORDER BY Album_id LIMIT 1",
     "INSERT INTO Albums (Name, NameKey) VALUES (?, ?)", "SELECT Album_id, NameKey FROM Albums ORDER BY Album_id",
     true},
    {"SELECT Quality_id FROM Quality WHERE Quality = ? ORDER BY Quality_id LIMIT 1",
     "INSERT INTO Quality (Quality) VALUES (?)", "SELECT Quality_id, Quality FROM Quality ORDER BY Quality_id",
     false},
    {"SELECT Drive_id FROM Drive WHERE Drive = ? ORDER BY Drive_id LIMIT 1", "INSERT INTO Drive (Drive) VALUES (?)",
     "SELECT Drive_id, Drive FROM Drive ORDER BY Drive_id", false},
    {"SELECT Title_id FROM Titel WHERE NameKey = ? ORDER BY Title_id LIMIT 1",
     "INSERT INTO Titel (Name, NameKey) VALUES (?, ?)", "SELECT Title_id, NameKey FROM Titel ORDER BY Title_id",
     true},
};

// The store's statements beyond the lookups' select (slot = table) and insert (TableCount + table).
enum Slot {
    // Slots 0 to 4 are the lookup selects and 5 to 9 their inserts, so this one is 10. The
    // constructor's static_assert ties the literal 5 to TableCount.
    SelectExtension = 2 * 5,
    SelectPath,
    InsertFile,
    UpdateFile,
    DeleteRow, // + table (Path: the Files row)
    SetSequence = DeleteRow + 6,
    DropSequence,
    SlotCount
};

// Indexed by slot minus SelectExtension, so the order must follow the enum. The six deletes follow
// the table order, with Files last, because undo reaches them as DeleteRow plus the table number.
const char* const kFileSql[] = {
    "SELECT Extension_id FROM Extensions WHERE ExtensionKey = ? ORDER BY Extension_id LIMIT 1",
    "SELECT File_id FROM Files WHERE Path = ? ORDER BY File_id LIMIT 1",
    "INSERT INTO Files (Title_id, Inter_id, Name, Path, SizeInBytes, DateLastModified, Drive_id, Quality_id, Length, "
    "Extension_id, Genre_id, Album_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    // A row that holds these values already is left as it is: a rescan of unchanged files
    // rewrites no index.
    "UPDATE Files SET Title_id = ?1, Inter_id = ?2, Name = ?3, Path = ?4, SizeInBytes = ?5, DateLastModified = ?6, "
    "Drive_id = ?7, Quality_id = ?8, Length = ?9, Extension_id = ?10, Genre_id = ?11, Album_id = ?12 "
    "WHERE File_id = ?13 AND NOT (Title_id IS ?1 AND Inter_id IS ?2 AND Name IS ?3 AND Path IS ?4 AND "
    "SizeInBytes IS ?5 AND DateLastModified IS ?6 AND Drive_id IS ?7 AND Quality_id IS ?8 AND Length IS ?9 AND "
    "Extension_id IS ?10 AND Genre_id IS ?11 AND Album_id IS ?12)",
    "DELETE FROM Interpret WHERE Inter_id = ?",
    "DELETE FROM Albums WHERE Album_id = ?",
    "DELETE FROM Quality WHERE Quality_id = ?",
    "DELETE FROM Drive WHERE Drive_id = ?",
    "DELETE FROM Titel WHERE Title_id = ?",
    "DELETE FROM Files WHERE File_id = ?",
    // The next row gets the id it would have got without the failed one.
    "UPDATE sqlite_sequence SET seq = ? WHERE name = ?",
    "DELETE FROM sqlite_sequence WHERE name = ?",
};
// As FileStore::Table, Path included.
const char* const kTableNames[] = {"Interpret", "Albums", "Quality", "Drive", "Titel", "Files"};

constexpr long kTypeMismatch = 13;

// Accepts surrounding blanks, so " 320 " gives 320. An empty text, a fraction such as "320.5" or a
// number beyond 64 bits throws, with `what` naming the value in the message.
qint64 wholeNumber(const QString& text, const char* what)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(kTypeMismatch, QStringLiteral("Type mismatch (%1: \"%2\")").arg(QLatin1String(what), text),
                       QStringLiteral("SaveFileToDatabase"));
    return n;
}

QString withoutNuls(QString text)
{
    text.remove(QChar(0));
    return text;
}

} // namespace

// Reduces a date text to its day at midnight, in the form the store compares and sorts by. Texts
// with a time are tried before plain dates, and a text that fits no form throws.
QString storedDay(const QString& dateText)
{
    const QString text = dateText.trimmed();
    // The form the scan writes, taken apart without the general date parser (once per file).
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
        text.at(10) == QLatin1Char(' ')) {
        // "2021-03-04 15:06:07" becomes "2021-03-04 00:00:00". The time part is not looked at
        // here; a day that does not exist, such as 2021-02-30, falls through to the parsers below.
        bool y = false, m = false, d = false;
        const QDate day(QStringView(text).left(4).toInt(&y), QStringView(text).mid(5, 2).toInt(&m),
                        QStringView(text).mid(8, 2).toInt(&d));
        if (y && m && d && day.isValid())
            return text.left(10) + QStringLiteral(" 00:00:00");
    }
    QDateTime when = QDateTime::fromString(text, kDbDateFormat);
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    QDate day = when.date();
    if (!day.isValid())
        day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid())
        day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw AppError(kTypeMismatch, QStringLiteral("Type mismatch (date: \"%1\")").arg(dateText),
                       QStringLiteral("SaveFileToDatabase"));
    return QDateTime(day, QTime(0, 0)).toString(kDbDateFormat);
}

// Removes one trailing separator and leaves any before it, so "/media/usb//" keeps one.
QString storedDrive(const QString& drive)
{
    // "/media/usb/" becomes "/media/usb" as "C:\" became "C:"; the root "/" would become empty.
    if (drive.size() > 1 && (drive.endsWith(QLatin1Char('/')) || drive.endsWith(QLatin1Char('\\'))))
        return drive.left(drive.size() - 1);
    return drive;
}

// One pointer per slot, null until the statement is first used. The pointers refer to statements
// handed out by the connection, and this struct does not delete them.
struct FileStore::Statements {
    platform::SqlStatement* prepared[SlotCount] = {};
};

// Keeps the id maps in step with the database when a surrounding transaction ends. Ids that keep()
// noted as uncommitted are dropped on a rollback, since their rows are gone or may get other ids
// later; after a commit just the notes are cleared.
class FileStore::Forget final : public platform::TransactionWatch {
public:
    Forget(FileStore& store, platform::DbConnection& db) : TransactionWatch(db), m_store(store) { }
    void transactionEnded(bool committed) override
    {
        if (!committed) {
            for (const Pending& p : m_store.m_uncommitted) {
                LookupIds& ids = p.table == Path ? m_store.m_paths : m_store.m_ids[p.table];
                // The id is compared as well, so an entry that has since been set to another row
                // stays.
                if (auto it = ids.ids.find(p.key); it != ids.ids.end() && it.value() == p.id)
                    ids.ids.erase(it);
            }
        }
        m_store.m_uncommitted.clear();
    }

private:
    FileStore& m_store;
};

FileStore::FileStore(platform::DbConnection& db, bool preload)
    : FileStore(db, preload, GetResString(TextId::Unknown), GetResString(TextId::NoAlbum))
{
}

// The two texts replace an empty artist or title and an empty album in save(). With `preload` the
// maps are filled before the first save, which then needs no select for values it does not find.
FileStore::FileStore(platform::DbConnection& db, bool preload, const QString& unknown, const QString& noAlbum)
    : m_db(db), m_sql(std::make_unique<Statements>()), m_forget(std::make_unique<Forget>(*this, db)),
      m_unknown(unknown), m_noAlbum(noAlbum)
{
    // The slots are computed from table numbers, so an added table or statement that shifts them
    // fails to compile here instead of running the wrong SQL.
    static_assert(SelectExtension == 2 * TableCount && std::size(kFileSql) == SlotCount - SelectExtension
                  && std::size(kTableNames) == TableCount + 1);
    if (!preload)
        return;
    Preloaded loaded = preloaded(db, false);
    for (int t = 0; t < TableCount; ++t)
        m_ids[t] = std::move(loaded.lookups[t]);
    m_paths = std::move(loaded.paths);
}

// Takes over maps read earlier instead of reading the tables again, hence the delegation with
// preload off. They must still match what this connection sees.
FileStore::FileStore(platform::DbConnection& db, Preloaded&& loaded) : FileStore(db, false)
{
    for (int t = 0; t < TableCount; ++t)
        m_ids[t] = std::move(loaded.lookups[t]);
    m_paths = std::move(loaded.paths);
}

// Moves the maps out and puts fresh ones in their place, so the known ids can be passed on to the
// constructor that takes a Preloaded.
FileStore::Preloaded FileStore::takeKnownRows()
{
    Preloaded known;
    for (int t = 0; t < TableCount; ++t)
        known.lookups[t] = std::exchange(m_ids[t], LookupIds());
    known.paths = std::exchange(m_paths, LookupIds());
    return known;
}

// Reads the ids into a separate object without needing a store. With `pathsOnly` the lookup maps
// stay untouched and just the paths are read.
FileStore::Preloaded FileStore::preloaded(platform::DbConnection& db, bool pathsOnly)
{
    Preloaded loaded;
    if (!pathsOnly)
        for (int t = 0; t < TableCount; ++t)
            load(db, Table(t), loaded.lookups[t]);
    // Every stored path, read without a QVariant per value: a quick rescan looks at nothing
    // else before its walk.
    LookupIds& paths = loaded.paths;
    // The highest id is an estimate of the row count that needs no full count; ids of deleted rows
    // make it too large, which costs some memory. An empty table gives NULL and thus 0.
    paths.ids.reserve(qsizetype(db.query(QStringLiteral("SELECT max(File_id) FROM Files")).value(0, 0).toLongLong()));
    // In the order of the path index, which holds nothing else and is read in a fraction of the
    // table's pages.
    db.forEachRow(QStringLiteral("SELECT File_id, Path FROM Files"), {}, [&](const platform::RowReader& row) {
        // Rows do not arrive by id, so the ids have to be compared: if a path comes with 9 and
        // then with 4, the entry ends as 4.
        const qint64 id = row.integer(0);
        const QString path = row.text(1);
        // A store from before paths were unique: the first row of a path is the one found.
        if (auto it = paths.ids.find(path); it == paths.ids.end())
            paths.ids.insert(path, id);
        else if (id < it.value())
            it.value() = id;
    });
    // From here on a path missing from the map counts as not stored, and storedFileId no longer
    // asks the database. Code that changes paths must therefore update this map.
    paths.complete = true;
    return loaded;
}

// Prepares a statement on first use and returns the same one afterwards. Slot 7, for example, is 7
// - 5 = 2, the insert of the Quality table. Callers share the statement, so a select has to be
// reset before its next use, as firstId does.
platform::SqlStatement& FileStore::statement(int slot)
{
    platform::SqlStatement*& prepared = m_sql->prepared[slot];
    // Checked before the cached pointer is used, because the prepared statements belong to the
    // connection.
    if (!m_forget->attached()) // the connection closed under the store
        throw platform::DbError(QStringLiteral("the database is not open"), QString());
    if (!prepared) {
        const char* sql = slot < TableCount ? kTables[slot].select
            : slot < SelectExtension        ? kTables[slot - TableCount].insert
                                            : kFileSql[slot - SelectExtension];
        prepared = &m_db.statement(QString::fromLatin1(sql));
    }
    return *prepared;
}

namespace {
// The first column of the statement's first row; nullopt when it has none.
std::optional<qint64> firstId(platform::SqlStatement& select)
{
    std::optional<qint64> id;
    if (select.step())
        id = select.integer(0);
    // Without the reset the select would stay on its row and keep its read open, and the statement
    // is shared with the next lookup.
    select.reset();
    return id;
}
} // namespace

// Returns 0 for a path that is not stored; isStored and writeFile rely on 0 not being the id of a
// file. A complete map answers alone, otherwise the path index is asked.
qint64 FileStore::storedFileId(const QString& path)
{
    if (m_paths.complete)
        return m_paths.ids.value(path, 0);
    return firstId(statement(SelectPath).bind(1, path)).value_or(0);
}

// Defined here because Statements and Forget are complete types in this file, which the unique_ptr
// members need for deletion.
FileStore::~FileStore() = default;

// Fills the map with the table's keys and marks it complete, which lets lookupOrInsert skip its
// select. Quality values are read as text, so "320" is the key for the number 320.
void FileStore::load(platform::DbConnection& db, Table table, LookupIds& ids)
{
    ids.ids.clear();
    db.forEachRow(QString::fromLatin1(kTables[table].loadAll), {}, [&](const platform::RowReader& row) {
        const QString key = row.text(1);
        if (!ids.ids.contains(key)) // the first row of a value is the one the lookups find
            ids.ids.insert(key, row.integer(0));
    });
    ids.complete = true;
}

// Returns the id of a value's row, adding the row if there is none. It looks in the map, then in
// `added`, then in the table, and inserts last. What it finds or adds goes into `added` and not
// into the map, because the caller decides with keep() once the write has succeeded.
qint64 FileStore::lookupOrInsert(Table table, const QString& value, std::vector<Pending>& added)
{
    const TableSql& sql = kTables[table];
    // Spellings with the same folded key share one row, which keeps the spelling that was stored
    // first.
    const QString key = sql.folded ? platform::foldKey(value) : value;
    LookupIds& ids = m_ids[table];
    if (auto it = ids.ids.constFind(key); it != ids.ids.constEnd())
        return it.value();
    // Rows handled in this operation are not in the map yet, so without this search a repeated
    // value could be inserted twice when the map is complete.
    for (const Pending& p : added)
        if (p.table == table && p.key == key)
            return p.id;
    // Quality is a number column; the others are found by their (folded) text.
    auto bindKey = [&](platform::SqlStatement& st, int index) -> platform::SqlStatement& {
        return table == Quality ? st.bind(index, value.toLongLong()) : st.bind(index, key);
    };
    // A complete map has already shown that the value is not stored, so the select is skipped.
    if (!ids.complete) {
        if (const std::optional<qint64> id = firstId(bindKey(statement(table), 1))) {
            // Recorded without the inserted flag: keep() may remember the id, but undo() must not
            // delete a row that was there before.
            added.push_back({table, key, *id});
            return *id;
        }
    }
    platform::SqlStatement& insert = statement(TableCount + table);
    if (sql.folded)
        insert.bind(1, value).bind(2, key);
    else
        bindKey(insert, 1);
    insert.execute();
    // Read straight after the insert, since the next insert on the connection would replace it.
    const qint64 id = insert.lastInsertId();
    added.push_back({table, key, id, true});
    return id;
}

// Moves the ids of a finished operation into the maps. Complete maps receive their rows in either
// mode, as they would otherwise report a stored value as missing. Maps that are not complete
// receive lookup rows when `loadedOnly` is false, but no paths. Inside an outer transaction the
// ids are also noted for Forget, because that transaction can still be rolled back.
void FileStore::keep(const std::vector<Pending>& added, bool loadedOnly, bool inOuterTransaction)
{
    for (const Pending& p : added) {
        LookupIds& ids = p.table == Path ? m_paths : m_ids[p.table];
        if (ids.complete || (!loadedOnly && p.table != Path)) {
            ids.ids.insert(p.key, p.id);
            if (inOuterTransaction)
                m_uncommitted.push_back(p);
        }
    }
}

// Unlike the other lookups this one does not add a row: an extension missing from the table
// throws. Found ids are cached under the folded key, so the table is asked once per extension.
qint64 FileStore::extensionId(const QString& extension)
{
    const QString key = platform::foldKey(extension);
    if (auto it = m_extensions.constFind(key); it != m_extensions.constEnd())
        return it.value();
    const std::optional<qint64> id = firstId(statement(SelectExtension).bind(1, key));
    if (!id)
        throw AppError(ErrNo::Database, QStringLiteral("No record for the extension \"%1\"").arg(extension),
                       QStringLiteral("SaveFileToDatabase"));
    m_extensions.insert(key, *id);
    return *id;
}

namespace {
// The play count and the category entries are taken over before the delete, since both still refer
// to the extra row. The three steps need a transaction around them, which both callers open.
void mergeRows(platform::DbConnection& db, qint64 extra, qint64 kept)
{
    db.execute(QStringLiteral("UPDATE Files SET Hits = Hits + (SELECT Hits FROM Files WHERE File_id = ?) "
                              "WHERE File_id = ?"),
               {extra, kept});
    CategoryStore(db).moveEntriesToFile(extra, kept);
    db.execute(QStringLiteral("DELETE FROM Files WHERE File_id = ?"), {extra});
}
} // namespace

// Folds one stored file into another, whose category entries then get `toName`. The target's own
// Files row keeps its name and path.
void FileStore::mergeFileInto(qint64 fromFileId, qint64 toFileId, const QString& toName)
{
    platform::Transaction tx(m_db);
    mergeRows(m_db, fromFileId, toFileId);
    CategoryStore(m_db).renameEntriesOfFile(toFileId, toName);
    tx.commit();
    // Changed after the commit, so a failed merge leaves the map as it was. The map is keyed by
    // path and the id is the value, hence the walk through it.
    if (m_paths.complete) {
        for (auto it = m_paths.ids.begin(); it != m_paths.ids.end(); ++it) {
            if (it.value() == fromFileId) {
                m_paths.ids.erase(it);
                break;
            }
        }
    }
}

// Overwrites what is read from the file itself (name, path, size, date, drive, quality, length,
// extension) and leaves artist, title, album, genre and play count alone. The record is changed to
// the values as stored. Returns false when no row has the id.
bool FileStore::replaceFileFacts(qint64 fileId, FileRecord& f)
{
    if (f.quality.isEmpty())
        f.quality = QStringLiteral("0");
    f.drive = storedDrive(f.drive);
    // The values are converted before the transaction begins, so a malformed one throws with
    // nothing written.
    const qint64 quality = wholeNumber(f.quality, "quality");
    const qint64 size = wholeNumber(f.size, "size");
    const QString day = storedDay(f.fileDate);
    f.quality = QString::number(quality);

    platform::Transaction tx(m_db);
    // The last three characters of the path count as the extension: "/music/Song.MP3" gives "mp3".
    const qint64 extId = extensionId(f.storedPath.right(3).toLower());
    std::vector<Pending> added; // not kept: the caller's transaction may still fail
    const qint64 qualityId = lookupOrInsert(Quality, f.quality, added);
    const qint64 driveId = lookupOrInsert(Drive, f.drive, added);
    const int changed = m_db.execute(
        QStringLiteral("UPDATE Files SET Name = ?, Path = ?, SizeInBytes = ?, DateLastModified = ?, Drive_id = ?, "
                       "Quality_id = ?, Length = ?, Extension_id = ? WHERE File_id = ?"),
        {f.name, f.storedPath, size, day, driveId, qualityId, f.length, extId, fileId});
    tx.commit();
    // Without this the old path would still be reported as stored and the new one as missing. The
    // old entry is found by its id, because the previous path is not known here.
    if (m_paths.complete && changed > 0) {
        for (auto it = m_paths.ids.begin(); it != m_paths.ids.end(); ++it) {
            if (it.value() == fileId) {
                m_paths.ids.erase(it);
                break;
            }
        }
        m_paths.ids.insert(f.storedPath, fileId);
    }
    return changed > 0;
}

// Makes sure that a path can belong to one Files row. Returns false when a unique index on Path
// exists already, and true after merging the duplicates and creating the index.
bool FileStore::ensureUniquePaths(platform::DbConnection& db)
{
    const platform::RecordSet indexes = db.query(QStringLiteral("PRAGMA index_list(Files)"));
    for (const auto& index : indexes) {
        // Column 2 of the index list is the unique flag and column 1 the index name.
        if (index.at(2).toInt() != 1)
            continue;
        const platform::RecordSet columns =
            db.query(QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index.at(1)});
        // A unique index over Path and further columns would still allow a path twice, so Path
        // must be its sole column.
        if (columns.RecordCount() == 1 && columns.value(0, 0).toString() == QLatin1String("Path"))
            return false;
    }
    platform::Transaction tx(db);
    // Rows of one path (two programs scanning at once once stored every file twice).
    const platform::RecordSet doubles = db.query(QStringLiteral(
        "SELECT f.File_id, k.File_id FROM Files f JOIN (SELECT Path, min(File_id) AS File_id FROM Files "
        "WHERE Path IS NOT NULL GROUP BY Path HAVING count(*) > 1) k ON k.Path = f.Path "
        "WHERE f.File_id <> k.File_id ORDER BY f.File_id"));
    // For one path under the ids 3, 8 and 11 the pairs are (8, 3) and (11, 3): the lowest id stays
    // and collects the play counts and category entries of the others.
    for (const auto& pair : doubles) {
        const qint64 extra = pair.at(0).toLongLong();
        const qint64 kept = pair.at(1).toLongLong();
        mergeRows(db, extra, kept);
    }
    // The name may be held by an index that is not unique. The new index comes after the merges
    // because SQLite refuses to create it while duplicates remain.
    db.execute(QStringLiteral("DROP INDEX IF EXISTS Files_Path"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX Files_Path ON Files(Path)"));
    tx.commit();
    return true;
}

// Returns true if at least one of the four indexes was there and has been removed.
bool FileStore::dropUnusedIndexes(platform::DbConnection& db)
{
    static const char* const unused[] = {"Files_Title_id", "Files_Inter_id", "Files_Quality_id", "Files_Extension_id"};
    QVariantList names;
    for (const char* name : unused)
        names << QString::fromLatin1(name);
    // Asked first, so that a store without these indexes is left without opening a transaction.
    if (db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN (?, ?, ?, ?)"),
                 names)
            .value(0, 0)
            .toInt()
        == 0)
        return false;
    platform::Transaction tx(db);
    for (const char* name : unused)
        db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(name));
    tx.commit();
    return true;
}

bool FileStore::isStored(const QString& path)
{
    return storedFileId(path) != 0;
}

// Changes path and name of one row and returns false if the id has none. The extension, drive and
// other columns keep their values.
bool FileStore::renameFile(qint64 fileId, const QString& newPath, const QString& newName)
{
    const int changed = m_db.execute(QStringLiteral("UPDATE Files SET Path = ?, Name = ? WHERE File_id = ?"),
                                     {newPath, newName, fileId});
    // The entry moves from the old path to the new one; if no row changed, the map must stay as it
    // is.
    if (m_paths.complete && changed > 0) {
        for (auto it = m_paths.ids.begin(); it != m_paths.ids.end(); ++it) {
            if (it.value() == fileId) {
                m_paths.ids.erase(it);
                break;
            }
        }
        m_paths.ids.insert(newPath, fileId);
    }
    return changed > 0;
}

// Finds or adds the artist and returns its id. The id is not remembered, so a rollback by the
// caller leaves no stale entry in the map.
qint64 FileStore::interpretId(const QString& name)
{
    std::vector<Pending> added; // not kept: the caller's transaction may still fail
    return lookupOrInsert(Interpret, name, added);
}

qint64 FileStore::titleId(const QString& name)
{
    std::vector<Pending> added;
    return lookupOrInsert(Title, name, added);
}

qint64 FileStore::albumId(const QString& name)
{
    std::vector<Pending> added;
    return lookupOrInsert(Album, name, added);
}

// The inner join means that a file without an extension row gives nullopt, the same as an unknown
// id.
std::optional<FileStore::StoredFile> FileStore::storedFile(qint64 fileId)
{
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("SELECT F.File_id, F.Path, E.Extension, F.Genre_id FROM Files F "
                       "INNER JOIN Extensions E ON E.Extension_id = F.Extension_id WHERE F.File_id = ?"),
        {fileId});
    if (rs.empty())
        return std::nullopt;
    StoredFile f;
    f.fileId = rs.value(0, 0).toLongLong();
    f.path = rs.value(0, 1).toString();
    f.extension = rs.value(0, 2).toString();
    // A NULL genre is reported as 255, the id of the "no genre" row.
    f.genreId = rs.value(0, 3).isNull() ? 255 : rs.value(0, 3).toInt();
    return f;
}

// Points one file at the rows for its new title, artist, album and genre, adding rows as needed.
// The previous lookup rows stay in their tables even if no file uses them any more. Database
// errors reach the caller as AppError.
void FileStore::updateTags(qint64 fileId, const QString& title, const QString& interpret, const QString& album,
                           int genreId)
{
    std::vector<Pending> added;
    // Read before the Transaction below opens, after which the connection would report a
    // transaction in either case.
    const bool grouped = m_db.inTransaction();
    try {
        platform::Transaction tx(m_db);
        const qint64 titleRow = lookupOrInsert(Title, title, added);
        const qint64 interRow = lookupOrInsert(Interpret, interpret, added);
        const qint64 albumRow = lookupOrInsert(Album, album, added);
        const int changed = m_db.execute(
            QStringLiteral("UPDATE Files SET Inter_id = ?, Title_id = ?, Genre_id = ?, Album_id = ? WHERE File_id = ?"),
            {interRow, titleRow, genreId, albumRow, fileId});
        // Thrown before the commit, and it skips keep(), so the ids of rows added for an unknown
        // file do not enter the maps.
        if (changed != 1)
            throw AppError(ErrNo::Database, QStringLiteral("No file with the id %1 in the database").arg(fileId),
                           QStringLiteral("FileStore::updateTags"));
        tx.commit();
    } catch (const platform::DbError& e) {
        throw AppError(ErrNo::Database, e.message(), QStringLiteral("FileStore::updateTags"));
    }
    // Just the complete maps need the new rows; the others can find them by select.
    keep(added, true, grouped);
}

// Looks up by folded key without adding a row, and returns 0 when the artist is not stored.
qint64 FileStore::findInterpretId(const QString& name)
{
    const platform::RecordSet rs = m_db.query(QString::fromLatin1(kTables[Interpret].select), {platform::foldKey(name)});
    return rs.empty() ? 0 : rs.value(0, 0).toLongLong();
}

qint64 FileStore::findAlbumId(const QString& name)
{
    const platform::RecordSet rs = m_db.query(QString::fromLatin1(kTables[Album].select), {platform::foldKey(name)});
    return rs.empty() ? 0 : rs.value(0, 0).toLongLong();
}

std::vector<std::pair<QString, int>> FileStore::genres()
{
    std::vector<std::pair<QString, int>> list;
    m_db.forEachRow(QStringLiteral("SELECT Genre, Genre_id FROM Genres ORDER BY GenreKey, Genre_id"), {},
                    [&](const platform::RowReader& q) { list.emplace_back(q.text(0), int(q.integer(1))); });
    return list;
}

// Gives one entry per pair of album and artist that occurs on a file: an album with files by two
// artists appears twice, and an album without files does not appear.
std::vector<FileStore::AlbumArtist> FileStore::albumArtists()
{
    std::vector<AlbumArtist> list;
    m_db.forEachRow(QStringLiteral("SELECT DISTINCT A.Name, A.Album_id, I.Interpret, I.Inter_id FROM Albums A "
                                   "INNER JOIN Files F ON F.Album_id = A.Album_id "
                                   "INNER JOIN Interpret I ON I.Inter_id = F.Inter_id "
                                   "ORDER BY I.InterpretKey, I.Inter_id, A.NameKey, A.Album_id"),
                    {}, [&](const platform::RowReader& q) {
                        list.push_back({q.text(0), q.integer(1), q.text(2),
                                        q.integer(3)});
                    });
    return list;
}

// Stores one file and returns its File_id, updating the row if the path is known. Errors in the
// values or the database leave as AppError. It works alone in its own transaction or as part of
// one the caller holds open, and the two cases clean up differently after a failure.
qint64 FileStore::save(FileRecord& f)
{
    // The record shows the values as stored, whether or not the store succeeds.
    if (f.interpret.isEmpty())
        f.interpret = m_unknown;
    if (f.title.isEmpty())
        f.title = m_unknown;
    // Removed before the test for empty, so an album made up of NUL characters also gets the "no
    // album" text.
    f.album = withoutNuls(f.album);
    if (f.album.isEmpty())
        f.album = m_noAlbum;
    if (f.quality.isEmpty())
        f.quality = QStringLiteral("0");
    f.drive = storedDrive(f.drive);

    // Malformed values end the store before anything is written.
    const qint64 quality = wholeNumber(f.quality, "quality");
    const qint64 size = wholeNumber(f.size, "size");
    const qint64 genre = wholeNumber(f.genre, "genre");
    const QString day = storedDay(f.fileDate);
    // "0320" becomes "320", the same text the loaded Quality keys have; otherwise the map would
    // miss a stored value and a second row would be added.
    f.quality = QString::number(quality);

    std::vector<Pending> added;
    qint64 fileId = 0;
    // Taken before a transaction is opened here, as it decides both the way of writing and how
    // keep() treats the ids.
    const bool grouped = m_db.inTransaction();
    try {
        // Read before anything is written: an unknown extension fails the file here.
        const qint64 extId = extensionId(f.storedPath.right(3).toLower());
        if (grouped) {
            // Inside the scan's open group a failing statement takes back only itself; the
            // lookup rows this file added before it go by their ids. (A savepoint per file
            // would copy every page the file touches into its journal.)
            try {
                fileId = writeFile(f, extId, size, day, genre, added);
            } catch (...) {
                // Runs for every kind of exception, then passes it on; a DbError is turned into an
                // AppError by the outer handler.
                undo(added);
                throw;
            }
        } else {
            // With no group open the file has its own transaction, so its lookup rows and Files
            // row are committed together.
            platform::Transaction tx(m_db);
            fileId = writeFile(f, extId, size, day, genre, added);
            tx.commit();
        }
    } catch (const platform::DbError& e) {
        throw AppError(ErrNo::Database, e.message(), QStringLiteral("SaveFileToDatabase"));
    }
    // Only rows that were committed may be found again without asking.
    keep(added, false, grouped);
    return fileId;
}

// Deletes the rows a failed file has inserted and sets the id counters back, leaving the rest of
// the open group in place. Rows that were merely found are skipped. Its own database errors are
// logged and not thrown, so the caller can rethrow the original one.
void FileStore::undo(const std::vector<Pending>& added)
{
    // A failed statement has taken back itself; what this file wrote before it goes here.
    if (m_db.transactionLost()) // SQLite has rolled the whole group back already
        return;
    try {
        // Goes backwards so that the latest insert is taken back first.
        for (auto p = added.rbegin(); p != added.rend(); ++p) {
            if (!p->inserted)
                continue;
            statement(DeleteRow + int(p->table)).bind(1, p->id).execute();
            // Rows are added at the end, so the sequence stood one below this row before.
            const QString table = QString::fromLatin1(kTableNames[p->table]);
            // A row with id 41 puts the counter back to 40. For id 1 the table had no counter
            // before, so its entry is removed instead of being set to 0.
            if (p->id > 1)
                statement(SetSequence).bind(1, p->id - 1).bind(2, table).execute();
            else
                statement(DropSequence).bind(1, table).execute();
        }
    } catch (const platform::DbError& e) {
        // Rows without a file harm no list; the group goes on.
        platform::logFailure("lookup rows of a failed file not taken back", e.message());
    }
}

// Writes one file inside whatever transaction the caller has open. The lookup rows come first
// because the Files row stores their ids; `added` lists what was found or inserted, even if a
// later step throws.
qint64 FileStore::writeFile(const FileRecord& f, qint64 extId, qint64 size, const QString& day, qint64 genre,
                            std::vector<Pending>& added)
{
    const qint64 interId = lookupOrInsert(Interpret, f.interpret, added);
    const qint64 albumId = lookupOrInsert(Album, f.album, added);
    const qint64 qualityId = lookupOrInsert(Quality, f.quality, added);
    const qint64 driveId = lookupOrInsert(Drive, f.drive, added);
    const qint64 titleId = lookupOrInsert(Title, f.title, added);

    qint64 fileId = storedFileId(f.storedPath);
    // Both statements take the same first twelve values in the same order, so one set of binds
    // serves them; the update needs the id as a thirteenth.
    platform::SqlStatement& write = statement(fileId != 0 ? UpdateFile : InsertFile);
    write.bind(1, titleId).bind(2, interId).bind(3, f.name).bind(4, f.storedPath).bind(5, size).bind(6, day);
    write.bind(7, driveId).bind(8, qualityId).bind(9, f.length).bind(10, extId).bind(11, genre).bind(12, albumId);
    if (fileId != 0) {
        // The id stays the one found by path, even if the row held these values already and the
        // statement changed nothing.
        write.bind(13, fileId).execute();
    } else {
        write.execute();
        fileId = write.lastInsertId();
        // Noted as inserted so that keep() can add the path to a complete map and undo() could
        // delete the row.
        added.push_back({Path, f.storedPath, fileId, true});
    }
    return fileId;
}

// Opens the group that the saves then run in. Between construction and the end a transaction is
// meant to be open at all times: commitNow replaces it with a new one, while endWithoutCheckpoint
// or the destructor closes it and sets the checkpoint interval back.
BulkWrites::BulkWrites(platform::DbConnection& db) : m_db(db)
{
    // 20000 pages: about 80 MB of journal before a checkpoint, instead of 4 MB.
    m_db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 20000"));
    // Files are stored in savepoints of one open transaction that is committed at every
    // pause of the walk: a commit per file costs more than reading the file. A killed
    // program loses at most the files since the last pause, never part of one.
    m_db.beginTransaction();
}

// Makes the files stored so far permanent and opens the next group straight away, so save() keeps
// finding a transaction.
void BulkWrites::commitNow()
{
    try {
        m_db.commit();
    } catch (const platform::DbError&) {
        // The group is lost; the files after it still go in groups.
        m_db.beginTransaction();
        // The new group is open before the error goes on, so a caller that handles it can continue
        // storing files.
        throw;
    }
    m_db.beginTransaction();
}

// Ends the group and leaves the copying of the journal to a later checkpoint.
void BulkWrites::endWithoutCheckpoint()
{
    m_db.commit();
    // Set after the commit: if that throws, the destructor still tries to close the group. Once it
    // is set, the destructor does nothing.
    m_ended = true;
    // 1000 pages is SQLite's default interval.
    m_db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
}

// Closes the group when endWithoutCheckpoint has not done so, for instance after an exception in
// the scan, and keeps the files stored up to then. Database errors are logged, because an
// exception leaving a destructor would end the program.
BulkWrites::~BulkWrites()
{
    if (m_ended)
        return;
    try {
        m_db.commit();
    } catch (const platform::DbError& e) {
        platform::logFailure("files stored before a failed scan not kept", e.message());
        try {
            // A failed commit can leave the transaction open, and the settings and checkpoint
            // below should not run inside it.
            m_db.rollback();
        } catch (const platform::DbError& again) {
            platform::logFailure("group not rolled back", again.message());
        }
    }
    try {
        m_db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
        // A passive checkpoint copies what it can into the database without waiting for other
        // readers or writers.
        m_db.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const platform::DbError& e) {
        // The next commit checkpoints by itself.
        platform::logFailure("journal not checkpointed", e.message());
    }
}
