/*
 * Lets the scan work with the main window through an interface: the host forwards each call to the
 * window or to one of the given controls and keeps no scan data of its own. It is built for a
 * single scan command and dropped afterwards. The scan state is reached through the window and
 * shared with the file drop handlers.
 */
#include "mainwindow/MainWindowScan.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/frmMain.h"
#include "scanner/Drops.h"
#include "scanner/ScanRun.h"

#include <QAction>
#include <QProgressBar>
#include <utility>

QWidget* MainWindowScanHost::ownerWindow()
{
    return &m_window;
}

void MainWindowScanHost::setPanelText(const QString& key, const QString& text)
{
    m_window.setPanelText(key, text);
}

void MainWindowScanHost::setProgressValue(int value)
{
    m_parts.progress->setValue(value);
}

void MainWindowScanHost::setCaption(const QString& caption)
{
    m_window.setWindowTitle(caption);
}

void MainWindowScanHost::SetControlsState(int mode)
{
    m_window.SetControlsState(mode);
}

void MainWindowScanHost::emptyFileList()
{
    // One row remains because the grid counts its header as a row.
    m_parts.grid->setRows(1);
}

void MainWindowScanHost::FillDriveCombo()
{
    m_window.FillDriveCombo();
}

void MainWindowScanHost::FillAlbumCombo()
{
    m_window.FillAlbumCombo();
}

void MainWindowScanHost::LoadDatabase(const QString& fileIdList)
{
    m_window.LoadDatabase(fileIdList);
}

ScanOptions MainWindowScanHost::scanOptions() const
{
    ScanOptions o;
    o.recursive = m_parts.recursive->isChecked();
    o.quick = m_parts.quick->isChecked();
    o.mp3 = m_parts.mp3->isChecked();
    o.wav = m_parts.wav->isChecked();
    o.ogg = m_parts.ogg->isChecked();
    return o;
}

ScanState& MainWindowScanHost::scanState()
{
    return m_window.scanState();
}

void scanFromMainWindow(frmMain& window, const MainWindowScanParts& parts)
{
    {
        // The inner block ends the host's life before the session may be closed.
        MainWindowScanHost host(window, parts);
        runScanCommand(host);
    }
    // Reads and clears the flag in one go, so a request to end the session is acted on once.
    if (std::exchange(window.scanState().EndSessionAfterScan, false))
        endSessionAfterItsScan(window.playerWindow(), window);
}

void acceptFileDrops(frmMain& window, FlexGrid& grid)
{
    auto reload = [&window] { window.LoadDatabase(QString()); };
    new FileDropHandler(&window, DropTarget::Window, window.scanState(), reload);
    // Qt's scroll areas receive drops on their viewport, so the handler is given that and not the
    // grid itself.
    new FileDropHandler(grid.viewport(), DropTarget::FileList, window.scanState(), reload);
}
