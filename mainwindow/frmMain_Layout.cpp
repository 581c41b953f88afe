// Placing the main window's controls from the twips figures; resize and splitter.
#include "core/Globals.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "categories/CategoryTree.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr double kDesignedChkInterpretWidth = 915;
constexpr double kDesignedChkTitleWidth = 615;
// The narrowest the search box gets when the filter row runs short of room (pixels).
constexpr int kLeastSearchWidth = 40;

// Width a list needs to show its first entry ("Alle Laufwerke...") uncut, in twips.
double comboWidthForFirstEntry(const QComboBox* combo, double twipsPerPixel)
{
    if (combo->count() == 0)
        return 0;
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    const QSize text(combo->fontMetrics().horizontalAdvance(combo->itemText(0)), combo->fontMetrics().height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, combo).width() * twipsPerPixel;
}
} // namespace

void frmMain::placeFilterRow()
{
    const auto px = [this](double twips) { return platform::twipsToPixelsX(twips, this); };
    int buttonsEnd = 0;
    if (QWidget* last = Toolbar1->widgetForAction(Toolbar1->button(QStringLiteral("date"))))
        buttonsEnd = last->geometry().right() + 3;
    const int left = std::max(px(Layout.cboDrive.left), buttonsEnd);

    // Widths and gaps from the rules; heights are the controls' own. Where the row would run
    // past the toolbar's end (this platform's buttons are wider), the search box gives up the
    // room, so the play pictures stay in sight.
    const double origin = Layout.cboDrive.left;
    QWidget* row[] = {cboDrive, cboGenre, cboAlbum, chkInterpret, chkTitle, txtSearch, cmdSearch, cmdPlay, cmdRandomize};
    const TwipsRect* rects[] = {&Layout.cboDrive,     &Layout.cboGenre, &Layout.cboAlbum,  &Layout.chkInterpret,
                                &Layout.chkTitle,     &Layout.txtSearch, &Layout.cmdSearch, &Layout.cmdPlay,
                                &Layout.cmdRandomize};
    constexpr int kPictureExtra = 2;
    const int designedWidth = px(Layout.cmdRandomize.left + Layout.cmdRandomize.width - origin) + kPictureExtra;
    const int room = Toolbar1->width() - left;
    const int searchWidth = px(Layout.txtSearch.width);
    const int squeeze = std::clamp(designedWidth - room, 0, std::max(0, searchWidth - kLeastSearchWidth));
    int rowHeight = 0;
    for (QWidget* w : row)
        rowHeight = std::max(rowHeight, w->sizeHint().height());
    for (std::size_t i = 0; i < std::size(row); ++i) {
        const TwipsRect& r = *rects[i];
        const bool picture = row[i] == cmdPlay || row[i] == cmdRandomize;
        const bool afterSearch = i > 5;
        const int h = picture ? std::max(platform::twipsToPixelsY(r.height, this), 20) : row[i]->sizeHint().height();
        const int w = row[i] == txtSearch ? searchWidth - squeeze : px(r.width) + (picture ? kPictureExtra : 0);
        row[i]->setGeometry(px(r.left - origin) - (afterSearch ? squeeze : 0), (rowHeight - h) / 2, w, h);
    }
    FilterRow->setFixedSize(designedWidth - squeeze, rowHeight);
    Toolbar1->setMinimumHeight(rowHeight + 6);
    FilterRow->move(left, std::max(0, (Toolbar1->height() - FilterRow->height()) / 2));
    FilterRow->raise();
}

bool frmMain::compactLayout() const
{
    return G().ScreenSize == QLatin1String("800x600");
}

double frmMain::innerWidthTwips() const
{
    return platform::pixelsToTwipsX(ClientArea->width(), this);
}

// The rules keep 600 twips of the inner height for the toolbar's overlap and the status
// bar; here those two are laid out by the platform, so the panes get the client area.
double frmMain::innerHeightTwips() const
{
    return platform::pixelsToTwipsY(ClientArea->height(), this) + 600;
}

void frmMain::fitCaptionWidths()
{
    // A caption is never cut: a box grows beyond its designed width when its text needs it.
    const double tpp = platform::twipsPerPixelX(this);
    if (!compactLayout()) {
        // The lists too, where the wide screen has the room (the compact widths stay as they are).
        Layout.cboDrive.width = std::max(1575.0, comboWidthForFirstEntry(cboDrive, tpp));
        Layout.cboGenre.width = std::max(1695.0, comboWidthForFirstEntry(cboGenre, tpp));
        Layout.cboAlbum.width = std::max(2895.0, comboWidthForFirstEntry(cboAlbum, tpp));
    }
    Layout.chkInterpret.width = std::max(kDesignedChkInterpretWidth, chkInterpret->sizeHint().width() * tpp);
    Layout.chkTitle.width = std::max(kDesignedChkTitleWidth, chkTitle->sizeHint().width() * tpp);
    Layout.layoutFilterRow();
}

void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    Layout.resize(innerWidthTwips(), innerHeightTwips(), compactLayout());
    Layout.ProgressBar.top = platform::pixelsToTwipsY(height(), this) - 250;
    applyLayout();
}

void frmMain::lblSizer_MouseDown(double x)
{
    SplitterDownX = x;
}

void frmMain::lblSizer_MouseMove(Qt::MouseButtons buttons, double x)
{
    if (buttons != Qt::LeftButton)
        return;
    const double d = x - SplitterDownX;
    if (d == 0)
        return;
    Layout.dragSplitter(d, innerWidthTwips());
    applyLayout();
}

void frmMain::applyLayout()
{
    const auto px = [this](double twips) { return platform::twipsToPixelsX(twips, this); };
    const auto py = [this](double twips) { return platform::twipsToPixelsY(twips, this); };
    const auto place = [&](QWidget* w, const TwipsRect& r, double top) {
        w->setGeometry(px(r.left), py(top), std::max(0, px(r.width)), std::max(0, py(r.height)));
    };

    // Panes: the designed top (300) lies at the toolbar's lower edge.
    place(Frame3, Layout.Frame3, 0);
    place(Frame1, Layout.Frame1, 0);
    place(lblSizer, Layout.lblSizer, Layout.lblSizer.top - Layout.Frame1.top);
    place(TreeView, Layout.TreeView, Layout.TreeView.top);
    place(Frame2, Layout.Frame2, Layout.Frame2.top);
    place(grdMp3, Layout.grdMp3, Layout.grdMp3.top);
    for (int i = 0; i < LetterBar::kCount; ++i) {
        const TwipsRect& r = Layout.letters[std::size_t(i)];
        // Centred in the bar; the label's height is the text's own when that is taller.
        const int h = std::max(py(r.height), Frame2->label(i)->sizeHint().height());
        Frame2->label(i)->setGeometry(px(r.left), std::max(0, (Frame2->height() - h) / 2), px(r.width), h);
    }

    placeFilterRow();

    // The progress bar lies over the status bar's right end.
    ProgressBar->setGeometry(px(Layout.ProgressBar.left), py(Layout.ProgressBar.top), px(Layout.ProgressBar.width),
                             py(Layout.ProgressBar.height));
    ProgressBar->raise();
}
