// Conversion of wav files to mp3 with the real encoder, and its options window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

#include "audioinfo/modMp3Info.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/Konverter.h"
#include "details/frmKonvertOptions.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace {

// Makes a wav of `seconds` with sox; `rate` and `channels` as given.
QString makeWav(const QString& path, double seconds = 1.0, int rate = 44100, int channels = 2)
{
    const int rc = testsupport::run(QStringLiteral("sox"),
                                    {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                     QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"),
                                     QStringLiteral("16"), path, QStringLiteral("synth"), QString::number(seconds),
                                     QStringLiteral("sine"), QStringLiteral("440")});
    return rc == 0 ? path : QString();
}

struct MpegFacts {
    int bitrate = 0;
    QString channelMode;
    int length = 0;
};

MpegFacts readBack(const QString& path)
{
    GetMpegInfo(path);
    return {audioInfo().Bitrate, audioInfo().ChannelMode, audioInfo().Length};
}

// A stand-in encoder on PATH for the cases the real one cannot show (a failing run).
class FakeEncoder {
public:
    explicit FakeEncoder(const QString& script)
    {
        const QString path = m_dir.filePath(QStringLiteral("lame"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeEncoder() { qputenv("PATH", m_oldPath); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

void clearSettings()
{
    QSettings s(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
    s.clear();
    s.sync();
}

} // namespace

class KonvertTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_panel;

    QString file(const QString& name) const { return m_dir->filePath(name); }

    KonvertHost host()
    {
        KonvertHost h;
        h.setPanelText = [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Scanning"))
                m_panel << text;
        };
        return h;
    }

    static void setOptions(const QString& bitrate, const QString& mode, const QString& target = {},
                           bool combine = false, bool noGap = false, bool del = false)
    {
        writeSetting(Setting::KonvertBitrate, bitrate);
        writeSetting(Setting::KonvertMonoStereo, mode);
        writeSetting(Setting::KonvertTarget, target);
        writeSetting(Setting::KonvertCombine, combine ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(Setting::KonvertNoGap, noGap ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(Setting::KonvertDelete, del ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));
    }

    // Converts and waits for the end; the report of the run.
    KonvertReport convert(const QStringList& paths)
    {
        Konverter k(host());
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, paths);
        if (!k.busy() && done.isEmpty())
            return {};
        [&] { QVERIFY(done.wait(60000)); }();
        return done.isEmpty() ? KonvertReport{} : done.first().first().value<KonvertReport>();
    }

    static QStringList hiddenLeftovers(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral(".vellomar-*")}, QDir::Hidden | QDir::AllEntries | QDir::System);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<KonvertReport>();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        QVERIFY2(!Konverter::encoderPath().isEmpty(), "lame must be installed");
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_panel.clear();
    }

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
        const QString wav = makeWav(file(QStringLiteral("Tänzer Nr 1.wav")), 2.0);
        QVERIFY(!wav.isEmpty());
        setOptions(bitrate, mode);
        const KonvertReport r = convert({wav});
        QCOMPARE(r.converted, QStringList{file(QStringLiteral("Tänzer Nr 1.mp3"))});
        QVERIFY(r.failed.isEmpty());
        const MpegFacts f = readBack(r.converted.first());
        QCOMPARE(f.bitrate, kbps);
        QCOMPARE(f.channelMode == GetResString(450), mono); // single channel
        QCOMPARE(f.length, 2);
        QVERIFY(QFile::exists(wav));
        QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
        QCOMPARE(m_panel.first(), GetResString(TextId::ConvertingFiles));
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
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), a, mp3}), 0);
        const QString fake = file(QStringLiteral("fake.wav"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        // A pipe named like a wav is never opened (it would block).
        const QString fifo = file(QStringLiteral("pipe.wav"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), out + QLatin1Char('/'));
        const KonvertReport r = convert({a, mp3, b, fake, fifo});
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
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), file(QStringLiteral("gone/")));
        const KonvertReport r = convert({a});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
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
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, false, false, true);
        const KonvertReport r = convert({a});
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
        for (const QString& script : {QStringLiteral("echo 'bad input' >&2; exit 3"), QStringLiteral("exit 0")}) {
            FakeEncoder fake(script);
            r = convert({b});
            QCOMPARE(r.failed.size(), 1);
            QVERIFY(r.deleted.isEmpty());
            QVERIFY(QFile::exists(b));
            QVERIFY(!QFile::exists(file(QStringLiteral("b.mp3"))));
            QVERIFY(hiddenLeftovers(m_dir->path()).isEmpty());
        }
        QVERIFY(r.failed.first().startsWith(QStringLiteral("b.wav: ")));
    }

    void combineJoinsTwoWavs()
    {
        const QString a = makeWav(file(QStringLiteral("a.wav")), 2.0);
        const QString b = makeWav(file(QStringLiteral("b.wav")), 3.0);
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
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"), {}, true, false, true);
        const KonvertReport r = convert({a, b});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QVERIFY(dialogs->asked.first().message.text.startsWith(GetResString(TextId::WavFormatsDiffer)));
        QVERIFY(dialogs->asked.first().message.text.contains(QStringLiteral("b.wav")));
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
        qputenv("PATH", QFile::encodeName(m_dir->path()));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        convert({a});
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
        QCOMPARE(m_panel.last(), QString());
    }

    void reportNamesWhatFailed()
    {
        testsupport::DialogScript dialogs;
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        const QString mp3 = file(QStringLiteral("x.mp3"));
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), a, mp3}), 0);
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        FakeEncoder fake(QStringLiteral("echo 'Unsupported data format' >&2; exit 1"));
        Konverter k(host());
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, {a, mp3});
        QVERIFY(done.wait(20000));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& m = dialogs->last(QStringLiteral("message"))->message;
        QCOMPARE(m.title, GetResString(TextId::ConvertFinishedTitle));
        QCOMPARE(m.icon, platform::MsgIcon::Exclamation);
        QVERIFY2(m.text.contains(GetResString(TextId::ReportConverted) + QStringLiteral("0")), qPrintable(m.text));
        QVERIFY(m.text.contains(GetResString(TextId::ReportFailed) + QStringLiteral("1")));
        QVERIFY(m.text.contains(QStringLiteral("a.wav: lame 1 (Unsupported data format)")));
        QVERIFY(m.text.contains(GetResString(TextId::ReportNotWav) + QStringLiteral("1")));
    }

    void windowKeepsWorkingWhileEncoding()
    {
        // The encoder runs while events are handled: a timer fires before the run ends.
        const QString a = makeWav(file(QStringLiteral("a.wav")));
        setOptions(QStringLiteral("128"), QStringLiteral("stereo"));
        FakeEncoder fake(QStringLiteral("sleep 1; exec /usr/bin/lame \"$@\""));
        Konverter k(host());
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        ConvertSelectedFiles(k, {a});
        QVERIFY(k.busy());
        bool ticked = false;
        QTimer::singleShot(100, [&] { ticked = done.isEmpty(); });
        QVERIFY(done.wait(20000));
        QVERIFY(ticked);
        QVERIFY(m_panel.contains(GetResString(TextId::ConvertingFiles) + QStringLiteral(" 0/1")));
    }

    // ---- The options window ------------------------------------------------------------

    void optionsWindowLoadsAndSaves()
    {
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
            w.grab().save(dir + QStringLiteral("/frmKonvertOptions.png"));
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        }
        QCOMPARE(readSetting(Setting::ShowKonvertForConversion), QStringLiteral("0"));
        QCOMPARE(readSetting(Setting::KonvertBitrate), QStringLiteral("128"));
        QCOMPARE(readSetting(Setting::KonvertMonoStereo), QStringLiteral("stereo"));

        writeSetting(Setting::KonvertBitrate, QStringLiteral("100"));
        writeSetting(Setting::KonvertMonoStereo, QStringLiteral("mono"));
        writeSetting(Setting::KonvertCombine, QStringLiteral("1"));
        writeSetting(Setting::KonvertDelete, QStringLiteral("x"));
        {
            testsupport::DialogScript dialogs;
            dialogs->textAnswers.push_back(QStringLiteral("/music/with blank"));
            frmKonvertOptions w(nullptr);
            QCOMPARE(w.cboBitrates->currentText(), QStringLiteral("320"));
            QVERIFY(w.optMono->isChecked());
            QVERIFY(w.chkCombine->isChecked());
            QVERIFY(!w.chkDelete->isChecked());
            QTest::mouseClick(w.cmdBrowse, Qt::LeftButton);
            QCOMPARE(w.txtTarget->text(), QStringLiteral("/music/with blank/"));
            QCOMPARE(dialogs->last(QStringLiteral("folder"))->title, GetResString(TextId::ChooseFolderTitle));
            w.show();
            w.close(); // the title bar's close saves too
        }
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
        ConvertSelectedFiles(k, {});
        QCOMPARE(shown, 1);
        ConvertSelectedFiles(k, {}); // "0" stored on close: no window this time
        QCOMPARE(shown, 1);
    }

    void helpKeyOpensTheTopic()
    {
        testsupport::RecordingOpener* opener = nullptr;
        {
            auto o = std::make_unique<testsupport::RecordingOpener>();
            opener = o.get();
            platform::setOpener(std::move(o));
        }
        frmKonvertOptions w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.chkNoGap->setFocus();
        QTest::keyClick(w.chkNoGap, Qt::Key_F1);
        QCOMPARE(opener->opened.size(), 1);
        QVERIFY(opener->opened.first().endsWith(QStringLiteral("help/HTML/convertoptions.html")));
    }
};


VELLOMAR_TEST_MAIN(KonvertTest)
#include "tst_konvert.moc"
