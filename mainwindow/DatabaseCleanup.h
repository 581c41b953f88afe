#pragma once
#include <QString>

#include "ui/CommandHost.h"

// Whether a stored path still names a file. A path whose file is gone (or whose share is
// not mounted) counts as missing; one that cannot be checked (no permission) does not.
bool storedFileMissing(const QString& path);

// The File menu's clean-up: removes every stored file that no longer exists on disk,
// with its category entries.
class DatabaseCleanup {
public:
    explicit DatabaseCleanup(CommandHost host) : m_host(std::move(host)) {}

    // Asks first; only Yes cleans.
    void mnuCleanDatabase_Click();
    // The clean-up itself; the number of files removed (-1 when it failed).
    int CleanDatabase();

private:
    CommandHost m_host;
};
