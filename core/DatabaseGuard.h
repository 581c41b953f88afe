#pragma once
#include <QString>
#include <QStringList>

// What start-up makes sure of before it opens the working database: that this program runs
// once per database, that no journal of an earlier store is applied to a new copy, and that
// the store can be written.

enum class DatabaseLockResult { Taken, HeldByOtherInstance, CannotCreate };

// Takes the lock of the database `file` (a lock file beside it). A lock left by a process
// that is gone is taken over. The store's owner (StoreOwner) holds the lock until
// releaseDatabaseLock() or until it goes; throws when no owner lives.
DatabaseLockResult takeDatabaseLock(const QString& file);
void releaseDatabaseLock();
QString databaseLockPath(const QString& file);

// Moves "-wal" and "-shm" files of `file` that have no database beside them out of the way,
// under names that say so; the moved names. They are never applied to a new store.
QStringList moveOrphanedJournalsAside(const QString& file);

enum class Writability { Writable, FolderReadOnly, FileReadOnly };
// Whether the store at `file` and its folder (where its journal lives) can be written.
Writability databaseWritability(const QString& file);

// A database error in the user's words, naming the database file.
QString databaseErrorText(const QString& databaseMessage, const QString& file);
