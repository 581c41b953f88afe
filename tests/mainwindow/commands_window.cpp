// The main window's menus and toolbar reach the delete, swap, clean-up and print commands.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "CommandsFixture.h"
#include "core/Resources.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "support/MainWindowControls.h"
#include "support/MainWindowFixture.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::toolBarOf;

using namespace fixture;

// Every test gets its own three-file store and window from init and gives them up in cleanup, so
// the rows one test deletes or swaps do not reach the next.
class CommandsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> m_window;

    // Stands in for a mouse press: the row is set directly, then the selection handler and
    // SetControlsState(3) are called by hand, and the tests that need enabled commands rely on
    // that. Rows count from 1, as row 0 is the header.
    void pressRow(int row)
    {
        gridOf(*m_window)->setRow(row);
        control<GridInteraction>(*m_window, "GridEvents")->grdMp3_SelChange();
        m_window->SetControlsState(3);
    }

private Q_SLOTS:
    void init()
    {
        freshStore(QStringLiteral("window"));
        const QSize size = QGuiApplication::primaryScreen()->size();
        // The screen size travels as text, width before height, so 800 by 600 becomes "800x600".
        // It is set before the window is made.
        G().ScreenSize = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (const char* artist : {"Alpha", "Beta", "Gamma"})
            addFile(File{QString::fromLatin1(artist), QStringLiteral("Song")});
        m_window = std::make_unique<testsupport::OwnedMainWindow>();
        m_window->showMainWindow();
        // The files are stored before this fill, so the grid starts with four rows: the header,
        // Alpha, Beta and Gamma.
        m_window->LoadDatabase(QString());
    }

    void cleanup()
    {
        // The window goes first, while the database it was filled from is still open.
        m_window.reset();
        closeDb();
    }

    void theCommandsFollowTheControlStates()
    {
        frmMain& w = *m_window;
        // After a fill nothing is selected: delete and swap wait for a press in the list.
        QVERIFY(!menuItem(w, "mnuEditDelete")->isEnabled());
        QVERIFY(!menuItem(w, "mnuEditExchange")->isEnabled());
        QVERIFY(menuItem(w, "mnuPrint")->isEnabled());
        QVERIFY(toolBarOf(w)->button(QStringLiteral("print"))->isEnabled());
        QVERIFY(menuItem(w, "mnuCleanDatabase")->isEnabled());
        pressRow(1);
        QVERIFY(menuItem(w, "mnuEditDelete")->isEnabled());
        QVERIFY(menuItem(w, "mnuEditExchange")->isEnabled());
        QVERIFY(menuItem(w, "mnuKontextExchange")->isEnabled());
        QVERIFY(menuItem(w, "mnuEditFilename")->isEnabled());
        QVERIFY(menuItem(w, "mnuDetails")->isEnabled());
    }

    void deleteFromTheEditMenu()
    {
        frmMain& w = *m_window;
        pressRow(2);
        const QString path = gridOf(w)->rowPath(2);
        // Has to be read before the delete: Beta is row 2 and Gamma row 3. Once Beta is gone,
        // Gamma moves up to row 2, which stays current and selected, and Rows() drops from 4 to 3.
        const QString next = gridOf(w)->rowPath(3);
        menuItem(w, "mnuEditDelete")->trigger();
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {path}), 0);
        QCOMPARE(gridOf(w)->Rows(), 3);
        QCOMPARE(gridOf(w)->Row(), 2);
        QCOMPARE(gridOf(w)->rowPath(2), next);
        QCOMPARE(gridOf(w)->selectedRows().rows(), std::vector<int>{2});
        QVERIFY(G().TreeLoaded);
    }

    void swapFromTheContextMenu()
    {
        pressRow(1);
        menuItem(*m_window, "mnuKontextExchange")->trigger();
        // "Song" by "Alpha" became "Alpha" by "Song", listed last by artist.
        QCOMPARE(gridOf(*m_window)->TextMatrix(3, 0), QStringLiteral("Song"));
        QCOMPARE(gridOf(*m_window)->TextMatrix(3, 1), QStringLiteral("Alpha"));
    }

    void cleanUpAsksFirst()
    {
        testsupport::DialogScript dialogs;
        // The answer is queued before the trigger because the question is asked within that call.
        // With No, all three files stay in the table.
        dialogs->messageAnswers.push_back(platform::MsgResult::No);
        menuItem(*m_window, "mnuCleanDatabase")->trigger();
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(360));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 3);
    }

    void printFromTheToolbarAndTheMenus()
    {
        testsupport::DialogScript dialogs;
        m_window->Toolbar1_ButtonClick(QStringLiteral("print"));
        menuItem(*m_window, "mnuPrint")->trigger();
        menuItem(*m_window, "mnuKontextPrint")->trigger();
        // Each asks for the printer; cancelled, nothing more happens.
        QCOMPARE(dialogs->countOf(QStringLiteral("print")), 3);
        // Equal to the print count, so no dialog of another kind came up.
        QCOMPARE(dialogs->asked.size(), 3);
    }
};

VELLOMAR_TEST_MAIN(CommandsWindowTest)
#include "commands_window.moc"
