// The filter controls' fills and handlers live here.
#include "core/Resources.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>

void frmMain::FillDriveCombo()
{
    cboDrive->clear();
    cboDrive->addItem(GetResString(388));
    cboDrive->setCurrentIndex(0);
}

void frmMain::FillGenreCombo()
{
    cboGenre->clear();
    cboGenre->addItem(GetResString(389));
    cboGenre->addItem(GetResString(390), 255);
    cboGenre->setCurrentIndex(0);
}

void frmMain::FillAlbumCombo()
{
    cboAlbum->clear();
    cboAlbum->addItem(GetResString(391));
    cboAlbum->setCurrentIndex(0);
}

void frmMain::ResetLetterColors()
{
    Frame2->resetColors();
}

void frmMain::ResetLetterBold()
{
    Frame2->resetBold();
}
