// The details window on tags in forms older or other programs write: an ID3v2.2 tag with a
// picture, an ID3v2.3 tag with compressed frames, and a tag the program cannot read. What the
// window shows, what one edit through it changes, and that mutagen reads all else unchanged.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "DetailsFixture.h"
#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "details/DetailsTexts.h"
#include "details/frmDetails.h"

using namespace detailsfixture;

namespace {

// Sizes in an ID3v2.2 frame header are three bytes, highest first, with all eight bits in use. The
// 2008 bytes of png() would come out as 00 07 D8.
QByteArray size3(qsizetype n)
{
    QByteArray b;
    for (int i = 2; i >= 0; --i)
        b.append(char((n >> (8 * i)) & 0xFF));
    return b;
}

// Sync-safe sizes carry seven bits a byte so that the top bit stays clear; plain ones carry eight.
// For 2008 that gives 00 00 0F 58 against 00 00 07 D8, so a wrong flag only shows once a size
// reaches 128.
QByteArray size4(qsizetype n, bool syncSafe)
{
    const int shift = syncSafe ? 7 : 8;
    const int mask = syncSafe ? 0x7F : 0xFF;
    QByteArray b;
    for (int i = 3; i >= 0; --i)
        b.append(char((n >> (shift * i)) & mask));
    return b;
}

// The header is six bytes, a three-letter id and the size, with no flag bytes.
QByteArray frame22(const char* id, const QByteArray& body)
{
    return QByteArray(id) + size3(body.size()) + body;
}

// An ID3v2.3 frame size is plain, although the size in the tag header around it is sync-safe. Of
// the two flag bytes the first stays zero; flags2 is the second, which holds the compression bit.
QByteArray frame23(const char* id, const QByteArray& body, char flags2 = 0)
{
    return QByteArray(id) + size4(body.size(), false) + QByteArray(1, '\0') + QByteArray(1, flags2) + body;
}

// A compressed ID3v2.3 frame: its inflated size, then the zlib stream (qCompress lays out both).
QByteArray packed23(const char* id, const QByteArray& body)
{
    // The frame size covers the four-byte inflated size as well as the stream, since qCompress
    // returns both as one array.
    return frame23(id, qCompress(body), char(0x80));
}

// The leading zero byte is the encoding mark for Latin-1, so a byte such as 0xFC in a value reads
// as ü.
QByteArray text(const QByteArray& latin1)
{
    return QByteArray(1, '\0') + latin1;
}

QByteArray tagOf(char version, char flags, const QByteArray& frames)
{
    // The 40 zero bytes are padding. They count towards the tag size, while the ten header bytes
    // do not: a tag without frames would state 40.
    const QByteArray body = frames + QByteArray(40, '\0');
    return QByteArray("ID3") + QByteArray(1, version) + QByteArray(1, '\0') + QByteArray(1, flags)
        + size4(body.size(), true) + body;
}

// Only the signature is real; the rest is a pattern that runs through all 256 byte values, zeros
// included, so a picture cut short or altered on the way shows up. Each 0xFF is followed by 0x1C,
// which cannot pass for the start of an MPEG frame.
QByteArray png()
{
    QByteArray b("\x89PNG\r\n\x1A\n", 8);
    for (int i = 0; i < 2000; ++i)
        b.append(char((i * 29 + 3) & 0xFF));
    return b;
}

// Every frame as mutagen reads it: its frame key -> the value.
QMap<QString, QString> mutagenView(const QString& path, const QString& dir)
{
    const QString out = dir + QStringLiteral("/view.txt");
    // A view left from an earlier call must not be taken for the result of this one.
    QFile::remove(out);
    // Debian's python3-mutagen belongs to the system's interpreter.
    if (testsupport::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MUTAGEN_VIEW_SCRIPT), path, out}) != 0)
        return {{QStringLiteral("<failed>"), path}};
    QMap<QString, QString> view;
    const QString all = QString::fromUtf8(readAll(out));
    QFile::remove(out);
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        view.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    return view;
}

// How many frames of that id the file's ID3v2.3 tag holds, counted by walking its frame headers.
int framesWithId(const QByteArray& file, const QByteArray& id)
{
    const qsizetype end = id3v2Size(file);
    int count = 0;
    // Frames start after the ten-byte tag header. A zero byte where an id should start means
    // padding, and the walk also ends when no full frame header fits.
    for (qsizetype p = 10; p + 10 <= end && file.at(p) != '\0';) {
        // Without the cast to quint8 a size byte of 0x80 or more could turn negative where char is
        // signed.
        const auto byte = [&](qsizetype i) { return qsizetype(quint8(file.at(p + i))); };
        count += file.mid(p, 4) == id;
        // The size is read as plain eight-bit bytes, as ID3v2.3 writes it. Each step moves at
        // least ten bytes, so the loop ends even on empty frames.
        p += 10 + ((byte(4) << 24) | (byte(5) << 16) | (byte(6) << 8) | byte(7));
    }
    return count;
}

} // namespace

// The tests share one directory, one database, one piece of audio and one host. initTestCase has
// to fill these first; each test or data row then writes its own file, and cleanup closes the
// window before the next one.
class DetailsTagsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_audio;
    FakeHost m_host;
    // Raised before use, so the files are file1.mp3, file2.mp3 and so on, and no row sees a file
    // that another has edited.
    int m_serial = 0;

    QString fileWith(const QByteArray& tag)
    {
        const QString path = m_dir.filePath(QStringLiteral("file%1.mp3").arg(++m_serial));
        writeAll(path, tag + m_audio);
        return path;
    }

    // The stored artist, title and album differ from those in the test tags, so a window that
    // showed the database values instead of the file's would fail the comparison. Rows pile up
    // over the tests; current counts from one and points at the row just added.
    frmDetails* open(const QString& path)
    {
        const qint64 id = storeFile(path, QStringLiteral("List Artist"), QStringLiteral("List Title"),
                                    QStringLiteral("Stored Album"));
        m_host.rows.push_back({path, id, QStringLiteral("List Artist"), QStringLiteral("List Title")});
        m_host.current = int(m_host.rows.size());
        return m_host.details.show(m_host);
    }


private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::openFreshDatabase(m_dir.filePath(QStringLiteral("details.mdb")));
        const QString wav = m_dir.filePath(QStringLiteral("body.wav"));
        const QString mp3 = m_dir.filePath(QStringLiteral("body.mp3"));
        QCOMPARE(testsupport::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                          QStringLiteral("44100"), QStringLiteral("-c"),
                                                          QStringLiteral("2"), wav, QStringLiteral("synth"),
                                                          QStringLiteral("2"), QStringLiteral("sine"),
                                                          QStringLiteral("440")}),
                 0);
        QCOMPARE(testsupport::run(QStringLiteral("lame"),
                                  {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3}),
                 0);
        m_audio = readAll(mp3);
        // The tag built by fileWith must be the only one at the front, and the audio is later
        // compared byte for byte from the end of the tag.
        QVERIFY(!m_audio.startsWith("ID3"));
    }

    void cleanupTestCase() { closeDb(); }

    // QtTest calls this after each data row, also after a failed one, so a window left open by an
    // early return does not reach the next row.
    void cleanup()
    {
        if (frmDetails* w = m_host.details.open()) {
            w->close();
            // Deferred deletes otherwise wait for an event loop, so they are carried out here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void oneEditChangesOneFrame_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QStringList>("shown"); // title, artist, album, year, genre, comment, publisher
        QTest::addColumn<QString>("field"); // "album" or "title"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("frameKey");
        QTest::addColumn<QString>("frameSeen");

        // Encoding, three-letter image format, picture type, description closed by a zero, then
        // the image data.
        const QByteArray picture22 = QByteArray(1, '\0') + "PNG" + QByteArray(1, 3) + "Vorne" + QByteArray(1, '\0') + png();
        const QByteArray v22 = tagOf(2, 0,
                                     frame22("TT2", text("Alter Titel")) + frame22("TP1", text("K\xFCnstler"))
                                         + frame22("TAL", text("Album"))
                                         + frame22("COM", QByteArray(1, '\0') + "deu" + QByteArray(1, '\0') + "Notiz")
                                         + frame22("TYE", text("1999")) + frame22("TCO", text("(8)"))
                                         + frame22("TEN", text("Verlag")) + frame22("TRK", text("4/9"))
                                         + frame22("PIC", picture22));
        // The genre is expected as written, "(8)", not turned into a name. The track number is not
        // among the shown values; only the mutagen comparison covers it.
        QTest::newRow("ID3v2.2 with a picture")
            << v22
            << QStringList {QStringLiteral("Alter Titel"), QStringLiteral("Künstler"), QStringLiteral("Album"),
                            QStringLiteral("1999"), QStringLiteral("(8)"), QStringLiteral("Notiz"),
                            QStringLiteral("Verlag")}
            << QStringLiteral("album") << QStringLiteral("Neues Album") << QStringLiteral("TALB")
            << QStringLiteral("TALB=Neues Album");

        // Unlike the ID3v2.2 picture, this one names its format by a MIME type closed by a zero.
        const QByteArray apic = QByteArray(1, '\0') + "image/png" + QByteArray(1, '\0') + QByteArray(1, 3) + "Vorne"
            + QByteArray(1, '\0') + png();
        // Two frames are compressed: the title, which the edit replaces, and the comment, which
        // must stay readable after the save. Genre and publisher have no frame, so their fields
        // are expected empty.
        const QByteArray compressed = tagOf(3, 0,
                                            packed23("TIT2", text("Gepackter Titel")) + frame23("TPE1", text("Band"))
                                                + frame23("TALB", text("Platte")) + frame23("APIC", apic)
                                                + packed23("COMM", QByteArray(1, '\0') + "eng" + QByteArray(1, '\0')
                                                                       + "Gepackte Notiz")
                                                + frame23("TYER", text("2001")));
        QTest::newRow("ID3v2.3 with a compressed title")
            << compressed
            << QStringList {QStringLiteral("Gepackter Titel"), QStringLiteral("Band"), QStringLiteral("Platte"),
                            QStringLiteral("2001"), QString(), QStringLiteral("Gepackte Notiz"), QString()}
            << QStringLiteral("title") << QStringLiteral("Neuer Titel") << QStringLiteral("TIT2")
            << QStringLiteral("TIT2=Neuer Titel");
    }

    void oneEditChangesOneFrame()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QStringList, shown);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, frameKey);
        QFETCH(QString, frameSeen);
        const QString path = fileWith(tag);
        QMap<QString, QString> expected = mutagenView(path, m_dir.path());
        // These two checks also catch a failed mutagen run, whose map holds nothing but
        // "<failed>"; two failed runs would otherwise compare equal. mutagen already lists the old
        // TAL frame as TALB, so the same key serves before and after the save.
        QVERIFY(expected.contains(QStringLiteral("APIC:Vorne")));
        QVERIFY(expected.contains(frameKey));

        // The scan's reader sees the values too.
        const FileInfo read = ReadFileInfo(path, createTagObject().get(), FileInfoTexts::current());
        QCOMPARE(read.Title, shown.at(0));
        QCOMPARE(read.Interpret, shown.at(1));

        frmDetails* w = open(path);
        const QStringList seen {w->txtTitle->text(),  w->txtInterpret->text(),        w->txtAlbum->text(),
                                w->txtYear->text(),   w->txtGenre->text(),            w->txtComment->toPlainText(),
                                w->txtPublisher->text()};
        QCOMPARE(seen, shown);

        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        typeInto(field == QLatin1String("album") ? w->txtAlbum : w->txtTitle, value);
        // The script has to exist before the click on Save, so that it sees the messages the save
        // brings up.
        testsupport::DialogScript dialogs;
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QCOMPARE(w->editMode(), 1);

        const QByteArray after = readAll(path);
        // The save may change the length of the tag, so the audio is looked up behind the new tag
        // rather than at its old offset.
        QCOMPARE(after.mid(id3v2Size(after)), m_audio);
        QCOMPARE(framesWithId(after, frameKey.toLatin1()), 1);
        // One entry of the earlier view is changed and the whole maps are compared, so a frame
        // lost, added or altered elsewhere fails too.
        expected[frameKey] = frameSeen;
        QCOMPARE(mutagenView(path, m_dir.path()), expected);
    }

    // A tag the program cannot read (ID3v2.2 marked compressed) is not replaced: the save
    // says why and the file keeps every byte.
    void unreadableTagIsNotReplaced()
    {
        // The frames themselves are plain and well formed; the header bit 0x40 alone marks the tag
        // as compressed.
        const QString path =
            fileWith(tagOf(2, 0x40, frame22("TT2", text("Alter Titel")) + frame22("TP1", text("Band"))));
        const QByteArray before = readAll(path);
        frmDetails* w = open(path);
        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        typeInto(w->txtTitle, QStringLiteral("Neuer Titel"));
        testsupport::DialogScript dialogs;
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QVERIFY(dialogs->last(QStringLiteral("message"))->message.text.contains(detailstexts::tagUnreadable()));
        QVERIFY(dialogs->last(QStringLiteral("message"))->message.text.contains(path));
        // Mode 2 means the window is still editing, where a successful save returns it to 1.
        QCOMPARE(w->editMode(), 2);
        QCOMPARE(readAll(path), before);
        // No dot-file, such as a temporary copy from the save, may stay behind in the directory.
        // The Files filter keeps "." and ".." out of the count.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).size(), 0);
    }
};

VELLOMAR_TEST_MAIN(DetailsTagsTest)
#include "tst_details_tags.moc"
