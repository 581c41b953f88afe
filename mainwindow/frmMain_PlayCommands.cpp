// The main window's side of playing: the play and random-play commands of the menus, the
// toolbar's pictures and "plist" button, and the random-play options item.
#include <QAction>
#include <QToolButton>

#include "categories/TreeCommands.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/PlayCommands.h"
#include "mainwindow/frmMain.h"
#include "player/frmRandomPlay.h"

// Connects the play and random-play controls to one PlayCommands object. That object gets a host
// of pointers and callbacks, which lead on to GridEvents for the grid's rows and to TreeEvents for
// a tree entry. Several controls can share a handler, as the random-play button and two menu items
// do. Once connected, the controls leave the sets of unbuilt ones and take the enabled state
// currently due to them.
void frmMain::attachPlayCommands()
{
    PlayCommandHost host;
    host.window = this;
    host.grid = grdMp3;
    host.tree = TreeView;
    host.players = &m_players;
    host.setPanelText = [this](const QString& key, const QString& text) { setPanelText(key, text); };
    // GridEvents, like TreeEvents below, is looked up when the callback runs, not here; both have
    // to exist by the first command that needs them, not yet at this point.
    host.selectedEntries = [this] { return GridEvents->selectedEntries(); };
    host.playSelectedFiles = [this] { return GridEvents->PlaySelectedFiles(); };
    host.playCurrentRow = [this] { GridEvents->playCurrentRow(); };
    host.playTreeEntry = [this] { TreeEvents->TreeView_DblClick(); };
    PlayEvents = std::make_unique<PlayCommands>(std::move(host));
    // The handlers below keep this plain pointer, so the object in PlayEvents must not be replaced
    // while they are connected.
    PlayCommands* commands = PlayEvents.get();

    connect(cmdPlay, &QToolButton::clicked, this, [commands] { commands->cmdPlay_Click(); });
    connect(mnuPlaySelectedItems, &QAction::triggered, this, [commands] { commands->mnuPlaySelectedItems_Click(); });
    connect(mnuKontextPlay, &QAction::triggered, this, [commands] { commands->mnuKontextPlay_Click(); });
    connect(mnuPlay, &QAction::triggered, this, [commands] { commands->mnuPlay_Click(); });
    connect(mnuPlaylist, &QAction::triggered, this, [commands] { commands->mnuPlaylist_Click(); });
    connect(mnuKontextPlaylist, &QAction::triggered, this, [commands] { commands->mnuKontextPlaylist_Click(); });
    connect(mnuCreatePlaylist, &QAction::triggered, this, [commands] { commands->mnuCreatePlaylist_Click(); });
    connect(Toolbar1, &KeyedToolBar::ButtonClick, this, [commands](const QString& key) {
        // Keys of other toolbar buttons pass through here without effect.
        if (key == QLatin1String("plist"))
            commands->plistButton_Click();
    });

    connect(cmdRandomize, &QToolButton::clicked, this, [commands] { commands->cmdRandomize_Click(); });
    connect(mnuRandomPlay, &QAction::triggered, this, [commands] { commands->cmdRandomize_Click(); });
    connect(mnuKontextRandom, &QAction::triggered, this, [commands] { commands->cmdRandomize_Click(); });
    connect(mnuTreeRandom, &QAction::triggered, this, [commands] { commands->PlayTreeRandom(); });
    connect(mnuRandom, &QAction::triggered, this, [this] { showRandomPlayOptions(this); });

    // These commands exist now: they follow the control states from here on.
    for (QAction* a : {mnuPlaySelectedItems, mnuKontextPlay, mnuPlay, mnuPlaylist, mnuKontextPlaylist,
                       mnuCreatePlaylist, Toolbar1->button(QStringLiteral("plist")), mnuRandomPlay,
                       mnuKontextRandom, mnuTreeRandom, mnuRandom}) {
        // Removed before commandState is asked, so that the answer can already count the command
        // as built.
        m_unbuilt.remove(a);
        a->setEnabled(commandState(a));
    }
    for (QToolButton* b : {cmdPlay, cmdRandomize}) {
        m_unbuiltWidgets.remove(b);
        b->setEnabled(controlState(b));
    }
}
