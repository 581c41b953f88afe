/*
 * Builds the main window's menus, toolbar, panes and status bar in code and routes their events.
 * The constructor creates all widgets before it connects commands, then disables the commands
 * listed as unbuilt and runs the attach steps. Two maps remember the state each command was last
 * asked to have, apart from what the screen shows, so a blocked command can be asked for its
 * wanted state. Showing the window loads it first and fits its frame afterwards, and later move or
 * resize events can fit it again. One event filter turns mouse and resize events of the child
 * widgets into splitter drags, hover pictures and placement.
 */
#include "mainwindow/frmMain.h"
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "mainwindow/MainWindowFiles.h"
#include "mainwindow/MainWindowDetails.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/PlayCommands.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "platform/Twips.h"
#include "mainwindow/MainWindowScan.h"
#include "scanner/frmRemind.h"
#include "scanner/frmScanpath.h"
#include "platform/DropAction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace {
// The text starts empty; fixed labels such as "Löschen" are set by the caller afterwards. The
// object name equals the member's name, so an action can be found by it.
QAction* addItem(QMenu* menu, const QString& name, const QKeySequence& shortcut = {})
{
    QAction* a = menu->addAction(QString());
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

// QAction::setChecked does not emit triggered, the signal connectCommands uses, so giving an
// option its state from code never runs its command.
QAction* addOption(QMenu* menu, const QString& name, bool checked, const QKeySequence& shortcut = {})
{
    QAction* a = addItem(menu, name, shortcut);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

QMenu* addMenu(QMenu* parent, const QString& name)
{
    QMenu* m = parent->addMenu(QString());
    m->setObjectName(name);
    return m;
}

// Counts from Key_A: 'S' - 'A' is 18, and Key_A + 18 is Key_S. This holds for capitals A to Z
// only; a small letter would land on a different key.
QKeySequence ctrl(char letter)
{
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + (letter - 'A')));
}
} // namespace

// `players` is kept as a reference and used again in the destructor, so its owner must outlive
// this window.
frmMain::frmMain(PlayerWindow& players) : m_players(players)
{
    setObjectName(QStringLiteral("frmMain"));
    AfterLoadTimer.setObjectName(QStringLiteral("AfterLoadTimer"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    // The image lists come first because createToolbar takes its icons from ImageList2 and
    // createPanes hands ImageList1 to the tree.
    imlPlayButtons = makePlayButtonImages();
    ImageList1 = makeTreeImages(style());
    ImageList2 = makeToolbarImages(style());

    // The order of these calls matters. connectCommands and markUnbuiltCommands use the actions,
    // Toolbar1 and the two picture buttons, and acceptFileDrops dereferences grdMp3, which exists
    // only after createPanes. Moving a create step down would pass on null or unset pointers.
    createMenus();
    createToolbar();
    createPanes();
    createStatusBar();
    connectCommands();
    markUnbuiltCommands();
    attachFileList();
    attachListCommands();
    attachTreeCommands();
    attachLibraryCommands();
    attachChartCommands();
    attachPlayCommands();
    acceptFileDrops(*this, *grdMp3);
    // The actions handed over here and to connectDetailsCommands are not in the list of
    // markUnbuiltCommands, so enableCommand shows their wanted state directly. Only cmdPlay is
    // among the blocked controls.
    connectFileCommands(*this, {.grid = grdMp3,
                                .toolbar = Toolbar1,
                                .konvert = mnuKonvert,
                                .kontextKonvert = mnuKontextKonvert,
                                .editFilename = mnuEditFilename,
                                .kontextFilename = mnuKontextFilename,
                                .konvertOptions = mnuKonvertoptions});
    connectDetailsCommands(*this, {.grid = grdMp3,
                                   .gridEvents = GridEvents,
                                   .cmdPlay = cmdPlay,
                                   .details = mnuDetails,
                                   .kontextDetails = mnuKontextDetails,
                                   .manageCovers = mnuManageCovers,
                                   .coverOnlineSearch = mnuCoverOnlineSearch});

    // Twips are 1/1440 inch: at 96 dpi this is a minimum of about 333 by 200 pixels.
    setMinimumSize(platform::twipsToPixelsX(5000, this), platform::twipsToPixelsY(3000, this));
    setHelpTopic(this, HelpTopic::MainDialog);
    setAcceptDrops(true);
    // Comes last, so the owner of the player window learns of this window only when all its
    // widgets exist. The destructor takes the registration back.
    m_players.setMainWindow(this);
}

frmMain::~frmMain()
{
    // Counterpart of setMainWindow in the constructor; the owner outlives this window and must not
    // keep a pointer to it.
    m_players.forgetMainWindow(this);
    Msg.Unhook();
}

// Creates the actions in the order in which they appear on screen and gives them their designed
// states. Nothing is connected here, and most texts stay empty; only those that are fixed are set
// on the spot.
void frmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    // The menu belongs to the bar, which deletes it; the member pointers only refer to it.
    auto top = [&](const QString& name) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(name);
        return m;
    };

    mnuFile = top(QStringLiteral("mnuFile"));
    // Each Ctrl letter is given to one action only. If two enabled actions of this window shared a
    // key, Qt would treat it as ambiguous and trigger neither.
    mnuScan = addItem(mnuFile, QStringLiteral("mnuScan"), ctrl('S'));
    mnuFile->addSeparator();
    mnuPlayer = addItem(mnuFile, QStringLiteral("mnuPlayer"), ctrl('P'));
    mnuFile->addSeparator();
    mnuPrint = addItem(mnuFile, QStringLiteral("mnuPrint"), ctrl('D'));
    mnuFile->addSeparator();
    mnuFileExport = addItem(mnuFile, QStringLiteral("mnuFileExport"));
    mnuFileImport = addItem(mnuFile, QStringLiteral("mnuFileImport"));
    mnuFile->addSeparator();
    mnuCleanDatabase = addItem(mnuFile, QStringLiteral("mnuCleanDatabase"), ctrl('C'));
    mnuFile->addSeparator();
    mnuExit = addItem(mnuFile, QStringLiteral("mnuExit"), ctrl('Q'));

    mnuView = top(QStringLiteral("mnuView"));
    mnuViewSort = addMenu(mnuView, QStringLiteral("mnuViewSort"));
    mnuViewSort->setTitle(QStringLiteral("Sortieren"));
    // A submenu's entry in its parent is its menuAction, so that is what has to be hidden; hiding
    // the QMenu itself would only concern the pop-up.
    mnuViewSort->menuAction()->setVisible(false);
    mnuViewInterpret = addOption(mnuViewSort, QStringLiteral("mnuViewInterpret"), false);
    mnuViewInterpret->setText(QStringLiteral("Interpret"));
    mnuViewTitle = addOption(mnuViewSort, QStringLiteral("mnuViewTitle"), false);
    mnuViewTitle->setText(QStringLiteral("Titel"));
    // These three and mnuShowGridlines have twins in the mnuKontextAnsicht submenu. Both of a pair
    // must start with the same check mark, or the two menus would disagree from the beginning.
    mnump3 = addOption(mnuView, QStringLiteral("mnump3"), true, ctrl('M'));
    mnuogg = addOption(mnuView, QStringLiteral("mnuogg"), true, ctrl('O'));
    mnuwav = addOption(mnuView, QStringLiteral("mnuwav"), true, ctrl('W'));
    mnuView->addSeparator();
    mnuShowGridlines = addOption(mnuView, QStringLiteral("mnuShowGridlines"), false, ctrl('G'));
    mnuView->addSeparator();
    mnuViewLanguage = addMenu(mnuView, QStringLiteral("mnuViewLanguage"));
    mnuViewLanguageGER = addOption(mnuViewLanguage, QStringLiteral("mnuViewLanguageGER"), false);
    mnuViewLanguageENG = addOption(mnuViewLanguage, QStringLiteral("mnuViewLanguageENG"), false);

    mnuEdit = top(QStringLiteral("mnuEdit"));
    mnuEditExchange = addItem(mnuEdit, QStringLiteral("mnuEditExchange"));
    mnuEdit->addSeparator();
    mnuEditFilename = addItem(mnuEdit, QStringLiteral("mnuEditFilename"));
    mnuEdit->addSeparator();
    mnuEditDelete = addItem(mnuEdit, QStringLiteral("mnuEditDelete"));
    mnuEdit->addSeparator();
    mnuManageCovers = addItem(mnuEdit, QStringLiteral("mnuManageCovers"), ctrl('L'));
    mnuEdit->addSeparator();
    mnuEditTree2 = addItem(mnuEdit, QStringLiteral("mnuEditTree2"), ctrl('B'));

    mnuExtras = top(QStringLiteral("mnuExtras"));
    mnuDetails = addItem(mnuExtras, QStringLiteral("mnuDetails"), ctrl('I'));
    mnuExtras->addSeparator();
    mnuPlaySelectedItems = addItem(mnuExtras, QStringLiteral("mnuPlaySelectedItems"), ctrl('A'));
    mnuExtras->addSeparator();
    mnuPlaylist = addItem(mnuExtras, QStringLiteral("mnuPlaylist"), ctrl('E'));
    mnuKonvert = addItem(mnuExtras, QStringLiteral("mnuKonvert"), ctrl('K'));
    mnuExtras->addSeparator();
    mnuRandomPlay = addItem(mnuExtras, QStringLiteral("mnuRandomPlay"), ctrl('R'));

    mnuOptions = top(QStringLiteral("mnuOptions"));
    mnuScanOptions = addMenu(mnuOptions, QStringLiteral("mnuScanOptions"));
    mnuQuickscan = addOption(mnuScanOptions, QStringLiteral("mnuQuickscan"), false);
    mnuRecursive = addOption(mnuScanOptions, QStringLiteral("mnuRecursive"), true);
    mnuScanOptions->addSeparator();
    mnuScanMp3 = addOption(mnuScanOptions, QStringLiteral("mnuScanMp3"), true);
    mnuScanMp3->setText(QStringLiteral("&mp3"));
    mnuScanWav = addOption(mnuScanOptions, QStringLiteral("mnuScanWav"), true);
    mnuScanWav->setText(QStringLiteral("&wav"));
    mnuScanOgg = addOption(mnuScanOptions, QStringLiteral("mnuScanOgg"), true);
    mnuScanOgg->setText(QStringLiteral("&ogg-Vorbis"));
    mnuScanOptions->addSeparator();
    mnuOptionsScanLog = addOption(mnuScanOptions, QStringLiteral("mnuOptionsScanLog"), true);
    mnuOptions->addSeparator();
    mnuKonvertoptions = addItem(mnuOptions, QStringLiteral("mnuKonvertoptions"));
    mnuOptions->addSeparator();
    mnuToplists = addItem(mnuOptions, QStringLiteral("mnuToplists"));
    mnuOptions->addSeparator();
    mnuCoverOnlineSearch = addItem(mnuOptions, QStringLiteral("mnuCoverOnlineSearch"));
    mnuOptions->addSeparator();
    mnuStandardScanningPath = addItem(mnuOptions, QStringLiteral("mnuStandardScanningPath"));
    mnuOptions->addSeparator();
    mnuRandom = addItem(mnuOptions, QStringLiteral("mnuRandom"));
    mnuOptions->addSeparator();
    mnuRemind = addItem(mnuOptions, QStringLiteral("mnuRemind"));
    mnuOptions->addSeparator();
    mnuPlayerOptions = addMenu(mnuOptions, QStringLiteral("mnuPlayerOptions"));
    mnuAddToPlaylist = addOption(mnuPlayerOptions, QStringLiteral("mnuAddToPlaylist"), false);
    mnuExternalPlayer = addOption(mnuPlayerOptions, QStringLiteral("mnuExternalPlayer"), false);
    mnuOptions->addSeparator();
    mnuOptionsLoadOverSearch = addOption(mnuOptions, QStringLiteral("mnuOptionsLoadOverSearch"), false);

    mnuUpperHelp = top(QStringLiteral("mnuUpperHelp"));
    mnuHelp = addItem(mnuUpperHelp, QStringLiteral("mnuHelp"), ctrl('H'));
    mnuUpperHelp->addSeparator();
    mnuAbout = addItem(mnuUpperHelp, QStringLiteral("mnuAbout"));

    // The two pop-up menus are shown by the tree and the file list, never from the bar.
    mnuTree = new QMenu(this);
    // Made with the window as its parent, which deletes it, and never added to the menu bar. The
    // same goes for mnuKontext below.
    mnuTree->setObjectName(QStringLiteral("mnuTree"));
    // The separators carry names: the menu shows or hides them by the kind of node.
    auto separator = [this](const QString& name) { mnuTree->addSeparator()->setObjectName(name); };
    mnuPlay = addItem(mnuTree, QStringLiteral("mnuPlay"));
    mnuTreeRandom = addItem(mnuTree, QStringLiteral("mnuTreeRandom"));
    separator(QStringLiteral("mnuSep12"));
    mnuCreatePlaylist = addItem(mnuTree, QStringLiteral("mnuCreatePlaylist"));
    separator(QStringLiteral("mnuSep3"));
    mnuNewCategory = addItem(mnuTree, QStringLiteral("mnuNewCategory"));
    mnuEditCategory = addItem(mnuTree, QStringLiteral("mnuEditCategory"));
    mnuDelete = addItem(mnuTree, QStringLiteral("mnuDelete"));
    mnuDelete->setText(QStringLiteral("Löschen"));
    separator(QStringLiteral("mnuSep11"));
    mnuDeleteContent = addItem(mnuTree, QStringLiteral("mnuDeleteContent"));
    separator(QStringLiteral("mnuSep2"));
    mnuShowInGrid = addItem(mnuTree, QStringLiteral("mnuShowInGrid"));
    separator(QStringLiteral("mnuSep15"));
    mnuExport = addItem(mnuTree, QStringLiteral("mnuExport"));
    mnuImport = addItem(mnuTree, QStringLiteral("mnuImport"));
    separator(QStringLiteral("mnuTreeSep1"));
    mnuEditTree = addItem(mnuTree, QStringLiteral("mnuEditTree"));

    mnuKontext = new QMenu(this);
    mnuKontext->setObjectName(QStringLiteral("mnuKontext"));
    // The entries of both pop-up menus get no shortcut. Where the bar has a counterpart, as
    // mnuDetails with Ctrl+I, the key belongs to that one, and a second use would make it
    // ambiguous.
    mnuKontextDetails = addItem(mnuKontext, QStringLiteral("mnuKontextDetails"));
    mnuKontext->addSeparator();
    mnuKontextPlay = addItem(mnuKontext, QStringLiteral("mnuKontextPlay"));
    mnuKontext->addSeparator();
    mnuKontextKonvert = addItem(mnuKontext, QStringLiteral("mnuKontextKonvert"));
    mnuKontext->addSeparator();
    mnuKontextExchange = addItem(mnuKontext, QStringLiteral("mnuKontextExchange"));
    mnuKontext->addSeparator();
    mnuKontextFilename = addItem(mnuKontext, QStringLiteral("mnuKontextFilename"));
    mnuKontext->addSeparator();
    mnuKontextDelete = addItem(mnuKontext, QStringLiteral("mnuKontextDelete"));
    mnuKontext->addSeparator();
    mnuKontextPlaylist = addItem(mnuKontext, QStringLiteral("mnuKontextPlaylist"));
    mnuKontext->addSeparator();
    mnuKontextRandom = addItem(mnuKontext, QStringLiteral("mnuKontextRandom"));
    mnuKontext->addSeparator();
    mnuKontextPrint = addItem(mnuKontext, QStringLiteral("mnuKontextPrint"));
    mnuKontext->addSeparator();
    mnuKontextAnsicht = addMenu(mnuKontext, QStringLiteral("mnuKontextAnsicht"));
    // Same starting state as mnump3, mnuogg and mnuwav; the grid line option below starts
    // unchecked like mnuShowGridlines.
    mnuKontextMp3 = addOption(mnuKontextAnsicht, QStringLiteral("mnuKontextMp3"), true);
    mnuKontextOgg = addOption(mnuKontextAnsicht, QStringLiteral("mnuKontextOgg"), true);
    mnuKontextWav = addOption(mnuKontextAnsicht, QStringLiteral("mnuKontextWav"), true);
    mnuKontextAnsicht->addSeparator();
    mnuKontextShowGridlines = addOption(mnuKontextAnsicht, QStringLiteral("mnuKontextShowGridlines"), false);

    // Designed states: nothing is selected yet.
    mnuEditExchange->setEnabled(false);
    // These calls must run before markUnbuiltCommands, which reads isEnabled() as the state to
    // remember. So mnuEditDelete is remembered as off and mnuPrint as on, though both are shown
    // disabled afterwards.
    mnuEditFilename->setEnabled(false);
    mnuEditDelete->setEnabled(false);
    mnuPlaylist->setEnabled(false);
    mnuKonvert->setEnabled(false);
}

void frmMain::createToolbar()
{
    Toolbar1 = new KeyedToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // One row for each group of buttons; nullptr fills a row that has only one. A key names both
    // the button and its image in ImageList2, so a new button needs an image under the same key.
    const char* groups[][2] = {{"scan", "cancel"}, {"print", nullptr}, {"plist", "konvert"}, {"top", "date"}};
    bool first = true;
    for (const auto& group : groups) {
        // The separator goes before every group but the first: four groups give three separators
        // and none at either end.
        if (!first)
            Toolbar1->addSeparator();
        first = false;
        for (const char* key : group)
            if (key)
                Toolbar1->addButton(QString::fromLatin1(key), ImageList2.icon(QString::fromLatin1(key)));
    }
    // Without tracking Qt sends moves only while a button is held, and eventFilter could not put
    // the play pictures back when the mouse merely passes over the toolbar.
    Toolbar1->setMouseTracking(true);
    Toolbar1->installEventFilter(this);

    // The filter row lies on the toolbar to the right of the buttons, placed by twips and
    // not by the toolbar's layout (which would fold it away when the window is narrow).
    FilterRow = new QWidget(Toolbar1);
    FilterRow->setObjectName(QStringLiteral("FilterRow"));
    // The row covers part of the toolbar and receives the moves there itself, so it needs its own
    // tracking and filter.
    FilterRow->setMouseTracking(true);
    FilterRow->installEventFilter(this);

    cboDrive = new QComboBox(FilterRow);
    cboDrive->setObjectName(QStringLiteral("cboDrive"));
    cboGenre = new QComboBox(FilterRow);
    cboGenre->setObjectName(QStringLiteral("cboGenre"));
    cboAlbum = new QComboBox(FilterRow);
    cboAlbum->setObjectName(QStringLiteral("cboAlbum"));
    for (QComboBox* c : {cboDrive, cboGenre, cboAlbum}) {
        // The width follows the minimum length of four characters and not the longest entry, so
        // one long album name cannot push the filter row apart.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(4);
    }
    chkInterpret = new QCheckBox(FilterRow);
    chkInterpret->setObjectName(QStringLiteral("chkInterpret"));
    chkTitle = new QCheckBox(FilterRow);
    chkTitle->setObjectName(QStringLiteral("chkTitle"));
    txtSearch = new QLineEdit(FilterRow);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setClearButtonEnabled(false);
    cmdSearch = new QPushButton(FilterRow);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setAutoDefault(false);
    cmdPlay = new QToolButton(FilterRow);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    cmdRandomize = new QToolButton(FilterRow);
    cmdRandomize->setObjectName(QStringLiteral("cmdRandomize"));
    // The two picture buttons get tracking and the filter because their hover and pressed pictures
    // are set by pictureBoxEvent.
    for (QToolButton* b : {cmdPlay, cmdRandomize}) {
        b->setMouseTracking(true);
        b->installEventFilter(this);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        // A click leaves the keyboard focus where it was, for example in the file list or the
        // search field.
        b->setFocusPolicy(Qt::NoFocus);
    }
}

// Nests the widgets: ClientArea holds Frame3 with the tree, the splitter label, and Frame1 with
// the letter bar and the file list. No Qt layout is set on them here; eventFilter calls
// Form_Resize when ClientArea changes its size.
void frmMain::createPanes()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setMouseTracking(true);
    ClientArea->installEventFilter(this);
    setCentralWidget(ClientArea);

    Frame3 = new QFrame(ClientArea);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::StyledPanel);
    TreeView = new CategoryTree(Frame3);
    // The tree is given the address of the member, which the constructor has filled by now.
    TreeView->setImages(&ImageList1);

    lblSizer = new QLabel(ClientArea);
    lblSizer->setObjectName(QStringLiteral("lblSizer"));
    lblSizer->setCursor(Qt::SizeHorCursor);
    // Unlike the panes the splitter gets no mouse tracking: it needs moves only while a button is
    // held, which is when it is dragged.
    lblSizer->installEventFilter(this);

    Frame1 = new QFrame(ClientArea);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);

    Frame2 = new LetterBar(Frame1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->installEventFilter(this);
    // Label 0 stands for all, 1 to 26 for the letters and 27 for the rest. lblLetters is 0-based,
    // so lblLetters[0] is label 1 and lblLetters[25] is label 26.
    lblAll = Frame2->label(0);
    for (int i = 0; i < 26; ++i)
        lblLetters[std::size_t(i)] = Frame2->label(i + 1);
    lblOther = Frame2->label(27);
    {
        // White hover letters need a background they show on.
        QPalette p = Frame2->palette();
        p.setColor(QPalette::Window, QColor(168, 184, 212));
        Frame2->setPalette(p);
        // A plain child widget does not paint its palette's Window colour by itself; without this
        // call the parent's background would show through.
        Frame2->setAutoFillBackground(true);
    }

    grdMp3 = new FlexGrid(Frame1);
    grdMp3->setObjectName(QStringLiteral("grdMp3"));
}

void frmMain::createStatusBar()
{
    StatusBar = new KeyedStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    // setPanelText and setConversionStatus address this panel by the key "Scanning", so a renamed
    // key must change there too. The widths are twips: 3000 are 200 pixels at 96 dpi.
    StatusBar->addPanel(QStringLiteral("Scanning"), platform::twipsToPixelsX(3000, this), 1);
    StatusBar->addPanel(QStringLiteral("Filecount"), platform::twipsToPixelsX(2200, this));
    StatusBar->addPanel(QStringLiteral("Interprets"), platform::twipsToPixelsX(1500, this));
    StatusBar->addPanel(QStringLiteral("Titles"), platform::twipsToPixelsX(1300, this));
    StatusBar->addPanel(QStringLiteral("Albums"), platform::twipsToPixelsX(1300, this));
    StatusBar->addPanel(QStringLiteral("Progressbar"), platform::twipsToPixelsX(1740, this));
    StatusBar->setMouseTracking(true);
    StatusBar->installEventFilter(this);
    // The panels are widgets of their own and receive the mouse events over them, so a filter on
    // the bar alone would miss those.
    for (const QString& key : StatusBar->keys())
        StatusBar->panel(key)->installEventFilter(this);

    // Lies over the last panel, placed by the layout.
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setValue(0);
}

// Connects to triggered, which comes from a user's choice and not from setChecked. The handlers
// can therefore set check marks on other actions without starting their commands.
void frmMain::connectCommands()
{
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    connect(mnuHelp, &QAction::triggered, this, &frmMain::mnuHelp_Click);
    connect(mnuViewLanguageGER, &QAction::triggered, this, &frmMain::mnuViewLanguageGER_Click);
    connect(mnuViewLanguageENG, &QAction::triggered, this, &frmMain::mnuViewLanguageENG_Click);
    // The parts are collected when the command runs, so the scan works with the widgets and option
    // actions as they are at that moment.
    connect(mnuScan, &QAction::triggered, this, [this] { scanFromMainWindow(*this, scanParts()); });
    connect(mnuPlayer, &QAction::triggered, this, [this] { m_players.show(); });
    connect(mnuStandardScanningPath, &QAction::triggered, this, [this] { showScanpathWindow(this); });
    connect(mnuRemind, &QAction::triggered, this, [this] { showRemindWindow(this); });
    connect(Toolbar1, &KeyedToolBar::ButtonClick, this, &frmMain::Toolbar1_ButtonClick);

    // Qt has already toggled a checkable action when triggered arrives. Options that also have a
    // field in G() pass its address, and those without one pass nullptr.
    connect(mnuQuickscan, &QAction::triggered, this, [this] { flipOption(mnuQuickscan, nullptr); });
    connect(mnuRecursive, &QAction::triggered, this, [this] { flipOption(mnuRecursive, nullptr); });
    connect(mnuScanMp3, &QAction::triggered, this, [this] { flipOption(mnuScanMp3, nullptr); });
    connect(mnuScanWav, &QAction::triggered, this, [this] { flipOption(mnuScanWav, nullptr); });
    connect(mnuScanOgg, &QAction::triggered, this, [this] { flipOption(mnuScanOgg, nullptr); });
    connect(mnuOptionsScanLog, &QAction::triggered, this, [this] { flipOption(mnuOptionsScanLog, &G().ScanLog); });
    connect(mnuOptionsLoadOverSearch, &QAction::triggered, this,
            [this] { flipOption(mnuOptionsLoadOverSearch, &G().LoadOverSearch); });
    connect(mnuAddToPlaylist, &QAction::triggered, this,
            [this] { flipOption(mnuAddToPlaylist, &G().AddToPlaylist); });
    connect(mnuExternalPlayer, &QAction::triggered, this,
            [this] { flipOption(mnuExternalPlayer, &G().ExternalPlayer); });

    // Only the clicked action of the pair has been toggled by Qt, so the twins differ at this
    // point. The third argument tells which of them was clicked and holds the new state.
    connect(mnump3, &QAction::triggered, this, [this] { flipViewType(mnump3, mnuKontextMp3, mnump3); });
    connect(mnuKontextMp3, &QAction::triggered, this, [this] { flipViewType(mnump3, mnuKontextMp3, mnuKontextMp3); });
    connect(mnuogg, &QAction::triggered, this, [this] { flipViewType(mnuogg, mnuKontextOgg, mnuogg); });
    connect(mnuKontextOgg, &QAction::triggered, this, [this] { flipViewType(mnuogg, mnuKontextOgg, mnuKontextOgg); });
    connect(mnuwav, &QAction::triggered, this, [this] { flipViewType(mnuwav, mnuKontextWav, mnuwav); });
    connect(mnuKontextWav, &QAction::triggered, this, [this] { flipViewType(mnuwav, mnuKontextWav, mnuKontextWav); });
    connect(mnuShowGridlines, &QAction::triggered, this, [this] { flipGridLines(mnuShowGridlines); });
    connect(mnuKontextShowGridlines, &QAction::triggered, this, [this] { flipGridLines(mnuKontextShowGridlines); });

    // The two sort options behave like radio buttons. A click on the one already checked makes Qt
    // uncheck it, so the handler checks it again besides clearing the other.
    connect(mnuViewInterpret, &QAction::triggered, this, [this] {
        chkInterpret->setChecked(true);
        mnuViewTitle->setChecked(false);
        mnuViewInterpret->setChecked(true);
    });
    connect(mnuViewTitle, &QAction::triggered, this, [this] {
        chkTitle->setChecked(true);
        mnuViewInterpret->setChecked(false);
        mnuViewTitle->setChecked(true);
    });

    // The timer is only prepared here, not started. Once started it repeats until it is stopped.
    AfterLoadTimer.setSingleShot(false);
    connect(&AfterLoadTimer, &QTimer::timeout, this, &frmMain::AfterLoadTimer_Timer);
}

// Commands whose windows or procedures are not part of the program yet stay disabled
// (whatever the control state says) until the subsystem that owns them connects them.
void frmMain::markUnbuiltCommands()
{
    // The toolbar keys must be among those createToolbar added, because the loop below
    // dereferences every pointer in the list. An action that is taken out of the list keeps its
    // designed state.
    const QList<QAction*> unbuilt = {
        mnuPrint, mnuFileExport, mnuFileImport, mnuCleanDatabase, mnuEditExchange,
        mnuEditDelete, mnuEditTree2, mnuPlaySelectedItems, mnuPlaylist,
        mnuRandomPlay, mnuToplists,
        mnuRandom, mnuPlay, mnuTreeRandom, mnuCreatePlaylist, mnuNewCategory, mnuEditCategory, mnuDelete,
        mnuDeleteContent, mnuShowInGrid, mnuExport, mnuImport, mnuEditTree, mnuKontextPlay,
        mnuKontextExchange, mnuKontextDelete, mnuKontextPlaylist,
        mnuKontextRandom, mnuKontextPrint, Toolbar1->button(QStringLiteral("print")),
        Toolbar1->button(QStringLiteral("plist")), Toolbar1->button(QStringLiteral("top")),
        Toolbar1->button(QStringLiteral("date"))};
    for (QAction* a : unbuilt) {
        m_unbuilt.insert(a);
        // The state has to be read before the next line disables the action, otherwise every
        // listed command would be remembered as off.
        m_commandState.insert(a, a->isEnabled());
        a->setEnabled(false);
    }
    for (QToolButton* b : {cmdPlay, cmdRandomize}) {
        m_unbuiltWidgets.insert(b);
        // The picture buttons are remembered as on without asking them, so controlState gives true
        // although they are disabled on the next line.
        m_widgetState.insert(b, true);
        b->setEnabled(false);
    }
}

// Hands out pointers to the option actions, not copies of their check marks, so the receiver reads
// the marks itself.
MainWindowScanParts frmMain::scanParts() const
{
    return {.progress = ProgressBar,
            .grid = grdMp3,
            .recursive = mnuRecursive,
            .quick = mnuQuickscan,
            .mp3 = mnuScanMp3,
            .wav = mnuScanWav,
            .ogg = mnuScanOgg};
}

// Records the wish first and then shows it only if the command is not blocked. For a blocked
// mnuPrint and `on` = true the map holds true while the action stays grey. Enabling an action
// directly would go past both the map and the block.
void frmMain::enableCommand(QAction* action, bool on)
{
    if (!action)
        return;
    m_commandState.insert(action, on);
    action->setEnabled(on && !m_unbuilt.contains(action));
}

// Same rule as enableCommand for widgets, but without its null check: `control` must be a valid
// pointer.
void frmMain::enableControl(QWidget* control, bool on)
{
    m_widgetState.insert(control, on);
    control->setEnabled(on && !m_unbuiltWidgets.contains(control));
}

// Gives the state that was asked for, which for a blocked command can differ from what is shown.
// An action that was never recorded answers with its own isEnabled(). The const_cast only matches
// the map's key type; nothing is changed through it.
bool frmMain::commandState(const QAction* action) const
{
    const auto it = m_commandState.constFind(const_cast<QAction*>(action));
    return it != m_commandState.constEnd() ? it.value() : action->isEnabled();
}

// The recorded state also differs from QWidget::isEnabled() in that a disabled parent does not
// affect it; only the fallback for unrecorded widgets does depend on the parents.
bool frmMain::controlState(const QWidget* control) const
{
    const auto it = m_widgetState.constFind(const_cast<QWidget*>(control));
    return it != m_widgetState.constEnd() ? it.value() : control->isEnabled();
}

// qobject_cast gives null for the wrong type, and neither set holds null. So an action is judged
// by the first set and a widget by the second, and an object in neither counts as built.
bool frmMain::isBuilt(const QObject* command) const
{
    return !m_unbuilt.contains(qobject_cast<QAction*>(const_cast<QObject*>(command)))
        && !m_unbuiltWidgets.contains(qobject_cast<QWidget*>(const_cast<QObject*>(command)));
}

// ---- MainWindowInterface --------------------------------------------------------------

void frmMain::showMainWindow()
{
    // Shown again after it was closed (the player went on alone): it is loaded anew.
    if (!m_loaded || !G().MainWindowOpen) {
        m_loaded = true;
        // Loading comes before show(), so the window appears with its contents. The frame is
        // fitted after show(), because its margins are not known before the window is on screen.
        Form_Load();
        show();
        fitRestoredFrame();
        return;
    }
    // Already loaded and still open: showing it again must not run Form_Load a second time.
    show();
}

void frmMain::setPanelText(const QString& key, const QString& text)
{
    // A running conversion's progress stays: a clicked row's path or a reload's texts would
    // hide it until the next file is done.
    if (key == QLatin1String("Scanning") && conversionRunning())
        return;
    // Reached for the other panels even during a conversion; only texts for "Scanning" are dropped
    // then, and an empty text meant to clear it is dropped too.
    StatusBar->setPanelText(key, text);
}

// Writes to the bar directly. By way of setPanelText the conversion's own progress would be
// dropped, since conversionRunning() holds just then.
void frmMain::setConversionStatus(const QString& text)
{
    StatusBar->setPanelText(QStringLiteral("Scanning"), text);
}

void frmMain::LoadTree()
{
    TreeView->LoadTree();
}

int frmMain::fileListRows() const
{
    // This is the grid's row count, not a number of files: reselectAfterDelete treats fewer than
    // two rows as an empty list and selects from row 1 on.
    return grdMp3->Rows();
}

// ---- Window events --------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event)
{
    // Form_QueryUnload can refuse the close. Then the function leaves before Form_Unload, so the
    // window stays open with everything still loaded.
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
    // The real frame margins can show up with a resize as well as with a move, so moveEvent makes
    // the same test. It does nothing before the first fit, once the frame has settled, or while
    // the margins are those already used.
    if (m_frameFitted && !m_frameSettled && frameMarginsNow() != m_fittedMargins)
        fitRestoredFrame();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A window manager frames the window after it was shown: the restored frame is fitted
    // again once with the real margins.
    if (m_frameFitted && !m_frameSettled && frameMarginsNow() != m_fittedMargins)
        fitRestoredFrame();
}

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag has to be accepted here, or Qt would send this window no drop and dropEvent could
    // not stop Timer1. The source is compared with the tree and its viewport; for a drag from
    // another program source() is null and the base class decides.
    if (event->source() == TreeView || (TreeView && event->source() == TreeView->viewport()))
        platform::acceptAsCopy(*event);
    else
        QMainWindow::dragEnterEvent(event);
}

void frmMain::dropEvent(QDropEvent* event)
{
    // A tree drag that ends over the window's background ends the tree's auto-scroll.
    if (event->source() == TreeView || (TreeView && event->source() == TreeView->viewport())) {
        Timer1.stop();
        platform::acceptAsCopy(*event);
        return;
    }
    QMainWindow::dropEvent(event);
}

// Sorts the events of the watched child widgets by widget and type. They are passed on to the base
// class after handling, so the widgets still react as usual; the one exception is a move over a
// picture button, which ends here.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == ClientArea && t == QEvent::Resize) {
        // The client area can change its size while the window keeps its own, for instance when a
        // bar grows, so resizeEvent alone would not be enough.
        Form_Resize();
    } else if (watched == Toolbar1 && (t == QEvent::Resize || t == QEvent::LayoutRequest)) {
        // The filter row is outside the toolbar's layout and has to be placed again by hand when
        // the buttons are laid out anew.
        placeFilterRow();
    } else if (watched == lblSizer) {
        if (t == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            // Only the left button starts a drag. The x position is relative to the splitter label
            // itself and is passed on in twips.
            if (m->button() == Qt::LeftButton)
                lblSizer_MouseDown(platform::pixelsToTwipsX(int(m->position().x()), this));
        } else if (t == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            // A move event has no button() of its own; buttons() tells which are held down.
            lblSizer_MouseMove(m->buttons(), platform::pixelsToTwipsX(int(m->position().x()), this));
        }
    } else if (watched == cmdPlay || watched == cmdRandomize) {
        // Gets every event type of the two buttons; those it does not know are ignored there.
        pictureBoxEvent(static_cast<QToolButton*>(watched), t);
        // A move over a picture box is its own: the toolbar under it would put it back.
        if (t == QEvent::MouseMove)
            return true;
    } else if (t == QEvent::MouseMove) {
        if (watched == ClientArea) {
            ResetLetterColors();
        } else if (watched == Frame1 || watched == Frame2) {
            // The letter bar lies inside Frame1 and gets its own moves, so both are tested to
            // reset letters and pictures.
            ResetLetterColors();
            restorePictures();
        } else if (watched == Toolbar1 || watched == FilterRow) {
            // Brings the plain pictures back once the mouse has left a play button for the surface
            // around it.
            restorePictures();
        } else if (watched == StatusBar || (StatusBar && watched->parent() == StatusBar)) {
            // A panel is recognised by its parent. While StatusBar is still null the extra test
            // keeps an object without a parent from matching.
            StatusBar_MouseMove();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Chooses the picture by name from the button's word and a state: cmdPlay gives "PlayGreenDown"
// when pressed, cmdRandomize gives "PlayRGreen" under the mouse. The image list must hold every
// name made this way.
void frmMain::pictureBoxEvent(QToolButton* box, QEvent::Type type)
{
    const bool play = box == cmdPlay;
    const QString word = play ? QStringLiteral("Play") : QStringLiteral("PlayR");
    if (type == QEvent::MouseButtonPress) {
        box->setIcon(imlPlayButtons.icon(word + QStringLiteral("GreenDown")));
    } else if (type == QEvent::MouseMove) {
        box->setIcon(imlPlayButtons.icon(word + QStringLiteral("Green")));
        // The mouse can go straight from one button to the other with no move over the toolbar
        // between them, so the neighbour is set back here.
        if (play)
            cmdRandomize->setIcon(imlPlayButtons.icon(QStringLiteral("PlayR")));
        else
            cmdPlay->setIcon(imlPlayButtons.icon(QStringLiteral("Play")));
    } else if (type == QEvent::MouseButtonRelease) {
        // Goes back to the hover picture, not the plain one. If the mouse was released outside the
        // button, the next move over the toolbar or Frame1 restores it.
        box->setIcon(imlPlayButtons.icon(word + QStringLiteral("Green")));
    }
}

// Leaving a button is not handled as an event of its own; this runs on moves over the toolbar, the
// filter row, Frame1 and the letter bar instead. Setting both pictures saves remembering which one
// was lit.
void frmMain::restorePictures()
{
    cmdRandomize->setIcon(imlPlayButtons.icon(QStringLiteral("PlayR")));
    cmdPlay->setIcon(imlPlayButtons.icon(QStringLiteral("Play")));
}
