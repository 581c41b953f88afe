// The file-list fill lives here.
#include "core/Globals.h"
#include "mainwindow/frmMain.h"

void frmMain::LoadDatabase(const QString& FileIdList)
{
    Q_UNUSED(FileIdList);
    G().GridPaths.clear();
    G().GridNames.clear();
    G().SelectedRows.clear();
    SetControlsState(0);
}
