/*
 * Drives the real main window through scans and file drops, then checks the stored rows, the
 * number of list reloads and the state of the controls. Around each test, init() builds settings,
 * database, folder tree and window in that order, and cleanup() takes the window down before the
 * database. Triggering a scan returns only when the scan is over, so a test that has to act during
 * one does it from a timer or from a window title change. Dialogs are answered from a script that
 * has to be in place before the scan starts.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include "support/MainWindowFixture.h"
#include "support/DragDrop.h"
#include "audioinfo/modMp3Info.h"
#include "categories/CategoryTree.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "scanner/DrivePaths.h"
#include "scanner/Drops.h"
#include "scanner/frmScanLog.h"
#include "scanner/ScanRun.h"
#include "scanner/ScanState.h"
#include "store/CategoryStore.h"
#include "ScanFixture.h"
#include "support/MainWindowControls.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::toolBarOf;

using namespace scanfixture;

namespace {
// Reads the first cell of the first row, so it suits queries that give one number, such as SELECT
// count(*).
int count(const QString& sql)
{
    return Db().query(sql).value(0, 0).toInt();
}
// Sorted by name, so a comparison does not depend on the order in which a scan or a drop stored
// the files.
QStringList storedNames()
{
    QStringList names;
    for (const auto& row : Db().query(QStringLiteral("SELECT Name FROM Files ORDER BY Name")))
        names << row.at(0).toString();
    return names;
}
bool drop(QWidget* target, const QStringList& paths)
{
    return testsupport::dropFiles(target, paths);
}
} // namespace

// The real window, counting the reloads of its file list.
class CountingMain final : public testsupport::OwnedMainWindow {
public:
    // Compared exactly in the tests: two files stored by one scan have to give 1, not 2.
    int reloads = 0;
    void LoadDatabase(const QString& ids) override
    {
        // Counts first and then still runs the real load, so the list is filled as in normal use.
        ++reloads;
        frmMain::LoadDatabase(ids);
    }
};

class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_bodiesDir;
    // Made once for the whole class. The tests write their own files from it into m_tree, so no
    // test changes what the next one starts from.
    Bodies m_bodies;
    // Replaced in each init(); the assignment destroys the previous QTemporaryDir and removes its
    // folder.
    std::unique_ptr<QTemporaryDir> m_tree;
    std::unique_ptr<CountingMain> m_window;
    int m_reloads = 0;

    // Only builds the path: "Alpha/a.mp3" becomes "<tree>/Alpha/a.mp3". It creates neither folder
    // nor file.
    QString at(const QString& rel) const { return m_tree->path() + QLatin1Char('/') + rel; }

private Q_SLOTS:
    // Qt Test runs this once before the first test, while init() and cleanup() run around each
    // test and each data row.
    void initTestCase()
    {
        QVERIFY(m_bodiesDir.isValid());
        m_bodies = makeBodies(m_bodiesDir.path());
        ScanRun::setMessageInterval(0);
    }

    void init()
    {
        // The settings are written before the window is constructed, so what it reads while
        // starting comes from here. The German language matters to the title check for "letzter
        // scan".
        writeSetting(Setting::Language, QStringLiteral("GER"));
        writeSetting(Setting::ScanpathValue, QStringLiteral("0"));
        writeSetting(Setting::ScanLog, QStringLiteral("0"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/window.mdb"));
        m_tree = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/treeXXXXXX"));
        m_window = std::make_unique<CountingMain>();
        m_window->showMainWindow();
        // Stopped so that its timeout cannot fall into a test, where an extra action could disturb
        // the exact reload counts.
        control<QTimer>(*m_window, "AfterLoadTimer")->stop();
        // These globals outlive the window, and some tests switch ScanLog or LoadOverSearch on.
        // They are reset after the window has started, so its start cannot overwrite them.
        G().SuppressReload = false;
        G().ScanLog = false;
        G().LoadOverSearch = false;
    }

    // Runs after a failed test too, so it must cope with a test that returned early.
    void cleanup()
    {
        m_window->scanState().ScanRunning = false; // the window refuses to close during a scan
        // The window goes first, so that code running in its destruction still finds an open
        // database.
        m_window.reset();
        closeDb();
    }

    // Each row is a separate run of the test with its own window and database, so the three routes
    // cannot influence each other.
    void menuToolbarAndShortcutScan_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("Ctrl+S") << "shortcut";
    }
    void menuToolbarAndShortcutScan()
    {
        QFETCH(QString, how);
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Alpha/a.mp3")), QStringLiteral("Eins"), QStringLiteral("Alpha")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Beta/b.mp3")), QStringLiteral("Zwei"), QStringLiteral("Beta")));
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(m_tree->path());
        bool sawScanning = false;
        QTimer probe;
        // A zero timer fires whenever the event loop is free, so it samples the window while the
        // scan hands control back. The flag stays true once set, and it needs both facts in the
        // same sample: the scan running and the File menu disabled.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            sawScanning = sawScanning
                || (m_window->scanState().ScanRunning && !control<QMenu>(*m_window, "mnuFile")->menuAction()->isEnabled());
        });
        probe.start(0);
        QVERIFY(menuItem(*m_window, "mnuScan")->isEnabled());
        if (how == QLatin1String("menu")) {
            menuItem(*m_window, "mnuScan")->trigger();
        } else if (how == QLatin1String("toolbar")) {
            toolBarOf(*m_window)->button(QStringLiteral("scan"))->trigger();
        } else {
            // The shortcut is matched against the window that gets the key, so the window must be
            // on screen before the key is sent.
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
            QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
        }
        probe.stop();
        // One folder question shows that the chosen route started exactly one scan.
        QCOMPARE(dialogs->countOf(QStringLiteral("folder")), 1);
        QCOMPARE(storedNames(), (QStringList{"a.mp3", "b.mp3"}));
        QVERIFY(sawScanning);
        QVERIFY(!m_window->scanState().ScanRunning);
        // Two files were stored but the list was loaded once: the reload belongs to the scan, not
        // to the single file.
        QCOMPARE(m_window->reloads, 1);
        QVERIFY(control<QMenu>(*m_window, "mnuFile")->menuAction()->isEnabled());
        QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("Vellomar - letzter scan: ")));
        QCOMPARE(control<QProgressBar>(*m_window, "ProgressBar")->value(), 0);
        // One row is enough for the picture; the others would overwrite the same file. The result
        // of save() is not checked, so a missing folder does not fail the test.
        if (how == QLatin1String("menu"))
            m_window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/mainwindow-after-scan.png"));
    }

    // Eight files make 25 % fall at the second one (2 of 8), which leaves enough files for the
    // cancel to have a visible effect.
    void cancelButtonStopsTheWalk()
    {
        for (int i = 1; i <= 8; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(m_tree->path());
        QAction* cancel = toolBarOf(*m_window)->button(QStringLiteral("cancel"));
        bool clicked = false;
        QObject::connect(m_window.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
            // A failed QVERIFY in here leaves only the lambda. As clicked is then still false, the
            // check after the scan reports it as well.
            if (!clicked && title == QLatin1String("Vellomar - 25 %")) {
                QVERIFY(cancel->isEnabled());
                m_window->grab().save(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/../screenshots/mainwindow-scanning.png"));
                // Set before the trigger, so a title change caused by cancelling cannot run this
                // branch a second time.
                clicked = true;
                cancel->trigger();
            }
        });
        menuItem(*m_window, "mnuScan")->trigger();
        QVERIFY(clicked);
        // Only an upper bound, because the test does not fix how many files are finished before
        // the scan notices the cancel.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM Files")) < 8);
        QVERIFY(!cancel->isEnabled());
        QVERIFY(toolBarOf(*m_window)->button(QStringLiteral("scan"))->isEnabled());
    }

    void closeIsRefusedDuringTheScan()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), QStringLiteral("A"), QStringLiteral("A")));
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(m_tree->path());
        bool refused = false;
        QObject::connect(m_window.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
            // The percent sign marks a title set during the scan. close() returns false when the
            // window ignores the close event, and one refusal is enough to set the flag for good.
            if (title.endsWith(QLatin1String(" %")))
                refused = refused || !m_window->close();
        });
        m_window->show();
        menuItem(*m_window, "mnuScan")->trigger();
        QVERIFY(refused);
        QVERIFY(m_window->isVisible());
        // last() gives null when no message was shown. The window may be asked to close at several
        // titles; the newest message is the one compared.
        QCOMPARE(dialogs->last("message")->message.title, GetResString(356));
    }

    // On the list a file of another type is skipped and the rest go on: b.txt is left out, c.WAV
    // behind it is stored, and its upper-case ending does not matter. Two stored files cause one
    // reload.
    void dropsOnTheList()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), {}, {}));
        QVERIFY(writeAll(at(QStringLiteral("b.txt")), "text"));
        QVERIFY(writeAll(at(QStringLiteral("c.WAV")), m_bodies.wav));
        // Drag events for a scrolling view arrive at its viewport, so the drop is sent there and
        // not to the grid itself.
        QVERIFY(drop(gridOf(*m_window)->viewport(),
                     {at(QStringLiteral("a.mp3")), at(QStringLiteral("b.txt")), at(QStringLiteral("c.WAV"))}));
        QCOMPARE(storedNames(), (QStringList{"a.mp3", "c.WAV"}));
        QCOMPARE(m_window->reloads, 1);
        QCOMPARE(Db().query(QStringLiteral("SELECT Path FROM Files WHERE Name = 'a.mp3'")).value(0, 0).toString(),
                 at(QStringLiteral("a.mp3")));
    }

    // The same three files as on the list, but here b.txt ends the drop: a.mp3 before it stays
    // stored, c.WAV is not reached, and the list is not reloaded.
    void dropsOnTheWindowStopAtAnotherType()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("a.mp3")), {}, {}));
        QVERIFY(writeAll(at(QStringLiteral("b.txt")), "text"));
        QVERIFY(writeAll(at(QStringLiteral("c.WAV")), m_bodies.wav));
        QVERIFY(drop(m_window.get(), {at(QStringLiteral("a.mp3")), at(QStringLiteral("b.txt")), at(QStringLiteral("c.WAV"))}));
        QCOMPARE(storedNames(), QStringList{"a.mp3"});
        QCOMPARE(m_window->reloads, 0);
    }

    // Calls the storing function directly, without drag events. Its result says whether the list
    // needs a reload, not whether something was stored. The cases build on each other, so their
    // order and the row counts belong together.
    void dropRules()
    {
        // No title or artist is given, so both must come from the file name: "Artist1 - One.mp3"
        // gives artist "Artist1" and title "One".
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Artist1 - One.mp3")), {}, {}));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("Artist2 - Two.mp3")), {}, {}));
        QVERIFY(QFile::copy(m_bodies.ogg, at(QStringLiteral("v.ogg"))));
        // A folder whose name ends like a music file, for the case further down where it
        // interrupts a drop.
        QDir().mkpath(at(QStringLiteral("folder.mp3")));
        QVERIFY(StoreDroppedFiles({at(QStringLiteral("Artist1 - One.mp3")), at(QStringLiteral("Artist2 - Two.mp3")),
                                   at(QStringLiteral("v.ogg"))},
                                  DropTarget::FileList, m_window->scanState()));
        // The inner joins drop a file without an artist or title row, so three records also prove
        // that v.ogg got both. By name, rows 0 and 1 are the two artists' files and row 2 is
        // v.ogg.
        const auto rs = Db().query(QStringLiteral("SELECT Files.Name, Interpret.Interpret, Titel.Name, Extension_id FROM Files "
                                                  "JOIN Interpret USING (Inter_id) JOIN Titel USING (Title_id) "
                                                  "ORDER BY Files.Name"));
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.value(0, 1).toString(), QStringLiteral("Artist1"));
        QCOMPARE(rs.value(0, 2).toString(), QStringLiteral("One"));
        QCOMPARE(rs.value(1, 1).toString(), QStringLiteral("Artist2"));
        QCOMPARE(rs.value(1, 2).toString(), QStringLiteral("Two"));
        QCOMPARE(rs.value(2, 3).toInt(), 3);
        // Already stored: nothing to do, no reload.
        QVERIFY(!StoreDroppedFiles({at(QStringLiteral("Artist1 - One.mp3"))}, DropTarget::FileList, m_window->scanState()));
        // A folder named like a file ends the drop silently; the files before it stay.
        QVERIFY(mp3(m_bodies, at(QStringLiteral("new.mp3")), QStringLiteral("N"), QStringLiteral("N")));
        // No answers are queued; the script is here to show that nothing was asked.
        testsupport::DialogScript dialogs;
        QVERIFY(!StoreDroppedFiles({at(QStringLiteral("new.mp3")), at(QStringLiteral("folder.mp3")),
                                    at(QStringLiteral("Artist2 - Two.mp3"))},
                                   DropTarget::FileList, m_window->scanState()));
        QCOMPARE(dialogs->asked.size(), 0);
        // Three files from the first drop plus new.mp3 make 4, although the call returned false.
        // The file behind the folder was stored already and would not change the count.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 4);
        // With the list waiting for a search, stored files need no reload.
        G().LoadOverSearch = true;
        QVERIFY(mp3(m_bodies, at(QStringLiteral("later.mp3")), QStringLiteral("L"), QStringLiteral("L")));
        QVERIFY(!StoreDroppedFiles({at(QStringLiteral("later.mp3"))}, DropTarget::FileList, m_window->scanState()));
        // One more than before: later.mp3 was stored even though no reload was requested.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 5);
    }

    void dropsAreRefusedDuringAScan()
    {
        // Only the "scan" folder is scanned. dropped.mp3 lies beside it, so it can reach the
        // database through a drop alone.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(mp3(m_bodies, at(QStringLiteral("scan/%1.mp3").arg(i)), QStringLiteral("T%1").arg(i), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("dropped.mp3")), QStringLiteral("D"), QStringLiteral("D")));
        QVERIFY(CategoryStore(Db()).addCategory(QStringLiteral("Rock")));
        // The category was added straight to the store, so the tree has to be loaded again before
        // it has a node to drop on.
        m_window->LoadTree();
        // Dropped on the category in the tree.
        auto dropOnTree = [this](const QString& path) {
            CategoryTree* tree = treeOf(*m_window);
            QTreeWidgetItem* rock = tree->node(QStringLiteral("CAT_Rock"));
            // A missing node also counts as a refused drop. The successful drop after the scan
            // rules that out as the reason for the refusal.
            if (!rock)
                return false;
            const auto data = testsupport::fileManagerData({path});
            // The row's rectangle is in viewport coordinates, which is why the viewport is the
            // target. The centre aims the drop at the category itself.
            const testsupport::DragResult r =
                testsupport::dragAndDrop(tree->viewport(), data.get(), tree->visualItemRect(rock).center());
            return r.moved && r.dropped;
        };
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(at(QStringLiteral("scan")));
        bool tried = false;
        // Starts as true, so the test cannot pass unless the handler ran and replaced it.
        bool accepted = true;
        QObject::connect(m_window.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
            if (!tried && title.endsWith(QLatin1String(" %"))) {
                tried = true;
                // The chain goes on only while drops are refused, so false means that list, window
                // and tree were each tried and each refused. One accepted drop ends it and fails
                // the test.
                accepted = drop(gridOf(*m_window)->viewport(), {at(QStringLiteral("dropped.mp3"))}) ||
                           drop(m_window.get(), {at(QStringLiteral("dropped.mp3"))}) ||
                           dropOnTree(at(QStringLiteral("dropped.mp3")));
            }
        });
        menuItem(*m_window, "mnuScan")->trigger();
        QVERIFY(tried);
        QVERIFY(!accepted);
        QCOMPARE(storedNames(), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FileCategories")), 0);
        // After the scan both are taken.
        QVERIFY(dropOnTree(at(QStringLiteral("dropped.mp3"))));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FileCategories")), 1);
        QVERIFY(drop(gridOf(*m_window)->viewport(), {at(QStringLiteral("dropped.mp3"))}));
        // Three scanned files plus dropped.mp3 make 4: dropping it on the tree and then on the
        // list stores it once.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Files")), 4);
    }

    // A file dropped on the list after a scan goes into the window's own scan log, below the
    // scan's files, and counts in its totals.
    void aDropAfterAScanGoesIntoTheWindowsLog()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("scan/1.mp3")), QStringLiteral("T1"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("dropped.mp3")), QStringLiteral("D"), QStringLiteral("D")));
        // Switched on before the scan, so that the scan creates the log which the later drop has
        // to continue.
        G().ScanLog = true;
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(at(QStringLiteral("scan")));
        menuItem(*m_window, "mnuScan")->trigger();
        frmScanLog* log = scanLogWindow(m_window->scanState());
        QVERIFY(log);
        QCOMPARE(log->parentWidget(), m_window.get());
        QVERIFY(drop(gridOf(*m_window)->viewport(), {at(QStringLiteral("dropped.mp3"))}));
        const QStringList lines = log->lines();
        // Only the end of the line is compared; what comes before " - Saved... " is left open.
        QVERIFY2(lines.last().endsWith(QStringLiteral(" - Saved... ") + at(QStringLiteral("dropped.mp3"))),
                 qPrintable(lines.last()));
        // One line from the scan and one from the drop. A separate log for the drop would leave
        // only one here.
        QCOMPARE(lines.filter(QStringLiteral(" - Saved... ")).size(), 2);
        // The counter is a double and QCOMPARE wants both sides of one type, hence 2.0.
        QCOMPARE(m_window->scanState().ScanLogFileCount, 2.0);
    }

    // A stick plugged in after the last scan: its files are stored with the stick as their
    // drive, not the volume its mount point lies in.
    void aDropFromAVolumeMountedSinceTheScanGetsItsDrive()
    {
        QVERIFY(mp3(m_bodies, at(QStringLiteral("scan/1.mp3")), QStringLiteral("T"), QStringLiteral("A")));
        QVERIFY(mp3(m_bodies, at(QStringLiteral("stick/new.mp3")), QStringLiteral("N"), QStringLiteral("A")));
        // The scan sees a single volume mounted at "/", whatever is mounted on the machine running
        // the test.
        std::vector<MountEntry> mounted{{QStringLiteral("/"), QStringLiteral("/dev/sda1"), "ext4"}};
        // The reader holds the vector by reference and returns a copy on each call, so an entry
        // added later shows up at the next read.
        setMountTableReader([&mounted] { return MountTable(mounted); });
        // The reader refers to a local variable, so it must be taken out even when a check returns
        // early. Declared after the vector, the guard runs before the vector is destroyed.
        const auto back = qScopeGuard([] { setMountTableReader({}); });
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(at(QStringLiteral("scan")));
        menuItem(*m_window, "mnuScan")->trigger();
        QCOMPARE(storedNames(), QStringList{"1.mp3"});

        // Both "/" and the stick's folder now contain new.mp3, and the deeper mount point has to
        // win. With the table as it was during the scan, the file would get "/".
        mounted.push_back({at(QStringLiteral("stick")), QStringLiteral("/dev/sdb1"), "vfat"});
        QVERIFY(drop(gridOf(*m_window)->viewport(), {at(QStringLiteral("stick/new.mp3"))}));
        QStringList drives;
        for (const auto& row : Db().query(QStringLiteral("SELECT f.Name, d.Drive FROM Files f JOIN Drive d "
                                                         "ON d.Drive_id = f.Drive_id ORDER BY f.Name")))
            drives << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
        QCOMPARE(drives, (QStringList{QStringLiteral("1.mp3 /"), QStringLiteral("new.mp3 ") + at(QStringLiteral("stick"))}));
    }
};

VELLOMAR_TEST_MAIN(WindowTest)
#include "tst_window.moc"
