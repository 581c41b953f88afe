// Reading a tag from bytes: no file access, so it can be fed anything.
#pragma once

#include <cstdint>
#include <span>

#include "Frames.h"
#include "TagHeader.h"

namespace brantag::core {

// Whether a tag with this header is one the library reads (v2.2 to v2.4).
bool IsReadableVersion(const TagHeader& header);

// A tag body read with gaps where picture payloads were passed over. The
// reader asks for every byte it looks at outside a picture's own body, so
// it reads exactly what it would from the whole body; a picture whose body
// is not all read is left out of the frames.
class BodyGaps {
 public:
  // Reads whatever of body[pos, pos + n) (cut at the body's end) is unread.
  virtual void Fill(std::size_t pos, std::size_t n) = 0;
  // Whether any of body[pos, pos + n) is unread.
  virtual bool Unread(std::size_t pos, std::size_t n) const = 0;

 protected:
  ~BodyGaps() = default;
};

inline void Need(BodyGaps* gaps, std::size_t pos, std::size_t n) {
  if (gaps) gaps->Fill(pos, n);
}

// Frames that hold a picture or a file: the bulk of big tags, never shown as text.
bool IsPictureFrameId(const std::uint8_t* id, bool v22);

// Appends the frames of the tag body (the bytes after the 10-byte header,
// at most header.tagSize of them; fewer when the file ends early) to
// `frames`. A frame that runs past the end of the body raises error 9; a
// frame body its kind cannot parse is kept uninterpreted, and the first such
// failure is raised once the whole body has been read. Frames appended stay.
// When owner is given, body lies inside its bytes, and frames kept as they
// came (pictures) point there instead of holding copies. With gaps, body
// is read only in part (see BodyGaps).
void ReadFrames(const TagHeader& header, std::span<const std::uint8_t> body, clsFrames& frames,
                const SharedBytes& owner = {}, BodyGaps* gaps = nullptr);

}  // namespace brantag::core
