#include "scanner/DrivePaths.h"
#include "core/Errors.h"

#include <QStorageInfo>
#include <algorithm>
#include <optional>

namespace {

const QByteArray kNetworkTypes[] = {"cifs", "smb3", "smbfs", "nfs", "nfs4"};

// File systems that hold no user files; QStorageInfo leaves most out, not all.
const QByteArray kPseudoTypes[] = {"proc",   "sysfs",      "devpts",  "cgroup",    "cgroup2",     "debugfs",
                                   "tracefs", "securityfs", "pstore",  "bpf",       "mqueue",      "hugetlbfs",
                                   "configfs", "fusectl",   "binfmt_misc", "autofs", "rpc_pipefs", "nsfs"};

std::optional<MountTable>& current()
{
    static std::optional<MountTable> table;
    return table;
}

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
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == QLatin1Char('/'));
}

[[noreturn]] void invalidCall(const QString& source)
{
    throw AppError(ErrNo::InvalidArgument, QStringLiteral("Invalid procedure call or argument"), source);
}

} // namespace

MountTable::MountTable(std::vector<MountEntry> entries) : m_entries(std::move(entries))
{
    for (MountEntry& e : m_entries)
        if (e.root.size() > 1 && e.root.endsWith(QLatin1Char('/')))
            e.root.chop(1);
}

MountTable MountTable::fromSystem()
{
    std::vector<MountEntry> entries;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QByteArray type = volume.fileSystemType();
        if (std::find(std::begin(kPseudoTypes), std::end(kPseudoTypes), type) != std::end(kPseudoTypes))
            continue;
        entries.push_back({volume.rootPath(), QString::fromLocal8Bit(volume.device()), type});
    }
    return MountTable(std::move(entries));
}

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

QString MountTable::networkForm(const MountEntry& entry)
{
    if (!isNetwork(entry))
        return {};
    QString share = entry.device;
    while (share.endsWith(QLatin1Char('/')) && !share.endsWith(QLatin1String(":/")))
        share.chop(1);
    return share;
}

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

void setMountTableReader(std::function<MountTable()> r)
{
    reader() = std::move(r);
    current().reset();
}

void setMountTable(MountTable table)
{
    current() = std::move(table);
}

QString UNCPath(const QString& path, bool ignoreErrors)
{
    const QString amended = withSlash(path);
    if (const MountEntry* volume = mountTable().volumeOf(amended)) {
        const QString share = MountTable::networkForm(*volume);
        if (!share.isEmpty()) {
            // The rest keeps its leading "/": "/mnt/music/mp3/" on //srv/music gives "//srv/music/mp3/".
            const QString rest = volume->root == QLatin1String("/") ? amended : amended.mid(volume->root.size());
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
            return drive == QLatin1String("/") ? rest : drive + rest;
        }
    }
    if (ignoreErrors)
        return amended;
    invalidCall(QStringLiteral("DrivePath"));
}

QString DriveRoot(const QString& filePath)
{
    const MountEntry* volume = mountTable().volumeOf(filePath);
    return volume ? volume->root : QStringLiteral("/");
}
