// The main window's command surface: control states, option items, toolbar, status bar.
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/Konverter.h"
#include "mainwindow/FileListCommands.h"
#include "mainwindow/MainWindowFiles.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainWindowScan.h"
#include "scanner/ScanRun.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

// Mode 1 is the busy state: filters, menus and toolbar are off except for cancel. Mode 0 is the
// idle state, with the play commands off until a row is chosen. Mode 3 sets the commands that
// depend on the current row and leaves the rest alone. Any other mode changes nothing.
void frmMain::SetControlsState(int mode)
{
    auto button = [this](const char* key) { return Toolbar1->button(QString::fromLatin1(key)); };
    const QList<QMenu*> menus = {mnuFile, mnuView, mnuEdit, mnuExtras, mnuOptions, mnuUpperHelp};
    const QList<QWidget*> filters = {cboDrive, cboGenre, cboAlbum, txtSearch, cmdSearch};

    if (mode == 1 || mode == 0) {
        const bool normal = mode == 0;
        enableCommand(button("scan"), normal);
        // In mode 0 the button still stays on while a conversion runs, since it stops conversions
        // as well as scans.
        enableCommand(button("cancel"), !normal || conversionRunning());
        enableCommand(button("print"), normal);
        enableCommand(button("top"), normal);
        enableCommand(button("date"), normal);
        // These two need a file row, so both modes turn them off and only mode 3 turns them on.
        enableCommand(button("plist"), false);
        enableCommand(button("konvert"), false);
        for (QWidget* w : filters)
            enableControl(w, normal);
        for (QMenu* m : menus)
            enableCommand(m->menuAction(), normal);
        if (normal) {
            enableCommand(mnuPlaySelectedItems, false);
            enableCommand(mnuPlay, false);
            enableControl(cmdPlay, false);
        }
    } else if (mode == 3) {
        // Row 0 is the header; a file is current only from row 1 on.
        const int row = grdMp3->Row();
        if (row >= 1) {
            for (QAction* a : {button("plist"), mnuKontextPlaylist, mnuPlaylist, mnuDetails, mnuEditFilename,
                               mnuEditDelete, mnuKontextExchange, mnuEditExchange, mnuPlay})
                enableCommand(a, true);
            // The format column becomes the current column for good. Setting the column
            // collapses the grid's selection, so the far end a Shift-press gave it is kept.
            const int rowSel = grdMp3->RowSel();
            grdMp3->setCol(5);
            // With Row 3 and RowSel 7, setCol alone would shrink the selection to row 3; this puts
            // the far end back to 7.
            grdMp3->setRowSel(rowSel);
            // Text() reads the current cell, so column 5 has to be set before. Only the current
            // row's format decides, even when more rows are selected.
            const bool wav = grdMp3->Text() == QLatin1String("wav");
            for (QAction* a : {button("konvert"), mnuKontextKonvert, mnuKonvert})
                enableCommand(a, wav);
            enableControl(cmdPlay, true);
            enableCommand(mnuPlaySelectedItems, true);
        } else {
            // These are the same actions the branch above handles; a new row command belongs in
            // both places.
            for (QAction* a : {button("plist"), button("konvert"), mnuKonvert, mnuKontextKonvert, mnuPlaySelectedItems,
                               mnuPlay, mnuPlaylist, mnuKontextPlaylist, mnuDetails, mnuEditFilename,
                               mnuEditDelete, mnuEditExchange, mnuKontextExchange})
                enableCommand(a, false);
            enableControl(cmdPlay, false);
        }
    }
}

// False both when there is no converter and when it is idle.
bool frmMain::conversionRunning() const
{
    const Konverter* k = konverterOf(*this);
    return k && k->busy();
}

// Asks about both jobs, so a conversion that ends during a scan does not take the button away from
// the scan.
void frmMain::updateCancelButton()
{
    enableCommand(Toolbar1->button(QStringLiteral("cancel")), m_scanState.ScanRunning || conversionRunning());
}

// The mirror may be null for an option without a global copy; then the item's check is the only
// state.
void frmMain::flipOption(QAction* item, bool* mirror)
{
    // The item's check has already flipped; the mirror follows it. The setting is
    // written when the window closes.
    if (mirror)
        *mirror = item->isChecked();
}

// Either twin may be the clicked one. Both take its state before the list is loaded again.
void frmMain::flipViewType(QAction* viewItem, QAction* twin, QAction* clicked)
{
    const bool on = clicked->isChecked();
    viewItem->setChecked(on);
    twin->setChecked(on);
    LoadDatabase(QString());
}

// Both items must agree, because closingSettings stores "yes" only if both are checked.
void frmMain::flipGridLines(QAction* clicked)
{
    const bool on = clicked->isChecked();
    mnuShowGridlines->setChecked(on);
    mnuKontextShowGridlines->setChecked(on);
    grdMp3->setGridLines(on ? 1 : 0);
}

void frmMain::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("scan")) {
        scanFromMainWindow(*this, scanParts());
        return;
    }
    if (key == QLatin1String("cancel")) {
        if (Konverter* k = konverterOf(*this); k && k->busy()) {
            k->cancel();
            // Without a scan the work ends here; with both jobs running, one click cancels both.
            if (!m_scanState.ScanRunning)
                return;
        }
        CancelScan(m_scanState);
        StatusBar->setPanelText(QStringLiteral("Scanning"), QString());
        enableCommand(Toolbar1->button(QStringLiteral("scan")), true);
        enableCommand(Toolbar1->button(QStringLiteral("cancel")), false);
        return;
    }
    if (key == QLatin1String("print")) {
        // attachListCommands creates ListCommands, so it must have run before this button is used.
        ListCommands->printer.mnuPrint_Click();
        return;
    }
    if (key == QLatin1String("top") || key == QLatin1String("date")) {
        if (key == QLatin1String("top"))
            G().ChartModeTop = true;
        openChart();
        return;
    }
    // "plist" and "konvert" start the commands of playlists and conversion.
}

void frmMain::endSessionAfterScan()
{
    // Set before the cancel, so the flag is already there when the scan ends.
    m_scanState.EndSessionAfterScan = true;
    CancelScan(m_scanState);
}

// Tips are built on each mouse move, so they follow the scan state, the language and the panels'
// current texts.
void frmMain::StatusBar_MouseMove()
{
    if (m_scanState.ScanRunning) {
        StatusBar->panel(QStringLiteral("Filecount"))->setToolTip(GetResString(TextId::ScanPercentTip));
        StatusBar->panel(QStringLiteral("Interprets"))->setToolTip(GetResString(TextId::ScanRemainingTip));
        StatusBar->panel(QStringLiteral("Titles"))->setToolTip(GetResString(TextId::ScanElapsedTip));
        return;
    }
    for (const char* key : {"Titles", "Interprets", "Albums"}) {
        QLabel* p = StatusBar->panel(QString::fromLatin1(key));
        p->setToolTip(p->text() + GetResString(TextId::StoredInDatabase));
    }
}

// Form_Load installs the hook that leads here. Until GridEvents exists, messages pass unchanged.
void frmMain::Msg_Before(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal)
{
    // The file list's own handling moves it one row per wheel message.
    if (GridEvents)
        GridEvents->Msg_Before(uMsg, wParam, lParam, retVal);
}
