#pragma once
#include <memory>

class QLockFile;

namespace platform {
class DbConnection;
}

// Owns the program's database connection, and the lock that keeps a second program off it, for
// as long as it lives: main() makes one right after the application (a test's main too), so
// neither lives in static storage. While it lives it is the one Db() reaches; the one made
// before comes back when it goes.
class StoreOwner {
public:
    StoreOwner();
    ~StoreOwner();
    StoreOwner(const StoreOwner&) = delete;
    StoreOwner& operator=(const StoreOwner&) = delete;

    // Takes `connection` (open) as the program's; the one held before is closed.
    void adopt(std::unique_ptr<platform::DbConnection> connection);
    // Closes the connection and lets it go; Db() throws until another is adopted.
    void close();
    // Hands the connection over as it is (nullptr when there is none).
    std::unique_ptr<platform::DbConnection> release();
    platform::DbConnection* connection() const { return m_connection.get(); }

    // Holds `lock` (taken) until releaseLock() or the owner goes; a lock held before is released.
    void holdLock(std::unique_ptr<QLockFile> lock);
    void releaseLock();

private:
    std::unique_ptr<platform::DbConnection> m_connection;
    std::unique_ptr<QLockFile> m_lock;
    StoreOwner* m_previous;
};

// The owner in place; nullptr when none lives.
StoreOwner* storeOwner();
// The owner's connection; throws when no owner lives or it holds none.
platform::DbConnection& Db();
// Whether a connection is open for Db().
bool hasDb();
// `connection` becomes the program's (the owner in place takes it); throws when no owner lives.
void adoptDb(std::unique_ptr<platform::DbConnection> connection);
// Closes the program's connection, if any.
void closeDb();
