/*
 * Converts between the 128 bytes of an ID3v1 trailer and its fields, and finds the genre number
 * for a genre text. Parsing and encoding walk one pointer over the fields in the same order, so a
 * change of order or length in one must be made in the other too. Text bytes pass through
 * unchanged, with no trimming or code page conversion. The genre lookup tries numbers before names
 * and falls back to kNoGenre.
 */
#include "audioinfo/Id3v1Codec.h"

#include "core/GenreList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace audioinfo {
namespace {

template <std::size_t N>
const std::uint8_t* take(std::array<char, N>& field, const std::uint8_t* p)
{
    // Copies exactly N bytes, with no stop at a NUL; the caller must have checked that so many are
    // there.
    std::memcpy(field.data(), p, N);
    return p + N;
}

template <std::size_t N>
std::uint8_t* put(const std::array<char, N>& field, std::uint8_t* p)
{
    std::memcpy(p, field.data(), N);
    return p + N;
}

std::string_view trimmed(std::string_view s)
{
    // isspace is undefined for negative values, hence the cast for bytes above 127.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// 0..147 for a plain decimal number in that range, else -1.
int genreNumber(std::string_view digits)
{
    // Three digits at most, so the sum below can't overflow. Leading zeros are accepted: "017"
    // gives 17.
    if (digits.empty() || digits.size() > 3)
        return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n < kGenreCount ? n : -1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::uint8_t> id3v11Track(const Id3v1Bytes& fields)
{
    // A zero at index 28 alone is not enough, since a short comment padded with NULs has one too;
    // the last byte must also be non-zero.
    if (fields.comment[28] != 0 || fields.comment[29] == 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(fields.comment[29]);
}

void setId3v11Track(Id3v1Bytes& fields, std::uint8_t track)
{
    fields.comment[28] = 0;
    fields.comment[29] = static_cast<char>(track);
}

std::optional<Id3v1Bytes> parseId3v1Trailer(std::span<const std::uint8_t> last128)
{
    if (last128.size() != kId3v1Size || std::memcmp(last128.data(), "TAG", 3) != 0)
        return std::nullopt;
    Id3v1Bytes f;
    const std::uint8_t* p = last128.data() + 3;
    p = take(f.title, p);
    p = take(f.artist, p);
    p = take(f.album, p);
    p = take(f.year, p);
    p = take(f.comment, p);
    f.genre = *p;
    return f;
}

std::array<std::uint8_t, kId3v1RecordSize> encodeId3v1Record(const Id3v1Bytes& f)
{
    // The fields fill the array exactly: 30 + 30 + 30 + 4 + 30 + 1 = 125.
    std::array<std::uint8_t, kId3v1RecordSize> out {};
    std::uint8_t* p = out.data();
    p = put(f.title, p);
    p = put(f.artist, p);
    p = put(f.album, p);
    p = put(f.year, p);
    p = put(f.comment, p);
    *p = f.genre;
    return out;
}

int genreNumberFromText(std::string_view text)
{
    text = trimmed(text);
    // "(n)" optionally followed by a refinement: the number decides; "(RX)", "(CR)" and
    // the like are skipped and what follows them is tried.
    while (!text.empty() && text.front() == '(') {
        // "(RX)(17)Rock" takes two turns: "RX" is no number, so "(17)Rock" is left, which gives
        // 17. Without a closing bracket the search ends with no genre.
        const std::size_t close = text.find(')');
        if (close == std::string_view::npos)
            return kNoGenre;
        if (const int n = genreNumber(text.substr(1, close - 1)); n >= 0)
            return n;
        text = trimmed(text.substr(close + 1));
    }
    if (text.empty())
        return kNoGenre;
    if (const int n = genreNumber(text); n >= 0)
        return n;
    for (int i = 0; i < kGenreCount; ++i)
        if (equalsIgnoringCase(text, kGenreNames[i]))
            return i;
    // Several genres joined with "/" ("Rock/Krautrock"): the first decides. Asked after the
    // whole text, since some names hold a "/" themselves ("Pop/Funk").
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos && slash > 0)
        return genreNumberFromText(text.substr(0, slash));
    return kNoGenre;
}

} // namespace audioinfo
