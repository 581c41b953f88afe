// The filter row's reload rules and the file list under mouse, keyboard and wheel.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileListFixture.h"
#include "core/MsgHook.h"
#include "core/Resources.h"
#include "core/Registry.h"
#include "mainwindow/FilterControls.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/LetterBar.h"

using fixture::addFile;
using fixture::Controls;

namespace {

// The grid with its interaction, as the main window wires it.
struct Grid {
    // Declaration order matters here: the widgets and actions come before gi, so on destruction
    // the interaction goes first, while the grid, menu and action it points to still exist.
    Controls w;
    QMenu menu;
    QAction details{QStringLiteral("Details")};
    int presses = 0;
    int reloads = 0;
    std::unique_ptr<GridInteraction> gi;
    // Borrowed pointer to the recording opener. The object itself is handed to
    // platform::setOpener(), so this is good for reading only until another opener is installed,
    // as the next Grid does.
    testsupport::RecordingOpener* opener = nullptr;

    // The callbacks capture this, so a Grid has to stay where it was built; the tests keep it as a
    // local variable.
    Grid()
    {
        GridInteraction::Host h;
        h.grid = &w.grid;
        h.mnuKontext = &menu;
        h.mnuKontextDetails = &details;
        h.pressed = [this] { ++presses; };
        h.setPanelText = [this](const QString& k, const QString& t) { w.panels[k] = t; };
        // Counts the request and then refills the grid, so a test can check both that a reload was
        // asked for and what the list shows afterwards.
        h.reload = [this] {
            ++reloads;
            w.fill();
        };
        gi = std::make_unique<GridInteraction>(h);
        // With dragging switched off, a simulated press stays a plain selection. The tests look at
        // what a drag would carry by calling dragData() directly.
        gi->setDragOutEnabled(false);
        // Set after gi exists, because the callback dereferences it. It lets the list code tell
        // the interaction to forget its selection bounds.
        w.c.resetSelectionBounds = [this] { gi->resetSelectionBounds(); };
        auto rec = std::make_unique<testsupport::RecordingOpener>();
        opener = rec.get();
        platform::setOpener(std::move(rec));
        w.grid.resize(700, 400);
        w.grid.show();
    }

    // Centre of a cell in viewport coordinates. Grid rows count from 1 because row 0 is the
    // heading, while the model counts from 0, so row 4 is model row 3. The row must be scrolled
    // into view for a click there to hit it.
    QPoint cell(int row, int col = 0) const
    {
        return w.grid.visualRect(w.grid.fileModel()->index(row - 1, col)).center();
    }
    // Sends the click to the viewport, since a Qt scroll area receives its mouse events there and
    // not on the outer widget.
    void click(int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, mods, cell(row));
    }
    std::vector<int> selected() const { return w.grid.selectedRows().rows(); }
    // Collects the highlighted rows from top to bottom, whereas selected() gives them in the order
    // they were picked. Comparing both shows that the painting and the stored selection agree.
    // Rows() includes the heading, so six files give the loop rows 1 to 6.
    QList<int> painted() const
    {
        QList<int> out;
        for (int r = 1; r < w.grid.Rows(); ++r)
            if (w.grid.IsRowPainted(r))
                out << r;
        return out;
    }
};

// Builds the expected value for QCOMPARE. The call's parentheses keep the commas of a list such as
// {5, 2, 4} from being taken as separate macro arguments, and the type matches selected().
std::vector<int> rows(std::initializer_list<int> r)
{
    return std::vector<int>(r);
}

} // namespace

// QtTest runs the private slots in the order they are declared, with init() before each test and
// each data row, so no test may count on files added by another.
class FileListInteractionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Titles run against artists: file 2 is "Artist 2" with "Title 5". In artist order row n
    // therefore holds /music/n.mp3, which lets the tests name files by row number, and sorting by
    // title can be told from sorting by artist.
    void init()
    {
        fixture::freshStore(QStringLiteral("interaction"));
        for (int i = 1; i <= 6; ++i)
            addFile({.artist = QStringLiteral("Artist %1").arg(i), .title = QStringLiteral("Title %1").arg(7 - i),
                     .path = QStringLiteral("/music/%1.mp3").arg(i)});
    }
    void cleanupTestCase() { closeDb(); }

    // ---- selection --------------------------------------------------------------------

    void plainClickSelectsOneRow()
    {
        Grid g;
        g.w.fill();
        g.click(2);
        g.click(4);
        // The second click replaces the first row instead of adding to it.
        QCOMPARE(g.selected(), rows({4}));
        QCOMPARE(g.painted(), (QList<int>{4}));
        QCOMPARE(g.w.panels.value("Scanning"), QStringLiteral("/music/4.mp3"));
        QCOMPARE(g.presses, 2);
    }

    // Ctrl-click toggles a row: a new one is appended at the end, and one already chosen is taken
    // out without disturbing the order of the rest.
    void ctrlClickAddsAndRemovesInOrder()
    {
        Grid g;
        g.w.fill();
        g.click(5);
        g.click(2, Qt::ControlModifier);
        g.click(4, Qt::ControlModifier);
        QCOMPARE(g.selected(), rows({5, 2, 4}));
        g.click(2, Qt::ControlModifier);
        QCOMPARE(g.selected(), rows({5, 4}));
        // The same two rows as above, but painted() reads from top to bottom, so 4 comes before 5.
        QCOMPARE(g.painted(), (QList<int>{4, 5}));
        // The drag hands the paths over in selection order, without the removed row.
        std::unique_ptr<QMimeData> data(g.gi->dragData());
        QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile("/music/5.mp3"), QUrl::fromLocalFile("/music/4.mp3")}));
        QVERIFY(data->hasFormat("text/uri-list"));
    }

    // Shift-click builds its range from the current row and discards what was chosen before, so
    // row 6 drops out although Ctrl had kept it until then.
    void shiftClickTakesRangeAndDropsCtrlRows()
    {
        Grid g;
        g.w.fill();
        g.click(6);
        g.click(1, Qt::ControlModifier); // current row becomes 1
        g.click(3, Qt::ShiftModifier);
        QCOMPARE(g.selected(), rows({1, 2, 3}));
        QCOMPARE(g.painted(), (QList<int>{1, 2, 3}));
    }

    // With both modifiers held, neither the toggle nor the range applies: row 2 is dropped and
    // rows 3 and 4 are not picked up.
    void ctrlShiftCountsAsPlainClick()
    {
        Grid g;
        g.w.fill();
        g.click(2);
        g.click(5, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(g.selected(), rows({5}));
    }

    // A plain Down moves the selection from 2 to 3. Each Shift+Down then stretches the range from
    // row 3, giving 3 to 4 and then 3 to 5.
    void keyboardMovesAndExtends()
    {
        Grid g;
        g.w.fill();
        g.click(2);
        QTest::keyClick(&g.w.grid, Qt::Key_Down);
        QCOMPARE(g.selected(), rows({3}));
        QTest::keyClick(&g.w.grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&g.w.grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(g.selected(), rows({3, 4, 5}));
    }

    // Row numbers may stand for other files after a refill, so both the stored selection and the
    // highlight have to be gone.
    void fillEmptiesSelection()
    {
        Grid g;
        g.w.fill();
        g.click(3);
        g.w.fill();
        QCOMPARE(g.w.grid.selectedRows().count(), 0);
        QCOMPARE(g.painted(), QList<int>{});
    }

    void screenshotOfSelectedRows()
    {
        addFile({.artist = "Die Ärzte", .title = "Schrei nach Liebe", .extension = "ogg", .size = 5242880,
                 .length = 245, .quality = 192});
        Grid g;
        g.w.grid.setFormatString(QStringLiteral("<Interpret|Titel|Länge|Grösse|Qualität (Bit)|Format"));
        const int widths[] = {3000, 3000, 1000, 1000, 1500, 1000};
        for (int c = 0; c < 6; ++c)
            g.w.grid.setColWidth(c, widths[c]);
        g.w.grid.setSortMarker(0, 1);
        g.w.fill();
        g.click(2);
        g.click(4, Qt::ControlModifier);
        g.w.grid.resize(760, 220);
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        // Saving an image does not create missing folders, so the folder has to exist first.
        QDir().mkpath(dir);
        QVERIFY(g.w.grid.grab().save(dir + QStringLiteral("/filelist.png")));
        // Row 0 is the heading, and column 2 is the third name in the format string. Checked after
        // fill() to show that loading rows leaves the headings in place.
        QCOMPARE(g.w.grid.TextMatrix(0, 2), QStringLiteral("Länge"));
    }

    // ---- header sort --------------------------------------------------------------------

    void headerDoubleClickSortsTitleDescending()
    {
        Grid g;
        g.w.fill();
        // Starting point: sorted by artist, ascending.
        QCOMPARE(g.w.grid.TextMatrix(1, 0), QStringLiteral("Artist 1"));
        QHeaderView* header = g.w.grid.horizontalHeader();
        // Five pixels into the section, because close to its edge a header view can take the
        // pointer as being on the resize handle instead of the title.
        const QPoint titleHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QCOMPARE(G().SortOrder, QStringLiteral("DESC"));
        QVERIFY(G().SortByTitle);
        QVERIFY(!G().SortByInterpret);
        // The marker value 2 goes with DESC here, and 0 means the column has no marker, so the
        // artist column has lost its own.
        QCOMPARE(g.w.grid.SortMarker(1), 2);
        QCOMPARE(g.w.grid.SortMarker(0), 0);
        QCOMPARE(g.reloads, 1);
        // Title 6 belongs to Artist 1, so descending titles give the same row order as the
        // ascending artists before. The switch to ASC below is what brings Artist 6 with Title 1
        // to the top.
        QCOMPARE(g.w.column(1), (QStringList{"Title 6", "Title 5", "Title 4", "Title 3", "Title 2", "Title 1"}));
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QCOMPARE(G().SortOrder, QStringLiteral("ASC"));
        QCOMPARE(g.w.grid.TextMatrix(1, 1), QStringLiteral("Title 1"));
    }

    // Sorting from the heading must not depend on there being a row to act on: with no files the
    // sort field still changes and one reload is still requested.
    void headerDoubleClickOnEmptyListStillSorts()
    {
        Db().execute(QStringLiteral("Delete from Files"));
        Grid g;
        g.w.fill();
        g.click(1); // nothing to press on
        QCOMPARE(g.w.grid.selectedRows().count(), 0);
        QHeaderView* header = g.w.grid.horizontalHeader();
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
        QVERIFY(G().SortBySize);
        QCOMPARE(g.reloads, 1);
    }

    // ---- playing ------------------------------------------------------------------------

    void enterWithNoneOneOrTwoRows()
    {
        testsupport::DialogScript dialogs;
        QTemporaryDir music;
        const QString existing = music.filePath("6.mp3");
        // Creates an empty file; the temporary QFile closes it at the end of the statement.
        // Playing a single row needs a file that is really there.
        QFile(existing).open(QIODevice::WriteOnly);
        Db().execute(QStringLiteral("Update Files set Path = ? where Path = '/music/6.mp3'"), {existing});
        Grid g;
        g.w.fill();
        QTest::keyClick(&g.w.grid, Qt::Key_Return);
        // With no row selected, Enter opens nothing and raises no message.
        QCOMPARE(g.opener->opened.size(), 0);

        g.click(6);
        QTest::keyClick(&g.w.grid, Qt::Key_Return);
        QCOMPARE(g.opener->opened, QStringList{existing});
        // Playing a single file adds one to its hit count.
        QCOMPARE(hits(6), 1);

        g.click(5, Qt::ControlModifier);
        QTest::keyClick(&g.w.grid, Qt::Key_Return);
        // Two in total: the single file from before and now the playlist, which is opened as one
        // item.
        QCOMPARE(g.opener->opened.size(), 2);
        const QString list = g.opener->opened.last();
        QVERIFY(list.endsWith("Playlist.m3u"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The title of an entry is the file name less its extension.
        QCOMPARE(f.readAll(), QByteArray("#EXTM3U\r\n#EXTINF:245,Artist 6 - Title 1\r\n") + existing.toUtf8() +
                                  "\r\n#EXTINF:245,Artist 5 - Title 2\r\n/music/5.mp3\r\n");
        // The file of row 5 is not on disk, yet it was written into the list and no message
        // appeared. Entries are in selection order, 6 before 5.
        QCOMPARE(dialogs->asked.size(), 0);
    }

    // A link planted at the list's name is replaced by the list; what it leads to stays as it was.
    void aLinkAtThePlaylistsNameIsReplacedNotFollowed()
    {
        const QString mine = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/Vellomar");
        // Clears whatever an earlier test left, since mkdir() fails if the folder is already
        // there.
        QDir(mine).removeRecursively();
        QVERIFY(QDir().mkdir(mine));
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("notes.txt"));
        {
            // The inner block closes the file, so its text is on disk before the playlist is
            // written.
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own words\n");
        }
        // Mode 0604 is an unlikely default, so any change to the target's rights would show up in
        // the comparison at the end.
        QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(QFile::link(victim, mine + QStringLiteral("/Playlist.m3u")));
        testsupport::DialogScript dialogs;
        Grid g;
        g.w.fill();
        g.click(6);
        g.click(5, Qt::ControlModifier);
        QTest::keyClick(&g.w.grid, Qt::Key_Return);
        QCOMPARE(g.opener->opened, QStringList{mine + QStringLiteral("/Playlist.m3u")});
        QCOMPARE(dialogs->asked.size(), 0);
        const QFileInfo list(mine + QStringLiteral("/Playlist.m3u"));
        // Both checks are needed: isFile() looks through a link, so by itself it would also hold
        // if the link were still in place.
        QVERIFY(!list.isSymLink());
        QVERIFY(list.isFile());
        QFile f(list.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("#EXTM3U\r\n"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("the user's own words\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
        // The mask removes the file type bits from st_mode and leaves the permission bits to
        // compare with 0604.
        QCOMPARE(int(st.st_mode & 07777), 0604);
        // Nothing of the write is left beside the list.
        QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Playlist.m3u")});
    }

    // A folder of that name that belongs to someone else is not used, whatever its rights.
    void aPrivateFolderOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        const QString mine = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/Vellomar");
        QDir(mine).removeRecursively();
        QVERIFY(QDir().mkdir(mine));
        // Rights of 0700 are what the program asks for, which leaves the foreign owner as the sole
        // reason to refuse the folder.
        QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::chown(QFile::encodeName(mine).constData(), 4242, 4242), 0);
        testsupport::DialogScript dialogs;
        {
            Grid g;
            g.w.fill();
            g.click(6);
            g.click(5, Qt::ControlModifier);
            QTest::keyClick(&g.w.grid, Qt::Key_Return);
            QVERIFY(g.opener->opened.isEmpty());
        }
        // The superuser could have written here despite owner and rights, so an empty folder shows
        // that ownership was checked and not merely that a write failed.
        QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked.at(0).message.title, QStringLiteral("Temporärer Ordner nicht nutzbar"));
        QVERIFY(QDir(mine).removeRecursively());
    }

    // The private temporary folder is closed to others before use; when it cannot be had
    // (a link planted in its place), the user is told and nothing is written anywhere.
    void playlistOnlyInAPrivateTemporaryFolder()
    {
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        const QString mine = runtime + QStringLiteral("/Vellomar");
        QDir(mine).removeRecursively();
        QVERIFY(QDir().mkdir(mine));
        // Starts the folder at 0755, open to group and others for reading and entering. It belongs
        // to the user, so it is expected to be narrowed and then used, not refused.
        QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        testsupport::DialogScript dialogs;
        {
            Grid g;
            g.w.fill();
            g.click(6);
            g.click(5, Qt::ControlModifier);
            QTest::keyClick(&g.w.grid, Qt::Key_Return);
            QCOMPARE(g.opener->opened, QStringList{mine + QStringLiteral("/Playlist.m3u")});
            // Qt's permission flags use one hex digit per class: 0x0070 covers the group and
            // 0x0007 the others. Masking with 0x0077 must therefore leave nothing.
            QCOMPARE(QFileInfo(mine).permissions() & 0x0077, QFileDevice::Permissions());
        }
        QCOMPARE(dialogs->asked.size(), 0);

        QTemporaryDir shared;
        QVERIFY(QDir(mine).removeRecursively());
        // Now a link stands where the folder was. It leads to a usable directory, so a program
        // that followed it would succeed in writing there.
        QVERIFY(QFile::link(shared.path(), mine));
        const QString cwd = QDir::currentPath();
        // Making the link's target the current directory as well means that a fallback to a
        // relative path would also leave its file in the listing checked below.
        QDir::setCurrent(shared.path());
        {
            Grid g;
            g.w.fill();
            g.click(6);
            g.click(5, Qt::ControlModifier);
            QTest::keyClick(&g.w.grid, Qt::Key_Return);
            QVERIFY(g.opener->opened.isEmpty());
        }
        // Restored before shared goes out of scope and deletes the directory.
        QDir::setCurrent(cwd);
        // Removes the link itself, not the directory it leads to.
        QFile::remove(mine);
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The first half asked nothing, so this one message comes from the attempt through the
        // link.
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        QCOMPARE(m.title, QStringLiteral("Temporärer Ordner nicht nutzbar"));
        QCOMPARE(m.text, QStringLiteral("Es steht kein sicherer Ordner für temporäre Dateien zur Verfügung:\r\n") + mine
                             + QStringLiteral("\r\nDer Ordner muss Ihnen gehören, darf keine Verknüpfung sein und nur "
                                              "für Sie zugänglich sein (Rechte 0700). Es wurde nichts geschrieben."));
    }

    // Two cases with different message texts: the folder exists but the file does not, and the
    // folder is missing too. The numbers are the resource ids of the expected texts.
    void vanishedFileIsReportedAndNotCounted_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("text");
        QTest::newRow("file gone") << "%1/gone.mp3" << 330;
        QTest::newRow("folder gone") << "/no/such/mount/gone.mp3" << 392;
    }
    void vanishedFileIsReportedAndNotCounted()
    {
        QFETCH(QString, path);
        QFETCH(int, text);
        QTemporaryDir dir;
        // Puts the temporary directory in place of %1. The second row has no placeholder, so its
        // path stays as written.
        path = path.arg(dir.path());
        Db().execute(QStringLiteral("Update Files set Path = ? where Path = '/music/2.mp3'"), {path});
        testsupport::DialogScript dialogs;
        Grid g;
        G().ExternalPlayer = true;
        g.w.fill();
        g.click(2);
        // Goes through the double-click route, where the Enter tests use the keyboard. The
        // vanished file must be noticed before the opener is called and before the hit is counted.
        QTest::mouseDClick(g.w.grid.viewport(), Qt::LeftButton, {}, g.cell(2));
        QCOMPARE(dialogs->countOf("message"), 1);
        QCOMPARE(dialogs->last("message")->message.text, GetResString(text));
        QCOMPARE(dialogs->last("message")->message.title, GetResString(329));
        QCOMPARE(g.opener->opened.size(), 0);
        QCOMPARE(hits(2), 0); // nothing played it
    }

    // ---- context menu ---------------------------------------------------------------------

    void rightClickKeepsSeveralRows()
    {
        Grid g;
        g.w.fill();
        g.click(1);
        g.click(3, Qt::ShiftModifier);
        // Row 5 lies outside the selection of 1 to 3, and still the three rows are kept. Details
        // is disabled while more than one row is selected.
        QTest::mouseClick(g.w.grid.viewport(), Qt::RightButton, {}, g.cell(5));
        QCOMPARE(g.selected(), rows({1, 2, 3}));
        QVERIFY(!g.details.isEnabled());
        // The click returns with the menu still open, so it is closed by hand before the widgets
        // go away.
        g.menu.hide();
    }

    // With one row selected, a right-click moves the selection to the row under the pointer, so
    // the menu acts on row 4 and not on row 1.
    void rightClickSelectsRowUnderPointer()
    {
        Grid g;
        g.w.fill();
        g.click(1);
        QTest::mouseClick(g.w.grid.viewport(), Qt::RightButton, {}, g.cell(4));
        QCOMPARE(g.selected(), rows({4}));
        QCOMPARE(G().ContextRow, 4);
        QVERIFY(g.details.isEnabled());
        // A double-click after a right press plays nothing.
        QVERIFY(g.gi->rightButtonDown());
        g.gi->grdMp3_DblClick();
        QCOMPARE(hits(4), 0);
        g.menu.hide();
    }

    // ---- wheel ------------------------------------------------------------------------------

    void wheelMovesOneRow()
    {
        // Adds enough rows to overflow the 400-pixel grid; without that there would be nothing to
        // scroll.
        for (int i = 7; i <= 200; ++i)
            addFile({.artist = QStringLiteral("Artist %1").arg(i, 3, 10, QLatin1Char('0')), .title = "t"});
        Grid g;
        g.w.fill();
        int msg = MsgHookProc::WM_MOUSEWHEEL;
        qintptr lParam = 0, ret = 0;
        // The high 16 bits of the message parameter carry the wheel delta as a signed number. -240
        // becomes 0xFF10 and, shifted, 0xFF100000, so the reader has to take the high word as
        // signed to see a downward turn.
        qintptr down = qintptr(quint32(quint16(qint16(-240))) << 16);
        qintptr up = qintptr(quint32(240) << 16);
        QCOMPARE(g.w.grid.TopRow(), 1);
        g.gi->Msg_Before(msg, up, lParam, ret);
        // Turning up at the first row leaves it there.
        QCOMPARE(g.w.grid.TopRow(), 1);
        g.gi->Msg_Before(msg, down, lParam, ret);
        // A delta of 240 is two notches of 120, yet the list moves by one row per message: from 1
        // to 2.
        QCOMPARE(g.w.grid.TopRow(), 2);
        g.gi->Msg_Before(msg, down, lParam, ret);
        g.gi->Msg_Before(msg, up, lParam, ret);
        // Down to row 3, then back up to 2.
        QCOMPARE(g.w.grid.TopRow(), 2);
        QCOMPARE(msg, MsgHookProc::WM_MOUSEWHEEL); // passed on unchanged
        // The grid itself does not scroll on the wheel; only the hook moves it.
        QWheelEvent wheel(QPointF(10, 10), g.w.grid.viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -240},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(g.w.grid.viewport(), &wheel);
        QCOMPARE(g.w.grid.TopRow(), 2);
    }

    // Selecting in a very long list must work on the existing rows. The rows are given to the grid
    // directly, without the database, and the two spies would catch a model that is reset or
    // refilled along the way.
    void hundredThousandRowsSelectWithoutRebuild()
    {
        Grid g;
        std::vector<FileListRow> many(100000);
        for (int i = 0; i < 100000; ++i) {
            many[std::size_t(i)].artist = QStringLiteral("A");
            many[std::size_t(i)].fileId = i + 1;
            many[std::size_t(i)].path = QStringLiteral("/m/%1.mp3").arg(i + 1);
        }
        g.w.grid.setFileRows(std::move(many));
        // Attached after the rows are set, so the load itself is not counted.
        QSignalSpy resets(g.w.grid.fileModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(g.w.grid.fileModel(), &QAbstractItemModel::rowsInserted);
        g.click(1);
        QTest::keyClick(&g.w.grid, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(g.w.grid.selectedRows().count(), 100000);
        // Positions in the selection count from 0 and grid rows from 1, so the last position,
        // 99999, holds row 100000.
        QCOMPARE(g.w.grid.selectedRows().item(99999), 100000);
        // The view has followed to the end. The exact top row depends on how many rows fit, hence
        // the loose bound.
        QVERIFY(g.w.grid.TopRow() > 99000);
        for (int i = 0; i < 50; ++i) {
            int msg = MsgHookProc::WM_MOUSEWHEEL;
            qintptr wp = qintptr(quint32(120) << 16), lp = 0, ret = 0;
            g.gi->Msg_Before(msg, wp, lp, ret);
            QCoreApplication::processEvents();
        }
        // Row 1 must be visible again, because click() aims at the cell's place in the viewport.
        g.w.grid.setTopRow(1);
        QCoreApplication::processEvents();
        g.click(1, Qt::ControlModifier);
        // Ctrl-click takes out just row 1 and leaves the other 99999 selected.
        QCOMPARE(g.w.grid.selectedRows().count(), 99999);
        QVERIFY(!g.w.grid.IsRowPainted(1));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 0);
    }

    // ---- filter controls --------------------------------------------------------------------

    void searchBoxesKeepOneChecked()
    {
        Filters f;
        f.chkTitle.click();
        QVERIFY(!f.chkTitle.isChecked());
        QCOMPARE(readSetting(Setting::SearchTitle), QStringLiteral("0"));
        // Interpret is now the last box still checked, so clicking it leaves it checked and the
        // stored value stays "1". Changing the boxes does not reload by itself.
        f.chkInterpret.click();
        QVERIFY(f.chkInterpret.isChecked());
        QCOMPARE(readSetting(Setting::SearchInterpret), QStringLiteral("1"));
        QCOMPARE(f.reloads, 0);
    }

    // Typing alone leaves the list as it is. Enter in the search field, on a check box or in a
    // combo box, and a click on the button, each cause one reload.
    void enterReloadsTypingDoesNot()
    {
        Filters f;
        QTest::keyClicks(&f.search, QStringLiteral("abc"));
        QCOMPARE(f.reloads, 0);
        QTest::keyClick(&f.search, Qt::Key_Return);
        QCOMPARE(f.reloads, 1);
        QTest::keyClick(&f.chkTitle, Qt::Key_Return);
        QCOMPARE(f.reloads, 2);
        QTest::keyClick(&f.genre, Qt::Key_Return);
        QCOMPARE(f.reloads, 3);
        f.go.click();
        QCOMPARE(f.reloads, 4);
    }

    // While an arrow key is down, stepping through the entries changes the choice without
    // reloading for each entry passed.
    void arrowKeysHoldTheReload()
    {
        addFile({.artist = "x", .title = "y", .genre = 17});
        addFile({.artist = "x", .title = "z", .genre = 80});
        Filters f;
        f.controls.FillGenreCombo();
        QCOMPARE(f.reloads, 1); // entry 0 selected by the fill
        QTest::keyPress(&f.genre, Qt::Key_Down);
        QTest::keyPress(&f.genre, Qt::Key_Down);
        QCOMPARE(f.genre.currentIndex(), 2);
        QCOMPARE(f.reloads, 1);
        // Releasing the key lifts the hold but does not reload: the count goes from 1 to 2 only
        // with the Enter that follows.
        QTest::keyRelease(&f.genre, Qt::Key_Down);
        QVERIFY(!G().SuppressReload);
        QTest::keyClick(&f.genre, Qt::Key_Return);
        QCOMPARE(f.reloads, 2);
        f.genre.setCurrentIndex(1); // a mouse pick
        QCOMPARE(f.reloads, 3);
        // The flag is global and holds back any index change, not just those made with the arrow
        // keys.
        G().SuppressReload = true;
        f.genre.setCurrentIndex(2);
        QCOMPARE(f.reloads, 3);
    }

    void listsOfferUsedValuesInOrder()
    {
        addFile({.artist = "x", .title = "a", .album = "Zebra", .genre = 17});
        addFile({.artist = "x", .title = "b", .album = "Kein Album...", .genre = 255});
        addFile({.artist = "x", .title = "c", .album = "No album...", .genre = 0});
        addFile({.artist = "x", .title = "d", .album = "Ärger", .drive = "/mnt"});
        // An album that no file refers to must not be offered.
        Db().execute(QStringLiteral("Insert into Albums (Name, NameKey) values ('Unused', 'unused')"));
        Filters f;
        f.controls.FillAlbumCombo();
        f.controls.FillGenreCombo();
        f.controls.FillDriveCombo();
        QStringList albums;
        for (int i = 0; i < f.album.count(); ++i)
            albums << f.album.itemText(i);
        // The entry for everything comes first, then the two placeholder names, then the real
        // albums. "Ärger" sorts among the A names; by plain character code it would come after
        // "Zebra".
        QCOMPARE(albums, (QStringList{"Alle Alben...", "No album...", "Kein Album...", "Album", "Ärger", "Zebra"}));
        QStringList genres;
        for (int i = 0; i < f.genre.count(); ++i)
            genres << f.genre.itemText(i);
        QCOMPARE(genres, (QStringList{"Alle Genres...", "Kein Genre...", "Blues", "Rock"}));
        // The genre number travels as item data, here 255 for the entry without a genre, so the
        // filter need not rely on the translated text.
        QCOMPARE(f.genre.itemData(1).toInt(), 255);
        QCOMPARE(f.drive.count(), 3);
        // Each of the three fills selects its first entry and so causes one reload.
        QCOMPARE(f.reloads, 3);
    }

    void letterClickSetsFilterAndReloadsEachTime()
    {
        Filters f;
        QTest::mouseClick(f.letters.label(2), Qt::LeftButton);
        QCOMPARE(G().LetterFilter, QStringLiteral("B"));
        // Bold marks the active letter, so it has to move from label 0 to label 2.
        QVERIFY(f.letters.isBold(2));
        QVERIFY(!f.letters.isBold(0));
        QTest::mouseClick(f.letters.label(2), Qt::LeftButton);
        // The second click on the same letter changes nothing in the filter and still reloads.
        QCOMPARE(f.reloads, 2);
        // Label 2 is B, which puts Z at 26; label 27 follows it and collects the remaining names.
        QTest::mouseClick(f.letters.label(27), Qt::LeftButton);
        QCOMPARE(G().LetterFilter, QStringLiteral("other"));
    }

    // Without a runtime folder (none in the session, and the one Qt tries below the temporary
    // folder unusable), the message names the folder that was tried.
    void noRuntimeFolderNamesTheFolderTried()
    {
        // Kept so that the environment can be restored for the rest of the process.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        // Where Qt makes the runtime folder when the session has none: blocked by a file.
        const QString tried = QDir::tempPath() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        QFile blocker(tried);
        // The blocker is created only if the name is free, so a runtime folder already there is
        // neither opened nor deleted later.
        const bool madeBlocker = !QFileInfo::exists(tried) && blocker.open(QIODevice::WriteOnly);
        blocker.close();
        testsupport::DialogScript dialogs;
        {
            Grid g;
            g.w.fill();
            g.click(6);
            g.click(5, Qt::ControlModifier); // two files: played through a playlist
            QTest::keyClick(&g.w.grid, Qt::Key_Return);
            QVERIFY(g.opener->opened.isEmpty());
        }
        // Restored before the checks that follow, because a failing QVERIFY leaves the function at
        // once.
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (madeBlocker)
            QFile::remove(tried);
        QVERIFY(madeBlocker);
        QCOMPARE(dialogs->asked.size(), 1);
        const QStringList lines = dialogs->asked.at(0).message.text.split(QStringLiteral("\r\n"));
        // Guards the at(1) below and prints the whole message if it has another shape. The three
        // lines are the introduction, the folder and the requirements.
        QVERIFY2(lines.size() == 3, qPrintable(dialogs->asked.at(0).message.text));
        QCOMPARE(lines.at(1), tried + QStringLiteral("/Vellomar"));
    }

private:
    // Reads the hit count back from the database by name. The " - " in the pattern ends the
    // number, so 1 matches "Artist 1 - Title 6" but not a name starting with "Artist 10".
    static int hits(int fileNumber)
    {
        return Db().query(QStringLiteral("Select Hits from Files where Name like ?"),
                          {QStringLiteral("Artist %1 - %").arg(fileNumber)})
            .value(0, 0)
            .toInt();
    }

    // The filter row without a grid; reloads are merely counted. The widgets and the counter are
    // declared before controls, which receives their addresses and so must be built last and
    // destroyed first.
    struct Filters {
        QLineEdit search;
        QPushButton go;
        QCheckBox chkInterpret, chkTitle;
        QComboBox drive, genre, album;
        LetterBar letters;
        int reloads = 0;
        FilterControls controls;
        Filters()
            : controls({&search, &go, &chkInterpret, &chkTitle, &drive, &genre, &album, &letters}, [this] { ++reloads; })
        {
            chkInterpret.setChecked(true);
            chkTitle.setChecked(true);
            // The flag is global and arrowKeysHoldTheReload() ends with it set, so each new filter
            // row starts by clearing it.
            G().SuppressReload = false;
            letters.show();
        }
    };
};

// The test class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be
// included below; without it the class's meta-object would be missing at link time.
VELLOMAR_TEST_MAIN(FileListInteractionTest)
#include "tst_filelist_interaction.moc"
