#include "PlayerFixture.h"

#include <QMenu>

using namespace playertest;

class PlayerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> music;
    std::unique_ptr<testsupport::FakeMediaGuard> media;
    std::unique_ptr<frmPlayer> w;

    testsupport::FakeMediaBackend& fake() { return *media->latest(); }

    QString song(const QString& name)
    {
        const QString path = music->filePath(name);
        touch(path);
        return path;
    }

    // Stored, existing files "a".."e" (artist A, title of the letter), 75 seconds each.
    QStringList storedSongs(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString letter = QString(QChar('a' + i));
            paths << song(letter + QStringLiteral(".mp3"));
            storeFile(paths.last(), QStringLiteral("A"), letter, 75, 128);
        }
        return paths;
    }

    void fill(const QStringList& paths)
    {
        for (const QString& p : paths)
            w->AddPlaylist(p);
    }

private Q_SLOTS:
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/player.mdb"));
        G().MainWindowOpen = true;
        music = std::make_unique<QTemporaryDir>();
        media = std::make_unique<testsupport::FakeMediaGuard>();
        w = std::make_unique<frmPlayer>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(media->latest());
    }

    void cleanup()
    {
        w.reset();
        media.reset();
        music.reset();
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/player.mdb"));
    }

    void loadSetsTheDesignedState()
    {
        QVERIFY(G().PlayerOpen);
        QCOMPARE(w->Slider3->value(), 2500);
        QCOMPARE(w->lblPercent->text(), QStringLiteral("100%"));
        QVERIFY(w->ShowElapsed);
        QCOMPARE(w->lblTime->text(), QStringLiteral("00:00"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellomar Player"));
        QCOMPARE(w->cmdAdd->text(), QStringLiteral("Hinzufügen"));
        QCOMPARE(w->cmdRandomize->text(), QStringLiteral("Mischen"));
        QCOMPARE(w->chkRepeatAll->text(), QStringLiteral("Repeat all"));
        QCOMPARE(w->cmdMaindialog->toolTip(), QStringLiteral("Hauptdialog in den Vordergrund bringen"));
        QCOMPARE(w->cmdPlay->picture(), QStringLiteral("play"));
        // The volume is left as the media control has it.
        QVERIFY(!fake().calls.join(',').contains(QLatin1String("volume")));
        QCOMPARE(w->list().count(), 0);
    }

    void layoutFitsAndNothingOverlaps_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("GER") << "GER";
        QTest::newRow("ENG") << "ENG";
    }

    void layoutFitsAndNothingOverlaps()
    {
        QFETCH(QString, language);
        writeSetting(Setting::Language, language);
        w->LoadStrings();
        fill(storedSongs(3));
        w->PlayFile(2);
        QCoreApplication::processEvents();
        const QList<QWidget*> column = {w->cmdAdd, w->cmdRem, w->cmdRemAll, w->cmdLoadPlaylist, w->cmdCreatePlaylist,
                                        w->cmdCreateCategory, w->chkRepeat, w->chkRepeatAll, w->cmdRandomize};
        for (QWidget* c : column) {
            QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
            QVERIFY2(!c->geometry().intersects(w->lstFiles->geometry()), qPrintable(c->objectName()));
            for (QWidget* other : column)
                if (other != c)
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->objectName() + QLatin1Char('/') + other->objectName()));
        }
        const QList<QWidget*> top = {w->lblFile, w->lblQuality, w->lblTime, w->Slider3, w->Frame1, w->Slider1,
                                     w->lstFiles};
        for (QWidget* c : top)
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
        for (QWidget* b : {static_cast<QWidget*>(w->cmdLast), static_cast<QWidget*>(w->cmdMinimize)})
            QVERIFY(w->Frame1->rect().contains(b->geometry()));
        QVERIFY(w->grab().save(screenshotFolder() + QStringLiteral("/player_%1.png").arg(language.toLower())));
    }
};

VELLOMAR_TEST_MAIN(PlayerTest)
#include "tst_player.moc"
