#include "audioinfo/Id3v1Record.h"

#include "core/Codepage.h"

#include <algorithm>

namespace audioinfo {
namespace {

template <std::size_t N>
QString decode(const std::array<char, N>& field)
{
    return fromWindows1252(QByteArray(field.data(), qsizetype(N)));
}

// One byte per character; a character that needs two code units still yields exactly N bytes.
template <std::size_t N>
std::array<char, N> encode(const QString& text)
{
    std::array<char, N> out;
    out.fill(' ');
    const QByteArray bytes = toWindows1252(text);
    std::copy_n(bytes.constData(), std::min<std::size_t>(N, std::size_t(bytes.size())), out.begin());
    return out;
}

} // namespace

ID3v1TagRecord recordFromBytes(const Id3v1Bytes& b)
{
    ID3v1TagRecord r;
    r.Title = decode(b.title);
    r.Artist = decode(b.artist);
    r.Album = decode(b.album);
    r.Year = decode(b.year);
    // In the ID3v1.1 form the last two bytes hold the track number, not text.
    r.Comment = id3v11Track(b) ? decode(b.comment).left(28) : decode(b.comment);
    r.Genre = b.genre;
    return r;
}

Id3v1Bytes bytesFromRecord(const ID3v1TagRecord& r)
{
    Id3v1Bytes b;
    b.title = encode<30>(r.Title);
    b.artist = encode<30>(r.Artist);
    b.album = encode<30>(r.Album);
    b.year = encode<4>(r.Year);
    b.comment = encode<30>(r.Comment);
    b.genre = r.Genre;
    return b;
}

} // namespace audioinfo
