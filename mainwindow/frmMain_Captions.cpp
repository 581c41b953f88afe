// Captions of the current language and the switch between German and English.
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/MainWindowDetails.h"
#include "ui/Captions.h"
#include "mainwindow/FileListRules.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "platform/QtTranslations.h"
#include "platform/Twips.h"
#include "platform/UiGuards.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
// Texts carry no access-key marks; a literal "&" must stay visible.
QString plain(int id)
{
    // Qt takes a single "&" in an action or menu text as the mark for an access key and does not
    // draw it. Doubled, it is drawn once: "Import & Export" is passed on as "Import && Export" and
    // shows as written.
    QString t = GetResString(id);
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

// The two overloads let LoadStrings treat items and whole menus alike: the pointer's type picks
// setText here or setTitle below, and both go through plain().
void caption(QAction* a, int id)
{
    a->setText(plain(id));
}

void caption(QMenu* m, int id)
{
    m->setTitle(plain(id));
}
} // namespace

// Sets the window's texts in place, so it can run at any time after the controls exist: Form_Load
// calls it once at the start and switchLanguage on each change. It reads G().Language itself, so a
// caller must set that first. The order inside counts too: lists and captions come before the
// layout, which measures them.
void frmMain::LoadStrings()
{
    platform::WaitCursor wait;

    // Header and the widths saved at the last close.
    grdMp3->setFormatString(GetResString(TextId::FileListHeader));
    // Columns 0 to 5 are the six that closingSettings stores. Another column would need this loop,
    // the one in Form_Load and the one in closingSettings widened together.
    for (int c = 0; c < 6; ++c)
        grdMp3->setColWidth(c, readSettingInt(Setting::ColWidth[c]));

    // Qt's own texts (standard buttons, dialogs, key names) follow the program's language.
    platform::useQtTranslations(G().Language);

    // The language menu's checks.
    const bool german = G().Language == QLatin1String("GER");
    // Only "GER" counts as German; any other value checks the English item, so exactly one of the
    // two is checked.
    mnuViewLanguageGER->setChecked(german);
    mnuViewLanguageENG->setChecked(!german);

    // Filter lists in the new language, without reloading the file list.
    G().SuppressReload = true;
    // Refilling a list changes its selection, and the flag keeps that from loading the files
    // again. All three fills must therefore stay between the two assignments.
    FillDriveCombo();
    FillGenreCombo();
    FillAlbumCombo();
    // The flag is cleared outright, not put back to an earlier value: a caller that had set it for
    // its own purpose finds it off after LoadStrings.
    G().SuppressReload = false;

    // Captions and tool tips.
    cmdSearch->setText(GetResString(TextId::Go));
    // The text ids, not the items, decide the wording. Several items share one id, such as
    // mnuFileExport and mnuExport, so a changed resource text shows in each of them.
    caption(mnuFile, TextId::MenuFile);
    caption(mnuView, TextId::MenuView);
    caption(mnuEdit, TextId::MenuEdit);
    caption(mnuExtras, TextId::MenuExtras);
    caption(mnuOptions, TextId::MenuOptions);
    caption(mnuUpperHelp, TextId::MenuHelp);
    caption(mnuScan, TextId::MenuScan);
    caption(mnuPlayer, TextId::MenuPlayer);
    caption(mnuPrint, TextId::MenuPrint);
    caption(mnuFileExport, TextId::MenuExportLibrary);
    caption(mnuFileImport, TextId::MenuImportLibrary);
    caption(mnuCleanDatabase, TextId::MenuCleanDatabase);
    caption(mnuExit, TextId::MenuExit);
    caption(mnump3, TextId::MenuMp3);
    caption(mnuogg, TextId::MenuOgg);
    caption(mnuwav, TextId::MenuWav);
    caption(mnuShowGridlines, TextId::MenuShowGridlines);
    caption(mnuViewLanguage, TextId::MenuLanguage);
    caption(mnuViewLanguageGER, TextId::MenuLanguageGerman);
    caption(mnuViewLanguageENG, TextId::MenuLanguageEnglish);
    caption(mnuEditExchange, TextId::MenuSwapArtistTitle);
    caption(mnuEditFilename, TextId::MenuChangeFilename);
    caption(mnuEditDelete, TextId::MenuDelete);
    caption(mnuManageCovers, TextId::MenuManageCovers);
    caption(mnuEditTree2, TextId::MenuEditCategories);
    caption(mnuDetails, TextId::MenuDetails);
    caption(mnuPlaySelectedItems, TextId::MenuPlay);
    caption(mnuPlaylist, TextId::MenuCreatePlaylist);
    caption(mnuKonvert, TextId::MenuConvert);
    caption(mnuRandomPlay, TextId::MenuRandomPlay);
    caption(mnuScanOptions, TextId::MenuScanOptions);
    caption(mnuKonvertoptions, TextId::MenuConvertOptions);
    caption(mnuToplists, TextId::MenuToplists);
    caption(mnuCoverOnlineSearch, TextId::MenuCoverOnlineSearch);
    caption(mnuRandom, TextId::MenuRandomPlayOptions);
    caption(mnuRemind, TextId::MenuScanReminder);
    caption(mnuPlayerOptions, TextId::MenuPlayerOptions);
    caption(mnuOptionsLoadOverSearch, TextId::MenuLoadOnlyThroughSearch);
    caption(mnuQuickscan, TextId::MenuQuickScan);
    caption(mnuRecursive, TextId::MenuRecursive);
    caption(mnuOptionsScanLog, TextId::MenuShowScanLog);
    caption(mnuAddToPlaylist, TextId::MenuAlwaysAddToPlaylist);
    caption(mnuExternalPlayer, TextId::MenuExternalPlayer);
    caption(mnuStandardScanningPath, TextId::MenuDefaultScanFolder);
    caption(mnuHelp, TextId::MenuViewHelp);
    caption(mnuAbout, TextId::MenuAbout);
    caption(mnuPlay, TextId::MenuPlay);
    caption(mnuTreeRandom, TextId::MenuRandomPlay);
    caption(mnuCreatePlaylist, TextId::MenuCreatePlaylist);
    caption(mnuNewCategory, TextId::MenuNewCategory);
    caption(mnuEditCategory, TextId::MenuEditCategory);
    caption(mnuDeleteContent, TextId::MenuDeleteContents);
    caption(mnuShowInGrid, TextId::MenuShowInFileList);
    caption(mnuExport, TextId::MenuExportLibrary);
    caption(mnuImport, TextId::MenuImportLibrary);
    caption(mnuEditTree, TextId::MenuEditCategories);
    // The Kontext items take the same ids as their twins in the menu bar, which keeps both places
    // worded alike.
    caption(mnuKontextAnsicht, TextId::MenuView);
    caption(mnuKontextDelete, TextId::MenuDelete);
    caption(mnuKontextDetails, TextId::MenuDetails);
    caption(mnuKontextExchange, TextId::MenuSwapArtistTitle);
    caption(mnuKontextFilename, TextId::MenuChangeFilename);
    caption(mnuKontextKonvert, TextId::MenuConvert);
    caption(mnuKontextMp3, TextId::MenuMp3);
    caption(mnuKontextOgg, TextId::MenuOgg);
    caption(mnuKontextWav, TextId::MenuWav);
    caption(mnuKontextPlay, TextId::MenuPlay);
    caption(mnuKontextPlaylist, TextId::MenuCreatePlaylist);
    caption(mnuKontextPrint, TextId::MenuPrint);
    caption(mnuKontextRandom, TextId::MenuRandomPlay);
    caption(mnuKontextShowGridlines, TextId::MenuShowGridlines);
    lblAll->setText(GetResString(TextId::LetterAll));
    lblOther->setText(GetResString(TextId::LetterOther));
    chkInterpret->setText(GetResString(TextId::SearchArtist));
    chkTitle->setText(GetResString(TextId::SearchTitle));
    cboDrive->setToolTip(GetResString(TextId::DriveTip));
    cboGenre->setToolTip(GetResString(TextId::GenreTip));
    cboAlbum->setToolTip(GetResString(TextId::AlbumTip));
    cmdPlay->setToolTip(GetResString(TextId::PlayTip));
    cmdRandomize->setToolTip(GetResString(TextId::RandomizeTip));
    // The keys are the toolbar's own button keys, the same ones Toolbar1_ButtonClick compares.
    const std::pair<const char*, int> tips[] = {
        {"scan", TextId::ToolScanTip},       {"cancel", TextId::ToolCancelTip},   {"print", TextId::ToolPrintTip},
        {"plist", TextId::ToolPlaylistTip},  {"konvert", TextId::ToolConvertTip}, {"top", TextId::ToolTopTip},
        {"date", TextId::ToolDateTip}};
    // The result of button() is used without a check, so each key in the table must name an
    // existing button.
    for (const auto& [key, id] : tips)
        Toolbar1->button(QString::fromLatin1(key))->setToolTip(GetResString(id));
    // Captions of another length move the filter row's controls.
    fitCaptionWidths();
    // fitCaptionWidths has only changed the twips figures in Layout, measured from the check
    // boxes' new texts and, outside the compact layout, the lists' first entries. This call moves
    // the controls to match.
    applyLayout();

    // Window title.
    setWindowTitle(captions::windowTitle());

    // Before the first build the tree has no root to rename.
    if (G().TreeLoaded)
        if (QTreeWidgetItem* root = TreeView->node(QStringLiteral("Parent")))
            root->setText(0, GetResString(TextId::TreeRoot));

    // Status panels.
    // The same texts the fill writes, from the figures it left.
    StatusBar->setPanelText(QStringLiteral("Filecount"), filelist::fileCountPanel(grdMp3->Rows() - 1, FileListSizeMB));
    // Row 0 is the header, hence Rows() - 1 above: the one-row grid Form_Load starts with counts
    // as 0 files. The figures here are members, so new wording needs no database query.
    StatusBar->setPanelText(QStringLiteral("Interprets"), filelist::interpretsPanel(FileListInterprets));
    StatusBar->setPanelText(QStringLiteral("Titles"), filelist::titlesPanel(FileListTitles));
    StatusBar->setPanelText(QStringLiteral("Albums"), filelist::albumsPanel(FileListAlbums));
    // This panel also carries progress messages, such as those of the library export and import;
    // whatever it showed is replaced.
    setPanelText(QStringLiteral("Scanning"), GetResString(TextId::Ready));
}

// Expects "GER" or "ENG". The global language is changed before any window reloads its texts, then
// the main window, an open player and the details windows follow in turn.
void frmMain::switchLanguage(const QString& language)
{
    // Both checks come from the argument, not from the clicked item's own state, so choosing the
    // language already in use leaves it checked.
    mnuViewLanguageENG->setChecked(language != QLatin1String("GER"));
    mnuViewLanguageGER->setChecked(language == QLatin1String("GER"));
    // Written at once, because closingSettings does not include the language among the values
    // saved at closing.
    writeSetting(Setting::Language, language);
    // Must come before LoadStrings, which picks Qt's translations and the menu checks by this
    // value.
    G().Language = language;
    LoadStrings();
    if (G().PlayerOpen)
        if (frmPlayer* player = m_players.existing())
            player->LoadStrings();
    recaptionDetailsWindows(*this);
    // LoadStrings has just set the header format again, so the first two columns get their
    // alignment afterwards, in the same order as in Form_Load.
    grdMp3->setColAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    grdMp3->setColAlignment(1, Qt::AlignLeft | Qt::AlignTop);
}

void frmMain::mnuViewLanguageENG_Click()
{
    switchLanguage(QStringLiteral("ENG"));
}

void frmMain::mnuViewLanguageGER_Click()
{
    switchLanguage(QStringLiteral("GER"));
}
