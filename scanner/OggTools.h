#pragma once
#include <QString>
#include <optional>
#include <string>

// Reads a file's comments as the comment tool lists them, std::nullopt to leave the file to the tool.
using OggCommentReader = std::optional<std::string> (*)(const std::string& nativePath);

// How long one run of a tool may take before it is ended.
inline constexpr int kOggInfoTimeoutMs = 120000;

// The tools the ogg pass runs; the defaults are Debian's on the search path and the reader of
// the Vorbis headers. A scan takes them from its window, so a test can put its own in place.
struct OggTools {
    QString infoProgram;    // empty: ogginfo
    QString commentProgram; // empty: vorbiscomment
    OggCommentReader commentReader = nullptr; // nullptr: the comments are read from the headers
    int timeoutMs = kOggInfoTimeoutMs;
};
