#include "mainwindow/MainWindowScan.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "scanner/Drops.h"
#include "scanner/ScanRun.h"

#include <QAction>
#include <QProgressBar>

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
    m_window.ProgressBar->setValue(value);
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
    if (auto* grid = qobject_cast<FlexGrid*>(m_window.grdMp3))
        grid->setRows(1);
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
    o.recursive = m_window.mnuRecursive->isChecked();
    o.quick = m_window.mnuQuickscan->isChecked();
    o.mp3 = m_window.mnuScanMp3->isChecked();
    o.wav = m_window.mnuScanWav->isChecked();
    o.ogg = m_window.mnuScanOgg->isChecked();
    return o;
}

void scanFromMainWindow(frmMain& window)
{
    MainWindowScanHost host(window);
    runScanCommand(host);
}

void acceptFileDrops(frmMain& window)
{
    auto reload = [&window] { window.LoadDatabase(QString()); };
    new FileDropHandler(&window, DropTarget::Window, reload);
    new FileDropHandler(window.grdMp3->viewport(), DropTarget::FileList, reload);
}
