#pragma once

// Names of the texts that explain failures of the database, the temporary folder, the
// settings file and the ogg tool in the user's words.
namespace TextId {

inline constexpr int AlreadyRunning = 900;         // "Vellomar läuft bereits mit dieser Datenbank:"
inline constexpr int AlreadyRunningWhatToDo = 901; // switch to the open window; this copy closes
inline constexpr int AlreadyRunningTitle = 902;
inline constexpr int DatabaseFolderReadOnly = 903;
inline constexpr int DatabaseFileReadOnly = 904;
inline constexpr int DatabaseWritableWhatToDo = 905;
inline constexpr int DatabaseNotWritableTitle = 906;
inline constexpr int DbErrorReadOnly = 907;
inline constexpr int DbErrorDiskFull = 908;
inline constexpr int DbErrorBusy = 909;
inline constexpr int DbErrorDamaged = 910;
inline constexpr int DbErrorOther = 911;
inline constexpr int TempFolderUnusable = 912;
inline constexpr int TempFolderWhatToDo = 913;
inline constexpr int TempFolderUnusableTitle = 914;
inline constexpr int SettingsNotSaved = 915;
inline constexpr int SettingsWhatToDo = 916;
inline constexpr int SettingsNotSavedTitle = 917;
inline constexpr int ValueLeftOut = 918; // scan log: " - Wert nicht lesbar, ausgelassen... "
inline constexpr int ToolTimedOut = 919; // reason a file was skipped

} // namespace TextId
