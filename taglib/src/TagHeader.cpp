/*
 * Converts the ten bytes in front of a tag to and from TagHeader's fields, and measures the footer
 * and extended header around the frames, working on bytes already in memory.
 */
#include "TagHeader.h"

#include <array>

#include "ErrConsts.h"
#include "ID3v2Enums.h"

namespace brantag::core {

std::optional<TagHeader> TagHeader::Parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 3 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return std::nullopt;
  TagHeader h;
  std::array<std::uint8_t, 4> size{0, 0, 0, 0};
  // A file cut inside the header reads as zero bytes where it ends.
  h.majorVersion = bytes.size() > 3 ? bytes[3] : 0;
  h.revision = bytes.size() > 4 ? bytes[4] : 0;
  h.flags = bytes.size() > 5 ? bytes[5] : 0;
  for (std::size_t i = 0; i < 4; ++i) size[i] = bytes.size() > 6 + i ? bytes[6 + i] : 0;
  // By ByteToLong's weights, size bytes 00 00 02 01 give 2 * 128 + 1 = 257.
  h.tagSize = static_cast<std::uint32_t>(ByteToLong(size));
  return h;
}

std::uint64_t TagHeader::CompleteSize() const {
  std::uint64_t n = kTagHeaderSize + std::uint64_t{tagSize};
  // The footer bit counts only in version 4; under another version the same bit adds nothing.
  if (majorVersion == 4 && (flags & kFooter)) n += kTagHeaderSize;
  return n;
}

void TagHeader::RenderV3(std::uint32_t tagSize, std::uint8_t out[kTagHeaderSize]) {
  out[0] = 'I';
  out[1] = 'D';
  out[2] = '3';
  out[3] = 3;
  out[4] = 0;
  out[5] = 0;
  std::array<std::uint8_t, 4> size{};
  LongToByte(static_cast<std::int32_t>(tagSize), size);
  for (std::size_t i = 0; i < 4; ++i) out[6 + i] = size[i];
}

std::optional<std::size_t> ExtendedHeaderSize(std::uint8_t majorVersion, std::span<const std::uint8_t> body) {
  if (body.size() < 4) return std::nullopt;
  std::uint64_t n;
  if (majorVersion == 4) {
    n = ReadSyncSafe(body.data());  // counts itself
  } else {
    // Widened before adding, so 0xFFFFFFFF cannot wrap round to 3. A field of 6 gives 10.
    n = std::uint64_t{ReadUInt32BE(body.data())} + 4;  // counts the bytes after its size field
  }
  // A version 4 count below 4 would not even cover its own field.
  if (n < 4 || n > body.size()) return std::nullopt;
  return static_cast<std::size_t>(n);
}

}  // namespace brantag::core
