/*
 * Runs CategoryStore commands against a real database file and judges them twice: by what the
 * store returns and by reading the Categories and FileCategories rows back with SQL. Each test
 * gets its own freshly opened database and a new store on it, so nothing carries over from one
 * test to the next. Rows the store would not write itself, such as gaps in the positions or names
 * already in conflict, are inserted directly. The last group forces SQL errors halfway through a
 * command with a trigger and compares a dump of the tables before and after.
 */
#include <QtTest>

#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {
// Path is derived from the name and the length is fixed, as the tests here look only at ids. The
// id must be read before another insert replaces it.
qint64 addFile(const QString& name)
{
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Length) values (?, ?, 60)"),
                 {name, QStringLiteral("/music/") + name});
    return Db().lastInsertId();
}

// (File_id, position) of a category's entries in position order.
QList<QPair<qint64, qint64>> entries(qint64 categoryId)
{
    // Carries the stored position as well as the file, so a comparison notices a wrong number even
    // if the order is right. Two rows with equal positions would come back in no fixed order, so
    // this is for categories expected to be numbered without repeats.
    QList<QPair<qint64, qint64>> out;
    for (const auto& row : Db().query(QStringLiteral("Select File_id, [Position] from FileCategories where "
                                                     "Category_id = ? order by [Position]"),
                                      {categoryId}))
        out << qMakePair(row.at(0).toLongLong(), row.at(1).toLongLong());
    return out;
}
} // namespace

class CategoryStoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CategoryStore> store;

private Q_SLOTS:
    void init()
    {
        resetGlobals();
        // The database has to be open before Db() is handed to the store.
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/store.mdb"));
        store = std::make_unique<CategoryStore>(Db());
    }

    void cleanup()
    {
        // The store works on Db(), so it goes before the database is closed.
        store.reset();
        closeDb();
    }

    void namesAreUniqueIgnoringCaseAndUmlauts()
    {
        const auto rock = store->addCategory(QStringLiteral("Rück"));
        QVERIFY(rock);
        CategoryStore::NameCheck why{};
        QVERIFY(!store->addCategory(QStringLiteral("RÜCK"), &why));
        QCOMPARE(why, CategoryStore::NameCheck::Duplicate);
        // A name of blanks alone counts as empty, not as a name.
        QVERIFY(!store->addCategory(QStringLiteral("   "), &why));
        QCOMPARE(why, CategoryStore::NameCheck::Empty);
        // Finds the existing row under another case and returns its id; the next call, with an
        // unknown name, inserts one instead.
        QCOMPARE(store->categoryIdOrInsert(QStringLiteral("rück")), *rock);
        const qint64 jazz = store->categoryIdOrInsert(QStringLiteral("Jazz"));
        QVERIFY(jazz != *rock);
        QCOMPARE(store->categoryId(QStringLiteral("JAZZ")), std::optional<qint64>(jazz));
        // The key column holds the folded name: lower case, with the umlaut kept as it is. This is
        // what makes Rück and RÜCK collide.
        QCOMPARE(Db().query(QStringLiteral("Select CategoryKey from Categories where Category_id = ?"), {*rock})
                     .value(0, 0)
                     .toString(),
                 QStringLiteral("rück"));
    }

    void renameCarriesTheEntriesAlong()
    {
        const qint64 rock = *store->addCategory(QStringLiteral("Rock"));
        const qint64 jazz = *store->addCategory(QStringLiteral("Jazz"));
        // The elements of a braced list are evaluated from left to right, so a.mp3 is inserted
        // first. The result is the number of entries appended.
        QCOMPARE(store->appendEntries(rock, {addFile(QStringLiteral("a.mp3")), addFile(QStringLiteral("b.mp3"))}), 2);
        CategoryStore::NameCheck why{};
        // Refused because the folded name belongs to a different category. The same comparison
        // must leave out the category being renamed, or the change to ROCK below would be refused
        // too.
        QVERIFY(!store->renameCategory(rock, QStringLiteral("jazz"), &why));
        QCOMPARE(why, CategoryStore::NameCheck::Duplicate);
        QVERIFY(store->renameCategory(rock, QStringLiteral("ROCK"))); // its own name in another case
        QVERIFY(store->renameCategory(rock, QStringLiteral("Öl")));
        // Entries hold their own copy of the category name and its key, so a rename has to update
        // both columns in both rows.
        QCOMPARE(Db().query(QStringLiteral("Select count(*) from FileCategories where Parent = 'Öl' and ParentKey = 'öl'"))
                     .value(0, 0)
                     .toInt(),
                 2);
        QCOMPARE(store->categoryName(jazz), std::optional<QString>(QStringLiteral("Jazz")));
    }

    void deleteKeepsPositionsDense()
    {
        const qint64 rock = *store->addCategory(QStringLiteral("Rock"));
        const qint64 other = *store->addCategory(QStringLiteral("Other"));
        const qint64 a = addFile(QStringLiteral("a.mp3")), b = addFile(QStringLiteral("b.mp3")),
                     c = addFile(QStringLiteral("c.mp3"));
        // Gives a1 b2 c3 b4. File b is there twice, so only the entry's own id can tell which of
        // the two is meant.
        store->appendEntries(rock, {a, b, c, b});
        store->appendEntries(other, {c, a});
        const qint64 second =
            Db().query(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? and "
                                      "[Position] = 2"),
                       {rock})
                .value(0, 0)
                .toLongLong();
        // Removes the first b; c moves from 3 to 2 and the other b from 4 to 3. The second
        // category holds some of the same files and must not be renumbered.
        QVERIFY(store->deleteEntry(second));
        QCOMPARE(entries(rock), (QList<QPair<qint64, qint64>>{{a, 1}, {c, 2}, {b, 3}}));
        QCOMPARE(entries(other), (QList<QPair<qint64, qint64>>{{c, 1}, {a, 2}}));
        QVERIFY(!store->deleteEntry(second));

        // One entry of c goes from each category, hence 2. Both close their gap: b moves from 3 to
        // 2 in the first, a from 2 to 1 in the second.
        QCOMPARE(store->deleteEntriesOfFiles({c}), 2);
        QCOMPARE(entries(rock), (QList<QPair<qint64, qint64>>{{a, 1}, {b, 2}}));
        QCOMPARE(entries(other), (QList<QPair<qint64, qint64>>{{a, 1}}));
    }

    // Entries written by an older program may have gaps or repeated positions: deleting one of
    // them leaves its category at 1..n in the present order (position, then age), a dense
    // category just closes the gap.
    void deleteEntryLeavesItsCategoryNumberedOneToN_data()
    {
        QTest::addColumn<QList<qint64>>("positions"); // of the entries of files 1, 2, 3, 4 in that order
        QTest::addColumn<int>("deleted");              // which of them (0-based)
        QTest::addColumn<QList<int>>("filesAfter");    // the files left, at 1, 2, ...
        QTest::newRow("dense, first") << QList<qint64>{1, 2, 3, 4} << 0 << QList<int>{2, 3, 4};
        QTest::newRow("dense, middle") << QList<qint64>{1, 2, 3, 4} << 2 << QList<int>{1, 2, 4};
        QTest::newRow("dense, last") << QList<qint64>{1, 2, 3, 4} << 3 << QList<int>{1, 2, 3};
        // Positions 3, 1, 4, 2 put the files in the order 2, 4, 1, 3; without file 1 that leaves
        // 2, 4, 3.
        QTest::newRow("dense, out of file order") << QList<qint64>{3, 1, 4, 2} << 0 << QList<int>{2, 4, 3};
        QTest::newRow("gaps") << QList<qint64>{2, 5, 9, 12} << 1 << QList<int>{1, 3, 4};
        // The entries left have positions 1, 2, 2. Files 3 and 4 tie, and the older row, file 3,
        // comes first.
        QTest::newRow("repeats, the later one") << QList<qint64>{1, 1, 2, 2} << 1 << QList<int>{1, 3, 4};
        // The entries left have 2, 3, 3. Taking one off each would give 1, 2, 2, so the repeat has
        // to be numbered afresh.
        QTest::newRow("repeats, before them") << QList<qint64>{2, 3, 3, 1} << 3 << QList<int>{1, 2, 3};
        // Nothing follows the deleted entry, yet 0, 1, 2 must still become 1, 2, 3.
        QTest::newRow("starts at 0") << QList<qint64>{0, 1, 2, 3} << 3 << QList<int>{1, 2, 3};
    }

    void deleteEntryLeavesItsCategoryNumberedOneToN()
    {
        QFETCH(QList<qint64>, positions);
        QFETCH(int, deleted);
        QFETCH(QList<int>, filesAfter);
        const qint64 rock = *store->addCategory(QStringLiteral("Rock"));
        const qint64 other = *store->addCategory(QStringLiteral("Other"));
        std::vector<qint64> files, ids;
        for (int i = 0; i < positions.size(); ++i) {
            files.push_back(addFile(QStringLiteral("%1.mp3").arg(i + 1)));
            // Inserted by SQL because the positions must be exactly those of the data row. The
            // file names are fillers; only ids and positions are compared.
            Db().execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                        "Filename, FilenameKey) values (?, ?, ?, 'Rock', 'rock', 'x', 'x')"),
                         {files.back(), rock, positions[i]});
            ids.push_back(Db().lastInsertId());
        }
        // Shares two files with the first category, so a renumbering that reached beyond its own
        // category would show here.
        store->appendEntries(other, {files[0], files[1]});
        QVERIFY(store->deleteEntry(ids[std::size_t(deleted)]));
        QList<QPair<qint64, qint64>> expected;
        // filesAfter counts files from 1, the vector from 0. The list 2, 4, 3 becomes files[1] at
        // 1, files[3] at 2 and files[2] at 3.
        for (int i = 0; i < filesAfter.size(); ++i)
            expected << qMakePair(files[std::size_t(filesAfter[i] - 1)], qint64(i + 1));
        QCOMPARE(entries(rock), expected);
        QCOMPARE(entries(other), (QList<QPair<qint64, qint64>>{{files[0], 1}, {files[1], 2}}));
    }

    void renamedFileKeepsItsEntries()
    {
        const qint64 rock = *store->addCategory(QStringLiteral("Rock"));
        const qint64 a = addFile(QStringLiteral("a.mp3"));
        store->appendEntries(rock, {a, a});
        // Both entries of the one file change, and the count returned is of entries, not files.
        QCOMPARE(store->renameEntriesOfFile(a, QStringLiteral("Ä.mp3")), 2);
        QCOMPARE(Db().query(QStringLiteral("Select count(*) from FileCategories where Filename = 'Ä.mp3' and "
                                           "FilenameKey = 'ä.mp3'"))
                     .value(0, 0)
                     .toInt(),
                 2);
    }

    void duplicatesFromOlderStoresAreFound()
    {
        // Rows written before names were checked.
        for (const char* name : {"Rock", "Jazz", "ROCK", "rock"})
            Db().execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"),
                         {QString::fromLatin1(name), platform::foldKey(QString::fromLatin1(name))});
        QCOMPARE(store->duplicateCategoryIds(), (std::vector<qint64>{4}));
    }

    // A statement that fails in the middle of a command leaves both tables as they were.
    void failureMidCommandChangesNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        // Picks the case of the switch in the test below.
        QTest::addColumn<int>("command");
        QTest::newRow("delete entry, renumbering fails")
            << QStringLiteral("before update of [Position] on FileCategories") << 0;
        QTest::newRow("delete category, category row fails") << QStringLiteral("before delete on Categories") << 1;
        QTest::newRow("rename, entries fail") << QStringLiteral("before update of Parent on FileCategories") << 2;
        QTest::newRow("delete all, categories fail") << QStringLiteral("before delete on Categories") << 3;
        // The category starts with three entries, so the two appended get 4 and 5; the first is
        // already in when the second fails.
        QTest::newRow("append, second entry fails")
            << QStringLiteral("before insert on FileCategories when new.[Position] = 5") << 4;
        // File a sits at 1 and 3. Once both are gone, b has to move from 2 to 1, and that update
        // hits the trigger.
        QTest::newRow("file delete, renumbering fails")
            << QStringLiteral("before update of [Position] on FileCategories") << 5;
    }

    void failureMidCommandChangesNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, command);
        const qint64 rock = *store->addCategory(QStringLiteral("Rock"));
        const qint64 a = addFile(QStringLiteral("a.mp3")), b = addFile(QStringLiteral("b.mp3"));
        store->appendEntries(rock, {a, b, a});
        const qint64 first = Db().query(QStringLiteral("Select min(FileCategory_id) from FileCategories"))
                                 .value(0, 0)
                                 .toLongLong();
        const QStringList before = testsupport::categoryTablesDump();
        // A temp trigger belongs to this connection and is not stored in the database file. In
        // SQLite, raise(abort) undoes just the failing statement and leaves an open transaction
        // standing, so the earlier statements of the command are undone only if the store rolls
        // back.
        Db().execute(QStringLiteral("Create temp trigger forced %1 begin select raise(abort, 'forced'); end").arg(trigger));
        QVERIFY_THROWS_EXCEPTION(platform::DbError, [&] {
            switch (command) {
            case 0: store->deleteEntry(first); break;
            case 1: store->deleteCategory(rock); break;
            // A free name, so the failure comes from the trigger and not from the duplicate check.
            case 2: store->renameCategory(rock, QStringLiteral("Pop")); break;
            case 3: store->deleteAll(); break;
            case 4: store->appendEntries(rock, {b, a}); break;
            case 5: store->deleteEntriesOfFiles({a}); break;
            }
        }());
        Db().execute(QStringLiteral("Drop trigger forced"));
        QCOMPARE(testsupport::categoryTablesDump(), before);
        // The rollback must also end the transaction, or later commands would run inside it.
        QVERIFY(!Db().inTransaction());
    }
};

VELLOMAR_TEST_MAIN(CategoryStoreTest)
#include "tst_categorystore.moc"
