#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class DbConnection;
}

// The one owner of Categories and FileCategories: every statement on these two tables is
// here. Names are matched by their folded key columns (letter case and umlauts ignored),
// which are written with every name. Each write is one transaction (a savepoint inside a
// caller's transaction), so a failing statement leaves both tables as they were; it throws
// platform::DbError. What an entry shows of its file is asked of the files' owner.
class CategoryStore {
public:
    explicit CategoryStore(platform::DbConnection& db) : m_db(db) {}

    // Drops the index an older store kept on the entries' category names, which no statement
    // reads any more (entries are found by their category's id) and which every written entry
    // paid for. False when there was none.
    static bool dropUnusedIndexes(platform::DbConnection& db);

    // ---- The tree's reads -----------------------------------------------------------
    struct CategoryName {
        qint64 id = 0;
        QString name;
    };
    // Categories as the tree lists them: by name, letter case ignored, "Ä" beside "A".
    std::vector<CategoryName> categoriesInTreeOrder();
    // Category names in the order the store returns them (the category editor's list).
    QStringList categoryNames();

    struct TreeEntry {
        qint64 categoryId = 0;
        qint64 position = 0; // FileCategories.[Position]
        qint64 fileCategoryId = 0;
        QString fileName;    // Files.Name
        qint64 length = 0;   // Files.Length, seconds
    };
    // The entries of one category whose file row exists, by ascending position.
    void forEachTreeEntry(qint64 categoryId, const std::function<void(const TreeEntry&)>& onEntry);
    struct CategoryTotal {
        qint64 entries = 0; // entries whose file row exists
        qint64 seconds = 0; // the sum of their files' lengths
    };
    // What each category's node shows before its entries are made, for all categories at once.
    QHash<qint64, CategoryTotal> categoryTotals();

    // ---- Lookups --------------------------------------------------------------------
    // The category of this name (letter case ignored); the lowest id when the name is stored twice.
    std::optional<qint64> categoryId(const QString& name);
    // The category of this name, added when there is none (one transaction).
    qint64 categoryIdOrInsert(const QString& name);
    // The stored name of a category.
    std::optional<QString> categoryName(qint64 categoryId);
    // The file and category of one entry.
    struct EntryRow {
        qint64 fileCategoryId = 0;
        qint64 fileId = 0;
        qint64 categoryId = 0;
        qint64 position = 0;
    };
    std::optional<EntryRow> entry(qint64 fileCategoryId);
    // The distinct File_ids of a category's entries.
    std::vector<qint64> fileIdsOfCategory(qint64 categoryId);
    // A category's entries with their files' paths, by ascending position; entries whose
    // file row is missing are left out.
    struct EntryFile {
        qint64 fileCategoryId = 0;
        qint64 fileId = 0;
        QString path;
    };
    std::vector<EntryFile> entryFilesOfCategory(qint64 categoryId);
    // The path of one entry's file; empty when the entry or its file row is missing.
    QString pathOfEntry(qint64 fileCategoryId);
    qint64 entryCount(qint64 categoryId);

    // ---- Commands (one transaction each) ----------------------------------------------
    enum class NameCheck { Ok, Empty, Duplicate };
    // Empty for a name of blanks only; Duplicate when another category (not `exceptId`)
    // has the name, letter case ignored.
    NameCheck checkName(const QString& name, qint64 exceptId = 0);
    // Adds a category; its id. Refuses (nullopt) what checkName refuses.
    std::optional<qint64> addCategory(const QString& name, NameCheck* why = nullptr);
    // Renames a category and the Parent copy of all its entries. Refuses what checkName refuses
    // (another category's name); a change of letter case only is allowed.
    bool renameCategory(qint64 categoryId, const QString& newName, NameCheck* why = nullptr);
    // Deletes one entry and closes the gap it leaves in its category. False when there is no such entry.
    bool deleteEntry(qint64 fileCategoryId);
    // Deletes a category with all its entries. False when there is no such category.
    bool deleteCategory(qint64 categoryId);
    // Deletes every entry of a category; the category stays. The number deleted.
    int deleteContent(qint64 categoryId);
    // Deletes every entry and every category.
    void deleteAll();
    // Appends entries for these files at the end of a category, in this order; each entry's
    // Filename is its file's Name now. Ids without a Files row are skipped. The number added.
    int appendEntries(qint64 categoryId, const std::vector<qint64>& fileIds);
    // Deletes the entries of these files and numbers every category they were in 1..n again.
    int deleteEntriesOfFiles(const std::vector<qint64>& fileIds);
    // The entries of file `fromFileId` become entries of `toFileId`, in their places (two
    // rows of one file merged into one).
    void moveEntriesToFile(qint64 fromFileId, qint64 toFileId);
    // Gives every entry of a file a new Filename (after the file was renamed). The number changed.
    int renameEntriesOfFile(qint64 fileId, const QString& newFileName);
    // For every name stored more than once (letter case ignored), the category with the highest id.
    std::vector<qint64> duplicateCategoryIds();
    // Deletes these categories with their entries; the number of categories deleted.
    int deleteCategories(const std::vector<qint64>& categoryIds);

    // ---- Drops onto the tree (CategoryStore_Drops.cpp) -----------------------------------
    // Each is one transaction: a failing statement, a file or entry that is gone, leaves every
    // category as it was (platform::DbError). The categories it touched are numbered 1..n.
    // Where dropped entries land: at an entry's place (it and those after it move back),
    // or, for a category, after its last entry.
    struct DropPlace {
        qint64 categoryId = 0; // a category node's category (when entryId is 0)
        qint64 entryId = 0;    // an entry node's FileCategory_id
    };
    struct DropDone {
        bool changed = false;
        int added = 0;       // entries written
        qint64 entryId = 0;  // the entry that landed last (inserted, moved or copied)
        qint64 position = 0; // its position afterwards
    };
    // Entries for these files at the place, in this order; each entry's Filename is its file's Name.
    DropDone dropFiles(const DropPlace& place, const std::vector<qint64>& fileIds);
    // Moves an entry to the place, or adds a copy of it there. Onto itself, or a move to where
    // it stands, changes nothing.
    DropDone dropEntry(qint64 fileCategoryId, const DropPlace& place, bool copy);
    // A new category named `baseName`, or baseName1, baseName2, ... when the name is taken
    // (letter case ignored), with entries for these files at 1..n.
    struct NewCategory {
        qint64 id = 0;
        QString name;
        int entries = 0;
    };
    NewCategory addPlaylistCategory(const QString& baseName, const std::vector<qint64>& fileIds);

    // ---- The new category from the player's list and the library file (CategoryStore_Library.cpp)
    // Adds a category named exactly `name` with one entry for each path that Files holds, in
    // list order at positions 1..n; paths without a row are skipped. Refuses (nullopt) only
    // the empty text (Empty) and a name stored already, letter case ignored (Duplicate).
    std::optional<qint64> addCategoryWithPaths(const QString& name, const QStringList& paths, NameCheck* why = nullptr);
    // Every category's name in the order of their ids.
    QStringList libraryCategoryNames();
    struct LibraryEntry {
        qint64 position = 0;
        QString parent;
        QString fileName;
        QString path; // Files.Path
    };
    // Every entry whose file row exists, category by category in id order, by position.
    void forEachLibraryEntry(const std::function<void(const LibraryEntry&)>& onEntry);
    // The first of `wanted`, `wanted`1, `wanted`2, ... that no category has and that is not
    // among `takenKeys` (names folded by platform::foldKey), letter case ignored.
    QString freeCategoryName(const QString& wanted, const QSet<QString>& takenKeys);
    // Adds a category with entries for these files at positions 1..n in this order, each
    // Filename its file's Name; ids without a Files row are skipped. The new id.
    qint64 insertCategoryWithEntries(const QString& name, const std::vector<qint64>& fileIds);

private:
    void renumberInTransaction(qint64 categoryId);
    struct ResolvedPlace {
        qint64 categoryId = 0;
        QString name;
        qint64 position = 0; // where the first dropped entry goes
        bool atEntry = false;
    };
    ResolvedPlace resolvePlace(const DropPlace& place);
    qint64 lastPosition(qint64 categoryId);
    // True when the category's entries are numbered exactly 1..n.
    bool isDense(qint64 categoryId);
    void keepDense(qint64 categoryId);
    void insertEntriesAt(const ResolvedPlace& at, const std::vector<qint64>& fileIds, DropDone& done);
    void insertEntries(qint64 categoryId, const QString& name, const std::vector<qint64>& fileIds);

    platform::DbConnection& m_db;
};
