/*
 * Fills Files, Categories and FileCategories by SQL, lets a CategoryTree load them and checks the
 * nodes it shows. LoadTree builds a root with the key Parent and below it one CAT_ node per
 * category, labelled with the summed playing time; entry nodes, keyed by entry id and position,
 * are made when their category is opened or one of them is looked up. The keys of open categories
 * are kept in G().ExpandedNodes, outside the widget, so they survive a reload and even a new tree.
 * Rows have to be written before LoadTree, since the tests see table changes only after the next
 * load. Some tests need a window on screen, because they click, press keys or measure the layout.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include "categories/CategoryTree.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "categories/TreeEntries.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "support/MainWindowControls.h"
#include "support/TestSupport.h"

namespace {
// The length is in seconds and is what the playing time of a category is summed from.
qint64 addFile(const QString& name, qint64 length)
{
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Length) values (?, ?, ?)"),
                 {name, QStringLiteral("/music/") + name, length});
    return Db().lastInsertId();
}

// Writes the folded key along with the name, as each category row needs both.
qint64 addCategory(const QString& name)
{
    Db().execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"),
                 {name, platform::foldKey(name)});
    return Db().lastInsertId();
}

// The category name is passed apart from its id, so that a test can store a Parent that does not
// match the category. Both key columns are folded from the names given.
qint64 addEntry(qint64 fileId, qint64 categoryId, const QString& category, int position, const QString& fileName)
{
    Db().execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                "Filename, FilenameKey) values (?, ?, ?, ?, ?, ?, ?)"),
                 {fileId, categoryId, position, category, platform::foldKey(category), fileName,
                  platform::foldKey(fileName)});
    return Db().lastInsertId();
}

// Sees only nodes that exist already: a category not opened since the load gives an empty list,
// however many entries it has in the table.
QStringList childKeys(const QTreeWidgetItem* item)
{
    QStringList keys;
    for (int i = 0; i < item->childCount(); ++i)
        keys << CategoryTree::keyOf(item->child(i));
    return keys;
}
} // namespace

class CategoryTreeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CategoryTree> tree;

    // A category opened with a click on its expand sign, as a user opens it.
    QTreeWidgetItem* opened(const QString& key)
    {
        // The click needs a window on screen, which is shown on first use. Failure is reported as
        // null because QVERIFY can return only from void functions; callers check the result
        // themselves.
        if (!tree->isVisible()) {
            tree->resize(300, 400);
            tree->show();
            if (!QTest::qWaitForWindowExposed(tree.get()))
                return nullptr;
        }
        return testsupport::expandInView(*tree, key);
    }

    // Whether the view draws an expand sign at a category (the root's child `key`).
    bool showsExpandSign(const QString& key) const
    {
        // Asks the model and not the item, since a closed category has a sign to show before it
        // has child items. The root is row 0 of the model, and the category's row below it is its
        // index among the root's children. The key must name a category that is loaded.
        const QTreeWidgetItem* root = tree->node(QStringLiteral("Parent"));
        const QModelIndex rootIndex = tree->model()->index(0, 0);
        return tree->model()->hasChildren(tree->model()->index(root->indexOfChild(tree->node(key)), 0, rootIndex));
    }

private Q_SLOTS:
    void init()
    {
        resetGlobals();
        // Fixes the language before a load, as the root's text depends on it.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/tree.mdb"));
        tree = std::make_unique<CategoryTree>();
    }

    void cleanup()
    {
        // The tree goes before the database it reads from.
        tree.reset();
        closeDb();
    }

    void emptyDatabaseGivesTheRootAlone()
    {
        // Making the tree does not load it; the flag is set by LoadTree.
        QVERIFY(!G().TreeLoaded);
        tree->LoadTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->node(QStringLiteral("Parent"));
        QVERIFY(root);
        QCOMPARE(root->text(0), QStringLiteral("Bibliothek"));
        QVERIFY(root->font(0).bold());
        // The root opens by itself, without an entry in ExpandedNodes.
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), 0);
        QVERIFY(G().TreeLoaded);
    }

    void playingTime_data()
    {
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::addColumn<QString>("text");
        // No entries means no time at all, unlike the last row, where one entry of length 0 still
        // gives (00:00). What counts is whether there are entries, not their sum.
        QTest::newRow("no entries") << QList<qint64>{} << QStringLiteral("Rock");
        QTest::newRow("59 s") << QList<qint64>{59} << QStringLiteral("Rock (00:59)");
        // 3000 + 725 = 3725 s, which is 62 whole minutes (3720 s) and 5 s. Minutes are not carried
        // over into hours, so the next row reads 6000:00.
        QTest::newRow("3725 s") << QList<qint64>{3000, 725} << QStringLiteral("Rock (62:05)");
        QTest::newRow("360000 s") << QList<qint64>{360000} << QStringLiteral("Rock (6000:00)");
        QTest::newRow("zero length") << QList<qint64>{0} << QStringLiteral("Rock (00:00)");
    }

    void playingTime()
    {
        QFETCH(QList<qint64>, lengths);
        QFETCH(QString, text);
        const qint64 cat = addCategory(QStringLiteral("Rock"));
        int pos = 1;
        for (qint64 len : lengths) {
            // Position and file name both come from the running number, starting at 1.
            const QString name = QStringLiteral("song%1.mp3").arg(pos);
            addEntry(addFile(name, len), cat, QStringLiteral("Rock"), pos, name);
            ++pos;
        }
        tree->LoadTree();
        QTreeWidgetItem* c = tree->node(QStringLiteral("CAT_Rock"));
        QVERIFY(c);
        QCOMPARE(c->text(0), text);
        QVERIFY(c->font(0).bold());
        QCOMPARE(c->foreground(0).color(), QColor(0, 0, 192));
        QCOMPARE(CategoryTree::keyOf(c->parent()), QStringLiteral("Parent"));
    }

    void entriesInPositionOrderWithKeysAndNames()
    {
        const qint64 cat = addCategory(QStringLiteral("Jazz"));
        const qint64 a = addFile(QStringLiteral("a.mp3"), 10);
        const qint64 b = addFile(QStringLiteral("b.ogg"), 20);
        // Inserted out of order; the same file twice counts twice.
        const qint64 e3 = addEntry(a, cat, QStringLiteral("Jazz"), 3, QStringLiteral("a.mp3"));
        // The ids rise in the order e3, e1, e2, while the positions ask for e1, e2, e3, so a tree
        // sorted by id would fail.
        const qint64 e1 = addEntry(b, cat, QStringLiteral("Jazz"), 1, QStringLiteral("b.ogg"));
        const qint64 e2 = addEntry(a, cat, QStringLiteral("Jazz"), 2, QStringLiteral("a.mp3"));
        tree->LoadTree();
        QTreeWidgetItem* c = opened(QStringLiteral("CAT_Jazz"));
        QVERIFY(c);
        // Keys are built from the entry's id, not the file's. The two entries of a.mp3 therefore
        // get different keys.
        QCOMPARE(childKeys(c), (QStringList{QStringLiteral("file%1pos1").arg(e1), QStringLiteral("file%1pos2").arg(e2),
                                            QStringLiteral("file%1pos3").arg(e3)}));
        QCOMPARE(c->child(0)->text(0), QStringLiteral("b.ogg"));
        QCOMPARE(c->child(1)->text(0), QStringLiteral("a.mp3"));
        QVERIFY(!c->child(0)->font(0).bold());
        // 20 + 10 + 10 s: the file listed twice is added twice.
        QCOMPARE(c->text(0), QStringLiteral("Jazz (00:40)"));
    }

    void categoriesSortedIgnoringCase()
    {
        addCategory(QStringLiteral("beta"));
        addCategory(QStringLiteral("Äpfel"));
        addCategory(QStringLiteral("Alpha"));
        tree->LoadTree();
        // Ä sorts beside A, and case plays no part. By plain character codes the order would be
        // Alpha, beta, Äpfel, as Ä comes after all the ASCII letters.
        QCOMPARE(childKeys(tree->node(QStringLiteral("Parent"))),
                 (QStringList{QStringLiteral("CAT_Alpha"), QStringLiteral("CAT_Äpfel"), QStringLiteral("CAT_beta")}));
    }

    void entryWithoutFileRowIsLeftOut()
    {
        const qint64 cat = addCategory(QStringLiteral("Pop"));
        const qint64 kept = addFile(QStringLiteral("kept.mp3"), 100);
        const qint64 gone = addFile(QStringLiteral("gone.mp3"), 200);
        addEntry(kept, cat, QStringLiteral("Pop"), 1, QStringLiteral("kept.mp3"));
        addEntry(gone, cat, QStringLiteral("Pop"), 2, QStringLiteral("gone.mp3"));
        // Takes away the file row after the entry was made, leaving an entry that points to no
        // file.
        Db().execute(QStringLiteral("Delete from Files where File_id = ?"), {gone});
        tree->LoadTree();
        QTreeWidgetItem* c = opened(QStringLiteral("CAT_Pop"));
        QVERIFY(c);
        QCOMPARE(c->childCount(), 1);
        // Only the 100 s of the remaining file count; with the other 200 s it would read 05:00.
        QCOMPARE(c->text(0), QStringLiteral("Pop (01:40)"));
    }

    void staleParentStillCountsForItsCategory()
    {
        // An entry row whose Parent copy was not renamed with its category.
        const qint64 cat = addCategory(QStringLiteral("New name"));
        // The entry belongs to its category by Category_id. The old name in Parent neither hides
        // it nor takes its 61 s out of the sum.
        addEntry(addFile(QStringLiteral("x.mp3"), 61), cat, QStringLiteral("Old name"), 1, QStringLiteral("x.mp3"));
        tree->LoadTree();
        QCOMPARE(tree->node(QStringLiteral("CAT_New name"))->text(0), QStringLiteral("New name (01:01)"));
        QVERIFY(opened(QStringLiteral("CAT_New name")));
        QCOMPARE(tree->node(QStringLiteral("CAT_New name"))->childCount(), 1);
    }

    void expandedNodesAreReopenedAndStaleKeysSkipped()
    {
        const qint64 cat = addCategory(QStringLiteral("Rock"));
        addCategory(QStringLiteral("Soul"));
        addEntry(addFile(QStringLiteral("r.mp3"), 1), cat, QStringLiteral("Rock"), 1, QStringLiteral("r.mp3"));
        tree->LoadTree();
        // A load on its own records nothing, not even the root it opened.
        QVERIFY(G().ExpandedNodes.isEmpty());
        tree->node(QStringLiteral("CAT_Rock"))->setExpanded(true); // the user's expand
        QCOMPARE(G().ExpandedNodes, QStringList{QStringLiteral("CAT_Rock")});
        tree->node(QStringLiteral("CAT_Rock"))->setExpanded(true); // never stored twice
        QCOMPARE(G().ExpandedNodes.size(), 1);
        // A key whose category does not exist. The load must step over it and still finish, and it
        // stays in the list, as the check after the collapse shows.
        G().ExpandedNodes << QStringLiteral("CAT_Deleted long ago");

        tree->LoadTree();
        QVERIFY(tree->node(QStringLiteral("CAT_Rock"))->isExpanded());
        // Reopening a category during the load makes its entries too, without a click.
        QCOMPARE(tree->node(QStringLiteral("CAT_Rock"))->childCount(), 1);
        QVERIFY(!tree->node(QStringLiteral("CAT_Soul"))->isExpanded());
        QVERIFY(G().TreeLoaded);

        // A new tree (the window made anew) opens the same nodes with their entries in view.
        tree = std::make_unique<CategoryTree>();
        // The new widget starts with nothing open; what it opens comes from ExpandedNodes alone.
        // It is shown before the load so that the entry can be checked for a place in the view.
        tree->resize(300, 400);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        tree->LoadTree();
        QTreeWidgetItem* rock = tree->node(QStringLiteral("CAT_Rock"));
        QVERIFY(rock->isExpanded());
        QCOMPARE(childKeys(rock), QStringList{tree->keyOf(rock->child(0))});
        QCOMPARE(rock->child(0)->text(0), QStringLiteral("r.mp3"));
        // An item has a valid rectangle only if the view has laid it out, that is, if its parents
        // are open.
        QVERIFY(tree->visualItemRect(rock->child(0)).isValid());

        // Closing takes out this key and no other, so the next load leaves the category closed.
        tree->node(QStringLiteral("CAT_Rock"))->setExpanded(false);
        QCOMPARE(G().ExpandedNodes, QStringList{QStringLiteral("CAT_Deleted long ago")});
        tree->LoadTree();
        QVERIFY(!tree->node(QStringLiteral("CAT_Rock"))->isExpanded());
    }

    void rebuildReflectsTheCurrentTables()
    {
        const qint64 cat = addCategory(QStringLiteral("Rock"));
        addEntry(addFile(QStringLiteral("r.mp3"), 1), cat, QStringLiteral("Rock"), 1, QStringLiteral("r.mp3"));
        tree->LoadTree();
        QVERIFY(opened(QStringLiteral("CAT_Rock")));
        // The root, the category and its one entry, which counts because the category was opened.
        QCOMPARE(tree->nodeCount(), 3);
        Db().execute(QStringLiteral("Delete from FileCategories"));
        Db().execute(QStringLiteral("Delete from Categories"));
        tree->LoadTree();
        QCOMPARE(tree->nodeCount(), 1);
        // Nodes are looked up by key again after a load, as item pointers from before it may no
        // longer be valid.
        QVERIFY(!tree->node(QStringLiteral("CAT_Rock")));
    }

    void nodeSourceServesTheFileLookup()
    {
        const qint64 cat = addCategory(QStringLiteral("Rock"));
        const qint64 file = addFile(QStringLiteral("r.mp3"), 1);
        const qint64 entry = addEntry(file, cat, QStringLiteral("Rock"), 1, QStringLiteral("r.mp3"));
        tree->LoadTree();
        const QString key = QStringLiteral("file%1pos1").arg(entry);
        const auto info = tree->nodeByKey(key);
        QVERIFY(info);
        QCOMPARE(info->parentKey, QStringLiteral("CAT_Rock"));
        QCOMPARE(info->text, QStringLiteral("r.mp3"));
        // With a key, the lookup goes by that key and leaves the selection alone: nothing is
        // selected afterwards.
        QCOMPARE(FindFileIdOfTreeEntry(tree.get(), key), QString::number(file));
        QVERIFY(!tree->selectedNode());
        tree->setCurrentItem(tree->node(key));
        // With an empty key the selected node decides, so the entry is made current first.
        QCOMPARE(FindFileIdOfTreeEntry(tree.get(), QString()), QString::number(file));
        // A key that matches no entry is reported by an exception, not by an empty id.
        QVERIFY_THROWS_EXCEPTION(AppError, FindFileIdOfTreeEntry(tree.get(), QStringLiteral("file999pos1")));
    }

    // A closed category shows its expand sign and playing time; its entries appear when it
    // is opened by a click on the sign or by the keys, in position order.
    void closedCategoriesOpenWithTheirEntries()
    {
        const qint64 rock = addCategory(QStringLiteral("Rock"));
        const qint64 soul = addCategory(QStringLiteral("Soul"));
        addCategory(QStringLiteral("Leer"));
        QList<qint64> rockEntries;
        // Inserts the positions out of order, so rockEntries[0] is at position 3, [1] at 1 and [2]
        // at 2; the expected keys below pick them in that order.
        for (int pos : {3, 1, 2}) {
            const QString name = QStringLiteral("r%1.mp3").arg(pos);
            rockEntries << addEntry(addFile(name, 30), rock, QStringLiteral("Rock"), pos, name);
        }
        const qint64 soulEntry = addEntry(addFile(QStringLiteral("s.ogg"), 5), soul, QStringLiteral("Soul"), 1,
                                          QStringLiteral("s.ogg"));
        tree->LoadTree();
        // Three entries of 30 s. The sum is there while the category is still closed, so it cannot
        // depend on the entry nodes.
        QCOMPARE(tree->node(QStringLiteral("CAT_Rock"))->text(0), QStringLiteral("Rock (01:30)"));
        QCOMPARE(tree->node(QStringLiteral("CAT_Leer"))->text(0), QStringLiteral("Leer"));
        QVERIFY(showsExpandSign(QStringLiteral("CAT_Rock")));
        QVERIFY(showsExpandSign(QStringLiteral("CAT_Soul")));
        // An empty category must not offer a sign that opens nothing.
        QVERIFY(!showsExpandSign(QStringLiteral("CAT_Leer")));

        QTreeWidgetItem* r = opened(QStringLiteral("CAT_Rock"));
        QVERIFY(r);
        QCOMPARE(childKeys(r), (QStringList{QStringLiteral("file%1pos1").arg(rockEntries[1]),
                                            QStringLiteral("file%1pos2").arg(rockEntries[2]),
                                            QStringLiteral("file%1pos3").arg(rockEntries[0])}));
        QCOMPARE(r->child(0)->text(0), QStringLiteral("r1.mp3"));
        QVERIFY(tree->visualItemRect(r->child(2)).isValid());
        QCOMPARE(G().ExpandedNodes, QStringList{QStringLiteral("CAT_Rock")});

        // The keys on the focused tree: Right opens, Left closes.
        tree->setCurrentItem(tree->node(QStringLiteral("CAT_Soul")));
        tree->setFocus();
        QTest::keyClick(tree.get(), Qt::Key_Right);
        QTreeWidgetItem* s = tree->node(QStringLiteral("CAT_Soul"));
        QVERIFY(s->isExpanded());
        QCOMPARE(childKeys(s), QStringList{QStringLiteral("file%1pos1").arg(soulEntry)});
        QCOMPARE(s->child(0)->text(0), QStringLiteral("s.ogg"));
        // The category is still the current item after Right, so Left closes it and takes its key
        // out again, leaving the one opened by the click.
        QTest::keyClick(tree.get(), Qt::Key_Left);
        QVERIFY(!s->isExpanded());
        QCOMPARE(G().ExpandedNodes, QStringList{QStringLiteral("CAT_Rock")});
    }

    // An entry of a category not opened since the rebuild is found by its key (a selection
    // after a drop, the lookup of its file): its category's entries are made, the category
    // stays closed.
    void entriesOfAClosedCategoryAreFoundByKey()
    {
        const qint64 cat = addCategory(QStringLiteral("Rock"));
        const qint64 first = addEntry(addFile(QStringLiteral("a.mp3"), 1), cat, QStringLiteral("Rock"), 1,
                                      QStringLiteral("a.mp3"));
        const qint64 file = addFile(QStringLiteral("b.mp3"), 1);
        const qint64 second = addEntry(file, cat, QStringLiteral("Rock"), 2, QStringLiteral("b.mp3"));
        tree->LoadTree();
        // Just the root and the category: the two entries have no nodes yet.
        QCOMPARE(tree->nodeCount(), 2);
        // The lookup itself causes the entries to be made; nothing was opened before.
        QCOMPARE(FindFileIdOfTreeEntry(tree.get(), QStringLiteral("file%1pos2").arg(second)), QString::number(file));
        QTreeWidgetItem* entry = tree->node(QStringLiteral("file%1pos2").arg(second));
        QVERIFY(entry);
        QCOMPARE(entry->text(0), QStringLiteral("b.mp3"));
        QTreeWidgetItem* rock = tree->node(QStringLiteral("CAT_Rock"));
        QCOMPARE(entry->parent(), rock);
        // All entries of the category are made at once and in order, not only the one asked for. A
        // lone node would leave the category half filled when it is opened later.
        QCOMPARE(childKeys(rock), (QStringList{QStringLiteral("file%1pos1").arg(first), QStringLiteral("file%1pos2").arg(second)}));
        QVERIFY(!rock->isExpanded());
        QVERIFY(G().ExpandedNodes.isEmpty());
        // Keys that name no entry, or another position, find nothing.
        QVERIFY(!tree->node(QStringLiteral("file%1pos7").arg(second)));
        QVERIFY(!tree->node(QStringLiteral("file99999pos1")));
        // Opening it later shows the entries once.
        QVERIFY(opened(QStringLiteral("CAT_Rock")));
        // The nodes made by the lookup are used again; making them a second time would give four.
        QCOMPARE(rock->childCount(), 2);
    }

    void rootFollowsTheLanguage()
    {
        // The setting is changed after the tree was made, so the root's text must be read at load
        // time.
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        tree->LoadTree();
        QCOMPARE(tree->node(QStringLiteral("Parent"))->text(0), QStringLiteral("Library"));
    }

    // Long names are not cut: the tree scrolls sideways to the end of the widest name shown,
    // and the node under the pointer shows its whole text as a tooltip.
    void longNamesScrollSidewaysAndShowWhole()
    {
        const QString longName = QStringLiteral("Größte Hits ") + QString(60, QLatin1Char('x')) + QStringLiteral(" 1000");
        const qint64 c = addCategory(longName);
        addEntry(addFile(QStringLiteral("a.mp3"), 60), c, longName, 1, QStringLiteral("Ein Lied mit einem sehr, sehr langen Namen.mp3"));
        tree->resize(160, 200);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        tree->LoadTree();
        QTreeWidgetItem* node = tree->node(QStringLiteral("CAT_") + longName);
        QVERIFY(node);
        const QString text = node->text(0);
        // The column has to be at least as wide as the text, as otherwise there would be nothing
        // to scroll to.
        QVERIFY(tree->columnWidth(0) >= tree->fontMetrics().horizontalAdvance(text));
        // The view updates its scroll bar range when it lays out its items, which may happen later
        // in the event loop, so this check is repeated until it holds.
        QTRY_VERIFY(tree->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(tree->textElideMode(), Qt::ElideNone);

        // A view wider than every name: the column fills it and nothing scrolls.
        node->setExpanded(true);
        // Taken with the category open, so the names of the entries count towards the width as
        // well.
        const int expandedWidth = tree->columnWidth(0);
        tree->resize(4000, 200);
        // The column takes the larger of the widest name and the viewport. At 4000 pixels the
        // viewport is expected to win, which leaves no range to scroll.
        QCOMPARE(tree->columnWidth(0), std::max(expandedWidth, tree->viewport()->width()));
        QTRY_COMPARE(tree->horizontalScrollBar()->maximum(), 0);
        // Back to a narrow view, in which the name is again too long to be seen whole when the
        // tooltip is asked for.
        tree->resize(160, 200);

        tree->horizontalScrollBar()->setValue(0);
        const QRect rect = tree->visualItemRect(node);
        // The event carries the point twice, in viewport and in screen coordinates. It goes to the
        // viewport, since that is the widget that gets the mouse events of a scroll area.
        QHelpEvent help(QEvent::ToolTip, rect.center(), tree->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), text);
        // Hides the tooltip so that its text does not stay behind for a later test.
        QToolTip::hideText();
    }

    void playingTimeSuffixFormat_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("suffix");
        // The function gives a suffix for 0 as well; leaving it out for a category without entries
        // is up to the tree.
        QTest::newRow("0") << qint64(0) << QStringLiteral(" (00:00)");
        QTest::newRow("59") << qint64(59) << QStringLiteral(" (00:59)");
        QTest::newRow("60") << qint64(60) << QStringLiteral(" (01:00)");
        QTest::newRow("3725") << qint64(3725) << QStringLiteral(" (62:05)");
        // 120000001 s are 2000000 minutes and 1 s. The minutes take as many digits as they need
        // and must not be held in 16 bits.
        QTest::newRow("beyond 32767 min") << qint64(2000000 * 60 + 1) << QStringLiteral(" (2000000:01)");
    }

    void playingTimeSuffixFormat()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, suffix);
        // Tests the formatting alone, with no tree or rows involved.
        QCOMPARE(playingTimeSuffix(seconds), suffix);
    }
};

VELLOMAR_TEST_MAIN(CategoryTreeTest)
#include "tst_categorytree.moc"
