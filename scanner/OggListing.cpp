/*
 * Turns the text output of the ogg tools into OggFileFacts, with no state kept between calls.
 * parseOggListing cuts a listing of several files into one block per file, runs applyListingLine
 * on the lines outside the comments and merges what each line yielded. Tags take a separate route:
 * applyComments splits an escaped comment listing and applyCommentLine fills the matching fields
 * through unescapeComment. Both routes write to different fields of the same struct, so a caller
 * can add the tags to facts that parseOggListing returned.
 */
#include "scanner/OggListing.h"
#include "audioinfo/modMp3Info.h"

#include <cmath>

namespace {
// The rest of `line` after a keyword found at `index`, skipping the keyword and `skip` more characters.
QString restAfter(const QString& line, qsizetype index, qsizetype keywordLength, qsizetype skip = 1)
{
    return line.mid(index + keywordLength + skip);
}

qsizetype find(const QString& line, QLatin1String keyword)
{
    return line.indexOf(keyword, 0, Qt::CaseInsensitive);
}

// Digits with an optional point, read up to the first other character.
double leadingDecimal(const QString& text)
{
    QString number;
    bool point = false;
    for (const QChar c : text.trimmed()) {
        if (c.isDigit() && c.unicode() < 128)
            number += c;
        else if (c == QLatin1Char('.') && !point) {
            // A second point ends the number: "9.3.5" gives 9.3.
            point = true;
            number += c;
        } else
            break;
    }
    // Text without a leading number counts as 0, so "3m:s" still yields a length of 180.
    return number.isEmpty() || number == QLatin1String(".") ? 0.0 : number.toDouble();
}

bool isLineStart(const QString& text, qsizetype index)
{
    return index == 0 || text.at(index - 1) == QLatin1Char('\n');
}
} // namespace

// The result is whole seconds as text. "3m:59.6s" gives 3 minutes and 59.6, rounded to 60, so 3 *
// 60 + 60 = "240"; the carry into the next minute needs no special case.
QString lengthFromListing(const QString& text)
{
    const qsizetype m = text.indexOf(QLatin1Char('m'), 0, Qt::CaseInsensitive);
    if (m < 0)
        return {};
    bool ok = false;
    const qint64 minutes = text.left(m).trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    double seconds = 0.0;
    // Without a colon the seconds stay 0, so "3m" gives "180".
    if (colon >= 0) {
        const QString rest = text.mid(colon + 1);
        // Drops the closing "s" of "09.345s"; leadingDecimal would stop at any other unit text
        // left over.
        seconds = leadingDecimal(rest.left(rest.size() - 1));
    }
    // Halves go to the even neighbour: 8.5 s gives 8, 9.5 s gives 10.
    const qint64 wholeSeconds = static_cast<qint64>(std::nearbyint(seconds));
    return QString::number(minutes * 60 + wholeSeconds);
}

void applyListingLine(const QString& line, OggFileFacts& facts)
{
    static const QLatin1String kBitrate("Nominal bitrate:");
    static const QLatin1String kSize("Total data length:");
    static const QLatin1String kLength("Playback length:");

    if (const qsizetype i = find(line, kBitrate); i >= 0) {
        const QString rest = restAfter(line, i, kBitrate.size());
        const qsizetype point = rest.indexOf(QLatin1Char('.'));
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        qsizetype end = -1;
        // With both separators present the nearer one ends the whole part. With one missing (-1),
        // max picks the other, and with both missing it stays -1 and the bitrate is left empty.
        if (point >= 0 && comma >= 0)
            end = std::min(point, comma);
        else
            end = std::max(point, comma);
        facts.bitrate = end >= 0 ? rest.left(end).trimmed() : QString();
        // Starts true so that an empty bitrate is not reported as unreadable; only text that is
        // there and is no number is.
        bool ok = true;
        if (!facts.bitrate.isEmpty())
            facts.bitrate.toLongLong(&ok);
        if (!ok) {
            facts.unreadable << line.trimmed();
            facts.bitrate.clear();
        }
    }
    if (const qsizetype i = find(line, kSize); i >= 0) {
        // Set before the value is parsed: a malformed size still counts as seen, so described()
        // does not fail because of it.
        facts.sawSize = true;
        const QString rest = restAfter(line, i, kSize.size());
        const qsizetype bytes = rest.indexOf(QLatin1String("bytes"), 0, Qt::CaseInsensitive);
        // The extra character removed is the space before the unit: in "12345 bytes" the unit
        // starts at 6, and left(5) is "12345".
        facts.size = bytes > 0 ? rest.left(bytes - 1).trimmed() : QString();
        bool ok = false;
        facts.size.toLongLong(&ok);
        if (!ok) {
            facts.unreadable << line.trimmed();
            facts.size.clear();
        }
    }
    if (const qsizetype i = find(line, kLength); i >= 0) {
        facts.sawLength = true;
        facts.length = lengthFromListing(restAfter(line, i, kLength.size()));
        if (facts.length.isEmpty())
            facts.unreadable << line.trimmed();
    }
}

// Works in a single pass, so an escaped backslash followed by "n" becomes a backslash and an "n",
// not a line break. Unknown escapes keep their backslash.
QString unescapeComment(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is copied as it is, which also
        // keeps the read of the next character in range.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else if (next != QLatin1Char('0')) // a NUL has no place in a stored text
            out += c, out += next;
    }
    return out;
}

void applyCommentLine(const QString& line, OggFileFacts& facts)
{
    static const QLatin1String kTitle("TITLE");
    static const QLatin1String kArtist("ARTIST");
    static const QLatin1String kAlbum("ALBUM");
    static const QLatin1String kGenre("GENRE");
    // The first equals sign splits name from value, so later ones stay in the value.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    // Only the comment's name is searched, so nothing in a value can set another field.
    const QString name = line.left(equals);
    // For "TITLE=Song" the keyword is at 0 with length 5, and one more character skips the equals
    // sign, leaving "Song".
    auto value = [&](qsizetype i, qsizetype length) { return unescapeComment(restAfter(line, i, length)); };
    if (const qsizetype i = find(name, kTitle); i >= 0)
        facts.title = value(i, kTitle.size());
    if (const qsizetype i = find(name, kArtist); i >= 0)
        facts.artist = value(i, kArtist.size());
    if (const qsizetype i = find(name, kAlbum); i >= 0)
        facts.album = value(i, kAlbum.size());
    if (const qsizetype i = find(name, kGenre); i >= 0)
        facts.genre = value(i, kGenre.size());
}

// Relies on the escaping: each comment must fill exactly one line. When a tag is repeated, the
// last one wins.
void applyComments(const QString& listing, OggFileFacts& facts)
{
    for (const QStringView line : QStringView(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        applyCommentLine(line.toString(), facts);
}

// The result can be shorter than `paths`, so match entries by facts.path and not by index. An
// entry may also be incomplete; described() tells.
std::vector<OggListedFile> parseOggListing(const QString& listing, const QStringList& paths)
{
    struct Block {
        int pathIndex;
        qsizetype bodyStart;
        qsizetype markerStart;
    };
    std::vector<Block> blocks;
    qsizetype from = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QString marker = QStringLiteral("Processing file \"") + paths.at(i) + QStringLiteral("\"...");
        // The search resumes behind the previous marker, so `paths` must be in the listing's
        // order. A path that is not found leaves `from` alone, and the next one is looked for from
        // the same place.
        qsizetype at = listing.indexOf(marker, from);
        while (at >= 0 && !isLineStart(listing, at))
            at = listing.indexOf(marker, at + 1);
        if (at < 0)
            continue; // the tool could not open it and printed no entry
        blocks.push_back({i, at + marker.size(), at});
        from = at + marker.size();
    }

    std::vector<OggListedFile> files;
    files.reserve(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // A block runs up to the next marker found, or to the end of the listing for the last one.
        const qsizetype end = b + 1 < blocks.size() ? blocks[b + 1].markerStart : listing.size();
        const QString body = listing.mid(blocks[b].bodyStart, end - blocks[b].bodyStart);
        OggListedFile file;
        file.facts.path = paths.at(blocks[b].pathIndex);
        file.facts.name = file.facts.path.mid(file.facts.path.lastIndexOf(QLatin1Char('/')) + 1);
        // Before the comments: the header (bitrate). After them: the stream's summary, which
        // comes last, so its genuine lines replace anything a comment faked.
        bool inComments = false;
        bool afterComments = false;
        for (const QStringView line : QStringView(body).split(QLatin1Char('\n'))) {
            // Once the summary has begun, a further heading of this kind cannot switch back to
            // skipping lines.
            if (!afterComments && line.startsWith(QLatin1String("User comments section follows"))) {
                inComments = true;
                continue;
            }
            if (inComments && line.startsWith(QLatin1String("Vorbis stream "))) {
                inComments = false;
                afterComments = true;
            }
            if (inComments)
                continue;
            // Fresh facts for each line show what this line alone set, so the merge below can
            // treat bitrate, size and length differently.
            OggFileFacts lineFacts;
            applyListingLine(line.toString(), lineFacts);
            // A line that says nothing about the bitrate keeps the earlier value, while one whose
            // bitrate failed to parse clears it.
            if (!afterComments && (!lineFacts.bitrate.isEmpty() || !lineFacts.unreadable.isEmpty()))
                file.facts.bitrate = lineFacts.bitrate;
            if (lineFacts.sawSize) {
                file.facts.sawSize = true;
                file.facts.size = lineFacts.size;
            }
            if (lineFacts.sawLength) {
                file.facts.sawLength = true;
                file.facts.length = lineFacts.length;
            }
            // Unreadable lines add up, even when a later line supplies a good value.
            file.facts.unreadable << lineFacts.unreadable;
        }
        files.push_back(std::move(file));
    }
    return files;
}

// Only the part after the last slash is used, so folder names never reach the tags. Without a
// slash lastIndexOf gives -1, and the whole path is taken. Both outputs are overwritten.
void OggTagsFromFileName(const QString& path, QString& artist, QString& title)
{
    // The rule of the mp3 reading; a name of one part leaves the artist empty here.
    const NameTags named = tagsFromName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    artist = named.titleOnly ? QString() : named.artist;
    title = named.title;
}
