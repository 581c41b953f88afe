#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform {
class DbConnection;
}
class FileStore;
class CategoryStore;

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
// file; the file's row and its category entries change in one transaction; when that
// fails the file gets its old name back.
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

    // One file of a batch.
    struct Entry {
        int row = 0;
        qint64 fileId = 0;
        QString oldPath;
        QString newName;
        QString newPath() const { return folderOf(oldPath) + newName; }
        bool changed() const { return nameOf(oldPath) != newName; }
    };
    // Names a batch cannot take, checked before anything is renamed (unchanged entries are
    // left out): invalid names, targets two entries share, targets already taken.
    struct BatchCheck {
        QStringList invalid;
        QStringList duplicates;
        QStringList taken;
        bool ok() const { return invalid.isEmpty() && duplicates.isEmpty() && taken.isEmpty(); }
    };
    BatchCheck checkBatch(const std::vector<Entry>& entries);

private:
    platform::DbConnection& m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<CategoryStore> m_categories;
};
