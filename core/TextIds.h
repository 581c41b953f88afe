#pragma once

// Names of the interface texts' numbers, as the language components answer them (GetResString).
// Each window or module keeps its names in a block of its own.
namespace TextId {

// Buttons shared by the dialogs.
inline constexpr int OK = 101;
inline constexpr int Cancel = 102;
inline constexpr int SystemInfo = 103;
inline constexpr int Close = 108;
inline constexpr int Save = 110;
inline constexpr int Browse = 117;
inline constexpr int Go = 123;

// Menus and menu items of the main window.
inline constexpr int MenuFile = 201;
inline constexpr int MenuView = 202;
inline constexpr int MenuEdit = 203;
inline constexpr int MenuExtras = 204;
inline constexpr int MenuOptions = 205;
inline constexpr int MenuHelp = 206;
inline constexpr int MenuScan = 207;
inline constexpr int MenuPlayer = 208;
inline constexpr int MenuPrint = 209;
inline constexpr int MenuExportLibrary = 210;
inline constexpr int MenuImportLibrary = 211;
inline constexpr int MenuCleanDatabase = 212;
inline constexpr int MenuExit = 213;
inline constexpr int MenuMp3 = 214;
inline constexpr int MenuOgg = 215;
inline constexpr int MenuWav = 216;
inline constexpr int MenuShowGridlines = 217;
inline constexpr int MenuSwapArtistTitle = 218;
inline constexpr int MenuChangeFilename = 219;
inline constexpr int MenuDelete = 220;
inline constexpr int MenuManageCovers = 221;
inline constexpr int MenuEditCategories = 222;
inline constexpr int MenuDetails = 223;
inline constexpr int MenuPlay = 224;
inline constexpr int MenuCreatePlaylist = 225;
inline constexpr int MenuConvert = 226;
inline constexpr int MenuRandomPlay = 227;
inline constexpr int MenuScanOptions = 228;
inline constexpr int MenuConvertOptions = 229;
inline constexpr int MenuToplists = 230;
inline constexpr int MenuCoverOnlineSearch = 231;
inline constexpr int MenuRandomPlayOptions = 232;
inline constexpr int MenuScanReminder = 233;
inline constexpr int MenuPlayerOptions = 234;
inline constexpr int MenuLoadOnlyThroughSearch = 235;
inline constexpr int MenuViewHelp = 236;
inline constexpr int MenuAbout = 238;
inline constexpr int MenuQuickScan = 239;
inline constexpr int MenuRecursive = 240;
inline constexpr int MenuShowScanLog = 241;
inline constexpr int MenuAlwaysAddToPlaylist = 242;
inline constexpr int MenuExternalPlayer = 243;
inline constexpr int MenuShowInFileList = 244;
inline constexpr int MenuNewCategory = 245;
inline constexpr int MenuEditCategory = 246;
inline constexpr int MenuDeleteContents = 247;
inline constexpr int MenuLanguage = 248;
inline constexpr int MenuLanguageGerman = 249;
inline constexpr int MenuLanguageEnglish = 250;
inline constexpr int MenuDefaultScanFolder = 251;

// About box.
inline constexpr int AboutTitle = 301;
inline constexpr int AboutVersion = 302;

// Playing a row of the file list.
inline constexpr int FileCannotBeOpened = 316;
inline constexpr int CannotPlay = 317;
inline constexpr int CannotOpen = 329;
inline constexpr int FileNotFound = 330;
inline constexpr int NetworkDriveNotAvailable = 392;

// Tag values the store fills in for what a file does not say.
inline constexpr int NoAlbum = 328;
inline constexpr int Unknown = 347;

// Scan progress and the status bar.
inline constexpr int ChooseFolder = 342;
inline constexpr int ScanningPrefix = 343;
inline constexpr int PercentDone = 344;
inline constexpr int RemainingPrefix = 345;
inline constexpr int ElapsedPrefix = 346;
inline constexpr int InitializingFolder = 348;
inline constexpr int InitializationComplete = 349;
inline constexpr int StartingScan = 350;
inline constexpr int LastScanPrefix = 351;
inline constexpr int ReadingOggFiles = 352;
inline constexpr int AddingOggFiles = 353;
inline constexpr int ScanNotFinished = 355;
inline constexpr int ExitProgram = 356;
inline constexpr int ScanPercentTip = 372;
inline constexpr int ScanRemainingTip = 373;
inline constexpr int ScanElapsedTip = 374;
inline constexpr int Ready = 432;

// Cleaning the database of missing files.
inline constexpr int CleanupNetworkDrives = 357;
inline constexpr int CleanupAlsoRemoved = 358;
inline constexpr int CleanupContinue = 359;
inline constexpr int CleanupTitle = 360;
inline constexpr int CleaningDatabase = 383;

// File list: printing, loading, header, filter lists and panels.
inline constexpr int PrintingList = 369;
inline constexpr int PrintTitle = 370;
inline constexpr int StoredInDatabase = 371;
inline constexpr int LoadingDatabase = 382;
inline constexpr int FileListHeader = 384;
inline constexpr int AllDrives = 388;
inline constexpr int AllGenres = 389;
inline constexpr int NoGenre = 390;
inline constexpr int AllAlbums = 391;
inline constexpr int LetterAll = 543;
inline constexpr int LetterOther = 544;
inline constexpr int SearchArtist = 545;
inline constexpr int SearchTitle = 546;
inline constexpr int FilesPanelMany = 584;
inline constexpr int FilesPanelOne = 585;
inline constexpr int ArtistsPanelMany = 586;
inline constexpr int ArtistsPanelOne = 587;
inline constexpr int TitlesPanel = 588;
inline constexpr int AlbumsPanelMany = 589;
inline constexpr int AlbumsPanelOne = 590;
inline constexpr int TreeRoot = 591;
inline constexpr int DriveTip = 592;
inline constexpr int GenreTip = 593;
inline constexpr int AlbumTip = 594;
inline constexpr int PlayTip = 595;
inline constexpr int RandomizeTip = 596;
inline constexpr int ToolScanTip = 597;
inline constexpr int ToolCancelTip = 598;
inline constexpr int ToolPrintTip = 599;
inline constexpr int ToolPlaylistTip = 600;
inline constexpr int ToolConvertTip = 601;
inline constexpr int ToolTopTip = 602;
inline constexpr int ToolDateTip = 603;

// Scan reminder.
inline constexpr int ReminderAsk = 385;
inline constexpr int ReminderScanNow = 386;
inline constexpr int ReminderTitle = 387;
inline constexpr int ReminderNotActivated = 408;
inline constexpr int ReminderNotActivatedDate = 409;
inline constexpr int NextReminderOn = 410;
inline constexpr int NoReminderDate = 411;
inline constexpr int ReminderEnable = 571;
inline constexpr int ReminderWhen = 572;
inline constexpr int ReminderDaily = 573;
inline constexpr int ReminderMonthly = 574;
inline constexpr int ReminderWeekly = 575;
inline constexpr int ReminderYearly = 576;
inline constexpr int ReminderWindowTitle = 577;

// Default scan folder.
inline constexpr int PathDoesNotExist = 412;
inline constexpr int CannotSave = 413;
inline constexpr int SavingCancelled = 414;
inline constexpr int DefaultScanFolderCheck = 581;
inline constexpr int DefaultScanFolderPrompt = 582;
inline constexpr int DefaultScanFolderTitle = 583;

// Scan log.
inline constexpr int FilesFound = 578;
inline constexpr int MinutesPlayingTime = 579;
inline constexpr int ScanLogTitle = 580;
inline constexpr int SkippedLine = 611;
inline constexpr int SkipUnreadable = 612;
inline constexpr int SkipNotRegular = 613;
inline constexpr int SkipLinkLoop = 614;
inline constexpr int SkipBadName = 615;
inline constexpr int SkipVanished = 616;
inline constexpr int SkippedTotal = 617;
inline constexpr int SkipBrokenLink = 940;
inline constexpr int SkipPathTooLong = 941;
inline constexpr int SkipVirtualFileSystem = 942;
// Told after a scan without its log when files found were left out.
inline constexpr int ScanFilesNotStored = 950;

// Start-up: folders, toolkit version, database.
inline constexpr int NotDefined = 416;
inline constexpr int ToolkitTooOld = 417;
inline constexpr int ToolkitVersionPrefix = 418;
inline constexpr int ToolkitOutdatedTitle = 419;
inline constexpr int ToolkitInstallLatest = 420;
inline constexpr int ToolkitNotFoundTitle = 421;
inline constexpr int DriverTooOld = 433;
inline constexpr int DriverStoreVersion = 434;
inline constexpr int DriverStorePart = 435;
inline constexpr int DriverStoreSeparate = 436;
inline constexpr int CannotAccessDatabase = 437;
inline constexpr int CheckingDatabase = 438;
inline constexpr int RepairingDatabase = 439;
inline constexpr int DatabaseInitError = 440;
inline constexpr int ContactAdministrator = 441;
inline constexpr int ProgramWillExit = 442;
inline constexpr int ProgramWillExitTitle = 443;

// Writing an ID3v1 tag.
inline constexpr int FileReadOnly = 444;
inline constexpr int ErrorPrefix = 445;
inline constexpr int TagWriterTitle = 446;

// MPEG facts: channel modes (in header order from Stereo), reserved, no/yes.
inline constexpr int ChannelStereo = 447;
inline constexpr int Reserved = 451;
inline constexpr int No = 452;
inline constexpr int Yes = 453;

// Main window and file list (720 to 739).
inline constexpr int NoProgramToOpen = 720;  // a file exists but the desktop has no program for it
inline constexpr int TitleCountOne = 721;    // " Titel" / " title" after a count of one
inline constexpr int ScanFolderMissing = 722;      // "Der Ordner zum Scannen wurde nicht gefunden:"
inline constexpr int ScanFolderChooseAnother = 723; // "Wählen Sie einen anderen Ordner unter "
inline constexpr int ScanFolderMissingTitle = 724;  // "Ordner nicht gefunden"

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
inline constexpr int AndMoreFiles = 808;        // "%1": how many files a message does not list

// Conversion to mp3 and its options window; own texts 810 to 831.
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
inline constexpr int ReportCancelled = 823;
inline constexpr int WavFormatUnsupported = 824;
inline constexpr int DiskFull = 825;
inline constexpr int EncoderTimedOut = 826;
inline constexpr int EncoderFailed = 827;
inline constexpr int Mp3LengthDiffers = 828;
inline constexpr int ConvertDatabaseFailed = 829;
inline constexpr int ConversionRunningQuestion = 830;

// Category tree and the category list editor (frmEditTree); EnterAName, DuplicateEntries and FileNotFound above too.
inline constexpr int ButtonOK = 101;
inline constexpr int ButtonDelete = 107;
inline constexpr int ButtonEdit = 109;
inline constexpr int ButtonSave = 110;
inline constexpr int ButtonNew = 111;
inline constexpr int CannotOpenFile = 316;    // playing an entry failed
inline constexpr int CannotPlayTitle = 317;
inline constexpr int CannotOpenTitle = 329;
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
// A database file that cannot be the program's store, and a path with something else at the database's place.
inline constexpr int DatabaseNotAStore = 930;     // "Die Datenbankdatei ist beschädigt oder keine Vellomar-Datenbank:"
inline constexpr int DatabaseMoveFileAside = 931; // move or rename it; a new one is made at the next start
inline constexpr int DatabaseCannotOpenTitle = 932;
inline constexpr int DatabasePathNotAFile = 933;
inline constexpr int DatabaseMovePathAside = 934;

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


// Details window (frmDetails): the labels Label1 to Label16 are texts 511 to 526.
inline constexpr int DetailsLabelBase = 510; // Label(i) is DetailsLabelBase + i
inline constexpr int DetailsCoverButton = 527;
inline constexpr int DetailsSaveWavTitle = 331;
inline constexpr int DetailsV1OnlyTitle = 332;
inline constexpr int DetailsEditWavTitle = 333;
inline constexpr int DetailsFileNotFound = 334;
inline constexpr int DetailsCannotShowTitle = 335;
inline constexpr int DetailsSaveFailed = 760;      // "Die Datei konnte nicht gespeichert werden: "
inline constexpr int DetailsSaveFailedTitle = 761; // "Speichern nicht möglich"
inline constexpr int DetailsDatabaseFailed = 762;  // "Die Datenbank konnte nicht aktualisiert werden: "
inline constexpr int AddressRefused = 763;         // "Nur http- und https-Adressen werden geöffnet: "
inline constexpr int DetailsOggNotWritten = 764;   // the ogg comments were not written, the file is unchanged
inline constexpr int DetailsChangedOnDisk = 765;   // the file changed since the window loaded it
inline constexpr int DetailsReloadQuestion = 766;  // load the details again instead of saving?

// Cover manager (frmCovers) and the online search's options (frmCoverSearchOptions).
inline constexpr int CoverBrowse = 105;
inline constexpr int CoverOnlineSearch = 106;
inline constexpr int CoverRemove = 107;
inline constexpr int AllFilesFilter = 318;
inline constexpr int MarkAnAlbum = 319;
inline constexpr int OnlineSearchImpossibleTitle = 320;
inline constexpr int EnterSearchString = 321;
inline constexpr int CoverTabBase = 322; // tab i is CoverTabBase + i: Front, Back, CD, CD2, Inlay, Inlet
inline constexpr int CoversTitle = 506;
inline constexpr int SearchStringLabel = 507;
inline constexpr int SearchStringHint = 508;
inline constexpr int SearchStringExample = 509;
inline constexpr int CoverSearchOptionsTitle = 510;

// Player window (frmPlayer).
inline constexpr int PlaylistFilter = 361;
inline constexpr int PlayerPausedTitle = 393;
inline constexpr int PlayerTitle = 394;
inline constexpr int PlayingTimePrefix = 395;
inline constexpr int PlayerAddFilter = 396;
inline constexpr int PlayerVolume = 550;
inline constexpr int PlayerAdd = 551;
inline constexpr int PlayerRemove = 552;
inline constexpr int PlayerRemoveAll = 553;
inline constexpr int PlayerLoadPlaylist = 554;
inline constexpr int PlayerCreatePlaylist = 555;
inline constexpr int PlayerCreateCategory = 556;
inline constexpr int PlayerRepeat = 557;
inline constexpr int PlayerRepeatAll = 558;
inline constexpr int PlayerShuffle = 559;
inline constexpr int PlayerTipLast = 604;
inline constexpr int PlayerTipPlay = 605;
inline constexpr int PlayerTipPause = 606;
inline constexpr int PlayerTipStop = 607;
inline constexpr int PlayerTipNext = 608;
inline constexpr int PlayerTipMainWindow = 609;
inline constexpr int PlayerTipMinimize = 610;
// Play commands of the main window, random play and its options (frmRandomPlay); OK,
// FileCannotBeOpened, CannotPlay, CannotOpen, FileNotFound, NoProgramToOpen and PlaylistFilter above too.
inline constexpr int CreatingRandomList = 354;
inline constexpr int CreatingPlaylist = 379;
inline constexpr int PlaylistCreatedOpenNow = 380;
inline constexpr int PlaylistCreatedTitle = 381;
inline constexpr int RandomCountOverPlayerLimit = 397;
inline constexpr int RandomCountWarningTitle = 398;
inline constexpr int RandomCountFrame = 560;
inline constexpr int RandomOptionsTitle = 561;

// New category from the player's list (frmCategoryName) and the category library file; own
// texts 860 to 869; ButtonCancel above too.
inline constexpr int ButtonFinish = 104;
inline constexpr int CategoryNameEmpty = 307;
inline constexpr int CategoryNameCannotFinishTitle = 308;
inline constexpr int CategoryNameTaken = 309;
inline constexpr int CategoryNameNotSavedTitle = 310;
inline constexpr int CategoryNameTitle = 311;
inline constexpr int LibraryFileFilter = 365;
inline constexpr int LibraryFilesNotAdded = 366;
inline constexpr int LibraryFilesNotFound = 367;
inline constexpr int LibraryNoticeTitle = 368;
inline constexpr int LibraryNotWritten = 860;
inline constexpr int LibraryNotRead = 861;
inline constexpr int LibraryExportFailedTitle = 862;
inline constexpr int LibraryImportFailedTitle = 863;
inline constexpr int LibraryImporting = 864;
inline constexpr int LibraryLinesUnreadable = 865;
inline constexpr int LibraryExporting = 866;
inline constexpr int LibraryNotALibraryFile = 867;
inline constexpr int LibraryTooManyCategories = 868;

} // namespace TextId
