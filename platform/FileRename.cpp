/*
 * Renames files by one system call, or by link and unlink as the second way, and sorts errno into
 * a RenameStatus. The two small queries below it answer questions about names without changing
 * anything.
 */
#include "platform/FileRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString RenameResult::description() const
{
    if (ok())
        return {};
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {
RenameResult failed(int error)
{
    RenameResult r;
    r.error = error;
    r.status = error == EEXIST ? RenameStatus::TargetExists
        : error == ENOENT      ? RenameStatus::SourceMissing
                               : RenameStatus::Failed;
    return r;
}
} // namespace

RenameResult renameNoReplace(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {RenameStatus::Renamed, 0};
    // Kept at once, since later calls may overwrite errno.
    const int err = errno;
    // Some file systems (older network mounts) know no flags on rename: a hard link
    // fails the same way when the target exists.
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return failed(err);
    if (::link(from.constData(), to.constData()) != 0)
        return failed(errno);
    // Both names now lead to the same file. If the old one cannot go, the new one is taken back,
    // and the error reported is that of the first unlink.
    if (::unlink(from.constData()) != 0) {
        const int unlinkErr = errno;
        ::unlink(to.constData());
        return failed(unlinkErr);
    }
    return {RenameStatus::Renamed, 0};
}

int maxNameBytes(const QString& folder)
{
    const long n = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 for an error and for no limit alike.
    return n > 0 ? int(n) : 255;
}

bool pathTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace platform
