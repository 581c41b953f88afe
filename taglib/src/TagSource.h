// Reading a tag from a file the caller has open, passing over picture payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "TagHeader.h"
#include "TagReader.h"

namespace brantag::core {

// The bytes of a file someone else opened.
class TagSource {
 public:
  virtual std::uint64_t Size() = 0;
  // Copies up to out.size() bytes from offset; fewer only at the end of the
  // file. Failures raise. `exact`: the bytes lie inside a picture passed
  // over, so nothing around them is wanted.
  virtual std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out, bool exact) = 0;

 protected:
  ~TagSource() = default;
};

// The body of a tag (the bytes after its header, at `offset` in the file)
// read into `bytes` in part: ReadAllButPictures reads everything except the
// payloads of the pictures the frames' own walk meets; the parser reads
// from those payloads only the bytes it looks at (a few, where a frame size
// read the other way lands).
class PartialBody final : public BodyGaps {
 public:
  PartialBody(TagSource& source, std::uint64_t offset, std::span<std::uint8_t> bytes)
      : m_source(source), m_offset(offset), m_bytes(bytes) {}

  void ReadAllButPictures(const TagHeader& header);
  void Fill(std::size_t pos, std::size_t n) override;
  bool Unread(std::size_t pos, std::size_t n) const override;

 private:
  struct Gap {
    std::size_t begin;
    std::size_t end;
  };
  // Reads body[pos, end) in order; the file must hold them (a short read raises 9).
  void ReadRange(std::size_t pos, std::size_t end, bool exact);
  void ReadTo(std::size_t end);

  TagSource& m_source;
  std::uint64_t m_offset;
  std::span<std::uint8_t> m_bytes;
  std::size_t m_front = 0;    // everything before is read or a gap
  std::vector<Gap> m_gaps;     // in order, disjoint
};

}  // namespace brantag::core
