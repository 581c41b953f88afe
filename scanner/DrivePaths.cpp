/*
 * Translates paths between the place where a share is mounted and its network name, using a table
 * of the mounted file systems. The table is read on first use and kept until it is refreshed,
 * replaced or given another reader. UNCPath looks up the volume that holds a path and swaps its
 * root for the share; DrivePath goes the other way by comparing the path with the UNCPath form of
 * each volume. Kernel file systems are left out of these lookups, but isVirtual needs them and
 * works on a separate, fuller list.
 */
#include "scanner/DrivePaths.h"
#include "core/Errors.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <optional>

namespace {

// Compared as whole names, case included.
const QByteArray kNetworkTypes[] = {"cifs", "smb3", "smbfs", "nfs", "nfs4"};

// File systems of the kernel that hold no user files (some never end, like /proc/self/task/*/cwd);
// QStorageInfo leaves most out, not all.
const QByteArray kPseudoTypes[] = {"proc",      "sysfs",    "devtmpfs",   "devpts",     "cgroup",     "cgroup2",
                                   "debugfs",   "tracefs",  "securityfs", "pstore",     "bpf",        "mqueue",
                                   "hugetlbfs", "configfs", "fusectl",    "binfmt_misc", "autofs",    "rpc_pipefs",
                                   "nsfs",      "efivarfs", "selinuxfs",  "nfsd"};

bool isPseudo(const QByteArray& type)
{
    return std::find(std::begin(kPseudoTypes), std::end(kPseudoTypes), type) != std::end(kPseudoTypes);
}

// A field of /proc/self/mountinfo: blanks and the like are written as "\040" there.
QString unescapedField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash with three characters after it is read as octal: "/my\040disk" has code 32
        // and becomes "/my disk". If the digits do not parse, the code is 0 and the backslash is
        // copied as it stands.
        const int code = field[i] == '\\' && i + 3 < field.size() ? field.mid(i + 1, 3).toInt(nullptr, 8) : 0;
        if (code > 0) {
            out += char(code);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QFile::decodeName(out);
}

// Empty until the first read. All the functions below share this one table.
std::optional<MountTable>& current()
{
    static std::optional<MountTable> table;
    return table;
}

// An empty function means that the table comes from the system.
std::function<MountTable()>& reader()
{
    static std::function<MountTable()> r;
    return r;
}

MountTable readTable()
{
    return reader() ? reader()() : MountTable::fromSystem();
}

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// True when `root` is `path` itself or one of its folders.
bool contains(const QString& root, const QString& path)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The character after the root must be a slash: "/mnt/a" contains "/mnt/a/b" but not
    // "/mnt/ab". The root "/" is handled above because it already ends in that slash.
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == QLatin1Char('/'));
}

// Marked as not returning, so UNCPath and DrivePath can end with it without a return value.
[[noreturn]] void invalidCall(const QString& source)
{
    throw AppError(ErrNo::InvalidArgument, QStringLiteral("Invalid procedure call or argument"), source);
}

} // namespace

MountTable::MountTable(std::vector<MountEntry> mounts) : m_mounts(std::move(mounts))
{
    // contains() expects roots without a trailing slash; "/" alone keeps its own.
    for (MountEntry& e : m_mounts)
        if (e.root.size() > 1 && e.root.endsWith(QLatin1Char('/')))
            e.root.chop(1);
    for (const MountEntry& e : m_mounts)
        if (!isPseudo(e.fsType))
            m_entries.push_back(e);
}

MountTable MountTable::fromSystem()
{
    std::vector<MountEntry> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QByteArray type = volume.fileSystemType();
        if (!isPseudo(type))
            volumes.push_back({volume.rootPath(), QString::fromLocal8Bit(volume.device()), type});
    }
    MountTable table(volumes);
    std::vector<MountEntry> mounts = systemMounts();
    // The full list, kernel file systems included, replaces the one isVirtual searches, while the
    // volumes stay as QStorageInfo gave them. If the list could not be read, isVirtual finds no
    // kernel file system and returns false.
    if (!mounts.empty())
        table.m_mounts = std::move(mounts);
    return table;
}

std::vector<MountEntry> MountTable::systemMounts()
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the mount point is
    // the fifth field, the type the first after the "-".
    std::vector<MountEntry> mounts;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        // Five fields must come before the "-" and a type and device after it. This also drops the
        // empty piece behind the last line break.
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        QString root = unescapedField(fields[4]);
        if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        mounts.push_back({root, unescapedField(fields[dash + 2]), fields[dash + 1]});
    }
    return mounts;
}

bool MountTable::isVirtual(const QString& realPath) const
{
    // The mount that holds the path is the one with the longest root; of two at the same
    // place, the later one covers the earlier.
    const MountEntry* holder = nullptr;
    for (const MountEntry& e : m_mounts)
        if (contains(e.root, realPath) && (!holder || e.root.size() >= holder->root.size()))
            holder = &e;
    return holder && isPseudo(holder->fsType);
}

// The longest root wins, so a path under "/mnt/music" goes to that mount and not to "/". Of two
// equal roots the first is kept, unlike in isVirtual. The result is null if no volume fits, and it
// points into this table, so it must not outlive it.
const MountEntry* MountTable::volumeOf(const QString& path) const
{
    const MountEntry* best = nullptr;
    for (const MountEntry& e : m_entries)
        if (contains(e.root, path) && (!best || e.root.size() > best->root.size()))
            best = &e;
    return best;
}

bool MountTable::isNetwork(const MountEntry& entry)
{
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), entry.fsType) != std::end(kNetworkTypes);
}

// Gives an empty string for a local volume. "//srv/music/" loses its last slash, but "srv:/" keeps
// it, as there the slash is the exported folder itself.
QString MountTable::networkForm(const MountEntry& entry)
{
    if (!isNetwork(entry))
        return {};
    QString share = entry.device;
    while (share.endsWith(QLatin1Char('/')) && !share.endsWith(QLatin1String(":/")))
        share.chop(1);
    return share;
}

// The reference is to the shared table; a later refresh or replacement changes what it refers to.
const MountTable& mountTable()
{
    if (!current())
        current() = readTable();
    return *current();
}

void refreshMountTable()
{
    current() = readTable();
}

// Dropping the table makes the next use read it through the new reader.
void setMountTableReader(std::function<MountTable()> r)
{
    reader() = std::move(r);
    current().reset();
}

void setMountTable(MountTable table)
{
    current() = std::move(table);
}

// The result ends in a slash. A path on a local volume comes back with just that slash added if
// ignoreErrors is set; otherwise AppError is thrown.
QString UNCPath(const QString& path, bool ignoreErrors)
{
    const QString amended = withSlash(path);
    if (const MountEntry* volume = mountTable().volumeOf(amended)) {
        const QString share = MountTable::networkForm(*volume);
        if (!share.isEmpty()) {
            // The rest keeps its leading "/": "/mnt/music/mp3/" on //srv/music gives "//srv/music/mp3/".
            const QString rest = volume->root == QLatin1String("/") ? amended : amended.mid(volume->root.size());
            // Avoids a double slash: share "srv:/" and rest "/mp3/" give "srv:/mp3/".
            return share.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')) ? share + rest.mid(1)
                                                                                       : share + rest;
        }
    }
    if (ignoreErrors)
        return amended;
    invalidCall(QStringLiteral("UNCPath"));
}

QStringList LogicalDrives()
{
    QStringList drives;
    for (const MountEntry& e : mountTable().entries())
        drives << e.root;
    return drives;
}

// With "//srv/music" mounted on "/mnt/music", "//SRV/music/mp3" becomes "/mnt/music/mp3/". The
// compared share ends in a slash, so "//srv/music2" does not match it. The first matching volume
// wins; with none, ignoreErrors decides between the path and AppError.
QString DrivePath(const QString& path, bool ignoreErrors)
{
    const QString amended = withSlash(path);
    for (const QString& drive : LogicalDrives()) {
        const QString share = UNCPath(drive, true);
        // A local volume is its own network form; only shares are replaced.
        if (share == withSlash(drive))
            continue;
        if (amended.startsWith(share, Qt::CaseInsensitive)) {
            const QString rest = amended.mid(share.size() - 1); // keeps the "/" after the share
            // A root of "/" adds nothing, since the rest already starts with a slash.
            return drive == QLatin1String("/") ? rest : drive + rest;
        }
    }
    if (ignoreErrors)
        return amended;
    invalidCall(QStringLiteral("DrivePath"));
}

// Falls back to "/" when no volume in the table holds the path.
QString DriveRoot(const QString& filePath)
{
    const MountEntry* volume = mountTable().volumeOf(filePath);
    return volume ? volume->root : QStringLiteral("/");
}
