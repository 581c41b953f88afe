/*
 * Turns encoded text bytes into UTF-8 and back, with code points as the step in between. Decoding
 * goes through AppendField, which picks a decoder by the encoding byte and appends to the caller's
 * string; DecodeStrings calls it once for each terminated piece. A malformed sequence or a lone
 * surrogate becomes U+FFFD and decoding goes on. NextCodePoint is the one reader of multi-byte
 * UTF-8, shared by decoding, FitsLatin1 and EncodeStrings. No state is kept between calls.
 */
#include "TextCodec.h"

#include <cstring>

namespace brantag::core {

namespace {

// Lies above 0xFF, so malformed UTF-8 fails FitsLatin1 and comes out as '?' in the one-byte branch
// of EncodeStrings.
constexpr char32_t kReplacement = 0xFFFD;

// Next code point of UTF-8 text at i; advances i. Never reads past the end.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // The caller must pass i inside s. This byte is consumed whatever follows, so the loops that
  // call here always move on.
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kReplacement;
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte that does not fit is left unconsumed and starts the next character: C3 41 gives
    // U+FFFD, then 'A'.
    if ((b & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  // The smallest value each sequence length may carry, indexed by the count of extra bytes. C0 80
  // yields 0, below 0x80, and is refused as overlong; surrogates written as UTF-8 are refused as
  // well.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

// Writes the UTF-8 form of cp at p (room for 4 bytes); returns the end.
char* PutUtf8(char32_t cp, char* p) {
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return p;
}

// Appends the bytes before the first one outside ASCII; returns their count.
std::size_t AppendAscii(const std::uint8_t* b, std::size_t n, std::string& out) {
  std::size_t i = 0;
  while (i < n && b[i] < 0x80) ++i;
  out.append(reinterpret_cast<const char*>(b), i);
  return i;
}

void AppendLatin1(std::span<const std::uint8_t> b, std::string& out) {
  for (std::size_t i = 0; i < b.size();) {
    i += AppendAscii(b.data() + i, b.size() - i, out);
    // A Latin-1 byte is its own code point, so E9 becomes C3 A9.
    if (i < b.size()) AppendUtf8(b[i++], out);
  }
}

// Written straight into the string: a code unit takes at most three bytes
// of UTF-8, a surrogate pair (two units) four.
void AppendUtf16(std::span<const std::uint8_t> b, bool bigEndian, std::string& out) {
  const std::size_t n = b.size() & ~std::size_t{1};  // an odd last byte is no character
  const std::size_t start = out.size();
  // Room for the worst case, three bytes a unit, lets the loop write through p without checks. The
  // resize at the end cuts off what was not used.
  out.resize(start + n / 2 * 3);
  char* const first = out.data() + start;
  char* p = first;
  for (std::size_t i = 0; i < n; i += 2) {
    char32_t u = bigEndian ? char32_t((b[i] << 8) | b[i + 1]) : char32_t((b[i + 1] << 8) | b[i]);
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      // Both bytes of the second unit must lie inside n; a high surrogate at the very end falls
      // through to the replacement.
      if (i + 3 < n) {
        const char32_t lo = bigEndian ? char32_t((b[i + 2] << 8) | b[i + 3]) : char32_t((b[i + 3] << 8) | b[i + 2]);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of i below skips
          // the low half, which would otherwise be read again as a lone surrogate.
          p = PutUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), p);
          i += 2;
          continue;
        }
      }
      // Only the high surrogate is replaced; the unit after it is decoded by itself in the next
      // round.
      u = kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = kReplacement;
    }
    p = PutUtf8(u, p);
  }
  out.resize(start + static_cast<std::size_t>(p - first));
}

// DecodeField, appending to out.
void AppendField(std::uint8_t enc, std::span<const std::uint8_t> b, std::string& out) {
  switch (enc) {
    case kUtf16:
      if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return AppendUtf16(b.subspan(2), true, out);
      if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return AppendUtf16(b.subspan(2), false, out);
      // No byte-order mark although the standard asks for one: software that
      // left it out wrote for Windows, so little endian is the better guess.
      return AppendUtf16(b, false, out);
    case kUtf16BE:
      if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return AppendUtf16(b.subspan(2), true, out);
      return AppendUtf16(b, true, out);
    case kUtf8: {
      if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b = b.subspan(3);
      const std::string_view raw(reinterpret_cast<const char*>(b.data()), b.size());
      for (std::size_t i = 0; i < raw.size();) {
        i += AppendAscii(b.data() + i, b.size() - i, out);
        if (i < raw.size()) AppendUtf8(NextCodePoint(raw, i), out);
      }
      return;
    }
    default:
      // Encoding 0 and bytes the standard does not define alike: one byte, one character.
      return AppendLatin1(b, out);
  }
}

}  // namespace

// Same bit layout as PutUtf8, but grows the string instead of needing room beforehand. The value
// is not checked for range.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string Utf8ToCodePoints(std::string_view utf8) {
  std::u32string out;
  // Each code point uses up at least one byte, so this capacity is enough.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
  return out;
}

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  AppendLatin1(bytes, out);
  return out;
}

bool FitsLatin1(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    // Malformed UTF-8 also ends here, as its replacement is above 0xFF. Empty text fits.
    if (NextCodePoint(utf8, i) > 0xFF) return false;
  }
  return true;
}

std::size_t TerminatorWidth(std::uint8_t enc) { return (enc == kUtf16 || enc == kUtf16BE) ? 2 : 1; }

// The index returned counts from the start of bytes, not from the position where the search began.
std::size_t FindTerminator(std::uint8_t enc, std::span<const std::uint8_t> bytes, std::size_t from) {
  if (TerminatorWidth(enc) == 1) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (from >= bytes.size()) return std::string::npos;
    const void* nul = std::memchr(bytes.data() + from, 0, bytes.size() - from);
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data()) : std::string::npos;
  }
  // Steps by whole units, so from must lie on a unit boundary. In 41 00 00 00, a little-endian 'A'
  // and its terminator, the match is at 2; a bytewise search would stop at 1 and split the letter.
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
  return std::string::npos;
}

std::string DecodeField(std::uint8_t enc, std::span<const std::uint8_t> b) {
  std::string out;
  out.reserve(b.size());
  AppendField(enc, b, out);
  return out;
}

std::string DecodeStrings(std::uint8_t enc, std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t width = TerminatorWidth(enc);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t term = FindTerminator(enc, bytes, pos);
    if (term == std::string::npos) {
      // The last piece had no terminator, so none is added to the result.
      AppendField(enc, bytes.subspan(pos), out);
      break;
    }
    // Each piece is decoded by itself, so a byte-order mark at its start is honoured and dropped.
    AppendField(enc, bytes.subspan(pos, term - pos), out);
    out.push_back('\0');
    // A terminator at the very end leaves no empty piece behind it: one-byte 41 00 42 00 gives
    // "A", NUL, "B", NUL.
    pos = term + width;
  }
  return out;
}

// Reverses DecodeStrings: every NUL in text becomes a terminator of the encoding's width, and an
// unterminated last piece stays so. Only kUtf16 selects two-byte units; other values take the
// one-byte branch.
void EncodeStrings(std::uint8_t enc, std::string_view text, std::vector<std::uint8_t>& out) {
  const bool utf16 = enc == kUtf16;
  out.reserve(out.size() + (utf16 ? 2 * text.size() + 4 : text.size() + 1));
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nul = text.find('\0', start);
    const std::string_view piece = text.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start);
    const bool terminated = nul != std::string_view::npos;
    // Reached with empty text or after a closing NUL; stopping here avoids writing a byte-order
    // mark with no string behind it.
    if (!terminated && piece.empty()) break;
    if (utf16) {
      // Little-endian mark, repeated for each piece, even an empty one that is terminated.
      out.push_back(0xFF);
      out.push_back(0xFE);
      for (std::size_t i = 0; i < piece.size();) {
        char32_t cp = NextCodePoint(piece, i);
        if (cp >= 0x10000) {
          // U+1F600 leaves 0xF600, split into D83D and DE00 and written as 3D D8 00 DE.
          cp -= 0x10000;
          const char32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
          out.push_back(static_cast<std::uint8_t>(hi));
          out.push_back(static_cast<std::uint8_t>(hi >> 8));
          out.push_back(static_cast<std::uint8_t>(lo));
          out.push_back(static_cast<std::uint8_t>(lo >> 8));
        } else {
          out.push_back(static_cast<std::uint8_t>(cp));
          out.push_back(static_cast<std::uint8_t>(cp >> 8));
        }
      }
      if (terminated) {
        out.push_back(0);
        out.push_back(0);
      }
    } else {
      for (std::size_t i = 0; i < piece.size();) {
        if (static_cast<unsigned char>(piece[i]) < 0x80) {
          out.push_back(static_cast<std::uint8_t>(piece[i++]));
          continue;
        }
        const char32_t cp = NextCodePoint(piece, i);
        out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : std::uint8_t{'?'});
      }
      if (terminated) out.push_back(0);
    }
    if (!terminated) break;
    start = nul + 1;
  }
}

}  // namespace brantag::core
