// Fuzz target: the tag reader and the frame parsers, from bytes only.
// Input byte 0 picks what is fed: the whole tag reader (with a read from an
// open file, whole and passing pictures over, a write and a second read of
// what it produced), or one frame kind's parser.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ErrConsts.h"
#include "FrameFactory.h"
#include "Frames.h"
#include "ID3v2.h"
#include "TagSource.h"
#include "TagWriter.h"
#include "frames/CommentFrame.h"
#include "frames/TextFrame.h"
#include "frames/WebFrame.h"

using namespace brantag::core;

namespace {

void Expect(bool condition) {
  if (!condition) __builtin_trap();
}

// Decoded text must survive being encoded and decoded again.
template <class Frame>
void RoundTrip(std::span<const std::uint8_t> body) {
  Frame frame;
  try {
    frame.parseBytes(body);
  } catch (const TagError&) {
    return;
  }
  std::vector<std::uint8_t> bytes;
  frame.getBytes(bytes);
  Expect(bytes.size() == body.size() && std::equal(bytes.begin(), bytes.end(), body.begin()));
  const std::string data = frame.Data(), description = frame.Description();
  frame.ForgetSourceBytes();
  frame.getBytes(bytes);
  Expect(static_cast<std::size_t>(frame.FrameSize()) == bytes.size());
  Frame again;
  again.parseBytes(bytes);
  if constexpr (!std::is_same_v<Frame, clsWeb_Frame>) Expect(again.Data() == data);
  // A description without its terminator (a body that had none) cannot come back the same.
  if (!description.empty() && description.back() == '\0') Expect(again.Description() == description);
}

// Read from bytes the frames share rather than copy (as ReadTag reads a
// file), the tag gives the same frames. The frames alone hold the bytes
// afterwards, so a frame pointing anywhere else shows as a use after free.
void SharedRead(std::span<const std::uint8_t> input, const clsFrames& copied, bool copiedFailed) {
  std::shared_ptr<std::uint8_t[]> bytes = std::make_shared_for_overwrite<std::uint8_t[]>(input.size());
  std::copy(input.begin(), input.end(), bytes.get());
  clsFrames frames;
  bool failed = false;
  try {
    clsID3v2::ParseTag(std::span<const std::uint8_t>(bytes.get(), input.size()), frames, bytes);
  } catch (const TagError&) {
    failed = true;
  }
  bytes.reset();
  Expect(failed == copiedFailed && frames.Count() == copied.Count());
  std::vector<std::uint8_t> a, b;
  for (std::int32_t i = 1; i <= frames.Count(); ++i) {
    const clsFrame& x = frames.Item(i);
    const clsFrame& y = copied.Item(i);
    x.getBytes(a);
    y.getBytes(b);
    Expect(x.Kind() == y.Kind() && x.IdBytes() == y.IdBytes() && x.getFlags() == y.getFlags() && a == b &&
           x.Data() == y.Data() && x.Description() == y.Description() && x.TextEncoding() == y.TextEncoding());
  }
}

bool SameFrame(const clsFrame& x, const clsFrame& y) {
  std::vector<std::uint8_t> a, b;
  x.getBytes(a);
  y.getBytes(b);
  return x.Kind() == y.Kind() && x.IdBytes() == y.IdBytes() && x.getFlags() == y.getFlags() && a == b &&
         x.Data() == y.Data() && x.Description() == y.Description() && x.TextEncoding() == y.TextEncoding();
}

bool IsPicture(const clsFrame& frame) {
  const auto id = frame.IdBytes();
  return std::equal(id.begin(), id.end(), "APIC") || std::equal(id.begin(), id.end(), "GEOB");
}

// The input as a file someone else has open.
class MemoryFile final : public TagSource {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::uint64_t Size() override { return m_bytes.size(); }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out, bool) override {
    if (offset >= m_bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), m_bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

// Read from an open file, the tag gives the frames and the failure of a read
// of all its bytes; passing pictures over may only leave pictures out.
void OpenFileRead(std::span<const std::uint8_t> input, const clsFrames& parsed, bool parsedFailed) {
  for (const bool skip : {false, true}) {
    MemoryFile file(input);
    clsID3v2 tag;
    bool failed = false;
    try {
      tag.ReadTagFrom(file, skip);
    } catch (const TagError&) {
      failed = true;
    }
    Expect(failed == parsedFailed);
    const clsFrames& got = tag.Frames();
    std::int32_t j = 1;
    for (std::int32_t i = 1; i <= parsed.Count(); ++i) {
      if (j <= got.Count() && SameFrame(got.Item(j), parsed.Item(i))) {
        ++j;
        continue;
      }
      Expect(skip && IsPicture(parsed.Item(i)));
    }
    Expect(j == got.Count() + 1);
  }
}

void WholeTag(std::span<const std::uint8_t> input) {
  clsFrames frames;
  bool failed = false;
  try {
    clsID3v2::ParseTag(input, frames);
  } catch (const TagError& e) {
    Expect(e.Number() != 0);
    failed = true;
  }
  SharedRead(input, frames, failed);
  OpenFileRead(input, frames, failed);
  for (const auto& frame : frames) {
    (void)frame->Data();
    (void)frame->Description();
    (void)frame->FrameSize();
  }
  std::vector<std::uint8_t> tag;
  try {
    tag = RenderTag(frames, "fuzz");
  } catch (const TagError&) {
    return;
  }
  clsFrames again;
  try {
    Expect(clsID3v2::ParseTag(tag, again));
  } catch (const TagError& e) {
    // What we write must never run past its own end.
    Expect(e.Number() != kErrSubscript);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: RoundTrip<clsText_Frame>(rest); break;
    case 1: RoundTrip<clsWeb_Frame>(rest); break;
    case 2: RoundTrip<clsComment_Frame>(rest); break;
    default: WholeTag(rest); break;
  }
  return 0;
}
