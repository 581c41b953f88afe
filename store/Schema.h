#pragma once
#include <QString>

// Makes a new, empty store at `path` (which must not exist yet): the twelve tables, the
// pending renames, their indexes and the pre-filled extension and genre rows.
bool createStore(const QString& path, QString* error = nullptr);

// The table of renames on disk the database has still to follow (see RenameJournal); a
// store made before it existed gets it when it is opened.
extern const char* const kPendingRenamesTable;

// The form dates are stored in, so that ordering by the text orders by time.
inline const QString kDbDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
