#pragma once
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace platform {
class DbConnection;
}
class CategoryStore;
class FileStore;

// Renames on disk that the database has still to follow. Each rename is committed here
// before its file is touched and cleared in the transaction that gives the file's row its
// new path, so a program killed in between leaves a record the next start settles.
class RenameJournal {
public:
    explicit RenameJournal(platform::DbConnection& db);
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    struct Pending {
        qint64 id = 0; // the record's own id, set by record()
        qint64 fileId = 0;
        QString oldPath;
        QString newPath;
    };

    // Adds the table to a store made before it existed; false when it was there already.
    static bool ensureTable(platform::DbConnection& db);

    // Records the renames in one committed transaction and sets their ids. Throws DbError.
    void record(std::vector<Pending>& renames);
    // The file bears its new name now: its row, its category entries and the record change
    // in one transaction. False (nothing changed, the record kept) when no row has the file's
    // id. Throws DbError.
    bool complete(const Pending& rename);
    // The file was not renamed: the record goes. Throws DbError.
    void drop(qint64 id);
    // Every record, oldest first.
    std::vector<Pending> pending();

    // Decides every recorded rename by what is on disk: a file found under its new name and
    // not under its old one gets its row updated, as the rename would have done; otherwise
    // the record goes. A record whose file is under neither name in a folder that is gone (an
    // unmounted drive) waits for a later start. Returns how many rows were updated.
    int settle();

private:
    // Another row has the new path already: merged into the renamed file's row.
    void takeOverRowOfNewPath(const Pending& rename);

    platform::DbConnection& m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<CategoryStore> m_categories;
};
