/*
 * Checks the database's surroundings with plain file operations: a lock file beside it, journals
 * left beside a missing database, and trial opens for write access. Results come back as enums or
 * lists for the caller to act on; the lock alone outlasts its call, held by the StoreOwner.
 * Database messages are sorted into texts for the user by searching them for known phrases.
 */
#include "core/DatabaseGuard.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/Errors.h"
#include "core/StoreOwner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString databaseLockPath(const QString& file)
{
    return file + QStringLiteral(".lock");
}

DatabaseLockResult takeDatabaseLock(const QString& file)
{
    StoreOwner* owner = storeOwner();
    if (!owner)
        throw AppError(ErrNo::Database, QStringLiteral("The program keeps no database connection."), QStringLiteral("Db"));
    // An earlier lock goes first, since a second QLockFile on the same path would find this very
    // process as its living holder. After a failed attempt the owner therefore holds none.
    owner->releaseLock();
    auto lock = std::make_unique<QLockFile>(databaseLockPath(file));
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        owner->holdLock(std::move(lock));
        return DatabaseLockResult::Taken;
    }
    return lock->error() == QLockFile::LockFailedError ? DatabaseLockResult::HeldByOtherInstance
                                                       : DatabaseLockResult::CannotCreate;
}

void releaseDatabaseLock()
{
    if (StoreOwner* owner = storeOwner())
        owner->releaseLock();
}

QStringList moveOrphanedJournalsAside(const QString& file)
{
    QStringList moved;
    if (QFileInfo::exists(file))
        return moved;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString journal = file + QLatin1String(suffix);
        if (!QFileInfo(journal).exists() && !QFileInfo(journal).isSymLink())
            continue;
        // Kept, not deleted: it holds the last changes of the store the user moved away.
        QString target = journal + QStringLiteral(".orphaned-") + stamp;
        // rename() replaces an existing target silently, so a free name is sought first: a taken
        // one gets -2, then -3. isSymLink() catches dangling links, for which exists() is false.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = journal + QStringLiteral(".orphaned-") + stamp + QLatin1Char('-') + QString::number(n);
        // A journal that cannot be renamed stays in place and is left out of the result.
        if (::rename(QFile::encodeName(journal).constData(), QFile::encodeName(target).constData()) == 0)
            moved << target;
    }
    return moved;
}

Writability databaseWritability(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // The journal and the lock are made in the folder; a probe name shows whether that works
    // (permission bits alone do not tell it for root or a file system mounted read-only).
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.vellomar-write-test-")
                                               + QString::number(::getpid()));
    const int pfd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (pfd < 0)
        return Writability::FolderReadOnly;
    ::close(pfd);
    ::unlink(probe.constData());
    // Without O_CREAT a missing database is not created here; ENOENT counts as writable because
    // the folder probe has passed. Closing a descriptor drops this process's POSIX record locks on
    // the file, so this check belongs before the database is opened.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Writability::Writable : Writability::FileReadOnly;
    ::close(fd);
    return Writability::Writable;
}

QString databaseErrorText(const QString& databaseMessage, const QString& file)
{
    // The first matching group wins: "database or disk is full" gives DbErrorDiskFull.
    const QString m = databaseMessage.toLower();
    int text = TextId::DbErrorOther;
    if (m.contains(QLatin1String("readonly")) || m.contains(QLatin1String("read-only"))
        || m.contains(QLatin1String("read only")))
        text = TextId::DbErrorReadOnly;
    else if (m.contains(QLatin1String("disk is full")) || m.contains(QLatin1String("no space")))
        text = TextId::DbErrorDiskFull;
    else if (m.contains(QLatin1String("locked")) || m.contains(QLatin1String("busy")))
        text = TextId::DbErrorBusy;
    else if (m.contains(QLatin1String("malformed")) || m.contains(QLatin1String("not a database"))
             || m.contains(QLatin1String("corrupt")))
        text = TextId::DbErrorDamaged;
    // An unrecognized message is shown itself, as the general text alone would not tell the cause.
    if (text == TextId::DbErrorOther)
        return GetResString(text) + databaseMessage.trimmed();
    return GetResString(text) + file;
}
