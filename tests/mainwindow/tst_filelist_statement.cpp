// The list shows what its statement returns: the same rows, in the same order, with the same
// texts, whether the rows are read anew or come from the rows the window already holds.
#include <QtTest>

#include "FileListFixture.h"
#include "mainwindow/FileListRules.h"
#include "store/FileListStore.h"
#include "store/Schema.h"

using fixture::addFile;
using fixture::Controls;

namespace {

// One shown row: the six texts, then File_id, path and name.
QStringList shownRow(const FlexGrid& grid, int row)
{
    QStringList out;
    for (int c = 0; c < filelist::ColumnCount; ++c)
        out << grid.TextMatrix(row, c);
    // The id is turned into text so that the whole row can be compared as nine strings with what
    // statementRows builds. Both put the fields in the same order, and a change here needs the
    // same change there.
    out << QString::number(grid.RowData(row)) << grid.rowPath(row) << grid.rowName(row);
    return out;
}

// Starts at 1 because row 0 holds the headings. A grid with nothing but its heading row gives an
// empty list.
QList<QStringList> shownRows(const FlexGrid& grid)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid.Rows(); ++r)
        rows << shownRow(grid, r);
    return rows;
}

// A stored value as a number, as SQLite itself turns it into one ("90 s" is 90, NULL 0).
qint64 asInteger(const QVariant& value)
{
    // The conversion is left to SQLite so that it follows the database's own rules: the cast keeps
    // the leading digits of a text, and coalesce turns the NULL that a cast of NULL gives into 0.
    // It costs one query per value, which is fine for a dozen rows.
    return Db().query(QStringLiteral("Select coalesce(cast(? as integer), 0)"), {value}).value(0, 0).toLongLong();
}

// The statement run as it is, its records turned into the row texts, the letter and view
// options applied, the names put in the user's order where the program sorts them.
QList<QStringList> statementRows(const FileListCriteria& criteria)
{
    QVariantList params;
    // The statement and its parameters come from one call, since the values in params have to
    // match the placeholders of this very text.
    const QString sql = FileListStore::mainStatement(criteria, criteria.sort, criteria.descending, &params);
    const platform::RecordSet records = Db().query(sql, params);
    const QLocale locale;
    QList<QStringList> rows;
    for (const platform::RecordSet::Row& r : records) {
        const QString title = r[filelistcol::Title].toString();
        const QString artist = r[filelistcol::Interpret].toString();
        // With both fields searched, one passing field is enough: a row whose artist fails the
        // letter stays if its title passes. With neither box checked the letter drops nothing.
        if (criteria.letter != QLatin1String("All")) {
            const bool a = criteria.searchInterpret && filelist::letterPasses(artist, criteria.letter);
            const bool t = criteria.searchTitle && filelist::letterPasses(title, criteria.letter);
            if ((criteria.searchInterpret || criteria.searchTitle) && !a && !t)
                continue;
        }
        const QString extension = r[filelistcol::Extension].toString();
        if (!filelist::viewPasses(extension, criteria.viewMp3, criteria.viewWav, criteria.viewOgg))
            continue;
        // Length and size go through asInteger, so a NULL is shown as the text for 0 and a stored
        // "90 s" as the text for 90.
        rows << QStringList{artist,
                            title,
                            filelist::lengthText(asInteger(r[filelistcol::Length])),
                            filelist::sizeText(asInteger(r[filelistcol::SizeInBytes]), locale) + QStringLiteral(" MB"),
                            QString::number(r[filelistcol::Quality].toLongLong()),
                            extension,
                            r[filelistcol::FileId].toString(),
                            r[filelistcol::Path].toString(),
                            r[filelistcol::Name].toString()};
    }
    // For the other four sort keys the order of the statement stands. The sort must be stable, as
    // names the collator holds equal have to keep the order the statement gave them. Descending
    // turns the comparison round, not the list, so such ties are not reversed.
    if (criteria.sort == FileListSortKey::Interpret || criteria.sort == FileListSortKey::Title) {
        const int column = criteria.sort == FileListSortKey::Interpret ? 0 : 1;
        const QCollator collator = filelist::listCollator();
        std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
            const int c = collator.compare(a[column], b[column]);
            return criteria.descending ? c > 0 : c < 0;
        });
    }
    return rows;
}

// Assigns all six flags, so the one left from an earlier sort is cleared and exactly one is set.
// It has to run before fileListCriteria is called, so that the criteria carry the wanted sort.
void setSort(FileListSortKey sort, bool descending)
{
    Globals& g = G();
    g.SortByInterpret = sort == FileListSortKey::Interpret;
    g.SortByTitle = sort == FileListSortKey::Title;
    g.SortByQuality = sort == FileListSortKey::Quality;
    g.SortByLength = sort == FileListSortKey::Length;
    g.SortByExtension = sort == FileListSortKey::Extension;
    g.SortBySize = sort == FileListSortKey::Size;
    g.SortOrder = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

// Ties in every column, NULLs, case variants, umlauts and accents, wildcard characters.
void addCollection()
{
    // The first two rows differ in letter case alone; size, length and quality tie.
    addFile({.artist = "Abba", .title = "Waterloo", .size = 3000000, .length = 200, .quality = 128});
    addFile({.artist = "abba", .title = "waterloo", .size = 3000000, .length = 200, .quality = 128});
    // The id is kept because the NULLs are written by an Update further down.
    const qint64 nulls = addFile({.artist = "Ärzte", .title = "Schrei", .extension = "ogg", .quality = 320});
    addFile({.artist = "ärger", .title = "Öde", .extension = "wav", .size = 0, .length = 0, .quality = 64});
    addFile({.artist = "Émile", .title = "Été", .size = 1, .length = 200, .quality = 128});
    // The underscore here and the percent sign in the next row are wildcards in a LIKE pattern,
    // and the searches for "_e" and "%" aim at them.
    addFile({.artist = "Zoë", .title = "Zebra_e", .extension = "flac", .size = 1048576, .length = 3725,
             .quality = 192});
    addFile({.artist = "Zappa", .title = "a%b", .size = 3000000, .length = 60, .quality = 128});
    addFile({.artist = "2raumwohnung", .title = "Sasha", .extension = "ogg", .size = 5, .length = 200,
             .quality = 320});
    // Same texts and figures as the first row. Just the id and the path tell the two apart, so a
    // wrong order among ties shows up.
    addFile({.artist = "Abba", .title = "Waterloo", .size = 3000000, .length = 200, .quality = 128,
             .path = "/other/Abba - Waterloo.mp3"});
    const qint64 noTitle = addFile({.artist = "Nobody", .title = "Lost"});
    addFile({.artist = "ABBA", .title = "SOS", .extension = "ogg", .size = 0, .length = 0, .quality = 64});
    Db().execute(QStringLiteral("Update Files set Length = NULL, SizeInBytes = NULL where File_id = ?"), {nulls});
    Db().execute(QStringLiteral("Update Files set Title_id = NULL where File_id = ?"), {noTitle});
}

} // namespace

// Fills the grid in several ways and compares it with rows worked out straight from the statement.
// The expected rows are not written down, so a change to the statement changes both sides.
class FileListStatementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before each data row too, so addCollection starts from a new store and its rows do
        // not pile up.
        fixture::freshStore(QStringLiteral("statement"));
        // Set before any text is made, since statementRows formats sizes with the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanupTestCase() { closeDb(); }

    void sameAsStatement_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("byArtist");
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("wav");
        QTest::addColumn<bool>("lengthAsText");
        const char* sortNames[] = {"artist", "title", "length", "size", "quality", "extension"};
        const FileListSortKey sorts[] = {FileListSortKey::Interpret, FileListSortKey::Title, FileListSortKey::Length,
                                         FileListSortKey::Size, FileListSortKey::Quality, FileListSortKey::Extension};
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("descending");
        // Six keys, two directions and six cases give 72 data rows.
        for (int s = 0; s < 6; ++s) {
            for (bool desc : {false, true}) {
                const QString order = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
                // Builds names such as "search a title DESC" and hands back the new data row as a
                // pointer, to be filled by the stream that follows. The values must keep the order
                // of the addColumn calls; the sort key travels as an int and is cast back in the
                // test.
                const auto row = [&](const char* what) {
                    return &QTest::newRow(qPrintable(QLatin1String(what) + QLatin1Char(' ') +
                                                     QLatin1String(sortNames[s]) + order));
                };
                *row("fill") << "" << true << true << "All" << true << false << int(sorts[s]) << desc;
                *row("search a") << "a" << true << true << "All" << true << false << int(sorts[s]) << desc;
                *row("search Ä, artists") << "Ä" << true << false << "All" << true << false << int(sorts[s]) << desc;
                *row("search _e, titles") << "_e" << false << true << "All" << true << false << int(sorts[s]) << desc;
                *row("search %, letter A, no wav") << "%" << true << true << "A" << false << false << int(sorts[s])
                                                   << desc;
                *row("length stored as text") << "" << true << true << "All" << true << true << int(sorts[s]) << desc;
            }
        }
    }
    void sameAsStatement()
    {
        QFETCH(QString, search);
        QFETCH(bool, byArtist);
        QFETCH(bool, byTitle);
        QFETCH(QString, letter);
        QFETCH(bool, wav);
        QFETCH(bool, lengthAsText);
        QFETCH(int, sort);
        QFETCH(bool, descending);
        addCollection();
        // Must come before the first fill, so that the held rows contain the text. SQLite orders
        // texts after numbers, so this row can land elsewhere than the number 90 would, which
        // belongs before 200.
        if (lengthAsText)
            Db().execute(QStringLiteral("Update Files set Length = '90 s' where Name = 'Zappa - a%b.mp3'"));

        // Declared before the controls that point to it, so it outlives them.
        FileListCache kept;
        Controls w;
        w.cache = &kept;
        w.fill(); // the window's first fill: all rows, by artist
        w.search.setText(search);
        w.chkInterpret.setChecked(byArtist);
        w.chkTitle.setChecked(byTitle);
        w.wav.setChecked(wav);
        G().LetterFilter = letter;
        setSort(FileListSortKey(sort), descending);
        // Taken after the boxes, the letter and the sort are set, so that the expected rows and
        // the next fill use the same choice.
        const FileListCriteria criteria = fileListCriteria(w.c, QString());
        const QList<QStringList> want = statementRows(criteria);
        // Two empty lists would compare equal and prove nothing.
        QVERIFY(!want.isEmpty());

        w.fill(); // from the rows held
        QCOMPARE(shownRows(w.grid), want);
        // The four counts are joined into one string and compared again after the last fill, which
        // works without held rows.
        const QString counts = w.panels.value("Filecount") + w.panels.value("Interprets") + w.panels.value("Titles")
                               + w.panels.value("Albums");

        FileListCache fresh;
        w.cache = &fresh;
        w.fill(); // read anew into the held rows
        QCOMPARE(shownRows(w.grid), want);
        // Also needed because fresh is declared after w and is destroyed first; w must not keep
        // pointing to it.
        w.cache = nullptr;
        w.fill(); // read by the statement alone
        QCOMPARE(shownRows(w.grid), want);
        QCOMPARE(w.panels.value("Filecount") + w.panels.value("Interprets") + w.panels.value("Titles")
                     + w.panels.value("Albums"),
                 counts);
    }

    // Rows held are given up when the store changes, through this connection or another.
    void changesShowAtTheNextFill()
    {
        addCollection();
        FileListCache kept;
        Controls w;
        w.cache = &kept;
        w.fill();
        // Includes the heading row, which does not matter as only the difference is checked.
        const int before = w.grid.Rows();

        addFile({.artist = "Neu", .title = "Neuer Titel"});
        w.fill();
        QCOMPARE(w.grid.Rows(), before + 1);
        QVERIFY(w.column(1).contains(QStringLiteral("Neuer Titel")));

        {
            // A second connection to the same database file. The block closes it again before the
            // next fill.
            platform::DbConnection other;
            QVERIFY(openStore(other, Db().path()));
            other.execute(QStringLiteral("Update Titel set Name = 'Anders' where Name = 'Neuer Titel'"));
        }
        w.fill();
        // Both checks are needed: the new name must be there and the old one gone, so the row was
        // replaced and not added to.
        QVERIFY(w.column(1).contains(QStringLiteral("Anders")));
        QVERIFY(!w.column(1).contains(QStringLiteral("Neuer Titel")));

        // Unchanged: the next fill shows the same.
        const QList<QStringList> shown = shownRows(w.grid);
        w.fill();
        QCOMPARE(shownRows(w.grid), shown);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
VELLOMAR_TEST_MAIN(FileListStatementTest)
#include "tst_filelist_statement.moc"
