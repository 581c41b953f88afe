#include "FrameCompression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace brantag::core {

namespace {

// The inflated size a frame declares is not trusted with memory: a tag body
// holds at most 2^28 bytes, and no frame anyone wrote comes near this.
constexpr std::size_t kMaxInflated = std::size_t{32} << 20;

}  // namespace

std::optional<std::vector<std::uint8_t>> InflateFrameData(std::span<const std::uint8_t> data) {
  if (data.empty() || data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  std::vector<std::uint8_t> out(std::min(kMaxInflated, data.size() * 4 + 64));
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (z.total_out == out.size()) {
      if (out.size() == kMaxInflated) break;
      out.resize(std::min(kMaxInflated, out.size() * 2));
    }
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
  }
  const std::size_t produced = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace brantag::core
