#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "store/FileStore.h"
#include "scanner/frmScanLog.h"

FileRecord fileRecordOf(const FileInfo& read, const QString& name, const QString& storedPath, qint64 size,
                        const QString& fileDate, const QString& drive)
{
    return FileRecord{read.Title, read.Interpret, read.Album,  read.Quality, read.Genre,
                      name,       storedPath,     QString::number(size), fileDate, drive,
                      read.AudioInfo.Length};
}

qint64 storeFileRecord(FileStore& store, FileRecord& file)
{
    const qint64 fileId = store.save(file);
    if (G().ScanLog)
        AddToScanLog(file.storedPath, file.size, QString::number(file.length));
    return fileId;
}

void SaveFileToDatabase(FileStore& store)
{
    CurrentFileInfoRecord& info = currentFileInfo();
    FileRecord file{info.Title, info.Interpret, info.Album, info.Quality,  info.Genre,          info.Name,
                    info.StoredPath, info.Size, info.FileDate, info.Drive, audioInfo().Length};
    // The caller sees the placeholders the store put in, also when the store fails.
    auto giveBack = [&] {
        info.Title = file.title;
        info.Interpret = file.interpret;
        info.Album = file.album;
        info.Quality = file.quality;
        info.Drive = file.drive;
    };
    try {
        storeFileRecord(store, file);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

void SaveFileToDatabase()
{
    // A store of its own per call: drops and imports come one file at a time, and no cached
    // id may outlive a transaction a caller rolls back.
    FileStore store(Db(), false);
    SaveFileToDatabase(store);
}
