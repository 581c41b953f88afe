// Conversion of wav files to mp3 with the real encoder, and its options window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>

#include "audioinfo/modMp3Info.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/Konverter.h"
#include "details/WavJoin.h"
#include "platform/DialogService.h"
#include "platform/ProcessRunner.h"
#include "details/frmKonvertOptions.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"
#include "KonvertFixture.h"

using namespace konvertfixture;

namespace {

// Makes a wav of `seconds` with sox; `rate`, `channels`, sample size and coding as given
// (sox writes 24-bit and many-channel files as extensible wavs).
QString makeWav(const QString& path, double seconds = 1.0, int rate = 44100, int channels = 2, int bits = 16,
                const QString& encoding = QStringLiteral("signed-integer"))
{
    // With no input file (-n), sox generates a 1000 Hz sine at half amplitude. The options before
    // the path describe the output file, and the words after it are effects, so the order of this
    // list matters.
    const int rc = testsupport::run(QStringLiteral("sox"),
                                    {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                     QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"),
                                     QString::number(bits), QStringLiteral("-e"), encoding, path,
                                     QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                                     QStringLiteral("1000"), QStringLiteral("vol"), QStringLiteral("0.5")});
    // An empty string marks a failed sox run, so a test can check the result with isEmpty() before
    // it converts anything.
    return rc == 0 ? path : QString();
}

// Sample rate and playing time of an audio file as ffprobe reads them.
struct Probe {
    // Both values stay 0 when ffprobe prints no matching line, so an unreadable mp3 fails the
    // comparisons with the expected rate and time.
    int rate = 0;
    double seconds = 0;
};
Probe probe(const QString& path)
{
    QString out;
    testsupport::run(QStringLiteral("ffprobe"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                      QStringLiteral("-show_entries"), QStringLiteral("stream=sample_rate,duration"), QStringLiteral("-of"),
                      QStringLiteral("default=noprint_wrappers=1"), path},
                     &out);
    Probe p;
    // Without wrappers ffprobe prints bare key=value lines. The offsets are the lengths of the
    // keys with their equals sign: "sample_rate=" has 12 characters and "duration=" has 9, so
    // "sample_rate=44100" yields 44100.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("sample_rate=")))
            p.rate = line.mid(12).toInt();
        else if (line.startsWith(QStringLiteral("duration=")))
            p.seconds = line.mid(9).toDouble();
    }
    return p;
}

// The umask for a scope.
class Umask {
public:
    // umask() sets the new mask and returns the previous one, so this one call both installs and
    // saves. The mask belongs to the whole process and is inherited by the programs it starts.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) { }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// What the program's own tag reader finds in a finished mp3. The length is in whole seconds and
// the channel mode is a display text, not a code.
struct MpegFacts {
    int bitrate = 0;
    QString channelMode;
    int length = 0;
};

MpegFacts readBack(const QString& path)
{
    const AudioInfoRecord audio = ReadFileInfo(path, nullptr, FileInfoTexts::current()).AudioInfo;
    return {audio.Bitrate, audio.ChannelMode, audio.Length};
}

void clearSettings()
{
    // Opens the same ini file the settings store names for this program. Clearing removes the
    // language as well, so both callers write it again straight afterwards; sync() puts the empty
    // state on disk at once.
    QSettings s(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
    s.clear();
    s.sync();
}

} // namespace

// Runs the converter against real files and checks its report together with what is left on disk.
// A typical test makes wavs in its own temporary folder, stores the options with setOptions(),
// runs convert(), then looks at the mp3s, the source wavs, hidden leftovers and the panel texts.
// Options travel through the stored settings, not through arguments, so they have to be written
// before the conversion starts. Tests that cancel, watch events or need the final message box
// build their own Konverter instead of calling convert().
class KonvertTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The texts sent to the "Scanning" panel, in order of arrival. Tests look at the first, at the
    // last and at single progress texts in between.
    QStringList m_panel;

    QString file(const QString& name) const { return m_dir->filePath(name); }

    // The callback holds a pointer to this test object and appends to m_panel. Texts for panels
    // with other keys are dropped, so they cannot disturb the checks on first and last.
    KonvertHost host()
    {
        KonvertHost h;
        h.setPanelText = [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Scanning"))
                m_panel << text;
        };
        return h;
    }

    // Writes every conversion option each time, defaults included, because stored settings outlive
    // a single test. An option left out here would keep the value an earlier test gave it.
    static void setOptions(const QString& bitrate, const QString& mode, const QString& target = {},
                           bool combine = false, bool noGap = false, bool del = false)
    {
        writeSetting(Setting::KonvertBitrate, bitrate);
        writeSetting(Setting::KonvertMonoStereo, mode);
        writeSetting(Setting::KonvertTarget, target);
        writeSetting(Setting::KonvertCombine, combine ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(Setting::KonvertNoGap, noGap ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(Setting::KonvertDelete, del ? QStringLiteral("1") : QStringLiteral("0"));
        // Keeps the options window from opening before the conversion. It is modal, and
        // firstConversionShowsTheOptions() shows that it does open when this setting has been
        // cleared.
        writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));
    }

    // Converts and waits for the end; the report of the run.
    KonvertReport convert(const QStringList& paths)
    {
        Konverter k(host());
        // The closing message box is switched off for these runs. Tests that count messages after
        // convert() therefore see only those raised for other reasons, such as a missing folder.
        k.setShowReport(false);
        // A spy records only what is emitted after its construction, so it has to exist before the
        // conversion is started.
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, paths);
        // Neither busy nor finished means that no run was started, for instance because the
        // encoder is missing. Waiting would then only use up the full minute, so an empty report
        // is returned.
        if (!k.busy() && done.isEmpty())
            return {};
        // On failure QVERIFY executes a plain return, which does not compile in a function that
        // returns a value; the void lambda gives it a place to return from. It leaves only the
        // lambda, so the next line still has to cope with an empty spy.
        [&] { QVERIFY(done.wait(60000)); }();
        return done.isEmpty() ? KonvertReport{} : done.first().first().value<KonvertReport>();
    }


private Q_SLOTS:
    void initTestCase()
    {
        // The report travels as a signal argument, and the spies can store it as a QVariant only
        // if its type is known to the meta-object system.
        qRegisterMetaType<KonvertReport>();
        // The options window test compares fixed German words. The other tests fetch their
        // expected texts with GetResString(), so they follow whatever language is set.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        // A failure in initTestCase() makes Qt Test skip all the test functions, so a machine
        // without lame gives one clear message instead of a long row of failures.
        QVERIFY2(!Konverter::encoderPath().isEmpty(), "lame must be installed");
    }
    void init()
    {
        // Qt Test calls init() before each test function and each data row. Assigning the new
        // folder destroys the old one together with its files, so names such as a.wav can be used
        // again without meeting an earlier a.mp3.
        m_dir = std::make_unique<QTemporaryDir>();
        m_panel.clear();
    }

    // Rate and channel mode are translated independently. A rate must match a list entry exactly:
    // "100" and " 128" with its leading blank give no -b at all, neither rounded nor trimmed, and
    // "fast" still leaves "-m m" for mono. Stereo adds no argument.
    void optionsTranslateToEncoderArguments_data()
    {
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("listed rate, stereo") << "192" << false << QStringList{"-b", "192"};
        QTest::newRow("listed rate, mono") << "32" << true << QStringList{"-b", "32", "-m", "m"};
        QTest::newRow("rate outside the list") << "100" << false << QStringList{};
        QTest::newRow("not a number, mono") << "fast" << true << QStringList{"-m", "m"};
        QTest::newRow("blank around a rate") << " 128" << false << QStringList{};
    }
    void optionsTranslateToEncoderArguments()
    {
        QFETCH(QString, bitrate);
        QFETCH(bool, mono);
        QFETCH(QStringList, args);
        KonvertOptions o;
        o.bitrate = bitrate;
        o.mono = mono;
        QCOMPARE(encoderOptions(o), args);
    }

    // In the last row 999 is not a listed rate, so no -b reaches lame and its own default of 128
    // decides. That is why the expected rate differs from the stored one.
    void bitRateAndChannelModeReadBack_data()
    {
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kbps");
        QTest::addColumn<bool>("mono");
        QTest::newRow("64 mono") << "64" << "mono" << 64 << true;
        QTest::newRow("192 stereo") << "192" << "stereo" << 192 << false;
        QTest::newRow("outside the list: encoder default") << "999" << "stereo" << 128 << false;
    }
    void bitRateAndChannelModeReadBack()
    {
        QFETCH(QString, bitrate);
        QFETCH(QString, mode);
        QFETCH(int, kbps);
        QFETCH(bool, mono);
        // The umlaut and the blanks in the name check that the path reaches the encoder whole, as
        // one argument, and that the mp3 takes over the same base name. Two seconds of sound give
        // the length of 2 checked below.
        const QString wav = makeWav(file(QStringLiteral("Tänzer Nr 1.wav")), 2.0);
        QVERIFY(!wav.isEmpty());
        setOptions(bitrate, mode);
        const KonvertReport r = convert({wav});
        QCOMPARE(r.converted, QStringList{file(QStringLiteral("Tänzer Nr 1.mp3"))});
        QVERIFY(r.failed.isEmpty());
        const MpegFacts f = readBack(r.converted.first());
        QCOMPARE(f.bitrate, kbps);
        // Comparing the equality with a bool lets one line serve all rows: the mono row needs the
        // texts to match, the stereo rows need them to differ.
        QCOMPARE(f.channelMode == GetResString(450), mono); // single channel
        QCOMPARE(f.length, 2);
        QVERIFY(QFile::exists(wav));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
        QCOMPARE(m_panel.first(), GetResString(TextId::ConvertingFiles));
        // The last text sent has to be empty, which means the panel is cleared once the run is
        // over.
        QCOMPARE(m_panel.last(), QString());
    }

    void outputFolderAndSkippedRows()
    {
        const QString out = file(QStringLiteral("out put"));
        QVERIFY(QDir().mkpath(out));
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QString b = makeWav(file(QStringLiteral("b.wav")));
        // An mp3 and a file that only carries the extension are no wav files.
        const QString mp3 = file(QStringLiteral("c.mp3"));
        // A real mp3 is made here, so this row is turned down for being another kind of file and
        // not for being damaged.
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), a, mp3}), 0);
        const QString fake = file(QStringLiteral("fake.wav"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' carry no RIFF header. The file has the right extension and a plausible
        // size, so only a look at its content can tell that it is no wav.
        f.write(QByteArray(4096, 'x'));
        f.close();
        // A pipe named like a wav is never opened (it would block).
        const QString fifo = file(QStringLiteral("pipe.wav"));
        // Opening a pipe for reading blocks until some process opens it for writing. None does
        // here, so a converter that opened it would hang until the wait in convert() runs out.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The folder is given with a trailing slash here and without one in
        // noGapGivesOneMp3PerWav(). Both spellings have to lead to files directly inside it.
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), out + QLatin1Char('/'));
        const KonvertReport r = convert({a, mp3, b, fake, fifo});
        // Rejected rows keep the order of the selection and do not stop the wavs around them:
        // b.wav comes after the mp3 and is still converted.
        QCOMPARE(r.notWav, (QStringList{mp3, fake, fifo}));
        QCOMPARE(r.converted.size(), 2);
        QVERIFY(QFile::exists(out + QStringLiteral("/a.mp3")));
        QVERIFY(QFile::exists(out + QStringLiteral("/b.mp3")));
        QVERIFY(!QFile::exists(file(QStringLiteral("fake.mp3"))));
        QVERIFY(!QFile::exists(file(QStringLiteral("a.mp3"))));
    }

    void missingOutputFolderIsReportedAndSourceFolderUsed()
    {
        testsupport::DialogScript dialogs;
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        // Nothing creates "gone" in the fresh temporary folder, so the stored target does not
        // exist when the run starts.
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), file(QStringLiteral("gone/")));
        const KonvertReport r = convert({a});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        // One message carries both facts, the missing folder and where the mp3 goes instead,
        // joined by a line break. The run then continues without further questions.
        QCOMPARE(dialogs->asked.first().message.text, GetResString(TextId::TargetFolderMissing) + QLatin1Char('\n') + GetResString(TextId::SavedInSourceFolder));
        QCOMPARE(dialogs->asked.first().message.title, GetResString(TextId::FolderMissingTitle));
        QCOMPARE(r.converted, QStringList{file(QStringLiteral("a.mp3"))});
    }

    void existingMp3IsNeverOverwritten()
    {
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        QFile old(file(QStringLiteral("a.mp3")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("mine");
        old.close();
        // Deleting is switched on to make this the harshest case: if the skipped wav counted as
        // done, the source would be lost as well.
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, false, true);
        const KonvertReport r = convert({a});
        // The report lists the wav that was skipped, not the mp3 that stood in its way.
        QCOMPARE(r.outputExists, QStringList{a});
        QVERIFY(r.converted.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("mine"));
        QVERIFY(QFile::exists(a)); // nothing written, so nothing deleted
    }

    void deleteOnlyAfterSuccess()
    {
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, false, true);
        KonvertReport r = convert({a});
        QCOMPARE(r.deleted, QStringList{a});
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFileInfo(file(QStringLiteral("a.mp3"))).size() > 0);

        // An encoder that fails, and one that ends well but writes nothing: the wav stays.
        const QString b = makeWav(file(QStringLiteral("b.wav")));
        // The first script fails with an exit code and a message; the second reports success but
        // leaves no file. Exit code 0 alone must therefore not be enough to delete the wav. The
        // fake lives for one pass of the loop, so each script is used for one conversion.
        for (const QString& script : {QStringLiteral("echo 'bad input' >&2; exit 3"), QStringLiteral("exit 0")}) {
            FakeEncoder fake(script);
            r = convert({b});
            QCOMPARE(r.failed.size(), 1);
            QVERIFY(r.deleted.isEmpty());
            QVERIFY(QFile::exists(b));
            QVERIFY(!QFile::exists(file(QStringLiteral("b.mp3"))));
            QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
        }
        // At this point r is the report of the second script. Even an encoder that said nothing
        // gets an entry that starts with the file name.
        QVERIFY(r.failed.first().startsWith(QStringLiteral("b.wav: ")));
    }

    void combineJoinsTwoWavs()
    {
        const QString a = makeWav(file(QStringLiteral("a.wav")), 2.0);
        const QString b = makeWav(file(QStringLiteral("b.wav")), 3.0);
        // Joining and deleting are both on. The single mp3 is named after the first wav and lasts
        // 2 + 3 = 5 seconds, and since it contains both sources, both may be deleted.
        setOptions(QStringLiteral("96"), QStringLiteral("mono"), {}, true, false, true);
        const KonvertReport r = convert({a, b});
        QCOMPARE(r.converted, QStringList{file(QStringLiteral("a.mp3"))});
        const MpegFacts f = readBack(r.converted.first());
        QCOMPARE(f.length, 5);
        QCOMPARE(f.bitrate, 96);
        QCOMPARE(r.deleted, (QStringList{a, b}));
        QVERIFY(!QFile::exists(file(QStringLiteral("b.mp3"))));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
    }

    void combineRefusesDifferentFormats()
    {
        testsupport::DialogScript dialogs;
        const QString a = makeWav(file(QStringLiteral("a.wav")), 1.0, 44100, 2);
        const QString b = makeWav(file(QStringLiteral("b.wav")), 1.0, 22050, 1);
        // The files differ in rate (44100 and 22050) and in channels (2 and 1), so they cannot be
        // joined. Deleting is on to show that a refusal leaves both wavs in place.
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, true, false, true);
        const KonvertReport r = convert({a, b});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QVERIFY(dialogs->asked.first().message.text.startsWith(GetResString(TextId::WavFormatsDiffer)));
        // The message names the second file, the one that does not fit the first.
        QVERIFY(dialogs->asked.first().message.text.contains(QStringLiteral("b.wav")));
        // The refusal counts for the whole group: both wavs are reported as failed, not just the
        // one that differs.
        QCOMPARE(r.failed.size(), 2);
        QVERIFY(r.converted.isEmpty());
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        QVERIFY(!QFile::exists(file(QStringLiteral("a.mp3"))));
    }

    void noGapGivesOneMp3PerWav()
    {
        const QString out = file(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QString b = makeWav(file(QStringLiteral("b b.wav")));
        const QString c = makeWav(file(QStringLiteral("c.wav")));
        // An empty file is enough to occupy the name. It must stay at 0 bytes, and c.wav is left
        // out of the gapless run while a and b still go through.
        QFile taken(out + QStringLiteral("/c.mp3"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        setOptions(QStringLiteral("64"), QStringLiteral("stereo"), out, false, true, false);
        const KonvertReport r = convert({a, b, c});
        QCOMPARE(r.converted, (QStringList{out + QStringLiteral("/a.mp3"), out + QStringLiteral("/b b.mp3")}));
        QCOMPARE(r.outputExists, QStringList{c});
        QCOMPARE(readBack(r.converted.at(1)).bitrate, 64);
        QCOMPARE(QFileInfo(out + QStringLiteral("/c.mp3")).size(), 0);
        QVERIFY(hiddenLeftovers(out).isEmpty());
    }

    void missingEncoderStartsNothing()
    {
        testsupport::DialogScript dialogs;
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QByteArray oldPath = qgetenv("PATH");
        // The search path now holds only the temporary folder, where there is no lame. The wav has
        // to be made before this line, because sox is looked up by name too.
        qputenv("PATH", QFile::encodeName(m_dir->path()));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        convert({a});
        // The path is put back before the first check. A failing QCOMPARE returns from the
        // function at once and would otherwise leave later tests without sox and lame.
        qputenv("PATH", oldPath);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->asked.first().message.text, GetResString(TextId::EncoderMissing));
        QCOMPARE(dialogs->asked.first().message.icon, platform::MsgIcon::Critical);
        QVERIFY(!QFile::exists(file(QStringLiteral("a.mp3"))));
        QCOMPARE(m_panel.last(), QString());
    }

    void emptySelectionStartsNothing()
    {
        testsupport::DialogScript dialogs;
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        Konverter k(host());
        ConvertSelectedFiles(k, {});
        QVERIFY(!k.busy());
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        // last() needs at least one entry, so this also requires that the panel was set during the
        // call, and that it ends up blank although nothing ran.
        QCOMPARE(m_panel.last(), QString());
    }

    void reportNamesWhatFailed()
    {
        testsupport::DialogScript dialogs;
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QString mp3 = file(QStringLiteral("x.mp3"));
        // This uses the real lame and so has to come before the fake encoder takes its place two
        // lines further down.
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), a, mp3}), 0);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        FakeEncoder fake(QStringLiteral("echo 'Unsupported data format' >&2; exit 1"));
        // The report box stays switched on here, unlike in convert(), because its text is what
        // this test reads.
        Konverter k(host());
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, {a, mp3});
        QVERIFY(done.wait(20000));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& m = dialogs->last(QStringLiteral("message"))->message;
        QCOMPARE(m.title, GetResString(TextId::ConvertFinishedTitle));
        QCOMPARE(m.icon, platform::MsgIcon::Exclamation);
        // The counts follow from the two rows: the wav fails in the fake encoder (0 converted, 1
        // failed) and the mp3 is counted apart as no wav (1). The encoder's English words must
        // appear as the program's own text for an unsupported format.
        QVERIFY2(m.text.contains(GetResString(TextId::ReportConverted) + QStringLiteral("0")), qPrintable(m.text));
        QVERIFY(m.text.contains(GetResString(TextId::ReportFailed) + QStringLiteral("1")));
        QVERIFY(m.text.contains(QStringLiteral("a.wav: ") + GetResString(TextId::WavFormatUnsupported)));
        QVERIFY(m.text.contains(GetResString(TextId::ReportNotWav) + QStringLiteral("1")));
    }

    void windowKeepsWorkingWhileEncoding()
    {
        // The encoder runs while events are handled: a timer fires before the run ends.
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        // The pause holds the run open for at least a second. exec then replaces the shell with
        // the real lame, so its exit code comes back directly, and "$@" passes the arguments on
        // with blanks intact.
        FakeEncoder fake(QStringLiteral("sleep 1; exec /usr/bin/lame \"$@\""));
        Konverter k(host());
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, {a});
        QVERIFY(k.busy());
        bool ticked = false;
        // The timer is due after 100 ms, well within the one second pause. It can fire only if
        // events are handled during encoding, and ticked becomes true only if the run has not
        // finished by then.
        QTimer::singleShot(100, [&] { ticked = done.isEmpty(); });
        QVERIFY(done.wait(20000));
        QVERIFY(ticked);
        // The progress text counts finished files against the total, so " 0/1" is shown while the
        // only file is still being encoded.
        QVERIFY(m_panel.contains(GetResString(TextId::ConvertingFiles) + QStringLiteral(" 0/1")));
    }

    // ---- Formats, lengths, modes ---------------------------------------------------------

    void noGapKeepsEveryWavsFormat()
    {
        // Gapless encoding takes every input at the first one's format: each format runs apart.
        const QString a = makeWav(file(QStringLiteral("a48.wav")), 3.0, 48000);
        // The four wavs have three formats: a and c share 48000 Hz stereo, b has 44100 Hz stereo,
        // d has 22050 Hz mono. The matching pair is not adjacent, so grouping has to look beyond
        // neighbours.
        const QString b = makeWav(file(QStringLiteral("b44.wav")), 3.0, 44100);
        const QString c = makeWav(file(QStringLiteral("c48.wav")), 2.0, 48000);
        const QString d = makeWav(file(QStringLiteral("d22.wav")), 2.0, 22050, 1);
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty() && !d.isEmpty());
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, true, true);
        const KonvertReport r = convert({a, b, c, d});
        QVERIFY2(r.failed.isEmpty(), qPrintable(r.failed.join(QLatin1Char('\n'))));
        QCOMPARE(r.converted.size(), 4);
        // Files are handled by format, so the order of deletion need not be that of the selection.
        // Sorting makes the comparison independent of it; the names are chosen so that a, b, c, d
        // is already the sorted order.
        QStringList deleted = r.deleted;
        deleted.sort();
        QCOMPARE(deleted, (QStringList{a, b, c, d}));
        const struct {
            const char* name;
            int rate;
            double seconds;
        } expected[] = {{"a48.mp3", 48000, 3.0}, {"b44.mp3", 44100, 3.0}, {"c48.mp3", 48000, 2.0}, {"d22.mp3", 22050, 2.0}};
        for (const auto& e : expected) {
            const Probe p = probe(file(QString::fromLatin1(e.name)));
            QVERIFY2(p.rate == e.rate, e.name);
            // The tolerance leaves room for encoder padding but not for a wrong rate: 3 seconds at
            // 48000 Hz played at 44100 Hz would last about 3.27 seconds, far more than 0.1 off.
            QVERIFY2(std::abs(p.seconds - e.seconds) <= 0.1, qPrintable(QStringLiteral("%1: %2 s").arg(QString::fromLatin1(e.name)).arg(p.seconds)));
        }
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
    }

    // These rows strain the comparison of wav and mp3 length. Very short files make the padding
    // weigh heavily: 0.2 seconds at 44100 Hz is 8820 samples, fewer than eight mp3 frames of 1152.
    // Resampled files change their sample count, as 96 kHz is above the highest mp3 rate of 48
    // kHz, so lengths can only be compared as time.
    void everyRealEncodingPassesTheLengthCheck_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<bool>("noGap");
        QTest::newRow("a fifth of a second") << 0.2 << 44100 << 2 << "128" << false;
        QTest::newRow("8 kHz mono at 32") << 1.5 << 8000 << 1 << "32" << false;
        QTest::newRow("96 kHz, resampled") << 1.0 << 96000 << 2 << "320" << false;
        QTest::newRow("low rate, resampled") << 2.5 << 44100 << 2 << "32" << false;
        QTest::newRow("gapless, short files") << 0.3 << 44100 << 2 << "128" << true;
        QTest::newRow("gapless, 8 kHz") << 1.2 << 8000 << 1 << "40" << true;
    }
    void everyRealEncodingPassesTheLengthCheck()
    {
        QFETCH(double, seconds);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, bitrate);
        QFETCH(bool, noGap);
        QStringList wavs;
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            wavs << makeWav(file(QString::fromLatin1(name)), seconds, rate, channels);
        // Deleting is on because a wav goes only when its mp3 has been accepted. Three deletions
        // below show that the check raised no false alarm.
        setOptions(bitrate, QStringLiteral("stereo"), {}, false, noGap, true);
        const KonvertReport r = convert(wavs);
        QVERIFY2(r.failed.isEmpty(), qPrintable(r.failed.join(QLatin1Char('\n'))));
        QCOMPARE(r.converted.size(), 3);
        QCOMPARE(r.deleted.size(), 3);
    }

    void anMp3OfAnotherLengthKeepsItsWav_data()
    {
        QTest::addColumn<bool>("noGap");
        QTest::newRow("one by one") << false;
        QTest::newRow("gapless") << true;
    }
    void anMp3OfAnotherLengthKeepsItsWav()
    {
        // An encoder that plays the music faster than it was (as a wrong sample rate does).
        QFETCH(bool, noGap);
        const QString a = makeWav(file(QStringLiteral("a.wav")), 3.0);
        const QString b = makeWav(file(QStringLiteral("b.wav")), 3.0);
        // The script collects every argument ending in .wav and takes the last argument as the
        // output. If that is a folder, as in the gapless run, it writes 1.mp3, 2.mp3 and so on
        // into it. The list of inputs is split at blanks, so the paths must contain none. Speed
        // 1.0884 is about 48000 / 44100 and shortens 3 seconds to about 2.76.
        FakeEncoder fake(QStringLiteral(
            "out=''; ins=''; for x; do case \"$x\" in *.wav) ins=\"$ins $x\";; esac; out=\"$x\"; done\n"
            "n=0; for i in $ins; do n=$((n+1)); t=\"$out\"; [ -d \"$out\" ] && t=\"$out/$n.mp3\"\n"
            "  sox \"$i\" -t wav - speed 1.0884 | /usr/bin/lame --quiet - \"$t\" || exit 1; done"));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, noGap, true);
        const KonvertReport r = convert({a, b});
        QCOMPARE(r.failed.size(), 2);
        // The encoder ended with exit code 0 and wrote playable mp3s, so the length is the only
        // sign that something went wrong. Both files must be refused, with their wavs kept and the
        // bad mp3s removed.
        QVERIFY(r.failed.first().endsWith(GetResString(TextId::Mp3LengthDiffers)));
        QVERIFY(r.converted.isEmpty() && r.deleted.isEmpty());
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        QVERIFY(!QFile::exists(file(QStringLiteral("a.mp3"))));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
    }

    void combineTakesUncompressedWavsOfEveryKind_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<quint16>("formatTag");
        QTest::newRow("24-bit extensible") << 24 << "signed-integer" << quint16(0xFFFE);
        QTest::newRow("32-bit float") << 32 << "floating-point" << quint16(3);
        QTest::newRow("16-bit plain") << 16 << "signed-integer" << quint16(1);
    }
    void combineTakesUncompressedWavsOfEveryKind()
    {
        QFETCH(int, bits);
        QFETCH(QString, encoding);
        QFETCH(quint16, formatTag);
        const QString a = makeWav(file(QStringLiteral("a.wav")), 1.0, 44100, 2, bits, encoding);
        const QString b = makeWav(file(QStringLiteral("b.wav")), 2.0, 44100, 2, bits, encoding);
        // First makes sure that sox really wrote the kind of wav the row names. Otherwise all rows
        // might run on plain 16-bit files and prove nothing about the others.
        QCOMPARE(WavJoin::readFormat(a).formatTag, formatTag);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, true, false, true);
        const KonvertReport r = convert({a, b});
        QVERIFY2(r.failed.isEmpty(), qPrintable(r.failed.join(QLatin1Char('\n'))));
        QCOMPARE(r.converted, QStringList{file(QStringLiteral("a.mp3"))});
        const Probe p = probe(r.converted.first());
        QCOMPARE(p.rate, 44100);
        // The joined file has to last 1 + 2 = 3 seconds. Sample data read with the wrong size, or
        // a header taken for sound, would shift the length or spoil the encoding.
        QVERIFY2(std::abs(p.seconds - 3.0) <= 0.1, qPrintable(QString::number(p.seconds)));
        QCOMPARE(r.deleted, (QStringList{a, b}));
    }

    void combineNamesFormatsThatDiffer()
    {
        // A 16-bit and a 24-bit file are both uncompressed: they differ in format.
        testsupport::DialogScript dialogs;
        // Rate and channels are equal, and only the sample size differs. The 24-bit file also has
        // another format tag, yet the message must speak of differing formats and not of an
        // unsupported one.
        const QString a = makeWav(file(QStringLiteral("a.wav")), 1.0, 44100, 2, 16);
        const QString b = makeWav(file(QStringLiteral("b24.wav")), 1.0, 44100, 2, 24);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, true, false, true);
        const KonvertReport r = convert({a, b});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QString text = dialogs->asked.first().message.text;
        QVERIFY2(text.startsWith(GetResString(TextId::WavFormatsDiffer)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("b24.wav")));
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        QVERIFY(r.converted.isEmpty());
    }

    // A new file's usual mode is 0666 without the bits of the mask: 022 gives 0644, 027 gives 0640
    // and 002 gives 0664. The rows cover the three ways an mp3 comes about, since a private mode
    // such as 0600 kept from a temporary file would fail here.
    void newMp3FollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("combine");
        QTest::addColumn<bool>("noGap");
        QTest::newRow("022 one by one") << 022 << 0644 << false << false;
        QTest::newRow("022 joined") << 022 << 0644 << true << false;
        QTest::newRow("022 gapless") << 022 << 0644 << false << true;
        QTest::newRow("027") << 027 << 0640 << false << false;
        QTest::newRow("002") << 002 << 0664 << false << true;
    }
    void newMp3FollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        QFETCH(bool, combine);
        QFETCH(bool, noGap);
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QString b = makeWav(file(QStringLiteral("b.wav")));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, combine, noGap, false);
        KonvertReport r;
        {
            // The mask holds for the conversion alone. The wavs are made before it, and it is
            // restored at the closing brace, before any check can leave the function.
            const Umask scoped{mode_t(mask)};
            r = convert({a, b});
        }
        QVERIFY(!r.converted.isEmpty());
        for (const QString& mp3 : r.converted) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(mp3).constData(), &st), 0);
            // 07777 keeps the permission bits together with setuid, setgid and sticky, and cuts
            // off the file type, so an unwanted special bit would be noticed as well.
            QCOMPARE(int(st.st_mode & 07777), mode);
        }
    }

    // ---- Cancelling ------------------------------------------------------------------------

    void cancelEndsEveryEncoderAndKeepsTheWavs_data()
    {
        QTest::addColumn<bool>("combine");
        QTest::addColumn<bool>("noGap");
        QTest::newRow("one by one") << false << false;
        QTest::newRow("gapless") << false << true;
        QTest::newRow("joined") << true << false;
    }
    void cancelEndsEveryEncoderAndKeepsTheWavs()
    {
        QFETCH(bool, combine);
        QFETCH(bool, noGap);
        QStringList wavs;
        for (int i = 1; i <= 8; ++i)
            wavs << makeWav(file(QStringLiteral("long %1.wav").arg(i)), 2.0);
        FakeEncoder fake(QString::fromLatin1(kSlowEncoder));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, combine, noGap, true);
        // The 3 allows up to three encoders side by side. With eight wavs, some are still waiting
        // when the run is cancelled.
        Konverter k(host(), nullptr, 3);
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        QSignalSpy busy(&k, &Konverter::busyChanged);
        ConvertSelectedFiles(k, wavs);
        QVERIFY(k.busy());
        // Joined and gapless runs put all wavs of the same format into one encoder process. One by
        // one, the limit of three is reached.
        const int expected = combine || noGap ? 1 : 3;
        // Waits until the encoders are really running, so that the cancel hits live processes and
        // not a run that is still about to start them.
        QTRY_COMPARE_WITH_TIMEOUT(processesWith(m_dir->path(), "/usr/bin/python3").size(), expected, 20000);
        // Partial files must exist before the cancel. Without this check, finding none afterwards
        // would prove nothing.
        QVERIFY(!hiddenLeftovers(m_dir->path()).isEmpty());

        k.cancel();
        // No events are handled between cancel() and these two checks. Ending the processes and
        // removing the partial files therefore has to be complete when cancel() returns, while
        // finished may arrive later through the event loop.
        QVERIFY(processesWith(m_dir->path()).isEmpty());
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty()); // at once: the program may end right after
        QVERIFY(done.wait(10000));
        const KonvertReport r = done.first().first().value<KonvertReport>();
        // All eight count as cancelled, those being encoded and those never started alike. None of
        // them may show up as failed.
        QCOMPARE(r.cancelled.size(), 8);
        QVERIFY(r.converted.isEmpty() && r.deleted.isEmpty() && r.failed.isEmpty());
        QVERIFY(r.message().contains(GetResString(TextId::ReportCancelled) + QStringLiteral("8")));
        for (const QString& w : wavs)
            QVERIFY(QFile::exists(w));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.mp3")}, QDir::Files).size(), 0);
        QVERIFY(!k.busy());
        // Exactly two changes: one to busy at the start and one back at the end.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(m_panel.last(), QString());
    }

    void aKilledRunsLeftoversGoWithTheNextConversion()
    {
        const QString own = QString::number(QCoreApplication::applicationPid());
        // Creates a small file in the test folder. A QVERIFY that fails in here leaves only the
        // lambda, not the test.
        auto touch = [this](const QString& name) {
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("part");
        };
        // Above the kernel's highest process id: a process that surely no longer runs.
        const QString dead = QStringLiteral("4194305");
        // Checks the assumption behind the test: the made-up id is not running and our own is. The
        // cleaning up has to tell leftovers apart by this difference.
        QVERIFY(!platform::processAlive(dead.toLongLong()));
        QVERIFY(platform::processAlive(own.toLongLong()));
        // Three kinds have to go: a .part file without a process id, a .part file with the id of a
        // dead process, and a working folder of a dead process including the mp3 inside it.
        touch(QStringLiteral(".vellomar-Ab12Cd.part"));
        touch(QStringLiteral(".vellomar-k%1-Xy34Zw.part").arg(dead));
        QVERIFY(QDir().mkpath(file(QStringLiteral(".vellomar-k%1-Qw12Er").arg(dead))));
        touch(QStringLiteral(".vellomar-k%1-Qw12Er/1.mp3").arg(dead));
        // Ours (this process runs) and what is not a conversion's stay.
        touch(QStringLiteral(".vellomar-k%1-Zz99Yy.part").arg(own));
        touch(QStringLiteral(".vellomar-write-test-1"));
        // This folder shares the prefix but has neither a process id nor the .part ending, so it
        // may belong to the user and has to stay with its content.
        QVERIFY(QDir().mkpath(file(QStringLiteral(".vellomar-Mine12"))));
        touch(QStringLiteral(".vellomar-Mine12/notes.txt"));

        const QString a = makeWav(file(QStringLiteral("a.wav")));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        QCOMPARE(convert({a}).converted.size(), 1);
        QStringList left = hiddenLeftovers(m_dir->path());
        // Capitals sort before small letters, so Mine12 comes first, then the k of our own
        // process, then write-test.
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral(".vellomar-Mine12"), QStringLiteral(".vellomar-k%1-Zz99Yy.part").arg(own),
                                    QStringLiteral(".vellomar-write-test-1")}));
        QVERIFY(QFile::exists(file(QStringLiteral(".vellomar-Mine12/notes.txt"))));
    }

    // ---- What the user reads ---------------------------------------------------------------

    void encoderFailuresInTheUsersWords_data()
    {
        // Each row pairs what the encoder prints and how it exits with the sentence the user gets.
        // In the full disk row the reason has to be found among terminal codes. In the cleaned row
        // the overwritten "frame 3" is dropped, the tab becomes a blank and the bell and colour
        // codes vanish. With no output at all, the exit code 7 takes the place of the message.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("reason");
        QTest::newRow("format the encoder refuses")
            << "echo \"Can't init infile 'x.wav'\" >&2; exit 255" << 2 << GetResString(TextId::WavFormatUnsupported);
        QTest::newRow("six channels: refused before any encoder runs")
            << "echo never >&2; exit 9" << 6 << GetResString(TextId::WavFormatUnsupported);
        QTest::newRow("full disk with terminal codes")
            << "printf '\\033[2K\\r\\033[1mError writing: No space left on device\\033[0m\\r\\n' >&2; exit 1" << 2
            << GetResString(TextId::DiskFull);
        QTest::newRow("anything else, cleaned")
            << "printf 'frame 3\\r\\033[31mweird\\tthing\\007 happened\\033[0m\\r\\n' >&2; exit 2" << 2
            << GetResString(TextId::EncoderFailed) + QStringLiteral("weird thing happened");
        QTest::newRow("nothing said") << "exit 7" << 2 << GetResString(TextId::EncoderFailed) + QStringLiteral("7");
    }
    void encoderFailuresInTheUsersWords()
    {
        QFETCH(QString, script);
        QFETCH(int, channels);
        QFETCH(QString, reason);
        const QString a = makeWav(file(QStringLiteral("a.wav")), 1.0, 44100, channels);
        QVERIFY(!a.isEmpty());
        FakeEncoder fake(script);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, false, true);
        const KonvertReport r = convert({a});
        QCOMPARE(r.failed, QStringList{QStringLiteral("a.wav: ") + reason});
        // Line breaks separate the entries of the report, so they are the only control characters
        // allowed. Anything else would be a remnant of the encoder's terminal output.
        for (const QChar c : r.message())
            QVERIFY(c == QLatin1Char('\n') || c.category() != QChar::Other_Control);
        QVERIFY(QFile::exists(a));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
    }

    void reportBoxShowsItsWholeTitle()
    {
        const platform::MessageRequest request{GetResString(TextId::ReportConverted) + QStringLiteral("1"),
                                               GetResString(TextId::ConvertFinishedTitle), platform::MsgIcon::Information,
                                               platform::MsgButtons::OK, {}};
        const std::unique_ptr<QMessageBox> box = platform::makeMessageBox(request, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // The width the title bar needs for this title is worked out for the box on screen, so the
        // box has to be shown and exposed first. A message box sizes itself by its text, which is
        // much shorter here than the title may be.
        const int needed = platform::titleBarWidth(request.title, box.get());
        QVERIFY2(box->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
        QVERIFY(box->grab().width() >= needed);
        // A title wider than the screen does not push the box off it.
        const platform::MessageRequest wide{QStringLiteral("x"), QString(400, QLatin1Char('W')), platform::MsgIcon::None,
                                            platform::MsgButtons::OK, {}};
        const std::unique_ptr<QMessageBox> big = platform::makeMessageBox(wide, nullptr);
        big->show();
        QVERIFY(QTest::qWaitForWindowExposed(big.get()));
        // A title of 400 wide letters asks for more room than the screen offers, so the available
        // screen width has to win over the title.
        QVERIFY(big->width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
        box->close();
        big->close();
    }

    // ---- The options window ------------------------------------------------------------

    void optionsWindowLoadsAndSaves()
    {
        // Starts from empty settings to see the window's own defaults: 128 kbit/s, stereo, and the
        // box for showing the window cleared.
        clearSettings();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        {
            frmKonvertOptions w(nullptr);
            QCOMPARE(w.windowTitle(), QStringLiteral("Konvertierungs Optionen"));
            QCOMPARE(w.chkCombine->text(), QStringLiteral("Wav Datei(en) zusammenfügen"));
            QCOMPARE(w.cboBitrates->count(), 14);
            QCOMPARE(w.cboBitrates->currentText(), QStringLiteral("128"));
            QVERIFY(w.optStereo->isChecked());
            QVERIFY(!w.chkShowKonvert->isChecked()); // nothing stored: the box starts cleared
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(dir);
            // The picture is kept for people to look at; no check depends on whether it could be
            // saved.
            w.grab().save(dir + QStringLiteral("/frmKonvertOptions.png"));
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        }
        QCOMPARE(readSetting(Setting::ShowKonvertForConversion), QStringLiteral("0"));
        QCOMPARE(readSetting(Setting::KonvertBitrate), QStringLiteral("128"));
        QCOMPARE(readSetting(Setting::KonvertMonoStereo), QStringLiteral("stereo"));

        // Stored values the window cannot show as they are: 100 is not in its list and is
        // displayed as 320, and "x" for deleting counts as not ticked. Deleting sources is thus
        // never switched on by an unclear value.
        writeSetting(Setting::KonvertBitrate, QStringLiteral("100"));
        writeSetting(Setting::KonvertMonoStereo, QStringLiteral("mono"));
        writeSetting(Setting::KonvertCombine, QStringLiteral("1"));
        writeSetting(Setting::KonvertDelete, QStringLiteral("x"));
        {
            testsupport::DialogScript dialogs;
            // The answer for the folder dialog has to be queued before the click on the browse
            // button asks for it.
            dialogs->textAnswers.push_back(QStringLiteral("/music/with blank"));
            frmKonvertOptions w(nullptr);
            QCOMPARE(w.cboBitrates->currentText(), QStringLiteral("320"));
            QVERIFY(w.optMono->isChecked());
            QVERIFY(w.chkCombine->isChecked());
            QVERIFY(!w.chkDelete->isChecked());
            QTest::mouseClick(w.cmdBrowse, Qt::LeftButton);
            // The chosen folder gets a slash at its end, and it is saved in this form.
            QCOMPARE(w.txtTarget->text(), QStringLiteral("/music/with blank/"));
            QCOMPARE(dialogs->last(QStringLiteral("folder"))->title, GetResString(TextId::ChooseFolderTitle));
            w.show();
            w.close(); // the title bar's close saves too
        }
        // Closing writes what the window shows, not what it had read: the stored 100 is replaced
        // by 320 although no rate was picked, and "x" becomes "0".
        QCOMPARE(readSetting(Setting::KonvertBitrate), QStringLiteral("320"));
        QCOMPARE(readSetting(Setting::KonvertMonoStereo), QStringLiteral("mono"));
        QCOMPARE(readSetting(Setting::KonvertTarget), QStringLiteral("/music/with blank/"));
        QCOMPARE(readSetting(Setting::KonvertCombine), QStringLiteral("1"));
        QCOMPARE(readSetting(Setting::KonvertDelete), QStringLiteral("0"));
    }

    void firstConversionShowsTheOptions()
    {
        clearSettings();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        int shown = 0;
        // The modal window is closed by Escape as soon as it shows.
        auto closer = [&shown] {
            if (auto* w = qobject_cast<frmKonvertOptions*>(QApplication::activeModalWidget())) {
                ++shown;
                QVERIFY(!w->chkShowKonvert->isChecked());
                QTest::keyClick(w, Qt::Key_Escape);
            }
        };
        Konverter k(host());
        QTimer timer;
        connect(&timer, &QTimer::timeout, closer);
        timer.start(50);
        // The empty selection keeps any encoder from starting, so the calls show only whether the
        // window opens.
        ConvertSelectedFiles(k, {});
        QCOMPARE(shown, 1);
        ConvertSelectedFiles(k, {}); // "0" stored on close: no window this time
        QCOMPARE(shown, 1);
    }

    void helpKeyOpensTheTopic()
    {
        // The opener is handed over to the platform layer, and this plain pointer is kept just to
        // read what was recorded. It stays valid only as long as no other opener is installed.
        testsupport::RecordingOpener* opener = nullptr;
        {
            auto o = std::make_unique<testsupport::RecordingOpener>();
            opener = o.get();
            platform::setOpener(std::move(o));
        }
        frmKonvertOptions w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The key goes to a check box and not to the window itself, so help has to work wherever
        // the focus is.
        w.chkNoGap->setFocus();
        QTest::keyClick(w.chkNoGap, Qt::Key_F1);
        QCOMPARE(opener->opened.size(), 1);
        // Only the end of the path is compared, because the folder in front of it depends on where
        // the program is installed.
        QVERIFY(opener->opened.first().endsWith(QStringLiteral("help/HTML/convertoptions.html")));
    }
};


// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below it.
VELLOMAR_TEST_MAIN(KonvertTest)
#include "tst_konvert.moc"
