#pragma once
#include <QString>

namespace platform {

enum class RenameStatus { Renamed, TargetExists, SourceMissing, Failed };

struct RenameResult {
    RenameStatus status = RenameStatus::Failed;
    int error = 0; // errno of the failed call
    bool ok() const { return status == RenameStatus::Renamed; }
    // The system's text for the failure (empty on success).
    QString description() const;
};

// Gives `source` the path `target` without ever replacing a file that exists there:
// renameat2 with RENAME_NOREPLACE, or a hard link and unlink where the file system has
// no such rename.
RenameResult renameNoReplace(const QString& source, const QString& target);

// The longest file name, in bytes, the file system of `folder` takes (255 when it does not say).
int maxNameBytes(const QString& folder);

// True when something (a file, folder, link, even a dangling one) has this name.
bool pathTaken(const QString& path);

} // namespace platform
