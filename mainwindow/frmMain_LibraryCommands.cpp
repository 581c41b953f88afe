// The main window's side of the category library file: the export and import items of the
// File menu and of the tree's menu.
#include <QAction>

#include "categories/CategoryTree.h"
#include "categories/LibraryCommands.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"

void frmMain::attachLibraryCommands()
{
    LibraryCommandHost host;
    host.tree = TreeView;
    host.window = this;
    host.scan = &m_scanState;
    host.loadDatabase = [this](const QString& ids) { LoadDatabase(ids); };
    host.loadTree = [this] { LoadTree(); };
    host.progress = [this](const QString& text) {
        setPanelText(QStringLiteral("Scanning"), text);
        StatusBar->repaint(); // the command lets no events through; the panel shows at once
    };
    LibraryEvents = std::make_shared<LibraryCommands>(host);
    LibraryCommands* commands = LibraryEvents.get();
    connect(mnuFileExport, &QAction::triggered, this, [commands] { commands->mnuFileExport_Click(); });
    connect(mnuFileImport, &QAction::triggered, this, [commands] { commands->mnuFileImport_Click(); });
    connect(mnuExport, &QAction::triggered, this, [commands] { commands->mnuExport_Click(); });
    connect(mnuImport, &QAction::triggered, this, [commands] { commands->mnuImport_Click(); });
    // These commands exist now: they follow the control states from here on.
    for (QAction* a : {mnuFileExport, mnuFileImport, mnuExport, mnuImport}) {
        m_unbuilt.remove(a);
        a->setEnabled(commandState(a));
    }
}
