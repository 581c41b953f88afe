// ReadFileInfo and the tag readers: ID3v2 through the real tag library, ID3v1 trailers,
// artist and title from the file name.
#include <QApplication>
#include <QtTest>
#include <sys/stat.h>

#include "AudioFixtures.h"
#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TagObject.h"

#include "brantag/client.h"

class TagsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QByteArray m_audio; // a short lame CBR stream without tags
    FileInfo m_read;    // what the last read gave
    std::shared_ptr<brantag::ID3v2> m_tag; // the reader's own tag object

    QString file(const QString& name) const { return m_dir.filePath(name); }

    // An untagged copy of the test stream under `name`, optionally with an ID3v1 trailer.
    QString mp3(const QString& name, const QByteArray& trailer = {})
    {
        const QString path = file(name);
        return fixtures::writeAll(path, m_audio + trailer) ? path : QString();
    }

    // Writes the frames through a tag object, as the details window does.
    void tag(const QString& path, const QList<QPair<brantag::eID3FrameIDs, QString>>& frames)
    {
        brantag::ID3v2& t = *m_tag;
        t.ReadTag(path.toStdString());
        for (const auto& [id, value] : frames)
            t.SetFrameValue(id, value.toStdString());
        t.WriteTag(path.toStdString());
    }

    // A frame with a plain 32-bit size, and an ID3v2.3 tag of frames (no padding).
    static QByteArray tagFrame(const char* id, const QByteArray& body)
    {
        const quint32 n = quint32(body.size());
        return QByteArray(id, 4) + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + QByteArray(2, '\0') + body;
    }
    static QByteArray id3v2Tag(const QByteArray& frames)
    {
        const quint32 n = quint32(frames.size());
        return QByteArray("ID3\x03\0\0", 6) + char((n >> 21) & 0x7F) + char((n >> 14) & 0x7F) + char((n >> 7) & 0x7F) +
               char(n & 0x7F) + frames;
    }

    void read(const QString& path) { m_read = ReadFileInfo(path, m_tag.get(), FileInfoTexts::current()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSetting(Setting::Language, QStringLiteral("GER"));
        m_tag = createTagObject();
        const QString wav = fixtures::tone(m_dir.path(), 44100, 2, 3);
        const QString out = fixtures::lame(wav, file("source.mp3"), {"-b", "128"});
        QVERIFY(!out.isEmpty());
        m_audio = fixtures::readAll(out);
        QVERIFY(m_audio.size() > 40000);
        QVERIFY(!m_audio.startsWith("ID3"));
        QVERIFY(m_audio.right(128).left(3) != "TAG");
    }
    void init() { m_read = FileInfo{}; }

    // NUL padding of ID3v1 fields is neither in artist nor title.
    void id3v1WithNulPadding()
    {
        const QString path = mp3("v1.mp3", fixtures::id3v1Trailer("Title", "Artist", "Album", 17));
        read(path);
        const FileInfo& info = m_read;
        QVERIFY(m_read.HasID3v1);
        QVERIFY(!m_read.HasID3v2);
        QVERIFY(!m_read.HasNoTag);
        QCOMPARE(info.Interpret, QStringLiteral("Artist"));
        QCOMPARE(info.Title, QStringLiteral("Title"));
        QCOMPARE(info.Album, QStringLiteral("Album"));
        QCOMPARE(info.Genre, QStringLiteral("17"));
        QCOMPARE(info.Quality, QStringLiteral("128"));
        QCOMPARE(m_read.AudioInfo.Length, 3);
        // The record keeps the bytes as they were, NULs included.
        QCOMPARE(m_read.ID3v1Tag.Title.text(), QStringLiteral("Title") + QString(25, QChar(0)));
    }

    // ID3v1 bytes are Windows-1252.
    void id3v1IsWindows1252()
    {
        read(mp3("cp.mp3", fixtures::id3v1Trailer("Caf\xe9 \x80", "\xc4rzte", "", 255)));
        QCOMPARE(m_read.Interpret, QStringLiteral("Ärzte"));
        QCOMPARE(m_read.Title, QStringLiteral("Café €"));
        QCOMPARE(m_read.Genre, QStringLiteral("255"));
        QCOMPARE(m_read.Album, QString());
    }

    // Both tags: the ID3v2 tag alone describes the file.
    void id3v2BeforeId3v1()
    {
        const QString path = mp3("both.mp3", fixtures::id3v1Trailer("Old title", "Old artist", "Old album", 3));
        tag(path, {{brantag::eTitle, QStringLiteral("Neuer Titel")}, {brantag::eArtist, QStringLiteral("Künstlerin")}});
        read(path);
        QVERIFY(m_read.HasID3v2);
        QVERIFY(!m_read.HasID3v1);
        QCOMPARE(m_read.Title, QStringLiteral("Neuer Titel"));
        QCOMPARE(m_read.Interpret, QStringLiteral("Künstlerin"));
        QCOMPARE(m_read.Album, QString());
        QCOMPARE(m_read.Genre, QStringLiteral("255"));
        QCOMPARE(m_read.ID3v1Tag.Year.text(), QStringLiteral("    "));
        QCOMPARE(m_read.Quality, QStringLiteral("128"));
        QVERIFY(qAbs(m_read.AudioInfo.Length - 3) <= 1);
    }

    // Titles and artists longer than the 30 characters of an ID3v1 field arrive whole, from
    // the tag and from the file name; the ID3v1 record itself still holds 30.
    void longTitlesAndArtistsStayWhole()
    {
        const QString title = QStringLiteral("Dream my Sehnsucht Dream für Fernweh und Meer");
        const QString artist = QStringLiteral("Das ziemlich lange Orchester der Stadt Köln");
        const QString path = mp3("long.mp3");
        tag(path, {{brantag::eTitle, title}, {brantag::eArtist, artist}});
        read(path);
        QCOMPARE(m_read.Title, title);
        QCOMPARE(m_read.Interpret, artist);
        QCOMPARE(m_read.ID3v1Tag.Title.text(), title.left(30));

        const QString named = mp3(artist + QStringLiteral(" - ") + title + QStringLiteral(".mp3"));
        read(named);
        QVERIFY(!m_read.HasID3v1 && !m_read.HasID3v2);
        QCOMPARE(m_read.Title, title);
        QCOMPARE(m_read.Interpret, artist);
        QCOMPARE(m_read.ID3v1Tag.Artist.text(), artist.left(30));
    }

    // A FIFO named like an mp3 is no audio file: reading it ends at once with the file name rule.
    void fifoIsNotWaitedFor()
    {
        const QString fifo = file(QStringLiteral("Pipe - Lied.mp3"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QElapsedTimer clock;
        clock.start();
        read(fifo);
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!m_read.HasID3v1 && !m_read.HasID3v2);
        QCOMPARE(m_read.Interpret, QStringLiteral("Pipe"));
        QCOMPARE(m_read.Title, QStringLiteral("Lied"));
        QCOMPARE(m_read.AudioInfo.Length, 0);
        QFile::remove(fifo);
    }

    // A tag that raises an error after part of it was read still describes the file with
    // the frames read before the failure.
    void framesReadBeforeAFailureCount_data()
    {
        QTest::addColumn<QByteArray>("frames");
        const QByteArray title = tagFrame("TIT2", QByteArray(1, '\0') + "Vorher");
        const QByteArray artist = tagFrame("TPE1", QByteArray(1, '\0') + "Auch vorher");
        QTest::newRow("comment too short") << title + artist + tagFrame("COMM", QByteArray("\0eng", 4));
        QTest::newRow("last frame cut off") << title + artist + QByteArray("TALB\0\0\0\x40\0\0\0abc", 14);
    }
    void framesReadBeforeAFailureCount()
    {
        QFETCH(QByteArray, frames);
        const QString path = file(QStringLiteral("failing.mp3"));
        QVERIFY(fixtures::writeAll(path, id3v2Tag(frames) + m_audio + fixtures::id3v1Trailer("v1", "v1", "", 3)));
        read(path);
        QVERIFY(m_read.HasID3v2);
        QCOMPARE(m_read.Title, QStringLiteral("Vorher"));
        QCOMPARE(m_read.Interpret, QStringLiteral("Auch vorher"));
    }

    // Album and genre of the ID3v2 tag go into the record; the genre as its ID3v1 number.
    void id3v2AlbumAndGenre_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("number");
        QTest::newRow("(n)") << "(17)" << "17";
        QTest::newRow("number") << "9" << "9";
        QTest::newRow("name") << "Hip-Hop" << "7";
        QTest::newRow("name in other case") << "classic rock" << "1";
        QTest::newRow("(n) with refinement") << "(32)Classical" << "32";
        QTest::newRow("remix then name") << "(RX)Trance" << "31";
        QTest::newRow("unknown name") << "Schlager" << "255";
        QTest::newRow("number out of range") << "(200)" << "255";
        QTest::newRow("empty") << "" << "255";
        QTest::newRow("several: the first decides") << "Rock/Krautrock" << "17";
        QTest::newRow("a name with a slash") << "Pop/Funk" << "62";
        QTest::newRow("several numbers") << "(9)(17)" << "9";
    }
    void id3v2AlbumAndGenre()
    {
        QFETCH(QString, genre);
        QFETCH(QString, number);
        const QString path = mp3("genre.mp3");
        const QString album = QStringLiteral("An album title longer than thirty characters");
        QList<QPair<brantag::eID3FrameIDs, QString>> frames {
            {brantag::eTitle, QStringLiteral("T")}, {brantag::eArtist, QStringLiteral("A")}, {brantag::eAlbum, album}};
        if (!genre.isEmpty())
            frames.append({brantag::eGenre, genre});
        tag(path, frames);
        read(path);
        QCOMPARE(m_read.Genre, number);
        QCOMPARE(m_read.Album, album);
    }

    // Artist and title from the name of a file without tags.
    void fileNameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::newRow("Artist - Title") << "Artist - Title.mp3" << "Artist" << "Title";
        QTest::newRow("Title only") << "Title.mp3" << "Unbekannt" << "Title";
        QTest::newRow("track number first") << "07 - Artist - Title.mp3" << "Artist" << "Title";
        QTest::newRow("artist sorts after") << "Zappa - Abba - Song - Extra.mp3" << "Zappa" << "Song";
        QTest::newRow("no extension") << "A-B" << "Unbekannt" << "Unbekannt";
        QTest::newRow("umlauts") << "Die Ärzte - Schrei nach Liebe.mp3" << "Die Ärzte" << "Schrei nach Liebe";
    }
    void fileNameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        const QString path = mp3(name);
        read(path);
        QCOMPARE(m_read.Interpret, artist);
        QCOMPARE(m_read.Title, title);
        QCOMPARE(m_read.FileName, name);
        QCOMPARE(m_read.Genre, QStringLiteral("255"));
        // Neither tag: the details window relies on this flag.
        QVERIFY(m_read.HasNoTag);
        QVERIFY(!m_read.HasID3v1 && !m_read.HasID3v2);
    }

    // A tag whose artist and title are both the text for "unknown" lets the file name decide.
    void unknownTextInTag()
    {
        read(mp3("Band - Lied.mp3", fixtures::id3v1Trailer("Unbekannt", "Unbekannt", "", 255)));
        QCOMPARE(m_read.Interpret, QStringLiteral("Band"));
        QCOMPARE(m_read.Title, QStringLiteral("Lied"));
        QVERIFY(m_read.HasID3v1);
    }

    // Only one of the two known: the other becomes "Unbekannt", the file name stays out.
    void artistWithoutTitle()
    {
        read(mp3("Band - Lied 2.mp3", fixtures::id3v1Trailer("", "  Solo Artist  ", "", 255)));
        QCOMPARE(m_read.Interpret, QStringLiteral("Solo Artist"));
        QCOMPARE(m_read.Title, QStringLiteral("Unbekannt"));
    }

    void unknownFollowsTheLanguage()
    {
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        read(mp3("Just a title.mp3"));
        writeSetting(Setting::Language, QStringLiteral("GER"));
        QCOMPARE(m_read.Interpret, QStringLiteral("Unknown"));
        QCOMPARE(m_read.Title, QStringLiteral("Just a title"));
    }

    // A missing file fails no one: name rule, cleared facts.
    void missingFile()
    {
        read(file("Gone - Away.mp3"));
        QCOMPARE(m_read.Interpret, QStringLiteral("Gone"));
        QCOMPARE(m_read.Title, QStringLiteral("Away"));
        QCOMPARE(m_read.Quality, QStringLiteral("0"));
        QCOMPARE(m_read.AudioInfo.Length, 0);
        QVERIFY(m_read.HasNoTag);
    }

    // The tag object holds no frames of an earlier file after reading one without a tag.
    void previousTagDoesNotLeak()
    {
        const QString tagged = mp3("tagged.mp3");
        tag(tagged, {{brantag::eTitle, QStringLiteral("Tagged")}, {brantag::eAlbum, QStringLiteral("Tagged album")}});
        read(tagged);
        QCOMPARE(m_read.Album, QStringLiteral("Tagged album"));
        read(mp3("Other - File.mp3"));
        QCOMPARE(m_read.Album, QString());
        QCOMPARE(m_read.Title, QStringLiteral("File"));
        QVERIFY(!m_tag->HasTag());
    }

    void oggFileGetsNameRuleOnly()
    {
        const QString wav = fixtures::tone(m_dir.path(), 44100, 2, 3);
        const QString ogg = file("Sänger - Stück.ogg");
        QCOMPARE(testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), ogg}), 0);
        read(ogg);
        QCOMPARE(m_read.Interpret, QStringLiteral("Sänger"));
        QCOMPARE(m_read.Title, QStringLiteral("Stück"));
        QCOMPARE(m_read.Quality, QStringLiteral("0"));
    }

    void smallHelpers()
    {
        QCOMPARE(RemoveNuls(QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0)), QStringLiteral("ab"));
        QCOMPARE(StripParentheses(QStringLiteral("(17)(Rock)")), QStringLiteral("17Rock"));
        FixedText<4> year;
        QCOMPARE(year.text(), QStringLiteral("    "));
        year = QStringLiteral("19999");
        QCOMPARE(year.text(), QStringLiteral("1999"));
        year = QStringLiteral("7");
        QCOMPARE(year.text(), QStringLiteral("7   "));
    }
};

VELLOMAR_TEST_MAIN(TagsTest)
#include "tst_tags.moc"
