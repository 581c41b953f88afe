/*
 * Checks a Vorbis comment reader against the vorbiscomment tool, using an Ogg file encoded once
 * from a generated tone. The rows either have the tool write comments into a copy of that file or
 * splice in a comment packet built byte by byte, then put the reader's listing beside the tool's.
 * Files the reader must refuse are built by damaging one property at a time, and each row also
 * records whether the tool still lists them. Two byte sources note the furthest offset requested,
 * which shows how much of a stream the reader touches. The tests need sox, oggenc, vorbiscomment,
 * opusenc and flac on the path.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "OggPages.h"
#include "audioinfo/VorbisComments.h"

namespace {
// Runs a tool under C.UTF-8; its standard output as raw bytes, nullopt when it fails to run.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    // A tool that runs but fails still gives back its output, so callers that care must look at
    // exitCode as well. nullopt covers a tool that does not start within 10 seconds or does not
    // finish within 60.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the result does not depend on the
    // locale of the machine running the tests.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return std::nullopt;
    // QProcess gives a meaningful exit code only after a normal exit; a crash becomes -1, so a
    // comparison with 0 fails.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// nullopt means the reader refused the file, which callers keep apart from an empty listing, the
// right answer for a file without comments.
std::optional<QByteArray> readerListing(const QString& path)
{
    const std::optional<std::string> listing = audioinfo::readVorbisCommentListing(QFile::encodeName(path).toStdString());
    if (!listing)
        return std::nullopt;
    return QByteArray(listing->data(), qsizetype(listing->size()));
}

// Notes how far into the file the reader went.
class WatchedSource final : public audioinfo::ByteSource {
public:
    explicit WatchedSource(const std::string& path) : m_file(path) { }
    std::uint64_t size() const override { return m_file.size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) override
    {
        // Counts the end of the range asked for, before reading, so a request reaching past the
        // allowed part shows even if fewer bytes come back.
        furthest = std::max<std::uint64_t>(furthest, offset + dst.size());
        return m_file.read(offset, dst);
    }
    std::uint64_t furthest = 0;

private:
    audioinfo::FileByteSource m_file;
};
// A stream whose comment header never ends: page 0 as given, then full pages that each
// continue the comment packet, made when read.
class EndlessCommentSource final : public audioinfo::ByteSource {
public:
    // The largest page Ogg allows: a 27-byte header, 255 segment table entries and 255 segments of
    // 255 bytes, 65307 bytes in all.
    static constexpr std::uint64_t kPageSize = 27 + 255 + 255 * 255;

    explicit EndlessCommentSource(const QByteArray& firstPage) : m_first(firstPage) { }
    // Claims 1 TiB, so that the end of the data is not what stops the reader.
    std::uint64_t size() const override { return std::uint64_t(1) << 40; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) override
    {
        furthest = std::max<std::uint64_t>(furthest, offset + dst.size());
        std::size_t done = 0;
        // One request may span several pages, so each round copies what is left of the current
        // page or of the request, whichever is smaller. The page reference is used up before the
        // next pageAt call, which may rebuild m_page.
        while (done < dst.size()) {
            const std::uint64_t at = offset + done;
            const QByteArray& page = pageAt(at);
            // Start of the page holding this offset. With a first page of 58 bytes, offset 65375
            // is 65317 past it; dividing by 65307 gives one whole page, so start is 58 + 65307 =
            // 65365 and copying begins 10 bytes into the page.
            const std::uint64_t start = at < std::uint64_t(m_first.size())
                ? 0
                : m_first.size() + (at - m_first.size()) / kPageSize * kPageSize;
            const std::size_t n = std::min<std::size_t>(dst.size() - done, std::size_t(start + page.size() - at));
            std::memcpy(dst.data() + done, page.constData() + (at - start), n);
            done += n;
        }
        return done;
    }
    std::uint64_t furthest = 0;

private:
    const QByteArray& pageAt(std::uint64_t offset)
    {
        if (offset < std::uint64_t(m_first.size()))
            return m_first;
        // Made pages count from 1, as page 0 is the given one. The last one built is kept, so
        // small reads within a page do not build it and its checksum again.
        const quint32 sequence = quint32((offset - m_first.size()) / kPageSize) + 1;
        if (sequence != m_sequence) {
            QByteArray body(255 * 255, 'x');
            // Page 1 opens the comment packet: 7 bytes of type and magic, an empty vendor string,
            // a count of one and a length just under 2 GiB, 4 bytes each. These 19 bytes replace
            // 19 filler bytes, so the body keeps its size.
            if (sequence == 1)
                body.replace(0, 19, QByteArray("\x03vorbis", 7) + oggpages::le32Bytes(0) + oggpages::le32Bytes(1)
                                        + oggpages::le32Bytes(0x7FFFFFF0u));
            // Page 1 begins a packet and the later ones carry the continued flag. The granule
            // position is -1 because no packet ends here, and the serial number is copied from
            // page 0 so that all pages belong to one stream. Every segment is 255 long, which in
            // Ogg means the packet goes on.
            m_page = QByteArray("OggS\0", 5) + char(sequence == 1 ? 0 : 1) + QByteArray(8, '\xFF')
                + QByteArray(m_first.mid(14, 4)) + oggpages::le32Bytes(sequence) + oggpages::le32Bytes(0) + char(255)
                + QByteArray(255, '\xFF') + body;
            // The checksum covers the whole page, so it is set after everything else is in place.
            oggpages::fixCrc(m_page);
            m_sequence = sequence;
        }
        return m_page;
    }

    QByteArray m_first;
    QByteArray m_page;
    // Number of the page held in m_page; 0 means none has been built yet.
    quint32 m_sequence = 0;
};
} // namespace

// The comment reader against the comment tool: the same bytes for every file it reads, and
// nothing for a file it cannot vouch for.
class VorbisCommentsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_wav;
    QByteArray m_plain; // an ogg file without comments, as oggenc writes it
    // Numbers the unnamed files, so that each gets a name of its own (f1.ogg, f2.ogg) while a
    // named one is overwritten.
    int m_files = 0;

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    QString writeFile(const QByteArray& bytes, const QString& name = {})
    {
        const QString p = path(name.isEmpty() ? QStringLiteral("f%1.ogg").arg(++m_files) : name);
        QFile f(p);
        // The path is returned, so QVERIFY cannot be used here; a failed write ends the whole run
        // instead.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    static QByteArray contents(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Comments written by the tool from an escaped list ("-w" replaces, "-a" adds).
    void toolWrites(const QString& file, const char* mode, const QByteArray& escaped)
    {
        const QString list = writeFile(escaped, QStringLiteral("comments.txt"));
        int code = -1;
        // Given a single file, the tool changes it in place. A failed check leaves just this
        // helper: the calling test goes on, already marked as failed.
        QVERIFY(runTool(QStringLiteral("vorbiscomment"),
                        {QLatin1String(mode), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("-c"), list, file},
                        &code));
        QCOMPARE(code, 0);
    }
    static QByteArray toolListing(const QString& file)
    {
        return runTool(QStringLiteral("vorbiscomment"),
                       {QStringLiteral("-l"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("--"), file})
            .value_or(QByteArray("(did not run)"));
    }
    // Counts upwards and cuts at the size, so longText(5) is "0 1 2". As the numbers keep
    // changing, a lost or swapped stretch of a long comment shows up in the comparison.
    static QByteArray longText(int size)
    {
        QByteArray text;
        text.reserve(size);
        for (int i = 0; text.size() < size; ++i)
            text += QByteArray::number(i) + ' ';
        return text.left(size);
    }
    // With maxSegments 1 a page carries at most 255 bytes of body, which spreads even a short
    // header over many pages.
    QByteArray withComments(const QByteArrayList& comments, int maxSegments = 255) const
    {
        return oggpages::withCommentPacket(m_plain, oggpages::commentPacket(comments), maxSegments);
    }

private Q_SLOTS:
    // QtTest runs this before any data function, and those rely on it: their rows are cut and
    // patched from m_plain, and two are encoded from m_wav.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_wav = path(QStringLiteral("tone.wav"));
        int code = -1;
        QVERIFY(runTool(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                         QStringLiteral("signed-integer"), m_wav, QStringLiteral("synth"), QStringLiteral("2"),
                         QStringLiteral("sine"), QStringLiteral("440")},
                        &code));
        QCOMPARE(code, 0);
        const QString plain = path(QStringLiteral("plain.ogg"));
        QVERIFY(runTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), plain, m_wav}, &code));
        QCOMPARE(code, 0);
        m_plain = contents(plain);
        QVERIFY(oggpages::pages(m_plain).size() > 3);
    }

    void listsAsTheToolDoes_data()
    {
        QTest::addColumn<QByteArray>("written");  // by the tool, escaped
        QTest::addColumn<QByteArray>("appended"); // by the tool after that
        // Used for bytes that are to reach the file exactly as given, such as invalid UTF-8 or a
        // NUL; a row that fills it leaves the two tool columns empty.
        QTest::addColumn<QByteArrayList>("crafted"); // a comment header of our own instead
        QTest::addColumn<int>("maxSegments");
        QTest::addColumn<QByteArray>("mustList");

        const QByteArrayList none;
        QTest::newRow("plain tags") << QByteArray("TITLE=Mein Titel\nARTIST=Die Band\nALBUM=Das Album\nGENRE=Rock\n")
                                    << QByteArray() << none << 255 << QByteArray("ARTIST=Die Band\nALBUM=Das Album\n");
        QTest::newRow("umlauts and CJK") << QByteArray("TITLE=Grüße aus Köln\nARTIST=坂本龍一\n") << QByteArray()
                                         << none << 255 << QByteArray("ARTIST=坂本龍一\n");
        QTest::newRow("line break, carriage return, backslash, equals")
            << QByteArray("TITLE=erste\\nzweite\nALBUM=a\\rb\nCOMMENT=C:\\\\Musik\nARTIST=a=b=c\n") << QByteArray()
            << none << 255 << QByteArray("TITLE=erste\\nzweite\nALBUM=a\\rb\nCOMMENT=C:\\\\Musik\nARTIST=a=b=c\n");
        QTest::newRow("lower and mixed case names") << QByteArray("title=klein\nArTiSt=gemischt\n") << QByteArray()
                                                    << none << 255 << QByteArray("ArTiSt=gemischt\n");
        QTest::newRow("title twice") << QByteArray("TITLE=Eins\n") << QByteArray("TITLE=Zwei\n") << none << 255
                                     << QByteArray("TITLE=Eins\nTITLE=Zwei\n");
        QTest::newRow("subtitle") << QByteArray("SUBTITLE=Unter\nTITLE=Haupt\n") << QByteArray() << none << 255
                                  << QByteArray("SUBTITLE=Unter\n");
        QTest::newRow("empty value") << QByteArray("TITLE=\nARTIST=x\n") << QByteArray() << none << 255
                                     << QByteArray("TITLE=\nARTIST=x\n");
        // 300 KB need at least five pages of 65025 body bytes. The short comment behind the long
        // one shows that the reader finds its place again after joining them.
        QTest::newRow("300 KB comment over several pages")
            << QByteArray("TITLE=kurz\n") << QByteArray("COMMENT=" + longText(300 * 1024) + "\nARTIST=danach\n")
            << none << 255 << QByteArray("\nARTIST=danach\n");
        QTest::newRow("no comments") << QByteArray() << QByteArray() << none << 255 << QByteArray();
        QTest::newRow("invalid UTF-8") << QByteArray() << QByteArray()
                                       << QByteArrayList{"TITLE=bad\xFF\xFE", "ALBUM=\xC3(", "ARTIST=ok"} << 255
                                       << QByteArray("TITLE=bad\xFF\xFE\nALBUM=\xC3(\n");
        // The explicit length 9 is needed because a plain literal would end at the NUL. In the
        // listing the NUL becomes a backslash and a zero and the backslash is doubled, while the
        // other control bytes pass unchanged.
        QTest::newRow("NUL and control bytes")
            << QByteArray() << QByteArray() << QByteArrayList{QByteArray("TITLE=a\0b", 9), "X=\x01\t\x7F\\"} << 255
            << QByteArray("TITLE=a\\0b\nX=\x01\t\x7F\\\\\n");
        QTest::newRow("no equals sign, empty comment") << QByteArray() << QByteArray()
                                                       << QByteArrayList{"ohneGleich", "", "=wert"} << 255
                                                       << QByteArray("ohneGleich\n\n=wert\n");
        // The first comment alone is 3006 bytes, so at 255 bytes a page it covers at least 12
        // pages.
        QTest::newRow("header over one-segment pages")
            << QByteArray() << QByteArray() << QByteArrayList{"TITLE=" + longText(3000), "ARTIST=b"} << 1
            << QByteArray("\nARTIST=b\n");
    }
    void listsAsTheToolDoes()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, appended);
        QFETCH(QByteArrayList, crafted);
        QFETCH(int, maxSegments);
        QFETCH(QByteArray, mustList);

        const QString file = writeFile(crafted.isEmpty() ? m_plain : withComments(crafted, maxSegments));
        if (!written.isEmpty())
            toolWrites(file, "-w", written);
        if (!appended.isEmpty())
            toolWrites(file, "-a", appended);
        const QByteArray expected = toolListing(file);
        // Looks at the tool's own output first: if the tool had dropped the text the row is about,
        // agreeing with it would prove nothing.
        QVERIFY2(expected.contains(mustList), expected.left(200).constData());
        QVERIFY(mustList.isEmpty() || !expected.isEmpty());
        const std::optional<QByteArray> listing = readerListing(file);
        // The row without comments must pass here too, with a listing that is present but empty.
        QVERIFY(listing);
        // Sizes go first, so a missing or extra stretch is reported as two plain numbers.
        QCOMPARE(listing->size(), expected.size());
        QCOMPARE(*listing, expected);
    }

    void readsTheHeaderPagesOnly()
    {
        const QString file = writeFile(m_plain);
        toolWrites(file, "-w", "TITLE=" + longText(200 * 1024) + '\n');
        const QByteArrayList pages = oggpages::pages(contents(file));
        // The headers end where the first page with a granule position starts (0 on header
        // pages, -1 on pages where no packet ends).
        qsizetype headerEnd = 0;
        for (const QByteArray& page : pages) {
            if (page.mid(6, 8) != QByteArray(8, '\0') && page.mid(6, 8) != QByteArray(8, '\xFF'))
                break;
            headerEnd += page.size();
        }
        // Makes the limit below meaningful: the header pages must hold the whole long comment, and
        // there must be audio after them that the reader could have run into.
        QVERIFY(headerEnd > 200 * 1024 && headerEnd < QFileInfo(file).size());
        WatchedSource source(QFile::encodeName(file).toStdString());
        QVERIFY(audioinfo::readVorbisCommentListing(source));
        QVERIFY2(source.furthest <= std::uint64_t(headerEnd), QByteArray::number(qulonglong(source.furthest)));
    }

    void refusesWhatItCannotVouchFor_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // False where the tool lists nothing either, true where it still prints comments from a
        // file the reader turns down.
        QTest::addColumn<bool>("toolListsIt");

        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("text file") << QByteArray("Das ist keine Ogg-Datei.\n") << false;

        const QByteArray tagged = withComments({"TITLE=" + longText(300 * 1024), "ARTIST=x"});
        QTest::newRow("cut inside the comment header") << tagged.left(150 * 1024) << false;
        QByteArray flipped = withComments({"TITLE=Titel", "ARTIST=Band"});
        // Flips one bit and leaves the page's checksum as it was, so the two no longer agree.
        flipped[oggpages::pages(flipped).at(0).size() + 50] ^= 0x20;
        QTest::newRow("a changed byte in the comment page") << flipped << false;

        const QByteArray lengths = QByteArray("\x03vorbis", 7) + oggpages::le32Bytes(4) + "test" + oggpages::le32Bytes(1);
        // The comment text starts at byte 23 of the packet (7 + 4 + 4 + 4 + 4). Added in 32 bits,
        // 23 + 0xFFFFFFFF wraps to 22 and would seem to lie inside the packet.
        QTest::newRow("comment length 0xFFFFFFFF") << oggpages::withCommentPacket(
            m_plain, lengths + oggpages::le32Bytes(0xFFFFFFFFu) + "TITLE=x" + char(1)) << false;
        QTest::newRow("vendor length 0xFFFFFFFF") << oggpages::withCommentPacket(
            m_plain, QByteArray("\x03vorbis", 7) + oggpages::le32Bytes(0xFFFFFFFFu) + "test" + char(1)) << false;
        // Just one too many: 7 bytes of text and the closing byte leave 8, and the length says 9.
        QTest::newRow("comment length past the packet")
            << oggpages::withCommentPacket(m_plain, lengths + oggpages::le32Bytes(9) + "TITLE=x" + char(1)) << false;
        // Three comments are announced and one is there; the single byte after it is too short for
        // another 4-byte length.
        QTest::newRow("more comments than the packet holds") << oggpages::withCommentPacket(
            m_plain, QByteArray("\x03vorbis", 7) + oggpages::le32Bytes(4) + "test" + oggpages::le32Bytes(3)
                         + oggpages::le32Bytes(7) + "TITLE=x" + char(1)) << false;
        // The closing byte is 2, whose lowest bit, the one Vorbis reads as the framing bit, is
        // clear.
        QTest::newRow("framing bit not set")
            << oggpages::withCommentPacket(m_plain, oggpages::commentPacket({"TITLE=x"}, 2)) << false;
        QTest::newRow("no framing byte")
            << oggpages::withCommentPacket(m_plain, oggpages::commentPacket({"TITLE=x"}).chopped(1)) << false;

        // The setup header (after the comment one) missing: the tool lists nothing either.
        const QByteArray small = withComments({"TITLE=x"}, 1);
        const QByteArrayList smallPages = oggpages::pages(small);
        QTest::newRow("stream ends before the setup header") << smallPages.at(0) + smallPages.at(1) << false;
        QByteArray gap = withComments({"TITLE=" + longText(1000), "ARTIST=y"}, 1);
        const QByteArrayList gapPages = oggpages::pages(gap);
        // Takes out the third page whole. The pages left keep valid checksums, so the jump in
        // their sequence numbers is what gives the loss away.
        gap.remove(gapPages.at(0).size() + gapPages.at(1).size(), gapPages.at(2).size());
        QTest::newRow("a lost page inside the comment header") << gap << false;
        QByteArray notContinued = withComments({"TITLE=" + longText(1000)}, 1);
        {
            const qsizetype second = oggpages::pages(notContinued).at(0).size() + oggpages::pages(notContinued).at(1).size();
            QByteArray page = oggpages::pages(notContinued).at(2);
            // Byte 5 holds the page's flags, among them the one for a continued packet. The
            // checksum is redone afterwards, so the cleared flag is the one thing wrong with the
            // page.
            page[5] = 0;
            oggpages::fixCrc(page);
            notContinued.replace(second, page.size(), page);
        }
        // The tool joins the pages anyway; the reader leaves such a file to it.
        QTest::newRow("a page that does not continue the packet") << notContinued << true;
        QByteArray version = m_plain;
        {
            QByteArray page = oggpages::pages(version).at(0);
            page[28 + 7] = 1; // the identification header's version
            oggpages::fixCrc(page);
            version.replace(0, page.size(), page);
        }
        QTest::newRow("unknown Vorbis version") << version << false;
        // The tool finds the first page after leading junk; the reader does not look for it.
        QTest::newRow("junk before the first page") << "junk" + withComments({"TITLE=x"}) << true;

        const QString opus = path(QStringLiteral("other.opus"));
        const QString flac = path(QStringLiteral("other.oga"));
        int code = -1;
        QVERIFY(runTool(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), m_wav, opus}, &code));
        QCOMPARE(code, 0);
        QTest::newRow("Opus") << contents(opus) << false;
        // The file gets a title on purpose: it is refused for its codec, not for want of comments.
        QVERIFY(runTool(QStringLiteral("flac"),
                        {QStringLiteral("-s"), QStringLiteral("--ogg"), QStringLiteral("-T"), QStringLiteral("TITLE=x"),
                         QStringLiteral("-o"), flac, m_wav},
                        &code));
        QCOMPARE(code, 0);
        QTest::newRow("FLAC in Ogg") << contents(flac) << false;
    }
    void refusesWhatItCannotVouchFor()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, toolListsIt);
        const QString file = writeFile(bytes);
        QVERIFY(!readerListing(file));
        // Refused files go to the tool; the crafted ones are refused by it as well.
        QCOMPARE(!toolListing(file).isEmpty(), toolListsIt);
        // The same bytes again without a file, so the refusal has to come from the content. The
        // span does not own them; bytes must outlive the source.
        audioinfo::MemoryByteSource memory(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        QVERIFY(!audioinfo::readVorbisCommentListing(memory));
    }

    // A comment header that goes on and on is given up at the cap, not read to its end.
    void givesUpAtTheCap()
    {
        // Starts from a real first page, so the reader accepts the stream and goes on into the
        // comment packet.
        EndlessCommentSource source(oggpages::pages(m_plain).at(0));
        QVERIFY(!audioinfo::readVorbisCommentListing(source));
        // Both bounds matter: passing the cap shows that the reader did not give up early for
        // another reason, and staying within one page of it shows that it stopped there.
        QVERIFY(source.furthest > audioinfo::kMaxVorbisHeaderBytes);
        QVERIFY(source.furthest <= audioinfo::kMaxVorbisHeaderBytes + EndlessCommentSource::kPageSize);
    }

    void refusesWhatIsNoFile()
    {
        QVERIFY(!readerListing(path(QStringLiteral("missing.ogg"))));
        // A directory exists and can be opened on Unix, so a check for existence alone would not
        // turn it away.
        QVERIFY(!readerListing(m_tmp.path()));
        // A FIFO would block a reader that waits for a writer.
        const QString fifo = path(QStringLiteral("fifo.ogg"));
        // Mode 0600 lets the test's own user read it, so missing permission is not the reason for
        // the refusal.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!readerListing(fifo));
    }
};

// No window is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(VorbisCommentsTest)
#include "tst_vorbiscomments.moc"
