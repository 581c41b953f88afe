#pragma once
// The 128-byte ID3v1 trailer, plain C++: "TAG" and 125 bytes of fixed-length fields.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace audioinfo {

inline constexpr std::size_t kId3v1Size = 128;
inline constexpr std::size_t kId3v1RecordSize = 125;

// The fields as bytes in the file's code page, NULs and padding as they stand.
struct Id3v1Bytes {
    std::array<char, 30> title {};
    std::array<char, 30> artist {};
    std::array<char, 30> album {};
    std::array<char, 4> year {};
    std::array<char, 30> comment {};
    std::uint8_t genre = 255;
};

// The track number of the ID3v1.1 form (a zero byte, then the track, as the comment's last
// two bytes); nothing for the plain form or track 0.
std::optional<std::uint8_t> id3v11Track(const Id3v1Bytes& fields);
// Puts the track in the ID3v1.1 form: the comment keeps its first 28 bytes.
void setId3v11Track(Id3v1Bytes& fields, std::uint8_t track);

// The fields of a trailer; nothing unless `last128` is 128 bytes that begin with "TAG".
std::optional<Id3v1Bytes> parseId3v1Trailer(std::span<const std::uint8_t> last128);
// The 125 bytes that follow "TAG".
std::array<std::uint8_t, kId3v1RecordSize> encodeId3v1Record(const Id3v1Bytes& fields);

// The ID3v1 genre number of an ID3v2 genre text: "(17)", "(17)Rock", "17" or a genre
// name (letter case ignored), or several of them joined with "/" (the first decides); 255
// when it names none of the 148 genres.
int genreNumberFromText(std::string_view text);

} // namespace audioinfo
