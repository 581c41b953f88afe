/*
 * Feeds hand-made tool output and file names to the functions that read Ogg tags and facts, and
 * compares the fields they fill. Single lines go through a table to applyCommentLine or
 * applyListingLine, whole listings built with entry() go to parseOggListing together with the
 * paths that were asked for, and names go to OggTagsFromFileName. Tags are expected from comment
 * lines and facts from the listing, so several tests put text of one kind where the other is read.
 */
#include <QtTest>

#include "scanner/OggListing.h"

// The listing rules on text alone, without running the tool.
class OggListingTest : public QObject {
    Q_OBJECT

    static QString entry(const QString& path, const QString& comments, const QString& bitrateLine,
                         const QString& size = QStringLiteral("8178"), const QString& length = QStringLiteral("0m:03.000s"))
    {
        // All five texts go in with one arg() call, so a percent sign inside a path or comment is
        // not taken for a place marker. The comments stand after the bitrate line but before the
        // stream's size and length, and since no line break follows them in the template, they
        // must bring their own.
        return QStringLiteral("Processing file \"%1\"...\n\n"
                              "New logical stream (#1, serial: 75ee25ce): type vorbis\n"
                              "Vorbis headers parsed for stream 1, information follows...\n"
                              "Version: 0\nVendor: Xiph.Org libVorbis I 20200704 (Reducing Environment)\n"
                              "Channels: 2\nRate: 44100\n\n%3\nUpper bitrate not set\nLower bitrate not set\n"
                              "User comments section follows...\n%2"
                              "Vorbis stream 1:\n\tTotal data length: %4 bytes\n\tPlayback length: %5\n"
                              "\tAverage bitrate: 21.808000 kb/s\nLogical stream 1 ended\n")
            .arg(path, comments, bitrateLine, size, length);
    }

private Q_SLOTS:
    // Each row holds one input line, the field to look at and the text expected in it. An empty
    // expected value means that the line must leave the field unset.
    void keywordLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Comma and point both end the whole number, and the fraction is dropped: "160,000000"
        // gives 160. Without either mark, as in "96 kb/s" below, no bitrate is taken.
        QTest::newRow("bitrate with comma") << "Nominal bitrate: 160,000000 kb/s" << "bitrate" << "160";
        QTest::newRow("bitrate with point") << "Nominal bitrate: 128.000000 kb/s" << "bitrate" << "128";
        QTest::newRow("bitrate not set") << "Nominal bitrate not set" << "bitrate" << "";
        QTest::newRow("bitrate without a point") << "Nominal bitrate: 96 kb/s" << "bitrate" << "";
        QTest::newRow("size") << "\tTotal data length: 2048 bytes" << "size" << "2048";
        QTest::newRow("size upper case") << "Total data length: 2048 BYTES" << "size" << "2048";
        // Minutes and seconds become whole seconds: 3 * 60 + 9.345 is 189.345, stored as 189.
        QTest::newRow("length") << "\tPlayback length: 3m:09.345s" << "length" << "189";
        // Halves go to the even neighbour, so 8.5 becomes 8 while 9.5 in the next row becomes 10.
        // Plain rounding up would fail the first row, cutting off would fail the second.
        QTest::newRow("length half down to even") << "Playback length: 0m:08.5s" << "length" << "8";
        QTest::newRow("length half up to even") << "Playback length: 0m:09.5s" << "length" << "10";
        // Minutes may pass 59, as there is no hour part: 61 * 60 + 40 is 3700.
        QTest::newRow("length over an hour") << "Playback length: 61m:40.000s" << "length" << "3700";
        QTest::newRow("length of 600 minutes") << "Playback length: 600m:00.000s" << "length" << "36000";
        QTest::newRow("length without minutes") << "Playback length: 09.5s" << "length" << "";
        QTest::newRow("bitrate that is no number") << "Nominal bitrate: abc.0 kb/s" << "bitrate" << "";
        QTest::newRow("size that is no number") << "Total data length: many bytes" << "size" << "";
        QTest::newRow("title lower case") << "title=My Title" << "title" << "My Title";
        QTest::newRow("title keeps blanks") << "TITLE= spaced " << "title" << " spaced ";
        QTest::newRow("artist") << "ARTIST=The Artist" << "artist" << "The Artist";
        QTest::newRow("album") << "Album=Alb" << "album" << "Alb";
        QTest::newRow("genre") << "genre=Acid Jazz" << "genre" << "Acid Jazz";
        QTest::newRow("umlauts") << "TITLE=Ünïcödé ☃" << "title" << "Ünïcödé ☃";
        // One comment sets two fields. The artist gets X here; for the album in the next row,
        // "ALBUM" takes five characters and the skipped sixth is the A, which leaves "RTIST=X".
        QTest::newRow("albumartist sets artist") << "ALBUMARTIST=X" << "artist" << "X";
        // The album rule skips one character after the keyword, as it does before "=".
        QTest::newRow("albumartist sets album") << "ALBUMARTIST=X" << "album" << "RTIST=X";
        // The comment tool escapes line breaks; the value keeps them, and nothing after one is a field.
        QTest::newRow("line break stays in the title") << "TITLE=Real Title\\nARTIST=Injected" << "title"
                                                       << "Real Title\nARTIST=Injected";
        QTest::newRow("no artist from a title's text") << "TITLE=Real Title\\nARTIST=Injected" << "artist" << "";
        // A keyword counts at the start of the comment, not inside the value of another one.
        QTest::newRow("keywords in a value are no names") << "COMMENT=my TITLE=x" << "title" << "";
        // In the input these are two backslashes between a and b, then a backslash and the letter
        // r. They become one backslash and one carriage return.
        QTest::newRow("escaped backslash and return") << "ALBUM=a\\\\b\\r" << "album" << "a\\b\r";
    }
    void keywordLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, value);
        OggFileFacts f;
        // The field's name picks the function: the four tags are read from comment lines, and
        // bitrate, size and length from listing lines.
        if (QStringList{"title", "artist", "album", "genre"}.contains(field))
            applyCommentLine(line, f);
        else
            applyListingLine(line, f);
        const QHash<QString, QString> got{{"bitrate", f.bitrate}, {"size", f.size},   {"length", f.length},
                                          {"title", f.title},     {"artist", f.artist}, {"album", f.album},
                                          {"genre", f.genre}};
        // A field name that is not in the table reads as an empty string. Rows that expect an
        // empty value therefore depend on the field being spelled right.
        QCOMPARE(got.value(field), value);
    }

    // Four paths are asked for, but three entries come back. The file that could not be opened has
    // no "Processing file" line, while the one without Ogg data has that line and nothing after it
    // that describes a stream.
    void entriesFollowTheKnownPaths()
    {
        // The quote and the line break leave the end of the name unclear from the listing's text
        // alone; the list of known paths settles it.
        const QString odd = QStringLiteral("/m/we\"ird $(touch x) `id`\nline.ogg");
        const QString listing =
            entry(QStringLiteral("/m/a.ogg"), QStringLiteral("\ttitle=A\n\tartist=AA\n\tALBUMARTIST=X\n\talbum=Alb\n"),
                  QStringLiteral("Nominal bitrate: 160.000000 kb/s")) +
            QStringLiteral("Processing file \"/m/not.ogg\"...\n\nERROR: No Ogg data found in file \"/m/not.ogg\".\n"
                           "Input probably not Ogg.\n") +
            QStringLiteral("Error opening input file \"/m/gone.ogg\": No such file or directory\n") +
            entry(odd, QStringLiteral("\tTITLE=Odd\n"), QStringLiteral("Nominal bitrate not set"), QStringLiteral("99"),
                  QStringLiteral("1m:00.4s"));
        const auto files = parseOggListing(
            listing, {QStringLiteral("/m/a.ogg"), QStringLiteral("/m/not.ogg"), QStringLiteral("/m/gone.ogg"), odd});
        QCOMPARE(files.size(), std::size_t(3));

        QCOMPARE(files[0].facts.path, QStringLiteral("/m/a.ogg"));
        QCOMPARE(files[0].facts.name, QStringLiteral("a.ogg"));
        // Tags come from the comment tool, never from the information tool's raw comment lines.
        QCOMPARE(files[0].facts.title, QString());
        QCOMPARE(files[0].facts.artist, QString());
        QCOMPARE(files[0].facts.album, QString());
        QCOMPARE(files[0].facts.bitrate, QStringLiteral("160"));
        QCOMPARE(files[0].facts.size, QStringLiteral("8178"));
        QCOMPARE(files[0].facts.length, QStringLiteral("3"));
        QVERIFY(files[0].described());

        QCOMPARE(files[1].facts.path, QStringLiteral("/m/not.ogg"));
        // An entry without facts stays in the result, so a caller must ask described() before it
        // uses the values.
        QVERIFY(!files[1].described());

        QCOMPARE(files[2].facts.path, odd);
        QCOMPARE(files[2].facts.name, QStringLiteral("we\"ird $(touch x) `id`\nline.ogg"));
        QCOMPARE(files[2].facts.bitrate, QString());
        QCOMPARE(files[2].facts.size, QStringLiteral("99"));
        // 1m:00.4s is 60.4 seconds, stored as 60.
        QCOMPARE(files[2].facts.length, QStringLiteral("60"));
    }

    void pathFoldersAreNoTags()
    {
        // The folders and the file name contain the tag keywords, and the path is printed in the
        // "Processing file" line. None of them may turn up as a tag.
        const QString path = QStringLiteral("/home/u/Albums/Artists/Genre/Title.ogg");
        const auto files = parseOggListing(entry(path, QString(), QStringLiteral("Nominal bitrate: 128.0 kb/s")), {path});
        QCOMPARE(files.size(), std::size_t(1));
        QCOMPARE(files[0].facts.album, QString());
        QCOMPARE(files[0].facts.artist, QString());
        QCOMPARE(files[0].facts.title, QString());
        QCOMPARE(files[0].facts.genre, QString());
    }

    // A comment of several lines, printed raw by the information tool, fakes facts lines.
    void commentsCannotFakeTheFacts()
    {
        const QString path = QStringLiteral("/m/a.ogg");
        // The real bitrate line stands before these lines, the real size and length after them.
        // Taking the first match throughout would give a size of 5, and taking the last would meet
        // the bitrate "abc.0", so neither simple rule passes.
        const QString fake = QStringLiteral("\tCOMMENT=x\nNominal bitrate: abc.0 kb/s\nVorbis stream 1:\n"
                                            "\tTotal data length: 5 bytes\n\tPlayback length: 99m:00.0s\n");
        const auto files = parseOggListing(entry(path, fake, QStringLiteral("Nominal bitrate: 160.000000 kb/s")), {path});
        QCOMPARE(files.size(), std::size_t(1));
        QCOMPARE(files[0].facts.bitrate, QStringLiteral("160"));
        QCOMPARE(files[0].facts.size, QStringLiteral("8178"));
        QCOMPARE(files[0].facts.length, QStringLiteral("3"));
        // The false bitrate line must not even be tried, or it would be listed here as unreadable.
        QVERIFY(files[0].facts.unreadable.isEmpty());
    }

    void unreadableValuesAreNamed()
    {
        const QString path = QStringLiteral("/m/a.ogg");
        const auto files = parseOggListing(entry(path, QString(), QStringLiteral("Nominal bitrate: abc.0 kb/s"),
                                                 QStringLiteral("many"), QStringLiteral("xm:00.0s")),
                                           {path});
        QCOMPARE(files.size(), std::size_t(1));
        QVERIFY(files[0].described()); // the tool did describe it: the file is stored without these values
        QCOMPARE(files[0].facts.bitrate, QString());
        QCOMPARE(files[0].facts.size, QString());
        QCOMPARE(files[0].facts.length, QString());
        // The lines are kept in the order of the listing and without their leading tab, so that
        // they can be shown as they are.
        QCOMPARE(files[0].facts.unreadable, (QStringList{QStringLiteral("Nominal bitrate: abc.0 kb/s"),
                                                         QStringLiteral("Total data length: many bytes"),
                                                         QStringLiteral("Playback length: xm:00.0s")}));
    }

    void emptyListingNamesNothing()
    {
        QVERIFY(parseOggListing(QString(), {QStringLiteral("/m/a.ogg")}).empty());
        // Lines that belong to no known path are passed over and make no entry.
        QVERIFY(parseOggListing(QStringLiteral("garbage\nlines\n"), {QStringLiteral("/m/a.ogg")}).empty());
    }

    // The name without folder and extension is split at a dash with a blank on both sides. A part
    // that is just a number is left out, and of the rest the first is the artist and the second
    // the title; with one part left, it is the title.
    void namesFromTheFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::newRow("artist - title") << "/m/Artist - Title.ogg" << "Artist" << "Title";
        QTest::newRow("number first") << "/m/07 - Artist - Title.ogg" << "Artist" << "Title";
        QTest::newRow("artist after number") << "/m/Zed - 01 - Song.ogg" << "Zed" << "Song";
        QTest::newRow("title only") << "/m/Song.ogg" << "" << "Song";
        // After "01" is dropped, "Band", "Song" and "Live" remain, and the third is ignored.
        QTest::newRow("four parts") << "/m/01 - Band - Song - Live.ogg" << "Band" << "Song";
        QTest::newRow("nothing before the dash") << "/m/ - Song.ogg" << "" << "Song";
        // Only the blank of the separator goes; the tab before it stays part of the artist.
        QTest::newRow("a tab is no blank") << "/m/Band\t - Song.ogg" << "Band\t" << "Song";
    }
    void namesFromTheFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QString a, t;
        OggTagsFromFileName(path, a, t);
        QCOMPARE(a, artist);
        QCOMPARE(t, title);
    }
};

QTEST_GUILESS_MAIN(OggListingTest)
#include "tst_ogglisting.moc"
