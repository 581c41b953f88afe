#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

struct FileRecord;
namespace platform {
class DbConnection;
}

// Gives the rows of converted wavs (`wavIds`, stored File_ids, at least one) to the mp3 made
// of them, described by `record`, in one transaction: the mp3's own row when one is left for
// its path, else the first wav's row, takes the mp3's path and facts; the other rows are merged
// into it; the tree's entries carry the mp3's name. The File_id the rows went to. Throws
// platform::DbError; nothing is changed then.
qint64 replaceWavRowsByMp3(platform::DbConnection& db, const std::vector<qint64>& wavIds, const QString& mp3,
                           FileRecord& record);
