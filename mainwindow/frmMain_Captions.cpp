// Captions of the current language and the switch between German and English.
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "details/MainWindowDetails.h"
#include "mainwindow/Captions.h"
#include "mainwindow/FileListRules.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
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
    QString t = GetResString(id);
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

void caption(QAction* a, int id)
{
    a->setText(plain(id));
}

void caption(QMenu* m, int id)
{
    m->setTitle(plain(id));
}
} // namespace

void frmMain::LoadStrings()
{
    platform::WaitCursor wait;

    // 2. Header and the widths saved at the last close.
    grdMp3->setFormatString(GetResString(384));
    for (int c = 0; c < 6; ++c)
        grdMp3->setColWidth(c, readSettingInt(Setting::ColWidth[c]));

    // 3.
    const bool german = G().Language == QLatin1String("GER");
    mnuViewLanguageGER->setChecked(german);
    mnuViewLanguageENG->setChecked(!german);

    // 4.
    G().SuppressReload = true;
    FillDriveCombo();
    FillGenreCombo();
    FillAlbumCombo();
    G().SuppressReload = false;

    // 5. The caption table, in its order.
    cmdSearch->setText(GetResString(123));
    caption(mnuFile, 201);
    caption(mnuView, 202);
    caption(mnuEdit, 203);
    caption(mnuExtras, 204);
    caption(mnuOptions, 205);
    caption(mnuUpperHelp, 206);
    caption(mnuScan, 207);
    caption(mnuPlayer, 208);
    caption(mnuPrint, 209);
    caption(mnuFileExport, 210);
    caption(mnuFileImport, 211);
    caption(mnuCleanDatabase, 212);
    caption(mnuExit, 213);
    caption(mnump3, 214);
    caption(mnuogg, 215);
    caption(mnuwav, 216);
    caption(mnuShowGridlines, 217);
    caption(mnuViewLanguage, 248);
    caption(mnuViewLanguageGER, 249);
    caption(mnuViewLanguageENG, 250);
    caption(mnuEditExchange, 218);
    caption(mnuEditFilename, 219);
    caption(mnuEditDelete, 220);
    caption(mnuManageCovers, 221);
    caption(mnuEditTree2, 222);
    caption(mnuDetails, 223);
    caption(mnuPlaySelectedItems, 224);
    caption(mnuPlaylist, 225);
    caption(mnuKonvert, 226);
    caption(mnuRandomPlay, 227);
    caption(mnuScanOptions, 228);
    caption(mnuKonvertoptions, 229);
    caption(mnuToplists, 230);
    caption(mnuCoverOnlineSearch, 231);
    caption(mnuRandom, 232);
    caption(mnuRemind, 233);
    caption(mnuPlayerOptions, 234);
    caption(mnuOptionsLoadOverSearch, 235);
    caption(mnuQuickscan, 239);
    caption(mnuRecursive, 240);
    caption(mnuOptionsScanLog, 241);
    caption(mnuAddToPlaylist, 242);
    caption(mnuExternalPlayer, 243);
    caption(mnuStandardScanningPath, 251);
    caption(mnuHelp, 236);
    caption(mnuAbout, 238);
    caption(mnuPlay, 224);
    caption(mnuTreeRandom, 227);
    caption(mnuCreatePlaylist, 225);
    caption(mnuNewCategory, 245);
    caption(mnuEditCategory, 246);
    caption(mnuDeleteContent, 247);
    caption(mnuShowInGrid, 244);
    caption(mnuExport, 210);
    caption(mnuImport, 211);
    caption(mnuEditTree, 222);
    caption(mnuKontextAnsicht, 202);
    caption(mnuKontextDelete, 220);
    caption(mnuKontextDetails, 223);
    caption(mnuKontextExchange, 218);
    caption(mnuKontextFilename, 219);
    caption(mnuKontextKonvert, 226);
    caption(mnuKontextMp3, 214);
    caption(mnuKontextOgg, 215);
    caption(mnuKontextWav, 216);
    caption(mnuKontextPlay, 224);
    caption(mnuKontextPlaylist, 225);
    caption(mnuKontextPrint, 209);
    caption(mnuKontextRandom, 227);
    caption(mnuKontextShowGridlines, 217);
    lblAll->setText(GetResString(543));
    lblOther->setText(GetResString(544));
    chkInterpret->setText(GetResString(545));
    chkTitle->setText(GetResString(546));
    cboDrive->setToolTip(GetResString(592));
    cboGenre->setToolTip(GetResString(593));
    cboAlbum->setToolTip(GetResString(594));
    cmdPlay->setToolTip(GetResString(595));
    cmdRandomize->setToolTip(GetResString(596));
    const std::pair<const char*, int> tips[] = {{"scan", 597},    {"cancel", 598}, {"print", 599}, {"plist", 600},
                                                {"konvert", 601}, {"top", 602},    {"date", 603}};
    for (const auto& [key, id] : tips)
        Toolbar1->button(QString::fromLatin1(key))->setToolTip(GetResString(id));
    // Captions of another length move the filter row's controls.
    fitCaptionWidths();
    applyLayout();

    // 6.
    setWindowTitle(captions::windowTitle());

    // 7. Before the first build the tree has no root to rename.
    if (G().TreeLoaded)
        if (QTreeWidgetItem* root = TreeView->node(QStringLiteral("Parent")))
            root->setText(0, GetResString(591));

    // 8.
    // The same texts the fill writes, from the figures it left.
    StatusBar->setPanelText(QStringLiteral("Filecount"), filelist::fileCountPanel(grdMp3->Rows() - 1, FileListSizeMB));
    StatusBar->setPanelText(QStringLiteral("Interprets"), filelist::interpretsPanel(FileListInterprets));
    StatusBar->setPanelText(QStringLiteral("Titles"), filelist::titlesPanel(FileListTitles));
    StatusBar->setPanelText(QStringLiteral("Albums"), filelist::albumsPanel(FileListAlbums));
    StatusBar->setPanelText(QStringLiteral("Scanning"), GetResString(432));
}

void frmMain::switchLanguage(const QString& language)
{
    mnuViewLanguageENG->setChecked(language != QLatin1String("GER"));
    mnuViewLanguageGER->setChecked(language == QLatin1String("GER"));
    writeSetting(Setting::Language, language);
    G().Language = language;
    LoadStrings();
    // The player window re-captions itself here once it is part of the program (PlayerOpen).
    recaptionDetailsWindows();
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
