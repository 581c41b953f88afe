#pragma once
#include <QString>

namespace platform {

// The user's documents folder; empty when the desktop names none.
QString documentsFolder();
// The folder the executable lies in (what it needs at run time lies beside it).
QString programFolder();
// Points programFolder() elsewhere (tests of a program folder without its files); empty resets.
void setProgramFolder(const QString& folder);
// A private per-user folder for temporary files (mode 0700), with a trailing "/".
// Empty when it cannot be made safely.
QString privateTempFolder();
// Where that folder is (or would be), for a message when it cannot be had; with no runtime
// folder, the one that was tried.
QString privateTempFolderPath();

} // namespace platform
