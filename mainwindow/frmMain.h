#pragma once
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QHash>
#include <QMargins>
#include <QSet>
#include <QTimer>
#include <array>
#include <memory>

#include "core/MainWindowInterface.h"
#include "core/MsgHook.h"
#include "mainwindow/FileListLoader.h"
#include "ui/ImageLists.h"
#include "mainwindow/MainLayout.h"
#include "scanner/ScanState.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class FlexGrid;
class QToolButton;
class CategoryTree;
class KeyedStatusBar;
class LibraryCommands;
class KeyedToolBar;
class LetterBar;
class FilterControls;
class GridInteraction;
class FileListCommands;
class TreeCommands;
class TreeDrop;
class frmChart;
class PlayCommands;
class PlayerWindow;
struct MainWindowScanParts;

// The main window: file list on the right, category tree on the left, the filter row in
// the toolbar, menus, status bar and progress bar.
class frmMain : public QMainWindow, public MainWindowInterface {
    Q_OBJECT
public:
    // `players` owns the player window the play commands fill; it outlives this window, which
    // the player may outlast.
    explicit frmMain(PlayerWindow& players);
    ~frmMain() override;

    // MainWindowInterface
    void showMainWindow() override;
    QWidget* widget() override { return this; }
    void adoptTagObject(std::shared_ptr<brantag::ID3v2> tag) override { m_tagObject = std::move(tag); }
    // The details window's tag object (none until start-up hands one over).
    const std::shared_ptr<brantag::ID3v2>& tagObject() const { return m_tagObject; }
    // The owner of the player window this window plays into.
    PlayerWindow& playerWindow() const { return m_players; }
    void setPanelText(const QString& key, const QString& text) override;
    // The conversion's own progress, which other writers of that panel leave alone meanwhile.
    void setConversionStatus(const QString& text);
    void LoadDatabase(const QString& FileIdList) override;
    void LoadTree() override;
    int fileListRows() const override;
    bool saveSettings() override;
    bool scanRunning() const override { return m_scanState.ScanRunning; }
    void endSessionAfterScan() override;
    // The state of the window's scans: the running one's, and the scan log's totals.
    ScanState& scanState() { return m_scanState; }

    // ---- Procedures --------------------------------------------------------------------
    // 0 normal, 1 scanning, 3 by the file list's current row; other values change nothing.
    void SetControlsState(int mode);
    void LoadStrings();
    // Opens the chart window, or brings the open one to the front.
    void openChart();
    // LoadDatabase for callers without their own error handling: a failure is reported.
    void reloadFileList();

    // Filter controls (their behaviour lives beside the file list).
    void FillDriveCombo();
    void FillGenreCombo();
    void FillAlbumCombo();
    void ResetLetterColors();
    void ResetLetterBold();

    // Load and close
    void Form_Load();
    // False when the close is refused (a scan runs).
    bool Form_QueryUnload();
    // The toolbar's cancel button: enabled while a scan or a conversion runs.
    void updateCancelButton();
    bool conversionRunning() const;
    // Asks whether a running conversion may be cancelled for the program to end, and
    // cancels it; false when the user wants it to go on.
    bool conversionMayEnd();
    // Saves the settings and ends the program unless the player window is open.
    void Form_Unload();
    // The settings the close writes, in the order it writes them.
    QList<QPair<QString, QString>> closingSettings() const;
    void AfterLoadTimer_Timer();

    // Menu and toolbar commands of the window itself
    void mnuExit_Click();
    void mnuAbout_Click();
    void mnuHelp_Click();
    void mnuViewLanguageGER_Click();
    void mnuViewLanguageENG_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void StatusBar_MouseMove();
    void Msg_Before(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal);

    // Layout
    void Form_Resize();
    void lblSizer_MouseDown(double x);
    void lblSizer_MouseMove(Qt::MouseButtons buttons, double x);
    // Places every control from the twips figures.
    void applyLayout();
    // The filter row's place on the toolbar: at its designed left edge, after the buttons.
    void placeFilterRow();
    bool compactLayout() const;
    // Client width and the height the panes' rules take as the window's inner height.
    double innerWidthTwips() const;
    double innerHeightTwips() const;


    // The enabled state the control states gave a command, and whether the command's
    // window exists yet (a command without one stays disabled).
    bool commandState(const QAction* action) const;
    bool controlState(const QWidget* control) const;
    bool isBuilt(const QObject* command) const;

    // Read-only views of the window's own state, for checks a user cannot make on screen.
    // The arrangement in twips the layout rules last made.
    const MainLayout& layout() const { return Layout; }
    // What the window remembers of the last press on the tree or the file list, and the
    // direction the tree scrolls in while something is dragged near its edge.
    struct DragMemory {
        bool fromTree = false;
        bool fromGrid = false;
        QString entryName;
        QString entryPos;
        QString entryCategory;
        bool scrollTreeUp = false;
    };
    DragMemory dragMemory() const
    {
        return {DragFromTree, DragFromGrid, DragEntryName, DragEntryPos, DragEntryCategory, ScrollTreeUp};
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::shared_ptr<brantag::ID3v2> m_tagObject;
    PlayerWindow& m_players;
    ScanState m_scanState;

    // ---- Controls ------------------------------------------------------------------
    // Menu bar
    QMenu* mnuFile = nullptr;
    QAction* mnuScan = nullptr;
    QAction* mnuPlayer = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuFileExport = nullptr;
    QAction* mnuFileImport = nullptr;
    QAction* mnuCleanDatabase = nullptr;
    QAction* mnuExit = nullptr;

    QMenu* mnuView = nullptr;
    QMenu* mnuViewSort = nullptr; // hidden for the whole run
    QAction* mnuViewInterpret = nullptr;
    QAction* mnuViewTitle = nullptr;
    QAction* mnump3 = nullptr;
    QAction* mnuogg = nullptr;
    QAction* mnuwav = nullptr;
    QAction* mnuShowGridlines = nullptr;
    QMenu* mnuViewLanguage = nullptr;
    QAction* mnuViewLanguageGER = nullptr;
    QAction* mnuViewLanguageENG = nullptr;

    QMenu* mnuEdit = nullptr;
    QAction* mnuEditExchange = nullptr;
    QAction* mnuEditFilename = nullptr;
    QAction* mnuEditDelete = nullptr;
    QAction* mnuManageCovers = nullptr;
    QAction* mnuEditTree2 = nullptr;

    QMenu* mnuExtras = nullptr;
    QAction* mnuDetails = nullptr;
    QAction* mnuPlaySelectedItems = nullptr;
    QAction* mnuPlaylist = nullptr;
    QAction* mnuKonvert = nullptr;
    QAction* mnuRandomPlay = nullptr;

    QMenu* mnuOptions = nullptr;
    QMenu* mnuScanOptions = nullptr;
    QAction* mnuQuickscan = nullptr;
    QAction* mnuRecursive = nullptr;
    QAction* mnuScanMp3 = nullptr;
    QAction* mnuScanWav = nullptr;
    QAction* mnuScanOgg = nullptr;
    QAction* mnuOptionsScanLog = nullptr;
    QAction* mnuKonvertoptions = nullptr;
    QAction* mnuToplists = nullptr;
    QAction* mnuCoverOnlineSearch = nullptr;
    QAction* mnuStandardScanningPath = nullptr;
    QAction* mnuRandom = nullptr;
    QAction* mnuRemind = nullptr;
    QMenu* mnuPlayerOptions = nullptr;
    QAction* mnuAddToPlaylist = nullptr;
    QAction* mnuExternalPlayer = nullptr;
    QAction* mnuOptionsLoadOverSearch = nullptr;

    QMenu* mnuUpperHelp = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;

    // The category tree's pop-up menu.
    QMenu* mnuTree = nullptr;
    QAction* mnuPlay = nullptr;
    QAction* mnuTreeRandom = nullptr;
    QAction* mnuCreatePlaylist = nullptr;
    QAction* mnuNewCategory = nullptr;
    QAction* mnuEditCategory = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuDeleteContent = nullptr;
    QAction* mnuShowInGrid = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuImport = nullptr;
    QAction* mnuEditTree = nullptr;

    // The file list's pop-up menu.
    QMenu* mnuKontext = nullptr;
    QAction* mnuKontextDetails = nullptr;
    QAction* mnuKontextPlay = nullptr;
    QAction* mnuKontextKonvert = nullptr;
    QAction* mnuKontextExchange = nullptr;
    QAction* mnuKontextFilename = nullptr;
    QAction* mnuKontextDelete = nullptr;
    QAction* mnuKontextPlaylist = nullptr;
    QAction* mnuKontextRandom = nullptr;
    QAction* mnuKontextPrint = nullptr;
    QMenu* mnuKontextAnsicht = nullptr;
    QAction* mnuKontextMp3 = nullptr;
    QAction* mnuKontextOgg = nullptr;
    QAction* mnuKontextWav = nullptr;
    QAction* mnuKontextShowGridlines = nullptr;

    // Toolbar with its keyed buttons and the filter row.
    KeyedToolBar* Toolbar1 = nullptr;
    QWidget* FilterRow = nullptr; // the part of the toolbar that holds the filter controls
    QComboBox* cboDrive = nullptr;
    QComboBox* cboGenre = nullptr;
    QComboBox* cboAlbum = nullptr;
    QCheckBox* chkInterpret = nullptr;
    QCheckBox* chkTitle = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QToolButton* cmdPlay = nullptr;
    QToolButton* cmdRandomize = nullptr;

    // Panes
    QWidget* ClientArea = nullptr;
    QFrame* Frame3 = nullptr; // tree pane
    CategoryTree* TreeView = nullptr;
    QLabel* lblSizer = nullptr;
    QFrame* Frame1 = nullptr; // file pane
    LetterBar* Frame2 = nullptr;
    QLabel* lblAll = nullptr;
    std::array<QLabel*, 26> lblLetters{}; // lblA .. lblZ
    QLabel* lblOther = nullptr;
    FlexGrid* grdMp3 = nullptr;

    KeyedStatusBar* StatusBar = nullptr;
    QProgressBar* ProgressBar = nullptr;

    // Children of the window, so that they are found by name like its controls.
    QTimer AfterLoadTimer{this};
    QTimer Timer1{this}; // the tree's auto-scroll while something is dragged over it
    MsgHook Msg;

    ImageList imlPlayButtons;
    ImageList ImageList1; // the tree's pictures
    ImageList ImageList2; // the toolbar's pictures

    // ---- Window-level values shared by the window's parts ----------------------------
    double FileListSizeMB = 0;
    QString FileListInterprets;
    QString FileListTitles;
    QString FileListAlbums;
    double ProgressStep = 0; // of the last fill; the scan keeps its own state (scanState())
    FileListCache FileListRows; // the collection as the last fill read it
    bool DragFromTree = false;
    bool DragFromGrid = false;
    QString DragEntryName;
    QString DragEntryPos;
    QString DragEntryCategory;
    bool ScrollTreeUp = false;
    double SplitterDownX = 0;

    // The arrangement in twips (the figures the layout rules work on).
    MainLayout Layout;

    // ---- The window's parts --------------------------------------------------------------
    // The behaviour of the filter row and of the file list (frmMain_LoadDatabase.cpp).
    FilterControls* Filters = nullptr;
    GridInteraction* GridEvents = nullptr;
    void attachFileList();
    // Delete, swap, clean-up and printing (frmMain_ListCommands.cpp).
    FileListCommands* ListCommands = nullptr;
    void attachListCommands();
    // The category tree's commands, events and drag (frmMain_TreeCommands.cpp).
    std::shared_ptr<TreeCommands> TreeEvents;
    void attachTreeCommands();
    // The tree as a drop target (frmMain_TreeCommands.cpp).
    std::shared_ptr<TreeDrop> TreeDrops;
    void attachTreeDrops();
    // The category library file's export and import.
    std::shared_ptr<LibraryCommands> LibraryEvents;
    void attachLibraryCommands();
    // Charts and their options (frmMain_ChartCommands.cpp). The open chart window, if any.
    QPointer<frmChart> ChartWindow;
    void attachChartCommands();
    // Playing the selection, a category or random files, and playlists (frmMain_PlayCommands.cpp).
    std::unique_ptr<PlayCommands> PlayEvents;
    void attachPlayCommands();

    void createMenus();
    // The controls the scan works with.
    MainWindowScanParts scanParts() const;
    void createToolbar();
    void createPanes();
    void createStatusBar();
    void connectCommands();
    void markUnbuiltCommands();
    void enableCommand(QAction* action, bool on);
    void enableControl(QWidget* control, bool on);
    void restoreMenuChecks();
    void restorePictures();
    // The play picture boxes of the toolbar: pressed, hover and plain pictures.
    void pictureBoxEvent(QToolButton* box, QEvent::Type type);
    void flipOption(QAction* item, bool* mirror);
    void flipViewType(QAction* viewItem, QAction* twin, QAction* clicked);
    void flipGridLines(QAction* clicked);
    void switchLanguage(const QString& language);
    void fitCaptionWidths();

    // The window's frame as the settings gave it (twips as read, and the pixels they made),
    // so that a measure the user left alone is saved as it was read.
    struct RestoredMeasure {
        double twips = 0;
        int pixels = 0;
    };
    RestoredMeasure m_left, m_top, m_width, m_height;
    // The frame margins the restored frame was last fitted with (the window manager tells
    // them only once the window is shown).
    QMargins m_fittedMargins;
    bool m_frameFitted = false;
    bool m_frameSettled = false; // fitted with the margins of a real frame
    // Places the restored frame, whole, on the screen's free area.
    void fitRestoredFrame();
    QMargins frameMarginsNow() const;
    // A measure for the close: the read text when the window kept it, else the current pixels.
    static QString measureToSave(const RestoredMeasure& restored, int pixels, double twipsPerPixel);

    QSet<QAction*> m_unbuilt;
    QSet<QWidget*> m_unbuiltWidgets;
    QHash<QAction*, bool> m_commandState;
    QHash<QWidget*, bool> m_widgetState;
    bool m_loaded = false;
};
