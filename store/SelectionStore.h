#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {
class DbConnection;
}

// The SQL of the commands on the file list's selection and of the database clean-up.
// Removing files takes their category entries with them and closes the gaps in the
// positions of every category they were in; each removal is one transaction.
class SelectionStore {
public:
    explicit SelectionStore(platform::DbConnection& db) : m_db(db) {}

    // Removes every Files row with one of these paths (never a file on disk); the number removed.
    int removeFilesByPath(const QStringList& paths);
    // Removes the Files rows with these ids; the number removed.
    int removeFilesById(const std::vector<qint64>& fileIds);

    // Each stored file's path and id, read as one pass over Files.
    void forEachStoredFile(const std::function<void(const QString& path, qint64 fileId)>& onFile);

    // Swaps artist and title of the files stored under `path`, finding or adding the
    // artist and title rows by name (letter case ignored). False when no file has that
    // path or its artist or title row is missing (the file is left as it was).
    bool swapInterpretTitle(const QString& path);

    // Artist and title rows found by name, a new row added when there is none.
    qint64 interpretId(const QString& name);
    qint64 titleId(const QString& name);

private:
    // Removes the files listed in the doomed-files table with their category entries.
    int removeDoomedFiles();
    void prepareScratchTables();

    platform::DbConnection& m_db;
};
