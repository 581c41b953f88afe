#include "platform/Database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace platform {

DbError::DbError(const QString& message, const QString& statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
{
}

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vellomar-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

DbConnection::DbConnection() : m_name(nextConnectionName()) { }

DbConnection::~DbConnection()
{
    close();
}

bool DbConnection::open(const QString& path, QString* error)
{
    close();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no database file at %1").arg(path));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid())
        return fail(QStringLiteral("the SQLite driver is not available"));
    m_db.setDatabaseName(path);
    if (!m_db.open())
        return fail(m_db.lastError().text());
    m_path = path;
    try {
        // A file that is not a store (garbage, empty, a store of another program) is refused here.
        RecordSet tables = query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                                "('Files','Titel','Interpret','Albums','Quality','Drive','Extensions',"
                                                "'Genres','Categories','FileCategories','Reminder','Covers')"));
        if (tables.value(0, 0).toInt() != 12)
            return fail(QStringLiteral("%1 is not a Vellomar database").arg(path));
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execute(QStringLiteral("PRAGMA busy_timeout=5000"));
        // Savepoint journals and sorts stay in memory; a larger page cache keeps a long
        // scan from spilling half-written pages into the journal.
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        execute(QStringLiteral("PRAGMA cache_size=-32768"));
    } catch (const DbError& e) {
        return fail(e.message());
    }
    return true;
}

void DbConnection::close()
{
    m_statements.clear();
    m_transactionDepth = 0;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_path.clear();
}

bool DbConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QSqlQuery& DbConnection::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(q.lastError().text(), sql);
        it = m_statements.insert(sql, q);
    }
    return it.value();
}

void DbConnection::bindAndRun(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("the database is not open"), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec()) {
        const QString why = q.lastError().text();
        q.finish();
        throw DbError(why, sql);
    }
}

RecordSet DbConnection::query(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = prepared(sql);
    bindAndRun(q, sql, params);
    RecordSet rs;
    const int columns = q.record().count();
    while (q.next()) {
        RecordSet::Row row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.push_back(q.value(c));
        rs.m_rows.push_back(std::move(row));
    }
    q.finish();
    return rs;
}

int DbConnection::execute(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = prepared(sql);
    bindAndRun(q, sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

qint64 DbConnection::lastInsertId()
{
    return query(QStringLiteral("SELECT last_insert_rowid()")).value(0, 0).toLongLong();
}

void DbConnection::beginTransaction()
{
    // An inner transaction is a savepoint: it can fail alone without undoing the outer one.
    if (m_transactionDepth == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("SAVEPOINT level%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

void DbConnection::commit()
{
    if (m_transactionDepth == 0)
        return;
    if (m_transactionDepth == 1) {
        execute(QStringLiteral("COMMIT"));
        m_transactionDepth = 0;
        return;
    }
    execute(QStringLiteral("RELEASE level%1").arg(m_transactionDepth - 1));
    --m_transactionDepth;
}

void DbConnection::rollback()
{
    if (m_transactionDepth == 0)
        return;
    if (m_transactionDepth == 1) {
        m_transactionDepth = 0;
        execute(QStringLiteral("ROLLBACK"));
        return;
    }
    --m_transactionDepth;
    execute(QStringLiteral("ROLLBACK TO level%1").arg(m_transactionDepth));
    execute(QStringLiteral("RELEASE level%1").arg(m_transactionDepth));
}

Transaction::Transaction(DbConnection& db) : m_db(db)
{
    m_db.beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (const DbError&) {
            // The store has already given up the transaction.
        }
    }
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

QString foldKey(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace platform
