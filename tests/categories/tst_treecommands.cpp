// The category tree in the main window: its pop-up menu, commands, play events and drag data.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeCommands.h"
#include "categories/TreeDragData.h"
#include "categories/frmEditTree.h"
#include "core/Registry.h"
#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/frmMain.h"
#include "platform/Opener.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include "player/PlayerWindow.h"
#include "support/FakeMediaBackend.h"
#include "support/MainWindowControls.h"
#include "support/MainWindowFixture.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::treeOf;

using namespace fixture;

namespace {

using testsupport::scalar;

// Returns the file ids of a category in position order and checks the numbering on the way. The
// expected number rises with each row, so an unbroken 1, 2, 3 adds nothing. Positions 1, 2, 4 give
// {a, b, -1, c}, which no comparison with plain ids can match. After a gap the later rows stay out
// of step too, and each of them adds its own -1.
QList<qint64> entryFiles(qint64 categoryId)
{
    QList<qint64> ids;
    qint64 expected = 1;
    for (const auto& row : Db().query(QStringLiteral("Select File_id, [Position] from FileCategories "
                                                     "where Category_id = ? order by [Position]"),
                                      {categoryId})) {
        if (row.at(1).toLongLong() != expected++)
            ids << -1; // a gap or a repeat
        ids << row.at(0).toLongLong();
    }
    return ids;
}

// The names of the menu's visible items and separators, in order.
QStringList visibleItems(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            names << a->objectName();
    return names;
}

} // namespace

// Each slot runs between its own init() and cleanup(), so it starts from the same store, window
// and tree and may delete or rename freely. The tests act through the tree's mouse and key events
// or the menu actions, then check the database, the rebuilt tree and the recorded dialogs.
class TreeCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> w;
    // Owns the scripted dialogs. script points into it and is valid from init() until cleanup()
    // resets this pointer.
    std::unique_ptr<testsupport::DialogScript> dialogs;
    testsupport::ScriptedDialogs* script = nullptr;
    // Not owned here: the recorder is handed to platform::setOpener, and this pointer is for use
    // only while that opener is installed.
    testsupport::RecordingOpener* opened = nullptr;
    std::unique_ptr<platform::Opener> previousOpener;
    qint64 rock = 0, jazz = 0, empty = 0;
    std::vector<qint64> files;

    CategoryTree* tree() { return treeOf(*w); }
    QTreeWidgetItem* node(const QString& key) { return tree()->node(key); }
    // Builds the tree key of an entry from the database, not from the tree: row id 7 at position 2
    // gives "file7pos2". As the position is part of the key, a key taken before a delete may no
    // longer fit the entries behind it, so ask for it anew after each change.
    QString entryKey(qint64 categoryId, int position)
    {
        const qint64 id = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                                "and [Position] = ?"),
                                 {categoryId, position});
        return QStringLiteral("file%1pos%2").arg(id).arg(position);
    }
    // Makes a node current without mouse events, for tests of menu actions and keys. An unknown
    // key records a failure and returns from this helper only; the calling slot goes on.
    void select(const QString& key)
    {
        QTreeWidgetItem* item = node(key);
        QVERIFY2(item, qPrintable(key));
        tree()->scrollToItem(item);
        tree()->setCurrentItem(item);
    }
    // Clicks the node with a real press and release, so that the tree's own mouse handling runs,
    // unlike select(). Scrolling comes first because visualItemRect is in viewport coordinates,
    // and the centre of a row outside the viewport could not be hit.
    void press(const QString& key, Qt::MouseButton button)
    {
        QTreeWidgetItem* item = node(key);
        QVERIFY2(item, qPrintable(key));
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), button, {}, tree()->visualItemRect(item).center());
    }

private Q_SLOTS:
    void init()
    {
        freshStore(QStringLiteral("treecommands"));
        const QSize size = QGuiApplication::primaryScreen()->size();
        G().ScreenSize = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        files.clear();
        // The artists differ and the titles do not, so a row in the grid or playlist is recognised
        // by its artist. files[0] is Alpha and files[4] is Epsilon.
        for (const char* artist : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
            files.push_back(addFile(File{QString::fromLatin1(artist), QStringLiteral("Song")}));
        CategoryStore store(Db());
        rock = *store.addCategory(QStringLiteral("Rock"));
        jazz = *store.addCategory(QStringLiteral("Jazz"));
        empty = *store.addCategory(QStringLiteral("Leer"));
        // Beta stands at positions 2 and 4 of Rock. The tests use this duplicate to tell an entry
        // from its file: deleting one must leave the other, the grid lists the file once, and a
        // drag carries it twice.
        store.appendEntries(rock, {files[0], files[1], files[2], files[1]});
        store.appendEntries(jazz, {files[3], files[4]});

        // Dialogs and opener are replaced before the window exists, so nothing it does from its
        // construction on can reach a real message box or the desktop.
        dialogs = std::make_unique<testsupport::DialogScript>();
        script = &**dialogs;
        auto recorder = std::make_unique<testsupport::RecordingOpener>();
        // The raw pointer has to be taken before the move below, which leaves recorder empty.
        opened = recorder.get();
        previousOpener = platform::setOpener(std::move(recorder));

        w = std::make_unique<testsupport::OwnedMainWindow>();
        w->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        w->LoadTree();
        // Both categories start open because later checks depend on it: Rock must still be open
        // after an entry is deleted, its key must leave ExpandedNodes when it is deleted itself,
        // and Jazz must stay open through a rename.
        node(QStringLiteral("CAT_Rock"))->setExpanded(true);
        node(QStringLiteral("CAT_Jazz"))->setExpanded(true);
    }

    void cleanup()
    {
        // A test that stops at a failed check can leave the pop-up open, so it is hidden while the
        // window still exists. The window then goes before the opener, the dialogs and the
        // database, so that its destruction still finds all three in place.
        control<QMenu>(*w, "mnuTree")->hide();
        w.reset();
        platform::setOpener(std::move(previousOpener));
        dialogs.reset();
        closeDb();
    }

    void theMenuOffersTheItemsOfTheNodeKind()
    {
        // These four close the menu for every kind of node, so each expected list below is a
        // kind's own items followed by this tail.
        const QStringList always = {QStringLiteral("mnuExport"), QStringLiteral("mnuImport"),
                                    QStringLiteral("mnuTreeSep1"), QStringLiteral("mnuEditTree")};
        // An entry can be played, deleted and shown in the grid, but has no content of its own to
        // delete. The right click must also select the entry, since the menu commands work on the
        // selected node.
        press(entryKey(rock, 2), Qt::RightButton);
        QTRY_VERIFY(control<QMenu>(*w, "mnuTree")->isVisible());
        QCOMPARE(tree()->selectedKey(), entryKey(rock, 2));
        QCOMPARE(visibleItems(control<QMenu>(*w, "mnuTree")),
                 QStringList({"mnuPlay", "mnuSep3", "mnuDelete", "mnuSep2", "mnuShowInGrid", "mnuSep15"}) + always);
        // The enabled state is checked apart from visibility: an action that is hidden in the menu
        // must be disabled as well.
        QVERIFY(menuItem(*w, "mnuDelete")->isEnabled() && menuItem(*w, "mnuShowInGrid")->isEnabled()
                && !menuItem(*w, "mnuDeleteContent")->isEnabled());
        control<QMenu>(*w, "mnuTree")->hide();

        // The root is the reverse of an entry: its content can be deleted, the node itself cannot.
        press(QStringLiteral("Parent"), Qt::RightButton);
        QTRY_VERIFY(control<QMenu>(*w, "mnuTree")->isVisible());
        QCOMPARE(visibleItems(control<QMenu>(*w, "mnuTree")), QStringList({"mnuDeleteContent", "mnuSep2"}) + always);
        QVERIFY(menuItem(*w, "mnuDeleteContent")->isEnabled() && !menuItem(*w, "mnuDelete")->isEnabled());
        control<QMenu>(*w, "mnuTree")->hide();

        press(QStringLiteral("CAT_Jazz"), Qt::RightButton);
        QTRY_VERIFY(control<QMenu>(*w, "mnuTree")->isVisible());
        // A category shows the whole menu. The expected list is read from the menu itself, so an
        // item added later must be visible here too or this comparison fails.
        QStringList all;
        for (const QAction* a : control<QMenu>(*w, "mnuTree")->actions())
            all << a->objectName();
        QCOMPARE(visibleItems(control<QMenu>(*w, "mnuTree")), all);
        for (QAction* a :
             {menuItem(*w, "mnuNewCategory"), menuItem(*w, "mnuEditCategory"), menuItem(*w, "mnuDelete"),
              menuItem(*w, "mnuDeleteContent"), menuItem(*w, "mnuShowInGrid"), menuItem(*w, "mnuEditTree")})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        control<QMenu>(*w, "mnuTree")->hide();

        // Below the last node there is no menu.
        tree()->collapseAll();
        // Collapsing leaves so few rows that a point three pixels above the viewport's lower edge
        // lies under the last one; the itemAt check confirms it before the click.
        const QPoint below(5, tree()->viewport()->height() - 3);
        QVERIFY(!tree()->itemAt(below));
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, below);
        // That something does not appear cannot be polled for as with QTRY_VERIFY, so a menu that
        // opened late gets 50 ms to show up.
        QTest::qWait(50);
        QVERIFY(!control<QMenu>(*w, "mnuTree")->isVisible());
        QVERIFY(menuItem(*w, "mnuEditTree2")->isEnabled());
    }

    void deleteAnEntryClosesTheGap()
    {
        // The second of two occurrences of the same file: only that one goes.
        select(entryKey(rock, 4));
        // Rock goes from Alpha, Beta, Gamma, Beta to the first three. A delete by file id instead
        // of by entry would also take the Beta at position 2.
        menuItem(*w, "mnuDelete")->trigger();
        QCOMPARE(entryFiles(rock), (QList<qint64>{files[0], files[1], files[2]}));
        // Now a delete from the middle: Gamma has to move from position 3 to 2. If it kept its
        // number, entryFiles would return {Alpha, -1, Gamma} and the comparison would fail.
        select(entryKey(rock, 2));
        menuItem(*w, "mnuDelete")->trigger();
        QCOMPARE(entryFiles(rock), (QList<qint64>{files[0], files[2]}));
        QCOMPARE(entryFiles(jazz), (QList<qint64>{files[3], files[4]}));
        QCOMPARE(node(QStringLiteral("CAT_Rock"))->childCount(), 2);
        QVERIFY(node(QStringLiteral("CAT_Rock"))->isExpanded());
    }

    void deleteKeyTakesACategoryButNotTheRoot()
    {
        select(QStringLiteral("Parent"));
        QTest::keyClick(tree(), Qt::Key_Delete);
        // All three categories are still there, so the key did nothing on the root.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Categories")), 3);
        select(QStringLiteral("CAT_Rock"));
        QTest::keyClick(tree(), Qt::Key_Delete);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Categories where Category_id = ?"), {rock}), 0);
        // The entries must go with their category; rows left behind would point to a category that
        // no longer exists.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories where Category_id = ?"), {rock}), 0);
        QVERIFY(!G().ExpandedNodes.contains(QStringLiteral("CAT_Rock")));
        QVERIFY(!node(QStringLiteral("CAT_Rock")));
        // Unlike deleting the content, the Delete key removes a category without a question.
        QCOMPARE(script->asked.size(), 0);
    }

    void deleteContentAsksFirst()
    {
        // The dump is compared as a whole after the answer No, so a change to any row it covers
        // shows up, not just one in Rock.
        const QStringList before = testsupport::categoryTablesDump();
        script->messageAnswers = {platform::MsgResult::No};
        select(QStringLiteral("CAT_Rock"));
        menuItem(*w, "mnuDeleteContent")->trigger();
        QCOMPARE(script->asked.size(), 1);
        const auto& asked = script->asked.first().message;
        QCOMPARE(asked.text, QStringLiteral("Der gesamte Inhalt dieser Kategorie wird gelöscht!\nMöchten Sie fortfahren?"));
        QCOMPARE(asked.title, QStringLiteral("Löschen bestätigen"));
        QCOMPARE(asked.icon, platform::MsgIcon::Question);
        QCOMPARE(asked.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(testsupport::categoryTablesDump(), before);

        script->messageAnswers = {platform::MsgResult::Yes};
        select(QStringLiteral("CAT_Rock"));
        menuItem(*w, "mnuDeleteContent")->trigger();
        // Yes removes the entries but keeps the category and its node, and Jazz keeps its two
        // entries.
        QCOMPARE(entryFiles(rock), QList<qint64>{});
        QCOMPARE(node(QStringLiteral("CAT_Rock"))->text(0), QStringLiteral("Rock"));
        QCOMPARE(entryFiles(jazz).size(), 2);

        // A category without entries is only rebuilt.
        select(QStringLiteral("CAT_Leer"));
        menuItem(*w, "mnuDeleteContent")->trigger();
        // The two questions counted here are those answered No and Yes above; the empty category
        // added none.
        QCOMPARE(script->asked.size(), 2);
    }

    void deleteTheWholeLibrary()
    {
        const QStringList before = testsupport::categoryTablesDump();
        script->messageAnswers = {platform::MsgResult::No};
        select(QStringLiteral("Parent"));
        menuItem(*w, "mnuDeleteContent")->trigger();
        QCOMPARE(script->last("message")->message.text,
                 QStringLiteral("Der gesamte Inhalt des Baumes wird gelöscht!\nMöchten Sie fortfahren?"));
        QCOMPARE(testsupport::categoryTablesDump(), before);
        QVERIFY(node(QStringLiteral("CAT_Rock")));

        script->messageAnswers = {platform::MsgResult::Yes};
        select(QStringLiteral("Parent"));
        menuItem(*w, "mnuDeleteContent")->trigger();
        // On the root the command takes the categories along with their entries, whereas on a
        // category it leaves the category standing. Only the root node is left in the tree.
        QCOMPARE(testsupport::categoryTablesDump(), QStringList{});
        QCOMPARE(tree()->nodeCount(), 1);
        QVERIFY(node(QStringLiteral("Parent"))->isExpanded());
    }

    void showACategoryOrAnEntryInTheFileList()
    {
        // Rows counts the header row as well: five files make 6.
        QCOMPARE(gridOf(*w)->Rows(), 6);
        select(QStringLiteral("CAT_Rock"));
        menuItem(*w, "mnuShowInGrid")->trigger();
        QVERIFY(!G().ShowInGridActive);
        // A file that stands twice in the category is listed once.
        QCOMPARE(gridOf(*w)->Rows(), 4);
        QStringList artists;
        for (int r = 1; r < gridOf(*w)->Rows(); ++r)
            artists << gridOf(*w)->TextMatrix(r, 0);
        QCOMPARE(artists, (QStringList{"Alpha", "Beta", "Gamma"}));

        select(entryKey(jazz, 2));
        menuItem(*w, "mnuShowInGrid")->trigger();
        // One file and the header.
        QCOMPARE(gridOf(*w)->Rows(), 2);
        QCOMPARE(gridOf(*w)->TextMatrix(1, 0), QStringLiteral("Epsilon"));

        // An empty category leaves the list as it is.
        select(QStringLiteral("CAT_Leer"));
        menuItem(*w, "mnuShowInGrid")->trigger();
        // Still the one row with Epsilon from the step before. A list cleared for the empty
        // category would have only the header.
        QCOMPARE(gridOf(*w)->Rows(), 2);
    }

    void aFailingStatementChangesNothingAndIsReported()
    {
        const QStringList before = testsupport::categoryTablesDump();
        // The trigger lets the delete itself pass and fails the renumbering that follows. The
        // entry at position 1 is chosen because the three behind it must move up, which is sure to
        // update Position. The tables can only come out unchanged if both steps are undone
        // together.
        Db().execute(QStringLiteral("Create temp trigger forced before update of [Position] on FileCategories "
                                    "begin select raise(abort, 'forced'); end"));
        select(entryKey(rock, 1));
        menuItem(*w, "mnuDelete")->trigger();
        Db().execute(QStringLiteral("Drop trigger forced"));
        QCOMPARE(testsupport::categoryTablesDump(), before);
        QCOMPARE(script->countOf(QStringLiteral("message")), 1);
        // The message must carry the database's own error text, here the word raised by the
        // trigger.
        QVERIFY(script->last("message")->message.text.contains(QStringLiteral("forced")));
    }

    void doubleClickAndEnterPlayAnEntry()
    {
        // Without the external player the entry goes into the player window and starts there.
        testsupport::FakeMediaGuard media;
        // Only Alpha and Gamma get a file on disk. Beta is left out for the case of the missing
        // file further down.
        for (qint64 id : {files[0], files[2]}) {
            const QString real = QDir::homePath() + QStringLiteral("/song%1.mp3").arg(id);
            QFile f(real);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("data");
            Db().execute(QStringLiteral("Update Files set Path = ? where File_id = ?"), {real, id});
        }
        const QString first = entryKey(rock, 1);
        const QString firstPath =
            Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {files[0]}).value(0, 0).toString();
        // The single click brings the entry into view and selects it, but must not play it: the
        // check for exactly one hit below covers both clicks together.
        press(first, Qt::LeftButton);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node(first)).center());
        frmPlayer* player = w->playerWindow().existing();
        QVERIFY(player && player->isVisible());
        QCOMPARE(player->colFiles(), QStringList{firstPath});
        QVERIFY(media.latest() && media.latest()->isPlaying());
        QCOMPARE(media.latest()->opened(), QStringList{firstPath});
        QVERIFY(player->list().text(0).startsWith(QStringLiteral("|> Alpha - ")));
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[0]}), 1);
        QVERIFY(opened->opened.isEmpty());

        // Enter on another entry replaces the list and plays it; with adding on, the entry is
        // appended and nothing new starts, and the play is counted either way.
        const QString third = entryKey(rock, 3);
        select(third);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(player->colFiles().size(), 1);
        QVERIFY(player->list().text(0).startsWith(QStringLiteral("|> Gamma - ")));
        // opened() collects the paths over time, so two paths in this order show that the same
        // backend went on from Alpha to Gamma.
        QCOMPARE(media.latest()->opened(), QStringList({firstPath, player->colFiles().at(0)}));
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[2]}), 1);
        G().AddToPlaylist = true;
        select(first);
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(player->colFiles().size(), 2);
        QCOMPARE(player->colFiles().at(1), firstPath);
        QVERIFY(player->list().text(0).startsWith(QStringLiteral("|> Gamma - ")));
        QCOMPARE(player->CurrentIndex, 1);
        // Still two opened paths: the appended Alpha was not started, and Gamma keeps the playing
        // mark in row 0. Alpha's hits nevertheless rise from 1 to 2.
        QCOMPARE(media.latest()->opened().size(), 2);
        QVERIFY(media.latest()->isPlaying());
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[0]}), 2);
        G().AddToPlaylist = false;
        // Clears the counts of the first part, so that the sum below is 0 only if the root and the
        // category count nothing.
        Db().execute(QStringLiteral("Update Files set Hits = 0"));

        // From here on a play goes to the platform opener instead of the player window.
        G().ExternalPlayer = true;
        const QString path = Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {files[1]})
                                 .value(0, 0)
                                 .toString();
        QFile::remove(path);
        // Double-clicking the root or a category plays and counts nothing.
        for (const QString& key : {QStringLiteral("Parent"), QStringLiteral("CAT_Rock")}) {
            press(key, Qt::LeftButton);
            QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node(key)).center());
        }
        QCOMPARE(scalar(QStringLiteral("Select sum(Hits) from Files")), 0);
        QCOMPARE(script->asked.size(), 0);

        // The file is not on disk: the desktop cannot open it, the play is counted all the same.
        const QString key = entryKey(rock, 2);
        press(key, Qt::LeftButton);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node(key)).center());
        QCOMPARE(script->last("message")->message.text, QStringLiteral("Die Datei konnte nicht gefunden werden!"));
        QCOMPARE(script->last("message")->message.title, QStringLiteral("Öffnen nicht möglich"));
        // Beta's count rises by one with each of the three outcomes that follow: 1 for the missing
        // file, 2 for the opened one and 3 when no program is found.
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[1]}), 1);

        // A file that exists goes to the desktop's program; Enter does the same.
        const QString real = QDir::homePath() + QStringLiteral("/real.mp3");
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Db().execute(QStringLiteral("Update Files set Path = ? where File_id = ?"), {real, files[1]});
        select(key);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(opened->opened, QStringList{real});
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[1]}), 2);

        // The desktop has no program for it: said so, and counted.
        opened->answer = false;
        // Key_Enter is the key on the number pad, Key_Return above the main one; both must play.
        // The entry is still current and the tree still has the focus from the step before.
        QTest::keyClick(tree(), Qt::Key_Enter);
        QCOMPARE(script->last("message")->message.text,
                 QStringLiteral("Für diese Datei ist kein Programm zum Öffnen eingerichtet!"));
        QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {files[1]}), 3);
    }

    void aPressRemembersTheNodeAndAllowsDragsFromCategoriesAndEntriesOnly()
    {
        const QString key = entryKey(jazz, 2);
        press(key, Qt::LeftButton);
        // The press fills the drag memory and the release clears only fromTree; position, category
        // and name stay readable afterwards.
        QVERIFY(!w->dragMemory().fromTree); // released again
        QCOMPARE(w->dragMemory().entryPos, QStringLiteral("2"));
        QCOMPARE(w->dragMemory().entryCategory, QStringLiteral("Jazz"));
        QCOMPARE(w->dragMemory().entryName, node(key)->text(0));
        QVERIFY(tree()->dragEnabled());
        // Dragging is switched anew with each press: off for the root, and on again for a category
        // even if it has no entries.
        press(QStringLiteral("Parent"), Qt::LeftButton);
        QVERIFY(!tree()->dragEnabled());
        press(QStringLiteral("CAT_Leer"), Qt::LeftButton);
        QVERIFY(tree()->dragEnabled());
    }

    void theEditorOpensInTheStateOfTheCommand()
    {
        // A snapshot of the editor, since the dialog has closed by the time the menu command
        // returns and the test can check it.
        struct Seen {
            bool open = false;
            bool edit = false, fresh = false;
            QString box, listed;
            bool boxEnabled = false;
        };
        // Must be called before the command that opens the editor. That command returns only once
        // the editor is closed, so the zero timer does its work from inside the dialog's event
        // loop. The snapshot is taken before act runs and thus shows the state as opened; the
        // click on OK ends the dialog. If no editor is active, open stays false and the check
        // after the command fails.
        auto inspectAndClose = [](Seen* seen, const std::function<void(frmEditTree*)>& act = {}) {
            QTimer::singleShot(0, [seen, act] {
                auto* editor = qobject_cast<frmEditTree*>(QApplication::activeModalWidget());
                if (!editor)
                    return;
                seen->open = true;
                seen->edit = editor->editMode();
                seen->fresh = editor->newMode();
                seen->box = editor->txtEdit->text();
                seen->boxEnabled = editor->txtEdit->isEnabled();
                const auto selected = editor->lstCategories->selectedItems();
                seen->listed = selected.isEmpty() ? QString() : selected.first()->text();
                if (act)
                    act(editor);
                editor->cmdOK->click();
            });
        };

        // Edit on Jazz (not the last in the list): Jazz is selected and in the box; a save renames it.
        Seen seen;
        inspectAndClose(&seen, [](frmEditTree* editor) {
            editor->txtEdit->setText(QStringLiteral("Swing"));
            editor->cmdSave->click();
        });
        select(QStringLiteral("CAT_Jazz"));
        menuItem(*w, "mnuEditCategory")->trigger();
        QVERIFY(seen.open && seen.edit && !seen.fresh && seen.boxEnabled);
        QCOMPARE(seen.box, QStringLiteral("Jazz"));
        QCOMPARE(seen.listed, QStringLiteral("Jazz"));
        QCOMPARE(CategoryStore(Db()).categoryName(jazz), std::optional<QString>(QStringLiteral("Swing")));
        // Each entry row carries the category's name in Parent, so a rename has to update both
        // Jazz entries as well as the category.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories where Category_id = ? and Parent = 'Swing'"),
                        {jazz}),
                 2);
        QCOMPARE(CategoryStore(Db()).categoryName(rock), std::optional<QString>(QStringLiteral("Rock")));
        // Closing rebuilt the tree; the renamed category stays open.
        QVERIFY(node(QStringLiteral("CAT_Swing")));
        QVERIFY(!node(QStringLiteral("CAT_Jazz")));
        // The node's key changes with the name, so the open state has to move from CAT_Jazz to
        // CAT_Swing to survive the rebuild.
        QVERIFY(node(QStringLiteral("CAT_Swing"))->isExpanded());

        // A node whose category is gone (renamed behind the tree's back) opens the list only.
        CategoryStore(Db()).renameCategory(rock, QStringLiteral("Stein"));
        // Reset before each round, so that values from the last editor cannot satisfy the next
        // check.
        seen = {};
        inspectAndClose(&seen);
        select(QStringLiteral("CAT_Rock"));
        menuItem(*w, "mnuEditCategory")->trigger();
        QVERIFY(seen.open && !seen.edit && !seen.fresh && !seen.boxEnabled);
        // Closing the editor rebuilds the tree from the database, which is why CAT_Stein can be
        // selected next.
        QVERIFY(!node(QStringLiteral("CAT_Rock")));

        seen = {};
        inspectAndClose(&seen);
        select(QStringLiteral("CAT_Stein"));
        menuItem(*w, "mnuNewCategory")->trigger();
        QVERIFY(seen.open && seen.fresh && !seen.edit && seen.boxEnabled);
        QCOMPARE(seen.box, QString());

        seen = {};
        inspectAndClose(&seen);
        // This command needs no matching node: although a category can be selected, the editor
        // opens in neither new nor edit mode and with the box disabled.
        menuItem(*w, "mnuEditTree2")->trigger();
        QVERIFY(seen.open && !seen.fresh && !seen.edit && !seen.boxEnabled);
    }

    void f1OpensTheTreeAndEditorTopics()
    {
        select(QStringLiteral("CAT_Rock"));
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_F1);
        QCOMPARE(opened->opened.size(), 1);
        QVERIFY(opened->opened.at(0).endsWith(QLatin1String("help/HTML/tree.html")));
        frmEditTree editor(w.get(), {});
        editor.show();
        QTest::keyClick(editor.lstCategories, Qt::Key_F1);
        QCOMPARE(opened->opened.size(), 2);
        QVERIFY(opened->opened.at(1).endsWith(QLatin1String("help/HTML/edittree.html")));
        // English help pages in the English program.
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        // The stored setting and the value in memory are changed together, and both are put back
        // at the end so that they agree again.
        G().Language = QStringLiteral("ENG");
        QTest::keyClick(tree(), Qt::Key_F1);
        QVERIFY(opened->opened.at(2).endsWith(QLatin1String("helpE/HTML/tree.html")));
        writeSetting(Setting::Language, QStringLiteral("GER"));
        G().Language = QStringLiteral("GER");
    }

    void theDragCarriesTheFilesAndTheRows()
    {
        std::unique_ptr<QMimeData> category(TreeDragData::create(QStringLiteral("CAT_Rock")));
        QVERIFY(category);
        QStringList paths;
        // The urls follow the entries in position order and keep the duplicate, so Beta's path
        // comes twice and there are four in all.
        for (const QUrl& url : category->urls())
            paths << url.toLocalFile();
        QStringList expected;
        for (qint64 id : {files[0], files[1], files[2], files[1]})
            expected << Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {id}).value(0, 0).toString();
        QCOMPARE(paths, expected);
        // Only a single entry puts its key into the text, as checked below; a category must not
        // offer text at all.
        QVERIFY(!category->hasFormat(QStringLiteral("text/plain")));
        const auto node = TreeDragData::read(category.get());
        QVERIFY(node);
        QCOMPARE(node->categoryId, rock);
        QCOMPARE(node->fileCategoryIds.size(), 4);

        const QString key = entryKey(jazz, 1);
        std::unique_ptr<QMimeData> entry(TreeDragData::create(key));
        QCOMPARE(entry->text(), key);
        QCOMPARE(entry->urls().size(), 1);
        QCOMPARE(entry->urls().first().toLocalFile(),
                 Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {files[3]}).value(0, 0).toString());
        // The row id read back from the drag data must be the one contained in the key, which ties
        // the dragged row to the node.
        QCOMPARE(TreeDragData::read(entry.get())->fileCategoryIds, QList<qint64>{TreeKeys::entryId(key)});

        std::unique_ptr<QMimeData> none(TreeDragData::create(QStringLiteral("CAT_Leer")));
        // An empty category still yields a drag object, only without files, while the root yields
        // none.
        QCOMPARE(none->urls().size(), 0);
        QVERIFY(!TreeDragData::create(QStringLiteral("Parent")));
    }
};

// The test class is declared in this source file, so its moc output must be included here as well;
// without it the meta-object code that Q_OBJECT declares would be undefined at link time.
VELLOMAR_TEST_MAIN(TreeCommandsTest)
#include "tst_treecommands.moc"
