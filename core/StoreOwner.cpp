#include "core/StoreOwner.h"
#include "core/Errors.h"
#include "platform/Database.h"

#include <QLockFile>

namespace {
// Only a pointer: the owner itself lives in a frame (main's, a test's).
StoreOwner*& ownerSlot()
{
    static StoreOwner* owner = nullptr;
    return owner;
}
} // namespace

StoreOwner::StoreOwner() : m_previous(ownerSlot())
{
    ownerSlot() = this;
}

StoreOwner::~StoreOwner()
{
    // The connection closes before the lock goes, so the next program finds the store at rest.
    close();
    releaseLock();
    if (ownerSlot() == this)
        ownerSlot() = m_previous;
}

void StoreOwner::adopt(std::unique_ptr<platform::DbConnection> connection)
{
    close();
    m_connection = std::move(connection);
}

void StoreOwner::close()
{
    if (m_connection)
        m_connection->close();
    m_connection.reset();
}

void StoreOwner::holdLock(std::unique_ptr<QLockFile> lock)
{
    releaseLock();
    m_lock = std::move(lock);
}

void StoreOwner::releaseLock()
{
    m_lock.reset(); // unlocks and removes the lock file
}

std::unique_ptr<platform::DbConnection> StoreOwner::release()
{
    return std::move(m_connection);
}

StoreOwner* storeOwner()
{
    return ownerSlot();
}

platform::DbConnection& Db()
{
    StoreOwner* owner = storeOwner();
    if (!owner || !owner->connection())
        throw AppError(ErrNo::Database, QStringLiteral("The database is not open."), QStringLiteral("Db"));
    return *owner->connection();
}

bool hasDb()
{
    const StoreOwner* owner = storeOwner();
    return owner && owner->connection();
}

void adoptDb(std::unique_ptr<platform::DbConnection> connection)
{
    StoreOwner* owner = storeOwner();
    if (!owner)
        throw AppError(ErrNo::Database, QStringLiteral("The program keeps no database connection."), QStringLiteral("Db"));
    owner->adopt(std::move(connection));
}

void closeDb()
{
    if (StoreOwner* owner = storeOwner())
        owner->close();
}
