// Fuzz target: the tag reader and the frame parsers, from bytes only.
// Input byte 0 picks what is fed: the whole tag reader (with a write and a
// second read of what it produced), or one frame kind's parser.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "ErrConsts.h"
#include "FrameFactory.h"
#include "Frames.h"
#include "ID3v2.h"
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

void WholeTag(std::span<const std::uint8_t> input) {
  clsFrames frames;
  try {
    clsID3v2::ParseTag(input, frames);
  } catch (const TagError& e) {
    Expect(e.Number() != 0);
  }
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
