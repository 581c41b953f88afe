#pragma once

// Names of the interface texts' numbers, as the language components answer them (GetResString).
// Each window or module keeps its names in a block of its own.
namespace TextId {

// Main window and file list (720 to 739).
inline constexpr int NoProgramToOpen = 720;  // a file exists but the desktop has no program for it
inline constexpr int TitleCountOne = 721;    // " Titel" / " title" after a count of one

// Renaming one and several files (frmFileName, frmFilesName); own texts 800 to 809.
inline constexpr int RuleUnderscores = 112;
inline constexpr int RuleUmlauts = 113;
inline constexpr int RuleBrackets = 114;
inline constexpr int RuleNumbers = 115;
inline constexpr int ChangeName = 116;
inline constexpr int ButtonCancel = 102;
inline constexpr int EnterAName = 336;
inline constexpr int DuplicateEntries = 338;
inline constexpr int FileToRenameGone = 339;
inline constexpr int CannotRenameTitle = 340;
inline constexpr int EnterCompleteName = 341;
inline constexpr int FileNameFrame = 530;
inline constexpr int FileNameTitle = 531;
inline constexpr int FileNamesFrame = 532;
inline constexpr int FileNamesTitle = 533;
inline constexpr int RenameNameTaken = 800;     // a file of this name exists (on disk or stored)
inline constexpr int RenameBadCharacters = 801; // "/" or a control character
inline constexpr int RenameNameTooLong = 802;
inline constexpr int RenameFailed = 803;        // followed by the system's reason
inline constexpr int RenameDatabaseFailed = 804; // the file keeps its old name
inline constexpr int RenameNamesTaken = 805;
inline constexpr int RenameNamesInvalid = 806;
inline constexpr int RenameNotRenamed = 807;    // the batch's files that failed

// Conversion to mp3 and its options window; own texts 810 to 829.
inline constexpr int ButtonBrowse = 117;
inline constexpr int ChooseFolderTitle = 342;
inline constexpr int ConvertingFiles = 375;
inline constexpr int TargetFolderMissing = 376;
inline constexpr int SavedInSourceFolder = 377;
inline constexpr int FolderMissingTitle = 378;
inline constexpr int TargetFolderLabel = 534;
inline constexpr int BitrateLabel = 535;
inline constexpr int ModeStereo = 536;
inline constexpr int ModeMono = 537;
inline constexpr int JoinWavFiles = 538;
inline constexpr int NoGapFiles = 539;
inline constexpr int DeleteWavFiles = 540;
inline constexpr int ShowConvertOptions = 541;
inline constexpr int ConvertOptionsTitle = 542;
inline constexpr int EncoderMissing = 810;
inline constexpr int CannotConvertTitle = 811;
inline constexpr int WavFormatsDiffer = 812;
inline constexpr int ReportConverted = 813;
inline constexpr int ReportFailed = 814;
inline constexpr int ReportNotWav = 815;
inline constexpr int ReportOutputExists = 816;
inline constexpr int ConvertFinishedTitle = 817;
inline constexpr int WavNotPcm = 818;
inline constexpr int ReportDeleted = 819;
inline constexpr int JoinedWavTooLarge = 820;
inline constexpr int EncoderNotStarted = 821;
inline constexpr int WavNotDeleted = 822;

// Category tree and the category list editor (frmEditTree); EnterAName and DuplicateEntries above too.
inline constexpr int ButtonOK = 101;
inline constexpr int ButtonDelete = 107;
inline constexpr int ButtonEdit = 109;
inline constexpr int ButtonSave = 110;
inline constexpr int ButtonNew = 111;
inline constexpr int CannotOpenFile = 316;    // playing an entry failed
inline constexpr int CannotPlayTitle = 317;
inline constexpr int CannotOpenTitle = 329;
inline constexpr int FileNotFound = 330;
inline constexpr int SaveCancelledTitle = 337;
inline constexpr int WantToContinue = 359;
inline constexpr int CategoryContentDeleted = 362;
inline constexpr int ConfirmDeleteTitle = 363;
inline constexpr int LibraryContentDeleted = 364;
inline constexpr int CategoriesLabel = 528;
inline constexpr int EditTreeTitle = 529;
inline constexpr int LibraryRoot = 591;

// Failures of the database, the temporary folder, the settings file and the ogg tools, in
// the user's words (900 to 929).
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
inline constexpr int SeenBefore = 920; // reason a folder reached again is left out

// Charts and the toplist options (frmChart, frmOptToplist); own texts 840 to 849; ButtonOK, CannotOpenFile and
// CannotPlayTitle above too.
inline constexpr int ShowInList = 124;
inline constexpr int ChartNewestTitle = 500;
inline constexpr int ChartPlace = 501;
inline constexpr int ChartName = 502;
inline constexpr int ChartHits = 503;
inline constexpr int ChartTopTitle = 504;
inline constexpr int ChartDate = 505;
inline constexpr int ToplistCountLabel = 547;
inline constexpr int ToplistReset = 548;
inline constexpr int ToplistOptionsTitle = 549;
inline constexpr int ToplistResetQuestion = 840;

} // namespace TextId
