// The category library file: its format, the export and import commands of the main window.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QtTest>

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/LibraryCommands.h"
#include "categories/LibraryFile.h"
#include "core/Codepage.h"
#include "core/Registry.h"
#include "mainwindow/FileListFixture.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/frmMain.h"
#include "scanner/Drops.h"
#include "support/MainWindowControls.h"
#include "support/MainWindowFixture.h"

using testsupport::gridOf;
using testsupport::menuItem;
using testsupport::treeOf;

using namespace fixture;

namespace {

// Takes row 0, column 0 of the result as an integer. The callers pass count(*) queries, which
// return one row even for empty tables, so 0 here means "none counted".
qint64 scalar(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toLongLong();
}

// Every category by id with its entries as "position|path|Filename", by position.
QStringList library()
{
    // The snapshot leaves out category and file ids and names files by path, so the lists of two
    // different databases can be compared directly. Category_id serves only for the order, which
    // makes the order of creation part of every comparison. A category without entries still
    // yields its "[name]" line.
    QStringList out;
    for (const auto& cat : Db().query(QStringLiteral("Select Category_id, Category from Categories order by Category_id"))) {
        out << QStringLiteral("[") + cat.at(1).toString() + QStringLiteral("]");
        for (const auto& e : Db().query(QStringLiteral("Select FileCategories.[Position], Files.Path, "
                                                       "FileCategories.Filename, FileCategories.Parent "
                                                       "from FileCategories inner join Files on "
                                                       "Files.File_id = FileCategories.File_id where Category_id = ? "
                                                       "order by [Position]"),
                                        {cat.at(0)})) {
            out << e.at(0).toString() + QLatin1Char('|') + e.at(1).toString() + QLatin1Char('|') + e.at(2).toString();
            // FileCategories repeats the category's name in Parent. A line is added only when the
            // two differ, so a plain expected list checks this column too, without mentioning it.
            if (e.at(3).toString() != cat.at(1).toString())
                out << QStringLiteral("Parent differs: ") + e.at(3).toString();
        }
    }
    return out;
}

// Entries whose positions in their category are not 1..n.
qint64 gaps()
{
    // The three conditions belong together: a category of n entries is numbered 1..n only if the
    // lowest is 1, the highest is n and there are n distinct values. Positions 1, 1, 3 pass the
    // first two (lo 1, hi 3, n 3) and are caught by d = 2. The result is the number of categories
    // that fail; one without entries forms no group and does not count.
    return scalar(QStringLiteral("Select count(*) from (Select Category_id, count(*) as n, min([Position]) as lo, "
                                 "max([Position]) as hi, count(distinct [Position]) as d from FileCategories "
                                 "group by Category_id) where lo <> 1 or hi <> n or d <> n"));
}

// A file that can't be opened gives an empty array, so comparing with the expected content then
// fails in the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only: the test is marked as failed, but the calling
// function runs on. The QFile closes when the helper returns, so the bytes are on disk before an
// import opens the file.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Has sox synthesise 0.2 seconds of a 440 Hz tone, mono, 16 bit, 8000 Hz, which is 1600 samples.
// It does not create folders, so the target folder has to exist. Tests that need a real audio file
// on disk use this; addFile serves where a known path is enough.
bool makeWav(const QString& path)
{
    return testsupport::run(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", "0.2",
                                                     "sine", "440"})
        == 0;
}

} // namespace

// The format tests call LibraryFile::parse and EntrySplitter directly; the others go through the
// window's menu items. Those queue the answer to the file dialog, trigger the item and then
// compare what was left behind: the dialogs recorded by the script, the tables, the tree or the
// written bytes. Qt Test runs init and cleanup around each test function and each data row, so no
// test sees another's window or store.
class LibraryFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> w;
    std::unique_ptr<testsupport::DialogScript> dialogs;
    // Not owned: it points into what dialogs holds, so it is valid only from init until cleanup
    // resets dialogs.
    testsupport::ScriptedDialogs* script = nullptr;
    // Holds the audio files. freshCollection leaves it alone, so the paths in an exported file
    // still lead to existing files when a second collection imports it.
    std::unique_ptr<testsupport::TempFolder> music;

    // Needs an open store. The database is loaded before the tree. If the window is not exposed in
    // time, QVERIFY leaves this helper early and neither is loaded.
    void openWindow()
    {
        w = std::make_unique<testsupport::OwnedMainWindow>();
        w->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->LoadDatabase(QString());
        w->LoadTree();
    }

    // A fresh, empty collection with the window on it (another machine).
    void freshCollection(const QString& name)
    {
        // The window goes first because it works on the store; only then can the database be
        // closed and replaced. The scripted dialogs and the home folder stay, so a file exported
        // before can be imported afterwards.
        w.reset();
        closeDb();
        freshStore(name);
        openWindow();
    }

    // Runs an import of `file` through the File menu.
    void importFile(const QString& file)
    {
        // The answer has to be queued before the trigger, because the command asks for the file
        // while trigger() is still running. The import is finished when trigger() returns, so
        // callers check its results at once. The item is checked first since QAction ignores
        // trigger() while it is disabled.
        script->textAnswers.push_back(file);
        QVERIFY(menuItem(*w, "mnuFileImport")->isEnabled());
        menuItem(*w, "mnuFileImport")->trigger();
    }

    // The file stored the way a dropped file is; its id.
    qint64 stored(const QString& path)
    {
        // An empty optional becomes 0, so callers take an id above 0 as success. Whether the file
        // was new to the store is reported through added and is of no interest here.
        bool added = false;
        return storeDroppedFileForEntry(path, added, w->scanState()).value_or(0);
    }

    // Counts the messages since init, not since the last import: a test that imports twice has to
    // expect the sum.
    int notices() const { return script->countOf(QStringLiteral("message")); }

private Q_SLOTS:
    // The language is set before the window is built because the tests compare German texts. The
    // dialog script is in place before the window opens as well, so a dialog shown during loading
    // would already meet it.
    void init()
    {
        writeSetting(Setting::Language, QStringLiteral("GER"));
        freshStore(QStringLiteral("library"));
        const QSize size = QGuiApplication::primaryScreen()->size();
        // Width and height in pixels, joined as in "1280x1024".
        G().ScreenSize = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        music = std::make_unique<testsupport::TempFolder>();
        dialogs = std::make_unique<testsupport::DialogScript>();
        script = &**dialogs;
        openWindow();
    }

    // Takes things down in the order of use: the window first, as it uses the scripted dialogs and
    // the database, and the audio folder last.
    void cleanup()
    {
        w.reset();
        dialogs.reset();
        closeDb();
        music.reset();
    }

    // ---- The format ----------------------------------------------------------------------

    void entryLinesSplit_data()
    {
        // Each row gives the category names the file lists, one line of its #Files section and the
        // four expected fields: position, category, file name, path. Commas are not escaped in
        // such a line, so the rows show which comma counts as a separator.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        const QStringList rock{QStringLiteral("Rock")};
        QTest::newRow("plain") << rock << "1,Rock,a.mp3,/m/a.mp3" << QStringList{"1", "Rock", "a.mp3", "/m/a.mp3"};
        // Five commas for three separators. The split that fits is the one where the path ends in
        // the file name: "/m/a, b.mp3" ends in "a, b.mp3". Cutting at the last comma would leave "
        // b.mp3" as the path.
        QTest::newRow("comma in the file name")
            << rock << "1,Rock,a, b.mp3,/m/a, b.mp3" << QStringList{"1", "Rock", "a, b.mp3", "/m/a, b.mp3"};
        // Here the last comma lies inside the path. Cutting there would give the name
        // "a.mp3,/m/Folder" and the path " A/a.mp3", which do not fit each other.
        QTest::newRow("comma in a folder")
            << rock << "2,Rock,a.mp3,/m/Folder, A/a.mp3" << QStringList{"2", "Rock", "a.mp3", "/m/Folder, A/a.mp3"};
        // Both listed names match the start of "Rock, Pop,x,y.mp3". With "Rock" the file name
        // would be " Pop,x,y.mp3", in which the path does not end; with "Rock, Pop" it is
        // "x,y.mp3", in which it does.
        QTest::newRow("comma in the category")
            << QStringList{"Rock", "Rock, Pop"} << "3,Rock, Pop,x,y.mp3,/m/x,y.mp3"
            << QStringList{"3", "Rock, Pop", "x,y.mp3", "/m/x,y.mp3"};
        // The listed name is matched without regard to case, but the field keeps the spelling of
        // the line.
        QTest::newRow("category named in other letter case")
            << rock << "1,ROCK,a.mp3,/m/a.mp3" << QStringList{"1", "ROCK", "a.mp3", "/m/a.mp3"};
        // Written on Windows: the file name is no part of the path, the last comma splits.
        QTest::newRow("old file with a drive path")
            << rock << "1,Rock,a, b.mp3,C:\\x\\y.mp3" << QStringList{"1", "Rock", "a, b.mp3", "C:\\x\\y.mp3"};
        QTest::newRow("unknown category: up to the second comma")
            << rock << "1,Jazz,a.mp3,/m/a.mp3" << QStringList{"1", "Jazz", "a.mp3", "/m/a.mp3"};
        // A file renamed since: no split fits, the last comma splits as it always did.
        QTest::newRow("no fitting split")
            << rock << "1,Rock,old.mp3,/m/a,b/new.mp3" << QStringList{"1", "Rock", "old.mp3,/m/a", "b/new.mp3"};
        // Two commas in a row give an empty category, not an unreadable line. What the import
        // makes of an empty name is tested in rockAndHardrock.
        QTest::newRow("empty category") << rock << "4,,a.mp3,/m/a.mp3" << QStringList{"4", "", "a.mp3", "/m/a.mp3"};
    }

    void entryLinesSplit()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        LibraryFile::Entry e;
        // The splitter is given the category names because a comma inside a name can't be told
        // from a separator without them. split() returns whether the line could be read and fills
        // e.
        QVERIFY(LibraryFile::EntrySplitter(names).split(line, e));
        QCOMPARE((QStringList{e.position, e.parent, e.fileName, e.path}), fields);
    }

    void sectionsAndLineEnds()
    {
        // Lines before the first header, headers in any case with blanks around them, a name
        // holding "#", CR, LF and CR LF line ends, an empty line, a line with too few commas.
        const QByteArray bytes = "Vellomar library\r\n1,Rock,a.mp3,/m/a.mp3\n  #categories \rHits #1\r\n\r\n"
                                 "Rock\n#FILES\r1,Hits #1,#a.mp3,/m/#a.mp3\r\n2,Rock,b.mp3\n1,Rock,c.mp3,/m/c.mp3";
        // The entry-like line before "#categories" is dropped. The categories are "Hits #1" and
        // "Rock", with the empty line between them skipped. "#FILES", ended by a lone CR, opens
        // the entries: the first is read, "2,Rock,b.mp3" has two commas instead of at least three
        // and is counted as unreadable, and the last is read although no line end follows it.
        const LibraryFile::Contents c = LibraryFile::parse(bytes);
        QCOMPARE(c.categories, (QStringList{"Hits #1", "Rock"}));
        QCOMPARE(c.entries.size(), std::size_t(2));
        QCOMPARE(c.entries[0].parent, QStringLiteral("Hits #1"));
        QCOMPARE(c.entries[0].fileName, QStringLiteral("#a.mp3"));
        QCOMPARE(c.entries[1].path, QStringLiteral("/m/c.mp3"));
        QCOMPARE(c.unreadableLines, 1);
    }

    void windows1252AndUtf8AreRead()
    {
        // The dash is the telling character: Windows-1252 stores it as 0x96, which is a control
        // character in Latin-1. The umlaut bytes of the old encoding do not form valid UTF-8 here,
        // so the two encodings can be told apart.
        const QString name = QStringLiteral("Röck Ölig – ß");
        const LibraryFile::Contents old = LibraryFile::parse("#Categories\n" + toWindows1252(name) + "\n#Files\n");
        QCOMPARE(old.categories, QStringList{name});
        // The byte order mark stands directly before "#Categories" and must not become part of
        // that line, or the header would not be recognised. The missing #Files section is
        // accepted.
        const LibraryFile::Contents utf8 = LibraryFile::parse("\xEF\xBB\xBF#Categories\r\n" + name.toUtf8() + "\r\n");
        QCOMPARE(utf8.categories, QStringList{name});
    }

    // ---- Export and import -----------------------------------------------------------------

    void roundTripKeepsEverything()
    {
        QDir(music->path()).mkpath(QStringLiteral("Folder, A #2"));
        // Each name but "plain.wav" holds something that could upset a format of lines and commas:
        // separators, quotes, "#", a tab or a line break.
        const QStringList names = {QStringLiteral("Röck, \"Live\" #1.wav"), QStringLiteral("Folder, A #2/a,b.wav"),
                                   QStringLiteral("line\nbreak.wav"), QStringLiteral("plain.wav"),
                                   QStringLiteral("tab\there 'quoted'.wav")};
        std::vector<qint64> ids;
        for (const QString& n : names) {
            QVERIFY2(makeWav(music->filePath(n)), qPrintable(n));
            ids.push_back(stored(music->filePath(n)));
            QVERIFY(ids.back() > 0);
        }
        CategoryStore store(Db());
        const QStringList categories = {QStringLiteral("Hits #1"), QStringLiteral("Rock, Pop"),
                                        QStringLiteral("Über \"Quotes\" 'n' Ümläüte"), QStringLiteral("Tab\tand\u2028sep"),
                                        QStringLiteral("Line\nBreak\rName"), QStringLiteral("  blanks  "),
                                        QStringLiteral("Leer")};
        // Every name has to exist after this loop, as id() below dereferences the lookup without a
        // check. Where addCategory returns false, categoryIdOrInsert is the second try.
        for (const QString& c : categories)
            QVERIFY(store.addCategory(c) || c.trimmed().isEmpty() || store.categoryIdOrInsert(c));
        auto id = [&](const QString& c) { return *store.categoryId(c); };
        // The same file stands twice in one category, at positions 1 and 3, and both entries have
        // to survive. "Leer" gets no entries, so the trip covers an empty category as well.
        store.appendEntries(id(categories[0]), {ids[0], ids[1], ids[0]});
        store.appendEntries(id(categories[1]), {ids[2], ids[3], ids[4], ids[1]});
        store.appendEntries(id(categories[2]), {ids[4]});
        store.appendEntries(id(categories[3]), {ids[1], ids[2]});
        store.appendEntries(id(categories[4]), {ids[3]});
        store.appendEntries(id(categories[5]), {ids[0]});
        w->LoadTree();
        const QStringList before = library();
        QCOMPARE(gaps(), 0);

        const QString file = QDir::homePath() + QStringLiteral("/Bibliothek.vlb");
        // QDir::Files lists ordinary files too, so the filter keeps just the names that begin with
        // a dot. The list is compared before and after the export instead of being expected empty,
        // since the home folder may hold dot files of its own.
        auto hiddenFiles = [] {
            QStringList hidden = QDir::home().entryList(QDir::Hidden | QDir::Files);
            hidden = hidden.filter(QRegularExpression(QStringLiteral("^\\.")));
            return hidden;
        };
        const QStringList hiddenBefore = hiddenFiles();
        script->textAnswers.push_back(file);
        QVERIFY(menuItem(*w, "mnuFileExport")->isEnabled());
        menuItem(*w, "mnuFileExport")->trigger();
        QCOMPARE(script->countOf(QStringLiteral("save")), 1);
        QCOMPARE(script->last(QStringLiteral("save"))->prompt, QStringLiteral("Vellomar Biliothek (*.vlb)|*.vlb"));
        QCOMPARE(notices(), 0);
        const QByteArray bytes = readAll(file);
        QVERIFY(bytes.startsWith("#Categories\r\nHits #1\r\nRock, Pop\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        // If all LF and all CR are as many as the CR LF pairs, none stands alone. The category
        // "Line\nBreak\rName" and the file "line\nbreak.wav" therefore have to be written without
        // their raw line breaks, which would otherwise cut their lines in two.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY(bytes.contains("\r\n#Files\r\n1,Hits #1,"));
        QCOMPARE(hiddenFiles(), hiddenBefore); // no temporary file left beside it

        // Another collection that knows none of the files: they are stored on the way.
        freshCollection(QStringLiteral("other"));
        importFile(file);
        QCOMPARE(notices(), 0);
        // Equality covers the names, their order, the positions and the paths of all seven
        // categories, while the ids may differ.
        QCOMPARE(library(), before);
        QCOMPARE(gaps(), 0);
        QVERIFY(treeOf(*w)->node(QStringLiteral("CAT_Hits #1")));
        QTreeWidgetItem* rockPop = testsupport::expandInView(*treeOf(*w), QStringLiteral("CAT_Rock, Pop"));
        QVERIFY(rockPop);
        // Four files were appended to "Rock, Pop": ids[2], ids[3], ids[4] and ids[1].
        QCOMPARE(rockPop->childCount(), 4);
        // Five files give 6 rows; the grid has one row besides those of the files.
        QCOMPARE(gridOf(*w)->Rows(), 1 + int(names.size())); // the new files are listed
    }

    // Category names that read as section lines, with commas, and empty categories between
    // them: all come back, in order, with their entries.
    void namesThatReadAsSectionLines()
    {
        QVERIFY(makeWav(music->filePath(QStringLiteral("a.wav"))));
        const qint64 a = stored(music->filePath(QStringLiteral("a.wav")));
        QVERIFY(a > 0);
        CategoryStore store(Db());
        // A name that would read as a section line, after any leading backslashes, is written with
        // one more backslash: #Files becomes \#Files, and \#Files becomes \\#Files. Reading takes
        // one away again. \plain reads as no section line even without its backslash and has to
        // come back as it is.
        const QStringList categories = {QStringLiteral("#Files"), QStringLiteral("Leer"), QStringLiteral("#Categories"),
                                        QStringLiteral(" #files "), QStringLiteral("\\#Files"),
                                        QStringLiteral("\\\\#CATEGORIES"), QStringLiteral("Rock, Pop, Jazz"),
                                        QStringLiteral("Leer 2"), QStringLiteral("\\plain")};
        for (const QString& c : categories)
            QVERIFY2(store.addCategory(c), qPrintable(c));
        auto id = [&](const QString& c) { return *store.categoryId(c); };
        store.appendEntries(id(categories[0]), {a});
        store.appendEntries(id(categories[2]), {a, a});
        store.appendEntries(id(categories[5]), {a});
        store.appendEntries(id(categories[6]), {a});
        w->LoadTree();
        const QStringList before = library();

        const QString file = QDir::homePath() + QStringLiteral("/headers.vlb");
        script->textAnswers.push_back(file);
        menuItem(*w, "mnuFileExport")->trigger();
        const QByteArray bytes = readAll(file);
        // One real section line and the two escaped names that end in the same bytes, \#Files and
        // \\#Files. " #files " differs in case and in its trailing blank, and in an entry line the
        // name is followed by a comma, so neither is counted.
        QCOMPARE(bytes.count("#Files\r\n"), 1 + 2);
        QVERIFY(bytes.contains("\r\n\\#Files\r\nLeer\r\n\\#Categories\r\n\\ #files \r\n\\\\#Files\r\n"));

        freshCollection(QStringLiteral("other"));
        importFile(file);
        QCOMPARE(notices(), 0);
        // Compared apart from the snapshot to show that the five categories without entries keep
        // their places among the others.
        QCOMPARE(CategoryStore(Db()).libraryCategoryNames(), categories);
        QCOMPARE(library(), before);
        QCOMPARE(gaps(), 0);
    }

    // Files of older versions wrote names as they were: a backslash before a name that does
    // not read as a section line is part of the name.
    void olderFilesReadAsBefore()
    {
        // In the file the names are \Rock, #Hits and \\x. None reads as a section line with its
        // backslashes removed, so none loses a character. "#Hits" also shows that a leading "#"
        // alone does not make a header.
        const LibraryFile::Contents c =
            LibraryFile::parse("#Categories\r\n\\Rock\r\n#Hits\r\n\\\\x\r\n#Files\r\n1,\\Rock,a.mp3,/m/a.mp3\r\n");
        QCOMPARE(c.verdict, LibraryFile::Contents::Verdict::Read);
        QCOMPARE(c.categories, (QStringList{"\\Rock", "#Hits", "\\\\x"}));
        QCOMPARE(c.entries.size(), std::size_t(1));
        QCOMPARE(c.entries[0].parent, QStringLiteral("\\Rock"));
    }

    // Random bytes behind a section line, in either section, and a file without any: no library
    // file. Reading stops after a few lines, whatever the file's size; the import says so and
    // writes nothing.
    void aFileOfRandomBytesIsRefused_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("categories") << QByteArray("#Categories\r\n");
        // "Rock" is a readable category before the noise begins. The parse result must be empty
        // all the same, so a refused file does not hand back the part read up to then.
        QTest::newRow("files") << QByteArray("#Categories\r\nRock\r\n#Files\r\n");
        QTest::newRow("no header") << QByteArray();
    }

    void aFileOfRandomBytesIsRefused()
    {
        QFETCH(QByteArray, header);
        QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same 8 MiB on every run, so a failure can be repeated.
        QRandomGenerator random(30);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QByteArray bytes = header + noise;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Parsing from a device instead of a byte array lets buffer.pos() show how far the reader
        // got. The limit checked below is 262,144 bytes of more than 8,388,608, about a
        // thirty-second of the file.
        const LibraryFile::Contents c = LibraryFile::parse(buffer);
        QCOMPARE(c.verdict, LibraryFile::Contents::Verdict::NotALibraryFile);
        QVERIFY(c.categories.isEmpty() && c.entries.empty());
        QVERIFY2(buffer.pos() <= 256 * 1024, qPrintable(QString::number(buffer.pos())));

        // Gives the refused import something it could damage: at the end exactly this category
        // must be left.
        CategoryStore(Db()).addCategory(QStringLiteral("Rock"));
        w->LoadTree();
        const QString file = QDir::homePath() + QStringLiteral("/noise.vlb");
        writeBytes(file, bytes);
        importFile(file);
        QCOMPARE(notices(), 1);
        const platform::MessageRequest& said = script->last(QStringLiteral("message"))->message;
        QCOMPARE(said.title, QStringLiteral("Import nicht möglich"));
        // Only the start is compared, up to the line break; the text that follows is left open.
        QVERIFY2(said.text.startsWith(QStringLiteral("Die Datei ist keine Bibliothekendatei. Es wurde nichts importiert.\n")),
                 qPrintable(said.text));
        QCOMPARE(CategoryStore(Db()).libraryCategoryNames(), QStringList{"Rock"});
    }

    // A file of readable lines with a few bad ones is a library file; one whose lines are
    // mostly unreadable is not.
    void unreadableLinesAmongGoodOnes()
    {
        QByteArray good = "#Categories\r\nRock\r\n#Files\r\n";
        for (int i = 1; i <= 300; ++i)
            good += QByteArray::number(i) + ",Rock,a.mp3,/m/a.mp3\r\n";
        QByteArray bad;
        // Each of these lines has a single comma where an entry needs three.
        for (int i = 0; i < 150; ++i)
            bad += "x\x01y,z\r\n";
        // 150 of 450 entry lines are unreadable, one third, and the file is still read, with the
        // bad lines counted. With the bad block three times it is 450 of 750, more than half, and
        // the verdict changes.
        const LibraryFile::Contents some = LibraryFile::parse(good + bad);
        QCOMPARE(some.verdict, LibraryFile::Contents::Verdict::Read);
        QCOMPARE(some.entries.size(), std::size_t(300));
        QCOMPARE(some.unreadableLines, 150);
        const LibraryFile::Contents most = LibraryFile::parse(good + bad + bad + bad);
        QCOMPARE(most.verdict, LibraryFile::Contents::Verdict::NotALibraryFile);
    }

    // At most 32,767 categories: a file with one more is refused before anything is written.
    void theCategoryLimit()
    {
        QByteArray bytes = "#Categories\r\n";
        for (int i = 1; i <= LibraryFile::MaxCategories; ++i)
            bytes += "Kategorie " + QByteArray::number(i) + "\r\n";
        // The loop writes exactly the maximum, which must still be read; the single line added
        // next tips the verdict. Together they fix the limit to the exact number.
        QCOMPARE(LibraryFile::parse(bytes).verdict, LibraryFile::Contents::Verdict::Read);
        QCOMPARE(LibraryFile::parse(bytes).categories.size(), LibraryFile::MaxCategories);
        bytes += "Eine zu viel\r\n";
        QCOMPARE(LibraryFile::parse(bytes).verdict, LibraryFile::Contents::Verdict::TooManyCategories);

        const QString file = QDir::homePath() + QStringLiteral("/many.vlb");
        writeBytes(file, bytes);
        importFile(file);
        QCOMPARE(notices(), 1);
        QVERIFY(script->last(QStringLiteral("message"))->message.text.startsWith(
            QStringLiteral("Die Bibliothekendatei enthält mehr als 32767 Kategorien. Es wurde nichts importiert.")));
        // Not even the first 32,767 categories may have been entered, so the check has to come
        // before the first write.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Categories")), 0);

        // Entries naming categories the file does not list need categories of their own: the
        // limit counts them too.
        QByteArray entries = "#Categories\r\nRock\r\n#Files\r\n";
        // 32,767 names found only in entries plus the listed "Rock" make 32,768, one above the
        // limit, although the #Categories section holds a single name.
        for (int i = 1; i <= LibraryFile::MaxCategories; ++i)
            entries += "1,Andere " + QByteArray::number(i) + ",a.mp3,/m/a.mp3\r\n";
        writeBytes(file, entries);
        importFile(file);
        QCOMPARE(notices(), 2);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Categories")), 0);
    }

    void exportOfCategoriesWithoutEntries()
    {
        CategoryStore store(Db());
        store.addCategory(QStringLiteral("B"));
        store.addCategory(QStringLiteral("A"));
        w->LoadTree();
        const QString file = QDir::homePath() + QStringLiteral("/empty.vlb");
        script->textAnswers.push_back(file);
        // mnuExport is a second menu item for the same command; the other export tests use
        // mnuFileExport.
        menuItem(*w, "mnuExport")->trigger();
        // B stands before A because categories are written in the order they were created, not by
        // name. The #Files line is written even when no entry follows.
        QCOMPARE(readAll(file), QByteArray("#Categories\r\nB\r\nA\r\n#Files\r\n"));
    }

    void exportWithoutCategoriesAsksNothing()
    {
        // The collection is empty here, and the command ends before it opens the save dialog. No
        // answer is queued, and neither a dialog nor a message may be recorded.
        menuItem(*w, "mnuFileExport")->trigger();
        QCOMPARE(script->asked.size(), 0);
    }

    void failedExportLeavesTheOldFile()
    {
        // The test relies on the folder's permissions, which do not hold root back.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        CategoryStore(Db()).addCategory(QStringLiteral("Rock"));
        w->LoadTree();
        const QString folder = QDir::homePath() + QStringLiteral("/locked");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/old.vlb");
        writeBytes(file, "#Categories\r\nOld\r\n#Files\r\n");
        // The folder loses its write permission while old.vlb keeps its own. A new file can't be
        // created beside it, yet overwriting it in place would be possible, so the unchanged
        // content below shows that the export does not fall back to that.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        script->textAnswers.push_back(file);
        menuItem(*w, "mnuFileExport")->trigger();
        // Restored before the checks, as a failing check returns at once and the folder would stay
        // locked for whoever has to remove it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readAll(file), QByteArray("#Categories\r\nOld\r\n#Files\r\n"));
        QCOMPARE(notices(), 1);
        QCOMPARE(script->last(QStringLiteral("message"))->message.title, QStringLiteral("Export nicht möglich"));
        QVERIFY(script->last(QStringLiteral("message"))->message.text.contains(file));
    }

    void exportIntoAMissingFolderIsReported()
    {
        CategoryStore(Db()).addCategory(QStringLiteral("Rock"));
        w->LoadTree();
        const QString file = QDir::homePath() + QStringLiteral("/no/such/folder/lib.vlb");
        script->textAnswers.push_back(file);
        menuItem(*w, "mnuFileExport")->trigger();
        QCOMPARE(notices(), 1);
        QVERIFY(script->last(QStringLiteral("message"))->message.text.startsWith(
            QStringLiteral("Die Bibliothekendatei konnte nicht geschrieben werden:")));
        // The failed export must not have produced the file, not even an empty one.
        QVERIFY(!QFile::exists(file));
    }

    void rockAndHardrock()
    {
        // Makes the file known to the store under /music, with the two names joined by " - ". The
        // import finds it by that path, so it need not exist on disk.
        const qint64 a = addFile(File{QStringLiteral("A"), QStringLiteral("One"), QStringLiteral("mp3")});
        const qint64 b = addFile(File{QStringLiteral("B"), QStringLiteral("Two"), QStringLiteral("mp3")});
        Q_UNUSED(a);
        Q_UNUSED(b);
        const QString pa = QStringLiteral("/music/A - One.mp3"), pb = QStringLiteral("/music/B - Two.mp3");
        // "Rock" clashes with the existing ROCK and is entered as Rock1; its entries, "rock"
        // included, follow it there. "Hard" is contained in Hardrock. The empty name is contained
        // in every name and goes to the first one listed, again Hardrock. That category thus gets
        // positions 1, 3 and 4 from the file, which are renumbered to 1, 2 and 3. "Jazz" fits no
        // listed name.
        const QByteArray text = "#Categories\r\nHardrock\r\nRock\r\n#Files\r\n"
                                "1,Rock," + QByteArray("A - One.mp3,") + pa.toUtf8() + "\r\n"
                                "1,Hardrock,B - Two.mp3," + pb.toUtf8() + "\r\n"
                                "2,rock,B - Two.mp3," + pb.toUtf8() + "\r\n"
                                "3,Hard,A - One.mp3," + pa.toUtf8() + "\r\n"
                                "1,Jazz,A - One.mp3," + pa.toUtf8() + "\r\n"
                                "4,,B - Two.mp3," + pb.toUtf8() + "\r\n";
        const QString file = QDir::homePath() + QStringLiteral("/rock.vlb");
        writeBytes(file, text);
        CategoryStore(Db()).addCategory(QStringLiteral("ROCK"));
        importFile(file);
        QCOMPARE(notices(), 0);
        // Exactly the name first (Rock became Rock1), containment only for "Hard" and the empty
        // name, a category of its own for a name the file does not list.
        const QStringList expected = {"[ROCK]",
                                      "[Hardrock]",
                                      "1|" + pb + "|B - Two.mp3",
                                      "2|" + pa + "|A - One.mp3",
                                      "3|" + pb + "|B - Two.mp3",
                                      "[Rock1]",
                                      "1|" + pa + "|A - One.mp3",
                                      "2|" + pb + "|B - Two.mp3",
                                      "[Jazz]",
                                      "1|" + pa + "|A - One.mp3"};
        QCOMPARE(library(), expected);
        // Again: Rock2 and Hardrock1; Jazz1 for the entry of the name the file does not list.
        importFile(file);
        // A repeated import adds new categories instead of merging into those of the first. "Rock"
        // passes over the taken Rock1 and becomes Rock2. The listed names are entered in file
        // order before Jazz1, which only an entry asks for.
        const QStringList names = CategoryStore(Db()).libraryCategoryNames();
        QCOMPARE(names, (QStringList{"ROCK", "Hardrock", "Rock1", "Jazz", "Hardrock1", "Rock2", "Jazz1"}));
        QCOMPARE(gaps(), 0);
    }

    void handWrittenFileWithMissingFiles()
    {
        // LF line ends, Windows-1252 umlauts, text before the first header, positions with
        // gaps and out of order, one missing file named twice, another once.
        const QString present = music->filePath(QStringLiteral("Größe.wav"));
        QVERIFY(makeWav(present));
        const QString known = QStringLiteral("/music/K - Known.mp3");
        addFile(File{QStringLiteral("K"), QStringLiteral("Known"), QStringLiteral("mp3")});
        const QString gone = music->filePath(QStringLiteral("gone.mp3"));
        // This file exists on disk, but its name begins with a dot. The expected library lacks it,
        // so it is treated like the missing ones.
        const QString hidden = music->filePath(QStringLiteral(".hidden.wav"));
        QVERIFY(makeWav(hidden));
        QByteArray text = "Meine Bibliothek vom Montag\n\n";
        text += "#Categories\nMüll & Übel\n#Files\n";
        // In order of position the entries are 2 gone, 5 known, 7 gone, 8 hidden, 9 present. The
        // two that can be found move up to 1 and 2, so the order comes from the numbers and not
        // from the lines.
        text += "9,Müll & Übel,Größe.wav," + present.toUtf8() + "\n";
        text += "2,Müll & Übel,gone.mp3," + gone.toUtf8() + "\n";
        text += "5,Müll & Übel,K - Known.mp3," + known.toUtf8() + "\n";
        text += "7,Müll & Übel,gone.mp3," + gone.toUtf8() + "\n";
        text += "8,Müll & Übel,.hidden.wav," + hidden.toUtf8() + "\n";
        const QString file = QDir::homePath() + QStringLiteral("/hand.vlb");
        // The text is put together as UTF-8 and converted as a whole, so names and paths end up in
        // the same encoding.
        writeBytes(file, toWindows1252(QString::fromUtf8(text)));
        importFile(file);
        // Three entries could not be added, yet there is one message for the whole import.
        QCOMPARE(notices(), 1);
        const auto* notice = script->last(QStringLiteral("message"));
        QCOMPARE(notice->message.text,
                 QStringLiteral("Nicht alle Dateien in der Bibliothekendatei konnten der Bibliothek hinzugefügt werden!\n"
                                "Die Dateien konnten auf Ihrem ursprünglichen Platz nicht gefunden werden."));
        QCOMPARE(notice->message.title, QStringLiteral("Hinweis"));
        QCOMPARE(notice->message.icon, platform::MsgIcon::Information);
        QCOMPARE(library(), (QStringList{"[Müll & Übel]", "1|" + known + "|K - Known.mp3",
                                         "2|" + present + "|Größe.wav"}));
    }

    void aFailureLeavesNoHalfCategory()
    {
        addFile(File{QStringLiteral("G"), QStringLiteral("Good")});
        addFile(File{QStringLiteral("B"), QStringLiteral("Bad")});
        const QByteArray good = ",G - Good.mp3,/music/G - Good.mp3\r\n";
        QByteArray text = "#Categories\r\nGroß\r\nKaputt\r\n#Files\r\n";
        // The first category is large and complete. All 6000 entries name the same file, which is
        // allowed.
        for (int i = 1; i <= 6000; ++i)
            text += QByteArray::number(i) + ",Groß" + good;
        // Good, bad, good: the first entry is already inserted when the second fails, so both it
        // and the category "Kaputt" have to be taken back.
        text += "1,Kaputt" + good + "2,Kaputt,B - Bad.mp3,/music/B - Bad.mp3\r\n3,Kaputt" + good;
        const QString file = QDir::homePath() + QStringLiteral("/broken.vlb");
        writeBytes(file, text);
        // The store fails on the second entry of the second category.
        Db().execute(QStringLiteral("Create temp trigger failing before insert on FileCategories "
                                    "when new.Filename = 'B - Bad.mp3' begin select raise(abort, 'disk trouble'); end"));
        // SQLite shows a temp trigger only to the connection that created it. It takes effect here
        // because the import writes through Db() as well.
        importFile(file);
        Db().execute(QStringLiteral("Drop trigger temp.failing"));
        QCOMPARE(notices(), 1); // the failure, in the user's words
        // A category counts as a unit: the finished one stays with all its entries, the one that
        // failed disappears entirely, and the tree is rebuilt even after the failure.
        QCOMPARE(CategoryStore(Db()).libraryCategoryNames(), QStringList{"Groß"});
        QCOMPARE(scalar(QStringLiteral("Select count(*) from FileCategories")), 6000);
        QCOMPARE(gaps(), 0);
        QVERIFY(treeOf(*w)->node(QStringLiteral("CAT_Groß")));
    }

    void noFileIsStoredDuringAScan()
    {
        const QString wav = music->filePath(QStringLiteral("new.wav"));
        QVERIFY(makeWav(wav));
        const QString file = QDir::homePath() + QStringLiteral("/scan.vlb");
        writeBytes(file, "#Categories\r\nNeu\r\n#Files\r\n1,Neu,new.wav," + wav.toUtf8() + "\r\n");
        // No scan is started; the flag alone has to keep the import from storing new files.
        w->scanState().ScanRunning = true;
        importFile(file);
        // Cleared before the checks, because a failing one returns at once and cleanup would then
        // close a window still marked as scanning.
        w->scanState().ScanRunning = false;
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 0);
        QCOMPARE(notices(), 1); // the file counts as not found
        // The category is created even though its only entry is dropped.
        QCOMPARE(library(), QStringList{"[Neu]"});
    }

    void cancelledOrUnreadableImport()
    {
        CategoryStore(Db()).addCategory(QStringLiteral("Rock"));
        // An empty answer stands for a cancelled dialog.
        script->textAnswers.push_back(std::nullopt);
        menuItem(*w, "mnuImport")->trigger();
        QCOMPARE(notices(), 0);
        // LoadTree was not called after the category was added, so the node can only come from the
        // rebuild at the end of the cancelled command.
        QVERIFY(treeOf(*w)->node(QStringLiteral("CAT_Rock"))); // rebuilt all the same

        importFile(QDir::homePath() + QStringLiteral("/nothing-here.vlb"));
        QCOMPARE(notices(), 1);
        QCOMPARE(script->last(QStringLiteral("message"))->message.title, QStringLiteral("Import nicht möglich"));
        QCOMPARE(CategoryStore(Db()).libraryCategoryNames(), QStringList{"Rock"});
    }

    void menuItemsHaveTheirTexts()
    {
        QCOMPARE(menuItem(*w, "mnuFileExport")->text(), QStringLiteral("Bauminhalt exportieren..."));
        QCOMPARE(menuItem(*w, "mnuFileImport")->text(), QStringLiteral("Bauminhalt importieren..."));
        QCOMPARE(menuItem(*w, "mnuExport")->text(), QStringLiteral("Bauminhalt exportieren..."));
        // The export items are enabled even though the collection has no category; it is the
        // command itself that then does nothing.
        for (QAction* a : {menuItem(*w, "mnuFileExport"), menuItem(*w, "mnuFileImport"), menuItem(*w, "mnuExport"),
                           menuItem(*w, "mnuImport")})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        // Cancelling is enough to have the open dialog recorded with its filter, and nothing is
        // imported.
        script->textAnswers.push_back(std::nullopt);
        menuItem(*w, "mnuFileImport")->trigger();
        QCOMPARE(script->last(QStringLiteral("open"))->prompt, QStringLiteral("Vellomar Biliothek (*.vlb)|*.vlb"));
    }
};

// Qt Test finds the test functions through the meta-object. As Q_OBJECT stands in a .cpp here,
// moc's output has to be included after the class, or the meta-object would be undefined at link
// time.
VELLOMAR_TEST_MAIN(LibraryFileTest)
#include "tst_libraryfile.moc"
