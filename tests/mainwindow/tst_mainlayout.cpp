/*
 * Checks the arithmetic of the main window's layout without opening a window: the tests call the
 * layout code and compare the plain geometry numbers it leaves behind. The compact test is the one
 * where order counts, because it narrows the controls, then places the splitter, then resizes on
 * top of both. The drag cases come from a data table and write their starting pane sizes straight
 * into the fields.
 */
#include <QtTest>

#include "mainwindow/MainLayout.h"

class MainLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalResize()
    {
        MainLayout l;
        l.resize(14100, 8190, false);
        // Both panes take the window height less 600, so 8190 gives 7590. The tree then loses
        // another 180 and the grid another 600.
        QCOMPARE(l.Frame1.height, 7590.0);
        QCOMPARE(l.Frame3.height, 7590.0);
        QCOMPARE(l.Frame1.width, 14100.0 - 2835 - 100);
        QCOMPARE(l.lblSizer.left, 2820.0);
        QCOMPARE(l.TreeView.height, 7410.0);
        QCOMPARE(l.TreeView.width, 2715.0);
        QCOMPARE(l.grdMp3.height, 6990.0);
        QCOMPARE(l.grdMp3.width, l.Frame1.width - 120);
        QCOMPARE(l.Frame2.width, 11055.0); // the normal layout leaves the letter bar alone
        QCOMPARE(l.ProgressBar.top, 7940.0);
        QCOMPARE(l.ProgressBar.left, 12360.0);
    }

    void filterRowGaps()
    {
        MainLayout l;
        l.layoutFilterRow();
        // Each expected left is the previous control's left plus its width plus a gap of 100 or
        // 50, so one changed width moves everything to its right.
        QCOMPARE(l.cboDrive.left, 2880.0);
        QCOMPARE(l.cboGenre.left, 2880.0 + 1575 + 100);
        QCOMPARE(l.cboAlbum.left, l.cboGenre.left + 1695 + 100);
        QCOMPARE(l.chkInterpret.left, l.cboAlbum.left + 2895 + 100);
        QCOMPARE(l.chkTitle.left, l.chkInterpret.left + 915 + 50);
        QCOMPARE(l.txtSearch.left, l.chkTitle.left + 615 + 100);
        QCOMPARE(l.cmdSearch.left, l.txtSearch.left + 1695 + 50);
        QCOMPARE(l.cmdPlay.left, l.cmdSearch.left + 650);
        QCOMPARE(l.cmdRandomize.left, l.cmdPlay.left + 300);
    }

    void designedLetterBar()
    {
        MainLayout l;
        QCOMPARE(l.letters[0].left, 120.0);
        QCOMPARE(l.letters[1].left, 720.0);        // A
        // The designed letters stand a fixed 360 apart: 25 steps from A to Z make 9000.
        QCOMPARE(l.letters[26].left, 720.0 + 9000); // Z
        QCOMPARE(l.letters[23].width, 375.0);       // W
        QCOMPARE(l.letters[22].width, 255.0);       // V
        QCOMPARE(l.letters[27].left, 10080.0);
    }

    void compactLayout()
    {
        MainLayout l;
        l.applyCompactWidths();
        QCOMPARE(l.cboDrive.width, 1250.0);
        QCOMPARE(l.cboGenre.width, 1250.0);
        QCOMPARE(l.cboAlbum.width, 1450.0);
        QCOMPARE(l.txtSearch.width, 1250.0);
        QCOMPARE(l.grdMp3.width, 8350.0);
        QCOMPARE(l.letters[0].left, 50.0);
        QCOMPARE(l.letters[1].left, 555.0);              // A: 50 + 495 + 10
        QCOMPARE(l.letters[2].left, 820.0);              // B
        // Compact letters are packed by width instead: 22 letters of 255 plus a gap of 10 put W at
        // 555 + 5830 = 6385.
        QCOMPARE(l.letters[23].left, 555.0 + 22 * 265);  // W
        QCOMPARE(l.letters[24].left, 6385.0 + 375 + 10); // X follows the wide W
        QCOMPARE(l.letters[27].left, l.letters[26].left + 255 + 10);
        // The compact resize gives the file pane the inner width less 2900, whatever the splitter did.
        l.applySplitterPos(2000, 11880);
        l.resize(11880, 8000, true);
        // A splitter at 2000 alone would leave 11880 - 2000 - 120 = 9760; the compact resize must
        // give 8980 instead.
        QCOMPARE(l.Frame1.width, 11880.0 - 2900);
        QCOMPARE(l.Frame2.width, l.Frame1.width - 150);
        QCOMPARE(l.lblSizer.left, l.Frame1.left - 60);
    }

    void splitterAtLoad()
    {
        MainLayout l;
        l.applySplitterPos(2835, 15000);
        QCOMPARE(l.Frame3.width, 2835.0);
        QCOMPARE(l.Frame1.left, 2895.0);
        QCOMPARE(l.Frame1.width, 15000.0 - 2835 - 120);
    }

    void splitterDrag_data()
    {
        QTest::addColumn<double>("tree");  // tree pane width before
        QTest::addColumn<double>("files"); // file pane width before
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("treeAfter");
        QTest::addColumn<double>("filesAfter");
        QTest::addColumn<double>("filesLeftAfter");
        // Kept as a double because a test data row accepts only values of exactly the column's
        // type.
        const double inner = 15000;
        QTest::newRow("left 100") << 2835.0 << 12045.0 << -100.0 << 2735.0 << 12145.0 << 2795.0;
        QTest::newRow("right 100") << 2835.0 << 12045.0 << 100.0 << 2935.0 << 11945.0 << 2995.0;
        // 450 - 10 = 440 is below 500, so the tree becomes 499 and the files get 15000 - 499 - 120
        // = 14381.
        QTest::newRow("tree under 500 clamps") << 450.0 << 14430.0 << -10.0 << 499.0 << inner - 499 - 120 << 559.0;
        QTest::newRow("too fast left") << 2835.0 << 12045.0 << -5000.0 << 499.0 << inner - 499 - 120 << 559.0;
        // The files would shrink to 440, so they are held at 499. The tree gets 14441 here, but
        // 14381 when a single fast drag overshoots, as in the next row.
        QTest::newRow("files under 500 clamps") << 14000.0 << 450.0 << 10.0 << inner - 499 - 60 << 499.0 << inner - 499;
        QTest::newRow("too fast right") << 2835.0 << 12045.0 << 20000.0 << inner - 499 - 120 << 499.0 << inner - 499 - 120 + 60;
        QTest::newRow("no move") << 2835.0 << 12045.0 << 0.0 << 2835.0 << 12045.0 << 2895.0;
    }

    void splitterDrag()
    {
        QFETCH(double, tree);
        QFETCH(double, files);
        QFETCH(double, d);
        QFETCH(double, treeAfter);
        QFETCH(double, filesAfter);
        QFETCH(double, filesLeftAfter);
        MainLayout l;
        l.Frame3.width = tree;
        l.Frame1.left = tree + 60;
        l.Frame1.width = files;
        l.dragSplitter(d, 15000);
        QCOMPARE(l.Frame3.width, treeAfter);
        QCOMPARE(l.Frame1.width, filesAfter);
        QCOMPARE(l.Frame1.left, filesLeftAfter);
        // The dependent controls were never laid out for the hand-set panes, so they are compared
        // only after a real move.
        if (d != 0) {
            QCOMPARE(l.lblSizer.left, l.Frame3.width);
            QCOMPARE(l.TreeView.width, l.Frame3.width - 120);
            QCOMPARE(l.grdMp3.width, l.Frame1.width - 120);
        }
    }

    void compactWindowSize()
    {
        // Larger sizes are cut to 12000 by 9000; smaller ones and the limit itself pass unchanged.
        QCOMPARE(compactWindowWidth(15000), 12000.0);
        QCOMPARE(compactWindowHeight(11000), 9000.0);
        QCOMPARE(compactWindowWidth(11000), 11000.0);
        QCOMPARE(compactWindowHeight(8000), 8000.0);
        QCOMPARE(compactWindowWidth(12000), 12000.0);
    }
};

QTEST_GUILESS_MAIN(MainLayoutTest)
#include "tst_mainlayout.moc"
