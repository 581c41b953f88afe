#pragma once
#include "platform/Database.h"

#include <QString>
#include <QStringList>

// Makes a new, empty store at `path` (which must not exist yet): the twelve tables, the
// pending renames, their indexes and the pre-filled extension and genre rows.
bool createStore(const QString& path, QString* error = nullptr);

// The tables every store of ours holds; a file without one of them is no store of ours.
QStringList storeTables();

// Opens the store at `path` through `db`, refusing a file that is not one of ours (see
// DbConnection::open).
bool openStore(platform::DbConnection& db, const QString& path, QString* error = nullptr,
               platform::DbConnection::OpenFailure* failure = nullptr);

// The table of renames on disk the database has still to follow (see RenameJournal); a
// store made before it existed gets it when it is opened.
extern const char* const kPendingRenamesTable;

// The form dates are stored in, so that ordering by the text orders by time.
inline const QString kDbDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
