/*
 * Looks a genre name up in the Genres table by its folded key; the number returned is the matching
 * row's Genre_id.
 */
#include "store/OggGenre.h"
#include "core/Globals.h"
#include "platform/Database.h"

int oggGenreNumber(const QString& genreName)
{
    const QString name = genreName.trimmed();
    if (name.isEmpty())
        return 255;
    const platform::RecordSet rs = Db().query(QStringLiteral("Select Genre_id from Genres where GenreKey = ?"),
                                              {platform::foldKey(name)});
    return rs.empty() ? 255 : rs.value(0, 0).toInt();
}
