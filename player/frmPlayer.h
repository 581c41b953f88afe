#pragma once
#include <QAction>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "ui/ImageLists.h"

class QCheckBox;
class TreeNodeSource;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QSlider;
class LabelButton;
class MainWindowInterface;
class PictureButton;
class PlayListModel;

namespace platform {
class MediaBackend;
}

// The program's own player: one play list, one entry playing at a time through the media
// backend, with its file name, quality, length and time, the transport, repeat options,
// position and volume sliders. Modeless and without owner, so it plays on when the main
// window closes. One for the program, held by its owner (PlayerWindow).
class frmPlayer : public QWidget {
    Q_OBJECT
public:
    frmPlayer();
    ~frmPlayer() override;

    // ---- Public members of the window ------------------------------------------------
    // The list's paths, entry i as row i - 1.
    QStringList colFiles() const;
    // The files selected in the main window's file list, replacing the list or, with the
    // option to add to it, appended to a list that holds rows.
    void FillPlaylist(const QStringList& paths);
    // 1: the selected tree entry; 2: the selected category's entries in their order.
    void FillPlaylistFromTree(int mode, const TreeNodeSource* tree);
    // The chart's current file (the list is always replaced).
    void FillPlaylistFromCharts(const QString& path);
    // Appends one stored file by its File_id (random play empties the list first).
    void FillRandomPlaylist(const QString& fileId, qint32 number);
    // The same for a whole draw at once (one statement); ids without a row add nothing.
    void FillRandomPlaylist(const std::vector<qint64>& fileIds);
    // Appends one path; a path the store does not know shows its file name.
    void AddPlaylist(const QString& path);
    // Replaces the list with the paths of a playlist file (mode 1).
    void fGetM3u(int mode, const QString& path, bool checkExists);
    void PlayFile(int index);
    void PlayFileFromTree(int index);
    void LoadStrings();
    // Empties the list (rows and paths together).
    void clearList();

    // ---- Window state -------------------------------------------------------------------
    int CurrentIndex = 0;
    bool Paused = false;
    int PlayPosition = 0;
    bool ShowElapsed = false;
    bool ShowRemaining = false;

    // ---- Controls --------------------------------------------------------------------
    QLabel* lblFile = nullptr;
    QLabel* lblQuality = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* Label = nullptr; // the volume caption
    QLabel* lblPercent = nullptr;
    QSlider* Slider3 = nullptr; // volume
    QFrame* Frame1 = nullptr;
    PictureButton* cmdLast = nullptr;
    PictureButton* cmdPlay = nullptr;
    PictureButton* cmdPause = nullptr;
    PictureButton* cmdStop = nullptr;
    PictureButton* cmdNext = nullptr;
    PictureButton* cmdMaindialog = nullptr;
    PictureButton* cmdMinimize = nullptr;
    QSlider* Slider1 = nullptr; // position
    QListView* lstFiles = nullptr;
    LabelButton* cmdAdd = nullptr;
    LabelButton* cmdRem = nullptr;
    LabelButton* cmdRemAll = nullptr;
    LabelButton* cmdLoadPlaylist = nullptr;
    LabelButton* cmdCreatePlaylist = nullptr;
    LabelButton* cmdCreateCategory = nullptr;
    QCheckBox* chkRepeat = nullptr;
    QCheckBox* chkRepeatAll = nullptr;
    LabelButton* cmdRandomize = nullptr;
    QMenu* mnuAdd = nullptr;
    QAction* mnuAddFolder = nullptr;
    QAction* mnuAddFile = nullptr;
    QTimer Timer1;
    ImageList imlPlayButtons;

    PlayListModel& list() { return *m_list; }
    platform::MediaBackend* media() { return m_media.get(); }
    // The main window the main-window button brings back (none: the button does nothing).
    void setMainWindow(MainWindowInterface* window) { m_mainWindow = window; }
    // The new-category dialog of the category tree, modal over this window; it reads
    // colFiles. The button stays disabled until the tree's dialog is attached.
    void setCategoryDialog(std::function<void(frmPlayer& owner)> dialog);
    // The 1-based number of the selected row; 0 when none is selected.
    int selectedRow() const;

    // ---- Handlers --------------------------------------------------------------------
    void Form_Load();
    void Form_QueryUnload();
    void Form_Resize();
    void Form_Unload();
    void Timer1_Timer();
    void lblTime_DblClick();
    void cmdLast_Click();
    void cmdPlay_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void cmdNext_Click();
    void cmdMinimize_Click();
    void cmdMaindialog_Click();
    void chkRepeat_Click();
    void chkRepeatAll_Click();
    void MediaPlayer1_EndOfStream();
    void lstFiles_DblClick();
    void lstFiles_KeyUp(int keyCode);
    void cmdAdd_Click();
    void mnuAddFile_Click();
    void mnuAddFolder_Click();
    void cmdRem_Click();
    void cmdRemAll_Click();
    void cmdRandomize_Click();
    void cmdCreateCategory_Click();
    void cmdCreatePlaylist_Click();
    void cmdLoadPlaylist_Click();
    void Form_OLEDragDrop(const QStringList& files);
    void lstFiles_OLEDragDrop(const QStringList& files);

    // The part of a path after its last "/".
    static QString FileNameOf(const QString& path);
    // "01:15" for 75 seconds; a time below zero shows 00:00.
    static QString timeText(qint64 seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void placeControls();
    void connectControls();
    void attachMedia();

    void startEntry(int index, bool fromTree);
    void failEntry(int row);
    void applyCaptionRule();
    void selectRow(int row); // 1-based; 0 clears the selection
    void takeMarkerOff(int row);
    void putMarkerOn(int row);
    void showLength(qint64 seconds);
    void onLoadFailed(quint64 load);
    void onEnd(quint64 load);
    void onDurationKnown(quint64 load, double seconds);
    void setSliderQuietly(QSlider* slider, int value);
    void sliderMouseDown(QSlider* slider, int tolerance, double x);
    void Slider1_Scroll();
    void Slider3_Scroll();
    void replaceOrAppend();
    // Appends rows whose texts come from the store by path; stops at the first path without
    // a row text. False when it stopped early.
    bool appendStoredPaths(const QStringList& paths);
    void SaveM3u(const QString& file);

    // Picture buttons and the controls that put them back.
    struct Picture {
        PictureButton* button;
        QString word;
    };
    std::array<Picture, 7> pictures() const;
    void pictureMouseDown(PictureButton* button);
    void pictureMouseMove(PictureButton* button);
    void pictureMouseUp(PictureButton* button);
    void plainPictures(bool withMainDialog);

    std::unique_ptr<PlayListModel> m_list;
    std::unique_ptr<platform::MediaBackend> m_media;
    MainWindowInterface* m_mainWindow = nullptr;
    std::function<void(frmPlayer& owner)> m_categoryDialog;
    quint64 m_load = 0;         // the media load whose signals count
    quint64 m_loadEntry = 0;    // the list entry that load plays
    bool m_lengthFromMedia = false;
    bool m_quiet = false;       // slider values set by the program, not by the user
    bool m_loaded = false;
};

