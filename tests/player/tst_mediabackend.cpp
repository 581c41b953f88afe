#include <QApplication>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/QtMediaBackend.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include <QLabel>
#include <QSlider>
#include "support/TestSupport.h"

// The real media control on Qt Multimedia, headless: without a sound device GStreamer
// plays into a silent sink in real time.
class MediaBackendTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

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
        if (name.endsWith(QLatin1String(".wav")))
            return QFile::copy(wav, out) ? out : QString();
        if (name.endsWith(QLatin1String(".mp3")))
            return testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, out}) == 0 ? out : QString();
        return testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), out}) == 0
            ? out
            : QString();
    }

private Q_SLOTS:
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
        QTest::newRow("wav") << "tone copy.wav";
    }

    void playsARealFileToItsEnd()
    {
        QFETCH(QString, name);
        const QString file = make(name);
        QVERIFY2(!file.isEmpty(), "sox, lame and oggenc make the test files");
        platform::QtMediaBackend media;
        QSignalSpy known(&media, &platform::MediaBackend::durationKnown);
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        QSignalSpy failed(&media, &platform::MediaBackend::loadFailed);
        const quint64 load = media.setFileName(file);
        QCOMPARE(media.fileName(), file);
        media.setVolume(-1250);
        media.play();
        QVERIFY(known.wait(10000) || known.count() > 0);
        QCOMPARE(known.first().at(0).toULongLong(), load);
        QVERIFY2(std::abs(known.first().at(1).toDouble() - 1.2) < 0.15, qPrintable(known.first().at(1).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(media.currentPosition() > 0.3, 5000);
        QVERIFY(media.isPlaying());
        QVERIFY(ended.wait(10000) || ended.count() > 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toULongLong(), load);
        QVERIFY(!media.isPlaying());
        QCOMPARE(failed.count(), 0);
    }

    void aFileThatCannotBeDecodedFailsOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("noise") << QByteArray(30000, '\x5a') << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void aFileThatCannotBeDecodedFailsOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        const QString file = dir.filePath(QStringLiteral("broken %1.mp3").arg(QTest::currentDataTag()));
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        platform::QtMediaBackend media;
        QSignalSpy failed(&media, &platform::MediaBackend::loadFailed);
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        const quint64 load = media.setFileName(file);
        media.play();
        QVERIFY(failed.wait(10000) || failed.count() > 0);
        QTest::qWait(300);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toULongLong(), load);
        QCOMPARE(ended.count(), 0);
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
            QCOMPARE(w.media()->fileName(), wav);
            QCOMPARE(w.list().text(1), QStringLiteral("|> second.wav"));
            QCOMPARE(w.list().text(0), QStringLiteral("first.mp3"));
            QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > 0.3, 5000);
            // The end of the wav reaches the ogg, which the player does not play.
            QTRY_COMPARE_WITH_TIMEOUT(w.CurrentIndex, 3, 10000);
            QCOMPARE(w.list().text(2), QStringLiteral("(third.ogg) ***FileError***"));
            QCOMPARE(w.media()->fileName(), wav);
        }
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/real.mdb"));
    }

    void volumeInHundredthsOfADecibel()
    {
        QCOMPARE(platform::linearVolume(0), 1.0);
        QCOMPARE(platform::linearVolume(-2000), 0.1);
        QVERIFY(std::abs(platform::linearVolume(-600) - 0.501) < 0.001);
        QCOMPARE(platform::linearVolume(-20000), 0.0);
        QCOMPARE(platform::linearVolume(300), 1.0);
        platform::QtMediaBackend media;
        media.setVolume(-2500);
        QCOMPARE(media.volume(), -2500);
        media.setVolume(-99999);
        QCOMPARE(media.volume(), -10000);
    }
};

VELLOMAR_TEST_MAIN(MediaBackendTest)
#include "tst_mediabackend.moc"
