/*
 * Runs the program's small helpers on fixed inputs and compares the results: paths, outside tools,
 * file modes, text conversion, random numbers and the lookup of a tree entry in the database.
 * Slots ending in _data supply rows to the slot of the same name, which fetches them by column
 * name. Three slots touch state of the whole process, namely the umask, the opener and the open
 * database, and put it back or close it at their end. The tree lookup works on an in-memory tree
 * together with a real database row.
 */
#include <QApplication>
#include <QTemporaryFile>
#include <QtTest>

#include "core/Codepage.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "categories/TreeEntries.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "store/Schema.h"
#include "platform/Database.h"
#include "platform/ProcessPool.h"
#include "platform/ProcessRunner.h"
#include "platform/SafeFile.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace {
// A tree held in a plain list. The first node with a matching key wins, and an unknown key gives
// nullopt. The selection is kept as a key and looked up on each call, so an empty selection finds
// nothing as long as no node has an empty key.
class FakeTree final : public TreeNodeSource {
public:
    QList<TreeNodeInfo> nodes;
    QString selected;
    std::optional<TreeNodeInfo> selectedNode() const override { return nodeByKey(selected); }
    std::optional<TreeNodeInfo> nodeByKey(const QString& key) const override
    {
        for (const TreeNodeInfo& n : nodes)
            if (n.key == key)
                return n;
        return std::nullopt;
    }
};
} // namespace

class HelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void specialFolder()
    {
        QCOMPARE(GetSpecialFolderPath(CSIDL_PERSONAL), QDir::homePath() + QStringLiteral("/Documents"));
        // A folder number the helper does not know gives a fixed text, not an empty path or an
        // exception.
        QCOMPARE(GetSpecialFolderPath(99), GetResString_416());
    }

    void tempDirIsPrivate()
    {
        const QString dir = GetTempDir(true);
        QVERIFY(dir.endsWith(QLatin1Char('/')));
        // The flag decides about the closing slash: true gives the folder with it, so a file name
        // can be appended directly, and false gives the same folder without it.
        QCOMPARE(GetTempDir(false) + QLatin1Char('/'), dir);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        // The mask drops the file type bits from st_mode. What remains must be 0700: access for
        // the owner and for nobody else.
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void runAndWait()
    {
        // The exit code comes back as text. A program that cannot be started gives "-1", the same
        // answer as one ended by the time limit further down.
        QCOMPARE(RunAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), QStringLiteral("3"));
        QCOMPARE(RunAndWait(QStringLiteral("/nonexistent/tool"), {}), QStringLiteral("-1"));
        // Arguments reach the program as they are; nothing is run by a shell.
        const QString marker = GetTempDir(true) + QStringLiteral("pwned");
        // The tool true ignores its arguments and exits with 0 either way, so the result alone
        // would prove nothing. A shell would have run the touch and created the marker file, and
        // that is why the file is looked for afterwards.
        QCOMPARE(RunAndWait(QStringLiteral("true"), {QStringLiteral("$(touch ") + marker + QStringLiteral(")")}),
                 QStringLiteral("0"));
        QVERIFY(!QFile::exists(marker));
        // A hung tool is ended.
        QCOMPARE(RunAndWait(QStringLiteral("sleep"), {QStringLiteral("30")}, 300), QStringLiteral("-1"));
    }

    void toolTextIsReadable_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        // Empty lines at the end are passed over, so the last line that has text is the one shown.
        QTest::newRow("last line") << QByteArray("first\nCan't init infile 'x.wav'\n\n") << "Can't init infile 'x.wav'";
        // Text before a carriage return is dropped like an earlier line, while the \r\n at the
        // very end must not leave an empty result.
        QTest::newRow("progress lines") << QByteArray("  1/9 (11%)\r  9/9 (100%)\rError writing\r\n") << "Error writing";
        QTest::newRow("colours and cursor moves")
            << QByteArray("\x1b[2K\x1b[1;31mdisk \x1b[0mfull\x1b(B\x1b]0;title\x07") << "disk full";
        // The length 11 is given because the NUL inside would otherwise end the text after "b".
        // The tab becomes a blank; the bell, the NUL and the three-byte direction mark vanish,
        // which leaves "a bc d".
        QTest::newRow("bell, tab, NUL, direction marks")
            << QByteArray("a\x07\tb\0c\xe2\x80\x8f d", 11) << "a bc d";
        QTest::newRow("only codes") << QByteArray("\x1b[0m\r\n\x07") << "";
        QTest::newRow("umlauts stay") << QByteArray("Datei \xc3\xa4 fehlt") << "Datei \u00e4 fehlt";
    }
    void toolTextIsReadable()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        QCOMPARE(platform::readableToolText(output), shown);
        // Long output is cut: 500 characters in, 200 out.
        QCOMPARE(platform::readableToolText(QByteArray(500, 'x')).size(), 200);
    }

    void poolStopsEverything()
    {
        // Two run, two wait: a stop ends the two and drops the two, each told so at once.
        platform::ProcessPool pool(2);
        QList<platform::ProcessResult> results;
        for (int i = 0; i < 4; ++i) {
            platform::ProcessRequest r;
            r.program = QStringLiteral("sleep");
            r.arguments = {QStringLiteral("60")};
            pool.enqueue(r, [&results](const platform::ProcessResult& result) { results << result; });
        }
        // The counts hold straight after enqueue(), before the event loop has run: with a limit of
        // 2, the first two requests go to running and the other two wait.
        QCOMPARE(pool.running(), 2);
        QCOMPARE(pool.queued(), 2);
        // Runs the event loop briefly, so that the two sleeps are under way when the stop comes.
        QTest::qWait(50);
        pool.stopAll();
        QVERIFY(pool.idle());
        QCOMPARE(results.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(results[i].stopped);
            // Running processes report first and waiting ones after them, so results 0 and 1 have
            // started set and 2 and 3 do not. The exit code is -1 in both cases, so started is
            // what tells them apart.
            QCOMPARE(results[i].started, i < 2);
            QCOMPARE(results[i].exitCode, -1);
        }
    }

    void newFilesFollowTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // The mode is 0666 without the bits of the mask: 0666 less 022 is 0644, less 077 is 0600,
        // less 002 is 0664.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("077") << 077 << 0600;
        QTest::newRow("002") << 002 << 0664;
    }
    void newFilesFollowTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        // The umask belongs to the whole process. Results are therefore collected in variables and
        // compared after the old mask is back, because a failing QCOMPARE leaves the function at
        // once and would keep the test's mask for later slots.
        const mode_t old = ::umask(mode_t(mask));
        const int computed = int(platform::newFileMode());
        QTemporaryFile file;
        // A temporary file starts as 0600, so for masks 022 and 002 the expected mode appears if
        // setNewFileMode() really changes it.
        const bool opened = file.open(); // private, as every temporary file
        const bool set = opened && platform::setNewFileMode(file.fileName());
        struct stat st {};
        const int rc = ::stat(QFile::encodeName(file.fileName()).constData(), &st);
        ::umask(old);
        QCOMPARE(computed, mode);
        QVERIFY(set);
        QCOMPARE(rc, 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("host") << "www.example.org/x?q=1" << "http://www.example.org/x?q=1";
        QTest::newRow("https caps") << "HTTPS://example.org" << "HTTPS://example.org";
        QTest::newRow("http") << "http://example.org" << "http://example.org";
    }
    void openUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        // The opener is owned by the platform layer from the next line on. The raw pointer stays
        // usable for reading the record until the previous opener is put back, so it must not be
        // touched after that.
        auto* rec = new testsupport::RecordingOpener;
        auto previous = platform::setOpener(std::unique_ptr<platform::Opener>(rec));
        QVERIFY(OpenURL(address));
        QCOMPARE(rec->opened, QStringList{opened});
        // OpenURL hands on the opener's own answer, so a refusal there must come out as false.
        rec->answer = false;
        QVERIFY(!OpenURL(address));
        platform::setOpener(std::move(previous));
    }

    void rndEx()
    {
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const float r = RndEx(1, 10, true, i == 0);
            QCOMPARE(r, float(int(r)));
            QVERIFY(r >= 1 && r <= 10);
            seen.insert(int(r));
            const float u = RndEx(1, 10, false, false);
            // Fractions stay below the upper bound, while the whole numbers above may reach it.
            QVERIFY(u >= 1 && u < 10);
        }
        // With 2000 even draws from ten values, the chance of missing one is about 10 times 0.9 to
        // the power of 2000, practically nil. Ten different values therefore show that both ends,
        // 1 and 10, can come up.
        QCOMPARE(seen.size(), 10);
        // The span is 4,000,000,000, more than a 32-bit int can hold (2,147,483,647). The helper
        // throws instead of returning a number from an overflowed range.
        QVERIFY_THROWS_EXCEPTION(AppError, RndEx(-2000000000, 2000000000, false, false));
    }

    void umlautsToOem()
    {
        QString text = QStringLiteral("Übermäßig öÖÄü");
        const QString result = UmlautsToOem(text);
        QCOMPARE(text, result); // the caller's text changes too
        const QByteArray bytes = toWindows1252(result);
        // The DOS codes travel as the Windows-1252 characters with the same byte value, so
        // converting the result back shows them: Ü at index 0 becomes 0x9A and ä at index 5
        // becomes 0x84.
        QCOMPARE(quint8(bytes.at(0)), quint8(0x9A));
        QCOMPARE(quint8(bytes.at(5)), quint8(0x84));
        QCOMPARE(quint8(bytes.at(6)), quint8(0xDF)); // sharp s unchanged
        // The last five bytes are the blank and öÖÄü. The code 0x81 for ü has no character of its
        // own in Windows-1252, so it also shows that the conversion loses no such byte.
        QCOMPARE(bytes.right(5), QByteArray("\x94\x99\x8E\x81", 4).prepend(' '));
    }

    void cutAtNul()
    {
        QCOMPARE(CutAtNul(QStringLiteral("abc") + QChar(0) + QStringLiteral("junk")), QStringLiteral("abc"));
        // A text without a NUL is an error here and is not returned whole, so callers must be sure
        // that there is one.
        QVERIFY_THROWS_EXCEPTION(AppError, CutAtNul(QStringLiteral("no nul")));
    }

    void stripNulChars()
    {
        // The NULs go first and the outer blanks after them. Trimming first would stop at the
        // final NUL and leave the two blanks before it.
        QCOMPARE(StripNulChars(QStringLiteral("  ab") + QChar(0) + QStringLiteral("c  ") + QChar(0)), QStringLiteral("abc"));
        const QString longText = QString(40000, QLatin1Char('x'));
        QCOMPARE(StripNulChars(longText + QChar(0)), longText); // long texts are fine here
    }

    void fileNameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("full") << "/music/a/Song.mp3" << "Song.mp3";
        QTest::newRow("bare") << "Song.mp3" << "Song.mp3";
        // A path ending in a slash has an empty file name; the last folder is not taken for one.
        QTest::newRow("folder") << "/music/a/" << "";
    }
    void fileNameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(GetFileNameFromPath(path), name);
    }

    void sqlQuote()
    {
        // Quotes are doubled and nothing is put around the text, so the caller still has to write
        // the enclosing quotes in the SQL.
        QCOMPARE(SqlQuote(QStringLiteral("it's Bob's")), QStringLiteral("it''s Bob''s"));
        QCOMPARE(SqlUnquote(QStringLiteral("it''s Bob''s")), QStringLiteral("it's Bob's"));
    }

    void fileCategoryIdFromKey()
    {
        // The result is the digits between "file" and "pos", with "pos" matched in either case. A
        // key of another shape throws, so a category key cannot pass for a file entry.
        QCOMPARE(GetFileCategoryIdFromKey(QStringLiteral("file17pos3")), QStringLiteral("17"));
        QCOMPARE(GetFileCategoryIdFromKey(QStringLiteral("file17POS3")), QStringLiteral("17"));
        QVERIFY_THROWS_EXCEPTION(AppError, GetFileCategoryIdFromKey(QStringLiteral("CAT_Rock")));
    }

    void findFileIdOfTreeEntry()
    {
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/helpers.mdb"));
        platform::DbConnection& db = Db();
        // The doubled quotes are SQL for one quote each, so the stored name is Song's.mp3, as in
        // the tree below. File_id 42 appears in no tree key, so it has to come from this row.
        db.execute(QStringLiteral("INSERT INTO FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                  "Filename, FilenameKey) VALUES (42, 1, 3, 'Röck', 'röck', 'Song''s.mp3', 'song''s.mp3')"));
        FakeTree tree;
        // Both file entries have the same name and parent and differ just in their keys. The name
        // alone cannot decide: file1pos3 must give 42, and file2pos4, which has no row, an empty
        // text.
        tree.nodes << TreeNodeInfo{QStringLiteral("CAT_Röck"), QStringLiteral("Röck (03:00)"), QStringLiteral("Parent")}
                   << TreeNodeInfo{QStringLiteral("file1pos3"), QStringLiteral("Song's.mp3"), QStringLiteral("CAT_Röck")}
                   << TreeNodeInfo{QStringLiteral("file2pos4"), QStringLiteral("Song's.mp3"), QStringLiteral("CAT_Röck")};
        QCOMPARE(FindFileIdOfTreeEntry(&tree, QStringLiteral("file1pos3")), QStringLiteral("42"));
        tree.selected = QStringLiteral("file1pos3");
        // An empty key stands for the selected entry.
        QCOMPARE(FindFileIdOfTreeEntry(&tree, QString()), QStringLiteral("42"));
        // An entry deleted since the tree was built.
        QCOMPARE(FindFileIdOfTreeEntry(&tree, QStringLiteral("file2pos4")), QString());
        // A key missing from the tree throws, unlike a tree entry whose row is gone, which gives
        // an empty text.
        QVERIFY_THROWS_EXCEPTION(AppError, FindFileIdOfTreeEntry(&tree, QStringLiteral("file9pos9")));
        closeDb();
    }

    void codepage()
    {
        // The euro and trademark signs lie in the range 0x80 to 0x9F, where Windows-1252 differs
        // from Latin-1. A plain Latin-1 conversion would lose them.
        const QString s = QStringLiteral("€ Größe ™");
        QCOMPARE(fromWindows1252(toWindows1252(s)), s);
        // The bytes f6 df are not valid UTF-8, so the decoder falls back to Windows-1252. The
        // literal is split before the "e" because that letter would otherwise be read as a further
        // hex digit.
        QCOMPARE(decodeUtf8OrWindows1252(QByteArray("Gr\xf6\xdf" "e")), QStringLiteral("Größe"));
        QCOMPARE(decodeUtf8OrWindows1252(QStringLiteral("Größe").toUtf8()), QStringLiteral("Größe"));
    }

private:
    static QString GetResString_416() { return QStringLiteral(" - nicht definiert - "); }
};

VELLOMAR_TEST_MAIN(HelpersTest)
#include "tst_helpers.moc"
