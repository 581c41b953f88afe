#include "store/ConvertedRows.h"
#include "platform/Database.h"
#include "store/CategoryStore.h"
#include "store/FileStore.h"

qint64 replaceWavRowsByMp3(platform::DbConnection& db, const std::vector<qint64>& wavIds, const QString& mp3,
                           FileRecord& record)
{
    FileStore files(db, false);
    platform::Transaction tx(db);
    // A row left for the mp3's path (its file was gone) is the one the wavs join.
    qint64 target = files.fileIdOfPath(mp3);
    auto rest = wavIds.begin();
    if (target == 0)
        target = *rest++;
    if (!files.replaceFileFacts(target, record))
        throw platform::DbError(QStringLiteral("no stored file %1").arg(target), QStringLiteral("UPDATE Files"));
    for (; rest != wavIds.end(); ++rest)
        files.mergeFileInto(*rest, target, record.name);
    // The tree finds an entry's file by the name the entry carries.
    CategoryStore(db).renameEntriesOfFile(target, record.name);
    tx.commit();
    return target;
}
