/*
 * Measures playback as it reaches the sound server: when the tone begins after the action that
 * starts it, and for how long it lasts. The test files are made with sox and lame and the daemon
 * is started once for all tests; when it cannot run, the tests are skipped. Each test starts a
 * Recorder, takes a mark in recorded samples just before the sound is due, waits for the end of
 * play, collects the last samples and has both judged. The recording is the only clock: mark and
 * sound are positions in the same sample stream, so the delay is their difference divided by the
 * rate.
 */
#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/GstMediaBackend.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include "support/TestSupport.h"

#include <cstdlib>

// What a listener hears: a private PulseAudio daemon with one null sink whose monitor is
// recorded while the player plays a tone through it.
namespace {

// Used by sox, by parec and for turning samples into seconds. The null sink's rate is written out
// separately in the daemon's arguments, so a change here has to be made there too.
constexpr int kRate = 44100;
constexpr double kToneSeconds = 3.0;
// In seconds: at 44100 samples a second the sound has to begin within 8820 samples of the mark.
constexpr double kMaxStartDelay = 0.2;
// Samples above this are sound; the tone is near full scale, the null sink's silence is 0.
constexpr int kSoundLevel = 1000;

// Owns the daemon process. start() has to come before any client connects, because it also sets
// the PULSE_SERVER variable they read.
class SoundServer {
public:
    ~SoundServer()
    {
        // The process never ran when start() returned early over a missing program.
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        // Asks first and kills after five seconds; the waits keep the QProcess from being
        // destroyed with its process still running.
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // Starts the daemon on the private runtime folder; the reason when it cannot.
    QString start()
    {
        // All three programs are looked up before anything starts, so a missing one gives a reason
        // to skip instead of a failure halfway through.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            return QStringLiteral("pulseaudio and pulseaudio-utils are not installed (scripts/deps.sh --tests)");
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // Every client of this test (the player's sink, parec, pactl) talks to this daemon only.
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + runtime + QStringLiteral("/pulse/native")));
        // --system=false lets it run for root too (CI runs as root): a user daemon with a warning.
        m_daemon.setProgram(program);
        // -n leaves out the default script, so the two modules named here are the ones loaded at
        // start. The sink name rec gives the monitor its name, rec.monitor, which Recorder asks
        // for. Without --daemonize=no the daemon would detach, and m_daemon could neither watch
        // nor end it; the idle time of -1 keeps it alive between clients.
        m_daemon.setArguments({QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                               QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=false"),
                               QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
                               QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=rec rate=44100"),
                               QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1")});
        // The log goes to stderr; merged, it turns up in the readAll() calls that build the
        // failure reasons.
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("pulseaudio does not start: ") + m_daemon.errorString();
        // A started process does not yet answer on its socket, so pactl is asked until it
        // succeeds. With tries that fail at once, 100 rounds of 100 ms give the daemon about ten
        // seconds.
        for (int i = 0; i < 100; ++i) {
            if (m_daemon.state() == QProcess::NotRunning)
                return QStringLiteral("pulseaudio ended: ") + QString::fromLocal8Bit(m_daemon.readAll());
            QProcess info;
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
                return {};
            QTest::qWait(100);
        }
        return QStringLiteral("pulseaudio does not answer: ") + QString::fromLocal8Bit(m_daemon.readAll());
    }

private:
    QProcess m_daemon;
};

// Records the sink's monitor as 16-bit mono samples from its start on.
class Recorder {
public:
    Recorder()
    {
        // Connected before the start so that no output is missed. It collects whenever the event
        // loop runs, while samples() fetches the rest on demand; both append to m_data, which
        // keeps the stream in order.
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { m_data += m_parec.readAllStandardOutput(); });
        // One channel of 16 bits makes two bytes a sample, hence the halved sizes below. The low
        // latency keeps the recording close to real time, so that a mark fits the moment it is
        // taken.
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), QStringLiteral("rec.monitor"), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    }
    ~Recorder()
    {
        // Ended here in the body, while m_data still exists for the handler that may append to it
        // during the wait.
        m_parec.kill();
        m_parec.waitForFinished(5000);
    }
    // A started parec may not deliver yet; more than 0.2 s of samples prove that the recording
    // flows before a test takes its mark.
    bool running() { return m_parec.waitForStarted(5000) && QTest::qWaitFor([this] { return samples() > kRate / 5; }, 5000); }
    // The number of samples recorded up to now.
    qint64 samples()
    {
        // Reads what the pipe holds without letting the program's own events through.
        while (m_parec.waitForReadyRead(0)) {
        }
        // What the loop above received went to m_data through the connected handler; this takes
        // anything left in the process's buffer.
        m_data += m_parec.readAllStandardOutput();
        return m_data.size() / 2;
    }
    // The first sample from `from` on that is sound; -1 when there is none.
    qint64 firstSound(qint64 from) const
    {
        // Looks only at what was collected so far, so samples() has to be called first.
        const auto* s = reinterpret_cast<const qint16*>(m_data.constData());
        for (qint64 i = std::max<qint64>(from, 0); i < m_data.size() / 2; ++i)
            if (std::abs(int(s[i])) > kSoundLevel)
                return i;
        return -1;
    }
    // Searches back from the end of the whole recording and knows no mark: any sound after the
    // tone would count as part of it.
    qint64 lastSound() const
    {
        const auto* s = reinterpret_cast<const qint16*>(m_data.constData());
        for (qint64 i = m_data.size() / 2 - 1; i >= 0; --i)
            if (std::abs(int(s[i])) > kSoundLevel)
                return i;
        return -1;
    }

private:
    QProcess m_parec;
    QByteArray m_data;
};

// The platform's backend, telling the test when a file is opened.
class MarkingMedia final : public platform::MediaBackend {
public:
    explicit MarkingMedia(std::function<void(const QString&)> opening) : m_opening(std::move(opening))
    {
        // The player connects to this object, so the inner backend's signals are passed on as its
        // own.
        connect(&m_inner, &MediaBackend::endOfStream, this, &MediaBackend::endOfStream);
        connect(&m_inner, &MediaBackend::loadFailed, this, &MediaBackend::loadFailed);
        connect(&m_inner, &MediaBackend::durationKnown, this, &MediaBackend::durationKnown);
    }
    quint64 setFileName(const QString& path) override
    {
        // Called before the inner backend opens the file, so a mark taken here lies ahead of any
        // sound from it.
        m_opening(path);
        return m_inner.setFileName(path);
    }
    QString fileName() const override { return m_inner.fileName(); }
    void play() override { m_inner.play(); }
    void pause() override { m_inner.pause(); }
    void stop() override { m_inner.stop(); }
    double currentPosition() const override { return m_inner.currentPosition(); }
    void setCurrentPosition(double seconds) override { m_inner.setCurrentPosition(seconds); }
    double duration() const override { return m_inner.duration(); }
    void setVolume(int hundredthsOfDb) override { m_inner.setVolume(hundredthsOfDb); }
    int volume() const override { return m_inner.volume(); }
    bool isPlaying() const override { return m_inner.isPlaying(); }

private:
    platform::GstMediaBackend m_inner;
    std::function<void(const QString&)> m_opening;
};

} // namespace

class SoundServerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TempFolder> dir;
    std::unique_ptr<SoundServer> server;
    QString tone;
    QString silence;

    // Returns the path of the finished MP3, or an empty string when sox or lame fails. The effect
    // in `synth` goes last because sox expects effects after the output file.
    QString make(const QString& name, const QStringList& synth)
    {
        const QString wav = dir->filePath(name + QStringLiteral(".wav"));
        QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"),
                         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav};
        if (testsupport::run(QStringLiteral("sox"), args + synth) != 0)
            return {};
        const QString mp3 = dir->filePath(name + QStringLiteral(".mp3"));
        return testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, mp3}) == 0 ? mp3 : QString();
    }

    // Where the sound heard after `mark` begins and how long it lasts, in seconds.
    static QString judge(Recorder& rec, qint64 mark, double* delay, double* heard)
    {
        // With a mark of 100000 and the first sound at 104410, the delay is 4410 / 44100 = 0.1 s.
        // The length runs from first to last sound, silence in between included.
        const qint64 first = rec.firstSound(mark);
        if (first < 0)
            return QStringLiteral("nothing was heard");
        *delay = double(first - mark) / kRate;
        *heard = double(rec.lastSound() - first) / kRate;
        return QStringLiteral("sound after %1 s, heard for %2 s").arg(*delay, 0, 'f', 3).arg(*heard, 0, 'f', 3);
    }

    // A failed QVERIFY2 leaves only this helper, not the test that called it, so the call belongs
    // at the end of a test.
    static void expectWholeToneFromItsStart(Recorder& rec, qint64 mark)
    {
        // When nothing is heard both stay 0: the delay check passes and the length check fails
        // with that message.
        double delay = 0;
        double heard = 0;
        const QString what = judge(rec, mark, &delay, &heard);
        qInfo("%s", qPrintable(what));
        QVERIFY2(delay >= 0 && delay < kMaxStartDelay, qPrintable(what));
        // For the 3 s tone this allows 2.95 to 3.1 s, so a beginning or end cut by more than 0.05
        // s is noticed.
        QVERIFY2(heard > kToneSeconds - 0.05 && heard < kToneSeconds + 0.1, qPrintable(what));
    }

    void openWindowDatabase()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/sound.mdb"));
        // With the main window marked as open, closing the player does not end the program.
        G().MainWindowOpen = true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        dir = std::make_unique<testsupport::TempFolder>();
        QVERIFY(dir->isValid());
        tone = make(QStringLiteral("tone"), {QStringLiteral("synth"), QString::number(kToneSeconds),
                                             QStringLiteral("sine"), QStringLiteral("1000")});
        // Trimming sox's empty input to the span from 0 to 1 gives one second of silence.
        silence = make(QStringLiteral("silence"), {QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("1")});
        QVERIFY2(!tone.isEmpty() && !silence.isEmpty(), "sox and lame make the test files");
        server = std::make_unique<SoundServer>();
        const QString why = server->start();
        // A skip in initTestCase skips every test of the class.
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no sound server to record: ") + why));
    }

    void cleanupTestCase()
    {
        server.reset();
        dir.reset();
    }

    void cleanup()
    {
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/sound.mdb"));
    }

    // The window has been open a while before the user double-clicks the tone.
    void aDoubleClickIsHeardFromTheFirstSample()
    {
        openWindowDatabase();
        Recorder rec;
        QVERIFY(rec.running());
        frmPlayer w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddPlaylist(tone);
        QTest::qWait(1000);
        const QRect r = w.lstFiles->visualRect(w.list().index(0));
        QTest::mouseClick(w.lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        // Taken after the single click, so the delay counts from the double-click alone.
        const qint64 mark = rec.samples();
        QTest::mouseDClick(w.lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QCOMPARE(w.list().text(0), QStringLiteral("|> tone.mp3"));
        // The entry loses its "|> " prefix when play is over.
        QTRY_VERIFY_WITH_TIMEOUT(!w.list().text(0).startsWith(QLatin1String("|> ")), 10000);
        // Gives the last samples time to pass through the sink into the recording; the call after
        // it collects them.
        QTest::qWait(300);
        rec.samples();
        expectWholeToneFromItsStart(rec, mark);
    }

    // The end of one file starts the next, which is heard whole.
    void theNextFileIsHeardWhole()
    {
        openWindowDatabase();
        Recorder rec;
        QVERIFY(rec.running());
        frmPlayer w;
        // Declared before the backend's callback can use it; like rec, it is captured by
        // reference. It stays -1 until the tone is opened.
        qint64 mark = -1;
        // The factory is in place only while the window is shown, which is when the player makes
        // its backend; the check of mark at the end would fail otherwise.
        const platform::MediaBackendFactory previous = platform::setMediaBackendFactory([&] {
            return std::make_unique<MarkingMedia>([&](const QString& path) {
                // The silence is opened first and must not set the mark: its one second alone
                // would exceed the allowed delay.
                if (path == tone)
                    mark = rec.samples();
            });
        });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        platform::setMediaBackendFactory(previous);
        w.AddPlaylist(silence);
        w.AddPlaylist(tone);
        w.PlayFile(1);
        // CurrentIndex counts from 1 and list() from 0, so the tone is 2 here and row 1 in the
        // next line.
        QTRY_COMPARE_WITH_TIMEOUT(w.CurrentIndex, 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.list().text(1).startsWith(QLatin1String("|> ")), 10000);
        QTest::qWait(300);
        rec.samples();
        QVERIFY(mark >= 0);
        expectWholeToneFromItsStart(rec, mark);
    }

    // Stop, a while later the pause button twice: the second click plays from the start.
    void playAfterStopIsHeardFromTheFirstSample()
    {
        openWindowDatabase();
        Recorder rec;
        QVERIFY(rec.running());
        frmPlayer w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddPlaylist(tone);
        w.PlayFile(1);
        // Lets part of the tone play, so that a start from the stopped position would be heard as
        // a shortened tone.
        QTRY_VERIFY_WITH_TIMEOUT(w.media()->currentPosition() > 0.5, 5000);
        QTest::mouseClick(w.cmdStop, Qt::LeftButton);
        QVERIFY(!w.media()->isPlaying());
        QTest::qWait(1000);
        QTest::mouseClick(w.cmdPause, Qt::LeftButton);
        QVERIFY(w.Paused);
        QTest::qWait(700);
        // The sound played before the stop lies ahead of this mark and is passed over by
        // firstSound().
        const qint64 mark = rec.samples();
        QTest::mouseClick(w.cmdPause, Qt::LeftButton);
        QVERIFY(w.media()->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!w.media()->isPlaying(), 10000);
        QTest::qWait(300);
        rec.samples();
        expectWholeToneFromItsStart(rec, mark);
    }

    // A file opened and then left waiting before its play is still heard from its start.
    void aFileOpenedLongBeforeItsPlayIsHeardWhole()
    {
        Recorder rec;
        QVERIFY(rec.running());
        platform::GstMediaBackend media;
        QSignalSpy ended(&media, &platform::MediaBackend::endOfStream);
        QVERIFY(media.setFileName(tone) != 0);
        QTest::qWait(1000);
        const qint64 mark = rec.samples();
        media.play();
        // wait() notices only signals that arrive while it runs; the count covers an end reported
        // before that.
        QVERIFY(ended.wait(10000) || ended.count() > 0);
        QTest::qWait(300);
        rec.samples();
        expectWholeToneFromItsStart(rec, mark);
    }
};

VELLOMAR_TEST_MAIN(SoundServerTest)
#include "tst_soundserver.moc"
