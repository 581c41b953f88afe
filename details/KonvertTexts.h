#pragma once

// Texts of the conversion beyond those of its options window.
namespace KonvertText {
inline constexpr int EncoderMissing = 810;
inline constexpr int CannotConvertTitle = 811;
inline constexpr int FormatsDiffer = 812;
inline constexpr int Converted = 813;
inline constexpr int Failed = 814;
inline constexpr int SkippedNotWav = 815;
inline constexpr int SkippedExists = 816;
inline constexpr int FinishedTitle = 817;
inline constexpr int NotPcm = 818;
inline constexpr int Deleted = 819;
inline constexpr int TooLarge = 820;
inline constexpr int EncoderNotStarted = 821;
inline constexpr int NotDeleted = 822;
} // namespace KonvertText
