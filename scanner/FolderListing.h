#pragma once
#include "core/TextIds.h"
#include <QByteArray>
#include <QString>
#include <vector>

// Why an entry of a folder is left out of a scan; the values are the texts that say so.
enum class SkipReason {
    Unreadable = TextId::SkipUnreadable,
    NotRegular = TextId::SkipNotRegular,
    LinkLoop = TextId::SkipLinkLoop,
    BadName = TextId::SkipBadName,
    Vanished = TextId::SkipVanished,
    TimedOut = TextId::ToolTimedOut, // the ogg tools
    SeenBefore = TextId::SeenBefore, // a folder walked already under another path
};

struct FolderEntry {
    QString name;
    QByteArray native; // the name's bytes as the file system has them
};

struct SubFolder {
    QString name;
    QByteArray native;
    quint64 device = 0;
    quint64 inode = 0;
};

struct SkippedEntry {
    QString name;
    SkipReason reason;
};

// One folder's regular files and sub-folders, in the order the file system lists them.
// Links are followed; FIFOs, devices, sockets, dangling links and names that are not
// UTF-8 (no path of ours could open them) are reported instead.
struct FolderListing {
    std::vector<FolderEntry> files;
    std::vector<SubFolder> folders;
    std::vector<SkippedEntry> skipped;
};

// Lists the folder at `nativePath`; false when it cannot be opened. Names beginning with
// "." are left out of the files unless `hiddenFiles`; temporary files of a tag write
// (a write running, or what a killed one left) always.
bool listFolder(const QByteArray& nativePath, FolderListing& out, bool hiddenFiles);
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
