#pragma once
#include "core/TextIds.h"
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Why an entry of a folder is left out of a scan; the values are the texts that say so.
enum class SkipReason {
    Unreadable = TextId::SkipUnreadable,
    NotRegular = TextId::SkipNotRegular,
    LinkLoop = TextId::SkipLinkLoop,
    BadName = TextId::SkipBadName,
    Vanished = TextId::SkipVanished,
    BrokenLink = TextId::SkipBrokenLink,
    PathTooLong = TextId::SkipPathTooLong,
    VirtualFileSystem = TextId::SkipVirtualFileSystem, // /proc, /sys and the like hold no files of the user
    TimedOut = TextId::ToolTimedOut, // the ogg tools
    SeenBefore = TextId::SeenBefore, // a folder walked already under another path
};

// Device and inode: one file or folder, whatever the path it is reached by.
using FileIdentity = std::pair<quint64, quint64>;

struct FolderEntry {
    QString name;
    QByteArray native; // the name's bytes as the file system has them
    FileIdentity identity;
    bool linked = false; // a symbolic link (to a regular file)
};

struct SubFolder {
    QString name;
    QByteArray native;
    quint64 device = 0;
    quint64 inode = 0;
    bool linked = false;
};

struct SkippedEntry {
    QString name;
    SkipReason reason;
};

// One folder's regular files and sub-folders, in the order the file system lists them.
// Links are followed; FIFOs, devices, sockets, dangling links and names that are not
// UTF-8 (no path of ours could open them) are reported instead, a name that is not UTF-8
// shown by escapedName().
struct FolderListing {
    FileIdentity identity; // of the folder listed; {} when it could not be read
    std::vector<FolderEntry> files;
    std::vector<SubFolder> folders;
    std::vector<SkippedEntry> skipped;
};

// Lists the folder at `nativePath`; false (with the reason) when it cannot be opened. Names beginning with
// "." are left out of the files unless `hiddenFiles`; temporary files of a tag write
// (a write running, or what a killed one left) always.
bool listFolder(const QByteArray& nativePath, FolderListing& out, bool hiddenFiles, SkipReason* why = nullptr);
// Takes the files whose names begin with "." out of a listing made with hidden files.
void leaveOutHiddenFiles(FolderListing& listing);
// `name` in `folder`, as text and as the file system's bytes.
QString joinedPath(const QString& folder, const QString& name);
QByteArray joinedNativePath(const QByteArray& folder, const QByteArray& name);
// The longest path the system opens, in bytes.
inline constexpr qsizetype kMaxPathBytes = 4095;
// `native` as text; false when it is not valid UTF-8.
bool decodeNativeName(const QByteArray& native, QString& name);
// `native` as text with every byte that is not part of valid UTF-8 written as "\xFF".
QString escapedName(const QByteArray& native);
// The path with every link and "." or ".." resolved; false (with the reason) when it cannot be.
bool realNativePath(const QByteArray& nativePath, QByteArray& real, SkipReason& why);
// Device and inode of a folder (links followed); false when it cannot be read.
bool folderIdentity(const QByteArray& nativePath, quint64& device, quint64& inode);

// Size and dates of one file, read without following a second path lookup.
struct FileFacts {
    qint64 size = 0;
    qint64 birthMs = -1;    // creation time, ms since the epoch; -1 when the file system keeps none
    qint64 modifiedMs = -1; // last modification
};
// False (with the reason) when the file is gone or cannot be read.
bool fileFacts(const QByteArray& nativePath, FileFacts& facts, SkipReason& why);

// The file's creation date as the database keeps dates ("yyyy-MM-dd HH:mm:ss", local time): the
// modification date where the file system keeps no birth time, 1 January 1900 when it has neither
// or its date lies outside the years 1 to 9999.
QString creationDateText(const FileFacts& facts);
