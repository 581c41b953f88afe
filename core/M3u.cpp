/*
 * Turns playlist entries into M3U bytes and back into path lists, and names the temporary
 * playlists. Saving runs through encode before a byte reaches the disk, while read hands the
 * file's bytes to parse and may then filter the paths through isAudioFile. The functions keep no
 * state between calls; problems show in the returned values.
 */
#include "core/M3u.h"

#include "core/TextLines.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace m3u {

namespace {
bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// stat follows links, so a link counts as what it points to, and a dangling one fails here.
bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

QByteArray encode(const std::vector<Entry>& entries, int* leftOut)
{
    int skipped = 0;
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * 96 + 9);
    out += "#EXTM3U\r\n";
    for (const Entry& e : entries) {
        if (holdsLineBreak(e.path) || e.path.isEmpty()) {
            ++skipped;
            continue;
        }
        // Cuts the extension: "Song.mp3" has 8 characters and keeps 4, "Song". For a name under
        // four characters the count is held at 0, since left() with a negative count returns the
        // whole text.
        QString title = e.name.left(std::max<qsizetype>(0, e.name.size() - 4));
        // The pair goes first, so a CR LF becomes one blank instead of two.
        title.replace(QLatin1String("\r\n"), QLatin1String(" "));
        title.replace(QLatin1Char('\r'), QLatin1Char(' '));
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += "#EXTINF:";
        out += QByteArray::number(e.length.value_or(0));
        out += ',';
        out += title.toUtf8();
        out += "\r\n";
        out += e.path.toUtf8();
        out += "\r\n";
    }
    if (leftOut)
        *leftOut = skipped;
    return out;
}

WriteResult write(const QString& file, const std::vector<Entry>& entries)
{
    WriteResult r;
    const QByteArray bytes = encode(entries, &r.leftOut);
    r.ok = platform::writeFileReplacing(file, bytes, platform::LinkAtTarget::ReplaceLink, &r.error);
    return r;
}

QStringList parse(const QByteArray& bytes, const QString& folder)
{
    const QDir base(folder);
    QStringList paths;
    // With the folder "/music", the line "a/../b.mp3" becomes "/music/b.mp3"; an absolute line is
    // kept as written.
    for (const QString& line : splitTextLines(bytes))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            paths << (QDir::isAbsolutePath(line) ? line : QDir::cleanPath(base.absoluteFilePath(line)));
    return paths;
}

bool isAudioFile(const QString& path)
{
    if (path.isEmpty() || !isRegularFile(path))
        return false;
    const QFileInfo info(path);
    if (info.fileName().startsWith(QLatin1Char('.')))
        return false;
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("mp3") || suffix == QLatin1String("ogg") || suffix == QLatin1String("wav");
}

ReadResult read(const QString& file, bool checkExists)
{
    ReadResult r;
    // Only a regular file is opened: a FIFO or a device would block or never end.
    if (!isRegularFile(file))
        return r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    // Set before parsing, so an empty playlist is still told apart from one that could not be
    // opened.
    r.opened = true;
    const QStringList lines = parse(f.readAll(), QFileInfo(file).absolutePath());
    for (const QString& path : lines)
        if (!checkExists || isAudioFile(path))
            r.paths << path;
    return r;
}

QString temporaryPlaylist(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    QString safe = name;
    for (QChar& c : safe)
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    const QString folder = platform::privateTempFolder();
    if (folder.isEmpty())
        return {};
    // The name is joined without a separator, so the folder has to end in "/".
    return folder + safe + QStringLiteral(".m3u");
}

} // namespace m3u
