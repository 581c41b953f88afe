// The main window's rename and conversion commands on real files.
#include <QAction>
#include <QSignalSpy>
#include <QTimer>

#include "FileCommandsFixture.h"
#include "core/Resources.h"
#include "details/KonvertTexts.h"
#include "details/Konverter.h"
#include "details/MainWindowFiles.h"
#include "details/frmKonvertOptions.h"
#include "mainwindow/MainBars.h"

using namespace filecommands;

class FileCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Session> s;

    // Closes the modal window of this type as soon as it shows; how many showed.
    template <typename W>
    static int closeModal(const std::function<void()>& open)
    {
        int shown = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&shown] {
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                ++shown;
                w->close();
            }
        });
        timer.start(30);
        open();
        return shown;
    }

private Q_SLOTS:
    void initTestCase() { writeSetting(Setting::Language, QStringLiteral("GER")); }
    void init() { s = std::make_unique<Session>(); }
    void cleanup()
    {
        s.reset();
        G().DbConnection.reset();
    }

    void conversionCommandsFollowTheCurrentRow()
    {
        QVERIFY(makeWav(s->path(QStringLiteral("Live.wav"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Studio.mp3"))));
        s->open({QStringLiteral("Live.wav"), QStringLiteral("Studio.mp3")});
        frmMain& w = *s->window;
        QAction* button = w.Toolbar1->button(QStringLiteral("konvert"));
        QVERIFY(w.mnuKonvertoptions->isEnabled());
        s->click(s->rowOf(QStringLiteral("Live.wav")));
        QVERIFY(button->isEnabled());
        QVERIFY(w.mnuKonvert->isEnabled());
        QVERIFY(w.mnuKontextKonvert->isEnabled());
        s->click(s->rowOf(QStringLiteral("Studio.mp3")));
        QVERIFY(!button->isEnabled());
        QVERIFY(!w.mnuKonvert->isEnabled());
    }

    void convertsTheSelectionFromMenuAndToolbar()
    {
        testsupport::DialogScript dialogs;
        writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));
        writeSetting(Setting::KonvertTarget, QString());
        writeSetting(Setting::KonvertBitrate, QStringLiteral("160"));
        QVERIFY(makeWav(s->path(QStringLiteral("Live.wav"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Studio.mp3"))));
        s->open({QStringLiteral("Live.wav"), QStringLiteral("Studio.mp3")});
        frmMain& w = *s->window;
        Konverter* k = konverterOf(w);
        QVERIFY(k);
        QSignalSpy done(k, &Konverter::finished);

        s->select({QStringLiteral("Studio.mp3"), QStringLiteral("Live.wav")});
        w.mnuKonvert->trigger();
        QVERIFY(done.wait(30000));
        const KonvertReport r = done.takeFirst().first().value<KonvertReport>();
        QCOMPARE(r.converted, QStringList{s->path(QStringLiteral("Live.mp3"))});
        QCOMPARE(r.notWav, QStringList{s->path(QStringLiteral("Studio.mp3"))});
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(KonvertText::FinishedTitle));
        QCOMPARE(w.StatusBar->panelText(QStringLiteral("Scanning")), QString());
        // Nothing is stored: the new file joins the collection with a scan or a drop.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 2);

        // Again from the toolbar: the mp3 exists now and is left alone.
        const QByteArray before = [&] {
            QFile f(r.converted.first());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        w.Toolbar1->button(QStringLiteral("konvert"))->trigger();
        QVERIFY(done.wait(30000));
        QCOMPARE(done.takeFirst().first().value<KonvertReport>().outputExists,
                 QStringList{s->path(QStringLiteral("Live.wav"))});
        QFile f(r.converted.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void optionsFromTheMenu()
    {
        s->open({});
        frmMain& w = *s->window;
        writeSetting(Setting::KonvertMonoStereo, QStringLiteral("mono"));
        QCOMPARE(closeModal<frmKonvertOptions>([&] { w.mnuKonvertoptions->trigger(); }), 1);
        QCOMPARE(readSetting(Setting::KonvertMonoStereo), QStringLiteral("mono"));
    }
};

VELLOMAR_TEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
