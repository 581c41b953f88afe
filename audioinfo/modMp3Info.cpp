#include "audioinfo/modMp3Info.h"

#include "audioinfo/FileReading.h"
#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/Id3v1Record.h"
#include "core/GenreList.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"

#include "brantag/client.h"

#include <QFile>
#include <QStringList>
#include <array>

namespace {

Mp3InfoState& state()
{
    static Mp3InfoState s;
    return s;
}

// What the tags give beyond the ID3v1 record: album and genre of an ID3v2 tag, and title
// and artist whole, since the record's 30-character fields would cut them (from an ID3v2
// tag or the file name). The current-file record takes them over when present.
struct TagExtras {
    QString album;
    int genre = kNoGenre;
    bool wholeNames = false;
    QString title;
    QString artist;
};

TagExtras& tagExtras()
{
    static TagExtras extras;
    return extras;
}

QString withoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString trimSpaces(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return withoutTrailingSpaces(text.mid(start));
}

QString frameText(brantag::eID3FrameIDs id)
{
    return QString::fromStdString(G().ID3v2Object->GetFrameValue(id));
}

// Reading a tag never fails the caller: a failing step is skipped.
template <class Step>
void skipOnFailure(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

void readId3v2Extras()
{
    TagExtras& extras = tagExtras();
    skipOnFailure([&] { extras.album = frameText(brantag::eAlbum); });
    skipOnFailure([&] {
        extras.genre = audioinfo::genreNumberFromText(G().ID3v2Object->GetFrameValue(brantag::eGenre));
    });
}

// The last cleaning step: NUL-free and trimmed, or "Unknown" when nothing is left.
QString knownOrUnknown(const QString& text, const QString& unknown)
{
    QString cleaned = text;
    if (!cleaned.isEmpty())
        cleaned = StripNulChars(cleaned);
    return cleaned.isEmpty() ? unknown : cleaned;
}

} // namespace

Mp3InfoState& Mp3Info()
{
    return state();
}

void resetMp3Info()
{
    state() = Mp3InfoState {};
    tagExtras() = TagExtras {};
}

void SetTagKind(int kind)
{
    Mp3InfoState& s = state();
    switch (kind) {
    case 1: s.HasID3v1 = true, s.HasID3v2 = false, s.HasNoTag = false; break;
    case 2: s.HasID3v1 = false, s.HasID3v2 = true, s.HasNoTag = false; break;
    case 3: s.HasID3v1 = false, s.HasID3v2 = false, s.HasNoTag = true; break;
    case 4: s.HasID3v1 = false, s.HasID3v2 = false, s.HasNoTag = false; break;
    default: break;
    }
}

QString RemoveNuls(const QString& text)
{
    return QString(text).remove(QChar(0));
}

QString StripParentheses(const QString& text)
{
    return QString(text).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
}

void ReadID3v2Fields()
{
    ID3v1TagRecord& tag = state().ID3v1Tag;
    tag.Title = QString();
    tag.Artist = QString();
    if (!G().ID3v2Object)
        return;
    TagExtras& extras = tagExtras();
    extras.wholeNames = true;
    extras.title.clear();
    extras.artist.clear();
    skipOnFailure([&] { extras.title = frameText(brantag::eTitle); });
    skipOnFailure([&] { extras.artist = frameText(brantag::eArtist); });
    tag.Title = extras.title;
    tag.Artist = extras.artist;
}

void TagsFromFileName(const QString& path)
{
    Mp3InfoState& s = state();
    const QString fileName = GetFileNameFromPath(path);
    if (s.CurrentFileInfo.FileName.isEmpty())
        s.CurrentFileInfo.FileName = fileName;

    QStringList parts = fileName.split(QLatin1Char('-'));
    for (QString& part : parts)
        part = trimSpaces(part);
    QString& last = parts.last();
    QString artist;
    QString title;
    if (last.size() < 4) {
        artist = title = GetResString(TextId::Unknown);
    } else {
        last.chop(4); // the extension with its dot
        if (parts.size() == 1) {
            title = parts[0];
            artist = GetResString(TextId::Unknown);
        } else if (parts.size() == 2) {
            artist = parts[0];
            title = parts[1];
        } else {
            // A leading track number sorts before letters and so drops out.
            artist = parts[0].compare(parts[1]) > 0 ? parts[0] : parts[1];
            title = parts[2];
        }
    }
    s.ID3v1Tag.Artist = artist;
    s.ID3v1Tag.Title = title;
    TagExtras& extras = tagExtras();
    extras.wholeNames = true;
    extras.artist = artist;
    extras.title = title;
    s.ID3v1Tag.Genre = 255;
}

namespace audioinfo {

std::unique_ptr<FileByteSource> openFileSource(const QString& path)
{
    return std::make_unique<FileByteSource>(QFile::encodeName(path).toStdString());
}

void readTagsFrom(const QString& path, FileByteSource& source)
{
    if (path.isEmpty() || path == QLatin1String("*.mp3"))
        return;
    tagExtras() = TagExtras {};

    bool hasId3v2 = false;
    if (G().ID3v2Object) {
        skipOnFailure([&] { G().ID3v2Object->ReadTag(QFile::encodeName(path).toStdString()); });
        // A failure after part of the tag was read (a frame that does not parse, one that
        // runs past the tag's end) keeps HasTag and the frames read so far: they count.
        skipOnFailure([&] { hasId3v2 = G().ID3v2Object->HasTag(); });
    }
    if (hasId3v2) {
        SetTagKind(2);
        ReadID3v2Fields();
        readId3v2Extras();
        return;
    }

    if (source.size() >= kId3v1Size) {
        std::array<std::uint8_t, kId3v1Size> last {};
        if (source.read(source.size() - kId3v1Size, last) == last.size()) {
            if (const std::optional<Id3v1Bytes> trailer = parseId3v1Trailer(last)) {
                SetTagKind(1);
                state().ID3v1Tag = recordFromBytes(*trailer);
                return;
            }
        }
    }
    TagsFromFileName(path);
}

} // namespace audioinfo

void ReadTags(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("*.mp3"))
        return;
    const auto source = audioinfo::openFileSource(path);
    audioinfo::readTagsFrom(path, *source);
}

void GetFileInfo(const QString& path)
{
    Mp3InfoState& s = state();
    CurrentFileInfoRecord& info = s.CurrentFileInfo;
    s.ID3v1Tag = ID3v1TagRecord {};
    tagExtras() = TagExtras {};
    SetTagKind(4);
    info.Interpret.clear();
    info.Title.clear();
    info.Album.clear();
    info.Genre.clear();
    info.Quality.clear();

    {
        const auto source = audioinfo::openFileSource(path);
        audioinfo::readTagsFrom(path, *source);
        audioinfo::readAudioInfoFrom(path, *source);
    }

    const TagExtras& extras = tagExtras();
    // NULs go before the trailing blanks, so "Name  \0\0" loses its blanks too.
    // Whole names where the tag or the file name gave them; the ID3v1 trailer holds 30 characters.
    info.Interpret = withoutTrailingSpaces(RemoveNuls(extras.wholeNames ? extras.artist : s.ID3v1Tag.Artist.text()));
    info.Title = withoutTrailingSpaces(RemoveNuls(extras.wholeNames ? extras.title : s.ID3v1Tag.Title.text()));
    info.Quality = QString::number(s.AudioInfo.Bitrate);
    info.Genre = QString::number(extras.genre != kNoGenre ? extras.genre : int(s.ID3v1Tag.Genre));
    info.Album = withoutTrailingSpaces(RemoveNuls(extras.album.isEmpty() ? s.ID3v1Tag.Album.text() : extras.album));

    const QString unknown = GetResString(TextId::Unknown);
    info.Interpret = knownOrUnknown(info.Interpret, unknown);
    info.Title = knownOrUnknown(info.Title, unknown);
    if (info.Interpret == unknown && info.Title == unknown) {
        TagsFromFileName(path);
        info.Interpret = withoutTrailingSpaces(extras.artist);
        info.Title = withoutTrailingSpaces(extras.title);
    }

    // Readers of the flags (the details window) rely on exactly one being set.
    if (!s.HasID3v1 && !s.HasID3v2)
        SetTagKind(3);
}
