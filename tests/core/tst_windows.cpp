/*
 * Opens the splash and the about window and checks their texts, the ways they close and the room
 * their labels get. The splash is reached through splashWindow(), which gives null once it has
 * closed. The language setting outlasts a test and no init() resets it here, so a test that
 * changes it has to put it back.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "core/Registry.h"
#include "ui/frmAbout.h"
#include "ui/frmSplash.h"
#include "support/TestSupport.h"

class WindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splashShowsVersionAndClosesByItself()
    {
        QWidget owner;
        owner.show();
        showSplash(&owner);
        frmSplash* s = splashWindow();
        QVERIFY(s);
        QCOMPARE(s->lblVersion->text(), QStringLiteral("v") + QStringLiteral(VELLOMAR_VERSION));
        QCOMPARE(s->Label1->text(), QStringLiteral("ellomar"));
        QCOMPARE(s->Label2->text(), QStringLiteral("Tessarine"));
        QCOMPARE(s->Timer1.interval(), 4000);
        saveShot(s, QStringLiteral("splash.png"));
        // The timer needs 4000 ms, so 6000 ms leaves two seconds to spare. The macro keeps the
        // event loop running while it waits, and without that the timer could not fire.
        QTRY_VERIFY_WITH_TIMEOUT(!splashWindow(), 6000);
    }

    void splashClosesOnClickAndKey()
    {
        QWidget owner;
        showSplash(&owner);
        QTest::mouseClick(splashWindow()->Label2, Qt::LeftButton);
        // The first splash has to be gone before the next one is shown, so that splashWindow()
        // below gives the new one.
        QTRY_VERIFY(!splashWindow());
        showSplash(&owner);
        QTest::keyClick(splashWindow(), Qt::Key_Space);
        QTRY_VERIFY(!splashWindow());
    }

    void aboutCaptions_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("GER") << "GER" << "Über Vellomar";
        QTest::newRow("ENG") << "ENG" << "";
    }
    void aboutCaptions()
    {
        QFETCH(QString, language);
        QFETCH(QString, caption);
        writeSetting(Setting::Language, language);
        frmAbout about(nullptr);
        // An empty caption in a data row means that the title is not compared.
        if (!caption.isEmpty())
            QCOMPARE(about.windowTitle(), caption);
        QVERIFY(about.lblVersion->text().endsWith(QLatin1Char(' ') + QStringLiteral(VELLOMAR_VERSION)));
        QCOMPARE(about.Label1->text(), QStringLiteral("Relase: 27. Februar 2007 (02/27/2007)"));
        QCOMPARE(about.cmdOK->text(), QStringLiteral("OK"));
        about.show();
        saveShot(&about, QStringLiteral("about-%1.png").arg(language));
        // Nothing is cut off: every label gets at least the room it asks for.
        for (QLabel* l : about.findChildren<QLabel*>())
            if (!l->wordWrap())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        // missingSystemInformationProgram runs later and expects a German message.
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }

    void escapeClosesAbout()
    {
        frmAbout about(nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    void missingSystemInformationProgram()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        testsupport::DialogScript dialogs;
        frmAbout about(nullptr);
        about.cmdSysInfo->click();
        // Restored ahead of the checks, because a failing QCOMPARE leaves the function at once and
        // the rest of the run would keep the useless PATH.
        qputenv("PATH", path);
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked.at(0).message.text, QStringLiteral("Über Vellomar"));
        QCOMPARE(dialogs->asked.at(0).message.title, QString());
        QCOMPARE(dialogs->asked.at(0).message.buttons, platform::MsgButtons::OK);
    }

private:
    static void saveShot(QWidget* w, const QString& name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        // mkpath also succeeds when the folder is already there; save() does not create folders
        // itself.
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name);
    }
};

VELLOMAR_TEST_MAIN(WindowsTest)
#include "tst_windows.moc"
