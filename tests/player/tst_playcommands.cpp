// The main window's play commands, playlists and random play, driven as a user does, with the
// desktop's program recorded and the media backend faked.
#include "PlayerFixture.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QRadioButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "details/frmDetails.h"
#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "platform/SettingsStore.h"
#include "core/M3u.h"
#include "player/frmChart.h"
#include "player/frmRandomPlay.h"
#include "support/MainWindowControls.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::statusBarOf;
using testsupport::toolBarOf;
using testsupport::treeOf;

using namespace playertest;

namespace {

// Splits on CRLF alone, so a file written with bare LF comes back as one long line and fails the
// comparison. "#EXTM3U\r\n" gives {"#EXTM3U", ""} and, without the empty tail, one line.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    // A marker instead of an empty list, so that a playlist that was not written can't be taken
    // for an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    // The CRLF that ends the last line leaves an empty piece after it. One such piece is dropped;
    // further blank lines stay and show up in a comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The path lines of a playlist.
QStringList pathsOf(const QString& path)
{
    // The header and the #EXTINF lines both start with '#', so one test drops both. The marker of
    // a missing file does not and comes through as a path.
    QStringList out;
    for (const QString& line : linesOf(path))
        if (!line.startsWith(QLatin1Char('#')))
            out << line;
    return out;
}

// Gives the first cell of the first row, so the statement should yield one value, such as a sum or
// a column of one file.
qint64 scalar(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toLongLong();
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every run has a
// new store, three songs and a new main window. The tests set options in G() or the settings,
// queue answers in the script, trigger a command and then compare what the opener recorded, what
// the player window holds, what the fake media plays and what the Hits column says. The raw
// pointers below look into objects owned elsewhere and are valid between init and cleanup.
class PlayCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> music;
    // Has to be in place before a player window is made, and outlive it; playing() asks it for the
    // latest player.
    std::unique_ptr<testsupport::FakeMediaGuard> media;
    std::unique_ptr<testsupport::DialogScript> dialogs;
    // Points into dialogs and is renewed by init. Answers are queued here before a command runs,
    // and the dialogs shown are read back afterwards.
    testsupport::ScriptedDialogs* script = nullptr;
    // Not owned: the recorder was moved into the platform layer, and this pointer is good until
    // cleanup installs the previous opener again.
    testsupport::RecordingOpener* opener = nullptr;
    std::unique_ptr<platform::Opener> previousOpener;
    std::unique_ptr<frmMain> w;
    // For looking up a file by id. A grid row has an order of its own, so tests that click rows
    // use gridPath instead.
    QStringList paths; // by File_id - 1

    // Rows count from 1 here, as in rowPath and rowName, while the model counts from 0: row 3 is
    // model row 2. The point is in viewport coordinates, as the mouse events need.
    QPoint cell(int row) const { return gridOf(*w)->visualRect(gridOf(*w)->fileModel()->index(row - 1, 0)).center(); }
    qint64 hits(const QString& path) const { return scalar(QStringLiteral("Select Hits from Files where Path = ?"), {path}); }
    // Together with hits() this catches a play counted for the wrong file: the sum covers files
    // that were not selected. coalesce gives 0 when the table is empty.
    qint64 allHits() const { return scalar(QStringLiteral("Select coalesce(sum(Hits), 0) from Files")); }
    QString gridPath(int row) const { return gridOf(*w)->rowPath(row); }
    // The line expected above a row's path. The last four characters cut from the name are an
    // extension such as ".mp3"; a longer extension would need another count. The length of 245
    // seconds is the same for all songs, since addSong sets none.
    QString extinf(int row) const
    {
        const QString name = gridOf(*w)->rowName(row);
        return QStringLiteral("#EXTINF:245,") + name.left(name.size() - 4);
    }
    // The tests expect this panel to be empty once a command has returned, also after one that
    // failed.
    QString panelText() const { return statusBarOf(*w)->panelText(QStringLiteral("Scanning")); }

    // Adds the path and the database row together, which keeps paths in step with the ids: in a
    // fresh store the first song has id 1 and stands at paths[0]. The file is touched too, because
    // the player's list takes only files that exist.
    qint64 addSong(const QString& title)
    {
        fixture::File f;
        f.artist = QStringLiteral("Band");
        f.title = title;
        f.path = music->filePath(title + QStringLiteral(".mp3"));
        touch(f.path);
        paths << f.path;
        return fixture::addFile(f);
    }
    // The rows are clicked in the order given, and the commands keep that order: {3, 1} is
    // expected as row 3's file, then row 1's. The list must not be empty.
    void selectRows(const QList<int>& rows)
    {
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(rows.first()));
        // The plain click on the first row starts a new selection; Ctrl adds to it. Without the
        // modifier the last row alone would remain selected.
        for (int i = 1; i < rows.size(); ++i)
            QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(rows[i]));
        QCOMPARE(gridOf(*w)->selectedRows().count(), int(rows.size()));
    }
    // A right-click on the node (its menu shows the items of its kind), then the item.
    void treeMenu(QTreeWidgetItem* item, QAction* command)
    {
        QVERIFY(item);
        // The item's rectangle is relative to the viewport, so a node scrolled out of view would
        // be missed by the click.
        treeOf(*w)->scrollToItem(item);
        QTest::mouseClick(treeOf(*w)->viewport(), Qt::RightButton, {}, treeOf(*w)->visualItemRect(item).center());
        QTRY_VERIFY(control<QMenu>(*w, "mnuTree")->isVisible());
        // Checked while the menu is open, since the right-click decides which items are shown for
        // this node.
        QVERIFY2(command->isVisible() && command->isEnabled(), qPrintable(command->objectName()));
        // Hidden before the command runs, so that no popup is still open when the command shows a
        // window or a dialog.
        control<QMenu>(*w, "mnuTree")->hide();
        command->trigger();
    }
    // Takes the node's key, for a category "CAT_" and its name. The tree must have been loaded
    // since the category was added, or the node is not found.
    void treeMenu(const QString& key, QAction* command) { treeMenu(treeOf(*w)->node(key), command); }
    // The file that plays now in the player window, empty when none was started.
    QString playing() const
    {
        // existing() is asked rather than show(), so that looking does not bring up a player
        // window that the test expects to be absent.
        frmPlayer* p = w->playerWindow().existing();
        // A file that was opened but is not playing counts as none, which is how a filled but
        // unstarted player is told from a started one.
        if (!p || !media->latest() || !media->latest()->isPlaying() || media->latest()->opened().isEmpty())
            return {};
        return media->latest()->opened().last();
    }
    // The order of the ids becomes the order of the entries. The result is dereferenced unchecked,
    // so the name must be one the store accepts. LoadTree has to follow before the tree shows the
    // category.
    qint64 addCategory(const QString& name, const std::vector<qint64>& fileIds)
    {
        CategoryStore store(Db());
        const qint64 id = *store.addCategory(name);
        store.appendEntries(id, fileIds);
        return id;
    }

private Q_SLOTS:
    // The order matters: store and language first, then the fakes, then the songs, and the window
    // last, so that it finds all of them when it is built and filled.
    void init()
    {
        fixture::freshStore(QStringLiteral("playcommands"));
        writeSetting(Setting::Language, QStringLiteral("GER"));
        // The tests compare German message texts, so both the stored setting and the value already
        // held in memory are set.
        G().Language = QStringLiteral("GER");
        music = std::make_unique<QTemporaryDir>();
        media = std::make_unique<testsupport::FakeMediaGuard>();
        dialogs = std::make_unique<testsupport::DialogScript>();
        script = &**dialogs;
        auto recorder = std::make_unique<testsupport::RecordingOpener>();
        // The raw pointer is taken before the move; afterwards recorder is empty.
        opener = recorder.get();
        previousOpener = platform::setOpener(std::move(recorder));
        paths.clear();
        // These get the ids 1, 2 and 3 in this order, which the category tests rely on: {3, 1}
        // means "Drei", then "Eins".
        for (const char* title : {"Eins", "Zwei", "Drei"})
            addSong(QString::fromLatin1(title));
        w = std::make_unique<testsupport::OwnedMainWindow>();
        w->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        // Three songs and the header row, which Rows() counts as well.
        QCOMPARE(gridOf(*w)->Rows(), 4);
    }

    // Takes things down in the reverse order of init. The window goes first because it may still
    // use the opener, the dialogs and the media while it closes.
    void cleanup()
    {
        w.reset();
        // Ends the life of the recorder, so opener must not be used from here until init sets it
        // again.
        platform::setOpener(std::move(previousOpener));
        dialogs.reset();
        media.reset();
        // Removes the folder with the songs, after the window and the player that may refer to
        // them are gone.
        music.reset();
        // The tests change options such as ExternalPlayer and AddToPlaylist and do not set them
        // back themselves.
        resetGlobals();
    }

    void everyCommandIsThere()
    {
        // Without a selected row mnuPlaylist is disabled, so the check below needs one.
        selectRows({1});
        for (QAction* a :
             {menuItem(*w, "mnuPlaySelectedItems"), menuItem(*w, "mnuKontextPlay"), menuItem(*w, "mnuPlaylist"),
              menuItem(*w, "mnuKontextPlaylist"), menuItem(*w, "mnuRandomPlay"), menuItem(*w, "mnuKontextRandom"),
              menuItem(*w, "mnuRandom"), toolBarOf(*w)->button("plist")})
            QVERIFY2(w->isBuilt(a) && a->isEnabled(), qPrintable(a->objectName()));
        for (QToolButton* b : {control<QToolButton>(*w, "cmdPlay"), control<QToolButton>(*w, "cmdRandomize")})
            QVERIFY2(w->isBuilt(b) && b->isEnabled(), qPrintable(b->objectName()));
        // The tree's menu offers its play items for a category also after the list was filled anew.
        addCategory(QStringLiteral("Rock"), {1});
        w->LoadTree();
        // Filling the list drops its selection. The tree's items must stay usable even so, since
        // they depend on the node and not on the grid.
        w->LoadDatabase(QString());
        QTreeWidgetItem* rock = treeOf(*w)->node(QStringLiteral("CAT_Rock"));
        treeOf(*w)->scrollToItem(rock);
        // Clicked here rather than through treeMenu, which would trigger a command; three items
        // are to be looked at in one open menu.
        QTest::mouseClick(treeOf(*w)->viewport(), Qt::RightButton, {}, treeOf(*w)->visualItemRect(rock).center());
        QTRY_VERIFY(control<QMenu>(*w, "mnuTree")->isVisible());
        for (QAction* a : {menuItem(*w, "mnuPlay"), menuItem(*w, "mnuTreeRandom"), menuItem(*w, "mnuCreatePlaylist")})
            QVERIFY2(a->isVisible() && a->isEnabled(), qPrintable(a->objectName()));
        control<QMenu>(*w, "mnuTree")->hide();
    }

    // Each row crosses one of the three ways to play the selection with the options and gives the
    // whole outcome. The differences to keep: "extras" counts a play for each file, "picture" does
    // not, and "context" counts only when a single file goes to the desktop by itself.
    void selectionCommands_data()
    {
        QTest::addColumn<QString>("command"); // picture, extras, context
        QTest::addColumn<bool>("external");
        QTest::addColumn<bool>("add");
        QTest::addColumn<int>("selected");     // rows 3, 1 (two) or row 3 (one)
        QTest::addColumn<QString>("handedOver"); // "", "playlist", "file"
        QTest::addColumn<int>("hitsEach");     // of every selected file
        QTest::addColumn<int>("playerRows");   // -1: no player window
        QTest::addColumn<int>("startedEntry"); // 0: nothing started

        // With adding on, the player already holds row 2's file (not started).
        QTest::newRow("picture, player") << "picture" << false << false << 2 << "" << 0 << 2 << 1;
        // The two files are put behind the one already held, giving 3 entries, and play starts at
        // entry 1, which is row 2's file and not a newly added one.
        QTest::newRow("picture, player, add") << "picture" << false << true << 2 << "" << 0 << 3 << 1;
        QTest::newRow("picture, one row, player") << "picture" << false << false << 1 << "" << 0 << 1 << 1;
        QTest::newRow("picture, external") << "picture" << true << false << 2 << "playlist" << 0 << -1 << 0;
        QTest::newRow("extras, player") << "extras" << false << false << 2 << "" << 1 << 2 << 1;
        QTest::newRow("extras, player, add") << "extras" << false << true << 2 << "" << 1 << 3 << 1;
        QTest::newRow("extras, external") << "extras" << true << false << 2 << "playlist" << 1 << -1 << 0;
        // Even one row is handed over as a playlist here, and adding has no effect with the
        // external player.
        QTest::newRow("extras, external, one row") << "extras" << true << true << 1 << "playlist" << 1 << -1 << 0;
        QTest::newRow("context, player") << "context" << false << false << 2 << "" << 0 << 2 << 1;
        // Unlike the picture and extras commands, this one leaves a player that is not playing as
        // it is: 3 entries, none started.
        QTest::newRow("context, player, add") << "context" << false << true << 2 << "" << 0 << 3 << 0;
        QTest::newRow("context, external") << "context" << true << false << 2 << "playlist" << 0 << -1 << 0;
        // The one case where the song itself, not a playlist, reaches the desktop, and the one
        // case where this command counts a play.
        QTest::newRow("context, external, one row") << "context" << true << false << 1 << "file" << 1 << -1 << 0;
    }

    // Runs once for each data row. After the command it checks the desktop's side first, then the
    // counts, then the player window, and compares them with values worked out from the rows
    // clicked.
    void selectionCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, external);
        QFETCH(bool, add);
        QFETCH(int, selected);
        QFETCH(QString, handedOver);
        QFETCH(int, hitsEach);
        QFETCH(int, playerRows);
        QFETCH(int, startedEntry);

        const QList<int> rows = selected == 2 ? QList<int>{3, 1} : QList<int>{3};
        // Set after init has built the window, so the command has to read both options when it
        // runs.
        G().ExternalPlayer = external;
        G().AddToPlaylist = add;
        if (add && !external) {
            frmPlayer& p = w->playerWindow().show();
            p.AddPlaylist(gridPath(2));
            // Entries count from 1, so 0 means that none has been started; adding alone does not
            // start one.
            QCOMPARE(p.CurrentIndex, 0);
        }
        selectRows(rows);
        if (command == QLatin1String("picture")) {
            QVERIFY(control<QToolButton>(*w, "cmdPlay")->isEnabled());
            QTest::mouseClick(control<QToolButton>(*w, "cmdPlay"), Qt::LeftButton);
        } else {
            QAction* a = command == QLatin1String("extras") ? menuItem(*w, "mnuPlaySelectedItems")
                                                            : menuItem(*w, "mnuKontextPlay");
            QVERIFY(a->isEnabled());
            a->trigger();
        }

        QStringList expectedOpened;
        // The same temporary file is named for all three commands. It is compared only when a
        // playlist is expected.
        const QString list = m3u::temporaryPlaylist(QStringLiteral("Playlist"));
        if (handedOver == QLatin1String("playlist")) {
            expectedOpened << list;
            // A header and two lines for each row: two selected rows make five lines.
            QStringList expected{QStringLiteral("#EXTM3U")};
            for (int row : rows)
                expected << extinf(row) << gridPath(row);
            QCOMPARE(linesOf(list), expected);
        } else if (handedOver == QLatin1String("file")) {
            expectedOpened << gridPath(rows.first());
        }
        // Also covers the player cases, where the expected list is empty and nothing may have
        // reached the desktop.
        QCOMPARE(opener->opened, expectedOpened);
        for (int row : rows)
            QCOMPARE(hits(gridPath(row)), qint64(hitsEach));
        // Two files at one hit each must sum to 2; a higher sum would mean that a file outside the
        // selection was counted.
        QCOMPARE(allHits(), qint64(hitsEach * rows.size()));
        QCOMPARE(script->asked.size(), 0);

        frmPlayer* p = w->playerWindow().existing();
        if (playerRows < 0) {
            // Either is accepted with the external player: a window that was not made, or one that
            // is not shown.
            QVERIFY(!p || !p->isVisible());
            return;
        }
        QVERIFY(p && p->isVisible());
        QStringList expectedList;
        // The file held before comes first, so startedEntry 1 points to it in the adding cases and
        // to the first clicked row in the others.
        if (add)
            expectedList << gridPath(2);
        for (int row : rows)
            expectedList << gridPath(row);
        QCOMPARE(p->colFiles(), expectedList);
        QCOMPARE(p->colFiles().size(), playerRows);
        if (startedEntry) {
            QCOMPARE(p->CurrentIndex, startedEntry);
            // startedEntry counts from 1, the list from 0.
            QCOMPARE(playing(), expectedList.at(startedEntry - 1));
        } else {
            QCOMPARE(p->CurrentIndex, 0);
            QVERIFY(playing().isEmpty());
        }
    }

    void theDesktopCannotOpenThePlaylist()
    {
        G().ExternalPlayer = true;
        // The recorder now reports a failure for what it is given, as a desktop without a program
        // for the file would.
        opener->answer = false;
        selectRows({1, 2});
        menuItem(*w, "mnuPlaySelectedItems")->trigger();
        // Handed over and counted; the user learns that nothing opened it.
        QCOMPARE(script->countOf(QStringLiteral("message")), 1);
        QCOMPARE(script->last("message")->message.text,
                 QStringLiteral("Für diese Datei ist kein Programm zum Öffnen eingerichtet!"));
        // Two rows, one hit each: the count does not depend on whether the desktop could open the
        // list.
        QCOMPARE(allHits(), 2);
    }

    void aPlaylistSavedUnderAName()
    {
        // The name has no extension on purpose of the check: the file is looked up under exactly
        // this name, so none may be appended.
        const QString target = QDir::homePath() + QStringLiteral("/Meine Liste");
        selectRows({2, 3});
        // No: written, asked, nothing opened.
        script->textAnswers.push_back(target);
        script->messageAnswers.push_back(platform::MsgResult::No);
        menuItem(*w, "mnuPlaylist")->trigger();
        QCOMPARE(linesOf(target),
                 QStringList({QStringLiteral("#EXTM3U"), extinf(2), gridPath(2), extinf(3), gridPath(3)}));
        const auto* asked = script->last("save");
        QVERIFY(asked);
        const auto* question = script->last("message");
        QVERIFY(question);
        QCOMPARE(question->message.text,
                 QStringLiteral("Die Datei wurde erfolgreich erstellt! Möchten Sie sie jetzt öffnen?"));
        QCOMPARE(question->message.title, QStringLiteral("Datei erstellt"));
        QCOMPARE(question->message.icon, platform::MsgIcon::Information);
        QVERIFY(opener->opened.isEmpty());
        // After "No" the player window is not even made.
        QVERIFY(!w->playerWindow().existing());
        QCOMPARE(panelText(), QString());

        // Yes with the external player: the file goes to the desktop.
        G().ExternalPlayer = true;
        script->textAnswers.push_back(target);
        script->messageAnswers.push_back(platform::MsgResult::Yes);
        toolBarOf(*w)->button("plist")->trigger();
        // The list holds this one path, so the earlier "No" did not hand anything over.
        QCOMPARE(opener->opened, QStringList{target});

        // Yes with the player: only the files that exist reach its list, the first plays.
        G().ExternalPlayer = false;
        // Only the file on disk goes; its database row and grid row stay, so gridPath(2) still
        // works and the row is still selected.
        QFile::remove(gridPath(2));
        script->textAnswers.push_back(target);
        script->messageAnswers.push_back(platform::MsgResult::Yes);
        menuItem(*w, "mnuKontextPlaylist")->trigger();
        QCOMPARE(w->playerWindow().existing()->colFiles(), QStringList{gridPath(3)});
        QCOMPARE(playing(), gridPath(3));
        // Playing a saved playlist counts nothing, neither through the desktop nor in the player,
        // though a file was started.
        QCOMPARE(allHits(), 0);

        // Cancelled: nothing written, nothing said.
        QFile::remove(target);
        const int messages = script->countOf(QStringLiteral("message"));
        // An empty optional stands for a cancelled save dialog, unlike an empty text.
        script->textAnswers.push_back(std::nullopt);
        menuItem(*w, "mnuPlaylist")->trigger();
        QVERIFY(!QFile::exists(target));
        QCOMPARE(script->countOf(QStringLiteral("message")), messages);

        // A name that cannot be written: said, nothing else.
        script->textAnswers.push_back(QDir::homePath() + QStringLiteral("/no such folder/list.m3u"));
        menuItem(*w, "mnuPlaylist")->trigger();
        QCOMPARE(script->last("message")->message.text, QStringLiteral("Die Datei konnte nicht geöffnet werden!"));
        QCOMPARE(script->last("message")->message.title, QStringLiteral("Abspielen nicht möglich!"));
        QCOMPARE(panelText(), QString());
    }

    void theContextPlaylistWithoutSelection()
    {
        // A fill forgets the selection; the context menu's command writes the header alone and asks.
        w->LoadDatabase(QString());
        QCOMPARE(gridOf(*w)->selectedRows().count(), 0);
        QVERIFY(!menuItem(*w, "mnuPlaylist")->isEnabled());
        const QString target = QDir::homePath() + QStringLiteral("/leer.m3u");
        script->textAnswers.push_back(target);
        script->messageAnswers.push_back(platform::MsgResult::No);
        // QAction::trigger does nothing on a disabled action, so the file written also shows that
        // this command stays enabled where mnuPlaylist is not.
        menuItem(*w, "mnuKontextPlaylist")->trigger();
        QCOMPARE(linesOf(target), QStringList{QStringLiteral("#EXTM3U")});
        QCOMPARE(script->countOf(QStringLiteral("message")), 1);
    }

    void aCategoryFromTheTree()
    {
        // Not in id order, so the lists below show that the entries keep their position in the
        // category.
        addCategory(QStringLiteral("Rock"), {3, 1});
        addCategory(QStringLiteral("Leer"), {});
        w->LoadTree();

        // External: "Rock.m3u" in the temporary folder, in position order, handed over unasked.
        G().ExternalPlayer = true;
        treeMenu(QStringLiteral("CAT_Rock"), menuItem(*w, "mnuPlay"));
        // The temporary playlist takes the category's name, where the selection uses "Playlist"
        // and random play "Random".
        const QString list = m3u::temporaryPlaylist(QStringLiteral("Rock"));
        QCOMPARE(opener->opened, QStringList{list});
        QCOMPARE(linesOf(list), QStringList({QStringLiteral("#EXTM3U"), QStringLiteral("#EXTINF:245,Band - Drei"),
                                             paths[2], QStringLiteral("#EXTINF:245,Band - Eins"), paths[0]}));
        QCOMPARE(script->asked.size(), 0);

        // An empty category: said, nothing handed over.
        treeMenu(QStringLiteral("CAT_Leer"), menuItem(*w, "mnuPlay"));
        QCOMPARE(script->last("message")->message.text, QStringLiteral("Die Datei konnte nicht geöffnet werden!"));
        // Still the one playlist handed over for "Rock".
        QCOMPARE(opener->opened.size(), 1);

        // The player window: the entries in their order, the first plays.
        G().ExternalPlayer = false;
        treeMenu(QStringLiteral("CAT_Rock"), menuItem(*w, "mnuPlay"));
        QCOMPARE(w->playerWindow().existing()->colFiles(), QStringList({paths[2], paths[0]}));
        QCOMPARE(playing(), paths[2]);
        QCOMPARE(allHits(), 0); // a category played as a whole counts nothing

        // An entry through the menu plays as its double-click does, and counts.
        QTreeWidgetItem* rock = treeOf(*w)->node(QStringLiteral("CAT_Rock"));
        rock->setExpanded(true);
        // The entries may be filled in after the node opens, so the count is waited for before
        // child(1) is used.
        QTRY_COMPARE(rock->childCount(), 2);
        // The second entry is file 1, hence paths[0]. It replaces the two entries in the player
        // rather than joining them.
        treeMenu(rock->child(1), menuItem(*w, "mnuPlay"));
        QCOMPARE(w->playerWindow().existing()->colFiles(), QStringList{paths[0]});
        QCOMPARE(playing(), paths[0]);
        QCOMPARE(hits(paths[0]), 1);

        // Saved under a name: written, nothing opened, no question.
        const QString target = QDir::homePath() + QStringLiteral("/rock.m3u");
        script->textAnswers.push_back(target);
        const int messages = script->countOf(QStringLiteral("message"));
        treeMenu(QStringLiteral("CAT_Rock"), menuItem(*w, "mnuCreatePlaylist"));
        QCOMPARE(pathsOf(target), QStringList({paths[2], paths[0]}));
        // Here the tree's command differs from mnuPlaylist, which asks after writing whether to
        // open the file.
        QCOMPARE(script->countOf(QStringLiteral("message")), messages);
        QCOMPARE(opener->opened.size(), 1);

        // An entry whose file row is gone: the category is not written.
        Db().execute(QStringLiteral("Delete from Files where File_id = 1"));
        QFile::remove(target);
        script->textAnswers.push_back(target);
        treeMenu(QStringLiteral("CAT_Rock"), menuItem(*w, "mnuCreatePlaylist"));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(script->last("message")->message.text, QStringLiteral("Die Datei konnte nicht geöffnet werden!"));
    }

    // The steps build on each other: the options set in one stay in force for the next, and the
    // external runs write the same "Random.m3u" again.
    void randomPlayOverSparseIds()
    {
        // Ids 3, 4, 9, 12 and 13 are left of thirteen.
        for (int i = 4; i <= 13; ++i)
            addSong(QStringLiteral("Song %1").arg(i));
        Db().execute(QStringLiteral("Delete from Files where File_id not in (3, 4, 9, 12, 13)"));
        // An id's path stands one place lower: id 9 is paths[8].
        const QStringList left = {paths[2], paths[3], paths[8], paths[11], paths[12]};
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("FileCount"));
        writeSetting(Setting::FileCountRandomPlay, QStringLiteral("4"));
        // A fixed seed makes the draws the same from run to run. The checks hold for other draws
        // as well.
        SeedRandom(42);

        // Four draws of existing files (repeats allowed) into the player window; the first plays.
        QTest::mouseClick(control<QToolButton>(*w, "cmdRandomize"), Qt::LeftButton);
        frmPlayer* p = w->playerWindow().existing();
        QVERIFY(p && p->isVisible());
        QCOMPARE(p->colFiles().size(), 4);
        for (const QString& path : p->colFiles())
            QVERIFY2(left.contains(path), qPrintable(path));
        QCOMPARE(playing(), p->colFiles().first());
        QCOMPARE(G().RandomFileCount, 4);
        QCOMPARE(panelText(), QString());

        // External: exactly four entries in "Random.m3u", handed over.
        G().ExternalPlayer = true;
        menuItem(*w, "mnuRandomPlay")->trigger();
        const QString list = m3u::temporaryPlaylist(QStringLiteral("Random"));
        QCOMPARE(opener->opened, QStringList{list});
        const QStringList drawn = pathsOf(list);
        QCOMPARE(drawn.size(), 4);
        for (const QString& path : drawn)
            QVERIFY2(left.contains(path), qPrintable(path));
        // The header and two lines for each of the four entries: 1 + 4 * 2 = 9.
        QCOMPARE(linesOf(list).size(), 9);

        // More asked than there are: each file once, in both ways.
        QStringList expected = left;
        // The order is random, so both sides are sorted before they are compared.
        expected.sort();
        writeSetting(Setting::FileCountRandomPlay, QStringLiteral("40000"));
        menuItem(*w, "mnuKontextRandom")->trigger();
        QStringList all = pathsOf(list);
        all.sort();
        QCOMPARE(all, expected);
        G().ExternalPlayer = false;
        menuItem(*w, "mnuKontextRandom")->trigger();
        all = w->playerWindow().existing()->colFiles();
        all.sort();
        QCOMPARE(all, expected);

        // "AllFiles": as many draws as files.
        G().ExternalPlayer = true;
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("AllFiles"));
        menuItem(*w, "mnuRandomPlay")->trigger();
        // Only the number is checked here, not which files were drawn.
        QCOMPARE(pathsOf(list).size(), 5);
        QCOMPARE(G().RandomFileCount, 5);

        // A count text without a number plays nothing: the playlist holds its header alone.
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("FileCount"));
        // The external player is still on from the step before, so the outcome can be read from
        // the playlist file.
        writeSetting(Setting::FileCountRandomPlay, QStringLiteral("viele"));
        menuItem(*w, "mnuRandomPlay")->trigger();
        QCOMPARE(linesOf(list), QStringList{QStringLiteral("#EXTM3U")});

        // Random play never counts a play, and asks nothing.
        QCOMPARE(allHits(), 0);
        QCOMPARE(script->asked.size(), 0);
    }

    // The rows go after the window was filled, so the grid still shows three songs while the table
    // has none. Both ways of playing must then end quietly: no player window, no file handed over,
    // no message.
    void randomPlayOfAnEmptyCollection()
    {
        Db().execute(QStringLiteral("Delete from Files"));
        for (bool external : {false, true}) {
            G().ExternalPlayer = external;
            QTest::mouseClick(control<QToolButton>(*w, "cmdRandomize"), Qt::LeftButton);
        }
        QVERIFY(!w->playerWindow().existing());
        QVERIFY(opener->opened.isEmpty());
        QCOMPARE(script->asked.size(), 0);
        QCOMPARE(panelText(), QString());
    }

    void randomPlayOfACategory()
    {
        addCategory(QStringLiteral("Mix"), {1, 2, 3});
        w->LoadTree();
        G().AddToPlaylist = true; // not consulted: the list is replaced
        // The player already holds one file. If the command added to it, the list would have four
        // entries instead of three.
        w->playerWindow().show().AddPlaylist(paths[0]);
        treeMenu(QStringLiteral("CAT_Mix"), menuItem(*w, "mnuTreeRandom"));
        QStringList order = w->playerWindow().existing()->colFiles();
        // Compared before the sort, as it needs the order in which the player holds the files.
        QCOMPARE(playing(), order.first());
        order.sort();
        QStringList expected = paths;
        expected.sort();
        // Three entries, each drawn once: within a category the command shuffles and does not
        // repeat.
        QCOMPARE(order, expected);
        QCOMPARE(G().RandomFileCount, 3);

        G().ExternalPlayer = true;
        treeMenu(QStringLiteral("CAT_Mix"), menuItem(*w, "mnuTreeRandom"));
        QStringList written = pathsOf(m3u::temporaryPlaylist(QStringLiteral("Random")));
        written.sort();
        QCOMPARE(written, expected);
        QCOMPARE(allHits(), 0);
    }

    void theRandomPlayOptions()
    {
        // Written before the window is built, which shows them from the start. Each block below
        // opens a new window and finds what the block before it stored.
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("AllFiles"));
        writeSetting(Setting::FileCountRandomPlay, QStringLiteral("200"));
        {
            frmRandomPlay o(w.get());
            QCOMPARE(o.windowTitle(), QStringLiteral("Random Play Optionen"));
            QVERIFY(o.optAllFiles->isChecked());
            QVERIFY(!o.txtFileCount->isEnabled());
            // The disabled field has the colour of a button; choosing the file count turns it
            // white in the next block.
            QCOMPARE(o.txtFileCount->palette().color(QPalette::Base), o.txtFileCount->palette().color(QPalette::Button));
            QCOMPARE(o.txtFileCount->text(), QStringLiteral("200"));
            o.show();
            QVERIFY(QTest::qWaitForWindowExposed(&o));
            o.grab().save(screenshotFolder() + QStringLiteral("/frmRandomPlay.png"));
            // Typing 40000 with all files chosen: stored without a warning, and only the two
            // keys of the window are written.
            const auto stored = [] {
                QSettings file(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
                QMap<QString, QString> values;
                for (const QString& key : file.allKeys())
                    values.insert(key, file.value(key).toString());
                return values;
            };
            const QMap<QString, QString> before = stored();
            o.txtFileCount->setText(QStringLiteral("40000"));
            QTest::mouseClick(o.cmdOK, Qt::LeftButton);
            QMap<QString, QString> after = stored();
            // take() also removes the key. What remains must equal the settings from before
            // without the same two keys, so nothing else was added, changed or lost.
            QCOMPARE(after.take(QStringLiteral("Settings/FileCountRandomPlay")), QStringLiteral("40000"));
            QCOMPARE(after.take(QStringLiteral("Settings/CheckedRandomOpt")), QStringLiteral("AllFiles"));
            QMap<QString, QString> untouched = before;
            untouched.remove(QStringLiteral("Settings/FileCountRandomPlay"));
            untouched.remove(QStringLiteral("Settings/CheckedRandomOpt"));
            QCOMPARE(after, untouched);
            QCOMPARE(script->countOf(QStringLiteral("message")), 0);
            QCOMPARE(readSetting(Setting::FileCountRandomPlay), QStringLiteral("40000"));
            QCOMPARE(readSetting(Setting::CheckedRandomOpt), QStringLiteral("AllFiles"));
        }
        {
            frmRandomPlay o(w.get());
            o.show();
            QTest::mouseClick(o.optFileCount, Qt::LeftButton);
            QVERIFY(o.txtFileCount->isEnabled());
            QCOMPARE(o.txtFileCount->selectedText(), QStringLiteral("40000"));
            QCOMPARE(o.txtFileCount->palette().color(QPalette::Base), QColor(Qt::white));
            QTest::mouseClick(o.cmdOK, Qt::LeftButton);
            // 40000 is above the 32767 named in the message. It is a warning only: both values are
            // stored all the same, as the next two checks show.
            QCOMPARE(script->last("message")->message.text,
                     QStringLiteral("Der interne Player unterstützt zurzeit nur eine Anzahl von 32767 abzuspielenden Dateien"));
            QCOMPARE(script->last("message")->message.title, QStringLiteral("Achtung"));
            QCOMPARE(readSetting(Setting::CheckedRandomOpt), QStringLiteral("FileCount"));
            QCOMPARE(readSetting(Setting::FileCountRandomPlay), QStringLiteral("40000"));
        }
        {
            // Closed without OK: nothing saved.
            frmRandomPlay o(w.get());
            // The file count is chosen at the start because the block before saved it.
            QVERIFY(o.optFileCount->isChecked() && o.txtFileCount->isEnabled());
            o.txtFileCount->setText(QStringLiteral("7"));
            o.show();
            o.close();
            QCOMPARE(readSetting(Setting::FileCountRandomPlay), QStringLiteral("40000"));
        }
        // The Options menu opens it modally.
        QTimer::singleShot(0, [] {
            if (auto* o = qobject_cast<frmRandomPlay*>(QApplication::activeModalWidget()))
                o->reject();
        });
        menuItem(*w, "mnuRandom")->trigger();
    }

    void theDetailsWindowPlaysItsRow()
    {
        // The details window shows the selected row, so its play button must start row 2's file.
        // It counts one play, as a tree entry does.
        selectRows({2});
        menuItem(*w, "mnuDetails")->trigger();
        frmDetails* d = w->findChild<frmDetails*>();
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        QVERIFY(d->cmdPlay->isEnabled());
        QTest::mouseClick(d->cmdPlay, Qt::LeftButton);
        QCOMPARE(playing(), gridPath(2));
        QCOMPARE(hits(gridPath(2)), 1);
        d->close();
    }

    void aChartRowPlaysInThePlayer()
    {
        toolBarOf(*w)->button("top")->trigger();
        auto* chart = control<frmChart>(*w, "frmChart");
        QTableWidget* grid = chart->grdChart;
        // The path is read from the chart, so the test does not assume which song leads it while
        // all have the same number of hits. Key "1" belongs to the grid's row 1, the one clicked
        // below.
        const QString path = chart->colChartFiles.value(QStringLiteral("1"));
        QVERIFY(!path.isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(chart));
        const QPoint at = grid->visualItemRect(grid->item(1, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(w->playerWindow().existing());
        QCOMPARE(w->playerWindow().existing()->colFiles(), QStringList{path});
        QCOMPARE(playing(), path);
        // One hit although the row got a click and a double-click: the single click does not play.
        QCOMPARE(hits(path), 1);
        QVERIFY(opener->opened.isEmpty());
        chart->close();
    }
};

VELLOMAR_TEST_MAIN(PlayCommandsTest)
#include "tst_playcommands.moc"
