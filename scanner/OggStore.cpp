#include "scanner/OggStore.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "store/Schema.h"
#include "store/OggGenre.h"
#include "scanner/DrivePaths.h"
#include "store/FileStore.h"

#include <QDateTime>
#include <QFileInfo>

bool SaveOggFileToDatabase(OggFileFacts& facts, FileStore& store)
{
    if (facts.title.isEmpty() && facts.artist.isEmpty())
        OggTagsFromFileName(facts.path, facts.artist, facts.title);
    if (facts.title.isEmpty())
        facts.title = GetResString(TextId::Unknown);
    if (facts.artist.isEmpty())
        facts.artist = GetResString(TextId::Unknown);

    const QFileInfo info(facts.path);
    if (!info.exists())
        return false;
    facts.drive = UNCPath(DriveRoot(facts.path), true);
    const QDateTime modified = info.lastModified();
    if (modified.isValid() && modified.date().year() >= 1 && modified.date().year() <= 9999) {
        facts.date = modified.toString(kDbDateFormat);
    } else {
        // A date the store cannot keep (a clock set to the year 10000) is left out for this file.
        facts.unreadable << QStringLiteral("DateLastModified: ") + modified.toString(kDbDateFormat);
        facts.date = QStringLiteral("1900-01-01 00:00:00");
    }
    // A size the tool printed in a form that is no number: the file's own size stands in.
    if (facts.size.isEmpty())
        facts.size = QString::number(info.size());

    FileRecord record;
    record.title = facts.title;
    record.interpret = facts.artist;
    record.album = facts.album.isEmpty() ? GetResString(TextId::NoAlbum) : facts.album;
    record.quality = facts.bitrate;
    record.genre = QString::number(oggGenreNumber(facts.genre));
    record.name = facts.name;
    record.storedPath = facts.path;
    record.size = facts.size;
    record.fileDate = facts.date;
    record.drive = facts.drive;
    record.length = facts.length.toLongLong();
    store.save(record);

    facts.album = record.album;
    facts.drive = record.drive;
    return true;
}
