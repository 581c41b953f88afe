#include "PlayerFixture.h"

#include <QAction>
#include <QToolButton>

#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/frmMain.h"

using namespace playertest;

// The player as the main window opens it, hands it files and re-captions it.
class PlayerMainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> music;
    std::unique_ptr<testsupport::FakeMediaGuard> media;
    std::unique_ptr<frmMain> w;
    QStringList paths;

    QPoint cell(int row) const { return w->grdMp3->visualRect(w->grdMp3->fileModel()->index(row - 1, 0)).center(); }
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
        QCOMPARE(w->grdMp3->Rows(), 4);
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
        QVERIFY(w->mnuPlayer->isEnabled());
        w->mnuPlayer->trigger();
        QVERIFY(existingPlayer());
        QVERIFY(existingPlayer()->isVisible());
        QVERIFY(G().PlayerOpen);
        QVERIFY(!existingPlayer()->parentWidget()); // no owner: it outlives the main window
    }

    void aDoubleClickPlaysTheSelectionInThePlayer()
    {
        QTest::mouseClick(w->grdMp3->viewport(), Qt::LeftButton, {}, cell(3));
        QTest::mouseClick(w->grdMp3->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        QTest::mouseDClick(w->grdMp3->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(1));
        frmPlayer* p = existingPlayer();
        QVERIFY(p && p->isVisible());
        QCOMPARE(p->colFiles().size(), int(G().SelectedRows.count()));
        const QString first = G().GridPaths.item(G().SelectedRows.item(0));
        QCOMPARE(p->colFiles().first(), first);
        QCOMPARE(media->latest()->opened(), QStringList{first});
        QVERIFY(p->list().text(0).startsWith(QStringLiteral("|> Band - ")));
        QCOMPARE(hits(G().GridPaths.item(w->grdMp3->Row())), 1);

        // With adding on, the selection is appended and nothing new starts.
        G().AddToPlaylist = true;
        QTest::mouseClick(w->grdMp3->viewport(), Qt::LeftButton, {}, cell(2));
        QTest::mouseDClick(w->grdMp3->viewport(), Qt::LeftButton, {}, cell(2));
        QCOMPARE(p->colFiles().size(), int(G().SelectedRows.count()) + 2);
        QCOMPARE(media->latest()->opened().size(), 1);
    }

    void theLanguageSwitchRecaptionsTheOpenPlayer()
    {
        frmPlayer& p = showPlayer();
        QCOMPARE(p.cmdAdd->text(), QStringLiteral("Hinzufügen"));
        w->mnuViewLanguageENG->trigger();
        QCOMPARE(p.cmdAdd->text(), QStringLiteral("Add"));
        QCOMPARE(p.cmdNext->toolTip(), QStringLiteral("Play next track"));
        w->mnuViewLanguageGER->trigger();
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
        QCOMPARE(w->grdMp3->Rows(), 4); // loaded anew, its list filled again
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
        // Enabled by the play commands; the pictures follow the mouse either way.
        w->cmdPlay->setEnabled(true);
        w->cmdRandomize->setEnabled(true);
        auto key = [this](QToolButton* b) {
            const QImage shown = b->icon().pixmap(QSize(16, 16), 1.0).toImage();
            for (const QString& k : w->imlPlayButtons.keys())
                if (w->imlPlayButtons.icon(k).pixmap(QSize(16, 16), 1.0).toImage() == shown)
                    return k;
            return QString();
        };
        QCOMPARE(key(w->cmdPlay), QStringLiteral("Play"));
        mouseMove(w->cmdPlay);
        QCOMPARE(key(w->cmdPlay), QStringLiteral("PlayGreen"));
        QTest::mousePress(w->cmdRandomize, Qt::MiddleButton);
        QCOMPARE(key(w->cmdRandomize), QStringLiteral("PlayRGreenDown"));
        mouseMove(w->cmdRandomize);
        QCOMPARE(key(w->cmdRandomize), QStringLiteral("PlayRGreen"));
        QCOMPARE(key(w->cmdPlay), QStringLiteral("Play"));
        QTest::mouseRelease(w->cmdRandomize, Qt::MiddleButton);
        QCOMPARE(key(w->cmdRandomize), QStringLiteral("PlayRGreen"));
        mouseMove(w->Frame1);
        QCOMPARE(key(w->cmdRandomize), QStringLiteral("PlayR"));
        // The main window's play pictures are the player's.
        frmPlayer& p = Player();
        QCOMPARE(w->imlPlayButtons.icon("PlayGreenDown").pixmap(QSize(16, 16), 2.0).toImage(),
                 p.imlPlayButtons.icon("playdown").pixmap(QSize(16, 16), 2.0).toImage());
    }
};

VELLOMAR_TEST_MAIN(PlayerMainWindowTest)
#include "tst_player_mainwindow.moc"
