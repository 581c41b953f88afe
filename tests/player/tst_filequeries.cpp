/*
 * Runs the FileQueries lookups against a database file that init opens in the home folder for each
 * test and cleanup removes again, so the tests share no rows. The tests put in their files through
 * addFile, which writes the artist, title and quality rows before the Files row that points to
 * them. Direct inserts into Files make the cases where a join finds no partner. Each test then
 * compares the result of a query with the rows it has just written.
 */
#include <QApplication>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "store/FileQueries.h"
#include "support/TestSupport.h"

namespace {
// Table and column names go into the statement text because a placeholder can stand only for a
// value. The value itself is bound, so a quote in it needs no escaping.
qint64 addLookup(const char* table, const char* column, const QVariant& value)
{
    Db().execute(QStringLiteral("Insert into %1 (%2) values (?)").arg(QLatin1String(table), QLatin1String(column)),
                 {value});
    // Read the id before the next insert, which would replace it.
    return Db().lastInsertId();
}

// The three lookup ids must exist before the Files row can hold them. Nothing is looked up first,
// so two files by "A" get two Interpret rows. The returned id is that of the Files row, since it
// is inserted last.
qint64 addFile(const QString& path, const QVariant& artist, const QVariant& title, const QVariant& length,
               const QVariant& quality = 128)
{
    const qint64 a = addLookup("Interpret", "Interpret", artist);
    const qint64 t = addLookup("Titel", "Name", title);
    const qint64 q = addLookup("Quality", "Quality", quality);
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Inter_id, Title_id, Quality_id, Length) values (?, ?, ?, ?, ?, ?)"),
                 {QFileInfo(path).fileName(), path, a, t, q, length});
    return Db().lastInsertId();
}
} // namespace

class FileQueriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/q.mdb"));
    }

    void cleanup()
    {
        resetGlobals();
        QFile::remove(QDir::homePath() + QStringLiteral("/q.mdb"));
    }

    void artistAndTitleOfASetOfPaths()
    {
        addFile(QStringLiteral("/m/a.mp3"), QStringLiteral("Ärzte"), QStringLiteral("Lied"), 10);
        // Pasted into the SQL text, the apostrophe in this path would end the string literal
        // early.
        addFile(QStringLiteral("/m/b'quote.mp3"), QStringLiteral("B"), QStringLiteral("T"), 10);
        // No artist row joins: such a file has no row text.
        Db().execute(QStringLiteral("Insert into Files (Name, Path, Inter_id, Title_id) values ('c.mp3', '/m/c.mp3', 999, 1)"));
        const auto texts = FileQueries::artistTitleByPath(
            Db(), {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b'quote.mp3"), QStringLiteral("/m/c.mp3"),
                   QStringLiteral("/m/unknown.mp3"), QStringLiteral("/M/A.MP3")});
        // Five paths go in and two come out: artist 999 does not exist, the unknown path has no
        // row, and the upper-case spelling adds no entry of its own.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(*texts.value(QStringLiteral("/m/a.mp3")).artist, QStringLiteral("Ärzte"));
        QCOMPARE(*texts.value(QStringLiteral("/m/a.mp3")).title, QStringLiteral("Lied"));
        QCOMPARE(*texts.value(QStringLiteral("/m/b'quote.mp3")).artist, QStringLiteral("B"));
        QVERIFY(FileQueries::artistTitleByPath(Db(), {}).isEmpty());
    }

    void tenThousandPathsInOneStatement()
    {
        QStringList paths;
        // The loop makes four inserts per file, 40,000 in all. One transaction spares a commit for
        // each of them.
        Db().beginTransaction();
        for (int i = 0; i < 10000; ++i) {
            paths << QStringLiteral("/m/%1.mp3").arg(i);
            addFile(paths.last(), QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), i);
        }
        Db().commit();
        const auto texts = FileQueries::artistTitleByPath(Db(), paths);
        QCOMPARE(texts.size(), 10000);
        // The number i is in the path, the artist, the title and the length, so a value taken from
        // the wrong row shows up at once.
        QCOMPARE(*texts.value(QStringLiteral("/m/9999.mp3")).title, QStringLiteral("T9999"));
        const auto names = FileQueries::nameLengthByPath(Db(), paths);
        QCOMPARE(names.size(), 10000);
        QCOMPARE(names.value(QStringLiteral("/m/77.mp3")).name, QStringLiteral("77.mp3"));
        QCOMPARE(*names.value(QStringLiteral("/m/77.mp3")).length, qint64(77));
    }

    void entriesByFileId()
    {
        const qint64 a = addFile(QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("T"), 1);
        const qint64 b = addFile(QStringLiteral("/m/b.mp3"), QStringLiteral("B"), QStringLiteral("U"), 1);
        // The ids are not in insertion order and 12345 belongs to no file, so the result is
        // checked by key and holds two entries.
        const auto e = FileQueries::entriesByFileId(Db(), {b, a, 12345});
        QCOMPARE(e.size(), 2);
        QCOMPARE(e.value(a).path, QStringLiteral("/m/a.mp3"));
        QCOMPARE(*e.value(a).artist, QStringLiteral("A"));
        QCOMPARE(*e.value(b).title, QStringLiteral("U"));
    }

    void qualityAndLengthWithNulls()
    {
        addFile(QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("T"), 75, 192);
        // The empty QVariant binds NULL as the length, while the quality row with 128 still
        // exists. The lookup therefore returns a result whose length is empty, unlike x.mp3, which
        // gives no result at all.
        addFile(QStringLiteral("/m/n.mp3"), QStringLiteral("A"), QStringLiteral("T"), QVariant());
        // A file without a quality row has no quality and length through the join.
        Db().execute(QStringLiteral("Insert into Files (Name, Path) values ('x.mp3', '/m/x.mp3')"));
        QVERIFY(!FileQueries::qualityLengthOfPath(Db(), QStringLiteral("/m/x.mp3")));
        const auto a = FileQueries::qualityLengthOfPath(Db(), QStringLiteral("/m/a.mp3"));
        QVERIFY(a);
        // The quality was bound as the number 192 and comes back as text, while the length stays a
        // number.
        QCOMPARE(*a->quality, QStringLiteral("192"));
        QCOMPARE(*a->length, qint64(75));
        const auto n = FileQueries::qualityLengthOfPath(Db(), QStringLiteral("/m/n.mp3"));
        QVERIFY(n);
        QVERIFY(!n->length.has_value());
        QVERIFY(!FileQueries::qualityLengthOfPath(Db(), QStringLiteral("/m/none.mp3")));
        const auto names = FileQueries::nameLengthByPath(Db(), {QStringLiteral("/m/n.mp3")});
        QVERIFY(!names.value(QStringLiteral("/m/n.mp3")).length.has_value());
    }
};

VELLOMAR_TEST_MAIN(FileQueriesTest)
#include "tst_filequeries.moc"
