// The filter controls' fills and handlers live here.
#include "core/Resources.h"
#include "mainwindow/FilterControls.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>

// LoadStrings calls the three fills while reloads are suppressed. Filters is used without a check,
// so it must exist before Form_Load runs.
void frmMain::FillDriveCombo()
{
    Filters->FillDriveCombo();
}

void frmMain::FillGenreCombo()
{
    Filters->FillGenreCombo();
}

void frmMain::FillAlbumCombo()
{
    Filters->FillAlbumCombo();
}

void frmMain::ResetLetterColors()
{
    Frame2->resetColors();
}

void frmMain::ResetLetterBold()
{
    Frame2->resetBold();
}
