#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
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

QString privateTempFolderPath()
{
    // The runtime folder is per user and 0700; Qt makes one below /tmp when the session has none.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Vellomar"));
}

QString privateTempFolder()
{
    const QString dir = privateTempFolderPath();
    if (dir.isEmpty())
        return {};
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
