#include "PlayerFixture.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QToolButton>

#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "ui/ImageLists.h"
#include "mainwindow/frmMain.h"
#include "player/PlayerWindow.h"
#include "support/MainWindowControls.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::menuItem;

using namespace playertest;

// The player as the main window opens it, hands it files and re-captions it.
class PlayerMainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> music;
    std::unique_ptr<testsupport::FakeMediaGuard> media;
    std::unique_ptr<frmMain> w;
    QStringList paths;

    QPoint cell(int row) const { return gridOf(*w)->visualRect(gridOf(*w)->fileModel()->index(row - 1, 0)).center(); }
    qint64 hits(const QString& path) const
    {
        return Db().query(QStringLiteral("Select Hits from Files where Path = ?"), {path}).value(0, 0).toLongLong();
    }

private Q_SLOTS:
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/main.mdb"));
        music = std::make_unique<QTemporaryDir>();
        media = std::make_unique<testsupport::FakeMediaGuard>();
        paths.clear();
        for (const char* title : {"Eins", "Zwei", "Drei"}) {
            fixture::File f;
            f.artist = QStringLiteral("Band");
            f.title = QString::fromLatin1(title);
            f.path = music->filePath(f.title + QStringLiteral(".mp3"));
            touch(f.path);
            fixture::addFile(f);
            paths << f.path;
        }
        w = std::make_unique<testsupport::OwnedMainWindow>();
        w->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        QCOMPARE(gridOf(*w)->Rows(), 4);
    }

    void cleanup()
    {
        w.reset();
        media.reset();
        music.reset();
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/main.mdb"));
    }

    void theFileMenuOpensThePlayer()
    {
        QVERIFY(menuItem(*w, "mnuPlayer")->isEnabled());
        menuItem(*w, "mnuPlayer")->trigger();
        QVERIFY(w->playerWindow().existing());
        QVERIFY(w->playerWindow().existing()->isVisible());
        QVERIFY(G().PlayerOpen);
        QVERIFY(!w->playerWindow().existing()->parentWidget()); // no owner: it outlives the main window
    }

    void aDoubleClickPlaysTheSelectionInThePlayer()
    {
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        frmPlayer* p = w->playerWindow().existing();
        QVERIFY(p && p->isVisible());
        // The selected rows' files, in the order selected.
        const FlexGrid& grid = *gridOf(*w);
        QCOMPARE(p->colFiles(), (QStringList{grid.rowPath(3), grid.rowPath(1)}));
        QCOMPARE(grid.selectedPaths(), p->colFiles());
        const QString first = grid.rowPath(3);
        QCOMPARE(media->latest()->opened(), QStringList{first});
        QVERIFY(p->list().text(0).startsWith(QStringLiteral("|> Band - ")));
        QCOMPARE(hits(grid.rowPath(grid.Row())), 1);

        // With adding on, the selection is appended and nothing new starts.
        G().AddToPlaylist = true;
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(2));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(2));
        QCOMPARE(p->colFiles(), (QStringList{grid.rowPath(3), grid.rowPath(1), grid.rowPath(2)}));
        QCOMPARE(media->latest()->opened().size(), 1);
    }

    void theLanguageSwitchRecaptionsTheOpenPlayer()
    {
        frmPlayer& p = w->playerWindow().show();
        QCOMPARE(p.cmdAdd->text(), QStringLiteral("Hinzufügen"));
        menuItem(*w, "mnuViewLanguageENG")->trigger();
        QCOMPARE(p.cmdAdd->text(), QStringLiteral("Add"));
        QCOMPARE(p.cmdNext->toolTip(), QStringLiteral("Play next track"));
        menuItem(*w, "mnuViewLanguageGER")->trigger();
        QCOMPARE(p.chkRepeat->text(), QStringLiteral("Repeat"));
        QCOMPARE(p.cmdNext->toolTip(), QStringLiteral("Nächstes Lied abspielen"));
    }

    void thePlayerOutlivesTheMainWindowAndBringsItBack()
    {
        frmPlayer& p = w->playerWindow().show();
        p.AddPlaylist(paths[0]);
        p.PlayFile(1);
        QVERIFY(w->close());
        QVERIFY(!G().MainWindowOpen);
        QVERIFY(G().PlayerOpen);
        QVERIFY(media->latest()->isPlaying());
        QTest::mouseClick(p.cmdMaindialog, Qt::LeftButton);
        QVERIFY(G().MainWindowOpen);
        QVERIFY(w->isVisible());
        QCOMPARE(gridOf(*w)->Rows(), 4); // loaded anew, its list filled again
        QVERIFY(!G().SuppressReload);
        // Closing the player now leaves the main window running; without it the program ends.
        QVERIFY(p.close());
        QVERIFY(!G().PlayerOpen);
        w->playerWindow().show();
        G().MainWindowOpen = false;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, p.Form_Unload());
    }

    // A player its owner made before the main window existed brings back the main window made
    // later with that owner; once that window is gone, the button does nothing.
    void aPlayerMadeBeforeTheMainWindowBringsItBack()
    {
        w->hide();
        PlayerWindow players;
        frmPlayer& p = players.show();
        p.AddPlaylist(paths[0]);
        {
            frmMain later(players);
            later.showMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&later));
            QVERIFY(later.close());
            QVERIFY(!later.isVisible());
            QVERIFY(G().PlayerOpen);
            QTest::mouseClick(p.cmdMaindialog, Qt::LeftButton);
            QVERIFY(later.isVisible());
            QVERIFY(G().MainWindowOpen);
            QCOMPARE(gridOf(later)->Rows(), 4); // loaded anew
            QVERIFY(!w->isVisible()); // another owner's window
            QVERIFY(later.close());
        }
        QTest::mouseClick(p.cmdMaindialog, Qt::LeftButton);
        QVERIFY(!G().MainWindowOpen);
        QVERIFY(!w->isVisible());
        QVERIFY(p.isVisible());
        p.hide();
    }

    // Two main windows, each handed its own owner: a play command of either fills the player
    // of its window's owner and leaves the other's alone; an owner made anew starts without one.
    void eachMainWindowPlaysIntoItsOwnersPlayer()
    {
        PlayerWindow otherPlayers;
        frmMain other(otherPlayers);
        other.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.LoadDatabase(QString());
        QCOMPARE(gridOf(other)->Rows(), 4);

        // A double-click in the first window shows its owner's player with that file.
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(2));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(2));
        frmPlayer* first = w->playerWindow().existing();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->colFiles(), QStringList{gridOf(*w)->rowPath(2)});
        QVERIFY(!otherPlayers.existing());
        QVERIFY(first->close());

        // The other window's double-click and File menu reach the other owner's player.
        const QPoint otherCell = gridOf(other)->visualRect(gridOf(other)->fileModel()->index(2, 0)).center();
        QTest::mouseClick(gridOf(other)->viewport(), Qt::LeftButton, {}, otherCell);
        QTest::mouseDClick(gridOf(other)->viewport(), Qt::LeftButton, {}, otherCell);
        frmPlayer* second = otherPlayers.existing();
        QVERIFY(second && second->isVisible());
        QVERIFY(second != first);
        QCOMPARE(second->colFiles(), QStringList{gridOf(other)->rowPath(3)});
        QCOMPARE(media->latest()->opened(), QStringList{gridOf(other)->rowPath(3)});
        QCOMPARE(w->playerWindow().existing(), first);
        QVERIFY(!first->isVisible());
        QVERIFY(first->colFiles().isEmpty()); // its close emptied it; nothing was added since
        second->hide();
        menuItem(other, "mnuPlayer")->trigger();
        QVERIFY(second->isVisible());
        QCOMPARE(otherPlayers.existing(), second);
        QVERIFY(!first->isVisible());

        // A new owner has made no window yet; its first show makes one of its own.
        PlayerWindow fresh;
        QVERIFY(!fresh.existing());
        QVERIFY(&fresh.window() != first && &fresh.window() != second);
        QVERIFY(second->close());
    }

    void theToolbarPictureBoxes()
    {
        QToolButton* play = control<QToolButton>(*w, "cmdPlay");
        QToolButton* random = control<QToolButton>(*w, "cmdRandomize");
        // The pictures the window draws its play boxes with.
        const ImageList pictures = makePlayButtonImages();
        // Enabled by the play commands; the pictures follow the mouse either way.
        play->setEnabled(true);
        random->setEnabled(true);
        auto key = [&pictures](QToolButton* b) {
            const QImage shown = b->icon().pixmap(QSize(16, 16), 1.0).toImage();
            for (const QString& k : pictures.keys())
                if (pictures.icon(k).pixmap(QSize(16, 16), 1.0).toImage() == shown)
                    return k;
            return QString();
        };
        QCOMPARE(key(play), QStringLiteral("Play"));
        mouseMove(play);
        QCOMPARE(key(play), QStringLiteral("PlayGreen"));
        QTest::mousePress(random, Qt::MiddleButton);
        QCOMPARE(key(random), QStringLiteral("PlayRGreenDown"));
        mouseMove(random);
        QCOMPARE(key(random), QStringLiteral("PlayRGreen"));
        QCOMPARE(key(play), QStringLiteral("Play"));
        QTest::mouseRelease(random, Qt::MiddleButton);
        QCOMPARE(key(random), QStringLiteral("PlayRGreen"));
        mouseMove(control<QFrame>(*w, "Frame1"));
        QCOMPARE(key(random), QStringLiteral("PlayR"));
        // The main window's play pictures are the player's.
        frmPlayer& p = w->playerWindow().window();
        QCOMPARE(pictures.icon("PlayGreenDown").pixmap(QSize(16, 16), 2.0).toImage(),
                 p.imlPlayButtons.icon("playdown").pixmap(QSize(16, 16), 2.0).toImage());
    }
};

VELLOMAR_TEST_MAIN(PlayerMainWindowTest)
#include "tst_player_mainwindow.moc"
