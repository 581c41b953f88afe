#include "details/ConvertedFiles.h"
#include "store/CategoryStore.h"
#include "platform/Database.h"
#include "scanner/Drops.h"
#include "store/FileStore.h"

#include <algorithm>
#include <vector>

qint64 storeConvertedFile(platform::DbConnection& db, const QStringList& wavs, const QString& mp3)
{
    FileStore files(db, false);
    std::vector<qint64> wavIds;
    for (const QString& wav : wavs) {
        const qint64 id = files.fileIdOfPath(wav);
        if (id != 0 && std::find(wavIds.begin(), wavIds.end(), id) == wavIds.end())
            wavIds.push_back(id);
    }
    if (wavIds.empty())
        return 0;
    // Read before the transaction: reading may take a while on a slow disk.
    FileRecord record = readFileRecord(mp3);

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
