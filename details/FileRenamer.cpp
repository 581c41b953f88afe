#include "details/FileRenamer.h"
#include "categories/CategoryStore.h"
#include "platform/Database.h"
#include "platform/FileRename.h"
#include "scanner/FileStore.h"

#include <set>

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

NameProblem checkNewName(const QString& name, const QString& folder)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return NameProblem::Incomplete;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return NameProblem::BadCharacters;
    }
    if (name.toUtf8().size() > platform::maxNameBytes(folder))
        return NameProblem::TooLong;
    return NameProblem::None;
}

FileRenamer::FileRenamer(platform::DbConnection& db)
    : m_db(db), m_files(std::make_unique<FileStore>(db, false)), m_categories(std::make_unique<CategoryStore>(db))
{
}

FileRenamer::~FileRenamer() = default;

bool FileRenamer::targetTaken(qint64 fileId, const QString& newPath)
{
    if (platform::pathTaken(newPath))
        return true;
    const qint64 stored = m_files->fileIdOfPath(newPath);
    return stored != 0 && stored != fileId;
}

FileRenamer::Outcome FileRenamer::rename(qint64 fileId, const QString& oldPath, const QString& newPath)
{
    if (oldPath == newPath)
        return {Result::Unchanged, {}};
    if (targetTaken(fileId, newPath))
        return {Result::TargetTaken, newPath};
    const platform::RenameResult moved = platform::renameNoReplace(oldPath, newPath);
    if (moved.status == platform::RenameStatus::TargetExists)
        return {Result::TargetTaken, newPath};
    if (!moved.ok())
        return {Result::DiskFailed, moved.description()};

    const QString newName = nameOf(newPath);
    QString why;
    try {
        platform::Transaction tx(m_db);
        if (!m_files->renameFile(fileId, newPath, newName))
            throw platform::DbError(QStringLiteral("no stored file %1").arg(fileId), QStringLiteral("UPDATE Files"));
        m_categories->renameEntriesOfFile(fileId, newName);
        tx.commit();
        return {Result::Renamed, {}};
    } catch (const platform::DbError& e) {
        why = e.message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    // The rows still name the old path: the file goes back there.
    const platform::RenameResult back = platform::renameNoReplace(newPath, oldPath);
    if (!back.ok())
        why += QStringLiteral("\n%1: %2").arg(newPath, back.description());
    return {Result::DatabaseFailed, why};
}

FileRenamer::BatchCheck FileRenamer::checkBatch(const std::vector<Entry>& entries)
{
    BatchCheck check;
    std::set<QString> targets;
    std::set<QString> reported;
    for (const Entry& e : entries) {
        if (!e.changed())
            continue;
        if (checkNewName(e.newName, folderOf(e.oldPath)) != NameProblem::None) {
            check.invalid << e.newName;
            continue;
        }
        const QString target = e.newPath();
        if (!targets.insert(target).second) {
            if (reported.insert(target).second)
                check.duplicates << e.newName;
            continue;
        }
        if (targetTaken(e.fileId, target))
            check.taken << e.newName;
    }
    return check;
}
