#pragma once
#include <QString>
#include <QStringList>

namespace platform {
class DbConnection;
}

// Puts an mp3 made of wav files in their place in the database, before the wavs are
// deleted: the first stored wav's row becomes the mp3's row (entries, plays, artist and
// title stay; path and file facts are the mp3's), the rows of further wavs (a joined
// conversion) are merged into it. When the mp3 is stored already, every wav's row is merged
// into that row. All of it is one transaction; wavs that are not stored are left alone.
// The File_id the wavs' rows went to, 0 when none was stored. Throws AppError or
// platform::DbError; nothing is changed then.
qint64 storeConvertedFile(platform::DbConnection& db, const QStringList& wavs, const QString& mp3);
