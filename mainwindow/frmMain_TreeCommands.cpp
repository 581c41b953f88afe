// The main window's side of the category tree: its menu commands, events and drag state.
#include <QAction>
#include <QMenu>

#include "categories/CategoryTree.h"
#include "categories/TreeCommands.h"
#include "categories/TreeDrop.h"
#include "core/Globals.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"

// Ties the category tree to the commands, drags and drops that act on it. Menu items and tree
// signals go to one TreeCommands object, which reaches back through host callbacks to load the
// file list, reload the tree or fill the player. A press in the tree marks it as the drag's
// source, and a left press also records the entry. Drops go to a TreeDrop object, whose callbacks
// run the scroll timer and clear both drag flags at the end.
void frmMain::attachTreeCommands()
{
    TreeCommandHost host;
    host.tree = TreeView;
    host.window = this;
    host.menu = mnuTree;
    host.loadDatabase = [this](const QString& ids) { LoadDatabase(ids); };
    host.loadTree = [this] { LoadTree(); };
    // The pop-up shows and enables its items by the kind of node alone.
    host.commandAvailable = [this](const QAction* a) { return isBuilt(a); };
    host.playInPlayer = [this](const QString&) {
        frmPlayer& player = m_players.show();
        player.FillPlaylistFromTree(1, TreeView);
        // Unlike the grid's playInPlayer, this does not look at the list's count: with
        // AddToPlaylist on, a list of one entry is not started from here either.
        if (!G().AddToPlaylist)
            player.PlayFileFromTree(1);
    };
    TreeEvents = std::make_shared<TreeCommands>(host);
    TreeCommands* commands = TreeEvents.get();

    connect(mnuDelete, &QAction::triggered, this, [commands] { commands->mnuDelete_Click(); });
    connect(mnuDeleteContent, &QAction::triggered, this, [commands] { commands->mnuDeleteContent_Click(); });
    connect(mnuEditCategory, &QAction::triggered, this, [commands] { commands->mnuEditCategory_Click(); });
    connect(mnuNewCategory, &QAction::triggered, this, [commands] { commands->mnuNewCategory_Click(); });
    connect(mnuEditTree, &QAction::triggered, this, [commands] { commands->mnuEditTree_Click(); });
    connect(mnuEditTree2, &QAction::triggered, this, [commands] { commands->mnuEditTree2_Click(); });
    connect(mnuShowInGrid, &QAction::triggered, this, [commands] { commands->mnuShowInGrid_Click(); });

    connect(TreeView, &CategoryTree::entryActivated, this, [commands] { commands->TreeView_DblClick(); });
    connect(TreeView, &CategoryTree::deleteRequested, this, [commands] { commands->mnuDelete_Click(); });
    connect(TreeView, &CategoryTree::menuRequested, this,
            [commands](const QString& key, const QPoint& at) { commands->showMenu(key, at); });
    connect(TreeView, &CategoryTree::pressed, this, [this](const TreePressInfo& info) {
        DragFromTree = true;
        DragFromGrid = false;
        if (info.leftButton) {
            DragEntryName = info.entryName;
            DragEntryPos = info.entryPos;
            DragEntryCategory = info.entryCategory;
        }
    });
    connect(TreeView, &CategoryTree::released, this, [this] { DragFromTree = false; });
    // While a drag hovers near the tree's top or bottom edge, the tree scrolls a line per tick.
    connect(&Timer1, &QTimer::timeout, this, [this] { TreeView->scrollOneLine(ScrollTreeUp); });

    attachTreeDrops();

    // These commands exist now: they follow the control states from here on.
    for (QAction* a : {mnuDelete, mnuDeleteContent, mnuEditCategory, mnuNewCategory, mnuEditTree, mnuEditTree2,
                       mnuShowInGrid}) {
        m_unbuilt.remove(a);
        a->setEnabled(commandState(a));
    }
}

void frmMain::attachTreeDrops()
{
    TreeDropHost host;
    host.tree = TreeView;
    // TreeDrop gets the address, not a copy, so it works on the same scan state whose ScanRunning
    // LoadDatabase reads.
    host.scan = &m_scanState;
    host.loadTree = [this] { LoadTree(); };
    host.reloadFileList = [this] { LoadDatabase(QString()); };
    host.startAutoScroll = [this](bool up) {
        // Stored even when the timer already runs: each tick reads ScrollTreeUp afresh, so a drag
        // that moves from one edge to the other turns the scrolling round.
        ScrollTreeUp = up;
        // Starting a running QTimer begins its interval again, so calls that come quicker than the
        // interval would keep putting off the tick.
        if (!Timer1.isActive())
            Timer1.start();
    };
    host.stopAutoScroll = [this] { Timer1.stop(); };
    host.dropEnded = [this] {
        DragFromTree = false;
        DragFromGrid = false;
    };
    host.showStatus = [this](const QString& text) { setPanelText(QStringLiteral("Scanning"), text); };
    TreeDrops = std::make_shared<TreeDrop>(host);
    // The tree gets a plain pointer; the member TreeDrops keeps the object alive for it.
    TreeView->setDropTarget(TreeDrops.get());
}
