#include "TagReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "ErrConsts.h"
#include "FrameFactory.h"
#include "ID3v2Enums.h"
#include "Unsynchronisation.h"
#include "V22Frames.h"
#include "V24Frames.h"

namespace brantag::core {

namespace {

bool IsIdChar(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Frame ids are capital letters and digits. A space is let through after
// the first character because converters from ID3v2.2 padded 3-letter ids
// with one; such a frame is still carried along unchanged.
bool IsFrameId(const std::uint8_t* p) {
  if (!(p[0] >= 'A' && p[0] <= 'Z')) return false;
  for (int i = 1; i < 4; ++i)
    if (!IsIdChar(p[i]) && p[i] != ' ') return false;
  return true;
}

// Whether a frame ending at q leaves the walk somewhere sensible: the end of
// the tag, the padding, or the header of a further frame.
bool LandsWell(std::span<const std::uint8_t> body, std::uint64_t q, BodyGaps* gaps) {
  if (q == body.size()) return true;
  if (q > body.size()) return false;
  Need(gaps, static_cast<std::size_t>(q), 10);
  if (body[q] == 0) return true;
  return body.size() - q >= 10 && IsFrameId(body.data() + q);
}

// Padding runs to kilobytes: compared a block at a time.
bool ZerosFrom(std::span<const std::uint8_t> body, std::size_t p, BodyGaps* gaps) {
  static constexpr std::uint8_t kZeros[256] = {};
  while (p < body.size()) {
    const std::size_t n = std::min(body.size() - p, sizeof kZeros);
    Need(gaps, p, n);
    if (std::memcmp(body.data() + p, kZeros, n) != 0) return false;
    p += n;
  }
  return true;
}

// The two ways frame sizes are found in the wild: the plain 32-bit number
// of ID3v2.3 and the 7-bit code of ID3v2.4, which older writers of v2.3
// tags used as well (and iTunes swapped the other way in v2.4 tags).
enum class SizeReading { Plain, SevenBit, PerFrame };

std::uint64_t SizeBy(SizeReading reading, bool v4, const std::array<std::uint8_t, 4>& size) {
  if (reading == SizeReading::Plain) return ReadUInt32BE(size.data());
  return v4 ? ReadSyncSafe(size.data()) : static_cast<std::uint64_t>(ByteToLong(size));
}

// The number of frames when the whole tag reads cleanly with one reading:
// every id valid, every frame inside the tag, and the walk ends exactly at
// the tag's end or at padding that is zeros to the end; nothing otherwise.
std::optional<std::size_t> CleanWalk(std::span<const std::uint8_t> body, std::size_t p, SizeReading reading, bool v4,
                                     BodyGaps* gaps) {
  const std::uint64_t S = body.size();
  std::size_t count = 0;
  while (p < S) {
    Need(gaps, p, 10);
    if (S - p < 10 || body[p] == 0) {
      if (!ZerosFrom(body, p, gaps)) return std::nullopt;
      break;
    }
    if (!IsFrameId(body.data() + p)) return std::nullopt;
    std::array<std::uint8_t, 4> size;
    std::memcpy(size.data(), body.data() + p + 4, 4);
    const std::uint64_t L = SizeBy(reading, v4, size);
    if (p + 10 + L > S) return std::nullopt;
    p += 10 + static_cast<std::size_t>(L);
    ++count;
  }
  return count;
}

// One writer laid out all frames of a tag, so one reading serves them all.
// Sizes below 128 read the same both ways. A larger one read the wrong way
// may land on a zero byte or on letters, which fools a choice made frame by
// frame, so the whole tag decides. When both walk cleanly, the wrong one
// has swallowed whole frames into one body (a plain reading of a 7-bit size
// is always the larger), so the walk that finds more frames wins. Only when
// neither walks cleanly (a damaged tag) is each frame decided by where it lands.
SizeReading ChooseSizeReading(std::span<const std::uint8_t> body, std::size_t start, bool v4, BodyGaps* gaps) {
  const SizeReading standard = v4 ? SizeReading::SevenBit : SizeReading::Plain;
  const SizeReading other = v4 ? SizeReading::Plain : SizeReading::SevenBit;
  const auto byStandard = CleanWalk(body, start, standard, v4, gaps);
  const auto byOther = CleanWalk(body, start, other, v4, gaps);
  if (byStandard && (!byOther || *byStandard >= *byOther)) return standard;
  if (byOther) return other;
  return SizeReading::PerFrame;
}

}  // namespace

bool IsPictureFrameId(const std::uint8_t* id, bool v22) {
  if (v22) return std::memcmp(id, "PIC", 3) == 0 || std::memcmp(id, "GEO", 3) == 0;
  return std::memcmp(id, "APIC", 4) == 0 || std::memcmp(id, "GEOB", 4) == 0;
}

bool IsReadableVersion(const TagHeader& header) {
  // ID3v2.2 defined a compression flag but no compression: such a tag cannot be read.
  if (header.majorVersion == 2) return (header.flags & TagHeader::kV22Compression) == 0;
  return header.majorVersion == 3 || header.majorVersion == 4;
}

void ReadFrames(const TagHeader& header, std::span<const std::uint8_t> body, clsFrames& frames,
                const SharedBytes& readBytes, BodyGaps* gaps) {
  if (!IsReadableVersion(header)) return;
  if (body.size() > header.tagSize) body = body.first(header.tagSize);
  frames.Reserve(static_cast<std::size_t>(frames.Count()) + 16);  // as many as most tags hold

  const bool v4 = header.majorVersion == 4;
  SharedBytes owner = readBytes;
  std::vector<std::uint8_t> resynchronised;
  // In ID3v2.2 and v2.3 the whole tag is unsynchronised at once; in ID3v2.4 each frame.
  if (!v4 && (header.flags & TagHeader::kUnsynchronisation)) {
    // Sizes count the bytes after resynchronisation: every byte is needed.
    Need(gaps, 0, body.size());
    gaps = nullptr;
    resynchronised = Resynchronise(body);
    body = resynchronised;
    owner.reset();
  }
  if (header.majorVersion == 2) {
    ReadV22Frames(body, frames, owner, gaps);
    return;
  }

  std::size_t p = 0;
  if (header.flags & TagHeader::kExtendedHeader) {
    Need(gaps, 0, 4);
    const auto ext = ExtendedHeaderSize(header.majorVersion, body);
    if (!ext) return;
    p = *ext;
  }

  const std::uint64_t S = body.size();
  const SizeReading reading = ChooseSizeReading(body, p, v4, gaps);
  std::optional<TagError> firstError;
  while (p < S && S - p >= 10) {
    Need(gaps, p, 10);
    const FrameHeaderRecord fh = ExtractFrameHeader(body.subspan(p, 10));
    if (!IsFrameId(fh.id.data())) break;  // padding, or bytes that are no frame

    std::uint64_t L;
    if (reading != SizeReading::PerFrame) {
      L = SizeBy(reading, v4, fh.size);
    } else {
      const std::uint64_t first = SizeBy(v4 ? SizeReading::SevenBit : SizeReading::Plain, v4, fh.size);
      const std::uint64_t second = SizeBy(v4 ? SizeReading::Plain : SizeReading::SevenBit, v4, fh.size);
      L = first;
      if (!LandsWell(body, p + 10 + first, gaps) && LandsWell(body, p + 10 + second, gaps)) L = second;
    }

    if (L > S) break;
    if (p + 10 + L > S) {
      // The frames read so far stay; the failure is raised once they are in place.
      if (!firstError) firstError = TagError(kErrSubscript, "ID3v2::ReadTag", std::string(RuntimeMessage(kErrSubscript)));
      break;
    }
    const auto frameBody = body.subspan(p + 10, static_cast<std::size_t>(L));
    p += 10 + static_cast<std::size_t>(L);
    // An empty frame holds nothing to keep (ID3v2.3 allows none), but the
    // frames after it are as good as any: read on.
    if (L == 0) continue;
    if (gaps) {
      // A picture passed over stays out; anything else is read now.
      const std::size_t at = p - frameBody.size();
      if (IsPictureFrameId(fh.id.data(), false) && gaps->Unread(at, frameBody.size())) continue;
      gaps->Fill(at, frameBody.size());
    }
    FrameFromTag made = MakeFrameFromTag(header.majorVersion, v4 && (header.flags & TagHeader::kUnsynchronisation),
                                         fh, frameBody, owner);
    if (made.error && !firstError) firstError = made.error;
    if (made.frame) frames.Add(std::move(made.frame));
  }
  if (v4) ConvertV24FramesToV23(frames);
  if (firstError) throw *firstError;
}

}  // namespace brantag::core
