#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One mounted volume: where it is mounted, what is mounted there and its file system.
struct MountEntry {
    QString root;      // mount point, "/" or without a trailing "/"
    QString device;    // "//server/share", "host:/export", "/dev/sda1"
    QByteArray fsType; // "cifs", "nfs4", "ext4", ...
};

// The volumes of this machine, read once and then asked many times (a scan asks per file).
class MountTable {
public:
    MountTable() = default;
    // All mounts in the order they were mounted; the volumes are those that hold files.
    explicit MountTable(std::vector<MountEntry> mounts);
    // The mounted volumes as the system lists them, and every mount with its type.
    static MountTable fromSystem();

    // The volumes: virtual file systems (proc, sysfs, ...) left out.
    const std::vector<MountEntry>& entries() const { return m_entries; }
    // True when `realPath` (no links in it) lies on a virtual file system of the kernel.
    bool isVirtual(const QString& realPath) const;
    // The volume holding `path` (longest mount point that is a whole-folder prefix); null when none.
    const MountEntry* volumeOf(const QString& path) const;
    static bool isNetwork(const MountEntry& entry);
    // "//server/share" of a cifs/smb mount, "host:/export" of an nfs mount; empty for a local volume.
    static QString networkForm(const MountEntry& entry);

private:
    std::vector<MountEntry> m_entries;
    std::vector<MountEntry> m_mounts; // every mount, in mount order
    // Mounts as /proc/self/mountinfo lists them; empty when it cannot be read.
    static std::vector<MountEntry> systemMounts();
};

// The table the drive helpers use; read from the system on first use.
const MountTable& mountTable();
// Reads the system's table again (a scan does so at its start, a drop when it arrives:
// volumes come and go).
void refreshMountTable();
// Uses `table` instead of the system's until the next refresh (tests).
void setMountTable(MountTable table);
// Where a refresh reads the table from: the system's by default (empty function), or
// `reader` (tests, to mount a volume between a scan and a drop).
void setMountTableReader(std::function<MountTable()> reader);

// The network form of a path: on a network mount the share followed by the rest of the path
// and a "/"; otherwise, with `ignoreErrors`, the path with a "/" added; without it error 5.
QString UNCPath(const QString& path, bool ignoreErrors);
// The mount points of the mounted volumes, in the order the system lists them.
QStringList LogicalDrives();
// The reverse of UNCPath: a share's network form replaced by the folder it is mounted on.
QString DrivePath(const QString& path, bool ignoreErrors);
// The mount point of the volume that holds `filePath` ("/" when none is known).
QString DriveRoot(const QString& filePath);
