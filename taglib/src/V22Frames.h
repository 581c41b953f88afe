// The frames of an ID3v2.2 tag (three-letter ids, three-byte sizes, no
// flags) brought into the ID3v2.3 frame set.
#pragma once

#include <cstdint>
#include <span>

#include "Frames.h"
#include "TagReader.h"

namespace brantag::core {

// Appends the frames of a v2.2 tag body (unsynchronisation already undone)
// to `frames` as v2.3 frames. A frame that runs past the end of the body
// raises error 9 once the frames before it are in place; frames v2.3 has no
// counterpart for are left out. Frames may point into the bytes of owner,
// when given, which then hold body. With gaps, body is read only in part
// (see BodyGaps in TagReader.h).
void ReadV22Frames(std::span<const std::uint8_t> body, clsFrames& frames, const SharedBytes& owner = {},
                   BodyGaps* gaps = nullptr);

}  // namespace brantag::core
