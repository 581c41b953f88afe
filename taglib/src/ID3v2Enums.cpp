/*
 * Converts between a number and four bytes of 7 bits each, highest first, the form ID3v2 uses for
 * sizes. Both directions go through Shift, which scales by a power of two, and an error on the way
 * is rethrown under the converter's own name.
 */
#include "ID3v2Enums.h"

#include "ErrConsts.h"

namespace brantag::core {

namespace {

// Bad arguments surface as the failure they are, under the codec's own source.
[[noreturn]] void Reraise(const TagError& e, std::string_view source) {
  throw TagError(e.Number(), std::string(source), e.Description());
}

}  // namespace

std::int32_t Shift(std::int32_t value, int bits, int direction) {
  if (direction != 1 && direction != 2) return 0;
  // 2^bits itself must be a 32-bit number.
  if (bits < 0 || bits > 30) RaiseRuntime(kErrOverflow, "Shift");
  const std::int64_t factor = std::int64_t{1} << bits;
  if (direction == 1) {
    const std::int64_t r = std::int64_t{value} * factor;
    if (r > INT32_MAX || r < INT32_MIN) RaiseRuntime(kErrOverflow, "Shift");
    return static_cast<std::int32_t>(r);
  }
  // Division rounds toward zero, unlike >>: -1 by one bit gives 0.
  return static_cast<std::int32_t>(std::int64_t{value} / factor);
}

void LongToByte(std::int32_t value, std::span<std::uint8_t> bytes) {
  try {
    if (bytes.size() != 4) RaiseRuntime(kErrSubscript, "LongToByte");
    // Shifts of 21, 14, 7 and 0 turn 300 into 0, 0, 2, 44; bits above the low 28 are dropped.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Shift(value, 21 - 7 * i, 2) & 127);
  } catch (const TagError& e) {
    Reraise(e, "ID3v2Enums::LongToByte");
  }
}

std::int32_t ByteToLong(std::span<const std::uint8_t> bytes) {
  try {
    if (bytes.size() != 4) RaiseRuntime(kErrSubscript, "ByteToLong");
    std::int32_t sum = 0;
    // Bytes are not masked to 7 bits: 0, 0, 1, 128 gives 256.
    for (int i = 0; i < 4; ++i) sum += Shift(bytes[static_cast<std::size_t>(i)], 21 - 7 * i, 1);
    return sum;
  } catch (const TagError& e) {
    Reraise(e, "ID3v2Enums::ByteToLong");
  }
}

}  // namespace brantag::core
