// The category tree as a drop target: files from the file manager, playlists, entries of the
// tree and rows of the file list, dropped through the application's drag events.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <sys/stat.h>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeDragData.h"
#include "categories/TreeDrop.h"
#include "core/Registry.h"
#include "core/TagObject.h"
#include "ui/FileListDragData.h"
#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "scanner/ScanFixture.h"
#include "support/DragDrop.h"
#include "support/MainWindowControls.h"
#include "support/MainWindowFixture.h"

using testsupport::control;
using testsupport::gridOf;
using testsupport::statusBarOf;
using testsupport::treeOf;

using namespace fixture;

namespace {

using testsupport::scalar;

// A file's short name: "A" for "A - Song.mp3", "Neu" for "Neu.mp3".
QString shortName(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1String(" - "));
    return dash >= 0 ? name.left(dash) : name.left(name.lastIndexOf(QLatin1Char('.')));
}

// Every category with its entries in position order ("Jazz: F A | Leer: | Rock: A B"), each
// entry by its file's short name; "GAP" where the positions are not 1..n, "PARENT" where an
// entry's Parent is not its category's name.
QString library()
{
    QStringList out;
    for (const auto& cat : Db().query(QStringLiteral("Select Category_id, Category from Categories order by CategoryKey, Category"))) {
        QStringList entries;
        qint64 expected = 1;
        for (const auto& e : Db().query(QStringLiteral("Select FileCategories.[Position], Files.Name, "
                                                       "FileCategories.Parent, FileCategories.Filename "
                                                       "from FileCategories join Files using (File_id) "
                                                       "where Category_id = ? order by [Position]"),
                                        {cat.at(0)})) {
            if (e.at(0).toLongLong() != expected++)
                entries << QStringLiteral("GAP");
            if (e.at(2).toString() != cat.at(1).toString())
                entries << QStringLiteral("PARENT");
            if (e.at(3).toString() != e.at(1).toString())
                entries << QStringLiteral("FILENAME");
            entries << shortName(e.at(1).toString());
        }
        out << (cat.at(1).toString() + QStringLiteral(":") + (entries.isEmpty() ? QString() : QLatin1Char(' ') + entries.join(QLatin1Char(' '))));
    }
    return out.join(QStringLiteral(" | "));
}

// text/uri-list as a file manager puts it on a drag: percent-encoded file URIs, CR LF after each.
std::unique_ptr<QMimeData> fileManagerDrag(const QStringList& paths)
{
    QByteArray list;
    for (const QString& p : paths)
        list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

} // namespace

class TreeDropTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_bodiesDir;
    scanfixture::Bodies m_bodies;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> w;
    std::unique_ptr<testsupport::DialogScript> dialogs;
    qint64 rock = 0, jazz = 0, leer = 0;
    QHash<QString, qint64> file; // by short name

    CategoryTree* tree() { return treeOf(*w); }
    QString at(const QString& rel) const { return m_dir->path() + QLatin1Char('/') + rel; }
    QString entryKey(qint64 categoryId, int position)
    {
        const qint64 id = scalar(QStringLiteral("Select FileCategory_id from FileCategories where Category_id = ? "
                                                "and [Position] = ?"),
                                 {categoryId, position});
        return QStringLiteral("file%1pos%2").arg(id).arg(position);
    }
    qint64 categoryOf(const QString& name)
    {
        return name == QLatin1String("Rock") ? rock : name == QLatin1String("Jazz") ? jazz : leer;
    }
    // A target as the table names it: "root", "empty", "Rock" (a category), "Rock@3" (an entry).
    QString targetKey(const QString& target)
    {
        if (target == QLatin1String("root"))
            return QStringLiteral("Parent");
        if (target == QLatin1String("empty"))
            return QString();
        const qsizetype a = target.indexOf(QLatin1Char('@'));
        if (a < 0)
            return QStringLiteral("CAT_") + target;
        return entryKey(categoryOf(target.left(a)), target.mid(a + 1).toInt());
    }
    QPoint pointOf(const QString& key)
    {
        if (key.isEmpty()) {
            const QPoint below(5, tree()->viewport()->height() - 3);
            return tree()->keyAt(below).isEmpty() ? below : QPoint(-1, -1);
        }
        QTreeWidgetItem* item = tree()->node(key);
        if (!item)
            return QPoint(-1, -1);
        tree()->scrollToItem(item);
        return tree()->visualItemRect(item).center();
    }

    struct DragResult {
        bool entered = false;
        bool moveAccepted = false;
        bool dropAccepted = false;
        DropIndicator indicator;
    };
    // A drag entering the tree's viewport, moving to `point` and dropped there, through the application.
    DragResult dragTo(const QMimeData* data, QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        DragResult r;
        QWidget* viewport = tree()->viewport();
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        r.entered = enter.isAccepted();
        QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        r.moveAccepted = move.isAccepted();
        r.indicator = tree()->dropIndicator();
        QDropEvent drop(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
        r.dropAccepted = drop.isAccepted();
        return r;
    }
    // Selects file-list rows by Ctrl+click, in this order, and returns the grid's drag data.
    std::unique_ptr<QMimeData> fileListDrag(const QStringList& names)
    {
        FlexGrid* grid = gridOf(*w);
        bool first = true;
        for (const QString& name : names) {
            int row = 0;
            for (int r = 1; r < grid->Rows(); ++r)
                if (grid->RowData(r) == file.value(name))
                    row = r;
            if (row == 0)
                return nullptr;
            const QModelIndex index = grid->fileModel()->index(row - 1, 0);
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              grid->visualRect(index).center());
            first = false;
        }
        return std::unique_ptr<QMimeData>(control<GridInteraction>(*w, "GridEvents")->dragData());
    }
    std::unique_ptr<QMimeData> sourceData(const QString& source)
    {
        if (source == QLatin1String("files"))
            return fileManagerDrag({at(QStringLiteral("Neu.mp3")), at(QStringLiteral("notes.txt")),
                                    at(QStringLiteral("Zwei.WAV"))});
        if (source == QLatin1String("playlist"))
            return fileManagerDrag({at(QStringLiteral("Liste.m3u")), at(QStringLiteral("Neu.mp3"))});
        if (source == QLatin1String("rows"))
            return fileListDrag({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("F")});
        if (source == QLatin1String("category"))
            return std::unique_ptr<QMimeData>(TreeDragData::create(QStringLiteral("CAT_Rock")));
        // "Rock@2": the tree's own drag of that entry.
        return std::unique_ptr<QMimeData>(TreeDragData::create(targetKey(source)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bodiesDir.isValid());
        m_bodies = scanfixture::makeBodies(m_bodiesDir.path());
        QVERIFY(!m_bodies.mp3.isEmpty() && !m_bodies.wav.isEmpty());
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }

    void init()
    {
        freshStore(QStringLiteral("treedrop"));
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/dropsXXXXXX"));
        QVERIFY(m_dir->isValid());
        // Files from outside, not yet stored: an mp3, a wav whose extension is in capitals, a text.
        QVERIFY(scanfixture::mp3(m_bodies, at(QStringLiteral("Neu.mp3")), {}, {}));
        QVERIFY(scanfixture::writeAll(at(QStringLiteral("Zwei.WAV")), m_bodies.wav));
        QVERIFY(scanfixture::writeAll(at(QStringLiteral("notes.txt")), "text"));
        // A playlist: a missing file between two that exist, one named relative to the list.
        QVERIFY(scanfixture::writeAll(at(QStringLiteral("sub/Drei.mp3")), m_bodies.mp3));
        QVERIFY(scanfixture::writeAll(at(QStringLiteral("Liste.m3u")),
                                      "#EXTM3U\r\n#EXTINF:3,Neu\r\n" + QFile::encodeName(at(QStringLiteral("Neu.mp3")))
                                          + "\r\n" + QFile::encodeName(at(QStringLiteral("fehlt.mp3")))
                                          + "\r\nsub/Drei.mp3\r\n"));

        file.clear();
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            file.insert(QString::fromLatin1(name), addFile(File{QString::fromLatin1(name), QStringLiteral("Song")}));
        CategoryStore store(Db());
        rock = *store.addCategory(QStringLiteral("Rock"));
        jazz = *store.addCategory(QStringLiteral("Jazz"));
        leer = *store.addCategory(QStringLiteral("Leer"));
        store.appendEntries(rock, {file["A"], file["B"], file["C"], file["D"], file["E"]});
        store.appendEntries(jazz, {file["F"], file["A"]});

        dialogs = std::make_unique<testsupport::DialogScript>();
        G().LoadOverSearch = false;
        w = std::make_unique<testsupport::OwnedMainWindow>();
        w->showMainWindow();
        control<QTimer>(*w, "AfterLoadTimer")->stop();
        w->resize(1000, 800);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        w->LoadTree();
        for (const char* key : {"CAT_Rock", "CAT_Jazz", "CAT_Leer"})
            tree()->node(QString::fromLatin1(key))->setExpanded(true);
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        w.reset();
        dialogs.reset();
        m_dir.reset();
        closeDb();
    }

    // Each source onto each kind of target: the library afterwards, and the node selected.
    void sourcesOntoTargets_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("after"); // empty: nothing changes, nothing is dropped
        QTest::addColumn<QString>("selected"); // "Rock@2": the entry at that place afterwards

        const QString before = QStringLiteral("Jazz: F A | Leer: | Rock: A B C D E");
        // Files from the file manager: audio only, in the drop's order; stored on the way.
        QTest::newRow("files on root") << "files" << "root" << false << QString() << QString();
        QTest::newRow("files on empty area") << "files" << "empty" << false << QString() << QString();
        QTest::newRow("files on category") << "files" << "Rock" << false
                                           << "Jazz: F A | Leer: | Rock: A B C D E Neu Zwei" << QString();
        QTest::newRow("files on empty category") << "files" << "Leer" << false
                                                 << "Jazz: F A | Leer: Neu Zwei | Rock: A B C D E" << QString();
        QTest::newRow("files on entry") << "files" << "Rock@3" << false
                                        << "Jazz: F A | Leer: | Rock: A B Neu Zwei C D E" << QString();
        // A playlist becomes a category wherever it is dropped; the second dropped file does not count.
        for (const char* target : {"root", "empty", "Rock", "Rock@2"})
            QTest::newRow(qPrintable(QStringLiteral("playlist on %1").arg(QString::fromLatin1(target))))
                << "playlist" << target << false << "Jazz: F A | Leer: | Liste: Neu Drei | Rock: A B C D E"
                << QString();
        // Rows of the file list, in selection order.
        QTest::newRow("rows on root") << "rows" << "root" << false << QString() << QString();
        QTest::newRow("rows on empty area") << "rows" << "empty" << false << QString() << QString();
        QTest::newRow("rows on category") << "rows" << "Rock" << false
                                          << "Jazz: F A | Leer: | Rock: A B C D E C A F" << QString();
        QTest::newRow("rows on empty category") << "rows" << "Leer" << false
                                                << "Jazz: F A | Leer: C A F | Rock: A B C D E" << QString();
        QTest::newRow("rows on entry") << "rows" << "Rock@2" << false
                                       << "Jazz: F A | Leer: | Rock: A C A F B C D E" << "Rock@4";
        // An entry of the tree, moved (or copied with Ctrl alone).
        QTest::newRow("entry on root") << "Rock@2" << "root" << false << QString() << QString();
        QTest::newRow("entry on empty area") << "Rock@2" << "empty" << false << QString() << QString();
        QTest::newRow("entry on itself") << "Rock@2" << "Rock@2" << false << QString() << QString();
        QTest::newRow("entry on itself, Ctrl") << "Rock@2" << "Rock@2" << true << QString() << QString();
        QTest::newRow("entry to the start") << "Rock@5" << "Rock@2" << false
                                            << "Jazz: F A | Leer: | Rock: A E B C D" << "Rock@2";
        QTest::newRow("entry to the end") << "Rock@2" << "Rock@5" << false
                                          << "Jazz: F A | Leer: | Rock: A C D E B" << "Rock@5";
        QTest::newRow("entry down one") << "Rock@2" << "Rock@3" << false
                                        << "Jazz: F A | Leer: | Rock: A C B D E" << "Rock@3";
        QTest::newRow("entry up one") << "Rock@3" << "Rock@2" << false
                                      << "Jazz: F A | Leer: | Rock: A C B D E" << "Rock@2";
        QTest::newRow("entry on its own category") << "Rock@2" << "Rock" << false
                                                   << "Jazz: F A | Leer: | Rock: A C D E B" << QString();
        QTest::newRow("last entry on its own category") << "Rock@5" << "Rock" << false << before << QString();
        QTest::newRow("entry on another category") << "Rock@2" << "Jazz" << false
                                                   << "Jazz: F A B | Leer: | Rock: A C D E" << QString();
        QTest::newRow("entry on an empty category") << "Rock@2" << "Leer" << false
                                                    << "Jazz: F A | Leer: B | Rock: A C D E" << QString();
        QTest::newRow("entry on an entry of another category") << "Rock@2" << "Jazz@1" << false
                                                               << "Jazz: B F A | Leer: | Rock: A C D E" << "Jazz@1";
        // The same file shown by the target entry is no reason to refuse the move.
        QTest::newRow("entry on another showing the same file") << "Rock@1" << "Jazz@2" << false
                                                                << "Jazz: F A A | Leer: | Rock: B C D E" << "Jazz@2";
        QTest::newRow("copy towards the end") << "Rock@2" << "Rock@4" << true
                                              << "Jazz: F A | Leer: | Rock: A B C B D E" << "Rock@4";
        QTest::newRow("copy towards the start") << "Rock@4" << "Rock@2" << true
                                                << "Jazz: F A | Leer: | Rock: A D B C D E" << "Rock@2";
        QTest::newRow("copy on another category's entry") << "Rock@2" << "Jazz@2" << true
                                                          << "Jazz: F B A | Leer: | Rock: A B C D E" << "Jazz@2";
        QTest::newRow("copy on a category") << "Rock@2" << "Jazz" << true
                                            << "Jazz: F A B | Leer: | Rock: A B C D E" << QString();
        QTest::newRow("copy on an empty category") << "Rock@2" << "Leer" << true
                                                   << "Jazz: F A | Leer: B | Rock: A B C D E" << QString();
        // A whole category dragged onto the tree changes nothing.
        QTest::newRow("category on category") << "category" << "Jazz" << false << QString() << QString();
        QTest::newRow("category on entry") << "category" << "Jazz@1" << false << QString() << QString();
        QTest::newRow("category on root") << "category" << "root" << false << QString() << QString();
    }
    void sourcesOntoTargets()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, ctrl);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        const QString before = library();
        QCOMPARE(before, QStringLiteral("Jazz: F A | Leer: | Rock: A B C D E"));
        const QStringList dumpBefore = testsupport::categoryTablesDump();
        const qint64 filesBefore = scalar(QStringLiteral("Select count(*) from Files"));

        const std::unique_ptr<QMimeData> data = sourceData(source);
        QVERIFY(data);
        const QString key = targetKey(target);
        const QPoint point = pointOf(key);
        QVERIFY2(point.x() >= 0, qPrintable(target));
        // Ctrl together with Shift is a move; Ctrl alone a copy.
        const DragResult r = dragTo(data.get(), point, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QVERIFY(r.entered); // the tree takes the drag wherever it goes, so the window does not

        if (after.isEmpty()) {
            QVERIFY(!r.moveAccepted);
            QVERIFY(!r.dropAccepted);
            QCOMPARE(r.indicator.where, DropIndicator::Where::None);
            QCOMPARE(testsupport::categoryTablesDump(), dumpBefore);
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), filesBefore);
            return;
        }
        QVERIFY(r.moveAccepted);
        QVERIFY(r.dropAccepted);
        QCOMPARE(library(), after);
        if (!selected.isEmpty())
            QCOMPARE(tree()->selectedKey(), targetKey(selected));
        // The tree shows the rows as they are now.
        for (qint64 cat : {rock, jazz, leer}) {
            const QString name = *CategoryStore(Db()).categoryName(cat);
            QTreeWidgetItem* node = tree()->node(QStringLiteral("CAT_") + name);
            QVERIFY(node);
            QCOMPARE(qint64(node->childCount()), scalar(QStringLiteral("Select count(*) from FileCategories "
                                                                       "where Category_id = ?"),
                                                        {cat}));
            for (int i = 0; i < node->childCount(); ++i)
                QCOMPARE(tree()->keyOf(node->child(i)), entryKey(cat, i + 1));
        }
        if (source == QLatin1String("files")) {
            // Stored as the scanner stores files: one row each, with its own name.
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), filesBefore + 2);
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {at(QStringLiteral("Zwei.WAV"))}),
                     1);
            QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Scanning")), QStringLiteral("Übersprungen: 1"));
        }
    }

    // A drop on a closed category: it stays closed, and its entries, the dropped ones last,
    // appear when it is opened.
    void ontoAClosedCategory_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("after");
        QTest::newRow("rows on a closed category") << "rows" << "Rock" << "Jazz: F A | Leer: | Rock: A B C D E C A F";
        QTest::newRow("rows on a closed empty category") << "rows" << "Leer" << "Jazz: F A | Leer: C A F | Rock: A B C D E";
        QTest::newRow("files on a closed category") << "files" << "Rock" << "Jazz: F A | Leer: | Rock: A B C D E Neu Zwei";
        QTest::newRow("entry on a closed category") << "Jazz@1" << "Rock" << "Jazz: A | Leer: | Rock: A B C D E F";
    }
    void ontoAClosedCategory()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, after);
        const std::unique_ptr<QMimeData> data = sourceData(source);
        QVERIFY(data);
        const QString key = targetKey(target);
        // Closed by the user, and rebuilt since (as after any change): its entries are not shown.
        tree()->node(key)->setExpanded(false);
        w->LoadTree();
        QCoreApplication::processEvents();
        QVERIFY(!tree()->node(key)->isExpanded());
        const QPoint point = pointOf(key);
        QVERIFY(point.x() >= 0);
        const DragResult r = dragTo(data.get(), point, Qt::NoModifier);
        QVERIFY(r.dropAccepted);
        QCOMPARE(library(), after);
        QTreeWidgetItem* node = tree()->node(key);
        QVERIFY(!node->isExpanded());
        QVERIFY(testsupport::expandInView(*tree(), key) == node);
        const qint64 cat = target == QLatin1String("Rock") ? rock : leer;
        const qint64 count = scalar(QStringLiteral("Select count(*) from FileCategories where Category_id = ?"), {cat});
        QCOMPARE(qint64(node->childCount()), count);
        for (int i = 0; i < node->childCount(); ++i)
            QCOMPARE(tree()->keyOf(node->child(i)), entryKey(cat, i + 1));
        QVERIFY(tree()->visualItemRect(node->child(node->childCount() - 1)).isValid());
    }

    // Where the indicator says the dragged thing lands.
    void theIndicatorShowsWhereItLands()
    {
        using Where = DropIndicator::Where;
        struct Case {
            QString source, target;
            Qt::KeyboardModifiers mods;
            Where where;
        };
        const QList<Case> cases = {
            {"Rock@2", "Rock@4", Qt::NoModifier, Where::Below},       // moved down: after the target
            {"Rock@4", "Rock@2", Qt::NoModifier, Where::Above},       // moved up: before it
            {"Rock@2", "Rock@4", Qt::ControlModifier, Where::Above},  // a copy pushes the target back
            {"Rock@2", "Jazz@1", Qt::NoModifier, Where::Above},
            {"Rock@2", "Jazz", Qt::NoModifier, Where::On},
            {"files", "Rock@3", Qt::NoModifier, Where::Above},
            {"files", "Leer", Qt::NoModifier, Where::On},
            {"rows", "Rock@1", Qt::NoModifier, Where::Above},
        };
        for (const Case& c : cases) {
            const std::unique_ptr<QMimeData> data = sourceData(c.source);
            const QString key = targetKey(c.target);
            const QPoint point = pointOf(key);
            QWidget* viewport = tree()->viewport();
            QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, c.mods);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, c.mods);
            QApplication::sendEvent(viewport, &move);
            QVERIFY2(move.isAccepted(), qPrintable(c.source + " " + c.target));
            QCOMPARE(tree()->dropIndicator().where, c.where);
            QCOMPARE(tree()->dropIndicator().key, key);
            if (!qEnvironmentVariableIsEmpty("VELLOMAR_SHOTS"))
                QVERIFY(tree()->grab().save(qEnvironmentVariable("VELLOMAR_SHOTS") + QStringLiteral("/indicator-%1.png")
                                                .arg(int(c.where))));
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            QCOMPARE(tree()->dropIndicator().where, Where::None);
        }
    }

    // Names with umlauts arrive percent-encoded; the file is stored under its real name.
    void fileManagerNamesArePercentEncoded()
    {
        const QString path = at(QStringLiteral("Ärzte – Schrei nach Liebe.mp3"));
        QVERIFY(scanfixture::mp3(m_bodies, path, QStringLiteral("Schrei nach Liebe"), QStringLiteral("Die Ärzte")));
        const auto data = fileManagerDrag({path});
        QVERIFY(data->data(QStringLiteral("text/uri-list")).contains("%C3%84rzte%20%E2%80%93%20"));
        const DragResult r = dragTo(data.get(), pointOf(QStringLiteral("CAT_Leer")));
        QVERIFY(r.dropAccepted);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories join Files using (File_id) "
                                       "where Category_id = ? and Path = ? and Filename = ?"),
                        {leer, path, QStringLiteral("Ärzte – Schrei nach Liebe.mp3")}),
                 1);
        // Already stored: the second drop adds an entry and no second file row.
        const qint64 rows = scalar(QStringLiteral("Select count(*) from Files"));
        QVERIFY(dragTo(data.get(), pointOf(QStringLiteral("CAT_Leer"))).dropAccepted);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), rows);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: Ärzte – Schrei nach Liebe Ärzte – Schrei nach Liebe | "
                                           "Rock: A B C D E"));
    }

    // A folder, a FIFO and an empty name with an audio extension are skipped; the rest lands.
    void hostileFilesAreSkipped()
    {
        QVERIFY(QDir().mkpath(at(QStringLiteral("Ordner.mp3"))));
        QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
        const auto data = fileManagerDrag({at(QStringLiteral("Ordner.mp3")), at(QStringLiteral("pipe.mp3")),
                                           at(QStringLiteral("weg.mp3")), at(QStringLiteral("Neu.mp3"))});
        QVERIFY(dragTo(data.get(), pointOf(QStringLiteral("CAT_Leer"))).dropAccepted);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: Neu | Rock: A B C D E"));
        QCOMPARE(statusBarOf(*w)->panelText(QStringLiteral("Scanning")), QStringLiteral("Übersprungen: 3"));
    }

    // A drop from outside that names no file of this machine, and a drop with no data of ours.
    void dropsWithoutFilesAreIgnored()
    {
        const QStringList before = testsupport::categoryTablesDump();
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/song.mp3"))});
        QMimeData text;
        text.setText(QStringLiteral("file17pos3"));
        for (QMimeData* data : {&remote, &text}) {
            const DragResult r = dragTo(data, pointOf(entryKey(rock, 2)));
            QVERIFY(!r.dropAccepted);
        }
        QCOMPARE(testsupport::categoryTablesDump(), before);
    }

    void aPlaylistNameTakenTwice()
    {
        const QString list = at(QStringLiteral("Rock.m3u"));
        QVERIFY(scanfixture::writeAll(list, QFile::encodeName(at(QStringLiteral("Neu.mp3")))));
        for (int i = 0; i < 2; ++i)
            QVERIFY(dragTo(fileManagerDrag({list}).get(), pointOf(QStringLiteral("Parent"))).dropAccepted);
        // Letter case does not make a name free: ROCK.M3U becomes ROCK3.
        const QString upper = at(QStringLiteral("ROCK.M3U"));
        QVERIFY(QFile::copy(list, upper));
        QVERIFY(dragTo(fileManagerDrag({upper}).get(), pointOf(QString())).dropAccepted);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: | Rock: A B C D E | Rock1: Neu | Rock2: Neu | ROCK3: Neu"));
        QVERIFY(tree()->node(QStringLiteral("CAT_ROCK3")));
        // The category's id is its own row's.
        QCOMPARE(scalar(QStringLiteral("Select Category_id from FileCategories where Parent = 'ROCK3'")),
                 scalar(QStringLiteral("Select Category_id from Categories where Category = 'ROCK3'")));
    }

    // A playlist with line ends of every kind, an apostrophe in its name, a line that is
    // already stored, and a line naming a file twice.
    void playlistLinesAndNames()
    {
        const QString stored = at(QStringLiteral("sub/Drei.mp3"));
        const qint64 storedId = addFile(File{QStringLiteral("Drei"), QStringLiteral("Song"), QStringLiteral("mp3"),
                                             1048576, 245, 128, QStringLiteral("Album"), QStringLiteral("/"), 255,
                                             stored});
        const QString list = at(QStringLiteral("Rock'n'Roll.m3u"));
        QVERIFY(scanfixture::writeAll(list, "#EXTM3U\r" + QFile::encodeName(at(QStringLiteral("Neu.mp3")))
                                                + "\nsub/Drei.mp3\r\n\r\n" + "Zwei.WAV\r"
                                                + QFile::encodeName(at(QStringLiteral("Neu.mp3")))));
        const qint64 files = scalar(QStringLiteral("Select count(*) from Files"));
        QVERIFY(dragTo(fileManagerDrag({list}).get(), pointOf(entryKey(rock, 1))).dropAccepted);
        const qint64 cat = scalar(QStringLiteral("Select Category_id from Categories where Category = ?"),
                                  {QStringLiteral("Rock'n'Roll")});
        QVERIFY(cat > 0);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), files + 2); // Neu and Zwei
        QCOMPARE(scalar(QStringLiteral("Select File_id from FileCategories where Category_id = ? and [Position] = 2"),
                        {cat}),
                 storedId);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: | Rock: A B C D E | Rock'n'Roll: Neu Drei Zwei Neu"));

        // An empty list still makes its category.
        const QString empty = at(QStringLiteral("Leer.m3u"));
        QVERIFY(scanfixture::writeAll(empty, "#EXTM3U\r\n#EXTINF:3,x\r\n"));
        QVERIFY(dragTo(fileManagerDrag({empty}).get(), pointOf(QStringLiteral("Parent"))).dropAccepted);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: | Leer1: | Rock: A B C D E | Rock'n'Roll: Neu Drei Zwei Neu"));
    }

    // A statement that fails in the middle of a drop of several rows leaves every category as
    // it was; the tree is rebuilt all the same.
    void aFailureMidDropChangesNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("rows on entry") << "rows" << "Rock@2";
        QTest::newRow("rows on category") << "rows" << "Leer";
        QTest::newRow("files on entry") << "files" << "Rock@3";
        QTest::newRow("playlist") << "playlist" << "root";
        QTest::newRow("entry to another category") << "Rock@2" << "Jazz@1";
    }
    void aFailureMidDropChangesNothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        const std::unique_ptr<QMimeData> data = sourceData(source);
        QVERIFY(data);
        // The second row written for a drop fails (one row is the most any category here has
        // had added before the drop, so only the drop's second write counts).
        Db().execute(QStringLiteral("CREATE TEMP TABLE Written (n INTEGER)"));
        Db().execute(QStringLiteral("CREATE TEMP TRIGGER FailInsert BEFORE INSERT ON main.FileCategories BEGIN "
                                    "INSERT INTO Written VALUES (1); "
                                    "SELECT RAISE(ABORT, 'forced') WHERE (SELECT count(*) FROM Written) >= 2; END"));
        Db().execute(QStringLiteral("CREATE TEMP TRIGGER FailUpdate BEFORE UPDATE OF Category_id ON main.FileCategories "
                                    "BEGIN SELECT RAISE(ABORT, 'forced'); END"));
        const QStringList before = testsupport::categoryTablesDump();
        const QString key = targetKey(target);
        const DragResult r = dragTo(data.get(), pointOf(key));
        QVERIFY(r.moveAccepted);
        QVERIFY(r.dropAccepted);
        QCOMPARE(testsupport::categoryTablesDump(), before);
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: | Rock: A B C D E"));
        QCOMPARE(tree()->node(QStringLiteral("CAT_Rock"))->childCount(), 5);
        Db().execute(QStringLiteral("DROP TRIGGER FailInsert"));
        Db().execute(QStringLiteral("DROP TRIGGER FailUpdate"));
        Db().execute(QStringLiteral("DROP TABLE Written"));
    }

    // A category of an older store with gaps in its positions is numbered 1..n by a drop on it.
    void aDropClosesOldGaps()
    {
        Db().execute(QStringLiteral("Update FileCategories set [Position] = [Position] * 2 - 1 where Category_id = ?"),
                     {rock});
        w->LoadTree();
        tree()->node(QStringLiteral("CAT_Rock"))->setExpanded(true);
        const auto data = sourceData(QStringLiteral("Rock@9")); // E
        QVERIFY(dragTo(data.get(), pointOf(entryKey(rock, 3))).dropAccepted); // onto B
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: | Rock: A E B C D"));
        QCOMPARE(tree()->selectedKey(), entryKey(rock, 2));
    }

    // New files show in the file list after the drop, unless the list waits for a search;
    // while a scan runs, files and playlists from outside are refused.
    void newFilesAndTheFileList()
    {
        const int rows = gridOf(*w)->Rows();
        QVERIFY(dragTo(fileManagerDrag({at(QStringLiteral("Neu.mp3"))}).get(), pointOf(QStringLiteral("CAT_Leer")))
                    .dropAccepted);
        QCOMPARE(gridOf(*w)->Rows(), rows + 1);

        G().LoadOverSearch = true;
        QVERIFY(dragTo(fileManagerDrag({at(QStringLiteral("Zwei.WAV"))}).get(), pointOf(QStringLiteral("CAT_Leer")))
                    .dropAccepted);
        QCOMPARE(gridOf(*w)->Rows(), rows + 1);
        G().LoadOverSearch = false;
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: Neu Zwei | Rock: A B C D E"));

        w->scanState().ScanRunning = true;
        const QStringList before = testsupport::categoryTablesDump();
        for (const QString& name : {QStringLiteral("Neu.mp3"), QStringLiteral("Liste.m3u")}) {
            const DragResult r = dragTo(fileManagerDrag({at(name)}).get(), pointOf(QStringLiteral("CAT_Leer")));
            QVERIFY(!r.moveAccepted && !r.dropAccepted);
        }
        // Entries of the tree still move.
        QVERIFY(dragTo(sourceData(QStringLiteral("Rock@1")).get(), pointOf(QStringLiteral("CAT_Leer"))).dropAccepted);
        w->scanState().ScanRunning = false;
        QCOMPARE(library(), QStringLiteral("Jazz: F A | Leer: Neu Zwei A | Rock: B C D E"));
    }

    // A row of the file list whose file was deleted meanwhile fails the whole drop.
    void aDroppedRowWhoseFileIsGone()
    {
        const auto data = fileListDrag({QStringLiteral("C"), QStringLiteral("A")});
        QVERIFY(data);
        Db().execute(QStringLiteral("Delete from Files where File_id = ?"), {file["A"]});
        const QStringList before = testsupport::categoryTablesDump();
        dragTo(data.get(), pointOf(QStringLiteral("CAT_Leer")));
        QCOMPARE(testsupport::categoryTablesDump(), before);
    }

    // The drag's own data names the dragged entry: what the window remembered of the last
    // press on the tree plays no part.
    void theDragDataNamesTheSource()
    {
        const auto data = sourceData(QStringLiteral("Rock@5"));
        // A press on another entry after the drag data was made.
        const QString other = entryKey(rock, 1);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, pointOf(other));
        QCOMPARE(w->dragMemory().entryPos, QStringLiteral("1"));
        QVERIFY(dragTo(data.get(), pointOf(QStringLiteral("CAT_Jazz"))).dropAccepted);
        QCOMPARE(library(), QStringLiteral("Jazz: F A E | Leer: | Rock: A B C D"));
        QVERIFY(!w->dragMemory().fromTree && !w->dragMemory().fromGrid);
        // The grid's drag carries the File_ids with the paths.
        const auto rows = fileListDrag({QStringLiteral("F"), QStringLiteral("B")});
        QCOMPARE(*FileListDragData::read(rows.get()), (std::vector<qint64>{file["F"], file["B"]}));
        QCOMPARE(rows->urls().size(), 2);
    }

    // Another running copy of the program, on its own database: its tree entries and file-list
    // rows name rows of that database. Here they are files from outside, stored by their
    // paths; the rows that happen to carry the same ids here are not touched.
    void dragsFromAnotherProgram()
    {
        const QString fremd = at(QStringLiteral("Fremd.mp3"));
        const QString anders = at(QStringLiteral("Anders.mp3"));
        QVERIFY(scanfixture::mp3(m_bodies, fremd, {}, {}));
        QVERIFY(scanfixture::mp3(m_bodies, anders, {}, {}));

        auto mine = storeOwner()->release();
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/other.mdb"));
        File other1{QStringLiteral("Fremd"), QStringLiteral("Lied")};
        other1.path = fremd;
        File other2{QStringLiteral("Anders"), QStringLiteral("Lied")};
        other2.path = anders;
        const qint64 fremdId = addFile(other1);
        const qint64 andersId = addFile(other2);
        CategoryStore other(Db());
        other.appendEntries(*other.addCategory(QStringLiteral("Fremde")), {fremdId});
        const QString foreignEntry = QStringLiteral("file%1pos1").arg(
            scalar(QStringLiteral("Select FileCategory_id from FileCategories")));
        const std::unique_ptr<QMimeData> entryDrag(TreeDragData::create(foreignEntry));
        QVERIFY(entryDrag);
        QMimeData rowDrag;
        rowDrag.setUrls({QUrl::fromLocalFile(anders)});
        FileListDragData::write(rowDrag, {andersId});
        adoptDb(std::move(mine));

        // The ids name rows of this collection too: entry A of Rock and file B.
        QCOMPARE(foreignEntry, entryKey(rock, 1));
        QCOMPARE(andersId, file["B"]);
        QVERIFY(!TreeDragData::read(entryDrag.get()));
        QVERIFY(!FileListDragData::read(&rowDrag));

        QVERIFY(dragTo(entryDrag.get(), pointOf(QStringLiteral("CAT_Leer"))).dropAccepted);
        QVERIFY(dragTo(&rowDrag, pointOf(QStringLiteral("CAT_Leer"))).dropAccepted);
        // A drag of the program's formats that says nothing of where it comes from.
        QMimeData bare;
        bare.setUrls({QUrl::fromLocalFile(fremd)});
        bare.setData(TreeDragData::MimeType, entryDrag->data(TreeDragData::MimeType));
        bare.setData(FileListDragData::MimeType, QByteArray::number(file["C"]));
        QVERIFY(dragTo(&bare, pointOf(entryKey(jazz, 1))).dropAccepted);

        QCOMPARE(library(), QStringLiteral("Jazz: Fremd F A | Leer: Fremd Anders | Rock: A B C D E"));
        for (const QString& path : {fremd, anders})
            QCOMPARE(scalar(QStringLiteral("Select count(*) from Files where Path = ?"), {path}), 1);
        QCOMPARE(Db().query(QStringLiteral("Select Path from Files where File_id = ?"), {file["B"]}).value(0, 0).toString(),
                 QStringLiteral("/music/B - Song.mp3"));
    }

    // Whatever the source offers, every drop target of the main window answers Copy: a file
    // manager told "moved" may delete its file.
    void everyDropAnswersCopy()
    {
        const auto data = fileManagerDrag({at(QStringLiteral("Neu.mp3"))});
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDropEvent probe(QPointF(1, 1), offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(probe.proposedAction(), Qt::MoveAction);
        const QList<QPair<QWidget*, QPoint>> targets{{tree()->viewport(), pointOf(QStringLiteral("CAT_Leer"))},
                                                     {gridOf(*w)->viewport(), QPoint()},
                                                     {w.get(), QPoint()}};
        for (const auto& [target, point] : targets) {
            const testsupport::DragResult r = testsupport::dragAndDrop(target, data.get(), point, Qt::ShiftModifier, offered);
            QVERIFY(r.dropped);
            QCOMPARE(r.action, Qt::CopyAction);
        }
    }

    // While the tree scrolls under a resting pointer, the drop place follows the node that
    // comes under it, and the drop lands there.
    void theDropPlaceFollowsTheAutoScroll()
    {
        CategoryStore store(Db());
        for (int i = 1; i <= 60; ++i)
            QVERIFY(store.addCategory(QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'))));
        w->LoadTree();
        QCoreApplication::processEvents();
        const auto data = sourceData(QStringLiteral("rows"));
        QWidget* viewport = tree()->viewport();
        const QPoint bottom(10, viewport->height() - 4);
        QDragEnterEvent enter(bottom, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(bottom, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        const QString first = tree()->keyAt(bottom);
        QVERIFY(first.startsWith(QStringLiteral("CAT_Z")));
        QCOMPARE(tree()->dropIndicator().key, first);
        QVERIFY(control<QTimer>(*w, "Timer1")->isActive());
        QTRY_VERIFY(tree()->keyAt(bottom) != first);
        const QString under = tree()->keyAt(bottom);
        QCOMPARE(tree()->dropIndicator().key, under);
        QDropEvent drop(QPointF(bottom), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY2(library().contains(under.mid(4) + QStringLiteral(": C A F")), qPrintable(library()));
    }

    // Near the top and bottom edges the tree scrolls while something is dragged over it.
    void autoScrollNearTheEdges()
    {
        const auto data = sourceData(QStringLiteral("rows"));
        QWidget* viewport = tree()->viewport();
        const auto moveTo = [&](QPoint p) {
            QDragMoveEvent move(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        };
        const QPoint middle(10, viewport->height() / 2);
        QDragEnterEvent enter(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(!control<QTimer>(*w, "Timer1")->isActive());
        moveTo(QPoint(10, 2));
        QVERIFY(control<QTimer>(*w, "Timer1")->isActive());
        QVERIFY(w->dragMemory().scrollTreeUp);
        moveTo(QPoint(10, viewport->height() - 2));
        QVERIFY(control<QTimer>(*w, "Timer1")->isActive());
        QVERIFY(!w->dragMemory().scrollTreeUp);
        moveTo(middle);
        QVERIFY(!control<QTimer>(*w, "Timer1")->isActive());
        moveTo(QPoint(10, 2));
        QDropEvent drop(QPointF(10, 2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(!control<QTimer>(*w, "Timer1")->isActive());
    }
};

VELLOMAR_TEST_MAIN(TreeDropTest)
#include "tst_treedrop.moc"
