// Which frame ids the library interprets, and frames made from tag bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ErrConsts.h"
#include "Frame.h"

namespace brantag::core {

struct FrameHeaderRecord {
  std::array<std::uint8_t, 4> id{};
  std::array<std::uint8_t, 4> size{};
  std::array<std::uint8_t, 2> flags{};
};

// Ten header bytes split into id, size and flags; another length raises 110.
FrameHeaderRecord ExtractFrameHeader(std::span<const std::uint8_t> bytes);

// The 4-character id of an eID3FrameIDs value; other values raise 108.
std::string_view LookupFrameID(std::int32_t a_eFrameID);

// 1 text, 2 web (WXXX), 3 comment (COMM), 4 anything else.
FrameKind GetFrameKind(std::span<const std::uint8_t, 4> id);
FrameKind GetFrameKind(std::string_view id);

std::unique_ptr<clsFrame> NewFrame(FrameKind kind);

struct FrameFromTag {
  std::unique_ptr<clsFrame> frame;  // empty: the frame cannot be carried into ID3v2.3
  std::optional<TagError> error;    // the body did not parse as its kind; kept as is
};

// A frame of a tag of that major version (3 or 4), made ready to be written
// as ID3v2.3: v2.4 flags and encodings are translated, frame-level
// unsynchronisation undone; interpreted kinds are parsed, every other frame
// keeps its body byte for byte. When owner is given, body lies inside its
// bytes and a frame kept as it came points there instead of copying; head,
// when given, are bytes of a converted frame's own that come before body.
FrameFromTag MakeFrameFromTag(std::uint8_t majorVersion, bool tagUnsynchronised, const FrameHeaderRecord& header,
                              std::span<const std::uint8_t> body, const SharedBytes& owner = {},
                              std::span<const std::uint8_t> head = {});

}  // namespace brantag::core
