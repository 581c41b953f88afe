/*
 * Checks that the main window fits and stays usable on a small screen, from the stored window size
 * through the control widths to the status bar. Each test first prepares settings or files, then
 * has a window built from them, and compares the layout in twips with the pixel geometry of the
 * real widgets. The expected pixels assume 15 twips to the pixel. The window reads its settings
 * while loading, so they have to be saved before it is made.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QHeaderView>
#include <QtTest>

#include "FileListFixture.h"
#include "WindowFixture.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "platform/Twips.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::statusBarOf;

using namespace windowtest;

// The window on an 800 x 600 screen.
class CompactLayoutTest : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;

private Q_SLOTS:
    void init()
    {
        clearSettings();
        freshState();
    }

    void cleanup()
    {
        // The window is destroyed before the database closes, as it may not outlive the connection
        // it was loaded from.
        w.reset();
        closeDb();
    }

    // The other tests count on this size; if the screen differs, this failure explains theirs.
    void screenIsCompact() { QCOMPARE(G().ScreenSize, QStringLiteral("800x600")); }

    void storedSizeIsCapped_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("size");
        // 15000 and 11000 twips would be 1000 by 733 pixels, so both are cut to the screen. In the
        // next row 11000 / 15 = 733 and 8000 / 15 = 533 fit and are kept.
        QTest::newRow("defaults") << "15000" << "11000" << QSize(800, 600);
        QTest::newRow("smaller") << "11000" << "8000" << QSize(733, 533);
    }

    void storedSizeIsCapped()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, size);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowWidth"), width);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowHeight"), height);
        w = loadedWindow();
        QCOMPARE(w->frameGeometry().size(), size);
    }

    // The whole window, frame included, lies on the screen: the status bar and the list's
    // right edge are in sight.
    void wholeWindowOnTheScreen()
    {
        w = loadedWindow();
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(w->frameGeometry().x())
                                                                      .arg(w->frameGeometry().y())
                                                                      .arg(w->frameGeometry().width())
                                                                      .arg(w->frameGeometry().height())));
        for (QWidget* part : {static_cast<QWidget*>(statusBarOf(*w)), static_cast<QWidget*>(gridOf(*w))}) {
            // A child's own geometry is relative to its parent, so its corner is mapped to screen
            // coordinates before the comparison.
            const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
            QVERIFY2(screen.contains(onScreen), qPrintable(part->objectName()));
        }
        // Left untouched, the capped size is what the close writes.
        QCOMPARE(w->closingSettings().at(0).second, QStringLiteral("12000"));
        QCOMPARE(w->closingSettings().at(1).second, QStringLiteral("9000"));
    }

    void compactWidthsAndLetters()
    {
        w = loadedWindow();
        QCOMPARE(w->layout().cboDrive.width, 1250.0);
        QCOMPARE(w->layout().cboGenre.width, 1250.0);
        QCOMPARE(w->layout().cboAlbum.width, 1450.0);
        QCOMPARE(w->layout().txtSearch.width, 1250.0);
        // 1250 / 15 is 83.3 and gives 83; 1450 / 15 is 96.7 and gives 97, so the conversion rounds
        // to the nearest pixel.
        QCOMPARE(control<QComboBox>(*w, "cboDrive")->width(), 83);
        QCOMPARE(control<QComboBox>(*w, "cboAlbum")->width(), 97);
        QCOMPARE(control<QLineEdit>(*w, "txtSearch")->width(), 83);
        QCOMPARE(control<QComboBox>(*w, "cboGenre")->x() - control<QComboBox>(*w, "cboDrive")->x(),
                 platform::twipsToPixelsX(1250 + 100, w.get()));
        // The letter bar packed from the left.
        QCOMPARE(w->layout().letters[0].left, 50.0);
        QCOMPARE(control<QLabel>(*w, "lblAll")->x(), platform::twipsToPixelsX(50, w.get()));
        QCOMPARE(control<QLabel>(*w, "lblA")->x(), platform::twipsToPixelsX(555, w.get()));
        // The sum is 555 + 5830 + 375 + 10 + 530 = 7300 twips. One more step of 265 leads to the
        // 7565 expected for lblOther, so a changed letter width shifts both.
        QCOMPARE(control<QLabel>(*w, "lblZ")->x(),
                 platform::twipsToPixelsX(555 + 22 * 265 + 375 + 10 + 2 * 265, w.get()));
        QCOMPARE(control<QLabel>(*w, "lblOther")->x(), platform::twipsToPixelsX(7565, w.get()));
        // After the resize the file pane is the inner width less 2900.
        QCOMPARE(w->layout().Frame1.width, w->innerWidthTwips() - 2900);
        QCOMPARE(w->layout().Frame2.width, w->layout().Frame1.width - 150);
        // The last label has to end inside its bar, or it would be cut at the right.
        QVERIFY(control<QLabel>(*w, "lblOther")->geometry().right() < control<LetterBar>(*w, "Frame2")->width());
        saveScreenshot(*w, QStringLiteral("mainwindow_compact.png"));
    }

    // The columns are wider than the list here; a click on a row makes the format column
    // current but leaves the list where it was sideways, the artist in sight.
    void aClickOnARowDoesNotScrollSideways()
    {
        for (int i = 1; i <= 20; ++i)
            fixture::addFile({.artist = QStringLiteral("Artist %1").arg(i), .title = QStringLiteral("Title %1").arg(i)});
        w = loadedWindow();
        w->LoadDatabase(QString());
        FlexGrid* grid = gridOf(*w);
        // Makes sure the list can scroll sideways at all; otherwise the later checks for position
        // 0 would prove nothing.
        QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        // Taken before the first click and compared after each one, so a header that shifts or is
        // redrawn differently shows up even if the scroll bar reads 0.
        const QImage header = grid->horizontalHeader()->grab().toImage();
        for (int row : {3, 7}) {
            const QPoint at = grid->visualRect(grid->fileModel()->index(row - 1, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            // Lets queued events run first, so a scroll that comes late is still noticed.
            QCoreApplication::processEvents();
            // Column 5 is the last one, the format. Making it current would normally scroll it
            // into view, which is what must not happen here.
            QCOMPARE(grid->Col(), 5);
            QCOMPARE(grid->selectedRows().rows(), std::vector<int>{row});
            QCOMPARE(grid->horizontalScrollBar()->value(), 0);
            QCOMPARE(grid->horizontalHeader()->grab().toImage(), header);
        }
        saveScreenshot(*w, QStringLiteral("mainwindow_compact_click.png"));
    }

    // The filter row ends inside the toolbar (the play pictures in sight) and the counts in
    // the status bar are whole, in either language.
    void barsShowEverythingWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << "GER";
        QTest::newRow("English") << "ENG";
    }
    void barsShowEverythingWhole()
    {
        QFETCH(QString, language);
        w = windowWithLargeCounts(language);
        // The header and 40 files.
        QCOMPARE(gridOf(*w)->Rows(), 41);
        // The list of cut parts has to be empty; when it is not, its entries become the failure
        // message.
        QVERIFY2(cutBars(*w).isEmpty(), qPrintable(cutBars(*w).join(QStringLiteral(", "))));
    }
};

VELLOMAR_TEST_MAIN(CompactLayoutTest)
#include "tst_compactlayout.moc"
