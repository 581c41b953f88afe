/*
 * Checks the m3u functions from bytes to files: the exact output of encode, the replacing of files
 * by write, the line handling of parse and the choice of paths by read. Each test gets its own
 * temporary folder from init, and cleanup deletes it with all it holds. Tests that write compare
 * both the file's bytes and the folder's listing, so a leftover temporary file fails them. One
 * test reads back what the writer wrote, and the last checks the names and the folder of temporary
 * playlists.
 */
#include <QApplication>
#include <QtTest>

#include "core/M3u.h"
#include "support/TestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Creates the file or empties an existing one. The destructor closes it, so the bytes are on disk
// when the caller goes on. A failed QVERIFY returns from this helper only; the calling test runs
// on but is marked as failed.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, which would both give an empty
    // array otherwise.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Hidden entries are listed too, so a temporary file whose name begins with a dot cannot go
// unnoticed. Sorting by name gives the comparisons a fixed order.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class M3uTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;

    QString at(const QString& name) const { return dir->filePath(name); }

private Q_SLOTS:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    // Destroying the QTemporaryDir deletes the folder and its contents.
    void cleanup() { dir.reset(); }

    void encodesTheExactBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("length"); // -1: NULL in the store
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("plain") << "/music/Artist - Song.mp3" << "Artist - Song.mp3" << qint64(215)
                               << QByteArray("#EXTM3U\r\n#EXTINF:215,Artist - Song\r\n/music/Artist - Song.mp3\r\n") << 0;
        QTest::newRow("null length") << "/m/a.mp3" << "a.mp3" << qint64(-1)
                                     << QByteArray("#EXTM3U\r\n#EXTINF:0,a\r\n/m/a.mp3\r\n") << 0;
        // Only the last four characters go, so "Song.flac.mp3" becomes "Song.flac" and not "Song".
        QTest::newRow("last four only") << "/m/Song.flac.mp3" << "Song.flac.mp3" << qint64(3)
                                        << QByteArray("#EXTM3U\r\n#EXTINF:3,Song.flac\r\n/m/Song.flac.mp3\r\n") << 0;
        // CR LF counts as one break and becomes one space, as a lone CR or LF does: three breaks,
        // three spaces.
        QTest::newRow("line breaks in the name") << "/m/x.mp3" << "A\r\nB\rC\nD.mp3" << qint64(7)
                                                 << QByteArray("#EXTM3U\r\n#EXTINF:7,A B C D\r\n/m/x.mp3\r\n") << 0;
        // A line break in a path would split it into two entries on reading. The whole entry is
        // left out and counted, its #EXTINF line included, and the header stays.
        QTest::newRow("line feed in the path") << "/m/x\ny.mp3" << "x.mp3" << qint64(7) << QByteArray("#EXTM3U\r\n")
                                               << 1;
        QTest::newRow("carriage return in the path")
            << "/m/x\ry.mp3" << "x.mp3" << qint64(7) << QByteArray("#EXTM3U\r\n") << 1;
        // The expected bytes are UTF-8, where Ä is C3 84. The escape ends there because r is no
        // hex digit.
        QTest::newRow("umlauts and an apostrophe")
            << "/m/Ärzte's Lied.mp3" << "Ärzte's Lied.mp3" << qint64(1)
            << QByteArray("#EXTM3U\r\n#EXTINF:1,\xc3\x84rzte's Lied\r\n/m/\xc3\x84rzte's Lied.mp3\r\n") << 0;
        // With fewer than four characters nothing is left for the title, but the comma and the
        // path line are still written.
        QTest::newRow("short name") << "/m/ab" << "ab" << qint64(1) << QByteArray("#EXTM3U\r\n#EXTINF:1,\r\n/m/ab\r\n")
                                    << 0;
    }

    void encodesTheExactBytes()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(qint64, length);
        QFETCH(QByteArray, bytes);
        QFETCH(int, leftOut);
        // The column type has no empty value, so -1 stands for it here and becomes nullopt, which
        // encode writes as length 0.
        m3u::Entry e{path, name, length < 0 ? std::nullopt : std::optional<qint64>(length)};
        // Starting at -1 shows that encode sets the counter itself, even when nothing is left out
        // and the answer is 0.
        int skipped = -1;
        QCOMPARE(m3u::encode({e}, &skipped), bytes);
        QCOMPARE(skipped, leftOut);
    }

    void anEmptyListIsTheHeaderOnly() { QCOMPARE(m3u::encode({}), QByteArray("#EXTM3U\r\n")); }

    void writesTwoFilesAsFiveLines()
    {
        const QString file = at(QStringLiteral("list.m3u"));
        const auto r = m3u::write(file, {{QStringLiteral("/a/1.mp3"), QStringLiteral("1.mp3"), 10},
                                         {QStringLiteral("/a/2.wav"), QStringLiteral("2.wav"), 20}});
        QVERIFY(r.ok);
        QCOMPARE(contents(file), QByteArray("#EXTM3U\r\n#EXTINF:10,1\r\n/a/1.mp3\r\n#EXTINF:20,2\r\n/a/2.wav\r\n"));
        QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("list.m3u")});
    }

    void replacesAnExistingFileAndKeepsItsMode()
    {
        const QString file = at(QStringLiteral("list.m3u"));
        // The old text is longer than the nine bytes of the new header, so writing over it without
        // truncating would leave a tail.
        touch(file, "old contents that are longer than the new ones\r\n");
        // With the common umask 022 a newly created file gets 0644, so 0640 afterwards shows that
        // the old mode was carried over.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        QVERIFY(m3u::write(file, {}).ok);
        QCOMPARE(contents(file), QByteArray("#EXTM3U\r\n"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("list.m3u")});
    }

    void aNameWithoutExtensionIsWrittenAsTyped()
    {
        QVERIFY(m3u::write(at(QStringLiteral("noext")), {}).ok);
        QVERIFY(QFileInfo::exists(at(QStringLiteral("noext"))));
    }

    void aFailedSaveLeavesTheOldFileAndNoTemporaryFile()
    {
        // Permission bits do not stop root, so the save would succeed and the test would prove
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString sub = at(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + QStringLiteral("/list.m3u");
        touch(file, "#EXTM3U\r\nold\r\n");
        // Without the write right no entry can be created in or removed from the folder, while
        // list.m3u can still be found and read.
        QVERIFY(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
        const auto r = m3u::write(file, {{QStringLiteral("/a/1.mp3"), QStringLiteral("1.mp3"), 1}});
        // The right comes back before the first check. A failed check returns at once, and cleanup
        // could not empty a read-only folder.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(contents(file), QByteArray("#EXTM3U\r\nold\r\n"));
        QCOMPARE(entriesOf(sub), QStringList{QStringLiteral("list.m3u")});
    }

    void aWriteThatFailsHalfwayLeavesTheOldFile()
    {
        // The file-size limit makes the write fail after a few bytes, for root too.
        const QString file = at(QStringLiteral("list.m3u"));
        touch(file, "#EXTM3U\r\nold\r\n");
        // Each entry takes 43 bytes (21 for the #EXTINF line, 22 for the path line), so 200 of
        // them and the header make 8609 bytes, far above the limit of 100.
        std::vector<m3u::Entry> many(200, m3u::Entry{QStringLiteral("/music/some file.mp3"), QStringLiteral("some file.mp3"), 1});
        struct rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit
        // returns an error that m3u::write can report.
        const auto previous = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights.
        tiny.rlim_cur = 100;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &tiny) == 0);
        // Nothing is checked until the limit and the signal handler are restored: they hold for
        // the whole process, and a failed check would leave them in force for later tests.
        const auto r = m3u::write(file, many);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, previous);
        QVERIFY(!r.ok);
        QCOMPARE(contents(file), QByteArray("#EXTM3U\r\nold\r\n"));
        QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("list.m3u")});
    }

    void aFolderAsTargetFails()
    {
        QVERIFY(QDir().mkpath(at(QStringLiteral("folder.m3u"))));
        QVERIFY(!m3u::write(at(QStringLiteral("folder.m3u")), {}).ok);
        // The folder is still there and nothing was left beside it.
        QCOMPARE(entriesOf(dir->path()), QStringList{QStringLiteral("folder.m3u")});
    }

    void parsesEveryLineEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("#EXTM3U\r\n#EXTINF:1,a\r\n/m/a.mp3\r\n#EXTINF:2,b\r\n/m/b.mp3\r\n");
        // The last path has no line end and no #EXTINF line before it; it counts all the same.
        QTest::newRow("LF") << QByteArray("#EXTM3U\n#EXTINF:1,a\n/m/a.mp3\n/m/b.mp3");
        QTest::newRow("CR") << QByteArray("#EXTM3U\r/m/a.mp3\r# a comment\r/m/b.mp3\r");
        // If the BOM stayed, the first line would not begin with # and would be taken for a path.
        QTest::newRow("mixed, blank lines, BOM") << QByteArray("\xef\xbb\xbf#EXTM3U\r\n\r\n/m/a.mp3\n\n\r/m/b.mp3\r\n\r\n");
    }

    void parsesEveryLineEnd()
    {
        QFETCH(QByteArray, bytes);
        // All four rows lead to the same two paths. The extra parentheses keep the comma inside
        // the braces from splitting the macro's arguments.
        QCOMPARE(m3u::parse(bytes, QStringLiteral("/x")), (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
    }

    void decodesUtf8AndWindows1252()
    {
        QCOMPARE(m3u::parse("/m/\xc3\x84rzte.mp3\r\n", QStringLiteral("/")), QStringList{QStringLiteral("/m/Ärzte.mp3")});
        // C4 followed by r is not valid UTF-8, so the line is read as Windows-1252, where 96 is
        // the en dash and 80 the euro sign. In Latin-1 both would be control characters.
        QCOMPARE(m3u::parse("/m/\xc4rzte \x96 \x80.mp3\r\n", QStringLiteral("/")),
                 QStringList{QStringLiteral("/m/Ärzte – €.mp3")});
    }

    void resolvesRelativeLinesAgainstThePlaylistsFolder()
    {
        // The folder is put before relative lines and ".." is resolved, so "../c.mp3" seen from
        // /lists/mine becomes /lists/c.mp3. The absolute line ignores the folder.
        QCOMPARE(m3u::parse("a.mp3\r\nsub/b.mp3\r\n../c.mp3\r\n/abs/d.mp3\r\n", QStringLiteral("/lists/mine")),
                 (QStringList{QStringLiteral("/lists/mine/a.mp3"), QStringLiteral("/lists/mine/sub/b.mp3"),
                              QStringLiteral("/lists/c.mp3"), QStringLiteral("/abs/d.mp3")}));
    }

    void readsOnlyExistingAudioFilesInOrder()
    {
        // This also creates music, which the files below need. The folder has an audio file's name
        // on purpose, and so has the FIFO.
        QVERIFY(QDir().mkpath(at(QStringLiteral("music/folder.mp3"))));
        for (const char* name : {"music/1.mp3", "music/2.OGG", "music/3.wav", "music/.hidden.mp3", "music/notes.txt"})
            touch(at(QString::fromLatin1(name)));
        QVERIFY(::mkfifo(QFile::encodeName(at(QStringLiteral("music/fifo.mp3"))).constData(), 0600) == 0);
        QFile::link(at(QStringLiteral("music/1.mp3")), at(QStringLiteral("music/link.mp3")));
        const QString list = at(QStringLiteral("music/list.m3u"));
        touch(list, "#EXTM3U\r\n#EXTINF:1,one\r\n1.mp3\r\n/gone/deleted.mp3\r\n2.OGG\r\nfolder.mp3\r\n.hidden.mp3\r\n"
                    "notes.txt\r\nfifo.mp3\r\nlink.mp3\r\n3.wav\r\n");
        // With true, only existing regular files with an audio extension in either case remain,
        // without hidden ones. The link is followed for the check but listed under its own name.
        const auto r = m3u::read(list, true);
        QVERIFY(r.opened);
        const QString m = at(QStringLiteral("music/"));
        QCOMPARE(r.paths, (QStringList{m + QStringLiteral("1.mp3"), m + QStringLiteral("2.OGG"),
                                       m + QStringLiteral("link.mp3"), m + QStringLiteral("3.wav")}));
        // With false, all nine path lines come back in list order, including the deleted file at
        // index 1.
        const auto all = m3u::read(list, false);
        QCOMPARE(all.paths.size(), 9);
        QCOMPARE(all.paths.at(1), QStringLiteral("/gone/deleted.mp3"));
    }

    // A list put together from lists of different ages: each line is read in its own encoding,
    // so the UTF-8 lines are not spoilt by one line in Windows-1252.
    void readsEachLineInItsOwnEncoding()
    {
        const QStringList names{QStringLiteral("Ärzte.mp3"), QStringLiteral("Über – €.mp3"), QStringLiteral("Öl.mp3")};
        for (const QString& name : names)
            touch(at(name));
        const QString list = at(QStringLiteral("mixed.m3u"));
        // The literal is split after \xdc because b and e are hex digits and would be read as part
        // of the escape. The #EXTINF line is Windows-1252 while the path after it is UTF-8, so
        // neither may decide for the other.
        touch(list, "#EXTM3U\r\n" + names[0].toUtf8() + "\r\n\xdc" "ber \x96 \x80.mp3\r\n#EXTINF:1,\xd6l\r\n"
                        + names[2].toUtf8() + "\r\n");
        QCOMPARE(m3u::read(list, true).paths, (QStringList{at(names[0]), at(names[1]), at(names[2])}));
    }

    void aPlaylistThatIsNoRegularFileIsNotOpened()
    {
        QVERIFY(!m3u::read(at(QStringLiteral("missing.m3u")), true).opened);
        QVERIFY(QDir().mkpath(at(QStringLiteral("dir.m3u"))));
        QVERIFY(!m3u::read(at(QStringLiteral("dir.m3u")), true).opened);
        // A FIFO would block the reader for ever.
        QVERIFY(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe.m3u"))).constData(), 0600) == 0);
        QVERIFY(!m3u::read(at(QStringLiteral("pipe.m3u")), true).opened);
    }

    void whatTheWriterWritesTheReaderReads()
    {
        // The # stands inside the name; only a # at the start of a line makes a comment.
        const QString song = at(QStringLiteral("Ärzte – Lied #1.mp3"));
        touch(song);
        const QString list = at(QStringLiteral("round.m3u"));
        QVERIFY(m3u::write(list, {{song, QStringLiteral("Ärzte – Lied #1.mp3"), 5}}).ok);
        QCOMPARE(m3u::read(list, true).paths, QStringList{song});
    }

    void temporaryPlaylistsLiveInThePrivateFolder()
    {
        const QString p = m3u::temporaryPlaylist(QStringLiteral("Playlist"));
        QVERIFY(p.endsWith(QStringLiteral("/Vellomar/Playlist.m3u")));
        // In Qt's permission flags the mask 0x0077 covers group and others, so the folder must
        // give neither of them any right.
        QCOMPARE(QFileInfo(QFileInfo(p).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        // The slash, the control character and the tab each become one underscore, which gives the
        // two in a row before x.
        QCOMPARE(QFileInfo(m3u::temporaryPlaylist(QStringLiteral("Rock/Pop\x01\tx"))).fileName(),
                 QStringLiteral("Rock_Pop__x.m3u"));
        QCOMPARE(QFileInfo(m3u::temporaryPlaylist(QStringLiteral("..Rock"))).fileName(), QStringLiteral("..Rock.m3u"));
        // "." and ".." name folders and an empty name names nothing, so no path is returned.
        // Leading dots alone do no harm, as "..Rock" shows.
        QVERIFY(m3u::temporaryPlaylist(QStringLiteral(".")).isEmpty());
        QVERIFY(m3u::temporaryPlaylist(QStringLiteral("..")).isEmpty());
        QVERIFY(m3u::temporaryPlaylist(QString()).isEmpty());
    }
};

VELLOMAR_TEST_MAIN(M3uTest)
#include "tst_m3u.moc"
