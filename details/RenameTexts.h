#pragma once

// Texts of the renaming windows beyond those the windows caption with.
namespace RenameText {
inline constexpr int NameTaken = 800;
inline constexpr int BadCharacters = 801;
inline constexpr int NameTooLong = 802;
inline constexpr int RenameFailed = 803;
inline constexpr int DatabaseFailed = 804;
inline constexpr int NamesTaken = 805;
inline constexpr int NamesInvalid = 806;
inline constexpr int NotRenamed = 807;
} // namespace RenameText
