/*
 * Finds the stored rows of the converted wavs, reads the mp3's facts from disk and hands both to
 * one replacement in the database.
 */
#include "details/ConvertedFiles.h"
#include "scanner/Drops.h"
#include "store/ConvertedRows.h"
#include "store/FileStore.h"

#include <algorithm>
#include <vector>

qint64 storeConvertedFile(platform::DbConnection& db, const QStringList& wavs, const QString& mp3)
{
    FileStore files(db, false);
    std::vector<qint64> wavIds;
    for (const QString& wav : wavs) {
        const qint64 id = files.fileIdOfPath(wav);
        // The ids keep the order of the wavs, and a wav listed twice counts once.
        if (id != 0 && std::find(wavIds.begin(), wavIds.end(), id) == wavIds.end())
            wavIds.push_back(id);
    }
    if (wavIds.empty())
        return 0;
    // Read before the transaction: reading may take a while on a slow disk.
    FileRecord record = readFileRecord(mp3);
    return replaceWavRowsByMp3(db, wavIds, mp3, record);
}
