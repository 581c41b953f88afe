#include "scanner/FolderListing.h"
#include "audioinfo/ReplacementFile.h"

#include <QDateTime>
#include <QHash>
#include <QStringDecoder>
#include <cerrno>
#include <cstdlib>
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

// Length of the valid UTF-8 sequence at `p`, 0 when the byte there does not start one.
int utf8SequenceAt(const unsigned char* p, std::size_t left)
{
    const unsigned char c = p[0];
    int n = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = c == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (left < std::size_t(n) || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

SkipReason reasonOf(int error)
{
    switch (error) {
    case ELOOP:
        return SkipReason::LinkLoop;
    case ENOENT:
    case ENOTDIR:
        return SkipReason::Vanished;
    case ENAMETOOLONG:
        return SkipReason::PathTooLong;
    default:
        return SkipReason::Unreadable;
    }
}

// Why the entry `name` of the folder cannot be followed: a link whose target is missing is a
// broken link, not a file that went away.
SkipReason reasonOfEntry(int dirFd, const char* name, int error)
{
    struct stat st {};
    if (error == ENOENT && fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return SkipReason::BrokenLink;
    return reasonOf(error);
}

} // namespace

bool listFolder(const QByteArray& nativePath, FolderListing& out, bool hiddenFiles, SkipReason* why)
{
    out.identity = {};
    out.files.clear();
    out.folders.clear();
    out.skipped.clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir(nativePath.constData()));
    if (!dir) {
        if (why)
            *why = reasonOf(errno);
        return false;
    }
    const int dirFd = dirfd(dir.get());
    // A regular file lies on the folder's device; its inode is in the folder's entry. Only
    // folders (a mount point has a device of its own), links and entries of unknown type are
    // asked about.
    struct stat self {};
    const bool folderKnown = fstat(dirFd, &self) == 0;
    if (folderKnown)
        out.identity = {quint64(self.st_dev), quint64(self.st_ino)};
    while (dirent* e = readdir(dir.get())) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const std::size_t length = strlen(raw);
        if (audioinfo::isReplacementName(std::string_view(raw, length)))
            continue; // a write in progress, or what a killed one left; its next write removes it
        const QByteArray native(raw, qsizetype(length));
        QString name;
        const bool validName = decodeName(raw, length, name);
        if (!validName)
            name = escapedName(native);
        struct stat st {};
        bool linked = false;
        if (e->d_type == DT_REG && folderKnown) {
            st.st_mode = S_IFREG;
            st.st_dev = self.st_dev;
            st.st_ino = e->d_ino;
        } else if (e->d_type == DT_FIFO || e->d_type == DT_CHR || e->d_type == DT_BLK || e->d_type == DT_SOCK) {
            st.st_mode = S_IFIFO; // neither file nor folder
        } else {
            // The entry itself first: whether it is a link, and the identity of a file.
            if (fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                out.skipped.push_back({name, reasonOf(errno)});
                continue;
            }
            linked = S_ISLNK(st.st_mode);
            if (linked && fstatat(dirFd, raw, &st, 0) != 0) {
                out.skipped.push_back({name, reasonOfEntry(dirFd, raw, errno)});
                continue;
            }
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            out.skipped.push_back({name, SkipReason::NotRegular});
            continue;
        }
        if (!validName) {
            out.skipped.push_back({name, SkipReason::BadName});
            continue;
        }
        if (S_ISDIR(st.st_mode))
            out.folders.push_back({name, native, quint64(st.st_dev), quint64(st.st_ino), linked});
        else
            out.files.push_back({name, native, FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}, linked});
    }
    if (!hiddenFiles)
        leaveOutHiddenFiles(out);
    return true;
}

void leaveOutHiddenFiles(FolderListing& listing)
{
    std::erase_if(listing.files, [](const FolderEntry& file) { return file.native.startsWith('.'); });
}

QString joinedPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray joinedNativePath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool decodeNativeName(const QByteArray& native, QString& name)
{
    return decodeName(native.constData(), std::size_t(native.size()), name);
}

QString escapedName(const QByteArray& native)
{
    QByteArray shown;
    const auto* p = reinterpret_cast<const unsigned char*>(native.constData());
    const std::size_t size = std::size_t(native.size());
    for (std::size_t i = 0; i < size;) {
        if (const int n = utf8SequenceAt(p + i, size - i)) {
            shown.append(native.constData() + i, n);
            i += std::size_t(n);
        } else {
            shown += "\\x" + QByteArray::number(p[i], 16).toUpper().rightJustified(2, '0');
            ++i;
        }
    }
    return QString::fromUtf8(shown);
}

bool realNativePath(const QByteArray& nativePath, QByteArray& real, SkipReason& why)
{
    if (nativePath.size() > kMaxPathBytes) {
        why = SkipReason::PathTooLong;
        return false;
    }
    std::unique_ptr<char, decltype(&free)> resolved(realpath(nativePath.constData(), nullptr), &free);
    if (!resolved) {
        why = reasonOf(errno);
        return false;
    }
    real = QByteArray(resolved.get());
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
    thread_local QHash<qint64, int> offsetOfHour; // the scan's readers ask at once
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
