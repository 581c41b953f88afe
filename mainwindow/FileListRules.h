#pragma once
#include <QCollator>
#include <QString>
#include <vector>

// The per-record rules of the file list and the texts of its status panels.
namespace filelist {

// First-letter filter: "All", "A" to "Z" or "other". The first character is taken in
// Windows-1252: "other" is anything outside A-Z and a-z (digits, umlauts, ...); a letter
// matches either case, and "A", "O", "U" also take a capital "Ä", "Ö", "Ü".
bool letterPasses(const QString& name, const QString& letterFilter);

// File-type view options; an extension other than mp3, wav and ogg always passes.
bool viewPasses(const QString& extension, bool mp3, bool wav, bool ogg);

// The megabyte total of the "Filecount" panel: two decimals at most, a point, no
// trailing zeros and no zero before the point ("1234.5", ".25", "0").
QString megabyteTotalText(double megabytes);

// The status panels' texts, made from the counts (a count of one takes the singular);
// the fill and the caption refresh both write them through these.
QString fileCountPanel(qint64 files, double megabytes);
QString interpretsPanel(const QString& count);
QString titlesPanel(const QString& count);
QString albumsPanel(const QString& count);

// The collation the list's names sort by: the user's, or German when the locale is
// the plain "C" one (which would put "Ä" after "Z").
QCollator listCollator();

// Ranks for names such that rank order is collation order (equal names share a rank).
// `names` holds distinct entries; the result is parallel to it.
std::vector<int> collationRanks(const std::vector<QString>& names);

} // namespace filelist
