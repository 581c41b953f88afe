/*
 * Copies the bytes in one pass, skipping one zero after each 0xFF, so FF 00 00 becomes FF 00.
 */
#include "Unsynchronisation.h"

namespace brantag::core {

std::vector<std::uint8_t> Resynchronise(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
  }
  return out;
}

}  // namespace brantag::core
