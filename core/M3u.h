#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Extended M3U playlists: the one writer and reader of the program.
namespace m3u {

// One file of a playlist as it is written.
struct Entry {
    QString path;
    QString name;                 // file name with its extension ("Song.mp3")
    std::optional<qint64> length; // seconds; none = unknown, written as 0
};

// The bytes of a playlist: "#EXTM3U", then "#EXTINF:<seconds>,<name less its last four
// characters>" and the path per file, every line ended by CR LF, UTF-8 without a byte-order
// mark. A line break inside a name becomes a blank; a path holding one cannot be written as a
// line and is left out. `leftOut` receives the number of entries left out.
QByteArray encode(const std::vector<Entry>& entries, int* leftOut = nullptr);

struct WriteResult {
    bool ok = false;
    int leftOut = 0; // entries whose path holds a line break
    QString error;   // why the file could not be written
};
// Writes the playlist through a temporary file in the target's folder that is renamed over
// the target, so a failed or interrupted save leaves the old file (or none) and never half a list.
WriteResult write(const QString& file, const std::vector<Entry>& entries);

// The path lines of a playlist's text: CR, LF or CR LF end a line; each line UTF-8, or
// Windows-1252 where its bytes are not valid UTF-8; lines beginning with "#" and empty lines are skipped;
// a relative path is taken relative to `folder`.
QStringList parse(const QByteArray& bytes, const QString& folder);

struct ReadResult {
    bool opened = false; // false: not a readable regular file
    QStringList paths;
};
// Reads a playlist file. With `checkExists` only paths of existing regular audio files
// (mp3, ogg, wav; not hidden) are taken.
ReadResult read(const QString& file, bool checkExists);

// An existing, visible regular file (a link to one counts) with an audio extension.
bool isAudioFile(const QString& path);

// The program's temporary playlists ("Playlist", "Random", a category's name) in its private
// temporary folder, as "<name>.m3u". A name is made a safe file name: "/" and control
// characters become "_"; an empty name, "." and ".." are refused. Empty when refused or when
// there is no private temporary folder.
QString temporaryPlaylist(const QString& name);

} // namespace m3u
