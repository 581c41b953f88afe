#include "PlayerFixture.h"

#include <QAction>
#include <QToolButton>

#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "ui/ImageLists.h"
#include "mainwindow/frmMain.h"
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
        w = std::make_unique<frmMain>();
        w->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        QCOMPARE(gridOf(*w)->Rows(), 4);
    }

    void cleanup()
    {
        delete existingPlayer();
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
        QVERIFY(existingPlayer());
        QVERIFY(existingPlayer()->isVisible());
        QVERIFY(G().PlayerOpen);
        QVERIFY(!existingPlayer()->parentWidget()); // no owner: it outlives the main window
    }

    void aDoubleClickPlaysTheSelectionInThePlayer()
    {
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, {}, cell(3));
        QTest::mouseClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        QTest::mouseDClick(gridOf(*w)->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        frmPlayer* p = existingPlayer();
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
        frmPlayer& p = showPlayer();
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
        frmPlayer& p = showPlayer();
        p.AddPlaylist(paths[0]);
        p.PlayFile(1);
        QVERIFY(w->close());
        QVERIFY(!G().MainWindowOpen);
        QVERIFY(G().PlayerOpen);
        QVERIFY(media->latest()->isPlaying());
        p.setMainWindow(w.get());
        QTest::mouseClick(p.cmdMaindialog, Qt::LeftButton);
        QVERIFY(G().MainWindowOpen);
        QVERIFY(w->isVisible());
        QCOMPARE(gridOf(*w)->Rows(), 4); // loaded anew, its list filled again
        QVERIFY(!G().SuppressReload);
        // Closing the player now leaves the main window running; without it the program ends.
        QVERIFY(p.close());
        QVERIFY(!G().PlayerOpen);
        showPlayer();
        G().MainWindowOpen = false;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, p.Form_Unload());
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
        frmPlayer& p = Player();
        QCOMPARE(pictures.icon("PlayGreenDown").pixmap(QSize(16, 16), 2.0).toImage(),
                 p.imlPlayButtons.icon("playdown").pixmap(QSize(16, 16), 2.0).toImage());
    }
};

VELLOMAR_TEST_MAIN(PlayerMainWindowTest)
#include "tst_player_mainwindow.moc"
