#pragma once
#include "scanner/ScanState.h"

class frmMain;

// The scan's view of the main window: its status bar, progress bar, caption, control states,
// file list and the scan options of its menu.
class MainWindowScanHost final : public ScanHost {
public:
    explicit MainWindowScanHost(frmMain& window) : m_window(window) { }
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

private:
    frmMain& m_window;
};

// The Scan menu item, the toolbar's scan button and Ctrl+S.
void scanFromMainWindow(frmMain& window);
// Files dropped from the file manager on the window and on its file list are stored.
void acceptFileDrops(frmMain& window);
