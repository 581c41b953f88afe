/*
 * Runs the player window against a fake media backend, a fresh database and a temporary music
 * folder, and checks what a user would see: row texts, labels, titles, pictures and the log of
 * calls that reach the backend. Before each test, init builds these in a fixed order, and cleanup
 * takes them down again. Most tests store a few songs, fill the list, start an entry and then let
 * the fake report a duration, a position, an end or an error. Entry numbers in PlayFile,
 * CurrentIndex and selectedRow count from 1, with selectedRow 0 for no selection, while rows read
 * through list() count from 0.
 */
#include "support/DragDrop.h"
#include "PlayerFixture.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include "core/MainWindowInterface.h"
#include "platform/Opener.h"

using namespace playertest;

// Checks within one test build on each other: later expectations depend on markers, index and log
// entries left by earlier steps. Inserting a PlayFile or a click in the middle therefore changes
// the results further down.
class PlayerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> music;
    // Declared before the window so that, even without cleanup, C++ destroys the window first and
    // then the media guard and the folder.
    std::unique_ptr<testsupport::FakeMediaGuard> media;
    std::unique_ptr<frmPlayer> w;

    // Looks the backend up again on each call instead of keeping a reference. It needs a player
    // that has already created one, which init checks with QVERIFY before a test starts.
    testsupport::FakeMediaBackend& fake() { return *media->latest(); }

    // Returns the full path of a file that now exists in the temporary folder. Existence matters
    // because the player gives a missing file the failure mark instead of opening it.
    QString song(const QString& name)
    {
        const QString path = music->filePath(name);
        touch(path);
        return path;
    }

    // Stored, existing files "a".."e" (artist A, title of the letter), 75 seconds each.
    QStringList storedSongs(int count)
    {
        // Paths come back in the order stored, so paths[0] is "a.mp3" and, once filled, entry 1.
        // Letters are counted up from 'a', so count must stay at 26 or below to give letters.
        // Tests that address files by database id also rely on this order.
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString letter = QString(QChar('a' + i));
            paths << song(letter + QStringLiteral(".mp3"));
            // The length of 75 seconds is what the labels later show as 01:15, and 128 is what
            // appears as "128 bit".
            storeFile(paths.last(), QStringLiteral("A"), letter, 75, 128);
        }
        return paths;
    }

    // Adds the paths one at a time through the player. This starts nothing, and on an empty list
    // it leaves the first row selected, so a test begins at entry 1 without a marker.
    void fill(const QStringList& paths)
    {
        for (const QString& p : paths)
            w->AddPlaylist(p);
    }

private Q_SLOTS:
    // Ending the program is turned into an exception, so a test can observe the shutdown without
    // losing the test process.
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    // Settings, database and globals must be ready before the window is built, because the window
    // takes its language and state from them. A failed QVERIFY here makes Qt Test skip the test
    // function.
    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/player.mdb"));
        // With this flag false, closing the player calls the terminator, which throws here. The
        // test for that case clears the flag itself.
        G().MainWindowOpen = true;
        music = std::make_unique<QTemporaryDir>();
        // The guard has to be in place before the player is constructed, so that the player gets
        // the fake as its media backend.
        media = std::make_unique<testsupport::FakeMediaGuard>();
        w = std::make_unique<frmPlayer>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(media->latest());
    }

    // Takes things down in the reverse order of init: first the window, then the backend it talks
    // to, then the folder holding its files. Globals are reset after the window has gone, since
    // closing it still reads and writes them.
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
        // The initial caption has no space before the percent sign. Once the slider moves, the
        // text is built anew with a space, as in "50 %".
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

    // Runs once per language because caption lengths differ. An entry is playing during the check,
    // so the labels hold real text rather than their empty state.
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
            // A control narrower than its size hint would cut off its caption, which a longer
            // translation can cause without any overlap showing up.
            QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
            QVERIFY2(!c->geometry().intersects(w->lstFiles->geometry()), qPrintable(c->objectName()));
            // Compares each pair of the column in both directions. The failure message names both
            // controls, so a broken layout can be found without opening the screenshot.
            for (QWidget* other : column)
                if (other != c)
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->objectName() + QLatin1Char('/') + other->objectName()));
        }
        const QList<QWidget*> top = {w->lblFile, w->lblQuality, w->lblTime, w->Slider3, w->Frame1, w->Slider1,
                                     w->lstFiles};
        for (QWidget* c : top)
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
        // These buttons are children of Frame1, and Qt gives a geometry relative to the parent.
        // They are therefore checked against the frame's rectangle and not the window's.
        for (QWidget* b : {static_cast<QWidget*>(w->cmdLast), static_cast<QWidget*>(w->cmdMinimize)})
            QVERIFY(w->Frame1->rect().contains(b->geometry()));
        QVERIFY(w->grab().save(screenshotFolder() + QStringLiteral("/player_%1.png").arg(language.toLower())));
    }

    // Follows one successful start through all the places it shows up: backend, index, selection,
    // row marker and labels.
    void playFileShowsTheEntryAndMarksItsRow()
    {
        const QStringList paths = storedSongs(3);
        fill(paths);
        QCOMPARE(rows(*w), (QStringList{"A - a", "A - b", "A - c"}));
        QCOMPARE(w->selectedRow(), 1);
        w->PlayFile(2);
        QCOMPARE(fake().opened(), QStringList{paths[1]});
        QVERIFY(fake().isPlaying());
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(w->selectedRow(), 2);
        QCOMPARE(rows(*w), (QStringList{"A - a", "|> A - b", "A - c"}));
        QCOMPARE(w->lblFile->text(), QStringLiteral("b.mp3"));
        QCOMPARE(w->lblFile->toolTip(), paths[1]);
        QCOMPARE(w->lblQuality->text(), QStringLiteral("128 bit"));
        // Before a position has been read, the time label shows the whole length: 75 seconds is 1
        // minute and 15 seconds.
        QCOMPARE(w->lblTime->text(), QStringLiteral("01:15"));
        QCOMPARE(w->lblLength->text(), QStringLiteral("Spieldauer: 01:15 min"));
        fake().knowDuration(75.5); // halves go to the even number
        // The slider range follows the duration the backend reports, 75.5 rounded to 76, while the
        // length label keeps the stored 75 seconds and still reads 01:15.
        QCOMPARE(w->Slider1->maximum(), 76);
        QCOMPARE(w->lblLength->text(), QStringLiteral("Spieldauer: 01:15 min"));
        // Starting it again never doubles the marker.
        w->PlayFile(2);
        QCOMPARE(w->list().text(1), QStringLiteral("|> A - b"));
        // Out of range: only the caption.
        w->PlayFile(0);
        w->PlayFile(4);
        // Entries run from 1 to 3 here, so 0 and 4 are both outside. The count stays at 2 from the
        // two valid starts, and the index does not move.
        QCOMPARE(fake().opened().size(), 2);
        QCOMPARE(w->CurrentIndex, 2);
    }

    // The two ogg rows show that the extension is matched without regard to case. The other two
    // have an mp3 name but no readable file behind it: one does not exist, the other is a
    // directory.
    void oggAndUnreadableFilesGetTheFailureMark_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ogg") << "c.ogg";
        QTest::newRow("OGG") << "c.OGG";
        QTest::newRow("missing") << "gone.mp3";
        QTest::newRow("folder") << "folder.mp3";
    }

    void oggAndUnreadableFilesGetTheFailureMark()
    {
        QFETCH(QString, name);
        const QStringList paths = storedSongs(2);
        const QString bad = music->filePath(name);
        // The row name decides what is put on disk: names beginning with "c." become files,
        // "folder" becomes a directory, and "gone.mp3" is left missing on purpose.
        if (name.startsWith(QLatin1String("c.")))
            touch(bad);
        else if (name.startsWith(QLatin1String("folder")))
            QDir().mkpath(bad);
        // The entry is stored even when the file is missing, so the row text comes from the
        // database and the failure can only come from the file itself.
        storeFile(bad, QStringLiteral("Artist"), QStringLiteral("Title"), 100);
        fill({paths[0], bad, paths[1]});
        w->PlayFile(1);
        w->PlayFile(2);
        // The media control keeps what it played, the labels keep the previous file.
        QCOMPARE(fake().opened(), QStringList{paths[0]});
        QCOMPARE(w->lblFile->text(), QStringLiteral("a.mp3"));
        QCOMPARE(w->list().text(1), QStringLiteral("(Artist - Title) ***FileError***"));
        QCOMPARE(w->selectedRow(), 2);
        // The index moves to the failed entry although the backend still holds the first file.
        // That is what lets Next continue with entry 3 instead of trying entry 2 again.
        QCOMPARE(w->CurrentIndex, 2);
        // A second attempt must not wrap the text again into a doubled pair of parentheses and a
        // second failure mark.
        w->PlayFile(2);
        QCOMPARE(w->list().text(1), QStringLiteral("(Artist - Title) ***FileError***"));
        // Next goes on past it.
        w->cmdNext_Click();
        QCOMPARE(fake().opened().last(), paths[1]);
    }

    void aFileTheMediaControlRefusesLeavesThePlayingOneAlone_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("playingRow");
        // The double-click takes the marker off the current row before it starts one; Enter does not.
        QTest::newRow("double-click") << true << "A - a";
        QTest::newRow("Enter") << false << "|> A - a";
    }

    // Unlike a missing file, this one exists and is refused by the backend itself. The refusal
    // must leave the file that is playing, its labels and its slider range untouched, and mark
    // just the refused row.
    void aFileTheMediaControlRefusesLeavesThePlayingOneAlone()
    {
        QFETCH(bool, doubleClick);
        QFETCH(QString, playingRow);
        const QStringList paths = storedSongs(3);
        fill(paths);
        // Has to be registered before the attempt, as the fake decides at the moment of opening
        // whether it refuses.
        fake().undecodable << paths[1];
        w->lstFiles->setFocus();
        w->PlayFile(1);
        fake().knowDuration(75);
        fake().moveTo(12);
        // Waits for the player's own timer to pick up the position. Without a value other than the
        // start state, the comparison of the labels before and after would prove little.
        QTRY_COMPARE(w->lblTime->text(), QStringLiteral("00:12"));
        // Collects what describes the playing file into one list, so the state before and after
        // the refusal can be compared in one step.
        const auto shown = [this] {
            return QStringList{w->lblFile->text(), w->lblFile->toolTip(), w->lblQuality->text(), w->lblLength->text(),
                               w->lblTime->text(), QString::number(w->Slider1->maximum())};
        };
        const QStringList before = shown();
        // Both ways lead to entry 2. The mouse branch sends a single click first, as a real
        // double-click does, and the keyboard branch moves down one row and then presses Enter.
        if (doubleClick) {
            const QRect r = w->lstFiles->visualRect(w->list().index(1));
            QTest::mouseClick(w->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(w->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        } else {
            QTest::keyClick(w->lstFiles, Qt::Key_Down);
            QTest::keyClick(w->lstFiles, Qt::Key_Return);
        }
        // The log proves that the backend was really asked and refused. Without this line the test
        // would also pass if the player had never tried to open the file.
        QVERIFY(fake().calls.contains(QStringLiteral("refuse ") + paths[1]));
        QCOMPARE(fake().opened(), QStringList{paths[0]});
        QCOMPARE(fake().fileName(), paths[0]);
        QVERIFY(fake().isPlaying());
        QCOMPARE(rows(*w), (QStringList{playingRow, "(A - b) ***FileError***", "A - c"}));
        QCOMPARE(shown(), before);
        // The index points at the refused entry while file 1 plays on. When file 1 ends, the
        // player goes from 2 to 3, not from 1 to 2.
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(w->selectedRow(), 2);
        // The file that plays on ends into the entry after the refused one.
        fake().finish();
        QCOMPARE(fake().opened().last(), paths[2]);
        QCOMPARE(w->list().text(2), QStringLiteral("|> A - c"));
        QCOMPARE(w->lblFile->text(), QStringLiteral("c.mp3"));
    }

    // Needs the command line tools sox and lame. It makes a real half-second tone and encodes it
    // at 160 kbit/s, because the bit rate has to be read from a genuine mp3 when the database has
    // no entry.
    void aFileTheStoreDoesNotKnowTakesItsFactsFromTheFile()
    {
        const QString mp3 = music->filePath(QStringLiteral("loose file.mp3"));
        const QString wav = music->filePath(QStringLiteral("tone.wav"));
        QCOMPARE(testsupport::run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5",
                                                          "sine", "440"}),
                 0);
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {"--quiet", "-b", "160", wav, mp3}), 0);
        w->AddPlaylist(mp3);
        // Without an artist and title from the database, the row falls back to the file name.
        QCOMPARE(rows(*w), QStringList{"loose file.mp3"});
        w->PlayFile(1);
        QCOMPARE(w->lblQuality->text(), QStringLiteral("160 bit"));
        // No length is known until the backend reports one, so the label starts at zero. The
        // reported 3.4 seconds then become 3 in both the label and the slider range.
        QCOMPARE(w->lblLength->text(), QStringLiteral("Spieldauer: 00:00 min"));
        fake().knowDuration(3.4);
        QCOMPARE(w->lblLength->text(), QStringLiteral("Spieldauer: 00:03 min"));
        QCOMPARE(w->Slider1->maximum(), 3);
    }

    // A null length must not stop an entry from playing. The backend's duration fills the gap: 200
    // seconds are 3 minutes and 20 seconds, so 03:20.
    void nullValuesInTheStorePlayWithEmptyValues()
    {
        const QString path = song(QStringLiteral("n.mp3"));
        storeFile(path, QStringLiteral("N"), QStringLiteral("Null"), QVariant());
        w->AddPlaylist(path);
        w->PlayFile(1);
        QCOMPARE(w->list().text(0), QStringLiteral("|> N - Null"));
        fake().knowDuration(200);
        QCOMPARE(w->lblLength->text(), QStringLiteral("Spieldauer: 03:20 min"));
        // A length of 0 in the store takes the media control's duration as well.
        const QString zero = song(QStringLiteral("z.mp3"));
        storeFile(zero, QStringLiteral("Z"), QStringLiteral("Zero"), 0);
        w->AddPlaylist(zero);
        w->PlayFile(2);
        fake().knowDuration(61);
        // With no usable stored length, the time label is also rewritten when the duration
        // arrives: 61 seconds give 01:01.
        QCOMPARE(w->lblTime->text(), QStringLiteral("01:01"));
    }

    // Errors arrive after the start and carry the number of the load they belong to. The test
    // checks that the mark follows the entry of that load, not the current index or the old row
    // number.
    void aDecodeErrorMarksTheRowOfItsLoad()
    {
        const QStringList paths = storedSongs(4);
        fill(paths);
        w->PlayFile(3);
        // Remembered now because later starts get a load number of their own, and the test needs
        // this one to send both a matching and an outdated error.
        const quint64 load = fake().load();
        // The user moves on in the list before the media control answers.
        w->lstFiles->setFocus();
        QTest::keyClick(w->lstFiles, Qt::Key_Down);
        QCOMPARE(w->CurrentIndex, 4);
        w->lstFiles->selectionModel()->setCurrentIndex(w->list().index(0), QItemSelectionModel::ClearAndSelect);
        w->cmdRem_Click(); // row 1 goes: the failing entry is now row 2
        fake().fail(QStringLiteral("not an mp3"), load);
        // The second error of the same load must change nothing, otherwise the row would be
        // wrapped twice.
        fake().fail(QStringLiteral("again"), load);
        // The play marker is part of the row text at this moment, so it ends up inside the
        // parentheses.
        QCOMPARE(rows(*w), (QStringList{"A - b", "(|> A - c) ***FileError***", "A - d"}));
        // A late error of an earlier load is not this load's.
        w->PlayFile(3);
        fake().fail(QStringLiteral("stale"), load);
        QCOMPARE(w->list().text(2), QStringLiteral("|> A - d"));
        // An error sent without a load number lands on the file that is playing now, in contrast
        // to the outdated one just before.
        fake().fail();
        QCOMPARE(w->list().text(2), QStringLiteral("(|> A - d) ***FileError***"));
    }

    // Calls the timer handler directly, so the result does not depend on when the next tick comes.
    // Position 50.4 is shown as 50.
    void timeDisplay()
    {
        fill(storedSongs(1));
        w->PlayFile(1);
        fake().knowDuration(200);
        fake().moveTo(50.4);
        w->Timer1_Timer();
        QCOMPARE(w->Slider1->value(), 50);
        QCOMPARE(w->PlayPosition, 50);
        QCOMPARE(w->lblTime->text(), QStringLiteral("00:50"));
        // A double-click on the time label switches between elapsed and remaining time. With a
        // length of 200 and a position of 50, 150 seconds remain, which is 02:30.
        QTest::mouseDClick(w->lblTime, Qt::LeftButton);
        QVERIFY(w->ShowRemaining && !w->ShowElapsed);
        w->Timer1_Timer();
        QCOMPARE(w->lblTime->text(), QStringLiteral("02:30"));
        // Past the slider's end the remaining time stays at zero.
        fake().moveTo(230);
        w->Timer1_Timer();
        QCOMPARE(w->lblTime->text(), QStringLiteral("00:00"));
        // The timer did not seek.
        QVERIFY(!fake().calls.join(',').contains(QLatin1String("seek")));
        QCOMPARE(w->Timer1.interval(), 100);
        QVERIFY(w->Timer1.isActive());
        QTest::mouseDClick(w->lblTime, Qt::LeftButton);
        QVERIFY(w->ShowElapsed && !w->ShowRemaining);
    }

    // Minutes are not carried into hours, so 6000 seconds read 100:00, and negative values are
    // shown as zero. A name without any slash is returned unchanged.
    void timeTexts()
    {
        QCOMPARE(frmPlayer::timeText(75), QStringLiteral("01:15"));
        QCOMPARE(frmPlayer::timeText(0), QStringLiteral("00:00"));
        QCOMPARE(frmPlayer::timeText(-1), QStringLiteral("00:00"));
        QCOMPARE(frmPlayer::timeText(-75), QStringLiteral("00:00"));
        QCOMPARE(frmPlayer::timeText(6000), QStringLiteral("100:00"));
        QCOMPARE(frmPlayer::FileNameOf(QStringLiteral("/a/b/c.mp3")), QStringLiteral("c.mp3"));
        QCOMPARE(frmPlayer::FileNameOf(QStringLiteral("c.mp3")), QStringLiteral("c.mp3"));
    }

    // Closing hides the window and empties it, but the object lives on and the same one is shown
    // again. The test checks which state is cleared, which is saved and which survives.
    void closingAndReopeningShowsTheElapsedTimeAgain()
    {
        fill(storedSongs(1));
        w->PlayFile(1);
        QTest::mouseDClick(w->lblTime, Qt::LeftButton);
        QVERIFY(w->ShowRemaining);
        w->move(300, 200);
        QVERIFY(w->close());
        QVERIFY(!G().PlayerOpen);
        QCOMPARE(w->list().count(), 0);
        QVERIFY(!w->media()); // playback ends with the window
        // The saved position is 15 times the pixel value: 300 becomes 4500 and 200 becomes 3000.
        // Reopening has to divide again to arrive at the same point.
        QCOMPARE(readSetting(Setting::WindowLeftPlayer), QStringLiteral("4500"));
        QCOMPARE(readSetting(Setting::WindowTopPlayer), QStringLiteral("3000"));
        w->show();
        QVERIFY(G().PlayerOpen);
        // Showing the window sets ShowElapsed again but leaves ShowRemaining as it was, so both
        // are true here. The next double-click then clears ShowElapsed.
        QVERIFY(w->ShowElapsed && w->ShowRemaining);
        QCOMPARE(w->pos(), QPoint(300, 200));
        QTest::mouseDClick(w->lblTime, Qt::LeftButton);
        QVERIFY(!w->ShowElapsed && w->ShowRemaining);
    }

    void closingWithoutTheMainWindowEndsTheProgram()
    {
        G().MainWindowOpen = false;
        // Form_Unload is called directly instead of closing the window, because Qt does not
        // support exceptions that pass through its event handling.
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, w->Form_Unload());
        // The flag is already cleared when the terminator is called, since the exception ends the
        // handler at that point.
        QVERIFY(!G().PlayerOpen);
    }

    void minimizedCaptionIsTheRowWithoutTheMarker()
    {
        fill(storedSongs(2));
        w->PlayFile(2);
        w->showMinimized();
        QCoreApplication::processEvents();
        // Cutting the two marker characters off "|> A - b" leaves the space behind them, hence the
        // leading blank. The state change may reach the window late, so the test waits for it.
        QTRY_COMPARE(w->windowTitle(), QStringLiteral(" A - b"));
        w->showNormal();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Vellomar Player"));
    }

    // The index starts at 1 even when nothing plays, so Next goes to 2. At either end a further
    // click neither starts a file nor moves the index or the marker.
    void nextAndPreviousAtBothEnds()
    {
        const QStringList paths = storedSongs(3);
        fill(paths);
        // Next before anything was started starts entry 2.
        w->cmdNext_Click();
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(fake().opened(), QStringList{paths[1]});
        w->cmdNext_Click();
        w->cmdNext_Click();
        QCOMPARE(fake().opened().size(), 2);
        QCOMPARE(w->CurrentIndex, 3);
        QCOMPARE(w->list().text(2), QStringLiteral("|> A - c"));
        w->cmdLast_Click();
        w->cmdLast_Click();
        QCOMPARE(w->CurrentIndex, 1);
        QCOMPARE(rows(*w), (QStringList{"|> A - a", "A - b", "A - c"}));
        w->cmdLast_Click();
        QCOMPARE(w->CurrentIndex, 1);
        QCOMPARE(fake().opened(), (QStringList{paths[1], paths[2], paths[1], paths[0]}));
        QCOMPARE(rows(*w), (QStringList{"|> A - a", "A - b", "A - c"}));
        // On an empty list nothing happens.
        w->cmdRemAll_Click();
        w->cmdNext_Click();
        w->cmdLast_Click();
        // Emptying the list leaves the index at 1, and neither button moves it while there are no
        // rows.
        QCOMPARE(w->CurrentIndex, 1);
    }

    // The call log is cleared before each part, so that it holds just what the following clicks
    // sent to the backend.
    void pauseResumeStopAndPlay()
    {
        const QStringList paths = storedSongs(2);
        fill(paths);
        w->cmdPause_Click(); // nothing started yet
        QVERIFY(!w->Paused);
        w->PlayFile(1);
        fake().calls.clear();
        click(w->cmdPause);
        QVERIFY(w->Paused);
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellomar Player - Pause"));
        click(w->cmdPause);
        QVERIFY(!w->Paused);
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellomar Player"));
        // Resuming sends a plain "play", which continues the loaded file instead of starting the
        // entry anew.
        QCOMPARE(fake().calls, (QStringList{"pause", "play"}));
        fake().calls.clear();
        click(w->cmdStop);
        // Stop also goes back to position 0, and the row loses its marker.
        QCOMPARE(fake().calls, (QStringList{"stop", "seek 0"}));
        QCOMPARE(w->list().text(0), QStringLiteral("A - a"));
        // Play with the same row selected starts it from the beginning.
        click(w->cmdPlay);
        QCOMPARE(fake().opened(), (QStringList{paths[0]}));
        QCOMPARE(w->list().text(0), QStringLiteral("|> A - a"));
        // Play on another selected row: the old row keeps its marker.
        w->lstFiles->selectionModel()->setCurrentIndex(w->list().index(1), QItemSelectionModel::ClearAndSelect);
        click(w->cmdPlay);
        QCOMPARE(rows(*w), (QStringList{"|> A - a", "|> A - b"}));
        w->lstFiles->selectionModel()->clearSelection();
        // Without a selected row, Play has no entry to start, so the number of opened files stays
        // at 2.
        click(w->cmdPlay);
        QCOMPARE(fake().opened().size(), 2);
    }

    void repeatOptionsExcludeEachOther()
    {
        click(w->chkRepeat);
        QVERIFY(w->chkRepeat->isChecked());
        click(w->chkRepeatAll);
        QVERIFY(w->chkRepeatAll->isChecked() && !w->chkRepeat->isChecked());
        click(w->chkRepeat);
        QVERIFY(w->chkRepeat->isChecked() && !w->chkRepeatAll->isChecked());
    }

    // Runs through the end of a track with no option, with Repeat, with Repeat all, and finally on
    // the last entry without any option.
    void endOfTrack()
    {
        const QStringList paths = storedSongs(3);
        fill(paths);
        w->PlayFile(1);
        fake().finish();
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(rows(*w), (QStringList{"A - a", "|> A - b", "A - c"}));
        w->chkRepeat->setChecked(true);
        // With Repeat set, the same entry is opened again, so paths[1] appears twice in the log:
        // once from moving on and once from the repeat.
        fake().finish();
        QCOMPARE(fake().opened(), (QStringList{paths[0], paths[1], paths[1]}));
        w->chkRepeat->setChecked(false);
        w->chkRepeatAll->setChecked(true);
        w->PlayFile(3);
        // The selection is cleared to show that wrapping round to entry 1 depends on the index and
        // sets the selection itself.
        w->lstFiles->selectionModel()->clearSelection();
        fake().finish();
        QCOMPARE(w->CurrentIndex, 1);
        QCOMPARE(w->selectedRow(), 1);
        QCOMPARE(fake().opened().last(), paths[0]);
        w->chkRepeatAll->setChecked(false);
        w->PlayFile(3);
        fake().finish();
        QCOMPARE(w->CurrentIndex, 3);
        QCOMPARE(w->selectedRow(), 3);
        // The last row loses its marker; rows started directly keep theirs.
        QCOMPARE(rows(*w), (QStringList{"|> A - a", "|> A - b", "A - c"}));
        QCOMPARE(fake().opened().last(), paths[2]);
        // The end of an earlier file that arrives late changes nothing.
        const int opened = fake().opened().size();
        // The argument is a load number. Load 1 was replaced long ago, so its end must not push
        // the list forward.
        Q_EMIT fake().endOfStream(1);
        QCOMPARE(fake().opened().size(), opened);
    }

    // Moving on by itself tries just the next entry. If that one fails, playback does not skip
    // further; the index stays on the failed entry, from where Next reaches the one after it.
    void aMissingFileInTheMiddleStopsTheListThere()
    {
        const QStringList paths = storedSongs(3);
        // The file is deleted on disk but stays in the database, so its row still gets artist and
        // title when the list is filled.
        QFile::remove(paths[1]);
        fill(paths);
        w->PlayFile(1);
        fake().finish();
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(w->list().text(1), QStringLiteral("(A - b) ***FileError***"));
        QCOMPARE(fake().opened(), QStringList{paths[0]});
        w->cmdNext_Click();
        QCOMPARE(fake().opened().last(), paths[2]);
    }

    void positionSliderClickAndSeek()
    {
        fill(storedSongs(1));
        w->PlayFile(1);
        fake().knowDuration(300);
        QCOMPARE(w->Slider1->maximum(), 300);
        fake().calls.clear();
        const int width = w->Slider1->width();
        // Far from the thumb: the thumb goes to the click and the file is positioned there.
        QTest::mousePress(w->Slider1, Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, w->Slider1->height() / 2));
        QTest::mouseRelease(w->Slider1, Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, w->Slider1->height() / 2));
        // The expected value is the click's share of the width scaled to the 300 seconds: at a
        // width of 400, a click at 200 gives 200 / 400 * 300 = 150.
        QCOMPARE(w->Slider1->value(), int(std::nearbyint(double(width / 2) / width * 300)));
        QVERIFY(fake().calls.contains(QStringLiteral("seek %1").arg(w->Slider1->value())));
        QCOMPARE(fake().currentPosition(), double(w->Slider1->value()));
        // The timer moves the thumb without seeking.
        fake().calls.clear();
        fake().moveTo(20);
        w->Timer1_Timer();
        QCOMPARE(w->Slider1->value(), 20);
        // An empty log proves that a timer tick does not feed its own thumb movement back to the
        // backend as a seek, which would disturb playback at each tick.
        QVERIFY(fake().calls.isEmpty());
    }

    // Checks the border between a click near the thumb and one far from it. Clicks up to 30
    // seconds away are near; 31 seconds is already far.
    void positionSliderTolerance()
    {
        fill(storedSongs(1));
        w->PlayFile(1);
        fake().knowDuration(300);
        // Exactly 30 seconds beyond the thumb: left to the slider's own click handling.
        const int width = 300 * 4;
        // With 1200 pixels for 300 seconds, 4 pixels stand for one second, so the test can aim at
        // an exact second.
        w->Slider1->setFixedWidth(width);
        fake().calls.clear();
        QTest::mousePress(w->Slider1, Qt::LeftButton, Qt::NoModifier, QPoint(30 * 4, w->Slider1->height() / 2));
        QTest::mouseRelease(w->Slider1, Qt::LeftButton, Qt::NoModifier, QPoint(30 * 4, w->Slider1->height() / 2));
        QVERIFY(w->Slider1->value() != 30 || fake().calls.isEmpty());
        // Puts the thumb back to 0 so that the next click is measured from there. Pixel 31 * 4 + 1
        // = 125 gives 31.25, which rounds to 31. The right button is treated the same way as the
        // left.
        w->Slider1->setValue(0);
        QTest::mousePress(w->Slider1, Qt::RightButton, Qt::NoModifier, QPoint(31 * 4 + 1, w->Slider1->height() / 2));
        QCOMPARE(w->Slider1->value(), 31);
        QTest::mouseRelease(w->Slider1, Qt::RightButton, Qt::NoModifier, QPoint(31 * 4 + 1, w->Slider1->height() / 2));
    }

    void volumeSlider()
    {
        const int width = w->Slider3->width();
        QTest::mouseClick(w->Slider3, Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, w->Slider3->height() / 2));
        const int v = w->Slider3->value();
        // A pixel covers several slider steps, so the result may miss the middle by one pixel's
        // worth of steps plus one for rounding.
        QVERIFY(std::abs(v - 1250) <= 2500 / width + 1);
        // The backend's scale ends at 0 for full volume and goes down from there: slider 2500
        // gives 0 and slider 1250 gives -1250. The percentage is the slider value divided by 25.
        QCOMPARE(fake().volume(), v - 2500);
        QCOMPARE(w->lblPercent->text(), QString::number(v / 25) + QStringLiteral(" %"));
        w->Slider3->setValue(1250);
        QCOMPARE(fake().volume(), -1250);
        QCOMPARE(w->lblPercent->text(), QStringLiteral("50 %"));
    }

    // Arrow keys move the index along with the selection but leave the marker on the playing row.
    // From then on index and playing file differ, and Enter starts the entry the index points to.
    void listKeysAndDoubleClick()
    {
        const QStringList paths = storedSongs(4);
        fill(paths);
        w->lstFiles->setFocus();
        w->PlayFile(1);
        QTest::keyClick(w->lstFiles, Qt::Key_Down);
        QCOMPARE(w->selectedRow(), 2);
        QCOMPARE(w->CurrentIndex, 2);
        QCOMPARE(fake().opened().size(), 1); // arrows start nothing
        QCOMPARE(w->list().text(0), QStringLiteral("|> A - a"));
        QTest::keyClick(w->lstFiles, Qt::Key_Down);
        QTest::keyClick(w->lstFiles, Qt::Key_Return);
        QCOMPARE(w->CurrentIndex, 3);
        QCOMPARE(rows(*w), (QStringList{"|> A - a", "A - b", "|> A - c", "A - d"}));
        QTest::keyClick(w->lstFiles, Qt::Key_Up);
        QCOMPARE(w->CurrentIndex, 2);
        // A double-click takes the old marker off and plays the row under the pointer.
        const QRect r = w->lstFiles->visualRect(w->list().index(3));
        QTest::mouseClick(w->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(w->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QCOMPARE(w->CurrentIndex, 4);
        QCOMPARE(fake().opened().last(), paths[3]);
        QCOMPARE(w->list().text(3), QStringLiteral("|> A - d"));
        QTest::keyClick(w->lstFiles, Qt::Key_Delete);
        QCOMPARE(w->list().count(), 3);
        // Deleting the current last row, number 4, moves the index back to 3, the new end of the
        // list.
        QCOMPARE(w->CurrentIndex, 3);
    }

    // Entry 5 of 8 is current. Removing an earlier row or the current one lowers the index by one;
    // removing a later row leaves it at 5. After removing row 5 itself, the index of 4 lets Next
    // start the entry that has moved up into row 5.
    void removingEntries_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("current");
        QTest::newRow("before the current") << 3 << 4;
        QTest::newRow("the current") << 5 << 4;
        QTest::newRow("after the current") << 6 << 5;
    }

    void removingEntries()
    {
        QFETCH(int, removed);
        QFETCH(int, current);
        const QStringList paths = storedSongs(8);
        fill(paths);
        w->PlayFile(5);
        w->lstFiles->selectionModel()->setCurrentIndex(w->list().index(removed - 1), QItemSelectionModel::ClearAndSelect);
        click(w->cmdRem);
        QCOMPARE(w->CurrentIndex, current);
        QCOMPARE(w->list().count(), 7);
        QVERIFY(!w->colFiles().contains(paths[removed - 1]));
        // The selection keeps its row number, so the entry that followed the removed one is
        // selected now and several can be removed in a row.
        QCOMPARE(w->selectedRow(), removed);
        QVERIFY(fake().isPlaying()); // removing lets the playing file play on
    }

    void removingTheLastAndTheOnlyRow()
    {
        fill(storedSongs(3));
        w->lstFiles->selectionModel()->setCurrentIndex(w->list().index(2), QItemSelectionModel::ClearAndSelect);
        w->cmdRem_Click();
        // There is no following entry to move up after the last row is removed, so the selection
        // goes to the new last row, 2.
        QCOMPARE(w->selectedRow(), 2);
        w->cmdRemAll_Click();
        QCOMPARE(w->list().count(), 0);
        fill({song(QStringLiteral("only.mp3"))});
        w->cmdRem_Click();
        QCOMPARE(w->list().count(), 0);
        QCOMPARE(w->selectedRow(), 0);
        w->cmdRem_Click(); // nothing selected: nothing happens
    }

    // A list of one has a single possible order, so the exact result can be checked. For 40
    // entries the test checks what must hold for any order.
    void shuffle()
    {
        const QStringList one = storedSongs(1);
        fill(one);
        click(w->cmdRandomize);
        QCOMPARE(w->colFiles(), one);
        QCOMPARE(fake().opened(), one);
        QCOMPARE(G().RandomFileCount, 1);
        w->cmdRemAll_Click();
        QStringList many;
        for (int i = 0; i < 40; ++i) {
            many << song(QStringLiteral("s%1.mp3").arg(i));
            storeFile(many.last(), QStringLiteral("S"), QString::number(i), 10);
        }
        fill(many);
        w->cmdRandomize_Click();
        QStringList after = w->colFiles();
        // In theory a shuffle may return the original order, but with 40 entries the chance is one
        // in 40 factorial, so this does not fail in practice.
        QVERIFY(after != many);
        QCOMPARE(G().RandomFileCount, 40);
        QCOMPARE(fake().opened().last(), after.first());
        // Rows stay with their paths, marks included.
        for (int i = 0; i < 40; ++i)
            QVERIFY(w->list().text(i).endsWith(QStringLiteral("S - ") + QFileInfo(after[i]).baseName().mid(1)));
        // Sorting both lists takes the order out of the comparison and shows that no path was lost
        // or doubled.
        std::sort(after.begin(), after.end());
        std::sort(many.begin(), many.end());
        QCOMPARE(after, many);
    }

    // Rows follow the order of the paths passed in, not the order in the database.
    // G().AddToPlaylist decides whether a fill replaces the list or is appended to it.
    void fillFromTheFileListSelection()
    {
        const QStringList paths = storedSongs(5);
        w->FillPlaylist({paths[3], paths[1], paths[4]});
        QCOMPARE(rows(*w), (QStringList{"A - d", "A - b", "A - e"}));
        QCOMPARE(w->selectedRow(), 1);
        // Adding to a list that holds rows keeps them and the selection.
        G().AddToPlaylist = true;
        w->lstFiles->selectionModel()->setCurrentIndex(w->list().index(2), QItemSelectionModel::ClearAndSelect);
        w->FillPlaylist({paths[0], paths[2]});
        QCOMPARE(rows(*w), (QStringList{"A - d", "A - b", "A - e", "A - a", "A - c"}));
        QCOMPARE(w->selectedRow(), 3);
        // A path the store no longer knows ends the fill there; the rows before it stay.
        G().AddToPlaylist = false;
        w->FillPlaylist({paths[0], QStringLiteral("/not/stored.mp3"), paths[1]});
        // The third path is known to the database but comes after the unknown one, so it is not
        // added either.
        QCOMPARE(rows(*w), QStringList{"A - a"});
        QCOMPARE(w->colFiles(), QStringList{paths[0]});
    }

    void fillFromTheCategoryTree()
    {
        const QStringList paths = storedSongs(4);
        Db().execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values ('Rock', 'rock')"));
        const qint64 cat = Db().lastInsertId();
        // File ids by position in the category. In the fresh database, ids 1 to 4 are "a" to "d"
        // in the order they were stored, so 3, 1, 4, 2 must appear as c, a, d, b.
        const int order[] = {3, 1, 4, 2};
        for (int pos = 1; pos <= 4; ++pos)
            Db().execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                        "Filename, FilenameKey) values (?, ?, ?, 'Rock', 'rock', ?, ?)"),
                         {order[pos - 1], cat, pos, QStringLiteral("f"), QStringLiteral("f")});
        // Stands in for the main window's tree. Both lookups return the same node, whatever key is
        // asked for, so changing that one node changes what the player sees.
        struct Tree final : TreeNodeSource {
            TreeNodeInfo node;
            std::optional<TreeNodeInfo> selectedNode() const override { return node; }
            std::optional<TreeNodeInfo> nodeByKey(const QString&) const override { return node; }
        } tree;
        tree.node = {QStringLiteral("CAT_Rock"), QStringLiteral("Rock"), QStringLiteral("Parent")};
        w->FillPlaylistFromTree(2, &tree);
        QCOMPARE(rows(*w), (QStringList{"A - c", "A - a", "A - d", "A - b"}));
        QCOMPARE(w->colFiles(), (QStringList{paths[2], paths[0], paths[3], paths[1]}));
        QCOMPARE(w->selectedRow(), 1);
        w->PlayFileFromTree(1);
        QCOMPARE(fake().opened(), QStringList{paths[2]});
        QCOMPARE(w->lblQuality->text(), QStringLiteral("128 bit"));
        // An unknown category adds nothing; other modes add nothing.
        tree.node.key = QStringLiteral("CAT_Jazz");
        w->FillPlaylistFromTree(2, &tree);
        // The four rows from before are gone as well, because a fill replaces the list even when
        // it finds nothing to add.
        QCOMPARE(w->list().count(), 0);
        w->FillPlaylistFromTree(3, &tree);
        QCOMPARE(w->list().count(), 0);
        // Without a tree nothing is added either.
        tree.node.key = QStringLiteral("CAT_Rock");
        w->FillPlaylistFromTree(2, nullptr);
        QCOMPARE(w->list().count(), 0);
    }

    // The file exists and PlayFile could start it from its own facts, but starting from the tree
    // requires a database entry, so the row gets the failure mark.
    void playFromTreeFailsForAFileTheStoreDoesNotKnow()
    {
        const QString loose = song(QStringLiteral("loose.mp3"));
        w->AddPlaylist(loose);
        w->PlayFileFromTree(1);
        QCOMPARE(w->list().text(0), QStringLiteral("(loose.mp3) ***FileError***"));
    }

    // The first argument is a file id as text. Ids 2 and 3 are "b" and "c" in the fresh database;
    // 99 does not exist and adds no row.
    void randomAndChartSources()
    {
        const QStringList paths = storedSongs(3);
        w->FillRandomPlaylist(QStringLiteral("2"), 1);
        w->FillRandomPlaylist(QStringLiteral("3"), 2);
        w->FillRandomPlaylist(QStringLiteral("99"), 3);
        QCOMPARE(rows(*w), (QStringList{"A - b", "A - c"}));
        w->FillPlaylistFromCharts(paths[0]);
        QCOMPARE(rows(*w), QStringList{"A - a"});
    }

    // The dialogs are scripted: each one takes the next queued answer, so an answer has to be
    // queued before the action that opens the dialog.
    void addingAFileAndAFolder()
    {
        testsupport::DialogScript dialogs;
        const QString folder = music->filePath(QStringLiteral("album"));
        QDir().mkpath(folder + QStringLiteral("/sub"));
        // The names cover what a folder scan leaves out here: upper-case extensions, ogg, hidden
        // files and subfolders. Just A.mp3 and C.wav are expected.
        for (const char* name : {"A.mp3", "B.MP3", "C.wav", "D.ogg", ".hidden.mp3", "sub/E.mp3"})
            touch(folder + QLatin1Char('/') + QString::fromLatin1(name));
        dialogs->textAnswers.push_back(folder + QLatin1Char('/'));
        click(w->cmdAdd);
        QTRY_VERIFY(w->mnuAdd->isVisible());
        QCOMPARE(w->mnuAddFolder->text(), QStringLiteral("Ordner"));
        // The menu is closed and its action triggered directly, so the test does not have to click
        // inside an open popup.
        w->mnuAdd->hide();
        w->mnuAddFolder->trigger();
        QCOMPARE(dialogs->last("folder")->title, QStringLiteral("Wählen Sie einen Ordner"));
        QStringList added = rows(*w);
        // The first added entry is already playing and carries the marker. The marker is removed
        // and the rows are sorted, so the check does not depend on the order of the folder
        // listing.
        for (QString& r : added)
            r.remove(QStringLiteral("|> "));
        std::sort(added.begin(), added.end());
        QCOMPARE(added, (QStringList{"A.mp3", "C.wav"}));
        QCOMPARE(fake().opened().size(), 1); // the list had been empty: entry 1 starts
        dialogs->textAnswers.push_back(QStringLiteral("/System Volume Information/x"));
        w->mnuAddFolder->trigger();
        QCOMPARE(w->list().count(), 2);
        // An empty optional stands for a cancelled dialog, after which the list must be unchanged.
        dialogs->textAnswers.push_back(std::nullopt);
        w->mnuAddFile->trigger();
        QCOMPARE(w->list().count(), 2);
        const auto* asked = dialogs->last("open");
        QVERIFY(asked);
        dialogs->textAnswers.push_back(folder + QStringLiteral("/D.ogg"));
        w->mnuAddFile->trigger();
        // A file picked by hand is added even if its type is left out of a folder scan. The list
        // was not empty, so nothing new is started.
        QCOMPARE(w->list().text(2), QStringLiteral("D.ogg"));
        QCOMPARE(fake().opened().size(), 1);
    }

    void dropsFromTheDesktop()
    {
        const QStringList paths = storedSongs(2);
        const QString txt = song(QStringLiteral("notes.txt"));
        // Returns whether the target accepted the drag on entering, which is separate from whether
        // the drop then adds rows.
        const auto drop = [](QWidget* target, const QStringList& files) {
            const auto data = testsupport::fileManagerData(files);
            return testsupport::dragAndDrop(target, data.get()).entered;
        };
        QVERIFY(drop(w->lstFiles->viewport(), {txt, paths[0]}));
        // The drag is accepted, but the first file decides about the drop: with a text file in
        // front nothing is added, and with an mp3 in front the text file is taken along too.
        QCOMPARE(w->list().count(), 0);
        drop(w->lstFiles->viewport(), {paths[0], txt});
        QCOMPARE(rows(*w), (QStringList{"A - a", "notes.txt"}));
        QCOMPARE(fake().opened().size(), 0); // a drop on the list starts nothing
        drop(w.get(), {paths[1]});
        // A drop on the window itself replaces the two rows and starts the new entry, unlike a
        // drop on the list.
        QCOMPARE(rows(*w), QStringList{"|> A - b"});
        QCOMPARE(fake().opened(), QStringList{paths[1]});
    }

    // A file manager offering Copy or Move, Move proposed, is answered Copy on the list and on
    // the window: told "moved", it might delete the file.
    void dropsAnswerCopy()
    {
        const auto data = testsupport::fileManagerData(storedSongs(1));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // Confirms that this combination of offered actions and Shift really proposes Move.
        // Otherwise the Copy answer below could simply be the proposed action and would prove
        // nothing.
        QDropEvent probe(QPointF(1, 1), offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(probe.proposedAction(), Qt::MoveAction);
        for (QWidget* target : {static_cast<QWidget*>(w->lstFiles->viewport()), static_cast<QWidget*>(w.get())}) {
            const testsupport::DragResult r = testsupport::dragAndDrop(target, data.get(), {}, Qt::ShiftModifier, offered);
            QVERIFY(r.dropped);
            QCOMPARE(r.action, Qt::CopyAction);
        }
        QCOMPARE(rows(*w), QStringList{"|> A - a"}); // the window's drop replaced the list and plays
    }

    void playlistsThroughTheDialogs()
    {
        testsupport::DialogScript dialogs;
        const QStringList paths = storedSongs(2);
        // One stored entry without a length and one file missing from the database, so both cases
        // of an unknown length end up in the saved playlist.
        Db().execute(QStringLiteral("Update Files set Length = NULL where Path = ?"), {paths[1]});
        const QString loose = song(QStringLiteral("x y.wav"));
        fill({paths[0], paths[1], loose});
        const QString list = music->filePath(QStringLiteral("mine"));
        dialogs->textAnswers.push_back(list);
        click(w->cmdCreatePlaylist);
        const auto* asked = dialogs->last("save");
        QVERIFY(asked);
        QFile f(list); // saved under the name as typed
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines end in CR LF. Unknown lengths are written as 0, and an entry without a stored
        // title uses its file name without the extension.
        QCOMPARE(f.readAll(), QByteArray("#EXTM3U\r\n#EXTINF:75,a\r\n") + paths[0].toUtf8() + "\r\n#EXTINF:0,b\r\n"
                                  + paths[1].toUtf8() + "\r\n#EXTINF:0,x y\r\n" + loose.toUtf8() + "\r\n");
        dialogs->textAnswers.push_back(std::nullopt);
        click(w->cmdCreatePlaylist);
        // Loading: rows show file names, a missing file is left out, entry 1 starts.
        QFile::remove(paths[1]);
        fake().calls.clear();
        dialogs->textAnswers.push_back(list);
        click(w->cmdLoadPlaylist);
        QCOMPARE(rows(*w), (QStringList{"|> a.mp3", "x y.wav"}));
        QCOMPARE(fake().opened(), QStringList{paths[0]});
        // A playlist that cannot be opened leaves the list empty and starts nothing.
        dialogs->textAnswers.push_back(music->filePath(QStringLiteral("none.m3u")));
        click(w->cmdLoadPlaylist);
        QCOMPARE(w->list().count(), 0);
        QCOMPARE(fake().opened().size(), 1);
    }

    // Moving over a button gives it the highlighted picture, and moving over other controls may
    // put the normal one back. The test walks the mouse through both kinds of control.
    void pictureButtons()
    {
        mouseMove(w->cmdPlay);
        QCOMPARE(w->cmdPlay->picture(), QStringLiteral("playblue"));
        mouseMove(w->cmdStop);
        QCOMPARE(w->cmdStop->picture(), QStringLiteral("stopblue"));
        for (PictureButton* b : {w->cmdLast, w->cmdPlay, w->cmdPause, w->cmdNext, w->cmdMaindialog, w->cmdMinimize})
            QVERIFY(!b->picture().endsWith(QLatin1String("blue")));
        QTest::mousePress(w->cmdNext, Qt::RightButton);
        QCOMPARE(w->cmdNext->picture(), QStringLiteral("nextdown"));
        // Moving the mouse while the button is held replaces the pressed picture with the
        // highlighted one, and the release keeps that.
        mouseMove(w->cmdNext);
        QCOMPARE(w->cmdNext->picture(), QStringLiteral("nextblue"));
        QTest::mouseRelease(w->cmdNext, Qt::RightButton);
        QCOMPARE(w->cmdNext->picture(), QStringLiteral("nextblue"));
        mouseMove(w->cmdMaindialog);
        mouseMove(w->Slider1);
        QCOMPARE(w->cmdMaindialog->picture(), QStringLiteral("maindialogblue"));
        mouseMove(w->Slider3);
        QCOMPARE(w->cmdMaindialog->picture(), QStringLiteral("maindialogblue"));
        mouseMove(w->lblLength); // not a control that puts pictures back
        QCOMPARE(w->cmdMaindialog->picture(), QStringLiteral("maindialogblue"));
        mouseMove(w->lstFiles->viewport());
        QCOMPARE(w->cmdMaindialog->picture(), QStringLiteral("maindialog"));
        for (QWidget* reset : std::initializer_list<QWidget*>{w->Frame1, w->Label, w->lblFile, w->lblPercent, w->lblTime}) {
            // The button has to be highlighted anew on each round, otherwise there would be
            // nothing for the next control to reset.
            mouseMove(w->cmdPause);
            mouseMove(reset);
            QCOMPARE(w->cmdPause->picture(), QStringLiteral("pause"));
        }
        // Every picture of the list is there and differs from its neighbours.
        for (const QString& key : w->imlPlayButtons.keys()) {
            // Asks for 16 by 16 at pixel ratios 1 and 2. The second must yield 32 by 32 real
            // pixels, so that icons stay sharp on high-density screens.
            const QImage small = w->imlPlayButtons.icon(key).pixmap(QSize(16, 16), 1.0).toImage();
            const QImage large = w->imlPlayButtons.icon(key).pixmap(QSize(16, 16), 2.0).toImage();
            QCOMPARE(small.size(), QSize(16, 16));
            QCOMPARE(large.size(), QSize(32, 32));
        }
        QCOMPARE(w->imlPlayButtons.keys().size(), 21);
        QVERIFY(w->imlPlayButtons.icon("play").pixmap(16).toImage() != w->imlPlayButtons.icon("playblue").pixmap(16).toImage());
    }

    // The opener is replaced by one that just records, so no browser starts. German help lies
    // under "help", English under "helpE", and both pages must exist on disk.
    void helpOnF1()
    {
        auto opener = std::make_unique<testsupport::RecordingOpener>();
        testsupport::RecordingOpener* rec = opener.get();
        auto previous = platform::setOpener(std::move(opener));
        w->activateWindow();
        w->chkRepeat->setFocus();
        QTest::keyClick(w->chkRepeat, Qt::Key_F1);
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        G().Language = QStringLiteral("ENG");
        w->lstFiles->setFocus();
        QTest::keyClick(w->lstFiles, Qt::Key_F1);
        // Copied before the old opener is put back, because the recorder may be gone after that.
        // The checks come last, since a failing one leaves the function at once and would skip the
        // restore.
        const QStringList opened = rec->opened;
        platform::setOpener(std::move(previous));
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0].endsWith(QStringLiteral("/help/HTML/player.html")));
        QVERIFY(opened[1].endsWith(QStringLiteral("/helpE/HTML/player.html")));
        QVERIFY(QFileInfo::exists(opened[0]) && QFileInfo::exists(opened[1]));
    }

    // Uses a small main window that logs its calls. Showing it must come first, and the reloads
    // after it depend on LoadOverSearch and on how many rows the file list has.
    void theMainWindowButtonBringsTheMainWindowBack()
    {
        struct Main final : MainWindowInterface {
            QStringList calls;
            int rowsShown = 1;
            // Logs the flag as it is during the call, so "show 1" means that reloading was
            // suppressed while the window came up. Afterwards the flag must be off again.
            void showMainWindow() override { calls << QStringLiteral("show %1").arg(G().SuppressReload); }
            QWidget* widget() override { return nullptr; }
            void setPanelText(const QString&, const QString&) override { }
            void LoadDatabase(const QString& ids) override { calls << QStringLiteral("LoadDatabase '%1'").arg(ids); }
            void LoadTree() override { calls << QStringLiteral("LoadTree"); }
            int fileListRows() const override { return rowsShown; }
        } main;
        w->setMainWindow(&main);
        click(w->cmdMaindialog);
        QCOMPARE(main.calls, (QStringList{"show 1", "LoadDatabase ''", "LoadTree"}));
        QVERIFY(!G().SuppressReload);
        main.calls.clear();
        G().LoadOverSearch = true;
        w->cmdMaindialog_Click();
        // With LoadOverSearch set, the file list is left alone and just the tree is loaded. With
        // five rows shown, neither is loaded again.
        QCOMPARE(main.calls, (QStringList{"show 1", "LoadTree"}));
        main.calls.clear();
        main.rowsShown = 5;
        w->cmdMaindialog_Click();
        QCOMPARE(main.calls, (QStringList{"show 1"}));
        w->setMainWindow(nullptr);
    }

    void minimizeButton()
    {
        click(w->cmdMinimize);
        QTRY_VERIFY(w->isMinimized());
    }

    void aLongListFillsAtOnceAndStopsAtItsLimit()
    {
        QStringList paths;
        // One transaction around all the inserts; a commit for each of the 10000 rows would make
        // the setup very slow.
        Db().beginTransaction();
        for (int i = 0; i < 10000; ++i) {
            paths << QStringLiteral("/m/%1.mp3").arg(i);
            storeFile(paths.last(), QStringLiteral("A"), QString::number(i), i);
        }
        Db().commit();
        // None of these paths exist on disk. Filling the list needs just the database entries; a
        // file is looked at when it is started.
        w->FillPlaylist(paths);
        QCOMPARE(w->list().count(), 10000);
        QCOMPARE(w->list().text(9999), QStringLiteral("A - 9999"));
        // Three more fills offer 40000 entries in total, more than the list takes. The surplus is
        // dropped, and a single AddPlaylist on the full list adds nothing either.
        G().AddToPlaylist = true;
        w->FillPlaylist(paths);
        w->FillPlaylist(paths);
        w->FillPlaylist(paths);
        QCOMPARE(w->list().count(), PlayListModel::MaxEntries);
        w->AddPlaylist(paths[0]);
        QCOMPARE(w->list().count(), PlayListModel::MaxEntries);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// file has to be included after it for the signal and slot data to be built.
VELLOMAR_TEST_MAIN(PlayerTest)
#include "tst_player.moc"
