#pragma once
// The comments of an Ogg Vorbis file, read from its header pages, plain C++ (the fuzz build
// uses it too).
#include <cstddef>
#include <optional>
#include <string>

#include "audioinfo/ByteSource.h"

namespace audioinfo {

// How far into a file the reader goes to reach the end of the three Vorbis headers; a comment
// header with a large picture is a few MB, anything past this is not worth trusting.
inline constexpr std::uint64_t kMaxVorbisHeaderBytes = 64ull * 1024 * 1024;

// The comments of the first logical stream, listed as `vorbiscomment -l -R -e` lists them: one
// line "NAME=value" per comment in file order, each ended by a line feed, the raw bytes passed
// through except backslash, line feed, carriage return and NUL, written "\\", "\n", "\r" and "\0".
// std::nullopt whenever the file is not a plain Ogg Vorbis stream this reader can vouch for (no
// capture pattern at the start, another codec first, a page whose checksum does not match, a
// gap in the page sequence, a packet that does not continue where it should, a header that is
// cut short, over-long or inconsistent, a read error); the caller then asks the comment tool.
// Reads the header pages only, never the audio. Thread-safe: it touches nothing but `source`.
std::optional<std::string> readVorbisCommentListing(ByteSource& source);

// The same for the file at `path` (native encoding); std::nullopt when it cannot be opened or
// is not a regular file.
std::optional<std::string> readVorbisCommentListing(const std::string& path);

} // namespace audioinfo
