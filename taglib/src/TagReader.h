// Reading a tag from bytes: no file access, so it can be fed anything.
#pragma once

#include <cstdint>
#include <span>

#include "Frames.h"
#include "TagHeader.h"

namespace brantag::core {

// Whether a tag with this header is one the library reads (v2.2 to v2.4).
bool IsReadableVersion(const TagHeader& header);

// Appends the frames of the tag body (the bytes after the 10-byte header,
// at most header.tagSize of them; fewer when the file ends early) to
// `frames`. A frame that runs past the end of the body raises error 9; a
// frame body its kind cannot parse is kept uninterpreted, and the first such
// failure is raised once the whole body has been read. Frames appended stay.
// When owner is given, body lies inside its bytes, and frames kept as they
// came (pictures) point there instead of holding copies.
void ReadFrames(const TagHeader& header, std::span<const std::uint8_t> body, clsFrames& frames,
                const SharedBytes& owner = {});

}  // namespace brantag::core
