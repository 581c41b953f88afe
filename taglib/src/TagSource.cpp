#include "TagSource.h"

#include <algorithm>

#include "ErrConsts.h"
#include "ID3v2Enums.h"

namespace brantag::core {

namespace {

// Frames whose format flags are all clear keep their body as it stands in the file.
bool PlainBody(const std::uint8_t* header) { return header[9] == 0; }

}  // namespace

void PartialBody::ReadRange(std::size_t pos, std::size_t end, bool exact) {
  if (end <= pos) return;
  const std::size_t got = m_source.Read(m_offset + pos, m_bytes.subspan(pos, end - pos), exact);
  // The body's size was taken from the file's: a shorter file now has changed under us.
  if (got != end - pos) RaiseRuntime(kErrSubscript, "ID3v2::ReadTag");
}

void PartialBody::ReadTo(std::size_t end) {
  end = std::min(end, m_bytes.size());
  if (end <= m_front) return;
  ReadRange(m_front, end, false);
  m_front = end;
}

void PartialBody::ReadAllButPictures(const TagHeader& header) {
  const std::size_t S = m_bytes.size();
  const bool v22 = header.majorVersion == 2;
  const std::size_t headerSize = v22 ? 6 : 10;
  std::size_t p = 0;
  if (!v22 && (header.flags & TagHeader::kExtendedHeader)) {
    ReadTo(4);
    // Checked against the whole body, as the parser does; it reads only its size field.
    const auto size = ExtendedHeaderSize(header.majorVersion, m_bytes);
    if (!size) {
      ReadTo(S);
      return;
    }
    ReadTo(*size);
    p = *size;
  }
  // The walk by the version's own size coding; the parser may choose the
  // other one for the whole tag, and then reads what it needs of the gaps.
  while (S - p >= headerSize) {
    ReadTo(p + headerSize);
    const std::uint8_t* h = m_bytes.data() + p;
    if (!(h[0] >= 'A' && h[0] <= 'Z')) break;
    std::uint64_t L;
    if (v22) {
      L = (std::uint64_t{h[3]} << 16) | (std::uint64_t{h[4]} << 8) | h[5];
    } else if (header.majorVersion == 4) {
      L = ReadSyncSafe(h + 4);
    } else {
      L = ReadUInt32BE(h + 4);
    }
    if (L > S - p - headerSize) break;
    const std::size_t end = p + headerSize + static_cast<std::size_t>(L);
    if (IsPictureFrameId(h, v22) && (v22 || PlainBody(h)) && end > m_front) {
      m_gaps.push_back({m_front, end});
      m_front = end;
    } else {
      ReadTo(end);
    }
    p = end;
  }
  ReadTo(S);  // padding, and whatever the walk did not take for frames
}

void PartialBody::Fill(std::size_t pos, std::size_t n) {
  const std::size_t end = std::min(m_bytes.size(), pos + n);
  for (std::size_t i = 0; i < m_gaps.size() && pos < end;) {
    Gap& g = m_gaps[i];
    if (g.end <= pos) {
      ++i;
      continue;
    }
    if (g.begin >= end) break;
    const std::size_t from = std::max(g.begin, pos), to = std::min(g.end, end);
    ReadRange(from, to, true);
    if (from == g.begin && to == g.end) {
      m_gaps.erase(m_gaps.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (from == g.begin) {
      g.begin = to;
    } else if (to == g.end) {
      g.end = from;
    } else {
      const Gap after{to, g.end};
      g.end = from;
      m_gaps.insert(m_gaps.begin() + static_cast<std::ptrdiff_t>(i) + 1, after);
    }
    pos = to;
  }
}

bool PartialBody::Unread(std::size_t pos, std::size_t n) const {
  const std::size_t end = pos + n;
  for (const Gap& g : m_gaps)
    if (g.begin < end && pos < g.end) return true;
  return false;
}

}  // namespace brantag::core
