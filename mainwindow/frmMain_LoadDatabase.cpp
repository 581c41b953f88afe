// The file list of the main window: its fill and the wiring of the filter row and the grid.
#include <QMenu>
#include <exception>

#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "mainwindow/FileListLoader.h"
#include "mainwindow/FilterControls.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "player/PlayListModel.h"
#include <QCoreApplication>
#include "platform/Database.h"
#include "platform/DialogService.h"

// Wires the filter row and the grid to the load that fills the list. Both report through
// callbacks, and their reload requests end in LoadDatabase, which lends the controls to
// fillFileList and keeps the returned figures in members. The filter row gets there by way of
// reloadFileList and runReported, the grid directly. The grid's press and release callbacks also
// set the drag flags that the tree's handlers share.
void frmMain::attachFileList()
{
    FilterControls::Widgets w;
    w.txtSearch = txtSearch;
    w.cmdSearch = cmdSearch;
    w.chkInterpret = chkInterpret;
    w.chkTitle = chkTitle;
    w.cboDrive = cboDrive;
    w.cboGenre = cboGenre;
    w.cboAlbum = cboAlbum;
    w.letterBar = Frame2;
    Filters = new FilterControls(w, [this] { reloadFileList(); }, this);
    Filters->setObjectName(QStringLiteral("Filters"));

    GridInteraction::Host h;
    h.grid = grdMp3;
    h.window = this;
    h.mnuKontext = mnuKontext;
    h.mnuKontextDetails = mnuKontextDetails;
    h.singleRowItems = {mnuKontextAnsicht ? mnuKontextAnsicht->menuAction() : nullptr, mnuKontextFilename,
                        mnuKontextRandom, mnuKontextPlay};
    h.enableCommand = [this](QAction* item, bool on) { enableCommand(item, on); };
    h.pressed = [this] {
        // A left press in the tree may have stored an entry here; a drag from the grid must not
        // carry it along.
        DragEntryName.clear();
        DragEntryPos.clear();
        DragEntryCategory.clear();
        SetControlsState(3);
        DragFromTree = false;
        DragFromGrid = true;
    };
    h.released = [this] { DragFromGrid = false; };
    h.resetLetterColors = [this] { ResetLetterColors(); };
    h.setPanelText = [this](const QString& key, const QString& text) { setPanelText(key, text); };
    h.reload = [this] { LoadDatabase(QString()); };
    h.playInPlayer = [this] {
        frmPlayer& player = m_players.show();
        QCoreApplication::processEvents();
        player.FillPlaylist(grdMp3->selectedPaths());
        QCoreApplication::processEvents();
        // With AddToPlaylist on, this starts entry 1 only if the list now holds exactly one entry:
        // a count of 4 starts nothing. With it off, PlayFile(1) is called whatever the count.
        if (player.list().count() == 1 || !G().AddToPlaylist)
            player.PlayFile(1);
    };
    GridEvents = new GridInteraction(h, this);
    GridEvents->setObjectName(QStringLiteral("GridEvents"));
}

void frmMain::LoadDatabase(const QString& FileIdList)
{
    FileListControls c;
    c.grid = grdMp3;
    c.txtSearch = txtSearch;
    c.chkInterpret = chkInterpret;
    c.chkTitle = chkTitle;
    c.cboDrive = cboDrive;
    c.cboGenre = cboGenre;
    c.cboAlbum = cboAlbum;
    c.mnump3 = mnump3;
    c.mnuwav = mnuwav;
    c.mnuogg = mnuogg;
    c.progressBar = ProgressBar;
    c.setPanelText = [this](const QString& key, const QString& text) { setPanelText(key, text); };
    c.setPlaylistButtonEnabled = [this](bool on) { enableCommand(Toolbar1->button(QStringLiteral("plist")), on); };
    c.disableSelectionCommands = [this] {
        for (QAction* a : {Toolbar1->button(QStringLiteral("plist")), Toolbar1->button(QStringLiteral("konvert")),
                           mnuPlaylist, mnuDetails, mnuEditFilename, mnuEditExchange, mnuEditDelete})
            enableCommand(a, false);
    };
    c.resetSelectionBounds = [this] {
        // A load can run while GridEvents is still null; there are no bounds to reset then.
        if (GridEvents)
            GridEvents->resetSelectionBounds();
    };
    c.setControlsState = [this](int mode) { SetControlsState(mode); };
    c.letEventsThrough = m_scanState.ScanRunning;
    // If fillFileList throws, the size stays 0 while the interpret, title and album figures keep
    // the values of the load before.
    FileListSizeMB = 0;
    const FileListFigures f = fillFileList(c, FileIdList, &FileListRows);
    FileListSizeMB = f.sizeMB;
    FileListInterprets = f.interprets;
    FileListTitles = f.titles;
    FileListAlbums = f.albums;
    // A fill that returns no step leaves the earlier ProgressStep in force.
    if (f.progressStep)
        ProgressStep = *f.progressStep;
}

void frmMain::reloadFileList()
{
    runReported(this, [this] { LoadDatabase(QString()); });
}
