// The comment exchange with the ogg tools: escapes, keeping comments by name, the keyword
// rules of the information listing.
#include <QtTest>

#include "details/OggComments.h"
#include "support/TestSupport.h"

using namespace oggcomments;

// Checks how text from the ogg tools becomes comments and facts, and how edited fields go back. A
// listing is parsed into a comment list, fieldValue reads it by name, and mergedComments combines
// it with the edited fields into the lines to write. These tests work on strings alone; the last
// two call listComments and writeComments with a program name and a path, and expect a failure.
class OggCommentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escapesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("Ärzte") << QStringLiteral("Ärzte");
        QTest::newRow("lines") << QStringLiteral("a\nb\r\nc") << QStringLiteral("a\\nb\\r\\nc");
        // The value is a backslash followed by the letter n, not a line break. Doubling the
        // backslash keeps the two apart, otherwise unescaping would turn this value into "C:" and
        // a new line.
        QTest::newRow("backslash") << QStringLiteral("C:\\n") << QStringLiteral("C:\\\\n");
        QTest::newRow("equals") << QStringLiteral("x=y") << QStringLiteral("x=y");
    }
    void escapesRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(escapeValue(value), escaped);
        QCOMPARE(unescapeValue(escaped), value);
    }

    void commentsAreKeptByName()
    {
        // Eight lines go in and seven comments come out, because the line without an equals sign
        // is dropped. The double backslash puts an escaped line break into the listing, which
        // parsing turns into a real one.
        const QList<Comment> present = parseListing(QStringLiteral(
            "title=Old\nALBUMARTIST=x\nTRACKNUMBER=3\nDESCRIPTION=updated\\nsecond\nComment=old\nNOTE=DATE etc\n"
            "date=1999\nno equals sign\n"));
        QCOMPARE(present.size(), 7);
        QCOMPARE(*fieldValue(present, QStringLiteral("DESCRIPTION")), QStringLiteral("updated\nsecond"));
        // The listing spells it "title", so the lookup ignores case.
        QCOMPARE(*fieldValue(present, QStringLiteral("TITLE")), QStringLiteral("Old"));
        // ALBUMARTIST is present and must not answer for ALBUM: the whole name has to match, not
        // its beginning.
        QVERIFY(!fieldValue(present, QStringLiteral("ALBUM")));

        // The values stand in the order title, artist, genre, album, date, comment. The changed
        // flags are not set here, and all six values are written.
        EditedFields fields{QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("G"),
                            QStringLiteral("Al"), QStringLiteral("2024"), QStringLiteral("c1\nc2")};
        // The six fields come first in a fixed order, then the other comments in listing order.
        // The old title, date and Comment lines are replaced whatever their case, while "NOTE=DATE
        // etc" stays because a field name inside a value does not count. Line breaks are escaped
        // again on the way out.
        const QStringList merged = mergedComments(present, fields);
        QCOMPARE(merged, (QStringList{QStringLiteral("TITLE=T"), QStringLiteral("ARTIST=A"), QStringLiteral("GENRE=G"),
                                      QStringLiteral("ALBUM=Al"), QStringLiteral("DATE=2024"),
                                      QStringLiteral("COMMENT=c1\\nc2"), QStringLiteral("ALBUMARTIST=x"),
                                      QStringLiteral("TRACKNUMBER=3"), QStringLiteral("DESCRIPTION=updated\\nsecond"),
                                      QStringLiteral("NOTE=DATE etc")}));
    }

    void severalValuesOfOneName()
    {
        const QList<Comment> present = parseListing(QStringLiteral(
            "TITLE=T\nartist=Erster\nARTIST=Zweiter\nGENRE=Rock\nGENRE=Jazz\nTRACKNUMBER=3\n"));
        // Both spellings of the artist name belong to one field, and its values are joined with "
        // / " for display.
        QCOMPARE(*fieldValue(present, QStringLiteral("ARTIST")), QStringLiteral("Erster / Zweiter"));
        EditedFields fields{QStringLiteral("Neu"), QStringLiteral("Erster / Zweiter"), QStringLiteral("Blues / Soul"),
                            QString(), QString(), QString()};
        // Title and genre edited; artist, album, date and comment left as loaded.
        fields.changed = {true, false, true, false, false, false};
        // The untouched artist keeps its two comments although the field holds the joined text.
        // The edited genre had two values before, so "Blues / Soul" is split into two again. The
        // empty album, date and comment are unchanged and absent from the listing, so they add
        // nothing.
        QCOMPARE(mergedComments(present, fields),
                 (QStringList{QStringLiteral("TITLE=Neu"), QStringLiteral("ARTIST=Erster"),
                              QStringLiteral("ARTIST=Zweiter"), QStringLiteral("GENRE=Blues"),
                              QStringLiteral("GENRE=Soul"), QStringLiteral("TRACKNUMBER=3")}));
        // A single value is never split, whatever it holds.
        fields.changed = {true, true, false, false, false, false};
        // The title had one value in the listing, so the separator in the new text is plain text.
        fields.title = QStringLiteral("A / B");
        // The artist had two values, and a new text without a separator replaces both with one
        // comment.
        fields.artist = QStringLiteral("Dritter");
        QCOMPARE(mergedComments(present, fields).mid(0, 2),
                 (QStringList{QStringLiteral("TITLE=A / B"), QStringLiteral("ARTIST=Dritter")}));
    }

    void infoListingKeywords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("mode");
        QTest::newRow("bitrate point") << QStringLiteral("Nominal bitrate: 160.000000 kb/s") << QStringLiteral("160") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("bitrate comma") << QStringLiteral("Nominal bitrate: 160,000000 kb/s") << QStringLiteral("160") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        // The number is cut at the separator, not rounded: 128.5 gives 128.
        QTest::newRow("bitrate half") << QStringLiteral("Nominal bitrate: 128.5 kb/s") << QStringLiteral("128") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        // Without a point or comma after the number no quality is found.
        QTest::newRow("bitrate no separator") << QStringLiteral("Nominal bitrate: 128 kb/s") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("rate") << QStringLiteral("Rate: 44100") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("44100") << QStringLiteral("");
        // Half seconds round to the even second: 25.5 becomes 26 here, and 24.5 becomes 24 in the
        // next row.
        QTest::newRow("length up") << QStringLiteral("\tPlayback length: 3m:25.500s") << QStringLiteral("") << QStringLiteral("03:26 min") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("length even") << QStringLiteral("\tPlayback length: 3m:24.500s") << QStringLiteral("") << QStringLiteral("03:24 min") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("mono") << QStringLiteral("Channels: 1") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("mono");
        QTest::newRow("stereo") << QStringLiteral("Channels: 2") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("stereo");
    }
    void infoListingKeywords()
    {
        QFETCH(QString, line);
        QFETCH(QString, quality);
        QFETCH(QString, length);
        QFETCH(QString, frequency);
        QFETCH(QString, mode);
        const OggFacts facts = parseInfoListing(line);
        // A fact that was not found counts as empty text, so the empty columns of a row also check
        // that its line sets no other fact.
        QCOMPARE(facts.quality.value_or(QString()), quality);
        QCOMPARE(facts.length.value_or(QString()), length);
        QCOMPARE(facts.frequency.value_or(QString()), frequency);
        QCOMPARE(facts.mode.value_or(QString()), mode);
    }

    void listingFailsWithoutTheTool()
    {
        Failure failure;
        QVERIFY(!listComments(QStringLiteral("/nonexistent/vorbiscomment"), QStringLiteral("/tmp/x.ogg"), &failure));
        QVERIFY(!failure.description.isEmpty());
    }

    void listingOfAFileThatIsNoOggFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fake.ogg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an ogg file at all");
        // Closing flushes the text to disk before another process reads the path.
        f.close();
        Failure failure;
        QVERIFY(!listComments(QStringLiteral("vorbiscomment"), path, &failure));
        EditedFields fields;
        QVERIFY(!writeComments(QStringLiteral("vorbiscomment"), path, fields, &failure));
        // The text is 22 bytes long; a refused write must leave the file at that length.
        QCOMPARE(f.size(), qint64(22));
    }
};

VELLOMAR_TEST_MAIN(OggCommentsTest)
#include "tst_oggcomments.moc"
