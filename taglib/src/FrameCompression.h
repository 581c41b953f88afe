// Frame bodies stored with the compression flag (zlib).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brantag::core {

// The inflated bytes of one complete zlib stream, or nothing when the data
// is no such stream or would inflate beyond a sane size for a tag.
std::optional<std::vector<std::uint8_t>> InflateFrameData(std::span<const std::uint8_t> data);

}  // namespace brantag::core
