// Text of frame bodies: decoding and encoding by the ID3v2 encoding byte.
// Inside the library text is UTF-8; a NUL character stands for a string
// terminator in the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brantag::core {

enum TextEncodingByte : std::uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3 };

// Bytes a terminator takes in that encoding.
std::size_t TerminatorWidth(std::uint8_t enc);

// Position of the first terminator at or after `from` (for UTF-16 only at
// even distances from `from`), or npos.
std::size_t FindTerminator(std::uint8_t enc, std::span<const std::uint8_t> bytes, std::size_t from = 0);

// One string without terminator.
std::string DecodeField(std::uint8_t enc, std::span<const std::uint8_t> bytes);

// A run of strings: each terminator becomes a NUL character.
std::string DecodeStrings(std::uint8_t enc, std::span<const std::uint8_t> bytes);

// Inverse of DecodeStrings for encodings 0 (ISO-8859-1; characters outside
// it become '?') and 1 (UTF-16 little endian, a byte-order mark before each
// string). Text after the last NUL gets no terminator.
void EncodeStrings(std::uint8_t enc, std::string_view text, std::vector<std::uint8_t>& out);

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes);
bool FitsLatin1(std::string_view utf8);
// Code points of UTF-8 text; malformed sequences give U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view utf8);
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace brantag::core
