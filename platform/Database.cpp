#include "platform/Database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

namespace platform {

DbError::DbError(const QString& message, const QString& statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
{
}

namespace {
// The usual page cache, and the one for a read that passes over large tables (SQLite's default).
const char* const kUsualCache = "PRAGMA cache_size=-32768";
const char* const kPassingCache = "PRAGMA cache_size=-2000";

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

bool DbConnection::open(const QString& path, QString* error, OpenFailure* failure)
{
    close();
    if (failure)
        *failure = OpenFailure::None;
    auto fail = [&](const QString& why, OpenFailure kind = OpenFailure::Unavailable) {
        if (error)
            *error = why;
        if (failure)
            *failure = kind;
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
    const QVariant handle = m_db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3* const*>(handle.constData());
    if (!m_handle)
        return fail(QStringLiteral("no SQLite handle"));
    m_path = path;
    static quint64 openings = 0;
    m_opening = ++openings;
    try {
        // A file that is not a store (garbage, empty, a store of another program) is refused here.
        RecordSet tables = query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                                "('Files','Titel','Interpret','Albums','Quality','Drive','Extensions',"
                                                "'Genres','Categories','FileCategories','Reminder','Covers')"));
        if (tables.value(0, 0).toInt() != 12)
            return fail(QStringLiteral("%1 is not a Vellomar database").arg(path), OpenFailure::NotAStore);
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execute(QStringLiteral("PRAGMA busy_timeout=5000"));
        // Savepoint journals and sorts stay in memory; a larger page cache keeps a long
        // scan from spilling half-written pages into the journal.
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        execute(QString::fromLatin1(kUsualCache));
    } catch (const DbError& e) {
        const int code = m_handle ? sqlite3_errcode(static_cast<sqlite3*>(m_handle)) & 0xff : SQLITE_OK;
        return fail(e.message(), code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? OpenFailure::NotAStore
                                                                                  : OpenFailure::Unavailable);
    }
    return true;
}

void DbConnection::close()
{
    if (m_transactionDepth > 0) {
        // Closing rolls back what was not committed.
        m_transactionDepth = 0;
        endOutermost(false);
    }
    for (TransactionWatch* watch : m_watches)
        watch->m_db = nullptr;
    m_watches.clear();
    // SQLite does not close a handle with statements still prepared on it.
    for (SqlStatement* statement : m_raw) {
        sqlite3_finalize(static_cast<sqlite3_stmt*>(statement->m_stmt));
        statement->m_stmt = nullptr;
        statement->m_db = nullptr;
    }
    m_raw.clear();
    m_rawCache.clear();
    m_handle = nullptr;
    m_statements.clear();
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
        noticeLostTransaction();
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

qint64 RowReader::integer(int column) const
{
    return sqlite3_column_int64(static_cast<sqlite3_stmt*>(m_stmt), column);
}

QString RowReader::text(int column) const
{
    // The store keeps text as UTF-8; Qt's decoder is faster than asking SQLite for UTF-16.
    auto* stmt = static_cast<sqlite3_stmt*>(m_stmt);
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!chars)
        return {};
    return QString::fromUtf8(chars, sqlite3_column_bytes(stmt, column));
}

QByteArrayView RowReader::utf8(int column) const
{
    auto* stmt = static_cast<sqlite3_stmt*>(m_stmt);
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!chars)
        return {};
    return QByteArrayView(chars, sqlite3_column_bytes(stmt, column));
}

bool RowReader::isIntegerOrNull(int column) const
{
    const int type = sqlite3_column_type(static_cast<sqlite3_stmt*>(m_stmt), column);
    return type == SQLITE_INTEGER || type == SQLITE_NULL;
}

bool RowReader::isInteger(int column) const
{
    return sqlite3_column_type(static_cast<sqlite3_stmt*>(m_stmt), column) == SQLITE_INTEGER;
}

bool RowReader::isNull(int column) const
{
    return sqlite3_column_type(static_cast<sqlite3_stmt*>(m_stmt), column) == SQLITE_NULL;
}

DbConnection::ChangeStamp DbConnection::changeStamp()
{
    if (!isOpen() || !m_handle)
        return {};
    ChangeStamp stamp;
    stamp.opening = m_opening;
    stamp.ownChanges = sqlite3_total_changes64(static_cast<sqlite3*>(m_handle));
    SqlStatement& version = statement(QStringLiteral("PRAGMA data_version"));
    if (version.step())
        stamp.othersVersion = version.integer(0);
    version.reset();
    return stamp;
}

void DbConnection::forEachRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const RowReader&)>& onRow)
{
    if (!isOpen())
        throw DbError(QStringLiteral("the database is not open"), sql);
    auto* db = static_cast<sqlite3*>(m_handle);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &raw, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(raw, i + 1);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(raw, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
            rc = sqlite3_bind_text16(raw, i + 1, v.toString().utf16(), int(v.toString().size() * 2), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong());
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    const RowReader row(raw);
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
        onRow(row);
    }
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
        try {
            execute(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
            // SQLite keeps the transaction open when COMMIT fails (a deferred constraint, a busy
            // reader); end it here so that later transactions start afresh instead of nesting
            // inside one that is never committed.
            const bool stillOpen = m_transactionDepth > 0;
            m_transactionDepth = 0;
            try {
                execute(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
                // The store has already ended it.
            }
            if (stillOpen)
                endOutermost(false);
            throw;
        }
        m_transactionDepth = 0;
        endOutermost(true);
        return;
    }
    const int level = m_transactionDepth - 1;
    try {
        execute(QStringLiteral("RELEASE level%1").arg(level));
    } catch (const DbError&) {
        // Undo this level only; the outer transaction goes on.
        --m_transactionDepth;
        try {
            execute(QStringLiteral("ROLLBACK TO level%1").arg(level));
            execute(QStringLiteral("RELEASE level%1").arg(level));
        } catch (const DbError&) {
        }
        throw;
    }
    --m_transactionDepth;
}

void DbConnection::rollback()
{
    if (m_transactionDepth == 0)
        return;
    if (m_transactionDepth == 1) {
        m_transactionDepth = 0;
        try {
            execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            endOutermost(false);
            throw;
        }
        endOutermost(false);
        return;
    }
    --m_transactionDepth;
    execute(QStringLiteral("ROLLBACK TO level%1").arg(m_transactionDepth));
    execute(QStringLiteral("RELEASE level%1").arg(m_transactionDepth));
}

SqlStatement& DbConnection::statement(const QString& sql)
{
    auto it = m_rawCache.find(sql);
    if (it == m_rawCache.end())
        it = m_rawCache.emplace(sql, std::make_unique<SqlStatement>(*this, sql)).first;
    return *it->second;
}

void DbConnection::endOutermost(bool committed)
{
    for (TransactionWatch* watch : m_watches)
        watch->transactionEnded(committed);
}

void DbConnection::noticeLostTransaction()
{
    // A full disk, an I/O error or a lack of memory can make SQLite roll the whole
    // transaction back; what was written since it began is gone.
    if (m_transactionDepth > 0 && m_handle && sqlite3_get_autocommit(static_cast<sqlite3*>(m_handle))) {
        m_transactionDepth = 0;
        endOutermost(false);
    }
}

TransactionWatch::TransactionWatch(DbConnection& db) : m_db(&db)
{
    db.m_watches.push_back(this);
}

TransactionWatch::~TransactionWatch()
{
    if (m_db)
        std::erase(m_db->m_watches, this);
}

SqlStatement::SqlStatement(DbConnection& db, const QString& sql) : m_sql(sql)
{
    auto* handle = static_cast<sqlite3*>(db.handle());
    if (!handle)
        throw DbError(QStringLiteral("the database is not open"), sql);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare16_v3(handle, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &raw, nullptr)
        != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(raw);
        throw DbError(why, sql);
    }
    if (!raw) // only blanks or a comment
        throw DbError(QStringLiteral("no statement"), sql);
    m_stmt = raw;
    m_db = &db;
    db.m_raw.push_back(this);
}

SqlStatement::~SqlStatement()
{
    if (!m_db)
        return;
    std::erase(m_db->m_raw, this);
    sqlite3_finalize(static_cast<sqlite3_stmt*>(m_stmt));
}

void* SqlStatement::live() const
{
    if (!m_stmt)
        throw DbError(QStringLiteral("the database is not open"), m_sql);
    return m_stmt;
}

void SqlStatement::fail() const
{
    auto* handle = static_cast<sqlite3*>(m_db->handle());
    const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_reset(static_cast<sqlite3_stmt*>(m_stmt));
    m_db->noticeLostTransaction();
    throw DbError(why, m_sql);
}

SqlStatement& SqlStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(static_cast<sqlite3_stmt*>(live()), index, value) != SQLITE_OK)
        fail();
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QString& text)
{
    // As the Qt driver binds it: a null text is NULL, an empty one ''.
    if (text.isNull())
        return bindNull(index);
    // The store keeps text as UTF-8: converted here by Qt, the text needs neither SQLite's
    // slower conversion nor a copy of its own.
    auto* stmt = static_cast<sqlite3_stmt*>(live());
    if (index < 1 || index > sqlite3_bind_parameter_count(stmt)) {
        sqlite3_bind_null(stmt, index); // sets SQLite's message for a wrong index
        fail();
    }
    if (m_texts.size() < std::size_t(index))
        m_texts.resize(std::size_t(sqlite3_bind_parameter_count(stmt)));
    QByteArray& utf8 = m_texts[std::size_t(index - 1)];
    utf8 = text.toUtf8();
    if (sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC) != SQLITE_OK)
        fail();
    return *this;
}

SqlStatement& SqlStatement::bindNull(int index)
{
    if (sqlite3_bind_null(static_cast<sqlite3_stmt*>(live()), index) != SQLITE_OK)
        fail();
    return *this;
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(static_cast<sqlite3_stmt*>(live()));
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

void SqlStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(static_cast<sqlite3_stmt*>(m_stmt));
}

int SqlStatement::execute()
{
    while (step()) {
    }
    const int changed = sqlite3_changes(static_cast<sqlite3*>(m_db->handle()));
    reset();
    return changed;
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(static_cast<sqlite3_stmt*>(live()), column);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(static_cast<sqlite3_stmt*>(live()), column) == SQLITE_NULL;
}

qint64 SqlStatement::lastInsertId() const
{
    live();
    return sqlite3_last_insert_rowid(static_cast<sqlite3*>(m_db->handle()));
}

Transaction::Transaction(DbConnection& db) : m_db(db)
{
    m_db.beginTransaction();
    m_level = m_db.transactionDepth();
}

Transaction::~Transaction()
{
    // A failed commit has already ended this level; rolling back again would undo an outer one.
    if (!m_done && m_db.transactionDepth() == m_level) {
        try {
            m_db.rollback();
        } catch (const DbError&) {
            // The store has already given up the transaction.
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

PassingRead::PassingRead(DbConnection& db) : m_db(db)
{
    m_db.execute(QString::fromLatin1(kPassingCache));
}

PassingRead::~PassingRead()
{
    try {
        if (m_db.isOpen())
            m_db.execute(QString::fromLatin1(kUsualCache));
    } catch (const DbError&) {
        // Only the cache's size: the reads go on with the smaller one.
    }
}

QString foldKey(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace platform
