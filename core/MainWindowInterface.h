#pragma once
#include <QString>
#include <memory>

class QWidget;
namespace brantag {
class ID3v2;
}

// What start-up needs of the main window.
class MainWindowInterface {
public:
    virtual ~MainWindowInterface() = default;
    // Shows the window modeless; its load runs before this returns.
    virtual void showMainWindow() = 0;
    virtual QWidget* widget() = 0;
    // The tag object start-up made: the details window reads and writes tags with it.
    virtual void adoptTagObject(std::shared_ptr<brantag::ID3v2>) { }
    // Text of the status-bar panel with this key ("Scanning" is the first).
    virtual void setPanelText(const QString& key, const QString& text) = 0;
    virtual void LoadDatabase(const QString& fileIdList) = 0;
    virtual void LoadTree() = 0;
    // Rows of the file list, its header row included (1: no file shown).
    virtual int fileListRows() const { return 1; }
    // Writes what the window keeps for the next start, as its close does; false when the
    // settings could not be written.
    virtual bool saveSettings() { return true; }
    // Whether a scan runs in the window.
    virtual bool scanRunning() const { return false; }
    // The running scan stops at its next check; once its command is over, the session ends.
    virtual void endSessionAfterScan() { }
};
