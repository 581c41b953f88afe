// The bytes of an ID3v2.3 tag made from frames.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Frames.h"

namespace brantag::core {

// Bytes of zero padding after g bytes of frames (headers included): up to
// the next multiple of 257, none when g already is one.
std::uint32_t PaddingFor(std::uint64_t g);

// Header, frames in collection order (plain 32-bit sizes, flags as held),
// then padding. A tag too large for the header's size field raises overflow
// (error 6) with the given source.
std::vector<std::uint8_t> RenderTag(const clsFrames& frames, std::string_view source);

// Copies source to target element by element; unequal sizes raise 113.
void CopyArray(std::span<const std::uint8_t> source, std::span<std::uint8_t> target);

}  // namespace brantag::core
