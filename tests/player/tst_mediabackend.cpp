/*
 * Plays generated tones through GstMediaBackend, first on its own and then inside frmPlayer. The
 * tones come from the command line tools sox, lame and oggenc and lie in one temporary folder that
 * all tests share. setFileName returns a load number, or 0 for a file it refuses, and the signals
 * for duration, end and failure carry that number, so a test can tell which load they belong to.
 * Playback runs in real time and reports through the event loop, so the tests wait with time
 * limits instead of checking at once. The window tests also need a language setting and a database
 * of their own.
 */
#include <QApplication>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/GstMediaBackend.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include <QLabel>
#include <QListView>
#include <QRandomGenerator>
#include <QSlider>
#include "support/TestSupport.h"

// The real media control on GStreamer's playbin, headless: without a sound server it
// plays into a silent sink in real time.
class MediaBackendTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Returns the path of a 1.2 second tone in the format its extension asks for, or an empty
    // string if a tool or the copy fails. tone.wav is made on the first call and is the source for
    // the others. Names that end in neither .wav nor .mp3 go to oggenc.
    QString make(const QString& name)
    {
        const QString wav = dir.filePath(QStringLiteral("tone.wav"));
        if (!QFileInfo::exists(wav) && testsupport::run(QStringLiteral("sox"),
                                                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                         QStringLiteral("16"), wav, QStringLiteral("synth"),
                                                         QStringLiteral("1.2"), QStringLiteral("sine"), QStringLiteral("440")})
                                            != 0)
            return {};
        const QString out = dir.filePath(name);
        // QFile::copy does not overwrite, so a .wav name can be made only once in the shared
        // folder.
        if (name.endsWith(QLatin1String(".wav")))
            return QFile::copy(wav, out) ? out : QString();
        if (name.endsWith(QLatin1String(".mp3")))
            return testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, out}) == 0 ? out : QString();
        return testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), out}) == 0
            ? out
            : QString();
    }

private Q_SLOTS:
    // This runs after a failed test too, where the early return has skipped the same steps at the
    // end of the window tests.
    void cleanup()
    {
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/real.mdb"));
    }

    void playsARealFileToItsEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp3") << "tone.mp3";
        QTest::newRow("ogg") << "tone.ogg";
        // Not "tone.wav", which is the source file itself and cannot be copied onto itself.
        QTest::newRow("wav") << "tone copy.wav";
    }

    void playsARealFileToItsEnd()
    {
        QFETCH(QString, name);
        const QString file = make(name);
        QVERIFY2(!file.isEmpty(), "sox, lame and oggenc make the test files");
        platform::GstMediaBackend media;
        // The spies are connected before the file is set, so a signal sent during loading is
        // counted as well.
        QSignalSpy known(&media, &platform::MediaBackend::durationKnown);
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        QSignalSpy failed(&media, &platform::MediaBackend::loadFailed);
        const quint64 load = media.setFileName(file);
        QCOMPARE(media.fileName(), file);
        media.setVolume(-1250);
        media.play();
        // wait only sees signals that arrive after it is called. The count covers one that came
        // earlier, in which case wait runs into its time limit and returns false.
        QVERIFY(known.wait(10000) || known.count() > 0);
        QCOMPARE(known.first().at(0).toULongLong(), load);
        // The tolerance leaves room for the padding that lossy encoders add to the tone.
        QVERIFY2(std::abs(known.first().at(1).toDouble() - 1.2) < 0.15, qPrintable(known.first().at(1).toString()));
        // A growing position shows that sound is really being played, which isPlaying alone would
        // not.
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.3, 5000);
        QVERIFY(media.isPlaying());
        QVERIFY(ended.wait(10000) || ended.count() > 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toULongLong(), load);
        QVERIFY(!media.isPlaying());
        QCOMPARE(failed.count(), 0);
    }

    // A tone of `seconds` at 440 Hz, made once per name.
    QString longTone(const QString& name, double seconds)
    {
        const QString out = dir.filePath(name);
        // The name alone decides: a later call with the same name gets the existing file, whatever
        // length it asks for.
        if (QFileInfo::exists(out))
            return out;
        const QString wav = dir.filePath(QStringLiteral("long.wav"));
        QFile::remove(wav);
        if (testsupport::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                     QStringLiteral("16"), wav, QStringLiteral("synth"),
                                                     QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")})
            != 0)
            return {};
        // Renaming uses up long.wav, while the mp3 branch has to delete it after encoding.
        if (name.endsWith(QLatin1String(".wav")))
            return QFile::rename(wav, out) ? out : QString();
        const bool made = testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, out}) == 0;
        QFile::remove(wav);
        return made ? out : QString();
    }

    void aFileThatCannotBeDecodedIsRefusedAndTheOldOnePlaysOn_data()
    {
        // The rows "random" and "empty" both carry no bytes. The test tells them apart by their
        // tag and fills only the first.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("noise") << QByteArray(30000, '\x5a') << true;
        QTest::newRow("random") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("RIFF not really a wave file\n") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void aFileThatCannotBeDecodedIsRefusedAndTheOldOnePlaysOn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        if (QByteArray(QTest::currentDataTag()) == "random") {
            // The fixed seed gives the same bytes in every run, so a failure can be repeated.
            QRandomGenerator rng(32);
            bytes.resize(40000);
            for (char& c : bytes)
                c = char(rng.bounded(256));
        }
        // The tag is part of the name, so no row finds the file of another and "missing" really
        // has none.
        const QString file = dir.filePath(QStringLiteral("broken %1.mp3").arg(QTest::currentDataTag()));
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // It has to last through the refusal and the checks after it. All rows share one copy,
        // since it is made once per name.
        const QString tone = longTone(QStringLiteral("playing on.mp3"), 2.5);
        QVERIFY(!tone.isEmpty());
        platform::GstMediaBackend media;
        QSignalSpy failed(&media, &platform::MediaBackend::loadFailed);
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        QSignalSpy known(&media, &platform::MediaBackend::durationKnown);
        const quint64 load = media.setFileName(tone);
        QVERIFY(load != 0);
        media.play();
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.3, 5000);
        // The refusal is the return value 0, given at once and not through loadFailed. Name, state
        // and duration must still be those of the tone.
        QCOMPARE(media.setFileName(file), 0u);
        QCOMPARE(media.fileName(), tone);
        QVERIFY(media.isPlaying());
        QVERIFY(std::abs(media.duration() - 2.5) < 0.1);
        // The position must move on from here, so a player that only claims to be playing would
        // fail.
        const double at = media.currentPosition();
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > at + 0.2, 5000);
        // The old file ends as its own load; the refused one never reports anything.
        QVERIFY(ended.wait(10000) || ended.count() > 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toULongLong(), load);
        QCOMPARE(failed.count(), 0);
        for (const QList<QVariant>& k : known)
            QCOMPARE(k.at(0).toULongLong(), load);
        // The next good file gets the next number.
        QCOMPARE(media.setFileName(tone), load + 1);
    }

    void aFileGoneBeforeItPlaysAgainFailsOnce()
    {
        // A file of its own, because the test deletes it.
        const QString tone = longTone(QStringLiteral("short lived.wav"), 1.0);
        QVERIFY(!tone.isEmpty());
        platform::GstMediaBackend media;
        QSignalSpy failed(&media, &platform::MediaBackend::loadFailed);
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        const quint64 load = media.setFileName(tone);
        QVERIFY(load != 0);
        media.play();
        // The file loads well and is deleted only after the stop, so the failure belongs to the
        // second play and not to setFileName.
        media.stop();
        QVERIFY(QFile::remove(tone));
        media.play();
        // The state is already false here, while the signal may still be on its way.
        QVERIFY(!media.isPlaying());
        QVERIFY(failed.wait(5000) || failed.count() > 0);
        // Another play of the lost file must not report again. Pending events are handled before
        // counting, so a second signal would be seen.
        media.play();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toULongLong(), load);
        QCOMPARE(ended.count(), 0);
        QVERIFY(!media.isPlaying());
    }

    void pauseSeekStopAndPlayAgain()
    {
        const QString tone = longTone(QStringLiteral("transport.mp3"), 3.0);
        QVERIFY(!tone.isEmpty());
        platform::GstMediaBackend media;
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        const quint64 load = media.setFileName(tone);
        QVERIFY(load != 0);
        QCOMPARE(media.currentPosition(), 0.0);
        media.play();
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.2, 5000);
        media.pause();
        QVERIFY(!media.isPlaying());
        const double paused = media.currentPosition();
        // Long enough for a running player to move by 0.3 seconds, against the 0.05 allowed.
        QTest::qWait(300);
        QVERIFY2(std::abs(media.currentPosition() - paused) < 0.05, qPrintable(QString::number(media.currentPosition())));
        media.play();
        QVERIFY(media.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > paused + 0.1, 5000);
        media.setCurrentPosition(2.0);
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() >= 2.0, 5000);
        // Stop goes back to the start, and the next play starts there.
        media.stop();
        QVERIFY(!media.isPlaying());
        QCOMPARE(media.currentPosition(), 0.0);
        // A pause after a stop changes nothing: the position stays at the start.
        media.pause();
        QCOMPARE(media.currentPosition(), 0.0);
        media.play();
        QVERIFY(media.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.1, 5000);
        // Playback had reached 2.0 before the stop, so a value below 1.5 shows that it began again
        // at 0.
        QVERIFY(media.currentPosition() < 1.5);
        // A position set while stopped is where the next play begins.
        media.stop();
        media.setCurrentPosition(2.5);
        QCOMPARE(media.currentPosition(), 2.5);
        media.play();
        // From 2.5 the three second tone has about half a second left.
        QVERIFY(ended.wait(5000) || ended.count() > 0);
        // The two stops before this must not count as an end, so there is one signal only.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toULongLong(), load);
        QVERIFY(!media.isPlaying());
        // Play after the end starts the file again.
        media.play();
        QVERIFY(media.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.1, 5000);
        QVERIFY(media.currentPosition() < 1.5);
    }

    void thePlayerWindowKeepsPlayingPastAFileItCannotDecode()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/real.mdb"));
        G().MainWindowOpen = true;
        const QString tone = longTone(QStringLiteral("first long.mp3"), 3.0);
        QVERIFY(!tone.isEmpty());
        const QString fake = dir.filePath(QStringLiteral("fake.mp3"));
        {
            // The block closes the file, so all its bytes are on disk before the player opens it.
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QRandomGenerator rng(8);
            QByteArray bytes(50000, '\0');
            for (char& c : bytes)
                c = char(rng.bounded(256));
            f.write(bytes);
        }
        {
            // The window lives in its own block, so it and its media control are gone before the
            // globals are reset and the database file is removed.
            frmPlayer w;
            w.show();
            // The clicks below need a list that is laid out and on the screen.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.AddPlaylist(tone);
            w.AddPlaylist(fake);
            // PlayFile and CurrentIndex count from 1, the list's rows from 0: PlayFile(1) plays
            // row 0, and the fake file is row 1.
            w.PlayFile(1);
            QCOMPARE(w.lblLength->text(), QStringLiteral("Spieldauer: 00:03 min"));
            QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > 0.3, 5000);
            // Taken while the good file plays. The refused file must leave all four values as they
            // are.
            const QStringList before{w.lblFile->text(), w.lblQuality->text(), w.lblLength->text(),
                                     QString::number(w.Slider1->maximum())};
            const QRect r = w.lstFiles->visualRect(w.list().index(1));
            // The double click asks for the fake file by mouse, so the refusal goes through the
            // window's own handling.
            QTest::mouseClick(w.lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(w.lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QCOMPARE(w.list().text(1), QStringLiteral("(fake.mp3) ***FileError***"));
            // The first entry has no "|> " mark at this point, although its file is still playing.
            QCOMPARE(w.list().text(0), QStringLiteral("first long.mp3"));
            QCOMPARE((QStringList{w.lblFile->text(), w.lblQuality->text(), w.lblLength->text(),
                                  QString::number(w.Slider1->maximum())}),
                     before);
            QCOMPARE(w.lblFile->text(), QStringLiteral("first long.mp3"));
            QCOMPARE(w.media()->fileName(), tone);
            QVERIFY(w.media()->isPlaying());
            const double at = w.media()->currentPosition();
            QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > at + 0.2, 5000);
            QCOMPARE(w.list().text(1), QStringLiteral("(fake.mp3) ***FileError***"));
        }
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/real.mdb"));
    }

    void thePlayerWindowPlaysRealFilesOneAfterTheOther()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/real.mdb"));
        G().MainWindowOpen = true;
        const QString mp3 = make(QStringLiteral("first.mp3"));
        const QString wav = make(QStringLiteral("second.wav"));
        const QString ogg = make(QStringLiteral("third.ogg"));
        QVERIFY(!mp3.isEmpty() && !wav.isEmpty() && !ogg.isEmpty());
        {
            frmPlayer w;
            w.show();
            for (const QString& f : {mp3, wav, ogg})
                w.AddPlaylist(f);
            w.PlayFile(1);
            QVERIFY(w.media()->isPlaying());
            // Not in the store: the length comes from the media control once it knows it.
            QTRY_COMPARE_WITH_TIMEOUT(w.Slider1->maximum(), 1, 10000);
            QCOMPARE(w.lblLength->text(), QStringLiteral("Spieldauer: 00:01 min"));
            QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > 0.3, 5000);
            // The end of the mp3 starts the wav.
            QTRY_COMPARE_WITH_TIMEOUT(w.CurrentIndex, 2, 10000);
            // No call is made between the files: the end of one stream is what moves the window on
            // to the next.
            QCOMPARE(w.media()->fileName(), wav);
            QCOMPARE(w.list().text(1), QStringLiteral("|> second.wav"));
            QCOMPARE(w.list().text(0), QStringLiteral("first.mp3"));
            QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > 0.3, 5000);
            // The end of the wav reaches the ogg, which the player does not play.
            QTRY_COMPARE_WITH_TIMEOUT(w.CurrentIndex, 3, 10000);
            // The entry is marked and CurrentIndex moves to it, but the media control keeps the
            // wav. The refusal is the window's, since the backend alone plays an ogg to its end in
            // playsARealFileToItsEnd.
            QCOMPARE(w.list().text(2), QStringLiteral("(third.ogg) ***FileError***"));
            QCOMPARE(w.media()->fileName(), wav);
        }
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/real.mdb"));
    }

    void volumeInHundredthsOfADecibel()
    {
        // The factor is 10 to the power of value / 2000: -2000 gives 0.1 and -600 gives 10^-0.3,
        // about 0.501. At -20000 the result is exactly 0, not the tiny number of the formula, and
        // +300, which would give about 1.41, is held at 1.0.
        QCOMPARE(platform::linearVolume(0), 1.0);
        QCOMPARE(platform::linearVolume(-2000), 0.1);
        QVERIFY(std::abs(platform::linearVolume(-600) - 0.501) < 0.001);
        QCOMPARE(platform::linearVolume(-20000), 0.0);
        QCOMPARE(platform::linearVolume(300), 1.0);
        platform::GstMediaBackend media;
        media.setVolume(-2500);
        QCOMPARE(media.volume(), -2500);
        // The stored volume has a floor of -10000, so a lower value reads back as that.
        media.setVolume(-99999);
        QCOMPARE(media.volume(), -10000);
    }
};

VELLOMAR_TEST_MAIN(MediaBackendTest)
#include "tst_mediabackend.moc"
