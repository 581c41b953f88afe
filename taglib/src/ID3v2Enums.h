// Size codecs of the tag and frame headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brantag::core {

// The 7-bit size code: four bytes weighted 2^21, 2^14, 2^7 and 1.
// Writing keeps 7 bits per byte (values of 2^28 and more lose their high
// bits); reading adds each whole byte without masking its top bit.
void LongToByte(std::int32_t value, std::span<std::uint8_t> bytes);
std::int32_t ByteToLong(std::span<const std::uint8_t> bytes);

// direction 1: value * 2^bits; direction 2: value / 2^bits truncated toward
// zero; any other direction: 0. A result outside 32 bits raises overflow.
std::int32_t Shift(std::int32_t value, int bits, int direction);

// Plain 32-bit big-endian numbers, as ID3v2.3 frame sizes are stored.
inline std::uint32_t ReadUInt32BE(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline void WriteUInt32BE(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
// The sync-safe form of ID3v2.4 (top bit of each byte ignored).
inline std::uint32_t ReadSyncSafe(const std::uint8_t* p) {
  return (std::uint32_t{p[0] & 0x7Fu} << 21) | (std::uint32_t{p[1] & 0x7Fu} << 14) |
         (std::uint32_t{p[2] & 0x7Fu} << 7) | (p[3] & 0x7Fu);
}

}  // namespace brantag::core
