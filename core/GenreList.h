#pragma once

// The ID3v1 genres with their common extension: index = genre number.
inline constexpr int kGenreCount = 148;
inline constexpr int kNoGenre = 255;
extern const char* const kGenreNames[kGenreCount];
// The name stored for "no genre".
inline constexpr const char* kNoGenreName = "None";
