/*
 * Drives the real main window through its menus, bars, mouse and keyboard events, and checks what
 * it shows, what it keeps in the globals and what it stores. Each test begins with cleared
 * settings and a fresh state, writes the settings it wants, and then loads a window, because
 * stored values are read during the load. Ending the program is replaced by an exception, so a
 * close can be followed to its last step and the stored settings read afterwards. Sizes are held
 * in twips, 15 to a pixel here, and are checked both as twips and as pixels.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "FileListFixture.h"
#include "WindowFixture.h"
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "app/Startup.h"
#include "ui/frmAbout.h"
#include "ui/frmSplash.h"
#include "mainwindow/FileListRules.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "scanner/ScanState.h"
#include "platform/Database.h"
#include "platform/Opener.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "support/MainWindowFixture.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::statusBarOf;
using testsupport::toolBarOf;
using testsupport::treeOf;

using namespace windowtest;

namespace {
// Serves two tests: a normal close must give these keys in this order, and leaving through the
// Exit item must store none of them.
const QStringList kClosingKeys = {
    "WindowWidth", "WindowHeight", "WindowLeft", "WindowTop", "SplitterPos", "ColWidth(0)", "ColWidth(1)",
    "ColWidth(2)", "ColWidth(3)", "ColWidth(4)", "ColWidth(5)", "GridLines", "Drive", "Genre", "Album", "QuickScan",
    "RecursiveScan", "ScanMp3", "ScanWav", "ScanOgg", "ViewMp3", "ViewWav", "ViewOgg", "ExternalPlayer",
    "AddToPlaylist", "ScanLog", "LoadOverSearch"};

// Puts rows straight into the grid, without the database. The tabs separate the six columns.
// Numbering starts at 0 in each call, so addRows(w, 3) gives "Artist 0" to "Artist 2" in rows 1 to
// 3.
void addRows(frmMain& w, int count, const QString& format = QStringLiteral("mp3"))
{
    for (int i = 0; i < count; ++i)
        gridOf(w)->AddItem(QStringLiteral("Artist %1\tTitle\t04:05 min\t1,00 MB\t128\t%2").arg(i).arg(format));
}

// A wheel turn over the file list, as the window system delivers it.
void wheel(QWidget* target, int distance)
{
    // The distance is the vertical angle: 120 is one notch up, a negative value turns down.
    // sendEvent delivers at once, so the caller can check the grid on the next line.
    QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, distance),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}
} // namespace

// The window is held in w so that cleanup can destroy it even when a check has ended the test
// early.
class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;

private Q_SLOTS:
    // Stands for the whole run: where the program would end the process, the exception comes back
    // to the test and the remaining tests can go on.
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    void init()
    {
        // Without this, a value stored by one test would be read by the window of the next.
        clearSettings();
        freshState();
    }

    void cleanup()
    {
        // The window goes before the database, so that it is never left with a closed connection.
        // A test that made no window leaves w empty, and the reset then does nothing.
        w.reset();
        closeDb();
    }

    void firstLoadGivesTheDefaults()
    {
        // No settings are stored at this point, so what follows are the built-in defaults.
        w = loadedWindow();
        QVERIFY(G().ScreenSize != QLatin1String("800x600"));
        QVERIFY(G().MainWindowOpen);
        QCOMPARE(w->pos(), QPoint(12, 17));                                  // 180, 255 twips
        // 15000 / 15 is 1000; 11000 / 15 is 733.3 and comes out as 733.
        QCOMPARE(w->frameGeometry().size(), QSize(1000, 733));               // 15000 x 11000 twips, frame included
        QCOMPARE(w->layout().Frame3.width, 2835.0);
        // The right frame starts 60 twips after the left one ends: 2835 + 60.
        QCOMPARE(w->layout().Frame1.left, 2895.0);
        QCOMPARE(w->layout().Frame1.width, w->innerWidthTwips() - 2835 - 100); // after the first resize
        // 2895 twips / 15 is 193 pixels.
        QCOMPARE(control<QFrame>(*w, "Frame1")->x(), 193);
        const int widths[] = {3000, 3000, 1000, 1000, 1500, 1000};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(gridOf(*w)->ColWidth(c), widths[c]);
            // Shown as set, or wider where the header needs it.
            QCOMPARE(gridOf(*w)->columnWidth(c),
                     std::max(platform::twipsToPixelsX(widths[c], w.get()), gridOf(*w)->contentWidth(c)));
        }
        // Off in the grid and in both menu items; the three are expected to agree.
        QCOMPARE(gridOf(*w)->GridLines(), 0);
        QVERIFY(!menuItem(*w, "mnuShowGridlines")->isChecked());
        QVERIFY(!menuItem(*w, "mnuKontextShowGridlines")->isChecked());
        QCOMPARE(control<QComboBox>(*w, "cboDrive")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(*w, "cboGenre")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(*w, "cboAlbum")->currentIndex(), 0);
        QVERIFY(control<QCheckBox>(*w, "chkTitle")->isChecked());
        QVERIFY(control<QCheckBox>(*w, "chkInterpret")->isChecked());
        QVERIFY(!menuItem(*w, "mnuQuickscan")->isChecked());
        QVERIFY(menuItem(*w, "mnuRecursive")->isChecked());
        for (QAction* a : {menuItem(*w, "mnuScanMp3"), menuItem(*w, "mnuScanWav"), menuItem(*w, "mnuScanOgg"),
                           menuItem(*w, "mnump3"), menuItem(*w, "mnuwav"), menuItem(*w, "mnuogg"),
                           menuItem(*w, "mnuKontextMp3"), menuItem(*w, "mnuKontextWav"), menuItem(*w, "mnuKontextOgg")})
            QVERIFY2(a->isChecked(), qPrintable(a->objectName()));
        QVERIFY(menuItem(*w, "mnuOptionsScanLog")->isChecked() && G().ScanLog);
        QVERIFY(!menuItem(*w, "mnuOptionsLoadOverSearch")->isChecked() && !G().LoadOverSearch);
        QVERIFY(!menuItem(*w, "mnuExternalPlayer")->isChecked() && !G().ExternalPlayer);
        QVERIFY(!menuItem(*w, "mnuAddToPlaylist")->isChecked() && !G().AddToPlaylist);
        QCOMPARE(G().LetterFilter, QStringLiteral("All"));
        QCOMPARE(G().SortOrder, QStringLiteral("ASC"));
        QVERIFY(G().SortByInterpret);
        QVERIFY(control<LetterBar>(*w, "Frame2")->isBold(0));
        QCOMPARE(gridOf(*w)->SortMarker(0), 1);
        QCOMPARE(control<QProgressBar>(*w, "ProgressBar")->maximum(), 101);
        QVERIFY(!control<QTimer>(*w, "Timer1")->isActive());
        QCOMPARE(control<QTimer>(*w, "Timer1")->interval(), 100);
        // Runs after the load, while Timer1 stays idle. The next test calls its handler by hand
        // and need not wait the second.
        QVERIFY(control<QTimer>(*w, "AfterLoadTimer")->isActive());
        QCOMPARE(control<QTimer>(*w, "AfterLoadTimer")->interval(), 1000);
        QVERIFY(!G().SuppressReload); // cleared by the caption refresh
    }

    void afterLoadTimerFiresOnce()
    {
        w = loadedWindow();
        // A widget has the focus only inside the active window, so the window is made active
        // first.
        QApplication::setActiveWindow(w.get());
        w->AfterLoadTimer_Timer();
        QVERIFY(!control<QTimer>(*w, "AfterLoadTimer")->isActive());
        // Activation and focus may need turns of the event loop, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(control<QLineEdit>(*w, "txtSearch")->hasFocus());
    }

    void storedValuesAreRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("checked");
        // Upper and lower case count: "Yes" leaves the lines off, "yes" turns them on.
        QTest::newRow("GridLines Yes") << "GridLines" << "Yes" << "mnuShowGridlines" << false;
        QTest::newRow("GridLines yes") << "GridLines" << "yes" << "mnuKontextShowGridlines" << true;
        QTest::newRow("ExternalPlayer 2") << "ExternalPlayer" << "2" << "mnuExternalPlayer" << true;
        // For this key and AddToPlaylist a text that is no number counts as on, although the
        // default is off.
        QTest::newRow("ExternalPlayer x") << "ExternalPlayer" << "x" << "mnuExternalPlayer" << true;
        QTest::newRow("ExternalPlayer 0") << "ExternalPlayer" << "0" << "mnuExternalPlayer" << false;
        QTest::newRow("AddToPlaylist x") << "AddToPlaylist" << "x" << "mnuAddToPlaylist" << true;
        QTest::newRow("ViewMp3 0 view") << "ViewMp3" << "0" << "mnump3" << false;
        QTest::newRow("ViewMp3 0 context") << "ViewMp3" << "0" << "mnuKontextMp3" << false;
        QTest::newRow("QuickScan 1") << "QuickScan" << "1" << "mnuQuickscan" << true;
        // For the scan options a text that is no number leaves the default: off for QuickScan, on
        // for RecursiveScan. The two rows together tell "default kept" from "read as 0".
        QTest::newRow("QuickScan not a number") << "QuickScan" << "abc" << "mnuQuickscan" << false;
        QTest::newRow("RecursiveScan not a number") << "RecursiveScan" << "abc" << "mnuRecursive" << true;
        QTest::newRow("LoadOverSearch 1") << "LoadOverSearch" << "1" << "mnuOptionsLoadOverSearch" << true;
    }

    void storedValuesAreRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(bool, checked);
        // Has to be stored before the window is loaded; a later change would not reach the menu
        // items.
        SaveSettingReg(kAppPath, kSection, key, value);
        w = loadedWindow();
        auto* a = w->findChild<QAction*>(item);
        QVERIFY(a);
        QCOMPARE(a->isChecked(), checked);
        // Some settings are held in a second place as well, the grid or a global, and the menu
        // check alone would not show that it was missed.
        if (key == QLatin1String("GridLines"))
            QCOMPARE(gridOf(*w)->GridLines(), checked ? 1 : 0);
        if (key == QLatin1String("ExternalPlayer"))
            QCOMPARE(G().ExternalPlayer, checked);
        if (key == QLatin1String("LoadOverSearch"))
            QCOMPARE(G().LoadOverSearch, checked);
    }

    void comboIndexBeyondTheListIsIgnored()
    {
        // Two kinds of unusable index: 7 lies beyond the list, "x" is no number. In both cases the
        // first entry stays selected.
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Genre"), QStringLiteral("7"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Drive"), QStringLiteral("x"));
        w = loadedWindow();
        QCOMPARE(control<QComboBox>(*w, "cboGenre")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(*w, "cboDrive")->currentIndex(), 0);
    }

    void storedPositionAndSize()
    {
        // The values are multiples of 15, so they turn into whole pixels: 1500 is 100, 750 is 50,
        // 18000 is 1200, 12000 is 800 and 4005 is 267.
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowLeft"), QStringLiteral("1500"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowTop"), QStringLiteral("750"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowWidth"), QStringLiteral("18000"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowHeight"), QStringLiteral("12000"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("SplitterPos"), QStringLiteral("4005"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("ColWidth(2)"), QStringLiteral("1995"));
        w = loadedWindow();
        QCOMPARE(w->pos(), QPoint(100, 50));
        QCOMPARE(w->frameGeometry().size(), QSize(1200, 800)); // no cap outside the compact layout
        QCOMPARE(w->layout().Frame3.width, 4005.0);
        QCOMPARE(w->layout().lblSizer.left, 4005.0);
        QCOMPARE(gridOf(*w)->ColWidth(2), 1995);
        QCOMPARE(control<QFrame>(*w, "Frame3")->width(), 267);
    }

    void closeWritesTheKeysInOrder()
    {
        w = loadedWindow();
        // trigger() acts like a user's click and runs the handlers. setChecked() changes just the
        // check mark, so the View item for mp3 stays checked and ViewMp3 is expected as "1".
        menuItem(*w, "mnuQuickscan")->trigger();
        menuItem(*w, "mnuExternalPlayer")->trigger();
        menuItem(*w, "mnuShowGridlines")->trigger(); // both grid-line items follow
        menuItem(*w, "mnuKontextMp3")->setChecked(false); // saved from the View item alone
        gridOf(*w)->setColWidth(1, 2505);
        QStringList keys;
        // Compares the order alone; the values are checked in the store after the close.
        for (const auto& kv : w->closingSettings())
            keys << kv.first;
        QCOMPARE(keys, kClosingKeys);

        QVERIFY(w->Form_QueryUnload());
        // The exception comes from the process terminator. It must be thrown after the settings
        // are written, because they are read back below.
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->Form_Unload());
        QVERIFY(!G().MainWindowOpen);
        // The height is expected as 11000 although the window is 733 pixels high: 733 * 15 would
        // give 10995. A height worked out again from the pixels would therefore fail here.
        const QHash<QString, QString> expected = {
            {"WindowWidth", "15000"}, {"WindowHeight", "11000"}, {"WindowLeft", "180"}, {"WindowTop", "255"},
            {"SplitterPos", "2835"}, {"ColWidth(0)", "3000"}, {"ColWidth(1)", "2505"},
            {"GridLines", "yes"}, {"Drive", "0"}, {"Genre", "0"}, {"Album", "0"}, {"QuickScan", "1"},
            {"RecursiveScan", "1"}, {"ScanMp3", "1"}, {"ViewMp3", "1"}, {"ExternalPlayer", "1"},
            {"AddToPlaylist", "0"}, {"ScanLog", "1"}, {"LoadOverSearch", "0"}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(storedSetting(it.key()), it.value());
        // Starts as true, so that the check fails if storedSetting leaves it untouched.
        bool present = true;
        storedSetting(QStringLiteral("SearchTitle"), &present);
        QVERIFY(!present); // the check boxes save on their own clicks
    }

    // Settings that cannot be written are reported at the close; once the folder is writable
    // again the next close writes them and says nothing.
    void unsavedSettingsAreReportedAtClose()
    {
        const QString file = platform::SettingsStore::filePath(kAppPath);
        writeSetting(Setting::Language, QStringLiteral("GER")); // the file exists
        // Reads the file itself, because readSetting can answer from memory and would hide a
        // failed write. A file that cannot be opened gives an empty text.
        const auto onDisk = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        testsupport::DialogScript dialogs;
        w = loadedWindow();
        menuItem(*w, "mnuQuickscan")->trigger();
        {
            // Both the folder and the file are closed off, as a save may write into the file or
            // put a new one in its place. The block ends the two guards, and with them the
            // condition, before the second close.
            testsupport::Unwritable folder(QFileInfo(file).absolutePath());
            testsupport::Unwritable unwritableFile(file);
            // An account that may write regardless of permissions, such as root, would make the
            // test fail for no reason, so it is skipped there.
            if (!folder.effective() || !unwritableFile.effective())
                QSKIP("the settings file cannot be made unwritable here");
            QVERIFY(w->Form_QueryUnload());
            // The failed save does not hold up the close: it still gets as far as ending the
            // process.
            QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->Form_Unload());
        }
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto* asked = dialogs->last(QStringLiteral("message"));
        QCOMPARE(asked->title, GetResString(917));
        // Message text, a line break, the path of the file, an empty line, then the second text.
        QCOMPARE(asked->prompt, GetResString(915) + QStringLiteral("\r\n") + file + QStringLiteral("\r\n\r\n")
                                    + GetResString(916));
        QVERIFY(!onDisk().contains(QStringLiteral("QuickScan=1")));
        QCOMPARE(readSetting(Setting::QuickScan), QStringLiteral("1")); // still holds for this run

        // Destroyed first, because a plain assignment would build the new window while the old one
        // still exists.
        w.reset();
        w = loadedWindow();
        QVERIFY(menuItem(*w, "mnuQuickscan")->isChecked());
        QVERIFY(w->Form_QueryUnload());
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->Form_Unload());
        // The count is still the one from the first close, so the second close reported nothing.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QVERIFY2(onDisk().contains(QStringLiteral("QuickScan=1")), qPrintable(onDisk()));
    }

    void gridLinesSavedOnlyWhenBothItemsAreChecked()
    {
        w = loadedWindow();
        // setChecked() leaves the context item unchecked; a click would have changed both. With
        // one of the two checked, "no" is saved.
        menuItem(*w, "mnuShowGridlines")->setChecked(true);
        for (const auto& kv : w->closingSettings())
            if (kv.first == QLatin1String("GridLines"))
                QCOMPARE(kv.second, QStringLiteral("no"));
    }

    void exitWritesNothing()
    {
        w = loadedWindow();
        menuItem(*w, "mnuQuickscan")->trigger();
        // A changed option and a changed position, so there is something that a normal close would
        // have stored.
        w->move(300, 200);
        // Exit goes straight to the end of the process, without the step that writes the settings.
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->mnuExit_Click());
        for (const QString& key : kClosingKeys) {
            bool present = true;
            storedSetting(key, &present);
            QVERIFY2(!present, qPrintable(key));
        }
    }

    void closeIsRefusedDuringAScan()
    {
        testsupport::DialogScript dialogs;
        w = loadedWindow();
        // The flag alone stands for a running scan; no scan is started.
        w->scanState().ScanRunning = true;
        // close() returns false when the window turns the close event down.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto* asked = dialogs->last(QStringLiteral("message"));
        QCOMPARE(asked->message.text, QStringLiteral("Der Scanvorgang ist noch nicht beendet! Bitte brechen Sie diesen "
                                                     "vor dem Schliessen des Programmes ab."));
        QCOMPARE(asked->message.title, QStringLiteral("Programm beenden"));
        QCOMPARE(asked->message.icon, platform::MsgIcon::Information);
        // A refused close must not write settings either, so one key is looked up as a sample.
        bool present = true;
        storedSetting(QStringLiteral("WindowWidth"), &present);
        QVERIFY(!present);
        // With the flag cleared the same window agrees to close, so the refusal left nothing
        // behind.
        w->scanState().ScanRunning = false;
        QVERIFY(w->Form_QueryUnload());
    }

    void closeWithThePlayerOpenKeepsRunning()
    {
        w = loadedWindow();
        G().PlayerOpen = true;
        // No exception is expected here: with the player open the process is not ended, and a
        // throw would fail the test. The settings are written all the same.
        w->Form_Unload(); // returns: the player goes on alone
        QVERIFY(!G().MainWindowOpen);
        QCOMPARE(storedSetting(QStringLiteral("WindowWidth")), QStringLiteral("15000"));
    }

    void controlStates()
    {
        w = loadedWindow();
        KeyedToolBar* bar = toolBarOf(*w);
        // Mode 1 is the state during a scan: cancel is on, while scan, print, the search controls
        // and the menus checked here are off.
        w->SetControlsState(1);
        // commandState is the state the window keeps for a command, which can differ from
        // isEnabled: a command that is not built stays disabled even when its state is on.
        QVERIFY(!w->commandState(bar->button("scan")));
        QVERIFY(w->commandState(bar->button("cancel")));
        QVERIFY(bar->button("cancel")->isEnabled());
        QVERIFY(!w->commandState(bar->button("print")));
        QVERIFY(!control<QComboBox>(*w, "cboDrive")->isEnabled() && !control<QLineEdit>(*w, "txtSearch")->isEnabled()
                && !control<QPushButton>(*w, "cmdSearch")->isEnabled());
        QVERIFY(!control<QMenu>(*w, "mnuFile")->menuAction()->isEnabled()
                && !control<QMenu>(*w, "mnuUpperHelp")->menuAction()->isEnabled());
        // These are left alone by mode 1, so the list and the tree can still be used.
        QVERIFY(control<QCheckBox>(*w, "chkTitle")->isEnabled() && treeOf(*w)->isEnabled() && gridOf(*w)->isEnabled());

        // Mode 0 is the idle state. The commands that work on a selected row stay off until mode 3
        // finds one.
        w->SetControlsState(0);
        QVERIFY(w->commandState(bar->button("scan")) && !w->commandState(bar->button("cancel")));
        QVERIFY(w->commandState(bar->button("print")) && w->commandState(bar->button("top")));
        QVERIFY(!w->commandState(bar->button("plist")) && !w->commandState(bar->button("konvert")));
        QVERIFY(control<QComboBox>(*w, "cboDrive")->isEnabled()
                && control<QMenu>(*w, "mnuFile")->menuAction()->isEnabled());
        QVERIFY(!w->commandState(menuItem(*w, "mnuPlaySelectedItems"))
                && !w->controlState(control<QToolButton>(*w, "cmdPlay")));

        // No current data row.
        w->SetControlsState(3);
        QVERIFY(!w->commandState(menuItem(*w, "mnuDetails")) && !w->commandState(bar->button("plist")));

        // Two rows that differ in the case of the extension, for the check of the convert command
        // below.
        addRows(*w, 1, QStringLiteral("wav"));
        addRows(*w, 1, QStringLiteral("WAV"));
        gridOf(*w)->setRow(1);
        w->SetControlsState(3);
        // Mode 3 leaves the current column on 5, the extension. Code that calls it must not count
        // on the column it had set before.
        QCOMPARE(gridOf(*w)->Col(), 5);
        for (QAction* a : {bar->button("plist"), bar->button("konvert"), menuItem(*w, "mnuKonvert"),
                           menuItem(*w, "mnuKontextKonvert"), menuItem(*w, "mnuDetails"), menuItem(*w, "mnuEditDelete"),
                           menuItem(*w, "mnuPlay"), menuItem(*w, "mnuPlaySelectedItems")})
            QVERIFY2(w->commandState(a), qPrintable(a->objectName()));
        QVERIFY(w->controlState(control<QToolButton>(*w, "cmdPlay")));
        // "WAV" is not taken as "wav": converting is off for this row, while the playlist command
        // stays on. The comparison is by exact case.
        gridOf(*w)->setRow(2);
        w->SetControlsState(3);
        QVERIFY(!w->commandState(bar->button("konvert")) && !w->commandState(menuItem(*w, "mnuKonvert")));
        QVERIFY(w->commandState(bar->button("plist")));

        // A built command follows its state.
        QVERIFY(w->isBuilt(menuItem(*w, "mnuPlaylist")));
        QVERIFY(menuItem(*w, "mnuPlaylist")->isEnabled());
        w->SetControlsState(7); // no such mode: nothing changes
        QVERIFY(w->commandState(menuItem(*w, "mnuPlaylist")));
        // A command whose window is not part of the program stays disabled whatever the state.
        for (QAction* a : w->findChildren<QAction*>()) {
            if (!w->isBuilt(a)) {
                w->SetControlsState(0);
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            }
        }
    }

    void cancelButton()
    {
        w = loadedWindow();
        // Needed for the click below: a disabled action ignores trigger(), and cancel is enabled
        // in mode 1.
        w->SetControlsState(1);
        w->setPanelText(QStringLiteral("Scanning"), QStringLiteral("50 %"));
        toolBarOf(*w)->button("cancel")->trigger();
        // The button sets the flag, empties the panel and brings back the idle states, all before
        // trigger() returns.
        QVERIFY(w->scanState().ScanCancelled);
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Scanning")), QString());
        QVERIFY(w->commandState(toolBarOf(*w)->button("scan")));
        QVERIFY(!w->commandState(toolBarOf(*w)->button("cancel")));
    }

    void optionItemsFlipOnlyTheirChecks()
    {
        w = loadedWindow();
        menuItem(*w, "mnuOptionsScanLog")->trigger();
        QVERIFY(!menuItem(*w, "mnuOptionsScanLog")->isChecked() && !G().ScanLog);
        menuItem(*w, "mnuOptionsLoadOverSearch")->trigger();
        QVERIFY(G().LoadOverSearch);
        menuItem(*w, "mnuAddToPlaylist")->trigger();
        QVERIFY(G().AddToPlaylist);
        // Clicked twice, on and off again, to show that the global follows in both directions.
        menuItem(*w, "mnuExternalPlayer")->trigger();
        QVERIFY(G().ExternalPlayer);
        menuItem(*w, "mnuExternalPlayer")->trigger();
        QVERIFY(!G().ExternalPlayer);
        bool present = true;
        storedSetting(QStringLiteral("ScanLog"), &present);
        QVERIFY(!present); // written only by the close

        // The View item and its twin in the context menu are kept alike, whichever of them is
        // clicked. The same holds for the two grid-line items below, where the grid has to follow
        // too.
        menuItem(*w, "mnump3")->trigger();
        QVERIFY(!menuItem(*w, "mnump3")->isChecked() && !menuItem(*w, "mnuKontextMp3")->isChecked());
        menuItem(*w, "mnuKontextMp3")->trigger();
        QVERIFY(menuItem(*w, "mnump3")->isChecked() && menuItem(*w, "mnuKontextMp3")->isChecked());
        menuItem(*w, "mnuKontextShowGridlines")->trigger();
        QVERIFY(menuItem(*w, "mnuShowGridlines")->isChecked());
        QCOMPARE(gridOf(*w)->GridLines(), 1);
        menuItem(*w, "mnuShowGridlines")->trigger();
        QVERIFY(!menuItem(*w, "mnuKontextShowGridlines")->isChecked());
        QCOMPARE(gridOf(*w)->GridLines(), 0);

        // The two items exclude each other; a click on one clears the other.
        menuItem(*w, "mnuViewTitle")->trigger();
        QVERIFY(menuItem(*w, "mnuViewTitle")->isChecked() && !menuItem(*w, "mnuViewInterpret")->isChecked());
        menuItem(*w, "mnuViewInterpret")->trigger();
        QVERIFY(menuItem(*w, "mnuViewInterpret")->isChecked() && !menuItem(*w, "mnuViewTitle")->isChecked());
        // The menu is hidden, yet its items still work when triggered, as the lines above show.
        QVERIFY(!control<QMenu>(*w, "mnuViewSort")->menuAction()->isVisible());
    }

    void menusAndShortcuts()
    {
        w = loadedWindow();
        // Counts the entries of the menu bar, hidden ones included.
        QCOMPARE(w->menuBar()->actions().size(), 6);
        QCOMPARE(menuItem(*w, "mnuScan")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(menuItem(*w, "mnuExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(menuItem(*w, "mnuRandomPlay")->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        QCOMPARE(menuItem(*w, "mnuHelp")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
        // The keys are compared as a list, so their order matters as well.
        QCOMPARE(toolBarOf(*w)->keys(), (QStringList{"scan", "cancel", "print", "plist", "konvert", "top", "date"}));
        QCOMPARE(statusBarOf(*w)->keys(),
                 (QStringList{"Scanning", "Filecount", "Interprets", "Titles", "Albums", "Progressbar"}));
        // Either way of keeping this menu out of the bar is accepted: hidden, or not part of it.
        QVERIFY(!control<QMenu>(*w, "mnuTree")->menuAction()->isVisible()
                || !w->menuBar()->actions().contains(control<QMenu>(*w, "mnuTree")->menuAction()));
        QCOMPARE(menuItem(*w, "mnuDelete")->text(), QStringLiteral("Löschen"));
        QCOMPARE(menuItem(*w, "mnuScanOgg")->text(), QStringLiteral("&ogg-Vorbis"));
    }

    void germanCaptions()
    {
        w = loadedWindow();
        QCOMPARE(control<QMenu>(*w, "mnuFile")->title(), QStringLiteral("Datei"));
        QCOMPARE(menuItem(*w, "mnuExit")->text(), QStringLiteral("Vellomar beenden"));
        QCOMPARE(menuItem(*w, "mnuAbout")->text(), QStringLiteral("Über..."));
        QCOMPARE(control<QPushButton>(*w, "cmdSearch")->text(), QStringLiteral("GO"));
        QCOMPARE(control<QLabel>(*w, "lblAll")->text(), QStringLiteral("{alle}"));
        QCOMPARE(control<QLabel>(*w, "lblOther")->text(), QStringLiteral("Sonstige"));
        QCOMPARE(control<QLabel>(*w, "lblA")->text(), QStringLiteral("A"));
        QCOMPARE(control<QComboBox>(*w, "cboDrive")->toolTip(), QStringLiteral("Wählen Sie ein Laufwerk"));
        QCOMPARE(control<QToolButton>(*w, "cmdPlay")->toolTip(), QStringLiteral("Selektierte Titel abspielen"));
        QCOMPARE(toolBarOf(*w)->button("scan")->toolTip(),
                 QStringLiteral("Scant ein gewähltes Laufwerk/Ordner nach Dateien"));
        // A store without a scan shows a dash in place of the date.
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellomar - letzter scan: -"));
        QCOMPARE(gridOf(*w)->TextMatrix(0, 0), QStringLiteral("Interpret"));
        QCOMPARE(gridOf(*w)->TextMatrix(0, 3), QStringLiteral("Grösse"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Scanning")), QStringLiteral("Bereit!"));
        QVERIFY(menuItem(*w, "mnuViewLanguageGER")->isChecked() && !menuItem(*w, "mnuViewLanguageENG")->isChecked());
        // Panels side by side, none hidden under another.
        int right = -1;
        // right holds the last pixel of the panel before. It starts at -1 so that a first panel at
        // 0 passes, and a panel that touches or overlaps its neighbour fails.
        for (const QString& k : statusBarOf(*w)->keys()) {
            const QRect r = statusBarOf(*w)->panel(k)->geometry();
            QVERIFY2(r.left() > right && r.width() > 0, qPrintable(k));
            right = r.right();
        }
        w->LoadTree();
        // Lets the window lay out and paint the loaded tree before the picture is taken.
        QCoreApplication::processEvents();
        saveScreenshot(*w, QStringLiteral("mainwindow_ger.png"));
    }

    void languageSwitch()
    {
        w = loadedWindow();
        w->LoadTree();
        addRows(*w, 3);
        // Gives one row a path, to see below that the row itself is kept and not just its text.
        gridOf(*w)->setRowFile(1, QStringLiteral("/music/a.mp3"), QStringLiteral("a.mp3"));
        // Stored after the load, so the column still has 3000 until the switch reads the settings
        // again.
        SaveSettingReg(kAppPath, kSection, QStringLiteral("ColWidth(0)"), QStringLiteral("2505"));
        gridOf(*w)->setColWidth(1, 4005); // changed with the mouse: lost by the switch
        menuItem(*w, "mnuViewLanguageENG")->trigger();
        QCOMPARE(storedSetting(QStringLiteral("Language")), QStringLiteral("ENG"));
        QCOMPARE(G().Language, QStringLiteral("ENG"));
        QVERIFY(menuItem(*w, "mnuViewLanguageENG")->isChecked() && !menuItem(*w, "mnuViewLanguageGER")->isChecked());
        QCOMPARE(control<QMenu>(*w, "mnuFile")->title(), QStringLiteral("File"));
        QCOMPARE(control<QLabel>(*w, "lblAll")->text(), QStringLiteral("{all}"));
        QCOMPARE(control<QCheckBox>(*w, "chkInterpret")->text(), QStringLiteral("Artist"));
        QCOMPARE(gridOf(*w)->TextMatrix(0, 0), QStringLiteral("Artist"));
        // Column 0 takes the stored 2505. Column 1 has nothing stored and falls back to 3000, so
        // the 4005 is gone.
        QCOMPARE(gridOf(*w)->ColWidth(0), 2505);
        QCOMPARE(gridOf(*w)->ColWidth(1), 3000);
        QCOMPARE(treeOf(*w)->node(QStringLiteral("Parent"))->text(0), QStringLiteral("Library"));
        // The list keeps its rows: no query ran.
        QCOMPARE(gridOf(*w)->Rows(), 4);
        QCOMPARE(gridOf(*w)->rowPath(1), QStringLiteral("/music/a.mp3"));
        QCOMPARE(gridOf(*w)->TextMatrix(2, 0), QStringLiteral("Artist 1"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Filecount")).left(1), QStringLiteral("3"));
        // Menu items outside the caption table keep their German captions.
        QCOMPARE(menuItem(*w, "mnuDelete")->text(), QStringLiteral("Löschen"));
        QCOMPARE(control<QMenu>(*w, "mnuViewSort")->title(), QStringLiteral("Sortieren"));
        saveScreenshot(*w, QStringLiteral("mainwindow_eng.png"));

        // Back again in the same window, so that captions are shown to be replaced a second time.
        menuItem(*w, "mnuViewLanguageGER")->trigger();
        QCOMPARE(storedSetting(QStringLiteral("Language")), QStringLiteral("GER"));
        QCOMPARE(control<QMenu>(*w, "mnuFile")->title(), QStringLiteral("Datei"));
        QCOMPARE(treeOf(*w)->node(QStringLiteral("Parent"))->text(0), QStringLiteral("Bibliothek"));
    }

    void otherLanguageValueChecksEnglish()
    {
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), QStringLiteral("FRA"));
        // The global is set along with the stored value, so both name the same unknown language.
        G().Language = QStringLiteral("FRA");
        w = loadedWindow();
        QVERIFY(menuItem(*w, "mnuViewLanguageENG")->isChecked());
        QVERIFY(!menuItem(*w, "mnuViewLanguageGER")->isChecked());
        // The captions do not fall back to English: an unknown language gives this text, although
        // the English item is checked.
        QCOMPARE(control<QMenu>(*w, "mnuFile")->title(), QStringLiteral("Error : No Local Data"));
    }

    void statusPanels_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("countText");
        // The singular is used for 1 alone; 0 takes the plural. Sizes have a point as decimal sign
        // and lose trailing zeros: 45.0 becomes 45 and 1234.50 becomes 1234.5.
        QTest::newRow("twelve") << 12 << 45.67 << "2" << "12 Dateien / (45.67 MB)" << "2 Interpreten";
        QTest::newRow("one") << 1 << 45.0 << "1" << "1 Datei / (45 MB)" << "1 Interpret";
        QTest::newRow("none") << 0 << 0.0 << "0" << "0 Dateien / (0 MB)" << "0 Interpreten";
        // An empty count is passed through as it is and leaves the text with a leading blank.
        QTest::newRow("trailing zero") << 2 << 1234.50 << "" << "2 Dateien / (1234.5 MB)" << " Interpreten";
    }

    void statusPanels()
    {
        QFETCH(int, files);
        QFETCH(double, megabytes);
        QFETCH(QString, count);
        QFETCH(QString, fileText);
        QFETCH(QString, countText);
        QCOMPARE(filelist::fileCountPanel(files, megabytes), fileText);
        QCOMPARE(filelist::interpretsPanel(count), countText);
        // "Titel" is the same in singular and plural, so this panel needs no case for 1.
        QCOMPARE(filelist::titlesPanel(count), count + QStringLiteral(" Titel"));
        QCOMPARE(filelist::albumsPanel(count), count + (count == QLatin1String("1") ? " Album" : " Alben"));
    }

    void statusBarTooltips()
    {
        w = loadedWindow();
        // The tooltip is made from the text of the panel at the moment the mouse moves, so the
        // text is set first.
        w->setPanelText(QStringLiteral("Titles"), QStringLiteral("5 Titel"));
        w->StatusBar_MouseMove();
        QCOMPARE(statusBarOf(*w)->panel(QStringLiteral("Titles"))->toolTip(),
                 QStringLiteral("5 Titel in der Datenbank gespeichert"));
        // The window has put no text for this panel into a tooltip so far; the next part gives it
        // one through the scan flag.
        QCOMPARE(statusBarOf(*w)->panel(QStringLiteral("Filecount"))->toolTip(), QString());
        w->scanState().ScanRunning = true;
        w->StatusBar_MouseMove();
        QCOMPARE(statusBarOf(*w)->panel(QStringLiteral("Filecount"))->toolTip(),
                 QStringLiteral("Prozent des gesamten Scanvorganges"));
        w->scanState().ScanRunning = false;
        // The tooltip set during the scan stays after it, as a later mouse move does not clear it.
        w->StatusBar_MouseMove();
        QCOMPARE(statusBarOf(*w)->panel(QStringLiteral("Filecount"))->toolTip(),
                 QStringLiteral("Prozent des gesamten Scanvorganges"));
    }

    void wheelMovesTheListOneRow()
    {
        w = loadedWindow();
        // Enough rows to be longer than the view; a list that fits could not scroll.
        addRows(*w, 200);
        // The scroll range is settled by pending layout events, so they are run before the first
        // turn.
        QCoreApplication::processEvents();
        QCOMPARE(gridOf(*w)->TopRow(), 1);
        // Wheel events over a scroll area arrive at its viewport, so that is where they are sent.
        QWidget* view = gridOf(*w)->viewport();
        wheel(view, 120); // at the top: nothing
        QCOMPARE(gridOf(*w)->TopRow(), 1);
        wheel(view, -120);
        QCOMPARE(gridOf(*w)->TopRow(), 2);
        wheel(view, -240); // one row, whatever the distance
        QCOMPARE(gridOf(*w)->TopRow(), 3);
        // Three notches up move one row back, from 3 to 2.
        wheel(view, 360);
        QCOMPARE(gridOf(*w)->TopRow(), 2);
        // The tree keeps its own wheel.
        const int before = gridOf(*w)->TopRow();
        wheel(treeOf(*w)->viewport(), -120);
        QCOMPARE(gridOf(*w)->TopRow(), before);
    }

    void splitterDragWithTheLeftButtonOnly()
    {
        w = loadedWindow();
        QLabel* sizer = control<QLabel>(*w, "lblSizer");
        const double before = w->layout().Frame3.width;
        // Sends the events to the divider itself, with x counted from its left edge. button is the
        // one that changed, buttons are those held down; a move has no changed button.
        auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x) {
            QMouseEvent e(type, QPointF(x, 5), sizer->mapToGlobal(QPointF(x, 5)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(sizer, &e);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 2);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 12);
        // From 2 to 12 is 10 pixels, and 10 * 15 is 150 twips.
        QCOMPARE(w->layout().Frame3.width, before + 150);
        QCOMPARE(w->layout().lblSizer.left, w->layout().Frame3.width);
        QCOMPARE(control<QFrame>(*w, "Frame3")->width(), platform::twipsToPixelsX(before + 150, w.get()));
        // Neither both buttons together nor the right one alone may drag, so the width stays where
        // the first move left it.
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, 30);
        send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 30);
        QCOMPARE(w->layout().Frame3.width, before + 150);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 12);
    }

    void minimumSize()
    {
        w = loadedWindow();
        // Asks for less than the minimum, and the window stops at 5000 by 3000 twips, about 333 by
        // 200 pixels.
        w->resize(100, 100);
        QCOMPARE(w->width(), platform::twipsToPixelsX(5000, w.get()));
        QCOMPARE(w->height(), platform::twipsToPixelsY(3000, w.get()));
    }

    void progressBarOverTheStatusBarsEnd()
    {
        w = loadedWindow();
        const QRect bar = control<QProgressBar>(*w, "ProgressBar")->geometry();
        // The bar starts 1740 twips, 116 pixels, before the inner right edge, and so has to follow
        // the window's width.
        QCOMPARE(bar.x(), platform::twipsToPixelsX(w->innerWidthTwips() - 1740, w.get()));
        // Tests the centre, so the bar may stand out a little above or below the status bar.
        QVERIFY(statusBarOf(*w)->geometry().contains(bar.center()));
        QVERIFY(control<QProgressBar>(*w, "ProgressBar")->isVisible());
    }

    void helpAndAbout()
    {
        auto recorder = std::make_unique<testsupport::RecordingOpener>();
        // The opener is handed over on the next line, so this plain pointer is what is left for
        // reading the recorded paths. It must not be used once the previous opener is back.
        testsupport::RecordingOpener* opened = recorder.get();
        auto previous = platform::setOpener(std::move(recorder));
        w = loadedWindow();
        menuItem(*w, "mnuHelp")->trigger();
        QVERIFY(!opened->opened.isEmpty());
        QVERIFY(opened->opened.last().endsWith(QStringLiteral("help/HTML/start.html")));
        QApplication::setActiveWindow(w.get());
        // F1 in the main window leads to the page about that window, while the menu item opens the
        // start page.
        QTest::keyClick(w.get(), Qt::Key_F1);
        QVERIFY(opened->opened.last().endsWith(QStringLiteral("help/HTML/maindialoque.html")));
        platform::setOpener(std::move(previous));

        bool seen = false;
        // Set up before the click, because the About window is modal and trigger() returns only
        // after it is closed. The timer fires inside the window's own event loop, finds it and
        // closes it; otherwise the test would wait there.
        QTimer::singleShot(50, [&] {
            if (auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget())) {
                seen = true;
                about->close();
            }
        });
        menuItem(*w, "mnuAbout")->trigger();
        QVERIFY(seen);
    }

    void startUpRunsWithTheRealWindow()
    {
        // Undoes what init prepared, so that Main has to open the database and fill the globals
        // itself.
        closeDb();
        resetGlobals();
        // Main is given a function that makes the window, and the pointer is noted there. It stays
        // null until Main calls that function.
        MainWindowInterface* created = nullptr;
        Main([&created] {
            created = new testsupport::OwnedMainWindow;
            return created;
        });
        // From here on w owns the window, and cleanup destroys it like the others.
        w.reset(static_cast<frmMain*>(created));
        QVERIFY(G().TreeLoaded);
        QCOMPARE(treeOf(*w)->node(QStringLiteral("Parent"))->text(0), QStringLiteral("Bibliothek"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Scanning")), QStringLiteral("Bereit!"));
        QVERIFY(!G().SuppressReload);
        // The splash window is not owned by w, so it is closed here and does not stay on for the
        // next test.
        closeSplash();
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
        // The heading row and 40 rows of files. This makes sure the list was filled before the
        // bars are measured.
        QCOMPARE(gridOf(*w)->Rows(), 41);
        // cutBars lists what is cut off, so an empty list means that everything fits; on failure
        // the names are printed.
        QVERIFY2(cutBars(*w).isEmpty(), qPrintable(cutBars(*w).join(QStringLiteral(", "))));
    }
};

// As the test class is defined in this source file, its moc output has to be included after it.
VELLOMAR_TEST_MAIN(MainWindowTest)
#include "tst_frmmain.moc"
