/*
 * Runs the delete and the swap of artist and title on selected rows and checks the tables, the
 * tree, the list and the disk afterwards. A test stores its files first, then fills the window's
 * grid, selects rows and calls the command; row numbers can be looked up only after the fill. Two
 * tests disturb the database on purpose, one with a trigger that refuses a delete and one by
 * removing an artist row. The last one calls SelectionStore without a window.
 */
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandsFixture.h"
#include "support/MainWindowControls.h"
#include "mainwindow/SelectionCommands.h"
#include "store/SelectionStore.h"

using namespace fixture;

// The store is new for each test, but m_music lasts as long as the test object. Files of earlier
// tests stay on disk and are overwritten when an artist name comes up again.
class CommandsSelectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_music;

    // A file on disk and its row; the artist decides the list's order.
    qint64 addReal(const QString& artist, const QString& title = QStringLiteral("Song"))
    {
        File f{artist, title};
        // The file is named after the artist alone, so two files in one test need different
        // artists, or their rows would share a path.
        f.path = m_music.filePath(artist + QStringLiteral(".mp3"));
        QFile disk(f.path);
        if (!disk.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(f.path));
        disk.write("ID3");
        return addFile(f);
    }

    QString pathOf(qint64 fileId)
    {
        return Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {fileId}).value(0, 0).toString();
    }

private Q_SLOTS:
    void init() { freshStore(QStringLiteral("commands")); }
    void cleanup() { closeDb(); }

    void deleteTakesEntriesInSeveralCategoriesAndKeepsPositionsDense()
    {
        const qint64 a = addReal(QStringLiteral("Alpha")), b = addReal(QStringLiteral("Beta")),
                     c = addReal(QStringLiteral("Gamma")), d = addReal(QStringLiteral("Delta")),
                     e = addReal(QStringLiteral("Epsilon")), f = addReal(QStringLiteral("Phi"));
        // Alpha twice in Rock, Beta in Rock and Jazz; Calm has none of the deleted files.
        addCategory(QStringLiteral("Rock"), {a, b, c, a, d});
        addCategory(QStringLiteral("Jazz"), {e, b, f, c});
        addCategory(QStringLiteral("Calm"), {f, e});
        const qint64 entriesBefore = scalar(QStringLiteral("Select count(*) from FileCategories"));
        const auto calmBefore = Db().query(QStringLiteral("Select * from FileCategories where ParentKey = 'calm'"));
        // Read before the delete, because afterwards there is no row left to take the paths from.
        const QString pathA = pathOf(a), pathB = pathOf(b);

        Window w;
        w.controls.fill();
        w.select({w.rowOfPath(pathA), w.rowOfPath(pathB)});
        SelectionCommands(w.host()).mnuKontextDelete_Click();

        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 4);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where File_id in (?, ?)"), {a, b}), 0);
        QCOMPARE(orphanEntries(), 0);
        QCOMPARE(categoriesWithGaps(), 0);
        // There were 5 + 4 + 2 = 11 entries. Alpha had two in Rock, Beta one each in Rock and
        // Jazz, so 7 remain.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories")), entriesBefore - 4);
        using E = std::vector<std::pair<qint64, qint64>>;
        // Gamma moves from position 3 to 1 and Delta from 5 to 2; the order among the kept files
        // does not change.
        QCOMPARE(entriesOf(QStringLiteral("Rock")), (E{{c, 1}, {d, 2}}));
        QCOMPARE(entriesOf(QStringLiteral("Jazz")), (E{{e, 1}, {f, 2}, {c, 3}}));
        const auto calmAfter = Db().query(QStringLiteral("Select * from FileCategories where ParentKey = 'calm'"));
        // Compares whole rows, so a Calm entry that was deleted and written anew with another id
        // would show up too.
        QVERIFY(calmAfter.rows() == calmBefore.rows());
        // Nothing leaves the disk; the lookup rows stay.
        QVERIFY(QFile::exists(pathA));
        QVERIFY(QFile::exists(pathB));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Interpret where Interpret = 'Alpha'")), 1);
        // Tree and list show the tables now.
        QCOMPARE(w.treeLoads, 1);
        const QTreeWidgetItem* rock = testsupport::expandInView(w.tree, QStringLiteral("CAT_Rock"));
        const QTreeWidgetItem* jazz = testsupport::expandInView(w.tree, QStringLiteral("CAT_Jazz"));
        QVERIFY(rock && jazz);
        QCOMPARE(rock->childCount(), 2);
        QCOMPARE(jazz->childCount(), 3);
        // Four files and the header row.
        QCOMPARE(w.controls.grid.Rows(), 5);
        // Row 0 is the header, so 0 stands for a path that is not in the list.
        QCOMPARE(w.rowOfPath(pathA), 0);
    }

    // Rows are counted from 1, below the header. The four cases fit min(last selected - number
    // selected + 1, files left): for rows 4 and 5 of 5 that is min(4, 3) = 3, and for row 2 of 5
    // it is min(2, 4) = 2.
    void selectionAfterDelete_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("expectedRow");
        // The current row is the last one selected.
        QTest::newRow("middle row: the next file takes its place") << 5 << QList<int>{2} << 2;
        QTest::newRow("last row: the new last row") << 4 << QList<int>{4} << 3;
        QTest::newRow("two rows at the end: the new last row") << 5 << QList<int>{4, 5} << 3;
        QTest::newRow("first row") << 3 << QList<int>{1} << 1;
    }

    void selectionAfterDelete()
    {
        QFETCH(int, files);
        QFETCH(QList<int>, selected);
        QFETCH(int, expectedRow);
        // The numbers stay below 10, so sorting by artist text gives the same order as the
        // numbers.
        for (int i = 0; i < files; ++i)
            addReal(QStringLiteral("Artist %1").arg(i + 1));
        Window w;
        w.controls.fill();
        w.select(std::vector<int>(selected.begin(), selected.end()));
        // Taken before the delete moves the rows. When the last row is selected, this asks for a
        // row past the end; the path is then expected to be empty and the final check is left out.
        const QString following = w.controls.grid.rowPath(selected.back() + 1);

        SelectionCommands(w.host()).mnuKontextDelete_Click();

        QCOMPARE(w.controls.grid.Rows(), files - int(selected.size()) + 1);
        QCOMPARE(w.controls.grid.Row(), expectedRow);
        // Exactly one row is selected, the current one, and no old selection remains.
        QCOMPARE(w.selected().rows(), std::vector<int>{expectedRow});
        if (!following.isEmpty())
            QCOMPARE(w.controls.grid.rowPath(expectedRow), following);
    }

    void deletingEveryRowLeavesAnEmptyList()
    {
        addReal(QStringLiteral("Only"));
        Window w;
        w.controls.fill();
        w.select({1});
        SelectionCommands(w.host()).mnuKontextDelete_Click();
        // Only the header is left, so there is nothing that could be selected.
        QCOMPARE(w.controls.grid.Rows(), 1);
        QCOMPARE(w.selected().count(), 0);
    }

    void aFailedDeleteChangesNothing()
    {
        const qint64 a = addReal(QStringLiteral("Alpha")), b = addReal(QStringLiteral("Beta"));
        addCategory(QStringLiteral("Rock"), {a, b});
        // The store refuses to lose Beta's row, after Alpha's entries have gone.
        Db().execute(QStringLiteral("CREATE TRIGGER keep_beta BEFORE DELETE ON Files WHEN old.File_id = %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'kept'); END")
                         .arg(b));
        Window w;
        w.controls.fill();
        w.select({w.rowOfPath(pathOf(a)), w.rowOfPath(pathOf(b))});
        // Stands ready before the command, so that the error message is recorded for the checks
        // below.
        testsupport::DialogScript dialogs;

        SelectionCommands(w.host()).mnuKontextDelete_Click();

        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, QStringLiteral("Error Nr. 3000"));
        QVERIFY(dialogs->last(QStringLiteral("message"))->message.text.contains(QStringLiteral("kept")));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 2);
        using E = std::vector<std::pair<qint64, qint64>>;
        // Alpha is back at position 1 although its entries had already been deleted, so the delete
        // either happens for the whole selection or not at all.
        QCOMPARE(entriesOf(QStringLiteral("Rock")), (E{{a, 1}, {b, 2}}));
        // The override cursor must be taken back on the failing path as well.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void swapAddsTheMissingNamesOnceAndFindsThemOnTheWayBack()
    {
        const qint64 id = addReal(QStringLiteral("Queen"), QStringLiteral("Innuendo"));
        // The old ids are kept to show later that the second swap returns to the same rows and not
        // to new ones with equal text.
        const qint64 oldInter = scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {id});
        const qint64 oldTitle = scalar(QStringLiteral("Select Title_id from Files where File_id = ?"), {id});
        const qint64 artists = scalar(QStringLiteral("Select count(*) from Interpret"));
        const qint64 titles = scalar(QStringLiteral("Select count(*) from Titel"));
        Window w;
        w.controls.fill();
        w.select({1});

        SelectionCommands(w.host()).ExchangeInterpretTitle();

        // "Innuendo" is new as an artist and "Queen" as a title, so each table grows by one. The
        // old rows stay, which lets the way back find them.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Interpret")), artists + 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Titel")), titles + 1);
        // Reads the names through the joins, so it checks both the new ids in Files and the folded
        // keys written with the new names.
        const auto swapped = Db().query(QStringLiteral("Select I.Interpret, I.InterpretKey, T.Name, T.NameKey from Files F, "
                                                       "Interpret I, Titel T where F.Inter_id = I.Inter_id and "
                                                       "F.Title_id = T.Title_id and F.File_id = ?"),
                                        {id});
        QCOMPARE(swapped.value(0, 0).toString(), QStringLiteral("Innuendo"));
        QCOMPARE(swapped.value(0, 1).toString(), QStringLiteral("innuendo"));
        QCOMPARE(swapped.value(0, 2).toString(), QStringLiteral("Queen"));
        QCOMPARE(swapped.value(0, 3).toString(), QStringLiteral("queen"));
        QCOMPARE(w.fills, 1);
        QCOMPARE(w.controls.grid.TextMatrix(1, 0), QStringLiteral("Innuendo"));
        QCOMPARE(w.controls.grid.TextMatrix(1, 1), QStringLiteral("Queen"));

        // The list was filled again by the first swap, so the row is selected anew.
        w.select({1});
        // Goes through the menu handler this time, where the first swap called
        // ExchangeInterpretTitle itself. Both names are stored by now, so the counts must not grow
        // again.
        SelectionCommands(w.host()).mnuKontextExchange_Click();

        QCOMPARE(scalar(QStringLiteral("Select count(*) from Interpret")), artists + 1);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Titel")), titles + 1);
        QCOMPARE(scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {id}), oldInter);
        QCOMPARE(scalar(QStringLiteral("Select Title_id from Files where File_id = ?"), {id}), oldTitle);
    }

    void swapFindsNamesWhateverTheirCase()
    {
        // The artist "Björk" must be found for the title "BJÖRK". The match has to fold Ö as well
        // as the plain ASCII letters, otherwise a second artist row would appear.
        const qint64 other = addReal(QStringLiteral("Björk"), QStringLiteral("Hyperballad"));
        const qint64 id = addReal(QStringLiteral("Army of Me"), QStringLiteral("BJÖRK"));
        const qint64 artists = scalar(QStringLiteral("Select count(*) from Interpret"));
        Window w;
        w.controls.fill();
        w.select({w.rowOfPath(pathOf(id))});

        SelectionCommands(w.host()).ExchangeInterpretTitle();

        QCOMPARE(scalar(QStringLiteral("Select count(*) from Interpret")), artists);
        // Both files now point at the same artist row.
        QCOMPARE(scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {id}),
                 scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {other}));
    }

    void swapLeavesAFileWithoutItsArtistRowAlone()
    {
        const qint64 a = addReal(QStringLiteral("Alpha"), QStringLiteral("One"));
        const qint64 b = addReal(QStringLiteral("Beta"), QStringLiteral("Two"));
        Window w;
        w.controls.fill();
        // Looked up while the artist row still exists; the selection is made from the list as it
        // was filled.
        const int rowB = w.rowOfPath(pathOf(b));
        w.select({w.rowOfPath(pathOf(a)), rowB});
        // Beta's artist row vanished behind the list's back.
        Db().execute(QStringLiteral("Delete from Interpret where Interpret = 'Beta'"));
        // Files keeps the id of the deleted artist, so Beta's row now refers to nothing. Both ids
        // are read here to show that the swap leaves them alone.
        const qint64 betaTitle = scalar(QStringLiteral("Select Title_id from Files where File_id = ?"), {b});
        const qint64 betaInter = scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {b});

        SelectionCommands(w.host()).ExchangeInterpretTitle();

        QCOMPARE(scalar(QStringLiteral("Select Title_id from Files where File_id = ?"), {b}), betaTitle);
        QCOMPARE(scalar(QStringLiteral("Select Inter_id from Files where File_id = ?"), {b}), betaInter);
        // Alpha was selected together with Beta and is still swapped: one file that cannot be
        // swapped does not hold up the others.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files F, Interpret I where F.Inter_id = I.Inter_id "
                                       "and F.File_id = ? and I.Interpret = 'One'"),
                        {a}),
                 1);
    }

    void swapOfAPathNoLongerStoredChangesNothing()
    {
        SelectionStore store(Db());
        // The swap reports false for an unknown path. The store starts empty, so a count of 0 also
        // shows that no artist was added before the path turned out to be missing.
        QVERIFY(!store.swapInterpretTitle(QStringLiteral("/nowhere.mp3")));
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Interpret")), 0);
    }
};

VELLOMAR_TEST_MAIN(CommandsSelectionTest)
#include "commands_selection.moc"
