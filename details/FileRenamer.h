#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class DbConnection;
}
class FileStore;
class RenameJournal;

// What is wrong with a proposed file name.
enum class NameProblem {
    None,
    Incomplete,    // empty, "." or "..", or hidden (a leading ".")
    BadCharacters, // a "/" or a control character
    TooLong,       // more bytes than the folder's file system takes
};
NameProblem checkNewName(const QString& name, const QString& folder);

// The folder of a path with its final "/", and the name after it.
QString folderOf(const QString& path);
QString nameOf(const QString& path);

// Renames files on disk and in the database together. The disk rename never replaces a
// file. Each rename is recorded in the database before the file is touched, and the file's
// row, its category entries and the record change in one transaction afterwards, so a
// program killed in between leaves a record that the next start settles. When the row
// cannot change, the file gets its old name back.
class FileRenamer {
public:
    explicit FileRenamer(platform::DbConnection& db);
    ~FileRenamer();
    FileRenamer(const FileRenamer&) = delete;
    FileRenamer& operator=(const FileRenamer&) = delete;

    enum class Result { Renamed, Unchanged, TargetTaken, DiskFailed, DatabaseFailed };
    struct Outcome {
        Result result = Result::Unchanged;
        QString detail; // the system's or the database's words
    };

    // Something is on disk under `newPath`, or another stored file has it as its path.
    bool targetTaken(qint64 fileId, const QString& newPath);
    Outcome rename(qint64 fileId, const QString& oldPath, const QString& newPath);

    // One file of several to rename.
    struct Move {
        qint64 fileId = 0;
        QString oldPath;
        QString newPath;
    };
    // Records every rename in one transaction, then renames the files one after the other;
    // `done` hears each one's outcome, in order, as soon as it is known.
    void renameAll(const std::vector<Move>& moves, const std::function<void(std::size_t, const Outcome&)>& done);

    // One file of a batch.
    struct Entry {
        int row = 0;
        qint64 fileId = 0;
        QString oldPath;
        QString newName;
        QString newPath() const { return folderOf(oldPath) + newName; }
        bool changed() const { return nameOf(oldPath) != newName; }
    };
    // A name asked for in a folder.
    struct Target {
        QString folder; // with its final "/"
        QString name;
        QString path() const { return folder + name; }
    };
    // Names a batch cannot take, checked before anything is renamed (unchanged entries are
    // left out): invalid names, targets two entries share, targets already taken.
    struct BatchCheck {
        std::vector<Target> invalid;
        std::vector<Target> duplicates;
        std::vector<Target> taken;
        bool ok() const { return invalid.empty() && duplicates.empty() && taken.empty(); }
    };
    BatchCheck checkBatch(const std::vector<Entry>& entries);

private:
    // The disk rename and the row update of a recorded rename.
    Outcome carryOut(const Move& move, qint64 recordId);
    // Forgets a record of a rename that did not happen; a failure here is settled at the next start.
    void forget(qint64 recordId);

    platform::DbConnection& m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<RenameJournal> m_journal;
};
