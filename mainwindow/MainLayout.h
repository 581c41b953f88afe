#pragma once
#include <array>

// The main window's arrangement in twips, the unit its settings and rules use.
// Pure arithmetic: the window turns the figures into pixels when it applies them.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct MainLayout {
    // Panes (positions relative to the client area below the toolbar).
    TwipsRect Frame3{0, 300, 2835, 7580};
    TwipsRect TreeView{60, 120, 2715, 7380};
    TwipsRect lblSizer{2820, 360, 75, 7515};
    TwipsRect Frame1{2880, 300, 11175, 7580};
    TwipsRect Frame2{60, 120, 11055, 375};
    TwipsRect grdMp3{60, 540, 11055, 6975};

    // Filter row, relative to the toolbar.
    TwipsRect cboDrive{2880, 0, 1575, 315};
    TwipsRect cboGenre{4500, 0, 1695, 315};
    TwipsRect cboAlbum{6240, 0, 2895, 315};
    TwipsRect chkInterpret{9240, 60, 915, 195};
    TwipsRect chkTitle{10200, 60, 615, 195};
    TwipsRect txtSearch{10860, 0, 1695, 315};
    TwipsRect cmdSearch{12600, 0, 435, 315};
    TwipsRect cmdPlay{13320, 60, 315, 255};
    TwipsRect cmdRandomize{13620, 60, 315, 255};

    // Letter bar, relative to Frame2: index 0 is lblAll, 1..26 lblA..lblZ, 27 lblOther.
    static constexpr int kLetterLabels = 28;
    std::array<TwipsRect, kLetterLabels> letters = designedLetters();

    TwipsRect ProgressBar{0, 0, 1425, 240};

    static std::array<TwipsRect, kLetterLabels> designedLetters();

    // Load, compact screen: the smaller widths and the packed letter bar.
    void applyCompactWidths();
    // Load: the tree pane takes the stored splitter position.
    void applySplitterPos(double splitterPos, double innerWidth);
    // Form_Resize's frame and list extents (the size minimum is the window's own).
    void resize(double innerWidth, double innerHeight, bool compact);
    // The filter row laid out left to right from the current widths.
    void layoutFilterRow();
    // A move over the splitter with the left button alone held; d = X - SplitterDownX.
    void dragSplitter(double d, double innerWidth);
};

// Width and height the load gives the window: capped in the compact layout.
double compactWindowWidth(double storedWidth);
double compactWindowHeight(double storedHeight);
