#pragma once
#include <QString>

// The working database in the documents folder, copied from the template beside the
// program when it is missing. On failure shows the message and ends the program.
QString GetDatabasePath();
// Opens the program's connection (Db()) on `path`. On failure shows the message and ends the program.
void OpenDbConnection(const QString& path);
