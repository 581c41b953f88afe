#pragma once
#include "scanner/ScanState.h"

class FlexGrid;
class QAction;
class QProgressBar;
class frmMain;

// The main window's controls the scan works with.
struct MainWindowScanParts {
    QProgressBar* progress = nullptr;
    FlexGrid* grid = nullptr;
    // The scan options of the Options menu.
    QAction* recursive = nullptr;
    QAction* quick = nullptr;
    QAction* mp3 = nullptr;
    QAction* wav = nullptr;
    QAction* ogg = nullptr;
};

// The scan's view of the main window: its status bar, progress bar, caption, control states,
// file list and the scan options of its menu.
class MainWindowScanHost final : public ScanHost {
public:
    MainWindowScanHost(frmMain& window, const MainWindowScanParts& parts) : m_window(window), m_parts(parts) { }
    QWidget* ownerWindow() override;
    void setPanelText(const QString& key, const QString& text) override;
    void setProgressValue(int value) override;
    void setCaption(const QString& caption) override;
    void SetControlsState(int mode) override;
    void emptyFileList() override;
    void FillDriveCombo() override;
    void FillAlbumCombo() override;
    void LoadDatabase(const QString& fileIdList) override;
    ScanOptions scanOptions() const override;
    ScanState& scanState() override;

private:
    frmMain& m_window;
    MainWindowScanParts m_parts;
};

// The Scan menu item, the toolbar's scan button and Ctrl+S.
void scanFromMainWindow(frmMain& window, const MainWindowScanParts& parts);
// Files dropped from the file manager on the window and on its file list are stored.
void acceptFileDrops(frmMain& window, FlexGrid& grid);
