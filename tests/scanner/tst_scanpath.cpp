/*
 * Tests the window for the standard scan folder, from loading and browsing to saving, and then a
 * scan that uses the saved folder. Window and scan share two settings, Scanpath for the folder
 * text and ScanpathValue for the check box, which init() resets before each test. The music folder
 * is made once and stays for all tests. Only the scan test opens a database here, and it closes it
 * itself.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "ScanFixture.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "scanner/ScanRun.h"
#include "scanner/frmScanpath.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"
#include "support/MainWindowFixture.h"

using testsupport::menuItem;

class ScanpathTest : public QObject {
    Q_OBJECT
    QString m_music;

    static void saveShot(QWidget* w, const QString& name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The space in the name takes such a path through saving and scanning as well. mkpath()
        // also succeeds when the folder already exists.
        m_music = QDir::home().filePath(QStringLiteral("Music box"));
        QVERIFY(QDir().mkpath(m_music));
    }
    void init()
    {
        writeSetting(Setting::Language, QStringLiteral("GER"));
        // Settings outlast a test, so both go back to "no folder, unchecked"; cancelSavesNothing()
        // relies on exactly these values.
        writeSetting(Setting::Scanpath, QString());
        writeSetting(Setting::ScanpathValue, QStringLiteral("0"));
    }

    void loadsSettingsAndCaptions()
    {
        // The stored text must appear unchanged, trailing separator included, and the value "1"
        // must tick the box.
        writeSetting(Setting::Scanpath, QStringLiteral("/somewhere/"));
        writeSetting(Setting::ScanpathValue, QStringLiteral("1"));
        frmScanpath w(nullptr);
        QCOMPARE(w.windowTitle(), QStringLiteral("Standard Scanpfad"));
        QCOMPARE(w.Label2->text(),
                 QStringLiteral("Geben Sie hier den Pfad ein, den Sie bei jedem Scan automatisch scannen wollen."));
        QCOMPARE(w.cmdBrowse->text(), QStringLiteral("Browse..."));
        QCOMPARE(w.chkScanPath->text(), QStringLiteral("Standard Scanpfad:"));
        QCOMPARE(w.cmdOK->text(), QStringLiteral("OK"));
        QCOMPARE(w.cmdCancel->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(w.txtScanpath->text(), QStringLiteral("/somewhere/"));
        QVERIFY(w.chkScanPath->isChecked());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        saveShot(&w, QStringLiteral("frmScanpath.png"));
        // Each visible control other than a label has to be at least as wide as its minimum hint,
        // or its caption would be cut off.
        for (QWidget* child : w.findChildren<QWidget*>())
            if (child->isVisible() && !qobject_cast<QLabel*>(child))
                QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
    }

    void browseAddsTheSeparator_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        // A chosen folder gets a closing separator only if it lacks one: "/media/Music" gains it,
        // while "/" and "/media/Music/" stay as they are, with no doubled slash.
        QTest::newRow("folder") << "/media/Music" << "/media/Music/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("already ending") << "/media/Music/" << "/media/Music/";
    }
    void browseAddsTheSeparator()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        testsupport::DialogScript dialogs;
        // Queued before the click, as the folder dialog is answered while the click is being
        // handled.
        dialogs->textAnswers.push_back(chosen);
        frmScanpath w(nullptr);
        QTest::mouseClick(w.cmdBrowse, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("folder")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("folder"))->title, QStringLiteral("Wählen Sie einen Ordner"));
        QCOMPARE(w.txtScanpath->text(), shown);
    }

    void cancelledBrowseKeepsTheTypedText()
    {
        testsupport::DialogScript dialogs;
        // nullopt stands for a cancelled dialog. The typed text must then stay untouched, without
        // even a separator added.
        dialogs->textAnswers.push_back(std::nullopt);
        frmScanpath w(nullptr);
        w.txtScanpath->setText(QStringLiteral("/typed/before"));
        QTest::mouseClick(w.cmdBrowse, Qt::LeftButton);
        QCOMPARE(w.txtScanpath->text(), QStringLiteral("/typed/before"));
    }

    void refusesWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("missing folder") << QDir::home().filePath(QStringLiteral("no such folder/"));
        // This path exists but is a file, so a mere test for existence would wrongly let it
        // through.
        QTest::newRow("a file") << QDir::home().filePath(QStringLiteral("file.txt"));
        QTest::newRow("empty") << QString();
    }
    void refusesWhatIsNoFolder()
    {
        QFETCH(QString, text);
        // Created for each row, though only the "a file" row needs it.
        QFile f(QDir::home().filePath(QStringLiteral("file.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A known earlier folder, so that the end of the test can tell "left alone" from
        // "overwritten" or "cleared".
        writeSetting(Setting::Scanpath, m_music);
        testsupport::DialogScript dialogs;
        frmScanpath w(nullptr);
        // Shown first, because a window never shown is not visible either, and the check that it
        // stays open would mean nothing.
        w.show();
        w.chkScanPath->setChecked(true);
        w.txtScanpath->setText(text);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto* asked = dialogs->last(QStringLiteral("message"));
        QCOMPARE(asked->message.text, QStringLiteral("Der Pfad existiert nicht!\nSpeichern nicht möglich."));
        QCOMPARE(asked->message.title, QStringLiteral("Speichern abgebrochen"));
        QCOMPARE(asked->message.icon, platform::MsgIcon::Exclamation);
        QVERIFY(w.isVisible());
        QCOMPARE(readSetting(Setting::Scanpath), m_music);
        // The box was ticked, yet the value is still "0": a refused path must stop both settings,
        // not just the folder.
        QCOMPARE(readSetting(Setting::ScanpathValue), QStringLiteral("0"));
    }

    void savesAnExistingFolder_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("value");
        QTest::newRow("checked, with separator") << true << "/" << "1";
        // Saving keeps the text as typed. Unlike browsing it adds no separator, and the folder is
        // stored even when the box is off.
        QTest::newRow("unchecked, as typed") << false << "" << "0";
    }
    void savesAnExistingFolder()
    {
        QFETCH(bool, checked);
        QFETCH(QString, suffix);
        QFETCH(QString, value);
        testsupport::DialogScript dialogs;
        frmScanpath w(nullptr);
        w.show();
        w.chkScanPath->setChecked(checked);
        w.txtScanpath->setText(m_music + suffix);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The window was shown above, so this proves that OK closed it.
        QVERIFY(!w.isVisible());
        QCOMPARE(readSetting(Setting::Scanpath), m_music + suffix);
        QCOMPARE(readSetting(Setting::ScanpathValue), value);
    }

    void scansTakeTheSavedFolderWithoutAsking()
    {
        testsupport::openFreshDatabase(QDir::home().filePath(QStringLiteral("scanpath.mdb")));
        ScanRun::setMessageInterval(0);
        const scanfixture::Bodies bodies = scanfixture::makeBodies(QDir::homePath());
        QVERIFY(scanfixture::mp3(bodies, m_music + QStringLiteral("/Band - Song.mp3"), QStringLiteral("Song"),
                                 QStringLiteral("Band")));
        // QFile::copy() does not overwrite, so this fails if the folder already holds a tone.ogg.
        QVERIFY(QFile::copy(bodies.ogg, m_music + QStringLiteral("/tone.ogg")));
        testsupport::DialogScript dialogs;
        {
            frmScanpath w(nullptr);
            w.show();
            w.chkScanPath->setChecked(true);
            // Saved with the separator, so the paths compared below also show that the scan does
            // not double the slash.
            w.txtScanpath->setText(m_music + QLatin1Char('/'));
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        }
        RecordingHost host;
        runScanCommand(host);
        // With the box ticked the scan takes the saved folder; a count of 0 means it never asked
        // for one.
        QCOMPARE(dialogs->countOf(QStringLiteral("folder")), 0);
        const platform::RecordSet rs = Db().query(QStringLiteral("Select Path from Files order by Path"));
        // Both the MP3 and the Ogg file are found; sorting by path fixes which row is which.
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.value(0, 0).toString(), m_music + QStringLiteral("/Band - Song.mp3"));
        QCOMPARE(rs.value(1, 0).toString(), m_music + QStringLiteral("/tone.ogg"));

        // Unchecked, the folder stays stored and the next scan asks again.
        {
            // Nothing is typed this time: the window loads the folder from the settings, and OK
            // saves it again with the box off.
            frmScanpath w(nullptr);
            w.show();
            w.chkScanPath->setChecked(false);
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        }
        QCOMPARE(readSetting(Setting::Scanpath), m_music + QLatin1Char('/'));
        // The scan is expected to ask now, and this cancels the question. The same script has
        // counted from the start, so the total rises from 0 to 1.
        dialogs->textAnswers.push_back(std::nullopt);
        runScanCommand(host);
        QCOMPARE(dialogs->countOf(QStringLiteral("folder")), 1);
        // There is no cleanup() in this class, so the test closes the database it opened.
        closeDb();
    }

    void optionsMenuOpensTheWindow()
    {
        testsupport::OwnedMainWindow w;
        QVERIFY(menuItem(w, "mnuStandardScanningPath")->isEnabled());
        QString opened;
        // Has to be set before trigger(), which blocks while the modal window is open; the timer
        // fires within it, records its name and rejects it.
        QTimer::singleShot(0, this, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        menuItem(w, "mnuStandardScanningPath")->trigger();
        QCOMPARE(opened, QStringLiteral("frmScanpath"));
    }

    void cancelSavesNothing()
    {
        frmScanpath w(nullptr);
        w.show();
        w.chkScanPath->setChecked(true);
        // A valid folder and a ticked box: OK would have saved both, so the unchanged settings are
        // due to Cancel alone.
        w.txtScanpath->setText(m_music);
        QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(readSetting(Setting::Scanpath), QString());
        QCOMPARE(readSetting(Setting::ScanpathValue), QStringLiteral("0"));
    }
};

VELLOMAR_TEST_MAIN(ScanpathTest)
#include "tst_scanpath.moc"
