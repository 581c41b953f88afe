// Undoing the unsynchronisation scheme: every 0xFF 0x00 pair stands for 0xFF.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brantag::core {

std::vector<std::uint8_t> Resynchronise(std::span<const std::uint8_t> bytes);

}  // namespace brantag::core
