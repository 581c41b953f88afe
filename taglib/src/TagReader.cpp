#include "TagReader.h"

#include <optional>
#include <vector>

#include "ErrConsts.h"
#include "FrameFactory.h"
#include "ID3v2Enums.h"
#include "TextCodec.h"
#include "Unsynchronisation.h"
#include "frames/TextFrame.h"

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
bool LandsWell(std::span<const std::uint8_t> body, std::uint64_t q) {
  if (q == body.size()) return true;
  if (q > body.size()) return false;
  if (body[q] == 0) return true;
  return body.size() - q >= 10 && IsFrameId(body.data() + q);
}

// The year of an ID3v2.4 recording time, for the ID3v2.3 year frame.
void AddYearFromRecordingTime(clsFrames& frames) {
  const clsFrame* recording = nullptr;
  for (const auto& f : frames) {
    const auto id = f->IdBytes();
    if (id == std::array<std::uint8_t, 4>{'T', 'Y', 'E', 'R'}) return;
    if (!recording && id == std::array<std::uint8_t, 4>{'T', 'D', 'R', 'C'} && f->getFlags()[1] == 0) recording = f.get();
  }
  if (!recording) return;
  std::vector<std::uint8_t> body;
  recording->getBytes(body);
  if (body.empty()) return;
  const std::string text = DecodeStrings(body[0], std::span(body).subspan(1));
  if (text.size() < 4) return;
  for (int i = 0; i < 4; ++i)
    if (text[static_cast<std::size_t>(i)] < '0' || text[static_cast<std::size_t>(i)] > '9') return;
  auto year = std::make_unique<clsText_Frame>();
  year->FrameID("TYER");
  year->Data(text.substr(0, 4));
  frames.Add(std::move(year));
}

}  // namespace

bool IsReadableVersion(const TagHeader& header) { return header.majorVersion == 3 || header.majorVersion == 4; }

void ReadFrames(const TagHeader& header, std::span<const std::uint8_t> body, clsFrames& frames) {
  if (!IsReadableVersion(header)) return;
  if (body.size() > header.tagSize) body = body.first(header.tagSize);

  const bool v4 = header.majorVersion == 4;
  std::vector<std::uint8_t> resynchronised;
  // In ID3v2.3 the whole tag is unsynchronised at once; in ID3v2.4 each frame.
  if (!v4 && (header.flags & TagHeader::kUnsynchronisation)) {
    resynchronised = Resynchronise(body);
    body = resynchronised;
  }

  std::size_t p = 0;
  if (header.flags & TagHeader::kExtendedHeader) {
    const auto ext = ExtendedHeaderSize(header.majorVersion, body);
    if (!ext) return;
    p = *ext;
  }

  const std::uint64_t S = body.size();
  std::optional<TagError> firstError;
  while (p < S && S - p >= 10) {
    const FrameHeaderRecord fh = ExtractFrameHeader(body.subspan(p, 10));
    if (!IsFrameId(fh.id.data())) break;  // padding, or bytes that are no frame

    // Sizes are plain 32-bit numbers in ID3v2.3 and sync-safe in ID3v2.4;
    // writers that mixed the two up are caught by trying the other form
    // when the first does not lead to the next frame, the padding or the end.
    const std::uint64_t plain = ReadUInt32BE(fh.size.data());
    const std::uint64_t sevenBit = v4 ? ReadSyncSafe(fh.size.data()) : static_cast<std::uint64_t>(ByteToLong(fh.size));
    const std::uint64_t first = v4 ? sevenBit : plain, second = v4 ? plain : sevenBit;
    std::uint64_t L = first;
    if (!LandsWell(body, p + 10 + first) && LandsWell(body, p + 10 + second)) L = second;

    if (L < 1 || L > S) break;
    if (p + 10 + L > S) RaiseRuntime(kErrSubscript, "ID3v2::ReadTag");

    const auto frameBody = body.subspan(p + 10, static_cast<std::size_t>(L));
    p += 10 + static_cast<std::size_t>(L);
    FrameFromTag made = MakeFrameFromTag(header.majorVersion, v4 && (header.flags & TagHeader::kUnsynchronisation),
                                         fh, frameBody);
    if (made.error && !firstError) firstError = made.error;
    if (made.frame) frames.Add(std::move(made.frame));
  }
  if (v4) AddYearFromRecordingTime(frames);
  if (firstError) throw *firstError;
}

}  // namespace brantag::core
