// The main window's conversions: the collection follows deleted wavs, a conversion is
// cancelled from the toolbar or by closing, and a killed conversion loses nothing.
#include <QAction>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>

#include "FileCommandsFixture.h"
#include "KonvertFixture.h"
#include "store/CategoryStore.h"
#include "core/Errors.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/ConvertedFiles.h"
#include "details/Konverter.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/MainWindowFiles.h"
#include "scanner/Drops.h"
#include "store/Schema.h"
#include "scanner/ScanState.h"

using namespace filecommands;
using namespace konvertfixture;
using testsupport::statusBarOf;
using testsupport::toolBarOf;

namespace {

// Writes the conversion settings, with the target left empty, so that only combining, gapless
// joins and deleting differ between tests. Each test calls it before startConversion(), because
// the values have to be stored by the time the menu command runs.
void setOptions(bool combine, bool noGap, bool del)
{
    writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));
    writeSetting(Setting::KonvertTarget, QString());
    writeSetting(Setting::KonvertBitrate, QStringLiteral("128"));
    writeSetting(Setting::KonvertMonoStereo, QStringLiteral("stereo"));
    writeSetting(Setting::KonvertCombine, combine ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(Setting::KonvertNoGap, noGap ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(Setting::KonvertDelete, del ? QStringLiteral("1") : QStringLiteral("0"));
}

// Returns 0 when no row has this path: max() over no rows still yields one row holding null, which
// coalesce turns into 0. The killed conversion test uses that 0 to tell which wavs have already
// become mp3s.
qint64 idOf(const QString& path)
{
    return scalar(QStringLiteral("Select coalesce(max(File_id), 0) from Files where Path = ?"), {path});
}

// Rows whose file is not on disk, and entries whose file has no row.
qint64 rowsPointingAtNothing()
{
    qint64 missing = 0;
    const platform::RecordSet rows = Db().query(QStringLiteral("Select Path from Files"));
    for (const auto& row : rows)
        missing += QFileInfo::exists(row.at(0).toString()) ? 0 : 1;
    // Neither count can be negative, so a sum of 0 proves both are 0 and the tests can check the
    // two rules with one comparison.
    return missing + scalar(QStringLiteral("Select count(*) from FileCategories where File_id not in (Select File_id from Files)"));
}

} // namespace

// Each test gets a new Session from init() and follows the same order: make the wavs, open them in
// the window, set the options, start from the menu, wait for Konverter::finished, then compare the
// database with the folder. The test that kills a conversion works without the window; it runs a
// helper process on a database of its own and opens and closes the connection itself in every
// round.
class KonvertWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Session> s;

    // Starts converting the selection from the menu; the window's conversions.
    Konverter& startConversion(const QStringList& names)
    {
        // The menu command acts on the selection, so the names must already be listed through
        // s->open(). The conversion is under way when this returns, and the caller then waits for
        // finished.
        s->select(names);
        s->choose("mnuKonvert");
        return *konverterOf(*s->window);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariants, so the report type has to be registered
        // before a test reads it back with value<KonvertReport>().
        qRegisterMetaType<KonvertReport>();
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }
    void init() { s = std::make_unique<Session>(); }
    void cleanup()
    {
        // The session, with its window, goes before the database is closed, so nothing in it
        // outlives the connection it worked on.
        s.reset();
        closeDb();
    }

    void deletedWavsRowsBecomeTheMp3s_data()
    {
        QTest::addColumn<bool>("combine");
        QTest::addColumn<bool>("noGap");
        QTest::newRow("one by one") << false << false;
        QTest::newRow("gapless") << false << true;
        QTest::newRow("joined") << true << false;
    }
    void deletedWavsRowsBecomeTheMp3s()
    {
        QFETCH(bool, combine);
        QFETCH(bool, noGap);
        testsupport::DialogScript dialogs;
        // The lengths differ so that the database shows which audio a row stands for: a alone is
        // 1, b alone is 2 and the joined mp3 is 3.
        QVERIFY(makeWav(s->path(QStringLiteral("a.wav")), 1.0));
        QVERIFY(makeWav(s->path(QStringLiteral("b.wav")), 2.0));
        s->open({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        const qint64 a = idOf(s->path(QStringLiteral("a.wav")));
        const qint64 b = idOf(s->path(QStringLiteral("b.wav")));
        Db().execute(QStringLiteral("Update Files set Hits = 2 where File_id = ?"), {a});
        Db().execute(QStringLiteral("Update Files set Hits = 3 where File_id = ?"), {b});
        CategoryStore categories(Db());
        // This makes three entries: a in Rock, then b and a in Pop. Once joined, Pop holds the
        // same file twice, and the test expects both entries to stay.
        categories.appendEntries(*categories.addCategory(QStringLiteral("Rock")), {a});
        categories.appendEntries(*categories.addCategory(QStringLiteral("Pop")), {b, a});
        setOptions(combine, noGap, true);

        Konverter& k = startConversion({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        // The spy is attached after the conversion has started. This works because finished is
        // emitted later from the event loop; wait() would not count a signal sent before it was
        // called.
        QSignalSpy done(&k, &Konverter::finished);
        QVERIFY(done.wait(30000));
        const KonvertReport r = done.first().first().value<KonvertReport>();
        QVERIFY2(r.failed.isEmpty(), qPrintable(r.failed.join(QLatin1Char('\n'))));
        QVERIFY(!QFile::exists(s->path(QStringLiteral("a.wav"))) && !QFile::exists(s->path(QStringLiteral("b.wav"))));

        const QString aMp3 = s->path(QStringLiteral("a.mp3"));
        // The row keeps its File_id and only changes its path. Hits and category entries are tied
        // to that id, so a delete followed by an insert would lose them.
        QCOMPARE(idOf(aMp3), a);
        // The path is not the only thing to change: the name and the extension reference in the
        // same row must follow it, or the row would describe a wav while opening an mp3.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files f join Extensions e using (Extension_id) "
                                       "where f.File_id = ? and f.Name = 'a.mp3' and e.Extension = 'mp3'"),
                        {a}),
                 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories")), 3);
        // FileCategories keeps a file name of its own, which has to be rewritten along with the
        // Files row.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories where Filename like '%.wav'")), 0);
        if (combine) {
            // One mp3 holds both: the second wav's plays and entries go to it.
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 1);
            // The plays are added up: 2 from a and 3 from b give 5 on the row that remains.
            QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {a}), 5);
            QCOMPARE(scalar(QStringLiteral("Select Length from Files where File_id = ?"), {a}), 3);
            QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories where File_id = ?"), {a}), 3);
        } else {
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 2);
            QCOMPARE(idOf(s->path(QStringLiteral("b.mp3"))), b);
            QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {a}), 2);
            QCOMPARE(scalar(QStringLiteral("Select Hits from Files where File_id = ?"), {b}), 3);
            QCOMPARE(scalar(QStringLiteral("Select Length from Files where File_id = ?"), {b}), 2);
            QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories where File_id = ?"), {b}), 1);
        }
        QCOMPARE(rowsPointingAtNothing(), 0);
        // The listed rows open the mp3 now.
        QVERIFY(s->rowOf(QStringLiteral("a.mp3")) > 0);
        QCOMPARE(s->rowOf(QStringLiteral("a.wav")), 0);
    }

    // Without deletion the wav's row stays as it was, and the new mp3 gets no row of its own, so
    // the count remains 1.
    void keptWavsKeepTheirRows()
    {
        QVERIFY(makeWav(s->path(QStringLiteral("a.wav"))));
        s->open({QStringLiteral("a.wav")});
        const qint64 a = idOf(s->path(QStringLiteral("a.wav")));
        setOptions(false, false, false);
        Konverter& k = startConversion({QStringLiteral("a.wav")});
        // No DialogScript is set up here to answer a message, so the report is switched off before
        // the event loop runs and the conversion can finish.
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        QVERIFY(done.wait(30000));
        QVERIFY(QFile::exists(s->path(QStringLiteral("a.mp3"))));
        QCOMPARE(idOf(s->path(QStringLiteral("a.wav"))), a);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 1);
    }

    void aDatabaseFailureKeepsTheWav()
    {
        QVERIFY(makeWav(s->path(QStringLiteral("a.wav"))));
        s->open({QStringLiteral("a.wav")});
        const qint64 a = idOf(s->path(QStringLiteral("a.wav")));
        // The trigger refuses only updates that touch Path, so the encoding succeeds and the
        // failure comes at the step that moves the row to the mp3.
        Db().execute(QStringLiteral("Create trigger refuse before update of Path on Files begin "
                                    "select raise(abort, 'refused'); end"));
        setOptions(false, false, true);
        Konverter& k = startConversion({QStringLiteral("a.wav")});
        k.setShowReport(false);
        QSignalSpy done(&k, &Konverter::finished);
        QVERIFY(done.wait(30000));
        const KonvertReport r = done.first().first().value<KonvertReport>();
        QCOMPARE(r.failed.size(), 1);
        QVERIFY2(r.failed.first().startsWith(QStringLiteral("a.wav: ") + GetResString(TextId::ConvertDatabaseFailed)),
                 qPrintable(r.failed.first()));
        // The wav may go only after its row has moved. Here the row still points at the wav, so
        // deleting the file would leave an entry that opens nothing.
        QVERIFY(r.deleted.isEmpty());
        QVERIFY(QFile::exists(s->path(QStringLiteral("a.wav"))));
        QCOMPARE(idOf(s->path(QStringLiteral("a.wav"))), a);
        QCOMPARE(rowsPointingAtNothing(), 0);
    }

    void cancelFromTheToolbar()
    {
        testsupport::DialogScript dialogs;
        QStringList names;
        for (int i = 1; i <= 8; ++i) {
            names << QStringLiteral("long %1.wav").arg(i);
            QVERIFY(makeWav(s->path(names.back()), 2.0));
        }
        s->open(names);
        frmMain& w = *s->window;
        QAction* cancel = toolBarOf(w)->button(QStringLiteral("cancel"));
        QVERIFY(!cancel->isEnabled());
        // The encoder is replaced before the conversion starts and stays replaced until the end of
        // the scope. A slow one keeps the files unfinished while the test clicks, reloads and
        // cancels.
        FakeEncoder fake(QString::fromLatin1(kSlowEncoder));
        setOptions(false, false, true);
        Konverter& k = startConversion(names);
        QVERIFY(k.busy());
        QVERIFY(cancel->isEnabled());
        // Waits for an encoder process to be really running, so that the cancel below has
        // something to end.
        QTRY_VERIFY_WITH_TIMEOUT(!processesWith(s->music.path(), "/usr/bin/python3").isEmpty(), 20000);

        // A click on a row leaves the progress where it is.
        const QString progress = statusBarOf(w)->panelText(QStringLiteral("Scanning"));
        QVERIFY2(progress.startsWith(GetResString(TextId::ConvertingFiles) + QStringLiteral(" 0/8")), qPrintable(progress));
        s->click(s->rowOf(names.at(3)));
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), progress);
        // So does a reload of the list, which writes its own texts there.
        w.LoadDatabase(QString());
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), progress);

        QSignalSpy done(&k, &Konverter::finished);
        cancel->trigger();
        // The processes must be gone as soon as trigger() returns, before the event loop runs
        // again; the finished signal follows only during the wait below.
        QVERIFY(processesWith(s->music.path()).isEmpty());
        QVERIFY(done.wait(10000));
        // The progress stood at 0/8, so no file was done and all eight inputs count as cancelled.
        QCOMPARE(done.first().first().value<KonvertReport>().cancelled.size(), 8);
        for (const QString& n : names)
            QVERIFY(QFile::exists(s->path(n)));
        QVERIFY(hiddenLeftovers(s->music.path()).isEmpty());
        QCOMPARE(QDir(s->music.path()).entryList({QStringLiteral("*.mp3")}).size(), 0);
        const platform::MessageRequest& report = dialogs->last(QStringLiteral("message"))->message;
        QCOMPARE(report.title, GetResString(TextId::ConvertFinishedTitle));
        QVERIFY(report.text.contains(GetResString(TextId::ReportCancelled) + QStringLiteral("8")));
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), QString());
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path like '%.wav'")), 8);
        // With nothing running, a row's click shows its path again.
        s->click(s->rowOf(names.at(2)));
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), s->path(names.at(2)));
    }

    void closingDuringAConversionAsks()
    {
        testsupport::DialogScript dialogs;
        QVERIFY(makeWav(s->path(QStringLiteral("a.wav"))));
        QVERIFY(makeWav(s->path(QStringLiteral("b.wav"))));
        s->open({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        frmMain& w = *s->window;
        FakeEncoder fake(QString::fromLatin1(kSlowEncoder));
        setOptions(false, false, true);
        Konverter& k = startConversion({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        QTRY_COMPARE_WITH_TIMEOUT(processesWith(s->music.path(), "/usr/bin/python3").size(), 2, 20000);

        // The answer is queued first because the question is asked and answered inside close().
        dialogs->messageAnswers.push_back(platform::MsgResult::No);
        QVERIFY(!w.close());
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(TextId::ConversionRunningQuestion));
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.buttons, platform::MsgButtons::YesNo);
        QVERIFY(k.busy());
        QCOMPARE(processesWith(s->music.path(), "/usr/bin/python3").size(), 2);

        // Yes: the program ends right after the question, so all is cleaned up by then.
        const int asked = dialogs->countOf(QStringLiteral("message"));
        dialogs->messageAnswers.push_back(platform::MsgResult::Yes);
        // Calls the closing check directly. Processes and hidden files are checked right after it
        // without running the event loop, so the clean-up has to be complete when it returns.
        QVERIFY(w.Form_QueryUnload());
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), asked + 1);
        QVERIFY(processesWith(s->music.path()).isEmpty());
        QVERIFY(hiddenLeftovers(s->music.path()).isEmpty());
        // From here on w refers to a destroyed window. Running the pending events afterwards would
        // bring out a report that was still waiting to be shown.
        s->window.reset();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), asked + 1); // no report after the question
        QVERIFY(QFile::exists(s->path(QStringLiteral("a.wav"))) && QFile::exists(s->path(QStringLiteral("b.wav"))));
        QVERIFY(hiddenLeftovers(s->music.path()).isEmpty());
        QCOMPARE(QDir(s->music.path()).entryList({QStringLiteral("*.mp3")}).size(), 0);
    }

    void killedBetweenDatabaseAndDiskLosesNothing()
    {
        // Killed as soon as the k-th mp3 is stored (0: as soon as it starts): whether or not
        // that wav was deleted yet, every row opens a file and no entry or play is lost.
        const QString dbPath = QDir::homePath() + QStringLiteral("/killed.mdb");
        for (int k = 0; k <= 4; ++k) {
            QTemporaryDir music;
            QStringList wavs;
            for (int i = 1; i <= 4; ++i) {
                wavs << music.filePath(QStringLiteral("w%1.wav").arg(i));
                QVERIFY(makeWav(wavs.back(), 1.0));
            }
            testsupport::openFreshDatabase(dbPath);
            ScanState noScan; // stored before any window is open
            QVERIFY(StoreDroppedFiles(wavs, DropTarget::FileList, noScan));
            CategoryStore categories(Db());
            std::vector<qint64> ids;
            for (const QString& w : wavs)
                ids.push_back(idOf(w));
            categories.appendEntries(*categories.addCategory(QStringLiteral("All")), ids);
            // Gives each row a different number of plays, so losing any one row's plays changes
            // the sum: ids 1 to 4, for example, add up to 10.
            Db().execute(QStringLiteral("Update Files set Hits = File_id"));
            const qint64 hits = scalar(QStringLiteral("Select sum(Hits) from Files"));
            // The helper opens the same database file, so this process lets go of it first.
            closeDb();

            QProcess helper;
            helper.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/konvert_kill_helper"));
            helper.setArguments(QStringList{dbPath} + wavs);
            helper.start();
            QVERIFY(helper.waitForStarted());
            int stored = 0;
            bool started = false;
            while (!(k == 0 ? started : stored >= k)) {
                // Waits only when no complete line is buffered, since waitForReadyRead() waits for
                // new data and could time out with an unread line at hand.
                if (!helper.canReadLine())
                    QVERIFY2(helper.waitForReadyRead(30000), "the helper says nothing");
                while (helper.canReadLine()) {
                    const QByteArray line = helper.readLine().trimmed();
                    // With k = 3, "done" after only two stored lines is a failure, as the loop
                    // would otherwise wait for a third that never comes.
                    QVERIFY(line != "done" || stored >= k);
                    started = started || line == "started";
                    stored += line.startsWith("stored ") ? 1 : 0;
                }
            }
            // On Unix this sends SIGKILL, so the helper gets no chance to run handlers or
            // destructors and the disk stays as it was at that moment.
            helper.kill();
            QVERIFY(helper.waitForFinished());
            // Its encoder ends with it.
            // Twice empty in a row: a tool still being torn down may show once more.
            const auto noneLeft = [&music] {
                if (!processesWith(music.path()).isEmpty())
                    return false;
                QTest::qWait(100);
                return processesWith(music.path()).isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(noneLeft(), 10000);

            auto db = std::make_unique<platform::DbConnection>();
            QVERIFY(openStore(*db, dbPath));
            adoptDb(std::move(db));
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 4);
            QCOMPARE(rowsPointingAtNothing(), 0);
            QCOMPARE(scalar(QStringLiteral("Select sum(Hits) from Files")), hits);
            QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories")), 4);
            for (int i = 0; i < 4; ++i) {
                // Either state is allowed after the kill, but the id must match. chopped(3) keeps
                // the dot, so "w2.wav" becomes "w2." and then "w2.mp3".
                const QString path = scalar(QStringLiteral("Select count(*) from Files where File_id = ? and Path = ?"),
                                            {qint64(ids[std::size_t(i)]), wavs[i]})
                        ? wavs[i]
                        : wavs[i].chopped(3) + QStringLiteral("mp3");
                QCOMPARE(idOf(path), ids[std::size_t(i)]);
            }
            // It can be more than k, because the helper may store another mp3 between printing the
            // line and being killed.
            QVERIFY2(scalar(QStringLiteral("Select count(*) from Files where Path like '%.mp3'")) >= k, qPrintable(QString::number(k)));

            // The next conversion into the folder finishes the job and clears what was left.
            QStringList left;
            for (const QString& w : wavs) {
                // A wav whose row has already moved to the mp3 is left out, so it isn't converted
                // twice. When all four were stored, no second conversion runs.
                if (idOf(w) != 0)
                    left << w;
            }
            if (!left.isEmpty()) {
                KonvertHost host;
                // The callback reports success with an empty string and failure with a message, so
                // both kinds of exception are turned into text here and do not leave the callback.
                host.storeConverted = [](const QStringList& inputs, const QString& mp3) {
                    try {
                        storeConvertedFile(Db(), inputs, mp3);
                    } catch (const platform::DbError& e) {
                        return e.message();
                    } catch (const AppError& e) {
                        return e.description();
                    }
                    return QString();
                };
                Konverter again(host);
                again.setShowReport(false);
                QSignalSpy done(&again, &Konverter::finished);
                KonvertOptions options;
                options.deleteInputs = true;
                again.start(left, options);
                QVERIFY(done.wait(30000));
                const KonvertReport r = done.first().first().value<KonvertReport>();
                QVERIFY2(r.failed.isEmpty(), qPrintable(r.failed.join(QLatin1Char('\n'))));
            }
            QVERIFY(hiddenLeftovers(music.path()).isEmpty());
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path like '%.mp3'")), 4);
            QCOMPARE(rowsPointingAtNothing(), 0);
            QCOMPARE(scalar(QStringLiteral("Select sum(Hits) from Files")), hits);
            // The next round creates its database at the same path, so the connection must be
            // closed first.
            closeDb();
        }
    }
};

VELLOMAR_TEST_MAIN(KonvertWindowTest)
#include "tst_konvertwindow.moc"
