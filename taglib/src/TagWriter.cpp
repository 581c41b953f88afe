/*
 * Lays the frames out behind ten reserved bytes, pads them, and fills in the header last, once the
 * total size is known.
 */
#include "TagWriter.h"

#include <array>

#include "ErrConsts.h"
#include "ID3v2Enums.h"
#include "TagHeader.h"

namespace brantag::core {

// For g = 300 the rest is 43, so 214 zeros follow and make 514 = 2 * 257.
std::uint32_t PaddingFor(std::uint64_t g) {
  const std::uint64_t rest = g % 257;
  return rest == 0 ? 0 : static_cast<std::uint32_t>(257 - rest);
}

void CopyArray(std::span<const std::uint8_t> source, std::span<std::uint8_t> target) {
  if (source.size() != target.size()) RaiseError(113, "clsID3v2::CopyArray");
  for (std::size_t i = 0; i < source.size(); ++i) target[i] = source[i];
}

std::vector<std::uint8_t> RenderTag(const clsFrames& frames, std::string_view source) {
  std::vector<std::uint8_t> out(kTagHeaderSize);
  std::vector<std::uint8_t> body;
  for (const auto& frame : frames) {
    frame->getBytes(body);
    if (body.empty()) continue;  // ID3v2.3 has no empty frames; readers may stop at one
    // The frame's size field has 32 bits; the cast below would cut a longer body's size.
    if (body.size() > 0xFFFFFFFFu) RaiseRuntime(kErrOverflow, source);
    const auto id = frame->IdBytes();
    const auto flags = frame->getFlags();
    std::uint8_t header[10];
    for (int i = 0; i < 4; ++i) header[i] = id[static_cast<std::size_t>(i)];
    WriteUInt32BE(static_cast<std::uint32_t>(body.size()), header + 4);
    header[8] = flags[0];
    header[9] = flags[1];
    out.insert(out.end(), header, header + 10);
    out.insert(out.end(), body.begin(), body.end());
  }
  // The reserved header is left out, since the tag's size field counts only what follows it.
  const std::uint64_t g = out.size() - kTagHeaderSize;
  const std::uint64_t total = g + PaddingFor(g);
  // The 7-bit size code holds 28 bits.
  if (total >= (std::uint64_t{1} << 28)) RaiseRuntime(kErrOverflow, source);
  out.resize(kTagHeaderSize + total, 0);

  std::array<std::uint8_t, kTagHeaderSize> header{};
  TagHeader::RenderV3(static_cast<std::uint32_t>(total), header.data());
  // Both sides are ten bytes long, so error 113 cannot arise here.
  CopyArray(header, std::span(out).first(kTagHeaderSize));
  return out;
}

}  // namespace brantag::core
