// The scan's reading of a file through one opening, pictures passed over, against the tag
// library's own reading by path and the stream readers over the whole file in memory: the
// same tag values, failures and audio facts for every kind of tag, and no picture bytes read.
#include <QApplication>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

#include "AudioFixtures.h"
#include "audioinfo/FileReading.h"
#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TagObject.h"

#include "brantag/client.h"

namespace {

// The frame values ReadFileInfo and the details window look at, and how the read ended.
struct TagView {
    bool hasTag = false;
    std::int32_t error = 0;
    QStringList values;
    bool operator==(const TagView&) const = default;
};

TagView viewOf(brantag::ID3v2& tag, std::int32_t error)
{
    TagView v;
    v.error = error;
    v.hasTag = tag.HasTag();
    for (int id = brantag::eTrack; id <= brantag::eEncodedBy; ++id)
        v.values << QString::fromStdString(tag.GetFrameValue(brantag::eID3FrameIDs(id)));
    return v;
}

char* toString(const TagView& v)
{
    return QTest::toString(QStringLiteral("tag %1, error %2, values [%3]")
                               .arg(v.hasTag)
                               .arg(v.error)
                               .arg(v.values.join(QStringLiteral("|"))));
}

// A file opened by the test; counts what the library reads through it.
class CountingFile final : public brantag::IFileBytes {
public:
    explicit CountingFile(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) { }
    ~CountingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    std::uint64_t Size() noexcept override { return std::uint64_t(::lseek(m_fd, 0, SEEK_END)); }
    std::int32_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, bool exact,
                        std::uint32_t* read) noexcept override
    {
        const ssize_t n = ::pread(m_fd, buffer, count, off_t(offset));
        if (n < 0)
            return errno;
        *read = std::uint32_t(n);
        (exact ? exactBytes : plainBytes) += std::uint64_t(n);
        return 0;
    }
    std::uint64_t plainBytes = 0;
    std::uint64_t exactBytes = 0;

private:
    int m_fd;
};

template <class Read>
TagView readWith(brantag::ID3v2& tag, Read&& read)
{
    std::int32_t error = 0;
    try {
        read();
    } catch (const brantag::Error& e) {
        error = e.Number();
    }
    return viewOf(tag, error);
}

// ---- tags made byte by byte --------------------------------------------------------------

QByteArray be32(quint32 n) { return QByteArray() + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n); }
QByteArray syncSafe(quint32 n)
{
    return QByteArray() + char((n >> 21) & 0x7F) + char((n >> 14) & 0x7F) + char((n >> 7) & 0x7F) + char(n & 0x7F);
}
// A v2.3 frame (plain size), or with sevenBit the size written the v2.4 way, as older writers did.
QByteArray frame3(const char* id, const QByteArray& body, bool sevenBit = false, char format = 0)
{
    return QByteArray(id, 4) + (sevenBit ? syncSafe(quint32(body.size())) : be32(quint32(body.size()))) + char(0) +
           format + body;
}
QByteArray frame4(const char* id, const QByteArray& body, bool plain = false)
{
    return QByteArray(id, 4) + (plain ? be32(quint32(body.size())) : syncSafe(quint32(body.size()))) +
           QByteArray(2, '\0') + body;
}
QByteArray frame2(const char* id, const QByteArray& body)
{
    const quint32 n = quint32(body.size());
    return QByteArray(id, 3) + char(n >> 16) + char(n >> 8) + char(n) + body;
}
QByteArray tagOf(int version, const QByteArray& body, char flags = 0, qsizetype claimed = -1)
{
    return QByteArray("ID3", 3) + char(version) + char(0) + flags +
           syncSafe(quint32(claimed < 0 ? body.size() : claimed)) + body;
}
QByteArray latin1(const QByteArray& text) { return char(0) + text; }
// Picture bytes with sync patterns and zeros in them, different per seed.
QByteArray pictureData(int size, int seed)
{
    QByteArray d(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        d[i] = char(x >> 24);
    }
    d.replace(0, 4, QByteArray("\xFF\xD8\xFF\xE0", 4));
    return d;
}
QByteArray apic(int size, int seed) { return char(0) + QByteArray("image/jpeg", 11) + char(3) + char(0) + pictureData(size, seed); }
// Where the other size reading of a picture's frame lands: frame-like bytes there make that
// reading walk on into the picture, so the parser looks there.
QByteArray apicWithDecoy(int size, int seed, int at)
{
    QByteArray body = apic(size, seed);
    body.replace(at, 10, QByteArray("TXXX\0\0\0\x05\0\0", 10));
    return body;
}

} // namespace

Q_DECLARE_METATYPE(TagView)

class OneReadTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QByteArray m_audio; // lame CBR stream with an ID3v1 trailer
    int m_made = 0;

    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1 - Band - Song.mp3").arg(++m_made));
        return fixtures::writeAll(path, bytes) ? path : QString();
    }
    // A file tagged by mutagen: `frames` is Python building the frame list `f`.
    QString mutagen(int version, const QString& frames)
    {
        const QString path = write(m_audio);
        const QString script = QStringLiteral("import sys\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TDRC, COMM, APIC, GEOB\nf = []\n%1\n"
                                              "t = ID3()\nfor x in f: t.add(x)\nt.save(sys.argv[1], v2_version=%2)\n")
                                   .arg(frames)
                                   .arg(version);
        QString out;
        // Debian's python3-mutagen belongs to the system's interpreter.
        if (testsupport::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &out) != 0) {
            qWarning("%s", qPrintable(out));
            return {};
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSetting(Setting::Language, QStringLiteral("GER"));
        const QString wav = fixtures::tone(m_dir.path(), 44100, 2, 3);
        const QString out = fixtures::lame(wav, m_dir.filePath(QStringLiteral("source.mp3")), {"-b", "128"});
        QVERIFY(!out.isEmpty());
        m_audio = fixtures::readAll(out) + fixtures::id3v1Trailer("V1 Title", "V1 Artist", "V1 Album", 12);
    }

    void sameAsReadingTheWholeFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pictureBytes"); // picture payload that must stay unread; 0: may be read

        const QByteArray text = frame3("TIT2", latin1("Titel")) + frame3("TPE1", latin1("Künstler")) +
                                frame3("TALB", latin1("Album")) + frame3("TCON", latin1("(17)"));
        const QByteArray body(m_audio);
        const int big = 150 * 1024;

        QTest::newRow("v2.2 with PIC and GEO")
            << write(tagOf(2, frame2("TT2", latin1("Zwei")) + frame2("TP1", latin1("Alt")) +
                                  frame2("PIC", char(0) + QByteArray("JPG") + char(3) + char(0) + pictureData(big, 1)) +
                                  frame2("GEO", char(0) + QByteArray("x/y\0a\0b\0", 8) + pictureData(40000, 2)) +
                                  frame2("TAL", latin1("Platte")) + QByteArray(500, '\0')) +
                     body)
            << big + 40000;
        QTest::newRow("v2.3 picture before the text")
            << write(tagOf(3, frame3("APIC", apic(big, 3)) + text + QByteArray(1000, '\0')) + body) << big;
        QTest::newRow("v2.3 picture after the text")
            << write(tagOf(3, text + frame3("APIC", apic(big, 4)) + frame3("COMM", "\0deu\0Notiz", false)) + body)
            << big;
        QTest::newRow("v2.3 two pictures, no padding")
            << write(tagOf(3, frame3("APIC", apic(90000, 5)) + frame3("APIC", apic(70000, 6)) + text) + body)
            << 90000 + 70000;
        QTest::newRow("v2.3 sizes written the v2.4 way")
            << write(tagOf(3, frame3("TIT2", latin1("Sieben"), true) + frame3("APIC", apic(big, 7), true) +
                                  frame3("TPE1", latin1("Bits"), true)) +
                     body)
            << 0;
        QTest::newRow("v2.3 other reading lands on a frame inside the picture")
            << write(tagOf(3, frame3("TIT2", latin1("Köder")) + frame3("APIC", apicWithDecoy(65536 - 14, 8, 16384)) +
                                  frame3("TPE1", latin1("Falle"))) +
                     body)
            << 0;
        {
            // A picture of 65536 bytes, whose size read the v2.4 way is 16384: there stands an
            // album frame that runs, read that way, to the picture's end. That reading walks
            // the tag cleanly and finds more frames, so the parser takes it.
            QByteArray body = apic(65536 - 14, 16);
            const QByteArray decoy = QByteArray("TALB", 4) + syncSafe(65536 - 16384 - 10) + QByteArray(2, '\0') +
                                     latin1("Versteckt") + char(0);
            body.replace(16384, decoy.size(), decoy);
            QTest::newRow("v2.3 other reading walks cleanly through the picture")
                << write(tagOf(3, frame3("TIT2", latin1("Vorn")) + frame3("APIC", body) + frame3("TPE1", latin1("Hinten"))) +
                         m_audio)
                << 0;
        }
        QTest::newRow("v2.4 plain sizes (iTunes)")
            << write(tagOf(4, frame4("TIT2", char(3) + QByteArray("Äpfel"), true) +
                                  frame4("APIC", apic(big, 9), true) + frame4("TPE1", char(3) + QByteArray("Birnen"), true)) +
                     body)
            << 0;
        QTest::newRow("v2.3 extended header")
            << write(tagOf(3, be32(6) + QByteArray(2, '\0') + be32(200) + frame3("APIC", apic(big, 10)) + text +
                                  QByteArray(200, '\0'),
                           0x40) +
                     body)
            << big;
        QTest::newRow("v2.3 extended header too big")
            << write(tagOf(3, be32(0x7FFFFF) + text + frame3("APIC", apic(big, 11)), 0x40) + body) << 0;
        {
            // Unsynchronised as a whole: every 0xFF gets a 0x00 after it; sizes count the bytes before.
            QByteArray frames = text + frame3("APIC", apic(60000, 12)) + frame3("TYER", latin1("1999"));
            QByteArray unsynced;
            for (int i = 0; i < frames.size(); ++i) {
                unsynced += frames[i];
                if (quint8(frames[i]) == 0xFF)
                    unsynced += '\0';
            }
            QTest::newRow("v2.3 tag-wide unsynchronisation") << write(tagOf(3, unsynced, char(0x80)) + body) << 0;
        }
        QTest::newRow("v2.3 compressed picture")
            << write(tagOf(3, text + frame3("APIC", be32(1000) + pictureData(60000, 13), false, char(0x80))) + body)
            << 0;
        QTest::newRow("v2.3 picture runs past the tag")
            << write(tagOf(3, text + frame3("APIC", apic(big, 14)).left(big / 2)) + body) << 0;
        {
            // The tag claims a megabyte; the file ends inside the picture.
            const QByteArray frames = text + frame3("APIC", apic(big, 15));
            QTest::newRow("tag claims more than the file holds")
                << write(tagOf(3, frames.left(frames.size() - 1000), 0, 1 << 20)) << 0;
        }
        QTest::newRow("file shorter than the header") << write(QByteArray("ID3\x03\0", 5)) << 0;
        QTest::newRow("empty file") << write(QByteArray()) << 0;
        QTest::newRow("no ID3v2 tag") << write(body) << 0;
        QTest::newRow("unreadable v2.2 (compression flag)") << write(tagOf(2, text, 0x40) + body) << 0;

        // Written by mutagen as taggers write them.
        const QString picture = QStringLiteral("b'\\xff\\xd8\\xff\\xe0' + bytes((i * 7 + i // 256) % 256 for i in range(%1))");
        QTest::newRow("mutagen v2.4 UTF-8, picture bigger than the head")
            << mutagen(4, QStringLiteral("f += [TIT2(encoding=3, text=['Grüße', 'zwei']), TPE1(encoding=3, text=['Ωmega']),\n"
                                         "      TALB(encoding=3, text=['Ä']), TCON(encoding=3, text=['Rock']),\n"
                                         "      TDRC(encoding=3, text=['2001-02-03']),\n"
                                         "      APIC(encoding=3, mime='image/jpeg', type=3, desc='Vorne ✓', data=%1)]")
                                  .arg(picture.arg(200000)))
            << 200000;
        QTest::newRow("mutagen v2.3 UTF-16 with BOM")
            << mutagen(3, QStringLiteral("f += [TIT2(encoding=1, text=['Über']), TPE1(encoding=1, text=['Café']),\n"
                                         "      COMM(encoding=1, lang='deu', desc='', text=['Anmerkung']),\n"
                                         "      APIC(encoding=1, mime='image/png', type=3, desc='Bild', data=%1),\n"
                                         "      GEOB(encoding=0, mime='a/b', filename='x', desc='d', data=%2)]")
                                  .arg(picture.arg(120000), picture.arg(30000)))
            << 120000 + 30000;
    }

    // ReadFileInfo as the scan calls it gives what the library's read by path and the stream
    // readers over the whole file give; the tag object holds the same values; the library,
    // read through an open file, reads none of the picture payloads it passes over.
    void sameAsReadingTheWholeFile()
    {
        QFETCH(QString, path);
        QFETCH(int, pictureBytes);
        QVERIFY(!path.isEmpty());
        const std::string native = QFile::encodeName(path).toStdString();
        const FileInfoTexts texts = FileInfoTexts::current();

        brantag::ID3v2 byPath = brantag::ID3v2::Create();
        const TagView expected = readWith(byPath, [&] { byPath.ReadTag(native); });

        // Through the library's new entry, whole and passing pictures over.
        brantag::ID3v2 whole = brantag::ID3v2::Create();
        CountingFile wholeFile(path);
        QCOMPARE(readWith(whole, [&] { QVERIFY(whole.ReadTagFrom(wholeFile, native, false)); }), expected);
        brantag::ID3v2 skipping = brantag::ID3v2::Create();
        CountingFile skippingFile(path);
        QCOMPARE(readWith(skipping, [&] { QVERIFY(skipping.ReadTagFrom(skippingFile, native, true)); }), expected);
        if (pictureBytes > 0) {
            QVERIFY2(skippingFile.plainBytes + std::uint64_t(pictureBytes) <= wholeFile.plainBytes,
                     qPrintable(QStringLiteral("%1 of %2").arg(skippingFile.plainBytes).arg(wholeFile.plainBytes)));
            // Where a size read the other way lands inside a picture, the parser looks at a frame
            // header's worth of it.
            QVERIFY2(skippingFile.exactBytes <= 64, qPrintable(QString::number(skippingFile.exactBytes)));
        }

        // A whole read holds every frame, pictures included: written back, it is ReadTag's tag.
        if (expected.hasTag && expected.error == 0) {
            const QString a = path + QStringLiteral(".a"), b = path + QStringLiteral(".b");
            QVERIFY(QFile::copy(path, a) && QFile::copy(path, b));
            const TagView wroteA = readWith(byPath, [&] { byPath.WriteTag(QFile::encodeName(a).toStdString()); });
            const TagView wroteB = readWith(whole, [&] { whole.WriteTag(QFile::encodeName(b).toStdString()); });
            QCOMPARE(wroteB, wroteA);
            QCOMPARE(fixtures::readAll(b), fixtures::readAll(a));
            QVERIFY(QFile::remove(a) && QFile::remove(b));
        }

        // The scan's read, against the tag read by path and the audio read from memory.
        brantag::ID3v2 scanTag = brantag::ID3v2::Create();
        const FileInfo scanned = ReadFileInfo(path, &scanTag, texts, TagPictures::PassOver);
        QCOMPARE(viewOf(scanTag, 0).values, expected.values);
        QCOMPARE(scanned.HasID3v2, expected.hasTag);
        const FileInfo full = ReadFileInfo(path, createTagObject().get(), texts, TagPictures::Read);
        QCOMPARE(scanned.Title, full.Title);
        QCOMPARE(scanned.Interpret, full.Interpret);
        QCOMPARE(scanned.Album, full.Album);
        QCOMPARE(scanned.Genre, full.Genre);
        QCOMPARE(scanned.Quality, full.Quality);
        QCOMPARE(scanned.FileName, full.FileName);
        QCOMPARE(scanned.HasID3v1, full.HasID3v1);
        QCOMPARE(scanned.HasNoTag, full.HasNoTag);
        QVERIFY(scanned.ID3v1Tag.Title == full.ID3v1Tag.Title && scanned.ID3v1Tag.Artist == full.ID3v1Tag.Artist &&
                scanned.ID3v1Tag.Album == full.ID3v1Tag.Album && scanned.ID3v1Tag.Year == full.ID3v1Tag.Year &&
                scanned.ID3v1Tag.Comment == full.ID3v1Tag.Comment && scanned.ID3v1Tag.Genre == full.ID3v1Tag.Genre);

        const QByteArray bytes = fixtures::readAll(path);
        audioinfo::MemoryByteSource memory(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        AudioInfoRecord fromMemory;
        audioinfo::readAudioInfoInto(fromMemory, path, memory, texts);
        const AudioInfoRecord& a = scanned.AudioInfo;
        QCOMPARE(a.Bitrate, fromMemory.Bitrate);
        QCOMPARE(a.SampleRate, fromMemory.SampleRate);
        QCOMPARE(a.Length, fromMemory.Length);
        QCOMPARE(a.ChannelMode, fromMemory.ChannelMode);
        QCOMPARE(a.Version, fromMemory.Version);
        QCOMPARE(a.Layer, fromMemory.Layer);
        QCOMPARE(a.IsVBR, fromMemory.IsVBR);
        QCOMPARE(a.VbrFrames, fromMemory.VbrFrames);
        QCOMPARE(a.Emphasis, fromMemory.Emphasis);
        QCOMPARE(a.Padding, fromMemory.Padding);
        QCOMPARE(a.Protection, fromMemory.Protection);
        QCOMPARE(a.Copyright, fromMemory.Copyright);
        QCOMPARE(a.Original, fromMemory.Original);
        QCOMPARE(a.Private, fromMemory.Private);
    }
};

VELLOMAR_TEST_MAIN(OneReadTest)
#include "tst_oneread.moc"
