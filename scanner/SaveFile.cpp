/*
 * Builds a store record from a file's tags and disk facts, and saves such records, logging each
 * when the scan log is on.
 */
#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "store/FileStore.h"
#include "scanner/Drops.h"
#include "scanner/frmScanLog.h"

FileRecord fileRecordOf(const FileInfo& read, const QString& name, const QString& storedPath, qint64 size,
                        const QString& fileDate, const QString& drive)
{
    // Filled by position: swapping two of the strings would still compile.
    return FileRecord{read.Title, read.Interpret, read.Album,  read.Quality, read.Genre,
                      name,       storedPath,     QString::number(size), fileDate, drive,
                      read.AudioInfo.Length};
}

qint64 storeFileRecord(FileStore& store, FileRecord& file, ScanState& scan)
{
    // Saved before logging, so a save that throws leaves no log line.
    const qint64 fileId = store.save(file);
    if (G().ScanLog)
        AddToScanLog(scan, file.storedPath, file.size, QString::number(file.length));
    return fileId;
}
