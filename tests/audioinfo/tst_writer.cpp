// WriteID3v1Tag: in place over a trailer, appended otherwise, and the failures it gives back (it shows none).
#include <QApplication>
#include <QtTest>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AudioFixtures.h"
#include "audioinfo/Id3v1Record.h"
#include "audioinfo/ReplacementFile.h"
#include "audioinfo/modMp3Info.h"
#include "core/Registry.h"

// Writes tags with WriteID3v1Tag into real files and compares the resulting bytes, sizes,
// permissions and directory contents with what is expected. initTestCase encodes one tone, and its
// bytes in m_audio are the starting content from which the later tests make files of their own.
// record() and recordBytes() hold the same tag as fields and as bytes on disk, so a change to one
// needs the same change in the other. Success is an empty optional; a failure carries an access
// flag and a description. Two tests need mutagen under the system's Python as a second opinion,
// and the kill test forks.
class WriterTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set once in initTestCase and left unchanged after that. It must end without a trailer,
    // because the appending tests expect the file to grow by exactly 128 bytes.
    QByteArray m_audio;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    // An empty optional counts as written, which includes the call with an empty path that does
    // nothing. Tests therefore look at the file as well.
    static bool written(const std::optional<ID3v1WriteFailure>& failure) { return !failure; }

    // The values exercise the field limits: a title of 17 characters needs padding, an album of 38
    // needs cutting to 30, and the umlaut and the euro sign need a single-byte encoding.
    static ID3v1TagRecord record()
    {
        ID3v1TagRecord r;
        r.Title = QStringLiteral("Schrei nach Liebe");
        r.Artist = QStringLiteral("Die Ärzte");
        r.Album = QStringLiteral("Die Bestie in Menschengestalt - Deluxe");
        r.Year = QStringLiteral("1993");
        r.Comment = QStringLiteral("€ 5");
        r.Genre = 17;
        return r;
    }

    // The 125 bytes that follow "TAG": 30 + 30 + 30 + 4 + 30 + 1. Short fields are filled with
    // blanks, not with zero bytes.
    static QByteArray recordBytes()
    {
        QByteArray b;
        b += QByteArray("Schrei nach Liebe").leftJustified(30, ' ');
        // One byte for the umlaut, where UTF-8 would take two and shift the padding. The hex
        // escape ends by itself because 'r' is not a hex digit.
        b += QByteArray("Die \xc4rzte").leftJustified(30, ' ');
        // Of 38 characters 30 remain, so the field ends with the blank in front of the dash.
        b += QByteArray("Die Bestie in Menschengestalt - Deluxe").left(30);
        b += "1993";
        // 0x80 is the euro sign in Windows-1252; Latin-1 has no euro sign at all.
        b += QByteArray("\x80 5").leftJustified(30, ' ');
        b += char(17);
        return b;
    }

private Q_SLOTS:
    // QtTest calls this once before the tests and runs none of them if it fails, so they can rely
    // on m_audio being filled.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSetting(Setting::Language, QStringLiteral("GER"));
        const QString out =
            fixtures::lame(fixtures::tone(m_dir.path(), 44100, 2, 2), file("source.mp3"), {"-b", "128"});
        QVERIFY(!out.isEmpty());
        m_audio = fixtures::readAll(out);
    }

    void appendsWhenThereIsNoTrailer()
    {
        testsupport::DialogScript dialogs;
        const QString path = file("append.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio));
        QVERIFY(written(WriteID3v1Tag(path, record())));
        const QByteArray after = fixtures::readAll(path);
        // A trailer is 128 bytes: the three of "TAG" and the 125 of recordBytes().
        QCOMPARE(after.size(), m_audio.size() + 128);
        QVERIFY(after.startsWith(m_audio));
        QCOMPARE(after.right(128), QByteArray("TAG") + recordBytes());

        // A second write goes over that trailer in place.
        ID3v1TagRecord other = record();
        other.Title = QStringLiteral("Zweiter");
        // 255 is the largest value the genre byte can hold.
        other.Genre = 255;
        QVERIFY(written(WriteID3v1Tag(path, other)));
        const QByteArray again = fixtures::readAll(path);
        // An unchanged size shows that no second trailer was put behind the first.
        QCOMPARE(again.size(), after.size());
        QVERIFY(again.startsWith(m_audio));
        // The trailer starts 128 bytes before the end and "TAG" takes three, so the title field
        // starts at 125 before the end. Padding to 30 also proves that nothing of the longer old
        // title is left behind the new one.
        QCOMPARE(again.mid(again.size() - 125, 30), QByteArray("Zweiter").leftJustified(30, ' '));
        // char may be signed, and 255 would then read as -1, so both sides are compared as quint8.
        QCOMPARE(quint8(again.back()), quint8(255));
        QCOMPARE(dialogs->asked.size(), 0);
    }

    // The file starts with a trailer made by the fixture, not by the writer. Growth of 128 bytes
    // over the bare audio, not 256, means the old one was overwritten.
    void replacesAnExistingTrailer()
    {
        const QString path = file("replace.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio + fixtures::id3v1Trailer("old", "old", "old", 1)));
        QVERIFY(written(WriteID3v1Tag(path, record())));
        const QByteArray after = fixtures::readAll(path);
        QCOMPARE(after.size(), m_audio.size() + 128);
        QCOMPARE(after.right(125), recordBytes());
        QCOMPARE(after.mid(after.size() - 128, 3), QByteArray("TAG"));
    }

    // The replaced file keeps its permission bits and no temporary file is left.
    void keepsModeAndLeavesNoTemporaryFile()
    {
        const QString path = file("mode.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio));
        // Readable by the group but not by others, which differs from the 0644 a new file gets
        // under the common umask 022. A replacement that took default permissions would show.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // Read back instead of compared with the constant above, because Qt also reports the
        // rights of the current user as separate bits.
        const QFile::Permissions before = QFile::permissions(path);
        QVERIFY(!(before & QFile::ReadOther));
        QVERIFY(written(WriteID3v1Tag(path, record())));
        QCOMPARE(QFile::permissions(path), before);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("mode.mp3*")}, QDir::Files | QDir::Hidden).size(), 1);
    }

    // A 255-byte name is written (the temporary name is short), a leftover of a killed write
    // of that file is removed, a link stays a link, and a FIFO is refused at once.
    void hostileNamesAndLeftovers()
    {
        // A directory of its own, so that the listing below can be compared with one exact name.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString name;
        // The limit of 255 counts bytes, not characters. The loop goes on while another three-byte
        // character and the four bytes of ".mp3" still fit: it stops at 249 bytes, then two 'x'
        // and the suffix give 249 + 2 + 4 = 255.
        while (name.toUtf8().size() + 3 + 4 <= 255)
            name += QChar(0x6F22); // three bytes in UTF-8
        name += QString(255 - 4 - name.toUtf8().size(), QLatin1Char('x')) + QStringLiteral(".mp3");
        QCOMPARE(name.toUtf8().size(), 255);
        const QString path = dir.filePath(name);
        QVERIFY(fixtures::writeAll(path, m_audio));
        // The leftover gets its name from the same function as the program's temporary files,
        // applied to the path in its native encoding. A name made up here could miss the one the
        // writer looks for.
        const std::string native = QFile::encodeName(path).toStdString();
        const QString leftover = QFile::decodeName(audioinfo::replacementName(native, 0).c_str());
        QVERIFY(QFileInfo(leftover).fileName().startsWith(QLatin1Char('.')));
        QVERIFY(fixtures::writeAll(leftover, m_audio)); // what a write killed before its rename leaves
        testsupport::DialogScript dialogs;
        QVERIFY(written(WriteID3v1Tag(path, record())));
        QCOMPARE(fixtures::readAll(path).right(125), recordBytes());
        // This listing has to come before the link and the FIFO are made in the same directory.
        // Hidden entries are included because temporary names start with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList {name});

        const QString link = dir.filePath(QStringLiteral("link.mp3"));
        QVERIFY(QFile::link(path, link));
        QVERIFY(written(WriteID3v1Tag(link, record())));
        // Renaming a new file over the link's own name would have turned the link into a regular
        // file.
        QVERIFY(QFileInfo(link).isSymLink());

        const QString fifo = dir.filePath(QStringLiteral("pipe.mp3"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QElapsedTimer clock;
        clock.start();
        // Opening a FIFO in the ordinary way waits until somebody opens the other end, and nobody
        // does here. The writer has to notice the file type without getting stuck.
        const std::optional<ID3v1WriteFailure> failure = WriteID3v1Tag(fifo, record());
        QVERIFY(failure);
        QVERIFY(clock.elapsed() < 1000);
        // The access flag is for refused permissions; a wrong kind of file is reported without it.
        QVERIFY(!failure->access);
        QCOMPARE(dialogs->asked.size(), 0);
        // The FIFO is still there and still no regular file, so it was not replaced by a rename
        // either.
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    // Writes killed with SIGKILL at random points leave the old or the new file, never more
    // than one leftover, and the next write of the file leaves no temporary file.
    void killedWritesLeaveOldOrNew()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QByteArray audio;
        // At least 3 MiB of audio make a write long enough for a kill to land in the middle of it.
        while (audio.size() < 3 * 1024 * 1024)
            audio += m_audio;
        QVERIFY(fixtures::writeAll(path, audio));
        // Each round gets a title of its own, so the old and the new content of a round differ and
        // can be told apart.
        const auto recordOf = [](int round) {
            ID3v1TagRecord r = record();
            r.Title = QStringLiteral("Fassung %1").arg(round);
            return r;
        };
        // Uses the program's encoder, because the title changes from round to round. The result
        // has to be the 125 bytes after "TAG", as the callers cut off or compare exactly that
        // many.
        const auto bytesOf = [](const ID3v1TagRecord& r) {
            const auto b = audioinfo::encodeId3v1Record(audioinfo::bytesFromRecord(r));
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        const auto othersIn = [&] {
            QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            names.removeOne(QStringLiteral("song.mp3"));
            return names;
        };
        QElapsedTimer clock;
        clock.start();
        // This first write adds the trailer, so each round can swap the last 125 bytes and keep
        // "TAG". It also measures how long an undisturbed write takes.
        QVERIFY(written(WriteID3v1Tag(path, recordOf(0))));
        // The delay before the kill is drawn from zero to three times this value, at least 0 to
        // 3000 us. With 4000 us measured the range is 0 to 12000, so a kill can come before,
        // during or after the write.
        const qint64 tookUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
        // Seeded from the clock, so different runs kill at different points; a failure need not
        // show again in the next run.
        std::mt19937 random(quint32(QDateTime::currentMSecsSinceEpoch()));
        // Reported at the end but not checked, since the number depends on timing.
        int leftovers = 0;
        for (int round = 1; round <= 20; ++round) {
            const QByteArray before = fixtures::readAll(path);
            const ID3v1TagRecord next = recordOf(round);
            const QByteArray after = before.chopped(125) + bytesOf(next);
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            // The child leaves with _exit, so it runs no destructors or exit handlers. A normal
            // exit could let its copy of the QTemporaryDir delete the directory the parent still
            // uses.
            if (pid == 0) {
                WriteID3v1Tag(path, next);
                ::_exit(0);
            }
            ::usleep(useconds_t(std::uniform_int_distribution<qint64>(0, tookUs * 3)(random)));
            ::kill(pid, SIGKILL);
            // Waiting makes sure the child is gone before the file is read. A child that finished
            // before the kill stays a zombie until here, so its process id cannot have passed to
            // another process.
            int status = 0;
            ::waitpid(pid, &status, 0);
            const QByteArray now = fixtures::readAll(path);
            // Whole contents are compared, so a truncated file or a mixture of old and new fails
            // too.
            QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("round %1").arg(round)));
            const QStringList others = othersIn();
            QVERIFY(others.size() <= 1);
            for (const QString& name : others)
                QVERIFY(name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tagtmp")));
            leftovers += int(others.size());
        }
        qInfo("one write takes %lld us; rounds with a leftover: %d", tookUs, leftovers);
        // One undisturbed write has to clear away whatever the last killed round left.
        QVERIFY(written(WriteID3v1Tag(path, recordOf(99))));
        QCOMPARE(othersIn(), QStringList());
        QCOMPARE(fixtures::readAll(path).right(125), bytesOf(recordOf(99)));
        // The audio in front of the trailer came through all the rounds unchanged.
        QVERIFY(fixtures::readAll(path).startsWith(audio));
    }

    void readOnlyFile()
    {
        const QString path = file("readonly.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // root writes through permission bits: make the file immutable as well.
        const bool root = ::geteuid() == 0;
        // A nonzero result means the immutable flag could not be set; root could then write the
        // file and the test would prove nothing.
        if (root && testsupport::run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
            QSKIP("running as root on a file system without immutable files");
        testsupport::DialogScript dialogs;
        const std::optional<ID3v1WriteFailure> failure = WriteID3v1Tag(path, record());
        // The flag has to go before the checks: a failing QVERIFY returns at once, and an
        // immutable file could not be deleted with the temporary directory.
        if (root)
            testsupport::run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QVERIFY(failure);
        // The access flag sets a refused permission apart from the FIFO, the short file and the
        // missing file, where it stays false.
        QVERIFY(failure->access);
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(fixtures::readAll(path), m_audio);
    }

    // Shorter than a trailer: nothing is written, the failure comes back with its description.
    void fileShorterThan128Bytes()
    {
        const QString path = file("short.mp3");
        QVERIFY(fixtures::writeAll(path, QByteArray(100, 'x')));
        testsupport::DialogScript dialogs;
        const std::optional<ID3v1WriteFailure> failure = WriteID3v1Tag(path, record());
        QVERIFY(failure);
        QVERIFY(!failure->access);
        // The description has to contain 100, the length of this file in bytes.
        QVERIFY(failure->description.contains(QStringLiteral("100")));
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(fixtures::readAll(path), QByteArray(100, 'x'));
    }

    // A missing file is a failure without the access flag, and its description has to contain the
    // path. Opening for writing with creation allowed would leave an empty file behind, hence the
    // check that the path still does not exist.
    void missingFileIsNotCreated()
    {
        const QString path = file("missing.mp3");
        testsupport::DialogScript dialogs;
        const std::optional<ID3v1WriteFailure> failure = WriteID3v1Tag(path, record());
        QVERIFY(!QFile::exists(path));
        QVERIFY(failure);
        QVERIFY(!failure->access);
        QVERIFY(failure->description.contains(path));
        QCOMPARE(dialogs->asked.size(), 0);
    }

    // An empty path gives no failure, so a caller cannot tell this case from a successful write.
    void emptyPathDoesNothing()
    {
        testsupport::DialogScript dialogs;
        QVERIFY(!WriteID3v1Tag(QString(), record()));
        QCOMPARE(dialogs->asked.size(), 0);
    }

    // The ID3v1 fields as mutagen reads them (it takes a track from the ID3v1.1 form).
    static QString mutagenV1(const QString& path)
    {
        // Prints one line per frame, such as "TIT2=Neu". The keys are sorted so that the result
        // can be compared with a fixed string.
        const QString script = QStringLiteral(R"PY(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
for key in sorted(t.keys()):
    sys.stdout.write(key + "=" + "|".join(str(x) for x in t[key].text) + "\n")
)PY");
        QString out;
        // Debian's python3-mutagen belongs to the system's interpreter.
        if (testsupport::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &out) != 0)
            return QStringLiteral("failed: ") + out;
        return out;
    }

    // A file whose trailer holds a track number (ID3v1.1, written here by mutagen) keeps
    // it; its comment then has 28 characters. Without a track the comment has all 30.
    void keepsTheTrackNumber_data()
    {
        QTest::addColumn<bool>("withTrack");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("expectedComment");
        // Exactly 30 characters, and 30 bytes as well, because the sharp s takes one byte in
        // Latin-1. With a track the last two, "h!", are lost.
        const QString thirty = QStringLiteral("Ein Kommentar mit dreißig Zch!");
        QCOMPARE(thirty.size(), 30);
        QTest::newRow("track, short comment") << true << QStringLiteral("kurz") << QStringLiteral("kurz");
        QTest::newRow("track, comment of 30") << true << thirty << thirty.left(28);
        QTest::newRow("no track, comment of 30") << false << thirty << thirty;
    }

    void keepsTheTrackNumber()
    {
        QFETCH(bool, withTrack);
        QFETCH(QString, comment);
        QFETCH(QString, expectedComment);
        // The frames in the sorted order of mutagenV1, with genre 17 shown as "Rock". It is
        // compared in the rows with a track.
        const QString expected = QStringLiteral("COMM:ID3v1 Comment:eng=") + expectedComment
            + QStringLiteral("\nTALB=Album\nTCON=Rock\nTDRC=1993\nTIT2=Neu\nTPE1=Artist\n")
            + (withTrack ? QStringLiteral("TRCK=3\n") : QString());
        testsupport::DialogScript dialogs;
        const QString path = file("track.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio));
        // mutagen saves an ID3v2 tag along with the trailer; the delete afterwards removes it
        // again, so the file is the audio plus 128 bytes.
        const QString writer = QStringLiteral(R"PY(import sys
from mutagen.id3 import ID3, TIT2, TRCK
t = ID3()
t.add(TIT2(encoding=0, text=["Alt"]))
if sys.argv[2] == "1":
    t.add(TRCK(encoding=0, text=["3"]))
t.save(sys.argv[1], v1=2)
t.delete(sys.argv[1], delete_v1=False, delete_v2=True)
)PY");
        QString out;
        QCOMPARE(testsupport::run(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), writer, path, withTrack ? QStringLiteral("1") : QStringLiteral("0")},
                                  &out),
                 0);
        // Checks the starting point: the trailer must really hold track 3, or really none, before
        // the writer is tried on it.
        QVERIFY2(mutagenV1(path).contains(QStringLiteral("TRCK=3")) == withTrack, qPrintable(mutagenV1(path)));
        QCOMPARE(fixtures::readAll(path).size(), m_audio.size() + 128);

        ID3v1TagRecord r;
        r.Title = QStringLiteral("Neu");
        r.Artist = QStringLiteral("Artist");
        r.Album = QStringLiteral("Album");
        r.Year = QStringLiteral("1993");
        r.Comment = comment;
        r.Genre = 17;
        QVERIFY(written(WriteID3v1Tag(path, r)));
        QCOMPARE(dialogs->asked.size(), 0);
        // The comment field as it lies in the file (mutagen takes its last byte for a track
        // whatever the byte before it, so it cannot judge the form without a track).
        QByteArray field = expectedComment.toLatin1().leftJustified(withTrack ? 28 : 30, ' ');
        // The length 2 is given explicitly, because a plain C string would end at the leading zero
        // byte.
        if (withTrack)
            field += QByteArray("\0\3", 2);
        // The last 31 bytes are the comment field and the genre byte; the first 30 of them are the
        // comment.
        QCOMPARE(fixtures::readAll(path).right(31).left(30), field);
        if (withTrack)
            QCOMPARE(mutagenV1(path), expected);

        // The program's own reader shows the comment without the track byte.
        const FileInfo read = ReadFileInfo(path, nullptr, FileInfoTexts::current());
        QVERIFY(read.HasID3v1);
        const QString shown = read.ID3v1Tag.Comment.text().trimmed();
        QVERIFY2(!shown.contains(QChar(3)), qPrintable(shown));
        QCOMPARE(shown, expectedComment);
    }

    // What the writer wrote, the reader reads back.
    void roundTripThroughTheReader()
    {
        // The reader has to undo padding and encoding: the umlaut and the euro sign come back as
        // characters. The album returns with 29 characters, since the blank at the end of its cut
        // field is dropped.
        const QString path = file("roundtrip.mp3");
        QVERIFY(fixtures::writeAll(path, m_audio));
        QVERIFY(written(WriteID3v1Tag(path, record())));
        const FileInfo read = ReadFileInfo(path, nullptr, FileInfoTexts::current());
        QVERIFY(read.HasID3v1);
        QCOMPARE(read.Interpret, QStringLiteral("Die Ärzte"));
        QCOMPARE(read.Album, QStringLiteral("Die Bestie in Menschengestalt"));
        QCOMPARE(read.ID3v1Tag.Comment.text().trimmed(), QStringLiteral("€ 5"));
        QCOMPARE(read.Genre, QStringLiteral("17"));
    }
};

VELLOMAR_TEST_MAIN(WriterTest)
#include "tst_writer.moc"
