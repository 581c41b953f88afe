// The file-list fill: query, filters, row texts, row model, counts and panels.
#include <QtTest>

#include "FileListFixture.h"
#include "core/Errors.h"
#include "mainwindow/FileListRules.h"
#include "store/FileListStore.h"

using fixture::addFile;
using fixture::Controls;

// Most tests store files, set the filter controls and the global sort and letter settings, run one
// fill, and compare the grid's columns or the status panels. The settings have to be in place
// before fill, since a later change does not show until the next one.
class FileListFillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        fixture::freshStore(QStringLiteral("fill"));
        // The row texts use the locale's decimal comma and grouping point, so it is fixed here;
        // "1.234,00 MB" would not come out under an English locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanupTestCase() { closeDb(); }

    void rowTexts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("lengthText");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("zero") << 0 << qint64(0) << "00:00 min" << "0,00 MB";
        QTest::newRow("4:05") << 245 << qint64(1048576) << "04:05 min" << "1,00 MB";
        // Minutes are not carried over into hours: 3725 = 62 * 60 + 5 gives "62:05 min". The size
        // is 1.5 * 1048576 bytes, so one MB is 1048576 bytes.
        QTest::newRow("62 minutes") << 3725 << qint64(1572864) << "62:05 min" << "1,50 MB";
        QTest::newRow("grouping") << 60 << qint64(1048576) * 1234 << "01:00 min" << "1.234,00 MB";
    }
    void rowTexts()
    {
        QFETCH(int, length);
        QFETCH(qint64, size);
        QFETCH(QString, lengthText);
        QFETCH(QString, sizeText);
        const qint64 id = addFile({.artist = "Nena", .title = "Leuchtturm", .size = size, .length = length,
                                   .quality = 192});
        Controls w;
        w.grid.selectedRows().add(1); // a fill forgets the selection
        w.fill();
        // The header counts as a row, so one file makes two.
        QCOMPARE(w.grid.Rows(), 2);
        QCOMPARE(w.grid.TextMatrix(1, 0), QStringLiteral("Nena"));
        QCOMPARE(w.grid.TextMatrix(1, 1), QStringLiteral("Leuchtturm"));
        QCOMPARE(w.grid.TextMatrix(1, 2), lengthText);
        QCOMPARE(w.grid.TextMatrix(1, 3), sizeText);
        QCOMPARE(w.grid.TextMatrix(1, 4), QStringLiteral("192"));
        QCOMPARE(w.grid.TextMatrix(1, 5), QStringLiteral("mp3"));
        // The row's data holds the file's id, which links a grid row back to its record.
        QCOMPARE(qint64(w.grid.RowData(1)), id);
        QCOMPARE(w.grid.rowPath(1), QStringLiteral("/music/Nena - Leuchtturm.mp3"));
        QCOMPARE(w.grid.rowName(1), QStringLiteral("Nena - Leuchtturm.mp3"));
        QCOMPARE(w.grid.selectedRows().count(), 0);
        // A fill ends with the controls in state 0, the selection commands disabled once, the
        // scanning panel blank and the progress bar back at 0.
        QCOMPARE(w.controlsState, 0);
        QCOMPARE(w.selectionCommandsDisabled, 1);
        QCOMPARE(w.panels.value("Scanning"), QString());
        QCOMPARE(w.progress.value(), 0);
    }

    // Each row carries its own file; the paths and names the other parts read are the rows',
    // whatever becomes of the list (a sort, rows cut off, a rename).
    void rowsCarryTheirFiles()
    {
        // B is stored before A but listed after it, so the checks below see the sorted order and
        // not the order of insertion.
        const qint64 b = addFile({.artist = "B", .title = "Two"});
        const qint64 a = addFile({.artist = "A", .title = "One"});
        Controls w;
        w.fill();
        QCOMPARE(w.grid.Rows(), 3);
        // The model counts files from 0, the grid counts from 1 with the header as row 0: model
        // row 0 is grid row 1.
        const FileListModel& model = *w.grid.fileModel();
        QCOMPARE((QList<qint64>{model.row(0).fileId, model.row(1).fileId}), (QList<qint64>{a, b}));
        QCOMPARE(model.row(0).path, QStringLiteral("/music/A - One.mp3"));
        QCOMPARE(model.row(1).name, QStringLiteral("B - Two.mp3"));
        QCOMPARE(w.grid.rowPath(2), QStringLiteral("/music/B - Two.mp3"));
        QCOMPARE(model.rowCount(), 2);

        // Gives the row another path and name, as after a rename. Both the model and the grid's
        // getters have to return the new ones.
        w.grid.setRowFile(1, QStringLiteral("/music/A - Eins.mp3"), QStringLiteral("A - Eins.mp3"));
        QCOMPARE(model.row(0).path, QStringLiteral("/music/A - Eins.mp3"));
        QCOMPARE(w.grid.rowName(1), QStringLiteral("A - Eins.mp3"));

        // The count includes the header, so 2 leaves one file. Asking for a row past the end gives
        // an empty path.
        w.grid.setRows(2); // the second row gone
        QVERIFY(w.grid.rowPath(2).isEmpty());
        QCOMPARE(model.rowCount(), 1);
    }

    // The criteria come from the controls in one place; the read takes them as a value and
    // gives rows and figures without any widget.
    void criteriaFromTheControls()
    {
        Controls w;
        w.search.setText(QStringLiteral("Nena"));
        w.chkTitle.setChecked(false);
        w.album.addItem(QStringLiteral("Album"), 7);
        // The combo's first entry, at index 0, stands for no filter, so the album added here is at
        // index 1 and its data, 7, becomes the id.
        w.album.setCurrentIndex(1);
        w.wav.setChecked(false);
        G().LetterFilter = QStringLiteral("N");
        G().SortByInterpret = false;
        G().SortByTitle = true;
        G().SortOrder = QStringLiteral("DESC");
        // The empty second argument means no list of ids, which is why listMode has to be false
        // below.
        const FileListCriteria c = fileListCriteria(w.c, QString());
        QCOMPARE(c.searchText, QStringLiteral("Nena"));
        QVERIFY(c.searchInterpret && !c.searchTitle);
        QCOMPARE(c.albumId, std::optional<qint64>(7));
        // Combos left at their first entry give no value at all, which is different from an id of
        // 0.
        QVERIFY(!c.driveId && !c.genreId && !c.listMode);
        QVERIFY(c.viewMp3 && !c.viewWav && c.viewOgg);
        QCOMPARE(c.letter, QStringLiteral("N"));
        QCOMPARE(c.sort, FileListSortKey::Title);
        QVERIFY(c.descending);
    }

    void readByCriteria_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("ogg");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("artists");
        QTest::newRow("all") << "" << "All" << true << false << QStringList{"Abba", "Ärzte", "Nena"};
        QTest::newRow("descending") << "" << "All" << true << true << QStringList{"Nena", "Ärzte", "Abba"};
        QTest::newRow("no ogg") << "" << "All" << false << false << QStringList{"Abba", "Nena"};
        QTest::newRow("letter N") << "" << "N" << true << false << QStringList{"Nena"};
        // The text may stand anywhere in the name: "rzt" finds Ärzte from its second letter on.
        QTest::newRow("search") << "rzt" << "All" << true << false << QStringList{"Ärzte"};
    }
    void readByCriteria()
    {
        QFETCH(QString, search);
        QFETCH(QString, letter);
        QFETCH(bool, ogg);
        QFETCH(bool, descending);
        QFETCH(QStringList, artists);
        addFile({.artist = "Nena", .title = "Leuchtturm"});
        addFile({.artist = "Ärzte", .title = "Westerland", .extension = QStringLiteral("ogg"), .size = 2097152});
        addFile({.artist = "Abba", .title = "SOS"});
        FileListCriteria criteria;
        criteria.searchText = search;
        criteria.letter = letter;
        criteria.viewOgg = ogg;
        criteria.descending = descending;
        int records = 0;
        // The callback runs once for each record read, so the counter gives the number of records
        // before the letter and the view are applied.
        const FileListResult result = readFileList(criteria, [&records](float) { ++records; });
        QStringList got;
        for (std::size_t i = 0; i < result.rows.size(); ++i) {
            const FileListRow r = result.row(i);
            got << r.artist;
            QVERIFY(r.fileId > 0);
            QCOMPARE(r.path, QStringLiteral("/music/") + r.name);
        }
        QCOMPARE(got, artists);
        // With ogg switched off two rows are listed, and with letter N one, but three records are
        // read each time. The search alone reduces the reading, to 1.
        QCOMPARE(records, search.isEmpty() ? 3 : 1);
        // Every file here has its own artist, so the artist count equals the number of records
        // read.
        QCOMPARE(result.figures.interprets, QString::number(records));
    }

    void emptyListPanels()
    {
        Controls w;
        w.fill();
        QCOMPARE(w.grid.Rows(), 1);
        // Zero takes the plural in each panel, and the size is a bare 0 without decimals.
        QCOMPARE(w.panels.value("Filecount"), QStringLiteral("0 Dateien / (0 MB)"));
        QCOMPARE(w.panels.value("Interprets"), QStringLiteral("0 Interpreten"));
        QCOMPARE(w.panels.value("Titles"), QStringLiteral("0 Titel"));
        QCOMPARE(w.panels.value("Albums"), QStringLiteral("0 Alben"));
    }

    void singularPanels()
    {
        addFile({.artist = "Udo", .title = "Sonderzug", .size = 262144});
        Controls w;
        const FileListFigures f = w.fill();
        // The total has its own number format: 262144 bytes are 0.25 MB and show as ".25", with a
        // point and no leading zero, unlike the "0,00 MB" style of the rows. One record makes each
        // noun singular.
        QCOMPARE(w.panels.value("Filecount"), QStringLiteral("1 Datei / (.25 MB)"));
        QCOMPARE(w.panels.value("Interprets"), QStringLiteral("1 Interpret"));
        QCOMPARE(w.panels.value("Titles"), QStringLiteral("1 Titel"));
        QCOMPARE(w.panels.value("Albums"), QStringLiteral("1 Album"));
        QCOMPARE(f.sizeMB, 0.25);
        QVERIFY(f.progressStep.has_value());
        // The step is 100 divided by the number of files, so a single file fills the bar at once.
        QCOMPARE(*f.progressStep, 100.0);
    }

    void megabyteTotal_data()
    {
        QTest::addColumn<double>("mb");
        QTest::addColumn<QString>("text");
        // The total keeps at most two decimals and drops trailing zeros: 2.006 becomes "2.01",
        // 1234.5 stays "1234.5" and 3.0 becomes "3".
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("quarter") << 0.25 << ".25";
        QTest::newRow("trailing zero") << 1234.5 << "1234.5";
        QTest::newRow("rounded") << 2.006 << "2.01";
        QTest::newRow("whole") << 3.0 << "3";
    }
    void megabyteTotal()
    {
        QFETCH(double, mb);
        QFETCH(QString, text);
        QCOMPARE(filelist::megabyteTotalText(mb), text);
    }

    void letterFilter_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("byArtist");
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QStringList>("artists");
        // Upper and lower case plain letters count alike, but the umlauts do not: Ärzte is listed
        // under A and also under "other", ärger under "other" alone.
        QTest::newRow("A by artist") << "A" << true << false << QStringList{"abba", "Abba", "Ärzte"};
        QTest::newRow("other by artist") << "other" << true << false << QStringList{"2raumwohnung", "ärger", "Ärzte"};
        // The artist abba comes in through the title Bang. In the next case the titles are left
        // out, and no artist starts with B.
        QTest::newRow("B by both") << "B" << true << true << QStringList{"abba"};
        QTest::newRow("B by artist") << "B" << true << false << QStringList{};
        // With both boxes off there is no field to apply the letter to, so all six files stay.
        QTest::newRow("Z by neither") << "Z" << false << false
                                      << QStringList{"2raumwohnung", "abba", "Abba", "ärger", "Ärzte", "Zappa"};
    }
    void letterFilter()
    {
        QFETCH(QString, letter);
        QFETCH(bool, byArtist);
        QFETCH(bool, byTitle);
        QFETCH(QStringList, artists);
        addFile({.artist = "Abba", .title = "Waterloo"});
        addFile({.artist = "abba", .title = "Bang"});
        addFile({.artist = "Ärzte", .title = "Schrei"});
        addFile({.artist = "ärger", .title = "Nichts"});
        addFile({.artist = "2raumwohnung", .title = "Sasha"});
        addFile({.artist = "Zappa", .title = "Peaches"});
        Controls w;
        w.chkInterpret.setChecked(byArtist);
        w.chkTitle.setChecked(byTitle);
        G().LetterFilter = letter;
        w.fill();
        QStringList got = w.column(0);
        // Both lists are sorted because this test is about which files pass, not about their
        // order.
        got.sort();
        QStringList want = artists;
        want.sort();
        QCOMPARE(got, want);
    }

    void countsIgnoreLetterAndView()
    {
        addFile({.artist = "Abba", .title = "Waterloo", .album = "Arrival"});
        addFile({.artist = "Zappa", .title = "Peaches", .album = "Hot Rats"});
        addFile({.artist = "Zappa", .title = "Willie", .extension = "wav", .album = "Hot Rats"});
        Controls w;
        w.chkTitle.setChecked(false);
        w.wav.setChecked(false);
        // The letter leaves the two Zappa files and the view then drops the wav, so one file is
        // listed.
        G().LetterFilter = QStringLiteral("Z");
        w.fill();
        QCOMPARE(w.grid.Rows(), 2);
        QCOMPARE(w.panels.value("Filecount"), QStringLiteral("1 Datei / (1 MB)"));
        // The file count follows the list, but the other figures cover all three records: two
        // artists, three titles and two albums.
        QCOMPARE(w.panels.value("Interprets"), QStringLiteral("2 Interpreten"));
        QCOMPARE(w.panels.value("Titles"), QStringLiteral("3 Titel"));
        QCOMPARE(w.panels.value("Albums"), QStringLiteral("2 Alben"));
    }

    void searchAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byArtist");
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("umlaut, other case") << "ärzte" << true << true << QStringList{"Schrei"};
        QTest::newRow("upper case") << "SCHREI" << true << true << QStringList{"Schrei"};
        QTest::newRow("apostrophe") << "don't" << true << true << QStringList{"Don't Stop"};
        // The underscore matches any single character, so "sch_ei" finds Schrei.
        QTest::newRow("underscore any char") << "sch_ei" << true << true << QStringList{"Schrei"};
        // No title contains o followed directly by an apostrophe, as "Don't" has an n between
        // them. The artist O'Brien has it, which the next case finds.
        QTest::newRow("title only") << "o'" << false << true << QStringList{};
        QTest::newRow("artist only") << "o'" << true << false << QStringList{"Danny Boy"};
        // Two blanks are searched as they are and match nothing; if they were trimmed, the empty
        // search would list every file.
        QTest::newRow("blanks are kept") << "  " << true << true << QStringList{};
        // With neither field ticked the text has nothing to search in and is ignored, so all three
        // files appear.
        QTest::newRow("neither box") << "zzz" << false << false << QStringList{"Danny Boy", "Don't Stop", "Schrei"};
    }
    void searchAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, byArtist);
        QFETCH(bool, byTitle);
        QFETCH(QStringList, titles);
        addFile({.artist = "Die Ärzte", .title = "Schrei"});
        addFile({.artist = "Fleetwood", .title = "Don't Stop"});
        addFile({.artist = "Van O'Brien", .title = "Danny Boy"});
        Controls w;
        w.search.setText(text);
        w.chkInterpret.setChecked(byArtist);
        w.chkTitle.setChecked(byTitle);
        // Sorting by title fixes the order, so the column can be compared directly without sorting
        // it in the test.
        G().SortByInterpret = false;
        G().SortByTitle = true;
        w.fill();
        QCOMPARE(w.column(1), titles);
    }

    void comboFilters()
    {
        addFile({.artist = "A", .title = "one", .album = "X", .drive = "/", .genre = 17});
        addFile({.artist = "B", .title = "two", .album = "Y", .drive = "/mnt", .genre = 255});
        addFile({.artist = "C", .title = "three", .album = "Y", .drive = "/mnt", .genre = 17});
        // Looks up the id a name got in its table, as the ids are handed out when the files are
        // stored. Table and column names go into the statement's text; the value is bound as a
        // parameter.
        const auto id = [](const char* table, const char* col, const char* key, const char* value) {
            return Db().query(QStringLiteral("Select %1 from %2 where %3 = ?").arg(col, table, key),
                              {QString::fromUtf8(value)}).value(0, 0);
        };
        Controls w;
        w.drive.addItem("/mnt", id("Drive", "Drive_id", "Drive", "/mnt"));
        // The genre number is the one stored with the file, so it needs no lookup.
        w.genre.addItem("kein", 255);
        w.album.addItem("Y", id("Albums", "Album_id", "Name", "Y"));
        w.drive.setCurrentIndex(1);
        w.fill();
        QCOMPARE(w.column(1), (QStringList{"two", "three"}));
        // The filters add up: the drive leaves B and C, and genre 255 then leaves only B.
        w.genre.setCurrentIndex(1);
        w.fill();
        QCOMPARE(w.column(1), (QStringList{"two"}));
        // Index 0 lifts a filter again, so the album is tested alone.
        w.drive.setCurrentIndex(0);
        w.genre.setCurrentIndex(0);
        w.album.setCurrentIndex(1);
        w.fill();
        QCOMPARE(w.column(1), (QStringList{"two", "three"}));
    }

    void listModeKeepsLetterViewAndSort()
    {
        const qint64 a = addFile({.artist = "Berta", .title = "one"});
        const qint64 b = addFile({.artist = "Anton", .title = "two", .extension = "wav"});
        const qint64 c = addFile({.artist = "Bodo", .title = "three"});
        addFile({.artist = "Bernd", .title = "four"});
        Controls w;
        // Neither this search nor the album 999 fits any file. Rows still appear, because a list
        // of ids takes the place of the search and combo filters.
        w.search.setText(QStringLiteral("nothing matches this"));
        w.album.addItem("none", 999);
        w.album.setCurrentIndex(1);
        // The flag is set together with the id list; criteriaFromTheControls covers a fill without
        // either.
        G().ShowInGridActive = true;
        G().SortOrder = QStringLiteral("DESC");
        // The ids may be separated by a comma with or without a blank, and this text mixes both.
        // Bernd is not in the list and has to stay out, while the descending sort still applies.
        w.fill(QStringLiteral("%1, %2,%3").arg(a).arg(b).arg(c));
        QCOMPARE(w.column(0), (QStringList{"Bodo", "Berta", "Anton"}));
        G().LetterFilter = QStringLiteral("B");
        w.wav.setChecked(false);
        // Letter and view do work on an id list: Anton fails both the letter B and the
        // switched-off wav.
        w.fill(QStringLiteral("%1, %2,%3").arg(a).arg(b).arg(c));
        QCOMPARE(w.column(0), (QStringList{"Bodo", "Berta"}));
        // The artist count is still 3, as it covers the whole id list before letter and view are
        // applied.
        QCOMPARE(w.panels.value("Interprets"), QStringLiteral("3 Interpreten"));
    }

    // Both forms the callers hand over read back as the same numbers in the same order.
    void idListRoundTrip_data()
    {
        using Sep = FileListStore::IdSeparator;
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("text");
        // No ids give an empty text, and that text reads back as an empty list.
        QTest::newRow("empty") << QList<qint64>{} << int(Sep::Comma) << "";
        QTest::newRow("one, tree") << QList<qint64>{7} << int(Sep::Comma) << "7";
        QTest::newRow("one, chart") << QList<qint64>{7} << int(Sep::CommaBlank) << "7";
        QTest::newRow("tree") << QList<qint64>{3, 12, 1} << int(Sep::Comma) << "3,12,1";
        QTest::newRow("chart") << QList<qint64>{3, 12, 1} << int(Sep::CommaBlank) << "3, 12, 1";
        // Repeated ids are kept, not merged. The large one is 2^53 + 1, the first whole number a
        // double cannot hold, so any detour through floating point would change it.
        QTest::newRow("twice and large") << QList<qint64>{5, 5, 9007199254740993LL} << int(Sep::Comma)
                                         << "5,5,9007199254740993";
    }
    void idListRoundTrip()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(int, separator);
        QFETCH(QString, text);
        const std::vector<qint64> numbers(ids.cbegin(), ids.cend());
        // The separator travels through the table as an int and is turned back into its enum here.
        const QString built =
            FileListStore::buildFileIdList(numbers, static_cast<FileListStore::IdSeparator>(separator));
        QCOMPARE(built, text);
        QCOMPARE(FileListStore::parseFileIdList(built), numbers);
    }

    void listModeRejectsWhatIsNotANumber()
    {
        addFile({.artist = "A", .title = "a"});
        Controls w;
        G().ShowInListActive = true;
        // The numbers before the bad part do not save the list: it is refused as a whole with an
        // AppError. The count below shows that none of the text ran as a statement.
        QVERIFY_THROWS_EXCEPTION(AppError, w.fill(QStringLiteral("1, 2); delete from Files; --")));
        QCOMPARE(Db().query(QStringLiteral("Select Count(*) from Files")).value(0, 0).toInt(), 1);
    }

    void viewOptions()
    {
        addFile({.artist = "A", .title = "mp3 file"});
        addFile({.artist = "B", .title = "wav file", .extension = "wav"});
        addFile({.artist = "C", .title = "ogg file", .extension = "ogg"});
        addFile({.artist = "D", .title = "flac file", .extension = "flac"});
        Controls w;
        w.wav.setChecked(false);
        w.mp3.setChecked(false);
        w.fill();
        // Switching off mp3 and wav hides just those two; the flac file stays although neither box
        // names its type.
        QCOMPARE(w.column(1), (QStringList{"ogg file", "flac file"}));
    }

    void sortColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("titles");
        // Indexed by column number. Each entry lists the expected titles in ascending order, with
        // the titles serving as names for the three files.
        const QStringList asc[] = {
            {"t-anna", "t-aerzte", "t-berta"},  // artist: Anna, Ärzte, berta
            {"a-title", "B-title", "c-title"},  // title
            {"t-anna", "t-berta", "t-aerzte"},  // length 10, 20, 30
            {"t-berta", "t-anna", "t-aerzte"},  // size
            {"t-aerzte", "t-berta", "t-anna"},  // quality 64, 128, 320
            {"t-anna", "t-berta", "t-aerzte"},  // extension mp3, ogg, wav
        };
        const char* names[] = {"artist", "title", "length", "size", "quality", "extension"};
        for (int c = 0; c < 6; ++c) {
            QTest::newRow(qPrintable(QStringLiteral("%1 ASC").arg(names[c]))) << c << "ASC" << asc[c];
            QStringList desc = asc[c];
            // Reversing is enough for the descending case because no two files share a value in
            // any sorted column; with ties the order would not simply turn round.
            std::reverse(desc.begin(), desc.end());
            QTest::newRow(qPrintable(QStringLiteral("%1 DESC").arg(names[c]))) << c << "DESC" << desc;
        }
    }
    void sortColumns()
    {
        QFETCH(int, column);
        QFETCH(QString, order);
        QFETCH(QStringList, titles);
        addFile({.artist = "berta", .title = "t-berta", .extension = "ogg", .size = 100, .length = 20, .quality = 128});
        addFile({.artist = "Anna", .title = "t-anna", .size = 200, .length = 10, .quality = 320});
        addFile({.artist = "Ärzte", .title = "t-aerzte", .extension = "wav", .size = 300, .length = 30,
                 .quality = 64});
        // For the title column the titles have to be in an order of their own, so they are
        // renamed. NameKey is changed along with Name and holds the lower-case form, which puts
        // "B-title" between a and c instead of in front of both.
        if (column == 1) {
            Db().execute(QStringLiteral("Update Titel set Name = 'B-title', NameKey = 'b-title' where Name = 't-berta'"));
            Db().execute(QStringLiteral("Update Titel set Name = 'a-title', NameKey = 'a-title' where Name = 't-anna'"));
            Db().execute(QStringLiteral("Update Titel set Name = 'c-title', NameKey = 'c-title' where Name = 't-aerzte'"));
        }
        Globals& g = G();
        // Exactly one of the six flags is true for each column from 0 to 5, so no sort key left
        // from before can take part.
        g.SortByInterpret = column == 0;
        g.SortByTitle = column == 1;
        g.SortByLength = column == 2;
        g.SortBySize = column == 3;
        g.SortByQuality = column == 4;
        g.SortByExtension = column == 5;
        g.SortOrder = order;
        Controls w;
        w.fill();
        QCOMPARE(w.column(1), titles);
    }

    void umlautSortsBesideItsLetter()
    {
        for (const char* a : {"Zappa", "Ärzte", "abba", "Otto", "Öl", "Bap", "ärger", "Udo", "Über"})
            addFile({.artist = QString::fromUtf8(a), .title = QString::fromUtf8(a)});
        Controls w;
        w.fill();
        // An umlaut sorts as its plain letter and case is ignored: ärger comes after abba because
        // r follows b, Öl before Otto because l precedes t, and Über before Udo because b precedes
        // d.
        QCOMPARE(w.column(0), (QStringList{"abba", "ärger", "Ärzte", "Bap", "Öl", "Otto", "Über", "Udo", "Zappa"}));
    }

    void progressStopsShortWithFilters()
    {
        for (int i = 0; i < 4; ++i)
            addFile({.artist = QStringLiteral("A%1").arg(i), .title = "x"});
        Controls w;
        int highest = 0;
        // The bar is back at 0 when fill returns, so the highest value has to be caught through
        // the signal, connected before the fill.
        connect(&w.progress, &QProgressBar::valueChanged, this, [&](int v) { highest = std::max(highest, v); });
        w.search.setText(QStringLiteral("A1"));
        w.fill();
        // The step comes from all four files, 100 / 4 = 25, but the search reads one record, so
        // the bar gets no further than 25.
        QCOMPARE(highest, 25);
        QCOMPARE(w.progress.value(), 0);
    }
};

VELLOMAR_TEST_MAIN(FileListFillTest)
#include "tst_filelist_fill.moc"
