/*
 * Takes the scan reminder from its date arithmetic up to the main window. The tests save a
 * reminder through frmRemind, move an injected day forward, call CheckScanReminder and read the
 * stored row back. That day is m_today, which the clock installed in initTestCase() reads, so a
 * test sets it before it saves or checks. Each test and data row starts on a fresh database with
 * German captions. Questions are answered from a DialogScript, whose answers are queued before the
 * call that asks.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "ui/frmSplash.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "store/ReminderStore.h"
#include "scanner/ScanReminder.h"
#include "scanner/frmRemind.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"
#include "support/MainWindowFixture.h"

using testsupport::menuItem;

using platform::MsgResult;

class ReminderTest : public QObject {
    Q_OBJECT
    QDate m_today;

    // Takes effect at once: the installed clock reads m_today on each call and keeps no copy.
    void setToday(const QDate& d) { m_today = d; }
    static QString storedDate()
    {
        // Gives the date text exactly as stored, so tests also pin its year-month-day form. The
        // marker for a missing row keeps "nothing saved" apart from "saved with an empty date".
        const auto row = readReminder();
        return row ? row->dateText : QStringLiteral("<no row>");
    }
    // Counts the rows in the table itself, which tells an updated reminder from a second one
    // inserted beside it.
    static int reminderRows() { return Db().query(QStringLiteral("Select RemindFlag from Reminder")).RecordCount(); }
    static void saveShot(QWidget* w, const QString& name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        // Saving a pixmap does not create folders, so the target folder has to be there first.
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name);
    }
    // Saves the reminder through the window as a user would, on the injected day.
    void saveThroughWindow(bool on, QRadioButton* frmRemind::*option)
    {
        // The option is a pointer to member because the caller names the button before this window
        // exists; nullptr leaves the period unchosen.
        frmRemind w(nullptr);
        w.chkRemind->setChecked(on);
        if (option)
            (w.*option)->setChecked(true);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One installation serves all tests. The lambda holds this, so the clock may be used only
        // while the test object lives.
        setReminderClock([this] { return m_today; });
    }
    void init()
    {
        // Runs before each test and each data row, so a reminder saved by one never falls due in
        // another and the first save always meets an empty table.
        testsupport::openFreshDatabase(QDir::home().filePath(QStringLiteral("reminder.mdb")));
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }
    void cleanup() { closeDb(); }

    void periods_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("next");
        QTest::newRow("daily") << "d" << QDate(2007, 12, 31) << QDate(2008, 1, 1);
        QTest::newRow("weekly 1 March") << "w" << QDate(2007, 3, 1) << QDate(2007, 3, 8);
        // A day the next month lacks becomes that month's last: 31 January gives 28 February in
        // 2007 and, in the row below, 29 February in the leap year 2008.
        QTest::newRow("monthly 31 Jan 2007") << "m" << QDate(2007, 1, 31) << QDate(2007, 2, 28);
        QTest::newRow("monthly 31 Jan 2008") << "m" << QDate(2008, 1, 31) << QDate(2008, 2, 29);
        QTest::newRow("monthly December") << "m" << QDate(2007, 12, 15) << QDate(2008, 1, 15);
        // 29 February does not exist in 2009, so the yearly step also falls back to the 28th.
        QTest::newRow("yearly 29 Feb 2008") << "y" << QDate(2008, 2, 29) << QDate(2009, 2, 28);
        // An unknown or empty period yields a null QDate, not the start date; two null dates
        // compare equal.
        QTest::newRow("unknown letter") << "x" << QDate(2007, 3, 1) << QDate();
        QTest::newRow("no period") << "" << QDate(2007, 3, 1) << QDate();
    }
    void periods()
    {
        QFETCH(QString, period);
        QFETCH(QDate, from);
        QFETCH(QDate, next);
        QCOMPARE(nextReminderDate(period, from), next);
    }

    void catchingUp_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("next");
        QTest::newRow("weekly on the day") << "w" << QDate(2007, 3, 8) << QDate(2007, 3, 8) << QDate(2007, 3, 15);
        // The next date is counted from the due date, not from today: 8 March plus 7 days is 15
        // March, where counting from the 10th would give the 17th. The weekday is kept.
        QTest::newRow("weekly two days late") << "w" << QDate(2007, 3, 8) << QDate(2007, 3, 10) << QDate(2007, 3, 15);
        // The result must lie after today. One step from 8 March lands on 15 March, which is
        // today, so a second step to the 22nd is needed.
        QTest::newRow("weekly exactly a week late") << "w" << QDate(2007, 3, 8) << QDate(2007, 3, 15)
                                                    << QDate(2007, 3, 22);
        QTest::newRow("daily a year late") << "d" << QDate(2007, 3, 8) << QDate(2008, 3, 8) << QDate(2008, 3, 9);
        // 15 February, 15 March and 15 April are all past by 20 April, so the first date still to
        // come is 15 May.
        QTest::newRow("monthly three months late") << "m" << QDate(2007, 1, 15) << QDate(2007, 4, 20)
                                                   << QDate(2007, 5, 15);
        // The steps reach 1 June 2007, which is today itself and does not count, hence 2008.
        QTest::newRow("yearly two years late") << "y" << QDate(2005, 6, 1) << QDate(2007, 6, 1) << QDate(2008, 6, 1);
    }
    void catchingUp()
    {
        QFETCH(QString, period);
        QFETCH(QDate, due);
        QFETCH(QDate, today);
        QFETCH(QDate, next);
        QCOMPARE(reminderDateAfter(period, due, today), next);
    }

    void weeklyReminderAsksOnItsDayAndMovesOn_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("yes") << MsgResult::Yes;
        QTest::newRow("no") << MsgResult::No;
    }
    void weeklyReminderAsksOnItsDayAndMovesOn()
    {
        QFETCH(MsgResult, answer);
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, &frmRemind::optWeekly);
        QCOMPARE(storedDate(), QStringLiteral("2007-03-08"));

        testsupport::DialogScript dialogs;
        // One day before the due date: no question may come, and the stored date must stay where
        // it is.
        setToday(QDate(2007, 3, 7));
        QCOMPARE(CheckScanReminder(nullptr), false);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(storedDate(), QStringLiteral("2007-03-08"));

        setToday(QDate(2007, 3, 8));
        // Queued before the check, because the check asks and returns the outcome within one call.
        dialogs->messageAnswers.push_back(answer);
        QCOMPARE(CheckScanReminder(nullptr), answer == MsgResult::Yes);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto* asked = dialogs->last(QStringLiteral("message"));
        QCOMPARE(asked->message.text, QStringLiteral("Sie haben die ScanErinnerung aktiviert!\n"
                                                     "Möchten Sie nun einen Scanvorgang durchführen?"));
        QCOMPARE(asked->message.title, QStringLiteral("Scan Erinnerung"));
        QCOMPARE(asked->message.icon, platform::MsgIcon::Question);
        QCOMPARE(asked->message.buttons, platform::MsgButtons::YesNo);
        // The date moves from the 8th to the 15th on either answer; a No skips this scan but does
        // not bring the question back the same day.
        QCOMPARE(storedDate(), QStringLiteral("2007-03-15"));
        const auto row = readReminder();
        // Only the date moves on: the reminder stays switched on with its weekly period.
        QCOMPARE(row->flag, 1);
        QCOMPARE(row->period, QStringLiteral("w"));

        // Asked once per due date: the same day again stays quiet.
        QCOMPARE(CheckScanReminder(nullptr), false);
        // The count is still 1, as the stored 15 March now lies ahead of the current 8 March.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
    }

    void missedDayStillReminds()
    {
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, &frmRemind::optWeekly);
        testsupport::DialogScript dialogs;
        dialogs->messageAnswers.push_back(MsgResult::No);
        setToday(QDate(2007, 3, 11)); // the program was not started on the 8th
        QCOMPARE(CheckScanReminder(nullptr), false);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        // Three days late, yet the rhythm holds: 8 March plus a week is the 15th, not the 18th
        // that counting from the 11th would give.
        QCOMPARE(storedDate(), QStringLiteral("2007-03-15"));
    }

    void datesFromTheWindow_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("stored");
        QTest::newRow("monthly 31 Jan 2007") << QDate(2007, 1, 31) << "optMonthly" << "2007-02-28";
        QTest::newRow("yearly 29 Feb 2008") << QDate(2008, 2, 29) << "optYearly" << "2009-02-28";
        QTest::newRow("daily") << QDate(2008, 2, 28) << "optDaily" << "2008-02-29";
    }
    void datesFromTheWindow()
    {
        QFETCH(QDate, today);
        QFETCH(QString, option);
        QFETCH(QString, stored);
        setToday(today);
        frmRemind w(nullptr);
        w.chkRemind->setChecked(true);
        // The data rows name the button by its object name, so renaming a button in the window
        // breaks this lookup; the check below then stops the test before the null pointer is used.
        QRadioButton* button = w.findChild<QRadioButton*>(option);
        QVERIFY(button);
        button->setChecked(true);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(storedDate(), stored);
    }

    void switchedOffReminderStaysQuiet()
    {
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(false, &frmRemind::optWeekly);
        // Switching the reminder off still stores its period and next date, 1 March plus 7 days;
        // only the flag keeps it quiet.
        QCOMPARE(storedDate(), QStringLiteral("2007-03-08"));
        // A second window loads the stored row, showing that the weekly choice survives although
        // the box is off.
        frmRemind w(nullptr);
        QVERIFY(!w.chkRemind->isChecked());
        QVERIFY(w.optWeekly->isChecked());
        QCOMPARE(w.lblDate->text(), QStringLiteral("Erinnerung nicht aktiviert!"));

        testsupport::DialogScript dialogs;
        setToday(QDate(2007, 3, 8));
        // The stored day has come, but with the flag off the check neither asks nor moves the
        // date.
        QCOMPARE(CheckScanReminder(nullptr), false);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(storedDate(), QStringLiteral("2007-03-08"));
    }

    void noPeriodStoresEmptyAndNeverReminds()
    {
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, nullptr);
        const auto row = readReminder();
        QCOMPARE(row->flag, 1);
        // QCOMPARE treats a null and an empty QString as equal, so this asks for no text,
        // whichever of the two is read back.
        QCOMPARE(row->period, QString());
        QCOMPARE(row->dateText, QString());
        frmRemind w(nullptr);
        // Switched on without a date has its own caption, distinct from the one for a reminder
        // that is off.
        QCOMPARE(w.lblDate->text(), QStringLiteral("Kein Erinnerungsdatum vorhanden!"));

        testsupport::DialogScript dialogs;
        // Decades later there is still nothing to fall due, because no date was stored.
        setToday(QDate(2030, 1, 1));
        QCOMPARE(CheckScanReminder(nullptr), false);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
    }

    void emptyTableShowsNotActivatedAndFirstSaveInserts()
    {
        QCOMPARE(reminderRows(), 0);
        // Without a row the check has to return false on its own, whatever day the clock holds.
        QCOMPARE(CheckScanReminder(nullptr), false);
        setToday(QDate(2007, 3, 1));
        {
            frmRemind w(nullptr);
            QCOMPARE(w.lblDate->text(), QStringLiteral("Erinnerung nicht aktiviert!"));
            QVERIFY(!w.chkRemind->isChecked());
            QCOMPARE(w.selectedPeriod(), QString());
        }
        saveThroughWindow(true, &frmRemind::optDaily);
        QCOMPARE(reminderRows(), 1);
        // The second save must overwrite the row of the first: the count stays 1 while the period
        // changes from daily to monthly.
        saveThroughWindow(true, &frmRemind::optMonthly);
        QCOMPARE(reminderRows(), 1);
        QCOMPARE(readReminder()->period, QStringLiteral("m"));
        QCOMPARE(storedDate(), QStringLiteral("2007-04-01"));
    }

    void windowShowsNextDateAndCaptions()
    {
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, &frmRemind::optYearly);
        frmRemind w(nullptr);
        QCOMPARE(w.windowTitle(), QStringLiteral("Scan Erinnerung"));
        QCOMPARE(w.chkRemind->text(), QStringLiteral("Aktivieren"));
        QCOMPARE(w.Label1->text(), QStringLiteral("Wann?"));
        QCOMPARE(w.optDaily->text(), QStringLiteral("Täglich"));
        QCOMPARE(w.optWeekly->text(), QStringLiteral("Wöchentlich"));
        QCOMPARE(w.optMonthly->text(), QStringLiteral("Monatlich"));
        QCOMPARE(w.optYearly->text(), QStringLiteral("Jährlich"));
        QCOMPARE(w.cmdOK->text(), QStringLiteral("Speichern"));
        QCOMPARE(w.cmdCancel->text(), QStringLiteral("Abbrechen"));
        QVERIFY(w.chkRemind->isChecked());
        QVERIFY(w.optYearly->isChecked());
        // The caption shows the date in the locale's short format, so the expected text is built
        // the same way instead of being fixed. One year from 1 March 2007 is 1 March 2008.
        QCOMPARE(w.lblDate->text(),
                 QStringLiteral("Nächste Erinnerung am ") + QLocale().toString(QDate(2008, 3, 1), QLocale::ShortFormat));
        w.show();
        // Widths are compared only once the window is on screen and its layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        saveShot(&w, QStringLiteral("frmRemind.png"));
        // Catches captions cut off by a control that is too narrow. Labels are left out, and a
        // failure names the control.
        for (QWidget* child : w.findChildren<QWidget*>())
            if (child->isVisible() && !qobject_cast<QLabel*>(child))
                QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
    }

    void cancelSavesNothing()
    {
        setToday(QDate(2007, 3, 1));
        frmRemind w(nullptr);
        w.chkRemind->setChecked(true);
        w.optDaily->setChecked(true);
        QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Cancel must not leave even an empty row behind.
        QCOMPARE(reminderRows(), 0);
    }

    void olderShortDateTextIsStillRead()
    {
        // Written straight into the table, because the window stores dates in another form. The
        // text is day first: it must be read as 8 March, the day set below, not as 3 August.
        Db().execute(QStringLiteral("Insert into Reminder (RemindFlag, RemindDate, ScanPeriode) Values (1, ?, 'd')"),
                     {QStringLiteral("08.03.2007")});
        testsupport::DialogScript dialogs;
        dialogs->messageAnswers.push_back(MsgResult::Yes);
        setToday(QDate(2007, 3, 8));
        QCOMPARE(CheckScanReminder(nullptr), true);
        // The check writes the next date back in the year-month-day form, so an old row is
        // converted the first time it falls due.
        QCOMPARE(storedDate(), QStringLiteral("2007-03-09"));
    }

    void mainWindowStartScansOnYes_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<int>("scans");
        QTest::newRow("yes") << MsgResult::Yes << 1;
        QTest::newRow("no") << MsgResult::No << 0;
    }
    void mainWindowStartScansOnYes()
    {
        QFETCH(MsgResult, answer);
        QFETCH(int, scans);
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, &frmRemind::optDaily);
        setToday(QDate(2007, 3, 2));
        testsupport::DialogScript dialogs;
        dialogs->messageAnswers.push_back(answer);
        testsupport::OwnedMainWindow w;
        int started = 0;
        // Connected before the timer handler runs, so the counter sees the scan command if the
        // handler triggers it.
        connect(menuItem(w, "mnuScan"), &QAction::triggered, this, [&started] { ++started; });
        // Called directly, which spares the test the wait for the real timer.
        w.AfterLoadTimer_Timer();
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(started, scans);
        // As in the check without a main window, both answers move the daily date on, from the 2nd
        // to the 3rd.
        QCOMPARE(storedDate(), QStringLiteral("2007-03-03"));
    }

    void optionsMenuOpensTheWindow()
    {
        testsupport::OwnedMainWindow w;
        QVERIFY(menuItem(w, "mnuRemind")->isEnabled());
        QString opened;
        // trigger() below does not return while the modal window is open. The zero timer is
        // therefore set first: it fires inside that window's event loop, notes the name and closes
        // it. With no modal window the name stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        menuItem(w, "mnuRemind")->trigger();
        QCOMPARE(opened, QStringLiteral("frmRemind"));
    }

    void splashClosesBeforeTheQuestion()
    {
        setToday(QDate(2007, 3, 1));
        saveThroughWindow(true, &frmRemind::optDaily);
        QWidget owner;
        showSplash(&owner);
        QVERIFY(splashWindow());
        testsupport::DialogScript dialogs;
        setToday(QDate(2007, 3, 2));
        CheckScanReminder(nullptr);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        // Retried while events are processed, since the splash may need the event loop before it
        // is gone.
        QTRY_VERIFY(!splashWindow());
    }
};

VELLOMAR_TEST_MAIN(ReminderTest)
#include "tst_reminder.moc"
