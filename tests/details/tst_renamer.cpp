// Renaming files on disk and in the store together, and the checks before a batch.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "details/FileRenamer.h"
#include "details/RenameWindows.h"
#include "platform/Database.h"
#include "platform/FileRename.h"
#include "store/RenameJournal.h"
#include "support/TestSupport.h"

// Checks that a file's name on disk, its row and its category entries change together or not at
// all. The tests go from single steps (name check, rename without replacing) to FileRenamer, which
// joins disk and store, and RenameJournal, whose settle finishes or drops the renames recorded in
// PendingRenames. The final tests cover the message that lists paths and the check of a whole
// batch. Each test gets a new folder and a new database from init, and failures of the store are
// forced with SQL triggers.
class RenamerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString file(const QString& name) const { return m_dir->filePath(name); }

    // True when all bytes were accepted. The file is closed on return, so later steps find its
    // content on disk.
    static bool touch(const QString& path, const QByteArray& bytes = "x")
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A missing file gives a text of its own, so it cannot be mistaken for an empty one in a
    // comparison.
    static QString readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // A stored file row (path and name only: the renamer needs no more) with entries in two categories.
    static qint64 store(const QString& path)
    {
        // Adds the row without looking at the disk, so a test can store a path that has no file.
        // The returned File_id is the key for later checks.
        Db().execute(QStringLiteral("INSERT INTO Files (Name, Path) VALUES (?, ?)"), {nameOf(path), path});
        return Db().lastInsertId();
    }
    // The first column of the first row, for queries that yield a single value.
    static QVariant one(const QString& sql, const QVariantList& params = {})
    {
        return Db().query(sql, params).value(0, 0);
    }
    static int pendingCount() { return one("SELECT count(*) FROM PendingRenames").toInt(); }

private Q_SLOTS:
    void init()
    {
        // Assigning the new folder deletes that of the previous test together with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/renamer.mdb"));
    }
    void cleanup() { closeDb(); }

    void namesChecked_data()
    {
        QTest::addColumn<QString>("name");
        // The enum values travel as int, which test data columns take without registering a type.
        QTest::addColumn<int>("problem");
        QTest::newRow("plain") << "Song.mp3" << int(NameProblem::None);
        // The limit counts UTF-8 bytes, not characters. An "ü" takes two, so 127 of them and an
        // "x" make 255, which still fits.
        QTest::newRow("umlauts, 255 bytes") << QString(127, QChar(u'ü')) + QStringLiteral("x") << int(NameProblem::None);
        // 128 times two bytes is 256, one too many, although the name has just 128 characters.
        QTest::newRow("256 bytes") << QString(128, QChar(u'ü')) << int(NameProblem::TooLong);
        QTest::newRow("empty") << "" << int(NameProblem::Incomplete);
        QTest::newRow("dot") << "." << int(NameProblem::Incomplete);
        QTest::newRow("dot dot") << ".." << int(NameProblem::Incomplete);
        // A bare extension has no name before the dot and counts as incomplete.
        QTest::newRow("hidden") << ".mp3" << int(NameProblem::Incomplete);
        QTest::newRow("slash") << "AC/DC.mp3" << int(NameProblem::BadCharacters);
        QTest::newRow("line break") << "a\nb.mp3" << int(NameProblem::BadCharacters);
        QTest::newRow("tab") << "a\tb.mp3" << int(NameProblem::BadCharacters);
        // U+0085 is a control character outside ASCII, so a test for codes below 32 would not find
        // it.
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b.mp3") << int(NameProblem::BadCharacters);
        QTest::newRow("backslash is a plain character here") << "a\\b.mp3" << int(NameProblem::None);
    }
    void namesChecked()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QCOMPARE(int(checkNewName(name, m_dir->path())), problem);
    }

    void noReplaceRename()
    {
        QVERIFY(touch(file("a"), "A") && touch(file("b"), "B"));
        // The refused rename leaves both files alone; "a" is needed again below as a source.
        QCOMPARE(platform::renameNoReplace(file("a"), file("b")).status, platform::RenameStatus::TargetExists);
        QCOMPARE(readAll(file("b")), QStringLiteral("B"));
        QCOMPARE(platform::renameNoReplace(file("nope"), file("c")).status, platform::RenameStatus::SourceMissing);
        QVERIFY(platform::renameNoReplace(file("a"), file("c")).ok());
        QCOMPARE(readAll(file("c")), QStringLiteral("A"));
        // A dangling link still takes the name.
        QVERIFY(QFile::link(file("gone"), file("d")));
        QVERIFY(platform::pathTaken(file("d")));
        QCOMPARE(platform::renameNoReplace(file("c"), file("d")).status, platform::RenameStatus::TargetExists);
    }

    void renamesFileRowAndEntriesTogether()
    {
        const QString old = file(QStringLiteral("Track_01.mp3"));
        QVERIFY(touch(old, "music"));
        const qint64 id = store(old);
        // This second file shares both categories and must keep its name in them.
        const qint64 other = store(file(QStringLiteral("other.mp3")));
        CategoryStore categories(Db());
        for (const char* name : {"Rock", "Party"}) {
            const qint64 c = *categories.addCategory(QString::fromLatin1(name));
            categories.appendEntries(c, {id, other});
        }
        FileRenamer renamer(Db());
        const QString now = file(QStringLiteral("Tänzer 01.mp3"));
        const FileRenamer::Outcome o = renamer.rename(id, old, now);
        QCOMPARE(int(o.result), int(FileRenamer::Result::Renamed));
        QVERIFY(!QFile::exists(old));
        QCOMPARE(readAll(now), QStringLiteral("music"));
        // The row must follow in both columns, as Path and Name are stored separately.
        QCOMPARE(one("SELECT Path FROM Files WHERE File_id = ?", {id}).toString(), now);
        QCOMPARE(one("SELECT Name FROM Files WHERE File_id = ?", {id}).toString(), QStringLiteral("Tänzer 01.mp3"));
        // Two categories hold one entry each for the file, and both must carry the new name.
        QCOMPARE(one("SELECT count(*) FROM FileCategories WHERE File_id = ? AND Filename = ?",
                     {id, QStringLiteral("Tänzer 01.mp3")}).toInt(), 2);
        // The folded key has to change along with the name. Folding an upper case spelling gives
        // the same key, so a search that ignores case finds the new name.
        QCOMPARE(one("SELECT count(*) FROM FileCategories WHERE FilenameKey = ?",
                     {platform::foldKey(QStringLiteral("TÄNZER 01.MP3"))}).toInt(), 2);
        QCOMPARE(one("SELECT count(*) FROM FileCategories WHERE File_id = ? AND Filename = 'other.mp3'", {other}).toInt(), 2);
        // The target exists on disk and in the store here, yet it is the file's own path. It must
        // count as unchanged, not as taken.
        QCOMPARE(int(renamer.rename(id, now, now).result), int(FileRenamer::Result::Unchanged));
        QCOMPARE(pendingCount(), 0);
    }

    void takenTargetsChangeNothing()
    {
        const QString a = file(QStringLiteral("a.mp3"));
        const QString b = file(QStringLiteral("b.mp3"));
        // A disk check alone would let this name through, and two rows would then share one path.
        const QString ghost = file(QStringLiteral("ghost.mp3")); // stored, but not on disk
        QVERIFY(touch(a, "A") && touch(b, "B"));
        const qint64 idA = store(a);
        store(b);
        store(ghost);
        FileRenamer renamer(Db());
        // The first target is taken on disk and in the store, the second in the store alone. Both
        // must leave files and row as they were.
        for (const QString& target : {b, ghost}) {
            const FileRenamer::Outcome o = renamer.rename(idA, a, target);
            QCOMPARE(int(o.result), int(FileRenamer::Result::TargetTaken));
            QCOMPARE(readAll(a), QStringLiteral("A"));
            QCOMPARE(readAll(b), QStringLiteral("B"));
            QVERIFY(!QFile::exists(ghost));
            QCOMPARE(one("SELECT Path FROM Files WHERE File_id = ?", {idA}).toString(), a);
        }
    }

    // The rename touches two tables. Refusing the update in either one must undo the change on
    // disk and in the other table as well.
    void databaseFailureRenamesTheFileBack_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("file row") << "Files";
        QTest::newRow("category entries") << "FileCategories";
    }
    void databaseFailureRenamesTheFileBack()
    {
        QFETCH(QString, table);
        const QString old = file(QStringLiteral("old.mp3"));
        QVERIFY(touch(old, "keep"));
        const qint64 id = store(old);
        CategoryStore categories(Db());
        categories.appendEntries(*categories.addCategory(QStringLiteral("Rock")), {id});
        // The store refuses the update after the file was renamed on disk.
        Db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                         .arg(table));
        // The trigger aborts with the text "disk full", which has to reach the caller in detail.
        FileRenamer renamer(Db());
        const FileRenamer::Outcome o = renamer.rename(id, old, file(QStringLiteral("new.mp3")));
        QCOMPARE(int(o.result), int(FileRenamer::Result::DatabaseFailed));
        QVERIFY2(o.detail.contains(QStringLiteral("disk full")), qPrintable(o.detail));
        // The file is back under its old name with its content, and nothing is left under the new
        // one.
        QCOMPARE(readAll(old), QStringLiteral("keep"));
        QVERIFY(!QFile::exists(file(QStringLiteral("new.mp3"))));
        QCOMPARE(one("SELECT Path || '|' || Name FROM Files WHERE File_id = ?", {id}).toString(),
                 old + QStringLiteral("|old.mp3"));
        QCOMPARE(one("SELECT Filename FROM FileCategories WHERE File_id = ?", {id}).toString(), QStringLiteral("old.mp3"));
        // A transaction left open would block the next rename, and a leftover record would be
        // settled at the next start.
        QVERIFY(!Db().inTransaction());
        QCOMPARE(pendingCount(), 0);
    }

    void missingSourceIsADiskFailure()
    {
        const QString old = file(QStringLiteral("gone.mp3"));
        // The row exists but no file was created, so the rename on disk must fail.
        const qint64 id = store(old);
        FileRenamer renamer(Db());
        const FileRenamer::Outcome o = renamer.rename(id, old, file(QStringLiteral("new.mp3")));
        QCOMPARE(int(o.result), int(FileRenamer::Result::DiskFailed));
        // The caller gets a reason to show; the row keeps its path and no record stays behind.
        QVERIFY(!o.detail.isEmpty());
        QCOMPARE(one("SELECT Path FROM Files WHERE File_id = ?", {id}).toString(), old);
        QCOMPARE(pendingCount(), 0);
    }

    // The file is already renamed on disk when the store refuses its record: nothing moves.
    void refusedRecordTouchesNoFile()
    {
        const QString old = file(QStringLiteral("old.mp3"));
        QVERIFY(touch(old, "keep"));
        const qint64 id = store(old);
        // The trigger refuses the record in PendingRenames, not the change of the row. Without a
        // record a killed rename could not be settled later, so the rename has to fail as a whole.
        Db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PendingRenames BEGIN SELECT RAISE(ABORT, 'full'); END"));
        FileRenamer renamer(Db());
        const FileRenamer::Outcome o = renamer.rename(id, old, file(QStringLiteral("new.mp3")));
        QCOMPARE(int(o.result), int(FileRenamer::Result::DatabaseFailed));
        QVERIFY2(o.detail.contains(QStringLiteral("full")), qPrintable(o.detail));
        QCOMPARE(readAll(old), QStringLiteral("keep"));
        QVERIFY(!QFile::exists(file(QStringLiteral("new.mp3"))));
        QCOMPARE(one("SELECT Path FROM Files WHERE File_id = ?", {id}).toString(), old);
    }

    // A start after a killed rename decides each record by what is on disk.
    void pendingRenamesSettled_data()
    {
        QTest::addColumn<bool>("atOld");
        QTest::addColumn<bool>("atNew");
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<bool>("rowFollows");
        QTest::addColumn<bool>("recordKept");
        // The one case in which the row takes the new path: the file is at the new name and no
        // longer at the old one.
        QTest::newRow("renamed on disk") << false << true << false << true << false;
        QTest::newRow("not renamed yet") << true << false << false << false << false;
        // With files at both names the disk does not prove a rename, so the row keeps the old path
        // and the record is dropped.
        QTest::newRow("both names taken") << true << true << false << false << false;
        QTest::newRow("file gone") << false << false << false << false << false;
        // A missing folder says nothing about the file. The record stays so that a later start can
        // decide, unlike the row above, where the folder is there and the file is not.
        QTest::newRow("folder not there (unmounted)") << false << false << true << false << true;
    }
    void pendingRenamesSettled()
    {
        QFETCH(bool, atOld);
        QFETCH(bool, atNew);
        QFETCH(bool, folderGone);
        QFETCH(bool, rowFollows);
        QFETCH(bool, recordKept);
        const QString folder = file(QStringLiteral("Album/"));
        QVERIFY(QDir().mkpath(folder));
        const QString old = folder + QStringLiteral("Küsse_01.mp3");
        const QString now = folder + QStringLiteral("Küsse 01.mp3");
        const qint64 id = store(old);
        const qint64 other = store(folder + QStringLiteral("other.mp3"));
        // A play count that must survive shows whether the row was updated in place and not
        // replaced by a new one.
        Db().execute(QStringLiteral("UPDATE Files SET Hits = 7 WHERE File_id = ?"), {id});
        CategoryStore categories(Db());
        // The file is entered second in both categories, behind another that must not be touched.
        for (const char* name : {"Rock", "Party"})
            categories.appendEntries(*categories.addCategory(QString::fromLatin1(name)), {other, id});
        const QStringList entriesBefore = testsupport::categoryTablesDump();
        RenameJournal journal(Db());
        // The record's own id starts at 0 and is filled in by record, which is why the list is a
        // variable.
        std::vector<RenameJournal::Pending> records{{0, id, old, now}};
        journal.record(records);
        QVERIFY(records[0].id > 0);
        if (atOld)
            QVERIFY(touch(old, "old"));
        if (atNew)
            QVERIFY(touch(now, "new"));
        if (folderGone)
            QVERIFY(QDir(folder).removeRecursively());

        // The result counts rows that took a new path. Dropped and kept records do not count.
        QCOMPARE(journal.settle(), rowFollows ? 1 : 0);
        const QString path = rowFollows ? now : old;
        QCOMPARE(one("SELECT Path || '|' || Name || '|' || Hits FROM Files WHERE File_id = ?", {id}).toString(),
                 path + QLatin1Char('|') + nameOf(path) + QStringLiteral("|7"));
        QCOMPARE(one("SELECT count(*) FROM FileCategories WHERE File_id = ? AND Filename = ?", {id, nameOf(path)}).toInt(), 2);
        // When the row stays, the category tables must be the same as before in full, not just for
        // this file.
        if (!rowFollows)
            QCOMPARE(testsupport::categoryTablesDump(), entriesBefore);
        QCOMPARE(pendingCount(), recordKept ? 1 : 0);
        QCOMPARE(one("SELECT Path FROM Files WHERE File_id = ?", {other}).toString(), folder + QStringLiteral("other.mp3"));
        // A second start finds nothing more to do.
        QCOMPARE(journal.settle(), 0);
    }

    // A record kept while its drive was away; meanwhile a scan stored the file under its new
    // name. The start gives the renamed row its path and takes over the scanned row's plays
    // and entries.
    void pendingRenameAfterTheNewPathWasScanned()
    {
        const QString old = file(QStringLiteral("a.mp3"));
        const QString now = file(QStringLiteral("b.mp3"));
        const qint64 id = store(old);
        const qint64 scanned = store(now);
        // Different counts for the two rows make the sum checkable: ids 1 and 2 give 10 and 20, so
        // the remaining row must have 30.
        Db().execute(QStringLiteral("UPDATE Files SET Hits = File_id * 10"));
        CategoryStore categories(Db());
        const qint64 rock = *categories.addCategory(QStringLiteral("Rock"));
        // Both rows are in the same category before the start.
        categories.appendEntries(rock, {id, scanned});
        RenameJournal journal(Db());
        std::vector<RenameJournal::Pending> records{{0, id, old, now}};
        journal.record(records);
        // The file exists under the new name only, so the record is settled as a finished rename
        // although that path already has a row.
        QVERIFY(touch(now));
        QCOMPARE(journal.settle(), 1);
        QCOMPARE(pendingCount(), 0);
        // Comparing the whole table also shows that the scanned row is gone and the older File_id
        // survives.
        QCOMPARE(Db().query(QStringLiteral("SELECT File_id, Path, Hits FROM Files")).rows(),
                 (std::vector<platform::RecordSet::Row>{{id, now, (id + scanned) * 10}}));
        // Both entries in Rock now belong to the one row. They are kept side by side, not merged
        // into one.
        QCOMPARE(one("SELECT count(*) FROM FileCategories WHERE File_id = ? AND Filename = 'b.mp3'", {id}).toInt(), 2);
    }

    // A record whose file's row is gone goes; nothing else changes.
    void pendingRenameOfAFileNoLongerStored()
    {
        const QString old = file(QStringLiteral("a.mp3"));
        const QString now = file(QStringLiteral("b.mp3"));
        const qint64 id = store(old);
        RenameJournal journal(Db());
        std::vector<RenameJournal::Pending> records{{0, id, old, now}};
        journal.record(records);
        // The row is removed after the rename was recorded, so the record points to a File_id that
        // no longer exists.
        Db().execute(QStringLiteral("DELETE FROM Files WHERE File_id = ?"), {id});
        QVERIFY(touch(now));
        // The file at the new name must not bring the row back: nothing is counted or stored, and
        // the record still goes.
        QCOMPARE(journal.settle(), 0);
        QCOMPARE(pendingCount(), 0);
        QCOMPARE(one("SELECT count(*) FROM Files").toInt(), 0);
    }

    // Files in a message: by folder, a budget of lines for all sections, the rest counted.
    void pathListsStayShort()
    {
        using renamewindows::MessageLine;
        using renamewindows::pathListMessage;
        std::vector<MessageLine> taken, failed;
        // Even numbers go to folder A and odd ones to B. The input alternates, but the message
        // must print each folder once with its five files below it.
        for (int i = 0; i < 10; ++i)
            taken.push_back({i % 2 ? QStringLiteral("/m/B/") : QStringLiteral("/m/A/"), QStringLiteral("t%1.mp3").arg(i), {}});
        // A line break would split an entry into two lines. In a name it becomes U+FFFD, which
        // stays visible; in the reason it becomes a blank.
        failed.push_back({QStringLiteral("/m/A/"), QStringLiteral("f\n1.mp3"), QStringLiteral("Permission\ndenied")});
        // A name of 64 characters is cut in the middle, so its beginning and its extension remain
        // readable.
        failed.push_back({QStringLiteral("/m/A/"), QString(60, QLatin1Char('n')) + QStringLiteral(".mp3"), {}});
        for (int i = 0; i < 8; ++i)
            failed.push_back({QStringLiteral("/m/C/"), QStringLiteral("f%1.mp3").arg(i), QStringLiteral("x")});
        // The section without files must vanish together with its heading.
        const QStringList lines =
            pathListMessage({{QStringLiteral("Taken:"), taken}, {QStringLiteral("None:"), {}}, {QStringLiteral("Failed:"), failed}})
                .split(QLatin1Char('\n'));
        // The first section takes 13 lines and the second 5: heading, folder, two names and one
        // reason. The budget is then used up, and the eight files of folder C appear as a number
        // in the last line.
        const QStringList expected{
            QStringLiteral("Taken:"), QStringLiteral("/m/A/"), QStringLiteral("   t0.mp3"), QStringLiteral("   t2.mp3"),
            QStringLiteral("   t4.mp3"), QStringLiteral("   t6.mp3"), QStringLiteral("   t8.mp3"), QStringLiteral("/m/B/"),
            QStringLiteral("   t1.mp3"), QStringLiteral("   t3.mp3"), QStringLiteral("   t5.mp3"), QStringLiteral("   t7.mp3"),
            QStringLiteral("   t9.mp3"), QStringLiteral("Failed:"), QStringLiteral("/m/A/"),
            QStringLiteral("   f\uFFFD1.mp3"), QStringLiteral("      Permission denied"),
            QStringLiteral("   nnnnnnnnnnnnnnnnn\u2026nnnnnnnnnnnnnn.mp3"), QStringLiteral("… und 8 weitere")};
        QCOMPARE(lines, expected);
    }

    void batchCheckedBeforeAnything()
    {
        QVERIFY(touch(file("a.mp3")) && touch(file("b.mp3")) && touch(file("c.mp3")) && touch(file("taken.mp3")));
        const qint64 a = store(file("a.mp3")), b = store(file("b.mp3")), c = store(file("c.mp3"));
        store(file("stored.mp3"));
        FileRenamer renamer(Db());
        using E = FileRenamer::Entry;
        // Takes the entries by value, so each check works on a list of its own.
        auto check = [&](std::vector<E> entries) { return renamer.checkBatch(entries); };
        auto paths = [](const std::vector<FileRenamer::Target>& targets) {
            QStringList list;
            for (const FileRenamer::Target& t : targets)
                list << t.path();
            return list;
        };

        // Three files want one name, and it is reported once, not three times. Neither disk nor
        // store has it yet, so the clash lies within the batch.
        FileRenamer::BatchCheck r = check({E{1, a, file("a.mp3"), "x.mp3"}, E{2, b, file("b.mp3"), "x.mp3"},
                                           E{3, c, file("c.mp3"), "x.mp3"}});
        QCOMPARE(paths(r.duplicates), QStringList{file("x.mp3")});
        QVERIFY(!r.ok());
        // The first name is taken on disk alone and the second in the store alone; both are
        // reported, in the order of the entries. The third file keeps its own name, which is no
        // clash.
        r = check({E{1, a, file("a.mp3"), "taken.mp3"}, E{2, b, file("b.mp3"), "stored.mp3"},
                   E{3, c, file("c.mp3"), "c.mp3"}});
        QCOMPARE(paths(r.taken), (QStringList{file("taken.mp3"), file("stored.mp3")}));
        r = check({E{1, a, file("a.mp3"), ".mp3"}, E{2, b, file("b.mp3"), "a/b.mp3"}});
        QCOMPARE(paths(r.invalid), (QStringList{file(".mp3"), file("a/b.mp3")}));
        // A name with a "/" stays one name in its folder.
        QCOMPARE(r.invalid[1].name, QStringLiteral("a/b.mp3"));
        // Folder and name are kept apart. Splitting the joined path at its last slash would give
        // the wrong folder for "a/b.mp3".
        QCOMPARE(r.invalid[1].folder, m_dir->path() + QLatin1Char('/'));
        // Unchanged entries are left out; a name another entry gives up is still taken on disk.
        r = check({E{1, a, file("a.mp3"), "a.mp3"}, E{2, b, file("b.mp3"), "B.mp3"}});
        // "B.mp3" differs from "b.mp3" in case alone and is accepted as a free name.
        QVERIFY(r.ok());
        // The check itself renames nothing.
        QVERIFY(QFile::exists(file("a.mp3")) && QFile::exists(file("b.mp3")));
    }
};

VELLOMAR_TEST_MAIN(RenamerTest)
#include "tst_renamer.moc"
