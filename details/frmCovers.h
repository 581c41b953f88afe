#pragma once
#include <QDialog>
#include <QStringList>
#include <array>

#include "store/CoverStore.h"

class CoverImage;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTabWidget;

// The cover manager: for every album and artist of the collection the paths of six cover
// pictures (front, back, CD, second CD, inlay, inlet), set by a file dialog or a drop.
class frmCovers : public QDialog {
    Q_OBJECT
public:
    explicit frmCovers(QWidget* owner);
    ~frmCovers() override;

    struct Slot {
        CoverImage* image = nullptr;
        QPushButton* browse = nullptr;
        QPushButton* onlineSearch = nullptr;
        QPushButton* remove = nullptr;
    };

    QListWidget* lstAlbums = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* pathPanel = nullptr; // the status bar's first panel
    QPushButton* cmdClose = nullptr;
    std::array<Slot, kCoverSlots> slots;

    // One key per list entry, in the list's order ("AlbumID:12InterID:7").
    QStringList colAlbumKeys;
    CoverPaths SlotPath;
    QString SelectedAlbumId;
    QString SelectedInterId;

    void LoadStrings();
    // Selects the entry of the key as a click would, or the first entry when no key matches.
    void selectByKey(const QString& key);

    // The per-slot commands (slot 0 front .. 5 inlet).
    void browse_Click(int slot);
    void delete_Click(int slot);
    void image_Drop(int slot, const QStringList& files);
    void image_DblClick();
    void image_StartDrag();
    void SearchCoverOnline();
    void cmdClose_Click();
    void lstAlbums_Click();
    void SSTab1_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadAlbumList();
    void ShowAlbumCovers();
    void SaveCovers();
    void OpenCoverFile(const QString& path);
    bool hasSelection() const { return !SelectedAlbumId.isEmpty(); }
    void setPicture(int slot, const QString& path);
    void layoutControls();
};

// Shows the cover manager owned by `owner` (the main window), or brings the open one
// forward: the owner's one child of its kind is the open one.
frmCovers* showCoversWindow(QWidget* owner);
frmCovers* openCoversWindow(const QWidget* owner);
