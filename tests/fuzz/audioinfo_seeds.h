// Small, well-formed audio files for the seed corpora of the audioinfo fuzz targets.
#pragma once
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace seeds {

using Bytes = std::vector<std::uint8_t>;

// Replaces a file of the same name; the folder must exist already, since fopen creates none.
inline void save(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Overwrites four bytes in place and does not grow the buffer, so at + 4 must not exceed its size.
inline void put32be(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v >> 24), b[at + 1] = std::uint8_t(v >> 16), b[at + 2] = std::uint8_t(v >> 8),
    b[at + 3] = std::uint8_t(v);
}

inline void append32le(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

inline void append16le(Bytes& b, std::uint16_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// Copies exactly four characters without a terminator, so an id may not be shorter than that.
inline void appendId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

// `count` frames of one header; the first carries a Xing/Info header when `xing` is given.
inline Bytes frames(std::uint32_t header, std::size_t frameLength, int count, const char* xing,
                    std::size_t xingAt)
{
    Bytes b(frameLength * std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        put32be(b, frameLength * std::size_t(i), header);
    // xingAt counts from the start of the first frame, header included, and the sixteen bytes
    // written here must fit into the buffer.
    if (xing) {
        std::memcpy(&b[xingAt], xing, 4);
        // The flags 3 announce the two fields that follow, the frame count and the byte count.
        put32be(b, xingAt + 4, 3);
        put32be(b, xingAt + 8, std::uint32_t(count));
        put32be(b, xingAt + 12, std::uint32_t(b.size()));
    }
    return b;
}

inline Bytes id3v2(std::size_t bodySize)
{
    // The size takes seven bits a byte, highest first, and leaves out the ten header bytes: 600
    // becomes 0, 0, 4, 88, as 4 * 128 + 88 = 600. The body needs at least four bytes for the frame
    // id.
    Bytes b = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        b.push_back(std::uint8_t((bodySize >> shift) & 0x7F));
    b.resize(10 + bodySize, 0);
    std::memcpy(&b[10], "TIT2", 4);
    return b;
}

inline Bytes id3v1(const char* title, std::uint8_t genre)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    // A longer title is cut at 30 bytes; a shorter one keeps the zeros already there as its
    // padding.
    std::memcpy(&b[3], title, std::min<std::size_t>(30, std::strlen(title)));
    b[127] = genre;
    return b;
}

inline Bytes wav(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::uint32_t dataBytes, bool chunkBefore)
{
    Bytes b;
    appendId(b, "RIFF");
    // The RIFF size is not known yet; the zero holds its place until the end of the function.
    append32le(b, 0);
    appendId(b, "WAVE");
    if (chunkBefore) {
        appendId(b, "LIST");
        append32le(b, 5); // odd size: one pad byte follows
        b.insert(b.end(), {'I', 'N', 'F', 'O', 'x', 0});
    }
    // Bits are rounded up to whole bytes for each channel, so 24 bits in stereo give 2 * 3 = 6
    // bytes a sample frame.
    const std::uint16_t align = std::uint16_t(channels * ((bits + 7) / 8));
    appendId(b, "fmt ");
    // The extensible form adds 24 bytes to the plain 16: a length field of two and the 22 bytes it
    // counts.
    append32le(b, formatTag == 0xFFFE ? 40 : 16);
    append16le(b, formatTag);
    append16le(b, channels);
    append32le(b, rate);
    append32le(b, rate * align);
    append16le(b, align);
    append16le(b, bits);
    if (formatTag == 0xFFFE) {
        append16le(b, 22);
        append16le(b, bits);
        append32le(b, channels == 1 ? 4 : 3);
        const std::uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        b.insert(b.end(), pcm, pcm + 16);
    }
    appendId(b, "data");
    append32le(b, dataBytes);
    b.resize(b.size() + dataBytes, 0);
    // The RIFF size leaves out the id and the size field itself, hence the 8.
    const std::uint32_t riffSize = std::uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + std::size_t(i)] = std::uint8_t(riffSize >> (8 * i));
    return b;
}

} // namespace seeds
