#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

namespace {
// The runtime folder is per user and 0700; Qt makes one below the temporary folder when the
// session has none, and gives none when that one is not usable either.
QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The folder Qt tries last for the runtime folder.
QString fallbackRuntimeFolder()
{
    const passwd* user = ::getpwuid(::geteuid());
    const QString name = user ? QFile::decodeName(user->pw_name) : QString::number(::geteuid());
    return QDir::tempPath() + QStringLiteral("/runtime-") + name;
}
} // namespace

QString privateTempFolderPath()
{
    const QString base = runtimeFolder();
    return QDir(base.isEmpty() ? fallbackRuntimeFolder() : base).filePath(QStringLiteral("Vellomar"));
}

QString privateTempFolder()
{
    if (runtimeFolder().isEmpty())
        return {};
    const QString dir = privateTempFolderPath();
    const QByteArray native = QFile::encodeName(dir);
    const QByteArray base = QFile::encodeName(QFileInfo(dir).path());
    struct stat st {};
    // The folder above must be ours and closed to others, or someone could swap ours for a link.
    if (::lstat(base.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 022) != 0)
        return {};
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {}; // a link, or no folder
    bool usable = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    // Our own folder that others may enter is closed again rather than given up.
    if (usable && (st.st_mode & 077) != 0)
        usable = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return usable ? dir + QLatin1Char('/') : QString();
}

} // namespace platform
