// The 10-byte header in front of a tag, and the extended header after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brantag::core {

inline constexpr std::size_t kTagHeaderSize = 10;

struct TagHeader {
  std::uint8_t majorVersion = 3;
  std::uint8_t revision = 0;
  std::uint8_t flags = 0;
  std::uint32_t tagSize = 0;  // bytes after the header, footer not counted

  static constexpr std::uint8_t kUnsynchronisation = 0x80;
  static constexpr std::uint8_t kExtendedHeader = 0x40;
  static constexpr std::uint8_t kFooter = 0x10;  // ID3v2.4 only
  static constexpr std::uint8_t kV22Compression = 0x40;  // ID3v2.2 only

  // Header of the bytes at the start of a file; nothing when they do not begin with "ID3".
  static std::optional<TagHeader> Parse(std::span<const std::uint8_t> bytes);
  // Bytes the whole tag takes in the file: header, body and a v2.4 footer.
  std::uint64_t CompleteSize() const;
  // "ID3", version 3, revision 0, no flags, 7-bit size code.
  static void RenderV3(std::uint32_t tagSize, std::uint8_t out[kTagHeaderSize]);
};

// Bytes an extended header at the start of the body takes, or nothing when
// its size field does not fit the body.
std::optional<std::size_t> ExtendedHeaderSize(std::uint8_t majorVersion, std::span<const std::uint8_t> body);

}  // namespace brantag::core
