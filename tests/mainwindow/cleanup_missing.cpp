/*
 * Runs the database cleanup against files that really lie on disk, some of them deleted after
 * their rows were stored, and checks which rows survive. Each test starts in init with a new store
 * and a new folder, fills them through addReal or makeCollection, and compares the tables after
 * the cleanup with what was there before. The menu handler is tested with a scripted answer to its
 * question, while CleanDatabase is also called directly for its count. The last test puts single
 * paths to storedFileMissing without any window.
 */
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "CommandsFixture.h"
#include "support/MainWindowControls.h"
#include "core/Resources.h"
#include "mainwindow/DatabaseCleanup.h"

using namespace fixture;

namespace {

// Every row of a table, in key order, as text: what "nothing else changes" compares.
QStringList tableRows(const QString& table, const QString& key)
{
    QStringList out;
    // The fixed order lets two snapshots be compared line by line. The table name is pasted after
    // "from", so a subselect in brackets works as well. NULL and empty text both become an empty
    // cell and cannot be told apart here.
    for (const auto& row : Db().query(QStringLiteral("Select * from %1 order by %2").arg(table, key))) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class CleanupMissingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_music;

    // Writes n.mp3 into the current folder and stores its row. Two digits in the artist, as in
    // "Artist 03", keep text order equal to number order up to 99.
    qint64 addReal(int n)
    {
        File f{QStringLiteral("Artist %1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Title %1").arg(n)};
        f.path = m_music->filePath(QStringLiteral("%1.mp3").arg(n));
        QFile disk(f.path);
        // QVERIFY returns without a value, so it cannot be used in a function that has a result;
        // qFatal stops the run instead.
        if (!disk.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(f.path));
        disk.write("ID3");
        return addFile(f);
    }

    // 30 files, every third of them gone from disk; three categories across them.
    struct Collection {
        // ids[i] belongs to file number i + 1, because the numbering on disk starts at 1.
        std::vector<qint64> ids;
        std::vector<qint64> gone;
    };
    Collection makeCollection()
    {
        Collection c;
        for (int n = 1; n <= 30; ++n)
            c.ids.push_back(addReal(n));
        // ids[2] is listed twice, so that the cleanup has to take out both entries of one file. Of
        // the seven entries only ids[0], ids[3] and ids[9] survive, from positions 1, 3 and 7.
        addCategory(QStringLiteral("Mixed"), {c.ids[0], c.ids[2], c.ids[3], c.ids[5], c.ids[2], c.ids[8], c.ids[9]});
        addCategory(QStringLiteral("Evening"), {c.ids[8], c.ids[11], c.ids[14], c.ids[1]});
        addCategory(QStringLiteral("Untouched"), {c.ids[0], c.ids[1], c.ids[3], c.ids[4]});
        // Gives the rows different Hits values, so the later comparison notices a kept row whose
        // value was lost or mixed up.
        Db().execute(QStringLiteral("Update Files set Hits = File_id * 3"));
        // i runs 2, 5, ... 29, which removes 3.mp3, 6.mp3, ... 30.mp3: 10 files go and 20 stay.
        // Only the disk changes here; the rows remain for the cleanup to find.
        for (std::size_t i = 2; i < c.ids.size(); i += 3) {
            QFile::remove(m_music->filePath(QStringLiteral("%1.mp3").arg(i + 1)));
            c.gone.push_back(c.ids[i]);
        }
        return c;
    }

private Q_SLOTS:
    void init()
    {
        freshStore(QStringLiteral("cleanup"));
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder, so
        // no file of an earlier test can make a path exist.
        m_music = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { closeDb(); }

    void theQuestion()
    {
        makeCollection();
        const qint64 before = scalar(QStringLiteral("Select count(*) from Files"));
        Window w;
        testsupport::DialogScript dialogs;
        // The answer has to be queued before the command runs, because the question comes up
        // inside that call.
        dialogs->messageAnswers.push_back(platform::MsgResult::No);

        DatabaseCleanup(w.host()).mnuCleanDatabase_Click();

        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto& asked = dialogs->last(QStringLiteral("message"))->message;
        QCOMPARE(asked.text, GetResString(357) + QStringLiteral("\r\n") + GetResString(358) + QStringLiteral("\r\n\r\n")
                                 + GetResString(359));
        QCOMPARE(asked.title, GetResString(360));
        QCOMPARE(asked.icon, platform::MsgIcon::Information);
        QCOMPARE(asked.buttons, platform::MsgButtons::YesNo);
        // No: nothing changes, nothing is rebuilt.
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), before);
        QCOMPARE(w.treeLoads, 0);
        QVERIFY(w.panelTexts.isEmpty());
    }

    void exactlyTheMissingFilesGo()
    {
        const Collection c = makeCollection();
        // Artists, titles and categories must stay even when no file uses them any more, so they
        // are recorded now and compared after the cleanup.
        const QStringList lookups = tableRows(QStringLiteral("Interpret"), QStringLiteral("Inter_id"))
                                    + tableRows(QStringLiteral("Titel"), QStringLiteral("Title_id"))
                                    + tableRows(QStringLiteral("Categories"), QStringLiteral("Category_id"));
        const QStringList untouched = tableRows(QStringLiteral("(Select * from FileCategories where ParentKey = "
                                                               "'untouched')"),
                                                QStringLiteral("FileCategory_id"));
        QStringList keptFiles;
        // Relies on File_id being the first column of Files. The cells are joined just as in
        // tableRows, so the two lists can be compared directly.
        for (const auto& row : Db().query(QStringLiteral("Select * from Files order by File_id"))) {
            if (std::find(c.gone.begin(), c.gone.end(), row.at(0).toLongLong()) != c.gone.end())
                continue;
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            keptFiles << cells.join(QLatin1Char('|'));
        }
        Window w;
        // Filling through the controls is not counted in w.fills, which is why one fill is
        // expected further down.
        w.controls.fill();
        testsupport::DialogScript dialogs;
        dialogs->messageAnswers.push_back(platform::MsgResult::Yes);

        DatabaseCleanup(w.host()).mnuCleanDatabase_Click();

        QCOMPARE(tableRows(QStringLiteral("Files"), QStringLiteral("File_id")), keptFiles);
        QCOMPARE(orphanEntries(), 0);
        QCOMPARE(categoriesWithGaps(), 0);
        using E = std::vector<std::pair<qint64, qint64>>;
        // Files 3, 6, 9, 12, 15 ... are gone (ids[2], ids[5], ids[8], ...).
        QCOMPARE(entriesOf(QStringLiteral("Mixed")), (E{{c.ids[0], 1}, {c.ids[3], 2}, {c.ids[9], 3}}));
        // The first three entries, files 9, 12 and 15, are gone, so ids[1] moves from position 4
        // to 1.
        QCOMPARE(entriesOf(QStringLiteral("Evening")), (E{{c.ids[1], 1}}));
        QCOMPARE(tableRows(QStringLiteral("(Select * from FileCategories where ParentKey = 'untouched')"),
                           QStringLiteral("FileCategory_id")),
                 untouched);
        QCOMPARE(tableRows(QStringLiteral("Interpret"), QStringLiteral("Inter_id"))
                     + tableRows(QStringLiteral("Titel"), QStringLiteral("Title_id"))
                     + tableRows(QStringLiteral("Categories"), QStringLiteral("Category_id")),
                 lookups);
        // The tree and the list were rebuilt; the status text came and went.
        QCOMPARE(w.treeLoads, 1);
        QCOMPARE(w.fills, 1);
        // 20 kept files and the header row.
        QCOMPARE(w.controls.grid.Rows(), 21);
        const QTreeWidgetItem* mixed = testsupport::expandInView(w.tree, QStringLiteral("CAT_Mixed"));
        QVERIFY(mixed);
        QCOMPARE(mixed->childCount(), 3);
        QCOMPARE(w.panelTexts.first(), GetResString(383));
        QCOMPARE(w.panelTexts.last(), QString());
        // A null cursor means that each override set during the cleanup was taken back.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void withLoadOverSearchTheListStaysAsItWas()
    {
        makeCollection();
        Window w;
        w.controls.fill();
        G().LoadOverSearch = true;

        // CleanDatabase asks nothing, so no dialog script is needed; it returns the number of
        // files removed.
        QCOMPARE(DatabaseCleanup(w.host()).CleanDatabase(), 10);

        QCOMPARE(w.treeLoads, 1);
        QCOMPARE(w.fills, 0);
        // The list still shows all 30 files and the header, although 10 rows have left the table.
        QCOMPARE(w.controls.grid.Rows(), 31);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 20);
    }

    void aCollectionWithNothingMissingStaysWhole()
    {
        for (int n = 1; n <= 5; ++n)
            addReal(n);
        Window w;
        QCOMPARE(DatabaseCleanup(w.host()).CleanDatabase(), 0);
        QCOMPARE(scalar(QStringLiteral("Select count(*) from Files")), 5);
    }

    // Pairs a kind of path with the expected verdict. A folder that cannot be read is no proof
    // that the file is gone, so that case must not count as missing.
    void whatCountsAsMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("missing");
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a link to a file") << "link" << false;
        QTest::newRow("no file") << "none" << true;
        QTest::newRow("a folder under its name") << "folder" << true;
        QTest::newRow("a link to nothing") << "dangling" << true;
        QTest::newRow("under a file instead of a folder") << "notdir" << true;
        QTest::newRow("an empty path") << "empty" << true;
        QTest::newRow("a folder that cannot be read") << "noaccess" << false;
    }

    void whatCountsAsMissing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, missing);
        const QString file = m_music->filePath(QStringLiteral("real.mp3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Nothing exists under this name yet, so the kind "none" needs no branch of its own.
        QString path = m_music->filePath(QStringLiteral("x.mp3"));
        if (kind == QLatin1String("file")) {
            path = file;
        } else if (kind == QLatin1String("link")) {
            // The first argument is the target and the second the name of the new link.
            QVERIFY(QFile::link(file, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(m_music->filePath(QStringLiteral("gone.mp3")), path));
        } else if (kind == QLatin1String("notdir")) {
            // A regular file stands where the path needs a folder, so nothing can exist below it.
            path = file + QStringLiteral("/x.mp3");
        } else if (kind == QLatin1String("empty")) {
            path.clear();
        } else if (kind == QLatin1String("noaccess")) {
            // Root ignores folder permissions, so the case could not be set up.
            if (::geteuid() == 0)
                QSKIP("root reads every folder");
            const QString locked = m_music->filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(locked));
            path = locked + QStringLiteral("/song.mp3");
            // The file is made while the folder is still open; once the permissions are gone,
            // nothing could be created inside.
            QFile inner(path);
            QVERIFY(inner.open(QIODevice::WriteOnly));
            inner.close();
            QFile::setPermissions(locked, QFileDevice::Permissions());
        }
        QCOMPARE(storedFileMissing(path), missing);
        // Gives the owner access again so that the temporary folder can be deleted. For the other
        // kinds there is no such folder and the call just fails.
        QFile::setPermissions(m_music->filePath(QStringLiteral("locked")), QFileDevice::ReadOwner
                                                                                | QFileDevice::WriteOwner
                                                                                | QFileDevice::ExeOwner);
    }
};

// The include below is needed because a class with Q_OBJECT is defined in a .cpp file, where the
// moc output has to see it.
VELLOMAR_TEST_MAIN(CleanupMissingTest)
#include "cleanup_missing.moc"
