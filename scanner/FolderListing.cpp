#include "scanner/FolderListing.h"
#include "audioinfo/ReplacementFile.h"

#include <QDateTime>
#include <QHash>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool decodeName(const char* bytes, std::size_t length, QString& name)
{
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        name = QString::fromLatin1(bytes, qsizetype(length));
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    name = utf8(QByteArrayView(bytes, qsizetype(length)));
    return !utf8.hasError();
}

SkipReason reasonOf(int error)
{
    switch (error) {
    case ELOOP:
        return SkipReason::LinkLoop;
    case ENOENT:
    case ENOTDIR:
        return SkipReason::Vanished;
    default:
        return SkipReason::Unreadable;
    }
}

} // namespace

bool listFolder(const QByteArray& nativePath, FolderListing& out, bool hiddenFiles)
{
    out.files.clear();
    out.folders.clear();
    out.skipped.clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir(nativePath.constData()));
    if (!dir)
        return false;
    const int dirFd = dirfd(dir.get());
    while (dirent* e = readdir(dir.get())) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const std::size_t length = strlen(raw);
        if (audioinfo::isReplacementName(std::string_view(raw, length)))
            continue; // a write in progress, or what a killed one left; its next write removes it
        QString name;
        const bool validName = decodeName(raw, length, name);
        unsigned char type = e->d_type;
        struct stat st {};
        bool haveStat = false;
        if (type == DT_LNK || type == DT_UNKNOWN || type == DT_DIR) {
            if (fstatat(dirFd, raw, &st, 0) != 0) {
                out.skipped.push_back({name, reasonOf(errno)});
                continue;
            }
            haveStat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type != DT_REG && type != DT_DIR) {
            out.skipped.push_back({name, SkipReason::NotRegular});
            continue;
        }
        if (!validName) {
            out.skipped.push_back({name, SkipReason::BadName});
            continue;
        }
        if (type == DT_DIR) {
            SubFolder f{name, QByteArray(raw, qsizetype(length)), 0, 0};
            if (haveStat) {
                f.device = quint64(st.st_dev);
                f.inode = quint64(st.st_ino);
            }
            out.folders.push_back(std::move(f));
        } else if (hiddenFiles || raw[0] != '.') {
            out.files.push_back({name, QByteArray(raw, qsizetype(length))});
        }
    }
    return true;
}

bool folderIdentity(const QByteArray& nativePath, quint64& device, quint64& inode)
{
    struct stat st {};
    if (stat(nativePath.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = quint64(st.st_dev);
    inode = quint64(st.st_ino);
    return true;
}

bool fileFacts(const QByteArray& nativePath, FileFacts& facts, SkipReason& why)
{
    struct statx sx {};
    if (statx(AT_FDCWD, nativePath.constData(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_TYPE, &sx) != 0) {
        why = reasonOf(errno);
        return false;
    }
    if (!S_ISREG(sx.stx_mode)) {
        why = SkipReason::NotRegular;
        return false;
    }
    if (access(nativePath.constData(), R_OK) != 0) {
        why = reasonOf(errno);
        return false;
    }
    facts.size = qint64(sx.stx_size);
    facts.modifiedMs = qint64(sx.stx_mtime.tv_sec) * 1000 + sx.stx_mtime.tv_nsec / 1000000;
    facts.birthMs = (sx.stx_mask & STATX_BTIME) ? qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1000000
                                                 : -1;
    return true;
}

QString creationDateText(const FileFacts& facts)
{
    const qint64 ms = facts.birthMs >= 0 ? facts.birthMs : facts.modifiedMs;
    if (ms < 0)
        return QStringLiteral("1900-01-01 00:00:00");
    // Asking the C library for local time re-reads the zone for every file; the offset of an
    // hour is the same for all its files (zones change their offset on whole hours).
    static QHash<qint64, int> offsetOfHour;
    const qint64 hour = ms / 3600000;
    auto it = offsetOfHour.constFind(hour);
    if (it == offsetOfHour.constEnd()) {
        if (offsetOfHour.size() > 4096)
            offsetOfHour.clear();
        it = offsetOfHour.insert(hour, QDateTime::fromMSecsSinceEpoch(hour * 3600000).offsetFromUtc());
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms + qint64(it.value()) * 1000, Qt::UTC);
    // A clock set to the year 10000 (or before year 1) gives a date the store cannot keep.
    if (local.date().year() < 1 || local.date().year() > 9999)
        return QStringLiteral("1900-01-01 00:00:00");
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
