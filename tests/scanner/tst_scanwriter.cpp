#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>

#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "platform/Database.h"
#include "store/ScanWriter.h"
#include "store/Schema.h"
#include "store/StoreTask.h"
#include "support/TestSupport.h"

namespace {
FileRecord record(const QString& path, const QString& artist, const QString& size = QStringLiteral("1000"))
{
    FileRecord f;
    f.title = QStringLiteral("Lied ") + path.section(QLatin1Char('/'), -1);
    f.interpret = artist;
    f.quality = QStringLiteral("128");
    f.genre = QStringLiteral("17");
    f.name = path.section(QLatin1Char('/'), -1);
    f.storedPath = path;
    f.size = size;
    f.fileDate = QStringLiteral("2003-12-24 10:11:12");
    f.drive = QStringLiteral("/");
    f.length = 200;
    return f;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList storedPaths()
{
    QStringList paths;
    for (const auto& row : Db().query(QStringLiteral("SELECT Path FROM Files ORDER BY File_id")))
        paths << row.at(0).toString();
    return paths;
}
} // namespace

// The scan's writer: files stored on a connection of its own, in the order handed in, each
// file's lookup rows with it; what was stored comes back in that order.
class ScanWriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dbPath;

    QString file(const QString& name)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    ScanWriter::Rules rules(bool queryOnly = false) const
    {
        return {m_dbPath, queryOnly, QStringLiteral("Unbekannt"), QStringLiteral("Kein Album")};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_dbPath = m_dir.path() + QStringLiteral("/writer.mdb");
        testsupport::openFreshDatabase(m_dbPath);
    }
    void cleanup() { closeDb(); }

    // Many files: ids in the order handed in, every file back once in that order, a gone file
    // without a row, placeholders for a file without artist.
    void storesInOrderAndSaysWhatWasGone()
    {
        QStringList handed;
        QString gone;
        std::vector<ScanWriter::Stored> back;
        {
            ScanWriter writer(rules());
            for (int i = 0; i < 1500; ++i) {
                const QString path = file(QStringLiteral("%1.mp3").arg(i));
                if (i == 700) {
                    gone = path;
                    QVERIFY(QFile::remove(path));
                }
                writer.store(record(path, i % 3 ? QStringLiteral("Artist %1").arg(i % 40) : QString()),
                             QFile::encodeName(path));
                handed << path;
                if (i % 100 == 0) {
                    const std::vector<ScanWriter::Stored> some = writer.takeStored();
                    back.insert(back.end(), some.begin(), some.end());
                }
            }
            const std::vector<ScanWriter::Stored> rest = writer.finish();
            back.insert(back.end(), rest.begin(), rest.end());
        }
        QCOMPARE(int(back.size()), 1500);
        QStringList backPaths;
        for (const ScanWriter::Stored& s : back) {
            backPaths << s.path;
            QCOMPARE(s.vanished, s.path == gone);
            QCOMPARE(s.size, QStringLiteral("1000"));
            QCOMPARE(s.length, qint64(200));
        }
        QCOMPARE(backPaths, handed);
        handed.removeOne(gone);
        QCOMPARE(storedPaths(), handed);
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Interpret")), 40 + 1);
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Files F JOIN Interpret I USING (Inter_id) "
                                                    "WHERE I.Interpret = 'Unbekannt'")),
                 500);
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Albums WHERE Name = 'Kein Album'")), 1);
    }

    // A value that does not parse stops the writer there: the files before it are stored and
    // given back, then the failure comes; nothing after it is stored.
    void aFailingFileStopsTheWriterAfterTheFilesBefore()
    {
        const QString a = file(QStringLiteral("a.mp3"));
        const QString b = file(QStringLiteral("b.mp3"));
        const QString c = file(QStringLiteral("c.mp3"));
        ScanWriter writer(rules());
        writer.store(record(a, QStringLiteral("A")), QFile::encodeName(a));
        writer.store(record(b, QStringLiteral("B"), QStringLiteral("many")), QFile::encodeName(b));
        writer.store(record(c, QStringLiteral("C")), QFile::encodeName(c));
        const std::vector<ScanWriter::Stored> back = writer.finish();
        QCOMPARE(int(back.size()), 1);
        QCOMPARE(back.front().path, a);
        QVERIFY_THROWS_EXCEPTION(AppError, writer.takeStored());
        QCOMPARE(storedPaths(), QStringList{a});
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Interpret")), 1);
    }

    // Asked to end, the writer stores what it holds and ends by itself; it then hands over the
    // ids it knows, and a store on the window's connection goes on from them: an artist, a
    // title and a path it stored are found, not added again.
    void endsByItselfAndHandsOverWhatItKnows()
    {
        QStringList handed;
        ScanWriter writer(rules());
        for (int i = 0; i < 300; ++i) {
            const QString path = file(QStringLiteral("%1.mp3").arg(i));
            writer.store(record(path, QStringLiteral("Artist %1").arg(i % 7)), QFile::encodeName(path));
            handed << path;
        }
        writer.end();
        QTRY_VERIFY(writer.ended());
        std::vector<ScanWriter::Stored> back = writer.takeStored();
        QCOMPARE(int(back.size()), 300);
        QCOMPARE(back.back().path, handed.back());
        QCOMPARE(storedPaths(), handed);

        std::optional<FileStore::Preloaded> known = writer.takeKnownRows();
        QVERIFY(known);
        QVERIFY(known->paths.complete);
        QCOMPARE(known->paths.ids.size(), 300);
        for (const auto& row : Db().query(QStringLiteral("SELECT File_id, Path FROM Files")))
            QCOMPARE(known->paths.ids.value(row.at(1).toString()), row.at(0).toLongLong());
        QVERIFY(!writer.takeKnownRows()); // handed over once

        FileStore store(Db(), std::move(*known));
        QVERIFY(store.isStored(handed.at(5)));
        QVERIFY(!store.isStored(m_dir.path() + QStringLiteral("/other.mp3")));
        FileRecord again = record(handed.at(5), QStringLiteral("Artist 3"));
        const qint64 id = store.save(again);
        QCOMPARE(id, testsupport::scalar(QStringLiteral("SELECT File_id FROM Files WHERE Path = ?"), {handed.at(5)}));
        FileRecord more = record(file(QStringLiteral("more.mp3")), QStringLiteral("Artist 4"));
        store.save(more);
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Files")), 301);
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Interpret")), 7);
    }

    // A writer stopped by a failure ends as well, and has nothing to hand over.
    void aFailedWriterEndsWithNothingToHandOver()
    {
        const QString a = file(QStringLiteral("a.mp3"));
        ScanWriter writer(rules());
        writer.store(record(a, QStringLiteral("A"), QStringLiteral("many")), QFile::encodeName(a));
        writer.end();
        QTRY_VERIFY(writer.ended());
        QVERIFY_THROWS_EXCEPTION(AppError, writer.takeStored());
        QVERIFY(!writer.takeKnownRows());
    }

    // A writer that stores nothing (a file gone before its turn) reads nothing, writes nothing
    // and has nothing to hand over: the window's store still knows the store as it is.
    void aWriterThatStoresNothingHandsOverNothing()
    {
        const QString gone = file(QStringLiteral("gone.mp3"));
        QVERIFY(QFile::remove(gone));
        const qint64 changesBefore = testsupport::scalar(QStringLiteral("PRAGMA data_version"));
        ScanWriter writer(rules());
        writer.store(record(gone, QStringLiteral("A")), QFile::encodeName(gone));
        writer.end();
        QTRY_VERIFY(writer.ended());
        const std::vector<ScanWriter::Stored> back = writer.takeStored();
        QCOMPARE(int(back.size()), 1);
        QVERIFY(back.front().vanished);
        QVERIFY(!writer.takeKnownRows());
        QVERIFY(storedPaths().isEmpty());
        QCOMPARE(testsupport::scalar(QStringLiteral("SELECT count(*) FROM Interpret")), 0);
        QCOMPARE(testsupport::scalar(QStringLiteral("PRAGMA data_version")), changesBefore);
    }

    // A task runs on a connection of its own (it sees what was committed) and hands its
    // failure to the caller; so does a store it cannot open.
    void aTaskRunsOnItsOwnConnectionAndHandsBackItsFailure()
    {
        Db().execute(QStringLiteral("INSERT INTO Interpret (Interpret, InterpretKey) VALUES ('X', 'x')"));
        qint64 seen = -1;
        {
            StoreTask task(m_dbPath, [&seen](platform::DbConnection& db) {
                seen = db.query(QStringLiteral("SELECT count(*) FROM Interpret")).value(0, 0).toLongLong();
            });
            QTRY_VERIFY(task.done());
            task.finish();
        }
        QCOMPARE(seen, 1);

        StoreTask failing(m_dbPath, [](platform::DbConnection& db) { db.query(QStringLiteral("SELECT nothing FROM nowhere")); });
        QVERIFY_THROWS_EXCEPTION(platform::DbError, failing.finish());

        StoreTask unopened(m_dir.path() + QStringLiteral("/missing/none.mdb"), [](platform::DbConnection&) {});
        try {
            unopened.finish();
            QFAIL("a store that is not there was opened");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), ErrNo::Database);
        }
    }

    // The connections of the writer and of a task refuse a file that is not a store of ours as
    // the window's does, before anything is written to it (no journal switched on, no file made
    // beside it).
    void aFileThatIsNoStoreIsRefusedAndLeftAsItWas_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("fromStore");
        QTest::newRow("another program's store")
            << QStringList{QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                           QStringLiteral("INSERT INTO notes (body) VALUES ('hello')")}
            << false;
        QTest::newRow("a table missing") << QStringList{QStringLiteral("DROP TABLE Covers")} << true;
        QTest::newRow("no tables") << QStringList{} << false;
    }
    void aFileThatIsNoStoreIsRefusedAndLeftAsItWas()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, fromStore);
        const QString other = m_dir.path() + QStringLiteral("/other.db");
        QFile::remove(other);
        {
            platform::DbConnection db;
            if (fromStore) {
                QVERIFY(QFile::copy(m_dbPath, other));
                QVERIFY(openStore(db, other));
                db.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
            } else {
                QVERIFY(db.create(other));
            }
            for (const QString& statement : statements)
                db.execute(statement);
        }
        const QByteArray before = bytesOf(other);
        const QString refused = other + QStringLiteral(" is not a Vellomar database");

        auto refusedBy = [&](const std::function<void()>& opening) {
            try {
                opening();
            } catch (const AppError& e) {
                return e.number() == ErrNo::Database && e.description() == refused;
            }
            return false;
        };
        std::atomic<bool> ran{false};
        StoreTask task(other, [&ran](platform::DbConnection&) { ran = true; });
        QVERIFY(refusedBy([&] { task.finish(); }));
        QVERIFY(!ran);

        const QString a = file(QStringLiteral("a.mp3"));
        ScanWriter writer({other, false, QStringLiteral("Unbekannt"), QStringLiteral("Kein Album")});
        writer.store(record(a, QStringLiteral("A")), QFile::encodeName(a));
        writer.end();
        QTRY_VERIFY(writer.ended());
        QVERIFY(refusedBy([&] { writer.takeStored(); }));

        QCOMPARE(bytesOf(other), before);
        QVERIFY(!QFile::exists(other + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(other + QStringLiteral("-shm")));
        QVERIFY(QFile::remove(other));
    }

    // A store is recognised by exactly the tables a new store is made with (the journal of
    // renames comes with the first opening, so an older store may lack it).
    void aStoreIsRecognisedByTheTablesItIsMadeWith()
    {
        QStringList made;
        for (const auto& row : Db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                         "AND name NOT IN ('sqlite_sequence', 'PendingRenames')")))
            made << row.at(0).toString();
        QStringList required = storeTables();
        made.sort();
        required.sort();
        QCOMPARE(required, made);
        // Asked to recognise a store by nothing, the connection opens nothing.
        platform::DbConnection db;
        QString why;
        platform::DbConnection::OpenFailure failure = platform::DbConnection::OpenFailure::None;
        QVERIFY(!db.open(m_dbPath, {}, &why, &failure));
        QVERIFY(!db.isOpen());
        QVERIFY(!why.isEmpty());
    }

    // The window's connection refuses writes: so does the writer's, and says so.
    void writesRefusedLikeTheWindowsConnection()
    {
        const QString a = file(QStringLiteral("a.mp3"));
        ScanWriter writer(rules(true));
        writer.store(record(a, QStringLiteral("A")), QFile::encodeName(a));
        try {
            writer.finish();
            QFAIL("the write went through");
        } catch (const std::exception&) {
            QCOMPARE(currentError().number, ErrNo::Database);
        }
        QVERIFY(storedPaths().isEmpty());
    }
};

VELLOMAR_TEST_MAIN(ScanWriterTest)
#include "tst_scanwriter.moc"
