/*
 * Checks proposed file names and renames files so that disk and database agree. renameAll() first
 * sorts out the moves that cannot be done, records the rest in the journal and only then lets
 * carryOut() rename each file and update its row. If the row cannot follow, the file is moved
 * back. checkBatch() changes nothing and is meant to be asked beforehand.
 */
#include "details/FileRenamer.h"
#include "platform/Database.h"
#include "platform/FileRename.h"
#include "store/FileStore.h"
#include "store/RenameJournal.h"
#include "platform/FailureLog.h"

#include <algorithm>

#include <set>

QString folderOf(const QString& path)
{
    // Without a "/" lastIndexOf() gives -1, so the folder is empty and nameOf() returns the whole
    // text.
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
    // The limit counts bytes of UTF-8, not characters: an "ä" takes two.
    if (name.toUtf8().size() > platform::maxNameBytes(folder))
        return NameProblem::TooLong;
    return NameProblem::None;
}

FileRenamer::FileRenamer(platform::DbConnection& db)
    : m_db(db), m_files(std::make_unique<FileStore>(db, false)), m_journal(std::make_unique<RenameJournal>(db))
{
}

FileRenamer::~FileRenamer() = default;

bool FileRenamer::targetTaken(qint64 fileId, const QString& newPath)
{
    if (platform::pathTaken(newPath))
        return true;
    const qint64 stored = m_files->fileIdOfPath(newPath);
    // The file's own row is no obstacle if it already holds the new path.
    return stored != 0 && stored != fileId;
}

FileRenamer::Outcome FileRenamer::rename(qint64 fileId, const QString& oldPath, const QString& newPath)
{
    Outcome outcome;
    // The callback runs before renameAll() returns, so holding outcome by reference is enough.
    renameAll({Move{fileId, oldPath, newPath}}, [&outcome](std::size_t, const Outcome& o) { outcome = o; });
    return outcome;
}

void FileRenamer::renameAll(const std::vector<Move>& moves, const std::function<void(std::size_t, const Outcome&)>& done)
{
    std::vector<Outcome> early(moves.size());
    std::vector<bool> recorded(moves.size(), false);
    std::vector<RenameJournal::Pending> records;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        if (m.oldPath == m.newPath) {
            early[i] = {Result::Unchanged, {}};
        } else if (targetTaken(m.fileId, m.newPath)) {
            // Judged before any file moves: in a batch of a to b and b to c, the first is refused
            // because b still exists.
            early[i] = {Result::TargetTaken, m.newPath};
        } else {
            records.push_back({0, m.fileId, m.oldPath, m.newPath});
            recorded[i] = true;
        }
    }
    // No file is touched before its rename is committed.
    try {
        m_journal->record(records);
    } catch (const platform::DbError& e) {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (recorded[i])
                early[i] = {Result::DatabaseFailed, e.message()};
        }
        // With every flag cleared, the loop below only reports and renames nothing.
        std::fill(recorded.begin(), recorded.end(), false);
    }
    std::size_t next = 0;
    // records holds the recorded moves alone and needs its own index: if move 0 is unchanged, move
    // 1 uses records[0]. Both lists must stay in the same order.
    for (std::size_t i = 0; i < moves.size(); ++i)
        done(i, recorded[i] ? carryOut(moves[i], records[next++].id) : early[i]);
}

void FileRenamer::forget(qint64 recordId)
{
    try {
        // A failure is logged and not passed on, so the caller still reports the outcome of the
        // rename itself.
        m_journal->drop(recordId);
    } catch (const platform::DbError& e) {
        platform::logFailure("rename record stays until the next start",
                             QString::number(recordId) + QStringLiteral(": ") + e.message());
    }
}

FileRenamer::Outcome FileRenamer::carryOut(const Move& move, qint64 recordId)
{
    const platform::RenameResult moved = platform::renameNoReplace(move.oldPath, move.newPath);
    if (!moved.ok()) {
        // The file kept its old name, so the record has nothing left to settle.
        forget(recordId);
        if (moved.status == platform::RenameStatus::TargetExists)
            return {Result::TargetTaken, move.newPath};
        return {Result::DiskFailed, moved.description()};
    }

    QString why;
    try {
        // False means that no row has this id; it is handled like a database error, and the file
        // goes back.
        if (m_journal->complete({recordId, move.fileId, move.oldPath, move.newPath}))
            return {Result::Renamed, {}};
        why = QStringLiteral("no stored file %1").arg(move.fileId);
    } catch (const platform::DbError& e) {
        why = e.message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    // The rows still name the old path: the file goes back there.
    const platform::RenameResult back = platform::renameNoReplace(move.newPath, move.oldPath);
    // The way back replaces nothing either, so it fails if something has taken the old name
    // meanwhile.
    if (back.ok())
        forget(recordId);
    else // the record stays: the next start gives the row the name the file kept
        why += QStringLiteral("\n%1: %2").arg(move.newPath, back.description());
    // The result is the same whether or not the file got its old name back; only the second line
    // of the detail tells the difference.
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
        const Target asked{folderOf(e.oldPath), e.newName};
        if (checkNewName(e.newName, asked.folder) != NameProblem::None) {
            check.invalid.push_back(asked);
            continue;
        }
        const QString target = asked.path();
        // The first entry with a target goes on to the check below; later ones count as
        // duplicates. Three entries with one target give a single duplicate, because reported lets
        // it in once.
        if (!targets.insert(target).second) {
            if (reported.insert(target).second)
                check.duplicates.push_back(asked);
            continue;
        }
        if (targetTaken(e.fileId, target))
            check.taken.push_back(asked);
    }
    return check;
}
