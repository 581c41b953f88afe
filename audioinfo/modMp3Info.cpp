#include "audioinfo/modMp3Info.h"

#include "audioinfo/FileReading.h"
#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/Id3v1Record.h"
#include "core/GenreList.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"

#include "brantag/client.h"
#include "platform/FailureLog.h"

#include <QFile>
#include <QStringList>
#include <array>

namespace {

// What the tags give beyond the ID3v1 record: album and genre of an ID3v2 tag, and title
// and artist whole, since the record's 30-character fields would cut them (from an ID3v2
// tag or the file name). The read file's fields take them over when present.
struct TagExtras {
    QString album;
    int genre = kNoGenre;
    bool wholeNames = false;
    QString title;
    QString artist;
};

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

// Who a reading works for: the record it fills, what the tags gave beyond it, the tag
// object it may use and its texts.
struct TagReading {
    FileInfo& out;
    TagExtras& extras;
    brantag::ID3v2* tag;
    const FileInfoTexts& texts;
    TagPictures pictures;
};

// The open file as the tag library reads it: the tag and the stream readers share its bytes.
class OpenFileBytes final : public brantag::IFileBytes {
public:
    explicit OpenFileBytes(audioinfo::FileByteSource& source) : m_source(source) { }
    std::uint64_t Size() noexcept override { return m_source.size(); }
    std::int32_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, bool exact,
                        std::uint32_t* read) noexcept override
    {
        const std::span<std::uint8_t> dst(buffer, count);
        const std::size_t n = exact ? m_source.readExact(offset, dst) : m_source.read(offset, dst);
        *read = static_cast<std::uint32_t>(n);
        return n < count ? m_source.lastError() : 0;
    }

private:
    audioinfo::FileByteSource& m_source;
};

// Reading a tag never fails the caller: a failing step is skipped.
template <class Step>
void skipOnFailure(Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        platform::logFailure("a step of reading a file skipped", QString::fromLocal8Bit(e.what()));
    }
}

// 1 ID3v1, 2 ID3v2, 3 no tag, 4 none of them; any other kind changes nothing.
template <class Flags>
void setTagKind(Flags& s, int kind)
{
    switch (kind) {
    case 1: s.HasID3v1 = true, s.HasID3v2 = false, s.HasNoTag = false; break;
    case 2: s.HasID3v1 = false, s.HasID3v2 = true, s.HasNoTag = false; break;
    case 3: s.HasID3v1 = false, s.HasID3v2 = false, s.HasNoTag = true; break;
    case 4: s.HasID3v1 = false, s.HasID3v2 = false, s.HasNoTag = false; break;
    default: break;
    }
}

QString frameText(brantag::ID3v2& tag, brantag::eID3FrameIDs id)
{
    return QString::fromStdString(tag.GetFrameValue(id));
}

void readId3v2Fields(TagReading& r)
{
    ID3v1TagRecord& tag = r.out.ID3v1Tag;
    tag.Title = QString();
    tag.Artist = QString();
    if (!r.tag)
        return;
    TagExtras& extras = r.extras;
    extras.wholeNames = true;
    extras.title.clear();
    extras.artist.clear();
    skipOnFailure([&] { extras.title = frameText(*r.tag, brantag::eTitle); });
    skipOnFailure([&] { extras.artist = frameText(*r.tag, brantag::eArtist); });
    tag.Title = extras.title;
    tag.Artist = extras.artist;
}

void readId3v2Extras(TagReading& r)
{
    skipOnFailure([&] { r.extras.album = frameText(*r.tag, brantag::eAlbum); });
    skipOnFailure(
        [&] { r.extras.genre = audioinfo::genreNumberFromText(r.tag->GetFrameValue(brantag::eGenre)); });
}

void tagsFromFileName(TagReading& r, const QString& path)
{
    const QString fileName = GetFileNameFromPath(path);
    if (r.out.FileName.isEmpty())
        r.out.FileName = fileName;

    const NameTags named = tagsFromName(fileName);
    QString artist;
    QString title;
    if (named.lastTooShort) {
        artist = title = r.texts.unknown;
    } else {
        title = named.title;
        artist = named.titleOnly ? r.texts.unknown : named.artist;
    }
    r.out.ID3v1Tag.Artist = artist;
    r.out.ID3v1Tag.Title = title;
    r.extras.wholeNames = true;
    r.extras.artist = artist;
    r.extras.title = title;
    r.out.ID3v1Tag.Genre = 255;
}

void readTags(TagReading& r, const QString& path, audioinfo::FileByteSource& source)
{
    if (path.isEmpty() || path == QLatin1String("*.mp3"))
        return;
    r.extras = TagExtras {};

    bool hasId3v2 = false;
    if (r.tag) {
        skipOnFailure([&] {
            const std::string native = QFile::encodeName(path).toStdString();
            // A file that did not open is left to the library, which says why.
            OpenFileBytes bytes(source);
            if (!source.isOpen() || !r.tag->ReadTagFrom(bytes, native, r.pictures == TagPictures::PassOver))
                r.tag->ReadTag(native);
        });
        // A failure after part of the tag was read (a frame that does not parse, one that
        // runs past the tag's end) keeps HasTag and the frames read so far: they count.
        skipOnFailure([&] { hasId3v2 = r.tag->HasTag(); });
    }
    if (hasId3v2) {
        setTagKind(r.out, 2);
        readId3v2Fields(r);
        readId3v2Extras(r);
        return;
    }

    using namespace audioinfo;
    if (source.size() >= kId3v1Size) {
        std::array<std::uint8_t, kId3v1Size> last {};
        if (source.read(source.size() - kId3v1Size, last) == last.size()) {
            if (const std::optional<Id3v1Bytes> trailer = parseId3v1Trailer(last)) {
                setTagKind(r.out, 1);
                r.out.ID3v1Tag = recordFromBytes(*trailer);
                return;
            }
        }
    }
    tagsFromFileName(r, path);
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

QString RemoveNuls(const QString& text)
{
    return QString(text).remove(QChar(0));
}

QString StripParentheses(const QString& text)
{
    return QString(text).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
}

NameTags tagsFromName(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('-'));
    for (QString& part : parts)
        part = trimSpaces(part);
    QString& last = parts.last();
    NameTags tags;
    tags.lastTooShort = last.size() < 4;
    last.chop(std::min<qsizetype>(4, last.size())); // the extension with its dot
    if (parts.size() == 1) {
        tags.titleOnly = true;
        tags.title = parts.at(0);
    } else if (parts.size() == 2) {
        tags.artist = parts.at(0);
        tags.title = parts.at(1);
    } else {
        tags.artist = QString::compare(parts.at(0), parts.at(1), Qt::CaseSensitive) > 0 ? parts.at(0) : parts.at(1);
        tags.title = parts.at(2);
    }
    return tags;
}

FileInfo ReadFileInfo(const QString& path, brantag::ID3v2* tag, const FileInfoTexts& texts, TagPictures pictures)
{
    FileInfo info;
    TagExtras extras;
    TagReading r{info, extras, tag, texts, pictures};
    {
        audioinfo::FileByteSource source(QFile::encodeName(path).toStdString());
        readTags(r, path, source);
        audioinfo::readAudioInfoInto(info.AudioInfo, path, source, texts);
    }

    // NULs go before the trailing blanks, so "Name  \0\0" loses its blanks too.
    // Whole names where the tag or the file name gave them; the ID3v1 trailer holds 30 characters.
    info.Interpret = withoutTrailingSpaces(RemoveNuls(extras.wholeNames ? extras.artist : info.ID3v1Tag.Artist.text()));
    info.Title = withoutTrailingSpaces(RemoveNuls(extras.wholeNames ? extras.title : info.ID3v1Tag.Title.text()));
    info.Quality = QString::number(info.AudioInfo.Bitrate);
    info.Genre = QString::number(extras.genre != kNoGenre ? extras.genre : int(info.ID3v1Tag.Genre));
    info.Album = withoutTrailingSpaces(RemoveNuls(extras.album.isEmpty() ? info.ID3v1Tag.Album.text() : extras.album));

    info.Interpret = knownOrUnknown(info.Interpret, texts.unknown);
    info.Title = knownOrUnknown(info.Title, texts.unknown);
    if (info.Interpret == texts.unknown && info.Title == texts.unknown) {
        tagsFromFileName(r, path);
        info.Interpret = withoutTrailingSpaces(extras.artist);
        info.Title = withoutTrailingSpaces(extras.title);
    }

    // Readers of the flags (the details window) rely on exactly one being set.
    if (!info.HasID3v1 && !info.HasID3v2)
        setTagKind(info, 3);
    return info;
}
