// The main window driven as a user drives it: presses, wheel turns and moves delivered
// through the application to the widget under the pointer, the whole filter chain running.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include "FileListFixture.h"
#include "WindowFixture.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/AppLifetime.h"
#include "core/TagObject.h"
#include "details/frmDetails.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "platform/Opener.h"
#include "platform/QtTranslations.h"
#include "platform/Twips.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::statusBarOf;

using namespace windowtest;

namespace {

// An event as the window system delivers it to the widget under the pointer: spontaneous,
// through the application, so Qt hands it on to the parents of a widget that does not take
// it (sendEvent would make it a synthesized one, which Qt gives to the receiver alone).
void deliver(QWidget* target, QEvent* e)
{
    // The flag has to be set before notify, which reads it while it decides whether a parent may
    // get the event.
    QSpontaneKeyEvent::setSpontaneous(e);
    QApplication::instance()->notify(target, e);
}

// The distance is in eighths of a degree, so 120 is one notch of a common wheel, and a negative
// value scrolls down. The pixel delta stays empty, as with a plain mouse wheel.
void wheelTurn(QWidget* target, int distance)
{
    QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, distance),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    deliver(target, &e);
}

// The pointer moving over a widget with no button held.
void pointerOver(QWidget* target)
{
    const QPointF at = QRectF(target->rect()).center();
    // Qt hands a move without a button only to widgets that have mouse tracking on, although
    // application event filters still see it. A highlight that relies on tracking is therefore
    // tested under real conditions.
    QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    deliver(target, &e);
}

QColor textColour(const QLabel* label)
{
    // Reads the colour the label is set to draw with, not rendered pixels, so antialiasing cannot
    // disturb the comparison.
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// The tests share one window pointer. Each test creates its own window, after it has stored the
// settings that the window reads at start, and cleanup destroys it again. The details window is
// looked up as a child of the main window, so it cannot be found once it is deleted.
class WindowUseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;
    // The main window's details window, while it is open.
    frmDetails* openDetails() const { return w ? w->findChild<frmDetails*>() : nullptr; }

    // Grid rows count from 1 because row 0 is the header, while model rows count from 0: cell(3)
    // is model row 2. The point is in viewport coordinates, so a row must be scrolled into view
    // before it is clicked.
    QPoint cell(int row, int col = 0) const
    {
        return gridOf(*w)->visualRect(gridOf(*w)->fileModel()->index(row - 1, col)).center();
    }

    // Ten files, listed by the window's own fill.
    void loadTenFiles(const QString& folder = QStringLiteral("/music"))
    {
        // The artist number is padded to two digits so that text order equals number order. Row 3
        // then holds Artist 03 and 3.mp3; unpadded, Artist 10 would come before Artist 2.
        for (int i = 1; i <= 10; ++i)
            fixture::addFile({.artist = QStringLiteral("Artist %1").arg(i, 2, 10, QLatin1Char('0')),
                              .title = QStringLiteral("Title %1").arg(i),
                              .path = QStringLiteral("%1/%2.mp3").arg(folder).arg(i)});
        w = loadedWindow();
        w->LoadDatabase(QString());
        // Ten files plus the header row.
        QCOMPARE(gridOf(*w)->Rows(), 11);
    }

    // A real one-second mp3 "<artist> - <title>.mp3" with these ID3v2 tags in the folder `name`
    // of the home folder; empty when a tool failed.
    static QString taggedMp3(const QString& name, const QString& artist, const QString& title)
    {
        const QString folder = QDir::home().filePath(name);
        QDir().mkpath(folder);
        const QString wav = QDir(folder).filePath(QStringLiteral("tone.wav"));
        const QString mp3 = QDir(folder).filePath(artist + QStringLiteral(" - ") + title + QStringLiteral(".mp3"));
        // Makes one second of a 440 Hz sine tone in stereo at 44.1 kHz. Any exit code other than 0
        // gives an empty path, which the callers check before they go on.
        if (testsupport::run(QStringLiteral("sox"),
                             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                              QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"),
                              QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}) != 0)
            return {};
        // Title and artist are passed as tags as well as being part of the file name, and the
        // ID3v2 tag is forced because lame may otherwise write only the short older tag.
        if (testsupport::run(QStringLiteral("lame"),
                             {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                              QStringLiteral("--add-id3v2"), QStringLiteral("--tt"), title, QStringLiteral("--ta"), artist,
                              wav, mp3}) != 0)
            return {};
        return mp3;
    }

private Q_SLOTS:
    // The program's final exit would end the test process too. It is replaced by an exception,
    // which a test that closes the window can expect and catch.
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    // Runs before every test function and again before every data row, so no row sees the settings
    // left by the one before.
    void init()
    {
        clearSettings();
        freshState();
    }

    void cleanup()
    {
        // The window goes first because it works on the database, which must still be open while
        // the window is destroyed. This also runs after a test that stopped early at a failed
        // check.
        w.reset();
        closeDb();
    }

    void shiftClickSelectsTheRange()
    {
        loadTenFiles();
        QWidget* view = gridOf(*w)->viewport();
        // The plain click sets the anchor at row 2. Later shift-clicks extend from there and leave
        // the anchor where it is.
        QTest::mouseClick(view, Qt::LeftButton, {}, cell(2));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, cell(8));
        QCOMPARE(gridOf(*w)->selectedRows().rows(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
        // The painted highlight is checked on all ten rows, so a row that is painted without being
        // selected fails as well.
        for (int r = 1; r <= 10; ++r)
            QCOMPARE(gridOf(*w)->IsRowPainted(r), r >= 2 && r <= 8);
        // The press still leaves the format column current (the convert command reads it).
        QCOMPARE(gridOf(*w)->Col(), 5);
        // Upwards from the anchor too.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, cell(1));
        // The new range replaces the old one: from anchor 2 up to 1, with rows 3 to 8 released.
        QCOMPARE(gridOf(*w)->selectedRows().rows(), (std::vector<int>{1, 2}));
    }

    void oneWheelNotchMovesOneRow()
    {
        w = loadedWindow();
        // Rows are put straight into the grid, one tab between columns, without the database.
        // There are 200 so that the list has room to scroll.
        for (int i = 0; i < 200; ++i)
            gridOf(*w)->AddItem(QStringLiteral("Artist %1\tTitle\t04:05 min\t1,00 MB\t128\tmp3").arg(i));
        // Lets the pending layout run, so that the scroll range covers the new rows before the
        // wheel turns.
        QCoreApplication::processEvents();
        QWidget* view = gridOf(*w)->viewport();
        QCOMPARE(gridOf(*w)->TopRow(), 1);
        wheelTurn(view, -120);
        QCOMPARE(gridOf(*w)->TopRow(), 2);
        // Two notches in a single event still move one row: only the direction counts, not the
        // distance. The top row goes from 2 to 3, not to 4.
        wheelTurn(view, -240);
        QCOMPARE(gridOf(*w)->TopRow(), 3);
        wheelTurn(view, 120);
        QCOMPARE(gridOf(*w)->TopRow(), 2);
        // Over the header too: one row.
        wheelTurn(gridOf(*w)->horizontalHeader()->viewport(), -120);
        QCOMPARE(gridOf(*w)->TopRow(), 3);
    }

    void contextMenuOffersOnlyCommandsThatWork()
    {
        loadTenFiles();
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::RightButton, {}, cell(3));
        // The right click stores the row it hit, which is how the menu commands know their row.
        QCOMPARE(G().ContextRow, 3);
        // Waits for the menu, since it need not be visible yet when the click returns.
        QTRY_VERIFY(control<QMenu>(*w, "mnuKontext")->isVisible());
        for (QAction* item : {menuItem(*w, "mnuKontextDetails"), menuItem(*w, "mnuKontextPlay"),
                              menuItem(*w, "mnuKontextFilename"), menuItem(*w, "mnuKontextRandom")}) {
            if (w->isBuilt(item))
                continue; // its window is part of the program: it follows the list
            // The item's object name is the failure text, because the loop alone would not tell
            // which entry was enabled.
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        }
        QVERIFY(control<QMenu>(*w, "mnuKontextAnsicht")->menuAction()->isEnabled());
        QVERIFY(menuItem(*w, "mnuKontextDelete")->isEnabled());
        control<QMenu>(*w, "mnuKontext")->hide();

        // With several rows selected, the same.
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(5));
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::RightButton, {}, cell(4));
        // A right click inside the selection keeps all three rows instead of reducing it to row 4.
        QCOMPARE(gridOf(*w)->selectedRows().count(), 3);
        for (QAction* item : {menuItem(*w, "mnuKontextDetails"), menuItem(*w, "mnuKontextPlay"),
                              menuItem(*w, "mnuKontextFilename"), menuItem(*w, "mnuKontextRandom")})
            if (!w->isBuilt(item))
                QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        control<QMenu>(*w, "mnuKontext")->hide();
    }

    void letterUnderThePointerTurnsWhite()
    {
        w = loadedWindow();
        // The two colours a letter can have: dark blue at rest, white under the pointer.
        const QColor resting(0, 0, 192);
        const QColor hover(255, 255, 255);
        QLabel* b = control<QLabel>(*w, "lblB");
        pointerOver(b);
        QCOMPARE(textColour(b), hover);
        QCOMPARE(textColour(control<QLabel>(*w, "lblA")), resting);
        // The pointer goes straight from one letter to another, so the old letter has to be reset
        // by the move onto the new one.
        pointerOver(control<QLabel>(*w, "lblOther"));
        QCOMPARE(textColour(control<QLabel>(*w, "lblOther")), hover);
        QCOMPARE(textColour(b), resting);
        // Leaving the bar for the file pane takes the highlight away.
        pointerOver(control<QFrame>(*w, "Frame1"));
        QCOMPARE(textColour(control<QLabel>(*w, "lblOther")), resting);
    }

    void doubleClickWithNoProgramForTheFile()
    {
        QTemporaryDir music;
        // Opening for writing creates an empty 3.mp3, and the temporary object closes it at once.
        // None of the other listed files exist on disk, which the last part of the test needs.
        QFile(music.filePath("3.mp3")).open(QIODevice::WriteOnly);
        auto recorder = std::make_unique<testsupport::RecordingOpener>();
        recorder->answer = false; // the desktop has no program for it
        // Ownership of the recorder passes to setOpener, so this plain pointer is kept to read the
        // calls. It is valid only until another opener is installed.
        testsupport::RecordingOpener* opener = recorder.get();
        auto previous = platform::setOpener(std::move(recorder));
        // Records the message dialogs, so the test can read their text and title without a user to
        // close them.
        testsupport::DialogScript dialogs;
        loadTenFiles(music.path());
        // Switches to the external player, so that a double-click goes to the opener.
        menuItem(*w, "mnuExternalPlayer")->trigger();
        QVERIFY(G().ExternalPlayer);
        // The single click makes row 3 current before the double-click, as the first half of a
        // user's double-click does.
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        // Exactly one call with the full path: a failed opening is not tried again.
        QCOMPARE(opener->opened, QStringList{music.filePath("3.mp3")});
        QCOMPARE(dialogs->countOf("message"), 1);
        const auto* asked = dialogs->last("message");
        QCOMPARE(asked->message.text, QStringLiteral("Für diese Datei ist kein Programm zum Öffnen eingerichtet!"));
        QCOMPARE(asked->message.title, GetResString(329));
        // Text 330 is the message for a missing file, and this file exists, so the two cases must
        // stay apart.
        QVERIFY(asked->message.text != GetResString(330));
        // A file that is gone still says so.
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(4));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(4));
        QCOMPARE(dialogs->last("message")->message.text, GetResString(330));
        platform::setOpener(std::move(previous));
    }

    // A title changed and saved in the details window shows in the list's row at once.
    void detailsSaveShowsInTheListRow()
    {
        const QString mp3 = taggedMp3(QStringLiteral("details-music"), QStringLiteral("Alte Band"), QStringLiteral("Alter Titel"));
        QVERIFY(!mp3.isEmpty());
        const QString folder = QFileInfo(mp3).path();
        fixture::addFile({.artist = QStringLiteral("Erste Band"), .title = QStringLiteral("Anderer Titel"),
                          .path = QDir(folder).filePath(QStringLiteral("other.mp3"))});
        // The id is kept because it names the file wherever its row ends up. The other entry
        // exists only in the database and has no file behind it.
        const qint64 id = fixture::addFile({.artist = QStringLiteral("Alte Band"), .title = QStringLiteral("Alter Titel"),
                                            .path = mp3});
        testsupport::DialogScript dialogs;
        w = loadedWindow();
        // The window gets its tag object before the details window opens, as this test works on
        // the tags of a real mp3.
        w->adoptTagObject(createTagObject());
        w->LoadDatabase(QString());
        FlexGrid* grid = gridOf(*w);
        QCOMPARE(grid->Rows(), 3);
        // Finds the row by the database id stored with it, so it still works when a refill has
        // moved the row. Returns -1 when the file is not listed.
        const auto rowOf = [grid](qint64 fileId) {
            for (int r = 1; r < grid->Rows(); ++r)
                if (grid->RowData(r) == fileId)
                    return r;
            return -1;
        };
        QCOMPARE(grid->TextMatrix(rowOf(id), 1), QStringLiteral("Alter Titel"));

        // The menu command opens the details of the current row, so the row is clicked first.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(rowOf(id)));
        menuItem(*w, "mnuDetails")->trigger();
        frmDetails* details = openDetails();
        QVERIFY(details);
        QCOMPARE(details->txtTitle->text(), QStringLiteral("Alter Titel"));
        QTest::mouseClick(details->cmdEdit, Qt::LeftButton);
        details->txtTitle->setFocus();
        // Selects the old title so that the typed text replaces it; without this the new title
        // would be mixed with the old one.
        QTest::keyClick(details->txtTitle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(details->txtTitle, QStringLiteral("Neuer Titel"));
        QCOMPARE(details->txtTitle->text(), QStringLiteral("Neuer Titel"));
        QTest::mouseClick(details->cmdSave, Qt::LeftButton);

        // No message appeared, so the save went through without a complaint.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(grid->Rows(), 3);
        QCOMPARE(grid->TextMatrix(rowOf(id), 1), QStringLiteral("Neuer Titel"));
        // The artist was not edited and must come back unchanged from the save.
        QCOMPARE(grid->TextMatrix(rowOf(id), 0), QStringLiteral("Alte Band"));
        QCOMPARE(grid->Row(), rowOf(id)); // the saved file stays the current row
        details->close();
        // Closing only schedules the deletion, and ordinary event processing outside a running
        // event loop does not carry it out. Sending the deferred deletes by hand makes the window
        // disappear before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!openDetails());
    }

    // The details window shows the file of the row it was opened for, also in a list sorted
    // anew; after its save the list shows that row again, scrolled to the first visible row the
    // list recorded at its last click (not the one when the window opened).
    void detailsFollowTheRowOfASortedListAndItsLastPosition()
    {
        const QString mp3 = taggedMp3(QStringLiteral("sorted-music"), QStringLiteral("Mitte"), QStringLiteral("Zzz Titel"));
        QVERIFY(!mp3.isEmpty());
        for (int i = 1; i <= 60; ++i)
            fixture::addFile({.artist = QStringLiteral("Artist %1").arg(i, 2, 10, QLatin1Char('0')),
                              .title = QStringLiteral("Title %1").arg(i, 2, 10, QLatin1Char('0')),
                              .path = QStringLiteral("/music/%1.mp3").arg(i)});
        const qint64 id = fixture::addFile({.artist = QStringLiteral("Mitte"), .title = QStringLiteral("Zzz Titel"), .path = mp3});
        testsupport::DialogScript dialogs;
        w = loadedWindow();
        w->adoptTagObject(createTagObject());
        w->LoadDatabase(QString());
        FlexGrid* grid = gridOf(*w);
        // Sixty plain files, the real one and the header row.
        QCOMPARE(grid->Rows(), 62);
        // By artist, Mitte follows every Artist entry, so the real file is not in row 1 yet. That
        // makes the later move to the top proof of the sort.
        QVERIFY(grid->RowData(1) != id);
        // Sorted by title, descending: the real file comes first.
        QHeaderView* header = grid->horizontalHeader();
        // The point lies 5 pixels inside the title column's header and halfway down it.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(grid->RowData(1), id);

        // This click happens with the list at its top, so the position recorded now is row 1.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1));
        menuItem(*w, "mnuDetails")->trigger();
        frmDetails* details = openDetails();
        QVERIFY(details);
        QCOMPARE(details->txtPath->text(), mp3);
        QCOMPARE(details->txtTitle->text(), QStringLiteral("Zzz Titel"));

        // Meanwhile the list is scrolled and clicked further down.
        grid->setTopRow(5);
        QCoreApplication::processEvents();
        QCOMPARE(grid->TopRow(), 5);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(7));
        QCOMPARE(grid->Row(), 7);

        QTest::mouseClick(details->cmdEdit, Qt::LeftButton);
        details->txtTitle->setFocus();
        QTest::keyClick(details->txtTitle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(details->txtTitle, QStringLiteral("Zzz Neu"));
        QTest::mouseClick(details->cmdSave, Qt::LeftButton);

        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        // The current row returns from 7 to the saved file in row 1.
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(grid->RowData(1), id);
        // The new title still sorts after Title 60, so in descending order the file stays first.
        QCOMPARE(grid->TextMatrix(1, 1), QStringLiteral("Zzz Neu"));
        // The scroll position stays at 5 even though the current row 1 lies above the visible
        // part. A position remembered from the opening would give 1.
        QCOMPARE(grid->TopRow(), 5);
        details->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Only a double-click on a header sorts; a single click leaves the order and the arrow.
    void aSingleHeaderClickSortsNothing()
    {
        loadTenFiles();
        FlexGrid* grid = gridOf(*w);
        QHeaderView* header = grid->horizontalHeader();
        // Collects everything a sort could change: the stored order, Qt's own arrow, the marker of
        // each column and the titles in row order. Comparing two such lists shows any difference
        // in one check.
        const auto state = [&] {
            QStringList s{G().SortOrder, QString::number(header->isSortIndicatorShown()),
                          QString::number(header->sortIndicatorSection()), QString::number(header->sortIndicatorOrder())};
            for (int c = 0; c < grid->Cols(); ++c)
                s << QString::number(grid->SortMarker(c));
            for (int r = 1; r < grid->Rows(); ++r)
                s << grid->TextMatrix(r, 1);
            return s;
        };
        // The middle of the header is used because a press near its edge would start a column
        // resize.
        const QPoint titleHeader(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        const QStringList before = state();
        // The picture catches an arrow or pressed look that is drawn without changing any of the
        // values in the list.
        const QImage picture = header->grab().toImage();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QCOMPARE(state(), before);
        QCOMPARE(header->grab().toImage(), picture);
        // The double-click sorts by title and puts the arrow there.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QVERIFY(G().SortByTitle);
        QVERIFY(grid->SortMarker(1) != 0);
        // The same comparison must now differ, which also shows that the collected state does
        // notice a sort.
        QVERIFY(state() != before);
    }

    // Deleting in a scrolled list keeps its first visible row in place.
    void deleteKeepsTheFirstVisibleRow()
    {
        {
            // One transaction for all 2999 inserts avoids a commit per file. The block ends it
            // before the window reads the database.
            platform::Transaction tx(Db());
            // Four padded digits keep text order and number order equal, so row n holds Artist n.
            for (int i = 1; i <= 2999; ++i)
                fixture::addFile({.artist = QStringLiteral("Artist %1").arg(i, 4, 10, QLatin1Char('0')),
                                  .title = QStringLiteral("Title %1").arg(i)});
            tx.commit();
        }
        w = loadedWindow();
        w->LoadDatabase(QString());
        FlexGrid* grid = gridOf(*w);
        QCOMPARE(grid->Rows(), 3000);
        // Row 103 has to be visible to be clicked, and 101 is far enough down that a jump back to
        // the top would show.
        grid->setTopRow(101);
        QCoreApplication::processEvents();
        QCOMPARE(grid->TopRow(), 101);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(103));
        QCOMPARE(gridOf(*w)->selectedRows().rows(), std::vector<int>{103});
        menuItem(*w, "mnuEditDelete")->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(grid->Rows(), 2999);
        QCOMPARE(grid->TopRow(), 101);
        // Row number 103 stays current but now holds the next file: Artist 0103 is gone and Artist
        // 0104 has moved up. The selection follows in the same way.
        QCOMPARE(grid->Row(), 103);
        QCOMPARE(grid->TextMatrix(103, 0), QStringLiteral("Artist 0104"));
        QCOMPARE(gridOf(*w)->selectedRows().rows(), std::vector<int>{103});
    }

    // With a desktop opener that fails (no program for the file, no browser), the user is
    // told and no play is counted; one that succeeds counts it.
    void aFailingDesktopOpenerIsReported()
    {
        QTemporaryDir folder;
        // Both files must exist, otherwise the double-click would report a missing file and never
        // reach the opener.
        QFile(folder.filePath("3.mp3")).open(QIODevice::WriteOnly);
        QFile(folder.filePath("4.mp3")).open(QIODevice::WriteOnly);
        // The desktop's opener: fails for 3.mp3 and help pages, takes anything else.
        const QString bin = folder.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Exit code 3 stands for failure and 0 for success. The pattern looks at the end of the
        // argument, so the folder's name cannot change the outcome.
        script.write("#!/bin/sh\ncase \"$1\" in *3.mp3|*.html) exit 3 ;; esac\nexit 0\n");
        script.close();
        // A newly written file is not executable, and the search through PATH passes over files
        // that cannot be run.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The folder goes in front, so this script is found before the system's own opener.
        qputenv("PATH", bin.toLocal8Bit() + ':' + path);
        // The guards put PATH and the opener back on every way out, including a failed check that
        // returns early. They run in reverse order, the opener first.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        auto previous = platform::setOpener(std::make_unique<platform::DesktopOpener>());
        const auto restoreOpener = qScopeGuard([&] { platform::setOpener(std::move(previous)); });

        testsupport::DialogScript dialogs;
        loadTenFiles(folder.path());
        menuItem(*w, "mnuExternalPlayer")->trigger();
        // Reads the play count from the database by the start of the name. The last percent sign
        // is the SQL wildcard: for 3 the pattern is Artist 03 followed by anything.
        const auto hits = [](int n) {
            return Db().query(QStringLiteral("Select Hits from Files where Name like ?"), {QStringLiteral("Artist %1%").arg(n, 2, 10, QLatin1Char('0'))})
                .value(0, 0)
                .toInt();
        };
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        QCOMPARE(dialogs->countOf("message"), 1);
        QCOMPARE(dialogs->last("message")->message.text, GetResString(720));
        QCOMPARE(dialogs->last("message")->message.title, GetResString(329));
        // The count may rise only after the opener has reported success, so a failed start leaves
        // it at 0.
        QCOMPARE(hits(3), 0);

        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(4));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(4));
        // Still one message in total: the successful opening adds none.
        QCOMPARE(dialogs->countOf("message"), 1);
        QCOMPARE(hits(4), 1);

        // Help without a browser: said too, by the menu (Ctrl+H) and by F1.
        menuItem(*w, "mnuHelp")->trigger();
        // The help page ends in .html, which the script refuses, so the total rises to two.
        QCOMPARE(dialogs->countOf("message"), 2);
        QCOMPARE(dialogs->last("message")->message.text, GetResString(720));
        // Qt matches window shortcuts only in the active window, so the window is made active
        // before the key is sent.
        QApplication::setActiveWindow(w.get());
        QTest::keyClick(w.get(), Qt::Key_F1);
        QCOMPARE(dialogs->countOf("message"), 3);
    }

    // The panels and the title read the same after a fill and after a language switch, and
    // a count of one takes the singular in both languages.
    void statusTextsAfterFillAndSwitch_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("panels");
        QTest::addColumn<QString>("title");
        // The size text has no zero before the decimal point: 262144 of 1048576 bytes is written
        // as .25 MB.
        QTest::newRow("German") << "GER"
                                << QStringList{"1 Datei / (.25 MB)", "1 Interpret", "1 Titel", "1 Album"}
                                << "Vellomar - letzter scan: 24.12.2026";
        QTest::newRow("English") << "ENG" << QStringList{"1 file / (.25 MB)", "1 artist", "1 title", "1 album"}
                                 << "Vellomar - last scan: 24.12.2026";
    }
    void statusTextsAfterFillAndSwitch()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, panels);
        QFETCH(QString, title);
        // The settings are stored before the window is created, because it takes its language and
        // last scan date from them.
        SaveSettingReg(kAppPath, kSection, QStringLiteral("LastScan"), QStringLiteral("24.12.2026"));
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), language);
        fixture::addFile({.artist = QStringLiteral("Solo"), .title = QStringLiteral("One"), .size = 262144});
        w = loadedWindow();
        w->LoadDatabase(QString());
        const QStringList keys = {"Filecount", "Interprets", "Titles", "Albums"};
        // Reads the panels anew at each call, so the same lambda serves before and after the
        // language switch.
        auto shown = [&] {
            QStringList out;
            for (const QString& k : keys)
                out << statusBarOf(*w)->panelText(k);
            return out;
        };
        QCOMPARE(shown(), panels);
        QCOMPARE(w->windowTitle(), title);
        // Switching away and back rebuilds them from the fill's figures: the same texts.
        if (language == QLatin1String("GER")) {
            menuItem(*w, "mnuViewLanguageENG")->trigger();
            menuItem(*w, "mnuViewLanguageGER")->trigger();
        } else {
            menuItem(*w, "mnuViewLanguageGER")->trigger();
            menuItem(*w, "mnuViewLanguageENG")->trigger();
        }
        QCOMPARE(shown(), panels);
        QCOMPARE(w->windowTitle(), title);
    }

    void countsOfTwoTakeThePlural()
    {
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), QStringLiteral("ENG"));
        // The two files differ in artist, title and album, so each of the counts is 2 and none can
        // hide behind a singular.
        fixture::addFile({.artist = QStringLiteral("A"), .title = QStringLiteral("One"), .album = QStringLiteral("X")});
        fixture::addFile({.artist = QStringLiteral("B"), .title = QStringLiteral("Two"), .album = QStringLiteral("Y")});
        w = loadedWindow();
        w->LoadDatabase(QString());
        // The files keep the fixture's own size, and together they make a whole 2 MB, shown
        // without decimals.
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Filecount")), QStringLiteral("2 files / (2 MB)"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Interprets")), QStringLiteral("2 artists"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Titles")), QStringLiteral("2 titles"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Albums")), QStringLiteral("2 albums"));
    }

    // What the user did not change is written back as it was read.
    void untouchedDefaultsAreWrittenBackExactly()
    {
        w = loadedWindow();
        QVERIFY(w->Form_QueryUnload());
        // The closing code writes the settings and then ends the program, which arrives here as
        // the exception set up in initTestCase.
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->Form_Unload());
        // The sizes are in twips, 15 to a pixel here. A height of 11000 becomes 733 pixels, and
        // 733 * 15 is only 10995, so calculating back from the window would alter a value the user
        // never touched.
        const QHash<QString, QString> expected = {
            {"WindowWidth", "15000"}, {"WindowHeight", "11000"}, {"WindowLeft", "180"}, {"WindowTop", "255"},
            {"SplitterPos", "2835"},  {"ColWidth(0)", "3000"},   {"ColWidth(1)", "3000"}, {"ColWidth(2)", "1000"},
            {"ColWidth(3)", "1000"},  {"ColWidth(4)", "1500"},   {"ColWidth(5)", "1000"}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(storedSetting(it.key()), it.value());
    }

    void changedMeasuresAreWrittenAsWholeTwips()
    {
        w = loadedWindow();
        // 80 pixels at 15 twips each are 1200.
        gridOf(*w)->horizontalHeader()->resizeSection(2, 80); // a drag on the header
        // Ten more pixels add 150 twips to the stored 15000.
        w->resize(w->width() + 10, w->height());
        const QHash<QString, QString> expected = {{"ColWidth(2)", "1200"}, {"WindowWidth", "15150"}};
        // closingSettings gives the values the close would write, without closing. The other
        // settings were not changed here and are passed over.
        for (const auto& [key, value] : w->closingSettings())
            if (expected.contains(key))
                QCOMPARE(value, expected.value(key));
    }

    // A stored position off every screen opens the window on the screen; the close then
    // writes whole numbers.
    void restoredWindowIsMovedOntoTheScreen_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        // At 15 twips to a pixel, 40000 is about 2667 pixels; the next row's 90000 is 6000 pixels
        // down.
        QTest::newRow("far right") << "40000" << "255";
        QTest::newRow("far below") << "180" << "90000";
        QTest::newRow("far left and up") << "-30000" << "-9000";
        // Both values are too large for a 32-bit integer. Cut to 32 bits, 8589942000 would become
        // 7408, a position that looks quite normal, so the text has to be range-checked before it
        // is converted.
        QTest::newRow("out of range") << "8589942000" << "1e30";
    }
    void restoredWindowIsMovedOntoTheScreen()
    {
        QFETCH(QString, left);
        QFETCH(QString, top);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowLeft"), left);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("WindowTop"), top);
        w = loadedWindow();
        const QRect screen = w->screen()->availableGeometry();
        // The frame is tested, not just the inner area, so the title bar stays within reach too.
        QVERIFY(screen.contains(w->frameGeometry()));
        QCOMPARE(w->frameGeometry().size(), QSize(1000, 733));
        // Accepts an optional minus and digits only, so a decimal point or an exponent such as
        // 1e30 fails.
        const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
        for (const auto& [key, value] : w->closingSettings())
            if (key.startsWith(QLatin1String("Window")) || key == QLatin1String("SplitterPos"))
                QVERIFY2(whole.match(value).hasMatch(), qPrintable(key + QLatin1Char('=') + value));
        const auto settings = w->closingSettings();
        QCOMPARE(settings.at(0).second, QStringLiteral("15000")); // the size was kept
        // The list has a fixed order: width, height, left, top. Positions 2 and 3 are therefore
        // the left and top edge.
        const int savedLeft = settings.at(2).second.toInt();
        const int savedTop = settings.at(3).second.toInt();
        // Converting back to pixels must give the place where the window really stands, not the
        // one first stored.
        QCOMPARE(platform::twipsToPixelsX(savedLeft, w.get()), w->frameGeometry().x());
        QCOMPARE(platform::twipsToPixelsY(savedTop, w.get()), w->frameGeometry().y());
    }

    // Lengths, sizes, qualities, formats and the headers are never cut, with or without grid
    // lines, in either language.
    void columnsHoldTheirTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("gridLines");
        QTest::newRow("German, grid lines") << "GER" << "yes";
        QTest::newRow("German") << "GER" << "no";
        QTest::newRow("English, grid lines") << "ENG" << "yes";
    }
    void columnsHoldTheirTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, gridLines);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), language);
        SaveSettingReg(kAppPath, kSection, QStringLiteral("GridLines"), gridLines);
        // The pair covers both ends of the columns: 1 second with a one-digit quality, and 5999
        // seconds, which is 99 minutes 59, with 3 GB and a three-digit quality.
        fixture::addFile({.artist = "A", .title = "Short", .size = 1048576, .length = 1, .quality = 8});
        fixture::addFile({.artist = "B", .title = "Long", .extension = QStringLiteral("ogg"),
                          .size = 1073741824LL * 3, .length = 5999, .quality = 320});
        w = loadedWindow();
        w->LoadDatabase(QString());
        QCOMPARE(gridOf(*w)->GridLines(), gridLines == QLatin1String("yes") ? 1 : 0);
        FlexGrid* grid = gridOf(*w);
        const QFontMetrics metrics(grid->font());
        // The space Qt leaves beside a cell's text: the style's focus margin plus one pixel. It is
        // taken off twice below, once for each side.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int r = 1; r < grid->Rows(); ++r)
            for (int c = 2; c < 6; ++c) {
                const QString text = grid->TextMatrix(r, c);
                // Measures the cell as it is drawn, so the space taken by grid lines is accounted
                // for.
                const int room = grid->visualRect(grid->fileModel()->index(r - 1, c)).width() - 2 * margin;
                QVERIFY2(room >= metrics.horizontalAdvance(text), qPrintable(QStringLiteral("%1: %2 px for %3 px")
                                                                                 .arg(text)
                                                                                 .arg(room)
                                                                                 .arg(metrics.horizontalAdvance(text))));
            }
        // All six headers are checked against the width Qt itself asks for, which includes the
        // header's own margins.
        for (int c = 0; c < 6; ++c)
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(grid->TextMatrix(0, c)));
        // The widths as set are what the close writes.
        QCOMPARE(grid->ColWidth(2), 1000);
    }

    // Qt's own texts (key names, standard buttons) speak the program's language and switch
    // with it.
    void qtTextsFollowTheLanguage()
    {
        // Without the German catalogue Qt keeps its English texts, and the checks would fail for a
        // reason outside the program.
        if (!QFileInfo::exists(platform::qtTranslationsFolder() + QStringLiteral("/qtbase_de.qm")))
            QSKIP("Qt's German translations are not installed");
        // The translations belong to the application and outlive the window, so they are set back
        // to English for the tests that follow, even when a check fails.
        const auto english = qScopeGuard([] { platform::useQtTranslations(QStringLiteral("ENG")); });
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), QStringLiteral("GER"));
        w = loadedWindow();
        // The button box is built anew at each call, so its texts come from the language in force
        // at that moment. The native form of the shortcut is used because only that one has
        // translated key names.
        const auto texts = [this] {
            QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
            return QStringList{menuItem(*w, "mnuScan")->shortcut().toString(QKeySequence::NativeText),
                               box.button(QDialogButtonBox::Yes)->text(), box.button(QDialogButtonBox::Cancel)->text()};
        };
        QCOMPARE(texts(), (QStringList{"Strg+S", "&Ja", "Abbrechen"}));
        menuItem(*w, "mnuViewLanguageENG")->trigger();
        QCOMPARE(texts(), (QStringList{"Ctrl+S", "&Yes", "Cancel"}));
        // Switching back shows that the German texts can be loaded again after they were removed,
        // not only at the start.
        menuItem(*w, "mnuViewLanguageGER")->trigger();
        QCOMPARE(texts(), (QStringList{"Strg+S", "&Ja", "Abbrechen"}));
    }
};

VELLOMAR_TEST_MAIN(WindowUseTest)
#include "tst_windowuse.moc"
