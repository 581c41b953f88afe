// Fuzz target: the Ogg page walk and the Vorbis comment header, from bytes only. Each input is
// tried as it is and with its page checksums made right, so that mutations get past the
// checksum into the header parsing.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "audioinfo/VorbisComments.h"

namespace {
void Expect(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::uint32_t crc(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= std::uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return c;
}

// Rewrites the checksum of every whole page found one after the other from the start.
void fixChecksums(std::vector<std::uint8_t>& b)
{
    std::size_t at = 0;
    while (b.size() - at >= 27 && std::memcmp(&b[at], "OggS", 4) == 0) {
        const std::size_t segments = b[at + 26];
        if (b.size() - at < 27 + segments)
            return;
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += b[at + 27 + i];
        if (b.size() - at < size)
            return;
        std::memset(&b[at + 22], 0, 4);
        const std::uint32_t c = crc(&b[at], size);
        for (int i = 0; i < 4; ++i)
            b[at + 22 + std::size_t(i)] = std::uint8_t(c >> (8 * i));
        at += size;
    }
}

void check(std::span<const std::uint8_t> bytes)
{
    audioinfo::MemoryByteSource source(bytes);
    const std::optional<std::string> listing = audioinfo::readVorbisCommentListing(source);
    if (!listing)
        return;
    // Escaped: no raw carriage return or NUL, and every comment ends its own line.
    Expect(listing->find('\r') == std::string::npos);
    Expect(listing->find('\0') == std::string::npos);
    Expect(listing->empty() || listing->back() == '\n');
    Expect(listing->size() <= 2 * bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(std::span<const std::uint8_t>(data, size));
    std::vector<std::uint8_t> fixed(data, data + size);
    fixChecksums(fixed);
    check(fixed);
    return 0;
}
