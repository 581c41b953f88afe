#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TextIds.h"
#include "core/Resources.h"
#include "platform/Database.h"
#include "player/frmChart.h"
#include "player/frmOptToplist.h"
#include "support/TestSupport.h"

namespace {
// The path is made up and nothing is written to disk. Tests that need a file that really exists
// must insert their own row.
qint64 addFile(const QString& name, qint64 hits, const QString& date)
{
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Hits, DateLastModified) values (?, ?, ?, ?)"),
                 {name, QStringLiteral("/music/") + name, hits, date});
    return Db().lastInsertId();
}

qint64 hitsOf(qint64 id)
{
    return Db().query(QStringLiteral("Select Hits from Files where File_id = ?"), {id}).value(0, 0).toLongLong();
}

// A cell without an item reads as empty text, so an emptiness check cannot tell a missing item
// from a blank one.
QString cellText(const QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// `visualItemRect` answers in viewport coordinates, so the clicks go to the viewport and not to
// the grid. The row needs an item in column 0, which rows without a file also have, as they still
// carry their place number.
void doubleClickRow(QTableWidget* grid, int row)
{
    const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

class ChartsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::Opener> m_previousOpener;
    // Not owned. The recorder belongs to the platform from `init` until `cleanup` swaps it out,
    // and the pointer is stale after that.
    testsupport::RecordingOpener* m_opener = nullptr;

    // The mode flag is set before the form is built, as it chooses between top hits and newest
    // files. Delete-on-close is turned off because the returned pointer owns the form, and a close
    // would otherwise free it a second time.
    std::unique_ptr<frmChart> openChart(bool top, ChartHost host = {})
    {
        G().ChartModeTop = top;
        auto w = std::make_unique<frmChart>(nullptr, std::move(host));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        return w;
    }

private Q_SLOTS:
    // The count of 10 written here is what later tests lean on when they expect ten rows or the
    // text "10" in the options dialog.
    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        writeSetting(Setting::FileCountTopList, QStringLiteral("10"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/c.mdb"));
        auto rec = std::make_unique<testsupport::RecordingOpener>();
        m_opener = rec.get();
        m_previousOpener = platform::setOpener(std::move(rec));
    }

    void cleanup()
    {
        platform::setOpener(std::move(m_previousOpener));
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/c.mdb"));
    }

    // The leading number counts and the text after it is ignored. Halves go to the even neighbour,
    // so 2.5 gives 2 where ordinary rounding would give 3, while 3.5 gives 4. The result is held
    // between 0 and 32767.
    void rowCountFromTheSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("plain") << "10" << 10;
        QTest::newRow("blanks and tail") << "  15 Stück" << 15;
        QTest::newRow("half down to even") << "2.5" << 2;
        QTest::newRow("half up to even") << "3.5" << 4;
        QTest::newRow("no number") << "viele" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-4" << 0;
        QTest::newRow("too large") << "100000" << 32767;
    }

    void rowCountFromTheSetting()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QCOMPARE(frmChart::rowCountFromSetting(text), rows);
    }

    // B leads with 12 hits; A and C tie at 5. Three files fill three of the ten places, and places
    // 4 to 10 show only their number.
    void toplistFillsPlacesByHitsThenDateAndLeavesTheRestEmpty()
    {
        const qint64 a = addFile(QStringLiteral("A.mp3"), 5, QStringLiteral("2020-01-01 00:00:00"));
        const qint64 b = addFile(QStringLiteral("B.mp3"), 12, QStringLiteral("2019-01-01 00:00:00"));
        const qint64 c = addFile(QStringLiteral("C.mp3"), 5, QStringLiteral("2021-06-01 00:00:00"));
        auto w = openChart(true);
        QCOMPARE(w->windowTitle(), GetResString(TextId::ChartTopTitle) + QStringLiteral(" 10"));
        QCOMPARE(w->Label3->text(), GetResString(TextId::ChartHits));
        QCOMPARE(w->grdChart->rowCount(), 10);
        QCOMPARE(cellText(w->grdChart, 0, 0), QStringLiteral("1."));
        QCOMPARE(cellText(w->grdChart, 0, 1), QStringLiteral("B.mp3"));
        QCOMPARE(cellText(w->grdChart, 0, 2), QStringLiteral("12"));
        QCOMPARE(cellText(w->grdChart, 1, 1), QStringLiteral("C.mp3")); // the tie goes to the newer file
        QCOMPARE(cellText(w->grdChart, 2, 1), QStringLiteral("A.mp3"));
        for (int r = 3; r < 10; ++r) {
            QCOMPARE(cellText(w->grdChart, r, 0), QString::number(r + 1) + QLatin1Char('.'));
            QVERIFY(cellText(w->grdChart, r, 1).isEmpty());
        }
        QCOMPARE(w->ChartFileIds, QStringLiteral("%1, %2, %3").arg(b).arg(c).arg(a));
        // The key is the row index from zero written as text, so "1" is the second place. Only
        // rows with a file have an entry.
        QCOMPARE(w->colChartFiles.value(QStringLiteral("1")), QStringLiteral("/music/C.mp3"));
        QCOMPARE(w->colChartFiles.size(), 3);
    }

    // The old file has 99 hits yet falls outside the two places, which shows that hits play no
    // part in this mode. The other two share one timestamp, so only the id can order them.
    void newestFilesBreakTiesByTheHigherId()
    {
        const QString day = QStringLiteral("2022-03-04 10:00:00");
        const qint64 first = addFile(QStringLiteral("first.mp3"), 0, day);
        const qint64 second = addFile(QStringLiteral("second.mp3"), 0, day);
        addFile(QStringLiteral("old.mp3"), 99, QStringLiteral("2001-01-01 00:00:00"));
        writeSetting(Setting::FileCountTopList, QStringLiteral("2"));
        auto w = openChart(false);
        QCOMPARE(w->windowTitle(), GetResString(TextId::ChartNewestTitle));
        QCOMPARE(w->Label3->text(), GetResString(TextId::ChartDate));
        QCOMPARE(w->grdChart->rowCount(), 2);
        QCOMPARE(w->ChartFileIds, QStringLiteral("%1, %2").arg(second).arg(first));
        QCOMPARE(cellText(w->grdChart, 0, 2), QLocale().toString(QDate(2022, 3, 4), QLocale::ShortFormat));
        // A second fill gives the same order.
        w->FillChart();
        QCOMPARE(w->ChartFileIds, QStringLiteral("%1, %2").arg(second).arg(first));
    }

    // Two different causes lead to the same empty grid: no file at all despite a count of 10, or a
    // count that comes out as 0 although a file exists.
    void emptyCollectionOrNoNumberGivesAnEmptyGrid_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("no file") << "10" << false;
        QTest::newRow("not a number") << "zehn" << true;
        QTest::newRow("zero") << "0" << true;
    }

    void emptyCollectionOrNoNumberGivesAnEmptyGrid()
    {
        QFETCH(QString, count);
        QFETCH(bool, withFiles);
        if (withFiles)
            addFile(QStringLiteral("A.mp3"), 1, QStringLiteral("2020-01-01 00:00:00"));
        writeSetting(Setting::FileCountTopList, count);
        QStringList loads;
        ChartHost host;
        host.loadDatabase = [&](const QString& ids) { loads << ids; };
        auto w = openChart(true, host);
        QCOMPARE(w->grdChart->rowCount(), 0);
        QVERIFY(w->ChartFileIds.isEmpty());
        // With no ids to hand over, the button must not call the host at all.
        QTest::mouseClick(w->cmdShowInList, Qt::LeftButton);
        QVERIFY(loads.isEmpty());
    }

    // No file is added, so the scroll bar policy is shown to follow the setting and not the number
    // of filled rows. The equal heights show that the 31st row is reached by scrolling and does
    // not enlarge the grid.
    void gridScrollsFromThirtyOneRows()
    {
        writeSetting(Setting::FileCountTopList, QStringLiteral("30"));
        auto thirty = openChart(true);
        writeSetting(Setting::FileCountTopList, QStringLiteral("31"));
        auto more = openChart(true);
        QCOMPARE(thirty->grdChart->height(), more->grdChart->height());
        QCOMPARE(thirty->grdChart->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(more->grdChart->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // Both start at 3 hits and A comes first as the newer file. Playing B lifts it to 4, which
    // outranks the date and swaps the two rows.
    void doubleClickPlaysCountsAndRefills()
    {
        G().ExternalPlayer = true;
        const qint64 a = addFile(QStringLiteral("A.mp3"), 3, QStringLiteral("2020-01-01 00:00:00"));
        const qint64 b = addFile(QStringLiteral("B.mp3"), 3, QStringLiteral("2019-01-01 00:00:00"));
        auto w = openChart(true);
        QCOMPARE(cellText(w->grdChart, 1, 1), QStringLiteral("B.mp3"));
        doubleClickRow(w->grdChart, 1);
        QCOMPARE(m_opener->opened, QStringList{QStringLiteral("/music/B.mp3")});
        QCOMPARE(hitsOf(b), 4);
        QCOMPARE(hitsOf(a), 3);
        // B moved up; the second row is selected again and now holds A.
        QCOMPARE(cellText(w->grdChart, 0, 1), QStringLiteral("B.mp3"));
        QCOMPARE(w->grdChart->currentRow(), 1);
        QCOMPARE(w->ChartFileIds, QStringLiteral("%1, %2").arg(b).arg(a));
    }

    // `ExternalPlayer` is not set here, so the test relies on the state `init` leaves behind. The
    // callback returns true to report that playing worked, and the hit count goes from 0 to 1.
    void doubleClickInTheOwnPlayerWhenTheOptionIsOff()
    {
        const qint64 a = addFile(QStringLiteral("A.mp3"), 0, QStringLiteral("2020-01-01 00:00:00"));
        QStringList played;
        ChartHost host;
        host.playInPlayer = [&](const QString& path) { played << path; return true; };
        auto w = openChart(true, host);
        doubleClickRow(w->grdChart, 0);
        QCOMPARE(played, QStringList{QStringLiteral("/music/A.mp3")});
        QVERIFY(m_opener->opened.isEmpty());
        QCOMPARE(hitsOf(a), 1);
    }

    // Row index 4 is the fifth place, which has a number but no file when only one is stored. The
    // click ends in a message before the opener is asked.
    void doubleClickOnAnEmptyRowCountsNothing()
    {
        testsupport::DialogScript dialogs;
        G().ExternalPlayer = true;
        const qint64 a = addFile(QStringLiteral("A.mp3"), 2, QStringLiteral("2020-01-01 00:00:00"));
        auto w = openChart(true);
        doubleClickRow(w->grdChart, 4);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(TextId::CannotOpenFile));
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(TextId::CannotPlayTitle));
        QVERIFY(m_opener->opened.isEmpty());
        QCOMPARE(hitsOf(a), 2);
    }

    // The language is switched to English, yet the expected texts are German literals and not
    // looked up by id. The opener refuses and the path does not exist on disk, and this pair of
    // conditions selects the missing-file message.
    void aMissingFileGivesTheFixedGermanMessage()
    {
        testsupport::DialogScript dialogs;
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        G().ExternalPlayer = true;
        m_opener->answer = false;
        addFile(QStringLiteral("gone.mp3"), 0, QStringLiteral("2020-01-01 00:00:00"));
        auto w = openChart(false);
        doubleClickRow(w->grdChart, 0);
        const auto* asked = dialogs->last(QStringLiteral("message"));
        QVERIFY(asked);
        QCOMPARE(asked->message.text, QStringLiteral("Die Datei konnte nicht gefunden werden!"));
        QCOMPARE(asked->message.title, QStringLiteral("Öffnen nicht möglich"));
    }

    void noProgramForTheFileIsSaidAndNotCounted()
    {
        testsupport::DialogScript dialogs;
        G().ExternalPlayer = true;
        m_opener->answer = false;
        QTemporaryDir music;
        const QString file = music.filePath(QStringLiteral("A.mp3"));
        // The file must really exist, because a refused opener then means that no program is
        // available and not that the file is gone. Opening for writing creates it, and the
        // temporary object closes it at the end of the statement.
        QFile(file).open(QIODevice::WriteOnly);
        Db().execute(QStringLiteral("Insert into Files (Name, Path, Hits, DateLastModified) values (?, ?, 2, ?)"),
                     {QStringLiteral("A.mp3"), file, QStringLiteral("2020-01-01 00:00:00")});
        const qint64 a = Db().lastInsertId();
        auto w = openChart(true);
        doubleClickRow(w->grdChart, 0);
        QCOMPARE(m_opener->opened, QStringList{file});
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(TextId::NoProgramToOpen));
        QCOMPARE(hitsOf(a), 2);
    }

    // The newest files' dates are whole in their column, whatever the locale writes them as.
    void datesFitTheirColumn_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("English") << "en_US";
    }
    void datesFitTheirColumn()
    {
        QFETCH(QString, locale);
        // The default locale belongs to the whole process. The guard restores it even when a
        // failed check returns from the test early.
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        // A is the newer file and so takes row 0; the expected dates in the loop depend on this
        // order.
        addFile(QStringLiteral("A.mp3"), 0, QStringLiteral("2026-12-17 10:00:00"));
        addFile(QStringLiteral("B.mp3"), 0, QStringLiteral("2026-09-28 10:00:00"));
        auto w = openChart(false);
        const QFontMetrics metrics(w->grdChart->font());
        for (int row = 0; row < 2; ++row) {
            const QString text = cellText(w->grdChart, row, 2);
            QCOMPARE(text, QLocale().toString(QDate::fromString(row == 0 ? "2026-12-17" : "2026-09-28", Qt::ISODate),
                                              QLocale::ShortFormat));
            // Six pixels are held back from the cell, so a cell 70 pixels wide must hold its date
            // in 64.
            const int room = w->grdChart->visualItemRect(w->grdChart->item(row, 2)).width() - 6;
            QVERIFY2(metrics.horizontalAdvance(text) <= room,
                     qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(text).arg(room).arg(metrics.horizontalAdvance(text))));
        }
        // The window holds the wider column whole.
        QVERIFY(w->grdChart->geometry().right() < w->width());
        QVERIFY(w->grdChart->horizontalScrollBar()->maximum() == 0);
    }

    // The ids arrive in the order shown, B with 9 hits before A with 1. The list mode flag is read
    // inside the callback because it is already off again when the click returns.
    void showInListHandsTheIdsInListMode()
    {
        const qint64 a = addFile(QStringLiteral("A.mp3"), 1, QStringLiteral("2020-01-01 00:00:00"));
        const qint64 b = addFile(QStringLiteral("B.mp3"), 9, QStringLiteral("2020-01-01 00:00:00"));
        QStringList loads;
        bool listMode = false;
        ChartHost host;
        host.loadDatabase = [&](const QString& ids) {
            loads << ids;
            listMode = G().ShowInListActive;
        };
        auto w = openChart(true, host);
        QTest::mouseClick(w->cmdShowInList, Qt::LeftButton);
        QCOMPARE(loads, QStringList{QStringLiteral("%1, %2").arg(b).arg(a)});
        QVERIFY(listMode);
        QVERIFY(!G().ShowInListActive);
    }

    // The form is destroyed without an explicit close, so its destruction alone has to clear the
    // flag.
    void closingClearsTheTopFlag()
    {
        auto w = openChart(true);
        w.reset();
        QVERIFY(!G().ChartModeTop);
    }

    // An empty box stores nothing and keeps the dialog open. Text that is no number is stored as
    // typed, since it is turned into a row count only when a chart reads it. Declining the reset
    // also holds back the new count: 15 was typed, but 10 stays stored and the dialog remains
    // open.
    void optionsStoreTheTextAndResetAfterTheQuestion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("hitsAfter");
        QTest::addColumn<bool>("closed");
        QTest::newRow("empty box") << "" << false << -1 << "10" << qint64(7) << false;
        QTest::newRow("count only") << "25" << false << -1 << "25" << qint64(7) << true;
        QTest::newRow("text kept as typed") << "abc" << false << -1 << "abc" << qint64(7) << true;
        QTest::newRow("reset confirmed") << "15" << true << int(platform::MsgResult::Yes) << "15" << qint64(0) << true;
        QTest::newRow("reset declined") << "15" << true << int(platform::MsgResult::No) << "10" << qint64(7) << false;
    }

    void optionsStoreTheTextAndResetAfterTheQuestion()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reset);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(qint64, hitsAfter);
        QFETCH(bool, closed);
        testsupport::DialogScript dialogs;
        // The answer has to be queued before the Return key brings up the question.
        if (answer >= 0)
            dialogs->messageAnswers.push_back(static_cast<platform::MsgResult>(answer));
        const qint64 a = addFile(QStringLiteral("A.mp3"), 7, QStringLiteral("2020-01-01 00:00:00"));
        const qint64 b = addFile(QStringLiteral("B.mp3"), 7, QStringLiteral("2020-01-01 00:00:00"));
        frmOptToplist w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.txtFileCount->text(), QStringLiteral("10"));
        w.txtFileCount->setFocus();
        // With the old text selected, typing replaces it; otherwise 25 would be added to the 10
        // already there. The empty case needs the Delete key, because typing nothing would leave
        // the 10 in place.
        w.txtFileCount->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(w.txtFileCount, Qt::Key_Delete);
        else
            QTest::keyClicks(w.txtFileCount, typed);
        w.chkResetStatistik->setChecked(reset);
        QTest::keyClick(w.txtFileCount, Qt::Key_Return);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), answer >= 0 ? 1 : 0);
        QCOMPARE(readSetting(Setting::FileCountTopList), stored);
        QCOMPARE(hitsOf(a), hitsAfter);
        // Both files are checked because a reset covers the whole collection and not just one row.
        QCOMPARE(hitsOf(b), hitsAfter);
        QCOMPARE(w.isVisible(), !closed);
    }
};

// The class with `Q_OBJECT` is defined in this source file and not in a header, so its moc output
// has to be included at the end.
VELLOMAR_TEST_MAIN(ChartsTest)
#include "tst_charts.moc"
