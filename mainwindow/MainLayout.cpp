/*
 * Keeps the window's geometry as plain numbers and recomputes it on load, on resize and while the
 * splitter is dragged. Many rules read rectangles that the lines before have just changed, so the
 * order of statements carries the result: frames first, then the tree and the grid inside them.
 * Neither helper stores a negative extent; one skips it, the other throws so that a drag can fall
 * back to a fixed minimum.
 */
#include "mainwindow/MainLayout.h"

namespace {
// A control refuses a negative extent; the assignment fails and the value stays.
struct RefusedExtent {
};

void setExtent(double& field, double value)
{
    if (value < 0)
        throw RefusedExtent{};
    field = value;
}

// Resize rule: a refused assignment is skipped and the next one runs.
void trySetExtent(double& field, double value)
{
    if (value >= 0)
        field = value;
}
} // namespace

std::array<TwipsRect, MainLayout::kLetterLabels> MainLayout::designedLetters()
{
    std::array<TwipsRect, kLetterLabels> l{};
    l[0] = {120, 120, 495, 255};
    // W is the one wider letter: n is 22, so index 23 starts at 720 + 360 * 22 = 8640 and takes
    // 375.
    for (int n = 0; n < 26; ++n)
        l[std::size_t(n + 1)] = {720.0 + 360.0 * n, 120, n == 'W' - 'A' ? 375.0 : 255.0, 255};
    l[27] = {10080, 120, 735, 255};
    return l;
}

void MainLayout::applyCompactWidths()
{
    Frame1.width = 8500;
    grdMp3.width = 8350;
    cboDrive.width = 1250;
    cboGenre.width = 1250;
    cboAlbum.width = 1450;
    txtSearch.width = 1250;
    letters[0].left = 50;
    // Each label starts 10 after the end of the one before, so the loop must run upwards: A lands
    // at 50 + 495 + 10 = 555, B at 555 + 255 + 10 = 820.
    for (std::size_t i = 1; i < letters.size(); ++i)
        letters[i].left = letters[i - 1].left + letters[i - 1].width + 10;
}

void MainLayout::applySplitterPos(double splitterPos, double innerWidth)
{
    lblSizer.left = splitterPos;
    // With position 3000 and inner width 14000 the tree frame gets 3000, the list frame starts at
    // 3060 and is 10880 wide, which leaves 60 free on the right.
    trySetExtent(Frame3.width, lblSizer.left);
    Frame1.left = Frame3.width + 60;
    trySetExtent(Frame1.width, innerWidth - Frame3.width - 120);
}

// The inner heights derive from whatever Frame1 holds after its own step. An inner height of 9000
// gives Frame1 8400, the tree 8220 and the grid 7800; 500 would give -100, so Frame1 keeps its
// former height and the rest follows that.
void MainLayout::resize(double innerWidth, double innerHeight, bool compact)
{
    if (compact) {
        trySetExtent(Frame1.height, innerHeight - 600);
        trySetExtent(Frame3.height, Frame1.height);
        trySetExtent(Frame1.width, innerWidth - 2900);
        trySetExtent(Frame2.width, Frame1.width - 150);
        lblSizer.left = Frame1.left - 60;
    } else {
        trySetExtent(Frame1.height, innerHeight - 600);
        trySetExtent(Frame1.width, innerWidth - Frame3.width - 100);
        trySetExtent(Frame3.height, Frame1.height);
        lblSizer.left = Frame1.left - 60;
    }
    // The splitter can be grabbed along the whole pane, not only its designed height.
    trySetExtent(lblSizer.height, Frame1.height - 60);
    trySetExtent(TreeView.height, Frame3.height - 180);
    trySetExtent(TreeView.width, Frame3.width - 120);
    trySetExtent(grdMp3.height, Frame1.height - 600);
    trySetExtent(grdMp3.width, Frame1.width - 120);
    layoutFilterRow();
    ProgressBar.top = innerHeight - 250;
    ProgressBar.left = innerWidth - 1740;
}

void MainLayout::layoutFilterRow()
{
    cboDrive.left = 2880;
    cboGenre.left = cboDrive.left + cboDrive.width + 100;
    cboAlbum.left = cboGenre.left + cboGenre.width + 100;
    chkInterpret.left = cboAlbum.left + cboAlbum.width + 100;
    chkTitle.left = chkInterpret.left + chkInterpret.width + 50;
    txtSearch.left = chkTitle.left + chkTitle.width + 100;
    cmdSearch.left = txtSearch.left + txtSearch.width + 50;
    cmdPlay.left = cmdSearch.left + 650;
    cmdRandomize.left = cmdPlay.left + 300;
}

void MainLayout::dragSplitter(double d, double innerWidth)
{
    auto followUps = [&] {
        setExtent(grdMp3.width, Frame1.width - 120);
        setExtent(TreeView.width, Frame3.width - 120);
        lblSizer.left = Frame3.width;
    };
    if (d < 0) {
        try {
            if (Frame3.width < 500) {
                setExtent(Frame3.width, 499);
                Frame1.left = Frame3.width + 60;
                setExtent(Frame1.width, innerWidth - Frame3.width - 120);
            } else {
                setExtent(Frame3.width, Frame3.width + d);
                Frame1.left = Frame1.left + d;
                setExtent(Frame1.width, Frame1.width - d);
            }
            followUps();
        } catch (const RefusedExtent&) {
            // The refused step may have changed some fields already, so the widths are rebuilt
            // from 499 rather than undone. From a width of 550, d = -450 gives 100, the tree would
            // need -20, and the frame returns to 499.
            Frame3.width = 499;
            trySetExtent(TreeView.width, Frame3.width - 120);
            trySetExtent(Frame1.width, innerWidth - Frame3.width - 120);
            Frame1.left = Frame3.width + 60;
            trySetExtent(grdMp3.width, Frame1.width - 120);
            lblSizer.left = Frame3.width;
        }
    } else if (d > 0) {
        try {
            if (Frame1.width < 500) {
                setExtent(Frame1.width, 499);
                // Pins the list to the right edge: with inner width 12000 it starts at 11501 and
                // the tree frame gets 11441, a gap of 60.
                Frame1.left = innerWidth - Frame1.width;
                setExtent(Frame3.width, innerWidth - Frame1.width - 60);
            } else {
                setExtent(Frame3.width, Frame3.width + d);
                Frame1.left = Frame1.left + d;
                setExtent(Frame1.width, Frame1.width - d);
            }
            followUps();
        } catch (const RefusedExtent&) {
            Frame1.width = 499;
            trySetExtent(Frame3.width, innerWidth - Frame1.width - 120);
            trySetExtent(TreeView.width, Frame3.width - 120);
            Frame1.left = Frame3.width + 60;
            trySetExtent(grdMp3.width, Frame1.width - 120);
            lblSizer.left = Frame3.width;
        }
    }
}

double compactWindowWidth(double storedWidth)
{
    return storedWidth <= 12000 ? storedWidth : 12000;
}

double compactWindowHeight(double storedHeight)
{
    return storedHeight <= 9000 ? storedHeight : 9000;
}
