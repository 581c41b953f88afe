#pragma once
#include <QPointer>
#include <QString>

#include "scanner/OggTools.h"

class QWidget;
class frmScanLog;
struct ScanState;

// The check marks of the scan options menu, copied when a scan starts.
struct ScanOptions {
    bool recursive = true;
    bool quick = false;
    bool mp3 = true;
    bool wav = true;
    bool ogg = true;
};

// What a scan needs of the main window.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    virtual QWidget* ownerWindow() = 0;
    // Status-bar panel by key: "Scanning", "Filecount", "Interprets", "Titles", "Albums".
    virtual void setPanelText(const QString& key, const QString& text) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void SetControlsState(int mode) = 0;
    // The file list down to its header row.
    virtual void emptyFileList() = 0;
    virtual void FillDriveCombo() = 0;
    virtual void FillAlbumCombo() = 0;
    virtual void LoadDatabase(const QString& fileIdList) = 0;
    virtual ScanOptions scanOptions() const = 0;
    // The tools the scan's ogg pass runs.
    virtual OggTools oggTools() const { return {}; }
    // The window's scan state, which outlives the run: its cancel button, its drops and its
    // scan log read it.
    virtual ScanState& scanState() = 0;
};

// The state of a window's running (or last) scan, shared by the walk, the ogg pass, the cancel
// button, the drops and the scan log.
struct ScanState {
    ScanState() = default;
    ~ScanState(); // a log window without an owner window goes with it
    ScanState(const ScanState&) = delete;
    ScanState& operator=(const ScanState&) = delete;

    bool ScanCancelled = false;
    bool ScanRecursive = true;
    bool ScanQuick = false;
    double ScanFileCount = 0;
    float ProgressStep = 0;  // progress-bar percent per file
    float ProgressValue = 0; // the bar's value, kept unrounded
    qint32 ScanFilesDone = 0;
    QString ScanStatusText;
    // Scan log totals: zeroed by every scan, added to by every logged store.
    double ScanLogFileCount = 0;
    double ScanLogMegabytes = 0;
    double ScanLogMinutes = 0;
    // The window's one scan log window: made when a scan opens it, gone when the user closes it.
    QPointer<frmScanLog> LogWindow;
    // Set by the scan command for the length of its run: the window will not close meanwhile.
    bool ScanRunning = false;
    bool RunActive = false;  // from the start of the run to its end
    bool WalkActive = false; // while the walk runs
    // The session is to end once the scan command is over (it was asked to during the run).
    bool EndSessionAfterScan = false;

    // Drops are refused while a scan runs: they would store between the scan's files.
    bool busy() const { return ScanRunning || RunActive || WalkActive; }
};
