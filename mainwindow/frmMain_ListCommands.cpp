// The main window's delete, swap, clean-up and print commands.
#include <QAction>

#include "mainwindow/FileListCommands.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"

// Gives the commands what they need from the window as pointers and callbacks, then connects the
// menu items to them. Menu bar and context items have separate handlers.
void frmMain::attachListCommands()
{
    CommandHost host;
    host.grid = grdMp3;
    host.window = this;
    host.setPanelText = [this](const QString& key, const QString& text) { setPanelText(key, text); };
    host.loadDatabase = [this](const QString& ids) { LoadDatabase(ids); };
    host.loadTree = [this] { LoadTree(); };
    // GridEvents is tested at each call, not here, so it may be created after this method has run.
    host.selChange = [this] {
        if (GridEvents)
            GridEvents->grdMp3_SelChange();
    };
    host.keepTopRow = [this](int top) {
        if (GridEvents)
            GridEvents->setSavedTopRow(top);
    };
    // The host must be filled in before this line. As parent, the window deletes the object.
    ListCommands = new FileListCommands(host, this);
    ListCommands->setObjectName(QStringLiteral("ListCommands"));

    // Refers to a member of ListCommands, so the connections below rely on that object staying
    // alive.
    SelectionCommands& selection = ListCommands->selection;
    connect(mnuEditDelete, &QAction::triggered, this, [&selection] { selection.mnuEditDelete_Click(); });
    connect(mnuKontextDelete, &QAction::triggered, this, [&selection] { selection.mnuKontextDelete_Click(); });
    connect(mnuEditExchange, &QAction::triggered, this, [&selection] { selection.mnuEditExchange_Click(); });
    connect(mnuKontextExchange, &QAction::triggered, this, [&selection] { selection.mnuKontextExchange_Click(); });
    connect(mnuCleanDatabase, &QAction::triggered, this, [this] { ListCommands->cleanup.mnuCleanDatabase_Click(); });
    connect(mnuPrint, &QAction::triggered, this, [this] { ListCommands->printer.mnuPrint_Click(); });
    connect(mnuKontextPrint, &QAction::triggered, this, [this] { ListCommands->printer.mnuKontextPrint_Click(); });

    // These commands exist now: they follow the control states from here on.
    for (QAction* a : {mnuEditDelete, mnuKontextDelete, mnuEditExchange, mnuKontextExchange, mnuCleanDatabase,
                       mnuPrint, mnuKontextPrint, Toolbar1->button(QStringLiteral("print"))}) {
        // Removed first, so that commandState judges the action as a built command. The print
        // button has no connection here; Toolbar1_ButtonClick handles it.
        m_unbuilt.remove(a);
        a->setEnabled(commandState(a));
    }
}
