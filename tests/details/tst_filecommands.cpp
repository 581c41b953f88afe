// The main window's rename and conversion commands on real files.
#include <QAction>
#include <QSignalSpy>
#include <QTimer>

#include "FileCommandsFixture.h"
#include "audioinfo/modMp3Info.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/Konverter.h"
#include "mainwindow/MainWindowFiles.h"
#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "details/frmFileName.h"
#include "details/frmFilesName.h"
#include "details/frmKonvertOptions.h"
#include "mainwindow/MainBars.h"
#include "platform/Opener.h"
#include "scanner/ScanRun.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include "mainwindow/MainBars.h"
#include "support/MainWindowControls.h"
#include "support/Unwritable.h"

using testsupport::menuItem;
using testsupport::statusBarOf;
using testsupport::toolBarOf;
using testsupport::treeOf;

using namespace filecommands;

// Drives the main window's rename and conversion commands through menus, toolbar and dialogs, and
// checks the outcome on disk, in the Files table, in the grid and in the messages shown. A test
// puts real audio files in the Session's folder, opens the window with their names, selects rows
// and triggers a command. Rename windows block their caller, so a timer started beforehand works
// on them from inside their own event loop. init() builds a new Session for each run and cleanup()
// drops it before closing the database. Files must exist before the Session opens them; tests
// about vanished files remove or rename them afterwards.
class FileCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Session> s;

    // Closes the modal window of this type as soon as it shows; how many showed.
    template <typename W>
    static int closeModal(const std::function<void()>& open)
    {
        int shown = 0;
        QTimer timer;
        // open() does not return while the modal window is up, so the work is done by a timer that
        // the window's own event loop keeps firing. The cast gives null when no modal window is up
        // or it has another type, and that tick does nothing.
        QObject::connect(&timer, &QTimer::timeout, [&shown] {
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                ++shown;
                w->close();
            }
        });
        // Has to start before open(), which blocks until the window is closed.
        timer.start(30);
        open();
        return shown;
    }

    // Runs `act` on the modal window of this type once it shows, then closes it.
    template <typename W>
    static bool withModal(const std::function<void()>& open, const std::function<void(W&)>& act)
    {
        bool ran = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || ran)
                return;
            // Set before act runs: act may process events, and a timer tick in between would
            // otherwise start it a second time on the same window. A failed check inside act
            // leaves only act, so the window is still closed below and open() can return.
            ran = true;
            act(*w);
            w->close();
        });
        timer.start(20);
        open();
        // False when no window of type W showed up, which makes the QVERIFY around the call fail
        // instead of passing with its checks never run.
        return ran;
    }

    // The texts of all nodes, every category opened as a user opens it.
    static QStringList treeTexts(frmMain& w)
    {
        const QTreeWidgetItem* root = treeOf(w)->node(QStringLiteral("Parent"));
        // Without a root node the loop is skipped. The categories are expanded before the walk
        // below, so nodes that appear on opening are in the list too.
        for (int i = 0; root && i < root->childCount(); ++i)
            testsupport::expandInView(*treeOf(w), CategoryTree::keyOf(root->child(i)));
        QStringList texts;
        for (QTreeWidgetItemIterator it(treeOf(w)); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }

    static QString diskRead(const QString& path)
    {
        // Gives the first three bytes in hex: a file that starts with "ID3" yields "494433". A
        // file that cannot be opened yields a null string. Comparing two results therefore shows a
        // change at the start of the file, not one further on.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().left(3).toHex()) : QString();
    }

private Q_SLOTS:
    // Several tests compare German literals such as "Dateiname ändern" or "… und 13 weitere", so
    // the language is fixed before the first Session is built.
    void initTestCase() { writeSetting(Setting::Language, QStringLiteral("GER")); }
    // Qt Test calls this before each data row as well, so rows of one test do not see each other's
    // files or records.
    void init() { s = std::make_unique<Session>(); }
    void cleanup()
    {
        // The Session goes first, so that its window no longer exists when the database under it
        // is closed.
        s.reset();
        closeDb();
    }

    void conversionCommandsFollowTheCurrentRow()
    {
        QVERIFY(makeWav(s->path(QStringLiteral("Live.wav"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Studio.mp3"))));
        s->open({QStringLiteral("Live.wav"), QStringLiteral("Studio.mp3")});
        frmMain& w = *s->window;
        QAction* button = toolBarOf(w)->button(QStringLiteral("konvert"));
        // Checked before a row is clicked: the options do not depend on the current row, unlike
        // the conversion itself.
        QVERIFY(menuItem(w, "mnuKonvertoptions")->isEnabled());
        s->click(s->rowOf(QStringLiteral("Live.wav")));
        // The same command sits in three places, and each has to follow the row: on for the wav,
        // and off again in toolbar and main menu once the mp3 is current.
        QVERIFY(button->isEnabled());
        QVERIFY(menuItem(w, "mnuKonvert")->isEnabled());
        QVERIFY(menuItem(w, "mnuKontextKonvert")->isEnabled());
        s->click(s->rowOf(QStringLiteral("Studio.mp3")));
        QVERIFY(!button->isEnabled());
        QVERIFY(!menuItem(w, "mnuKonvert")->isEnabled());
    }

    void convertsTheSelectionFromMenuAndToolbar()
    {
        testsupport::DialogScript dialogs;
        // No withModal() surrounds the triggers below, so the conversion has to start without its
        // options window; a modal one would hold up the test.
        writeSetting(Setting::ShowKonvertForConversion, QStringLiteral("0"));
        writeSetting(Setting::KonvertTarget, QString());
        writeSetting(Setting::KonvertBitrate, QStringLiteral("160"));
        QVERIFY(makeWav(s->path(QStringLiteral("Live.wav"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Studio.mp3"))));
        s->open({QStringLiteral("Live.wav"), QStringLiteral("Studio.mp3")});
        frmMain& w = *s->window;
        Konverter* k = konverterOf(w);
        QVERIFY(k);
        // Has to be connected before the command is triggered, or a quick conversion could finish
        // unseen.
        QSignalSpy done(k, &Konverter::finished);

        // A mixed selection: the wav is to be converted, while the mp3 is reported in notWav and
        // does not stop the run.
        s->select({QStringLiteral("Studio.mp3"), QStringLiteral("Live.wav")});
        menuItem(w, "mnuKonvert")->trigger();
        // wait() needs an emission made after it was called, so this also shows that trigger()
        // returns before the conversion is over. The 30 seconds are an upper limit; it returns as
        // soon as the signal arrives.
        QVERIFY(done.wait(30000));
        // takeFirst() empties the spy, so the next report taken from it belongs to the second run.
        const KonvertReport r = done.takeFirst().first().value<KonvertReport>();
        QCOMPARE(r.converted, QStringList{s->path(QStringLiteral("Live.mp3"))});
        QCOMPARE(r.notWav, QStringList{s->path(QStringLiteral("Studio.mp3"))});
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(TextId::ConvertFinishedTitle));
        // The panel used for progress must be empty again at the end.
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), QString());
        // Nothing is stored: the new file joins the collection with a scan or a drop.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 2);

        // Again from the toolbar: the mp3 exists now and is left alone.
        const QByteArray before = [&] {
            QFile f(r.converted.first());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // The selection is still the one made above, so the same two files are offered again.
        toolBarOf(w)->button(QStringLiteral("konvert"))->trigger();
        QVERIFY(done.wait(30000));
        // outputExists names the source whose output is in the way, Live.wav, and not the existing
        // Live.mp3.
        QCOMPARE(done.takeFirst().first().value<KonvertReport>().outputExists,
                 QStringList{s->path(QStringLiteral("Live.wav"))});
        QFile f(r.converted.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte: encoding again into the same file could leave its name and size
        // as they were.
        QCOMPARE(f.readAll(), before);
    }

    void optionsFromTheMenu()
    {
        s->open({});
        frmMain& w = *s->window;
        // Known beforehand, so the last check can tell that closing the window without saving left
        // the setting alone.
        writeSetting(Setting::KonvertMonoStereo, QStringLiteral("mono"));
        QCOMPARE(closeModal<frmKonvertOptions>([&] { s->choose("mnuKonvertoptions"); }), 1);
        QCOMPARE(readSetting(Setting::KonvertMonoStereo), QStringLiteral("mono"));
    }

    // ---- Renaming ----------------------------------------------------------------------

    void renameOneFileFromTheEditMenu()
    {
        // Records the message boxes and supplies answers to text prompts. It has to live until the
        // last check that counts messages.
        testsupport::DialogScript dialogs;
        QVERIFY(makeMp3(s->path(QStringLiteral("Track_01_(Live).mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Other.mp3"))));
        s->open({QStringLiteral("Track_01_(Live).mp3"), QStringLiteral("Other.mp3")});
        frmMain& w = *s->window;
        // Read under the old name; the id has to survive the rename, so it finds the record again
        // afterwards.
        const qint64 id = scalar(QStringLiteral("Select File_id from Files where Name = 'Track_01_(Live).mp3'"));
        CategoryStore categories(Db());
        // Putting the file in a category gives it a node in the tree whose text can be checked
        // after the rename. The store is changed behind the window's back, so the tree is loaded
        // again.
        categories.appendEntries(*categories.addCategory(QStringLiteral("Rock")), {id});
        w.LoadTree();
        // Kept across the rename: the checks below expect the new name in this same row, not in a
        // row added elsewhere.
        const int row = s->rowOf(QStringLiteral("Track_01_(Live).mp3"));
        s->click(row);
        QVERIFY(menuItem(w, "mnuEditFilename")->isEnabled());

        QVERIFY(withModal<frmFileName>([&] { s->choose("mnuEditFilename"); }, [&](frmFileName& f) {
            QCOMPARE(f.windowTitle(), QStringLiteral("Dateiname ändern"));
            QCOMPARE(f.txtFileName->text(), QStringLiteral("Track_01_(Live).mp3"));
            QCOMPARE(f.oldExtension(), QStringLiteral(".mp3"));
            // The three rules build on each other: "Track_01_(Live).mp3" becomes "Track 01
            // (Live).mp3", then "Track 01 .mp3", then "Track  .mp3" with two spaces. The 3 of the
            // extension is not taken for a number to remove.
            QTest::mouseClick(f.cmdReplaceUnderscore, Qt::LeftButton);
            QTest::mouseClick(f.cmdRemoveBrakets, Qt::LeftButton);
            QTest::mouseClick(f.cmdRemoveNumbers, Qt::LeftButton);
            QCOMPARE(f.txtFileName->text(), QStringLiteral("Track  .mp3"));
            // Typed without extension: the old one is put back.
            f.txtFileName->clear();
            QTest::keyClicks(f.txtFileName, QStringLiteral("T"));
            f.txtFileName->insert(QStringLiteral("änzer")); // the test keyboard knows no umlauts
            QTest::mouseClick(f.cmsSave, Qt::LeftButton);
            QVERIFY(f.isVisible()); // the window stays open
            QCOMPARE(f.txtFileName->text(), QStringLiteral("Tänzer.mp3"));
            // The window takes the saved name as its new old name, so that another save would
            // start from the file as it is now called.
            QCOMPARE(f.oldName(), QStringLiteral("Tänzer.mp3"));
            const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(dir);
            f.grab().save(dir + QStringLiteral("/frmFileName.png"));
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        const QString now = s->path(QStringLiteral("Tänzer.mp3"));
        QVERIFY(QFile::exists(now));
        QVERIFY(!QFile::exists(s->path(QStringLiteral("Track_01_(Live).mp3"))));
        // Path and Name are separate columns and have to change together, in the record that keeps
        // its id.
        QCOMPARE(Db().query(QStringLiteral("Select Path, Name from Files where File_id = ?"), {id}).row(0),
                 (platform::RecordSet::Row{now, QStringLiteral("Tänzer.mp3")}));
        QCOMPARE(s->grid().rowPath(row), now);
        QCOMPARE(s->grid().rowName(row), QStringLiteral("Tänzer.mp3"));
        QCOMPARE(statusBarOf(w)->panelText(QStringLiteral("Scanning")), now);
        QVERIFY(treeTexts(w).contains(QStringLiteral("Tänzer.mp3")));

        // The file still reads as audio, and a quick rescan finds it stored already.
        QCOMPARE(ReadFileInfo(now, nullptr, FileInfoTexts::current()).AudioInfo.Bitrate, 128);
        ScanRun::setMessageInterval(0);
        writeSetting(Setting::ScanpathValue, QStringLiteral("0"));
        // Answers the prompt for the folder to scan, so it has to be queued before the scan is
        // triggered.
        dialogs->textAnswers.push_back(s->music.path());
        menuItem(w, "mnuQuickscan")->setChecked(true);
        menuItem(w, "mnuScan")->trigger();
        // Still Other.mp3 and the renamed file. Had the record kept its old path, the scan would
        // have met an unknown file and stored a third row.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 2);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {now}), 1);
    }

    void savedNameTakesTheOldExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("extension kept") << "Neu.mp3" << "Neu.mp3";
        // The old extension is ".mp3"; ".MP3" differs in case, so it counts as part of the name
        // and the old one is appended, giving "Song.MP3.mp3".
        QTest::newRow("compared exactly") << "Song.MP3" << "Song.MP3.mp3";
        // The trailing space is kept, so the result is "Song .mp3" and not "Song.mp3", the name
        // the file already has.
        QTest::newRow("cut by an open bracket") << "Song " << "Song .mp3";
        QTest::newRow("umlauts") << QStringLiteral("Äpfel über Öl") << QStringLiteral("Äpfel über Öl.mp3");
    }
    void savedNameTakesTheOldExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        testsupport::DialogScript dialogs;
        QVERIFY(makeMp3(s->path(QStringLiteral("Song.mp3"))));
        s->open({QStringLiteral("Song.mp3")});
        s->select({QStringLiteral("Song.mp3")});
        QVERIFY(withModal<frmFileName>([&] { s->choose("mnuEditFilename"); }, [&](frmFileName& f) {
            f.txtFileName->setText(typed);
            QTest::mouseClick(f.cmsSave, Qt::LeftButton);
            // The field shows the completed name, so the user sees what was really saved.
            QCOMPARE(f.txtFileName->text(), saved);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        // Comparing the whole listing proves both halves at once: the new name is there and the
        // old one is gone.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files), QStringList{saved});
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Name = ? and Path = ?"),
                        {saved, s->path(saved)}),
                 1);
    }

    void refusedNamesChangeNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // The number of the text the message has to begin with. The column holds an int, so values
        // of TextId are converted explicitly.
        QTest::addColumn<int>("text");
        QTest::newRow("empty") << "" << 341;
        QTest::newRow("extension alone") << ".mp3" << 341;
        QTest::newRow("hidden") << ".hidden" << 341;
        QTest::newRow("dot dot") << ".." << 341;
        QTest::newRow("slash") << "AC/DC" << int(TextId::RenameBadCharacters);
        QTest::newRow("control character") << "a\u0007b" << int(TextId::RenameBadCharacters);
        // With the extension this is 304 bytes, more than the 255 a name may have.
        QTest::newRow("too long") << QString(300, QLatin1Char('x')) << int(TextId::RenameNameTooLong);
        // Completed to "Other.mp3", a file that lies in the folder.
        QTest::newRow("another file's name") << "Other" << int(TextId::RenameNameTaken);
        // Stored.mp3 is deleted from disk before the window opens, yet its record remains. The
        // path is therefore taken in the database alone, and that is enough to refuse it.
        QTest::newRow("a stored path") << "Stored" << int(TextId::RenameNameTaken);
        QTest::newRow("gone from disk") << "Neu" << 339;
    }
    void refusedNamesChangeNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, text);
        typed.replace(QStringLiteral("\\u0007"), QString(QChar(7)));
        testsupport::DialogScript dialogs;
        QVERIFY(makeMp3(s->path(QStringLiteral("Song.mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Other.mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("Stored.mp3"))));
        s->open({QStringLiteral("Song.mp3"), QStringLiteral("Other.mp3"), QStringLiteral("Stored.mp3")});
        // Comes after open(), which has stored the file by then; removed any earlier, it would
        // leave no record to clash with.
        QVERIFY(QFile::remove(s->path(QStringLiteral("Stored.mp3"))));
        const QString song = s->path(QStringLiteral("Song.mp3"));
        const QString before = diskRead(song);
        s->click(s->rowOf(QStringLiteral("Song.mp3")));
        QVERIFY(withModal<frmFileName>([&] { s->choose("mnuKontextFilename"); }, [&](frmFileName& f) {
            // For the row about a vanished file, the song is moved away while the window is open,
            // so the save finds nothing to rename. It is moved back after the click, which lets
            // the checks below serve all rows alike.
            if (text == 339)
                QVERIFY(QFile::rename(song, s->path(QStringLiteral("moved.bin"))));
            f.txtFileName->setText(typed);
            QTest::mouseClick(f.cmsSave, Qt::LeftButton);
            if (text == 339)
                QVERIFY(QFile::rename(s->path(QStringLiteral("moved.bin")), song));
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& m = dialogs->last(QStringLiteral("message"))->message;
        // Only the beginning is compared, as the message may go on with details such as the name.
        QVERIFY2(m.text.startsWith(GetResString(text)), qPrintable(m.text));
        QCOMPARE(m.title, GetResString(TextId::CannotRenameTitle));
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        // Hidden files are listed too, or a file wrongly renamed to ".hidden" would only seem to
        // be missing.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("Other.mp3"), QStringLiteral("Song.mp3")}));
        QCOMPARE(diskRead(song), before);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {song}), 1);
        QCOMPARE(s->grid().rowPath(s->rowOf(QStringLiteral("Song.mp3"))), song);
    }

    void renameSeveralFilesWithARule()
    {
        testsupport::DialogScript dialogs;
        const QStringList names = {QStringLiteral("01 Intro.mp3"), QStringLiteral("02 Song.mp3"),
                                   QStringLiteral("03 Outro.mp3")};
        for (const QString& n : names)
            QVERIFY(makeMp3(s->path(n)));
        s->open(names);
        frmMain& w = *s->window;
        // Differs from the alphabetical order on purpose: the window has to list the files in the
        // order they were selected.
        const QStringList order = {names[2], names[0], names[1]};
        s->select(order);
        QCOMPARE(int(s->grid().selectedRows().count()), 3);
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
            QCOMPARE(f.windowTitle(), GetResString(TextId::FileNamesTitle));
            QStringList listed;
            for (int i = 0; i < f.lstFileNames->count(); ++i)
                listed << f.lstFileNames->item(i)->text();
            QCOMPARE(listed, order);
            QTest::mouseClick(f.cmdRemoveNumbers, Qt::LeftButton);
            // The rule runs over the whole list. "03 Outro.mp3" loses its digits but keeps the
            // space after them, and the 3 of the extension stays.
            QCOMPARE(f.lstFileNames->item(0)->text(), QStringLiteral(" Outro.mp3"));
            // One entry changed by hand: the remembered extension is put back.
            QTest::mouseClick(f.lstFileNames->viewport(), Qt::LeftButton, {},
                              f.lstFileNames->visualItemRect(f.lstFileNames->item(1)).center());
            QCOMPARE(f.txtChangeName->text(), QStringLiteral(" Intro.mp3"));
            f.txtChangeName->setText(QStringLiteral("Anfang"));
            QTest::mouseClick(f.cmdChangeName, Qt::LeftButton);
            QCOMPARE(f.lstFileNames->item(1)->text(), QStringLiteral("Anfang.mp3"));
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            // After the change of entry 1 and the save, entry 2 is current and the edit field
            // shows its name.
            QCOMPARE(f.lstFileNames->currentRow(), 2);
            QCOMPARE(f.txtChangeName->text(), QStringLiteral(" Song.mp3"));
            const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            f.grab().save(dir + QStringLiteral("/frmFilesName.png"));
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        // The names with a leading space come first in the sorted listing.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(" Outro.mp3"), QStringLiteral(" Song.mp3"), QStringLiteral("Anfang.mp3")}));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path in (?, ?, ?)"),
                        {s->path(QStringLiteral(" Outro.mp3")), s->path(QStringLiteral(" Song.mp3")),
                         s->path(QStringLiteral("Anfang.mp3"))}),
                 3);
        QStringList gridNames;
        // Grid rows count from 1. The names are sorted before they are compared, so the check does
        // not rest on where the rows stand after the rename.
        for (int r = 1; r <= 3; ++r)
            gridNames << s->grid().rowName(r);
        gridNames.sort();
        QCOMPARE(gridNames, (QStringList{QStringLiteral(" Outro.mp3"), QStringLiteral(" Song.mp3"), QStringLiteral("Anfang.mp3")}));
    }

    void batchCollisionsRenameNothing_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("text");
        // The first column picks the button to press, the second the text that the refusal begins
        // with.
        QTest::newRow("two entries, one name") << "numbers" << 338;
        QTest::newRow("a file that exists") << "brackets" << int(TextId::RenameNamesTaken);
    }
    void batchCollisionsRenameNothing()
    {
        QFETCH(QString, rule);
        QFETCH(int, text);
        testsupport::DialogScript dialogs;
        // Numbers removed, both become "Song.mp3"; brackets removed, "b (x).mp3" becomes the existing "b .mp3".
        const QStringList names = {QStringLiteral("Song1.mp3"), QStringLiteral("Song2.mp3"),
                                   QStringLiteral("b (x).mp3")};
        for (const QString& n : names)
            QVERIFY(makeMp3(s->path(n)));
        // Lies on disk but is not among the names opened, so this clash can only be found by
        // looking in the folder.
        QVERIFY(makeMp3(s->path(QStringLiteral("b .mp3"))));
        s->open(names);
        s->select(names);
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuKontextFilename"); }, [&](frmFilesName& f) {
            // Brackets removed, only the third file clashes, as Song1.mp3 and Song2.mp3 have none.
            // Numbers removed, the first two clash and the third keeps its name.
            QTest::mouseClick(rule == QLatin1String("numbers") ? f.cmdRemoveNumbers : f.cmdRemoveBrakets,
                              Qt::LeftButton);
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QString m = dialogs->last(QStringLiteral("message"))->message.text;
        QVERIFY2(m.startsWith(GetResString(text)), qPrintable(m));
        for (const QString& n : names)
            QVERIFY(QFile::exists(s->path(n)));
        // The three selected files and "b .mp3": nothing was renamed, overwritten or added.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files).size(), 4);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Name in (?, ?, ?)"),
                        {names[0], names[1], names[2]}),
                 3);
    }

    // Thirty names the bracket rule would give are taken on disk: the refusal names each with
    // its folder, lists what fits on a screen and counts the rest; nothing is renamed.
    // (The real box on a small screen: tst_renamebox.cpp.)
    void manyClashesListedWithFoldersOnAScreen()
    {
        constexpr int kFiles = 30;
        QStringList names;
        // One file is encoded and the others are copies of it, which is much quicker than encoding
        // thirty.
        QVERIFY(makeMp3(s->path(QStringLiteral("Track 00 (live).mp3"))));
        for (int i = 0; i < kFiles; ++i) {
            // Two digits with a leading zero: 7 gives "Track 07 (live).mp3". Sorting by name then
            // agrees with counting, which the check of the listed lines relies on.
            names << QStringLiteral("Track %1 (live).mp3").arg(i, 2, 10, QLatin1Char('0'));
            // File 0 is the source of the copies and is already there.
            if (i > 0)
                QVERIFY(QFile::copy(s->path(names[0]), s->path(names.last())));
            // Left empty: only its name matters. "Track 07 (live).mp3" without its brackets is
            // "Track 07 .mp3", the name this file occupies.
            QFile taken(s->path(QStringLiteral("Track %1 .mp3").arg(i, 2, 10, QLatin1Char('0'))));
            QVERIFY(taken.open(QIODevice::WriteOnly));
        }
        s->open(names);
        s->select(names);
        QCOMPARE(int(s->grid().selectedRows().count()), kFiles);
        auto save = [&] {
            QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
                QTest::mouseClick(f.cmdRemoveBrakets, Qt::LeftButton);
                QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            }));
        };
        {
            testsupport::DialogScript dialogs;
            save();
            QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
            const QStringList lines = dialogs->last(QStringLiteral("message"))->message.text.split(QLatin1Char('\n'));
            // The heading, the folder, 17 of its files and the count of the others.
            QCOMPARE(lines.size(), 1 + 1 + 17 + 1);
            QCOMPARE(lines[0], GetResString(TextId::RenameNamesTaken));
            // Only the last 20 characters are compared, since the middle of a long folder path may
            // be left out of the message.
            QCOMPARE(lines[1].right(20), (s->music.path() + QLatin1Char('/')).right(20));
            for (int i = 0; i < 17; ++i)
                QCOMPARE(lines[i + 2], QStringLiteral("   Track %1 .mp3").arg(i, 2, 10, QLatin1Char('0')));
            // 30 clashes less the 17 listed leaves 13.
            QCOMPARE(lines.last(), QStringLiteral("… und 13 weitere"));
        }
        for (const QString& n : names)
            QVERIFY(QFile::exists(s->path(n)));
        // Thirty originals and thirty files in their way. One rename that slipped through would
        // overwrite a file and lower the count.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files | QDir::Hidden).size(), 2 * kFiles);
    }

    // The window opens with its first entry selected, so "Name ändern" changes that entry;
    // without a selected entry the button is off.
    void firstEntrySelectedAtOpen()
    {
        testsupport::DialogScript dialogs;
        const QStringList names = {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};
        QVERIFY(makeMp3(s->path(names[0])));
        QVERIFY(QFile::copy(s->path(names[0]), s->path(names[1])));
        QVERIFY(QFile::copy(s->path(names[0]), s->path(names[2])));
        s->open(names);
        // Selected out of order, so that entry 0 is b.mp3 and not the first file by name.
        s->select({names[1], names[0], names[2]});
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
            QListWidget* list = f.lstFileNames;
            QCOMPARE(list->currentRow(), 0);
            // The current entry and the selected one are separate things in a QListWidget, so both
            // are checked; the button follows the selection.
            QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
            QCOMPARE(f.txtChangeName->text(), names[1]);
            QCOMPARE(f.rememberedExtension(), QStringLiteral(".mp3"));
            QVERIFY(f.cmdChangeName->isEnabled());
            f.txtChangeName->setFocus();
            // Marks the whole of "b.mp3", so that typing replaces it. The typed name has no
            // extension and gets the remembered ".mp3".
            f.txtChangeName->selectAll();
            QTest::keyClicks(f.txtChangeName, QStringLiteral("Zweites"));
            QTest::mouseClick(f.cmdChangeName, Qt::LeftButton);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Zweites.mp3"));
            // Ctrl+click takes the selection away: the button follows.
            const QPoint first = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
            QVERIFY(list->selectedItems().isEmpty());
            QVERIFY(!f.cmdChangeName->isEnabled());
            // A plain click selects again, which turns the button on and loads the name of the
            // clicked entry.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
            QVERIFY(f.cmdChangeName->isEnabled());
            QCOMPARE(f.txtChangeName->text(), names[2]);
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QStringList onDisk = QDir(s->music.path()).entryList(QDir::Files);
        // Sorting by code point puts the capital Z before the small letters, as the expected list
        // has it.
        onDisk.sort();
        QCOMPARE(onDisk, (QStringList{QStringLiteral("Zweites.mp3"), QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("Zweites.mp3"))}), 1);
    }

    void databaseFailureInTheWindowRenamesBack()
    {
        testsupport::DialogScript dialogs;
        QVERIFY(makeMp3(s->path(QStringLiteral("a_b.mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("c_d.mp3"))));
        s->open({QStringLiteral("a_b.mp3"), QStringLiteral("c_d.mp3")});
        // Lets the update for "a b.mp3" through and aborts the one for "c d.mp3". The failure thus
        // comes from the database alone, after one rename has already succeeded, while the disk
        // would have accepted both.
        Db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Path ON Files WHEN NEW.Name = 'c d.mp3' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        s->select({QStringLiteral("a_b.mp3"), QStringLiteral("c_d.mp3")});
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuKontextFilename"); }, [&](frmFilesName& f) {
            QTest::mouseClick(f.cmdReplaceUnderscore, Qt::LeftButton);
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QString m = dialogs->last(QStringLiteral("message"))->message.text;
        // The message has the file three spaces in, under its old name, and the reason on the next
        // line, six spaces in.
        QVERIFY2(m.startsWith(GetResString(TextId::RenameNotRenamed)) && m.contains(QStringLiteral("\n   c_d.mp3\n      ")),
                 qPrintable(m));
        // The first one is renamed, the second is back under its old name on disk and in the store.
        QCOMPARE(QDir(s->music.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("a b.mp3"), QStringLiteral("c_d.mp3")}));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("c_d.mp3"))}), 1);
        // The row is found by its old name and still holds the old path, so the grid agrees with
        // disk and store.
        QCOMPARE(s->grid().rowPath(s->rowOf(QStringLiteral("c_d.mp3"))), s->path(QStringLiteral("c_d.mp3")));
    }

    // Renames the window cannot do leave files, rows and records as they were, and say which.
    void readOnlyFolderRenamesNothing()
    {
        testsupport::DialogScript dialogs;
        const QStringList names = {QStringLiteral("ro/a_1.mp3"), QStringLiteral("ro/b_2.mp3")};
        // A folder of its own, so that only the renames are hindered and the rest of the Session's
        // folder stays writable.
        QVERIFY(QDir().mkpath(s->path(QStringLiteral("ro"))));
        QVERIFY(makeMp3(s->path(names[0])));
        QVERIFY(QFile::copy(s->path(names[0]), s->path(names[1])));
        s->open(names);
        s->select(names);
        {
            // Locks the folder until the end of this block. It has to be released before the
            // Session cleans up, and leaving early through QSKIP releases it as well.
            testsupport::Unwritable locked(s->path(QStringLiteral("ro")));
            if (!locked.effective())
                QSKIP("running as root on a file system without immutable files");
            QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
                QTest::mouseClick(f.cmdReplaceUnderscore, Qt::LeftButton);
                QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            }));
        }
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QStringList lines = dialogs->last(QStringLiteral("message"))->message.text.split(QLatin1Char('\n'));
        // Heading and folder, then two lines for each file, its name and the reason: 2 + 2 * 2 =
        // 6. Both files are tried; the first failure does not end the run.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], GetResString(TextId::RenameNotRenamed));
        QCOMPARE(lines[2], QStringLiteral("   a_1.mp3"));
        QCOMPARE(lines[4], QStringLiteral("   b_2.mp3"));
        QCOMPARE(QDir(s->path(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden), (QStringList{"a_1.mp3", "b_2.mp3"}));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path in (?, ?)"), {s->path(names[0]), s->path(names[1])}), 2);
        // Renames that failed must leave no entry behind that still counts as pending.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from PendingRenames")), 0);
        QCOMPARE(s->grid().rowPath(s->rowOf(names[0])), s->path(names[0]));
    }

    // A name of 255 bytes (umlauts take two) is the longest one the folder takes.
    void longestNameTheFolderTakes()
    {
        testsupport::DialogScript dialogs;
        const QStringList names = {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
        QVERIFY(makeMp3(s->path(names[0])));
        QVERIFY(QFile::copy(s->path(names[0]), s->path(names[1])));
        s->open(names);
        s->select(names);
        // An ü takes two bytes in UTF-8: 123 * 2 + 5 = 251, and the four of ".mp3" make 255.
        const QString longest = QString(123, QChar(u'ü')) + QStringLiteral("xxxxx"); // 251 bytes with ".mp3": 255
        // One x more: 252 + 4 = 256 bytes, one above the limit, though it has only 133 characters.
        const QString tooLong = QString(123, QChar(u'ü')) + QStringLiteral("xxxxxx");
        // Gives both entries a new name by hand and saves. It opens a fresh window each time, so
        // the second call starts again from a.mp3 and b.mp3.
        auto rename = [&](const QString& first, const QString& second) {
            QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
                for (int i = 0; i < 2; ++i) {
                    QTest::mouseClick(f.lstFileNames->viewport(), Qt::LeftButton, {},
                                      f.lstFileNames->visualItemRect(f.lstFileNames->item(i)).center());
                    f.txtChangeName->setText(i == 0 ? first : second); // no umlauts on the test keyboard
                    QTest::mouseClick(f.cmdChangeName, Qt::LeftButton);
                }
                QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            }));
        };
        // The first name is valid, yet one invalid name in the list is enough to refuse the whole
        // save.
        rename(longest, tooLong);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QStringList lines = dialogs->last(QStringLiteral("message"))->message.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], GetResString(TextId::RenameNamesInvalid));
        // The long name is shortened to at most 36 characters behind the three spaces of indent.
        // Its beginning and its end remain, so the reader can still recognise it.
        QVERIFY2(lines[2].startsWith(QStringLiteral("   üüü")) && lines[2].endsWith(QStringLiteral("üxxxxxx.mp3"))
                     && lines[2].size() <= 3 + 36,
                 qPrintable(lines[2]));
        QVERIFY(QFile::exists(s->path(names[0])) && QFile::exists(s->path(names[1])));

        rename(longest, QStringLiteral("c"));
        // Still the one message of the first attempt: this save raised none.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QString now = s->path(longest + QStringLiteral(".mp3"));
        // Counted in UTF-8 bytes and on the last part of the path alone, because the limit applies
        // to a single name.
        QCOMPARE(now.section(QLatin1Char('/'), -1).toUtf8().size(), 255);
        QVERIFY(QFile::exists(now));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {now}), 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("c.mp3"))}), 1);
    }

    // Another program renamed a file after the list was loaded: that file is reported, its
    // new name left alone, and the others are renamed.
    void fileRenamedMeanwhileByAnotherProgram()
    {
        testsupport::DialogScript dialogs;
        const QStringList names = {QStringLiteral("a_1.mp3"), QStringLiteral("b_2.mp3")};
        QVERIFY(makeMp3(s->path(names[0])));
        QVERIFY(QFile::copy(s->path(names[0]), s->path(names[1])));
        s->open(names);
        s->select(names);
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
            QTest::mouseClick(f.cmdReplaceUnderscore, Qt::LeftButton);
            // Done while the window is open, so its list still holds the old name when the save
            // comes to rename a_1.mp3.
            QVERIFY(QFile::rename(s->path(names[0]), s->path(QStringLiteral("elsewhere.mp3"))));
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QStringList lines = dialogs->last(QStringLiteral("message"))->message.text.split(QLatin1Char('\n'));
        // Heading, folder, file and reason: only one of the two files failed, and b_2.mp3 does not
        // appear.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[2], QStringLiteral("   a_1.mp3"));
        QStringList onDisk = QDir(s->music.path()).entryList(QDir::Files | QDir::Hidden);
        onDisk.sort();
        QCOMPARE(onDisk, (QStringList{"b 2.mp3", "elsewhere.mp3"}));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("b 2.mp3"))}), 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from PendingRenames")), 0);
    }

    void helpKeyInTheRenamingWindows()
    {
        auto recorder = std::make_unique<testsupport::RecordingOpener>();
        // Ownership moves to the platform layer in the next line; this plain pointer is kept for
        // reading what was opened. It is valid as long as the recorder is installed.
        testsupport::RecordingOpener* opener = recorder.get();
        auto previous = platform::setOpener(std::move(recorder));
        QVERIFY(makeMp3(s->path(QStringLiteral("a.mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("b.mp3"))));
        s->open({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        // The key is sent to the focused control, as help depends on the control the user is in.
        auto f1 = [](QWidget* w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_F1);
        };
        s->select({QStringLiteral("a.mp3")});
        QVERIFY(withModal<frmFileName>([&] { s->choose("mnuEditFilename"); }, [&](frmFileName& f) {
            f1(f.txtFileName);
            f1(f.cmsSave);
            f1(f.cmdReplaceUnderscore); // the one control without help
        }));
        // Three keys, two pages: the button without help opened nothing.
        QCOMPARE(opener->opened.size(), 2);
        s->select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
            f1(f.lstFileNames);
            f1(f.cmdReplaceUnderscore);
            f1(f.txtChangeName); // these two have none
            f1(f.cmdChangeName);
        }));
        // Two more from this window. The recorder keeps counting across both windows, so the total
        // is four.
        QCOMPARE(opener->opened.size(), 4);
        for (const QString& page : opener->opened)
            QVERIFY(page.endsWith(QStringLiteral("help/HTML/editfilenames.html")));
        // Puts the former opener back for later tests. The recorder ends here, so its pointer must
        // not be used any more.
        platform::setOpener(std::move(previous));
    }

    void aFileGoneFromDiskIsReportedAfterTheOthers()
    {
        testsupport::DialogScript dialogs;
        QVERIFY(makeMp3(s->path(QStringLiteral("a_1.mp3"))));
        QVERIFY(makeMp3(s->path(QStringLiteral("b_2.mp3"))));
        s->open({QStringLiteral("a_1.mp3"), QStringLiteral("b_2.mp3")});
        // Removed after the window has loaded it, so grid and store still offer the file and it
        // can be selected.
        QVERIFY(QFile::remove(s->path(QStringLiteral("a_1.mp3"))));
        s->select({QStringLiteral("a_1.mp3"), QStringLiteral("b_2.mp3")});
        QVERIFY(withModal<frmFilesName>([&] { s->choose("mnuEditFilename"); }, [&](frmFilesName& f) {
            QTest::mouseClick(f.cmdReplaceUnderscore, Qt::LeftButton);
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        }));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const QString m = dialogs->last(QStringLiteral("message"))->message.text;
        // The heading, the folder (its middle left out), the file, the system's reason.
        const QStringList lines = m.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], GetResString(TextId::RenameNotRenamed));
        // The end of the folder has to stay readable even when the middle is cut; 10 characters of
        // it are compared, plus the slash.
        QVERIFY2(lines[1].endsWith(s->music.path().right(10) + QLatin1Char('/')), qPrintable(lines[1]));
        QVERIFY(lines[1].size() <= 40);
        QCOMPARE(lines[2], QStringLiteral("   a_1.mp3"));
        // Six spaces of indent and something behind them. The wording comes from the system, so it
        // is not compared.
        QVERIFY2(lines[3].startsWith(QStringLiteral("      ")) && lines[3].size() > 6, qPrintable(lines[3]));
        QVERIFY(QFile::exists(s->path(QStringLiteral("b 2.mp3"))));
        // The file that could not be renamed keeps its record under the old path, while the other
        // record has moved on with its file.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("a_1.mp3"))}), 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {s->path(QStringLiteral("b 2.mp3"))}), 1);
    }
};

VELLOMAR_TEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
