// An independent, strict ID3v2.3 reader for the tests: written from the
// standard, sharing no code with the library.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "support.h"

namespace standard {

using support::Bytes;

// Splits a byte vector that starts with an ID3v2.3 tag into frame ids and bodies, and turns text
// bodies into UTF-8. ReadStandard checks the header and walks the frames; StandardTag::Text then
// looks up a body and hands it to DecodeText, which builds its result through Utf8. Broken rules
// go through REQUIRE, so they throw check::Abort and end the running case.
inline std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// Text of encoding 0 or 1, terminators dropped.
inline std::string DecodeText(std::uint8_t enc, const Bytes& b, std::size_t from) {
  std::string out;
  if (enc == 0) {
    // Each Latin-1 byte is its own code point: 0xDC becomes the two bytes C3 9C.
    for (std::size_t i = from; i < b.size(); ++i)
      if (b[i]) out += Utf8(b[i]);
    return out;
  }
  REQUIRE(enc == 1);
  // Text without a byte order mark is read as little-endian.
  bool le = true;
  for (std::size_t i = from; i + 1 < b.size(); i += 2) {
    const unsigned u = le ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]);
    if (u == 0xFEFF) continue;
    // A mark that reads as FFFE was written in the other byte order, so the order flips from here
    // on.
    if (u == 0xFFFE) {
      le = !le;
      continue;
    }
    if (u == 0) continue;
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
      const unsigned lo = le ? (b[i + 2] | (b[i + 3] << 8)) : ((b[i + 2] << 8) | b[i + 3]);
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      out += Utf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
      i += 2;
      continue;
    }
    out += Utf8(u);
  }
  return out;
}

struct StandardTag {
  std::vector<std::pair<std::string, Bytes>> frames;
  std::size_t end = 0;  // first byte after the tag
  const Bytes* Find(const std::string& id) const {
    // With duplicate ids the first frame wins; the pointer refers into frames.
    for (const auto& f : frames)
      if (f.first == id) return &f.second;
    return nullptr;
  }
  std::string Text(const std::string& id) const {
    const Bytes* b = Find(id);
    return b && !b->empty() ? DecodeText((*b)[0], *b, 1) : std::string("<none>");
  }
};

// Header size sync-safe, frame sizes plain 32-bit big-endian; every frame
// must end inside the tag, and after the last one only zero padding may follow.
inline StandardTag ReadStandard(const Bytes& f) {
  StandardTag t;
  REQUIRE(f.size() >= 10 && f[0] == 'I' && f[1] == 'D' && f[2] == '3' && f[3] == 3);
  for (int i = 6; i < 10; ++i) REQUIRE(f[static_cast<std::size_t>(i)] < 0x80);
  // Seven bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257. The ten header bytes are not
  // included.
  const std::size_t size = (std::size_t(f[6]) << 21) | (std::size_t(f[7]) << 14) | (std::size_t(f[8]) << 7) | f[9];
  t.end = 10 + size;
  REQUIRE(t.end <= f.size());
  std::size_t p = 10;
  while (p + 10 <= t.end && f[p] != 0) {
    const std::string id(f.begin() + long(p), f.begin() + long(p) + 4);
    for (char c : id) REQUIRE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    const std::size_t n = (std::size_t(f[p + 4]) << 24) | (std::size_t(f[p + 5]) << 16) | (std::size_t(f[p + 6]) << 8) |
                          f[p + 7];
    REQUIRE(n > 0 && p + 10 + n <= t.end);
    t.frames.emplace_back(id, Bytes(f.begin() + long(p) + 10, f.begin() + long(p + 10 + n)));
    p += 10 + n;
  }
  // This also covers a remainder too short for a frame header.
  for (; p < t.end; ++p) REQUIRE(f[p] == 0);
  return t;
}

}  // namespace standard
