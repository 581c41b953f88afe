#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "scanner/FileStore.h"
#include "scanner/frmScanLog.h"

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
        store.save(file);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
    if (G().ScanLog)
        AddToScanLog(info.StoredPath, info.Size, QString::number(audioInfo().Length));
}

void SaveFileToDatabase()
{
    // A store of its own per call: drops and imports come one file at a time, and no cached
    // id may outlive a transaction a caller rolls back.
    FileStore store(Db(), false);
    SaveFileToDatabase(store);
}
