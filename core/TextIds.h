#pragma once

// Names of the interface texts' numbers, as the language components answer them (GetResString).
// Each window or module keeps its names in a block of its own.
namespace TextId {

// Main window and file list (720 to 739).
inline constexpr int NoProgramToOpen = 720;  // a file exists but the desktop has no program for it
inline constexpr int TitleCountOne = 721;    // " Titel" / " title" after a count of one

} // namespace TextId
