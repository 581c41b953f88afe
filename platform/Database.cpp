#include "platform/Database.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

namespace platform {

DbError::DbError(const QString& message, const QString& statement, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_code(code)
{
}

namespace {
// The usual page cache, and the one for a read that passes over large tables (SQLite's default).
const char* const kUsualCache = "PRAGMA cache_size=-32768";
const char* const kPassingCache = "PRAGMA cache_size=-2000";

sqlite3* sqliteOf(void* handle)
{
    return static_cast<sqlite3*>(handle);
}

sqlite3_stmt* stmtOf(void* statement)
{
    return static_cast<sqlite3_stmt*>(statement);
}

DbError handleError(sqlite3* db, const QString& sql)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql, sqlite3_errcode(db) & 0xff);
}
} // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    close();
}

bool DbConnection::openFile(const QString& path, int flags, QString* error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    // A writer of another connection is waited for, from the first statement on.
    sqlite3_busy_timeout(db, 5000);
    m_handle = db;
    m_path = path;
    static std::atomic<quint64> openings{0};
    m_opening = ++openings;
    return true;
}

bool DbConnection::open(const QString& path, const QStringList& requiredTables, QString* error, OpenFailure* failure)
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
    // Without tables to look for, any SQLite file would pass and be switched to WAL.
    if (requiredTables.isEmpty())
        return fail(QStringLiteral("no tables given to recognise a store at %1").arg(path));
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no database file at %1").arg(path));
    QString why;
    if (!openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &why))
        return fail(why);
    try {
        // A file that is not a store (garbage, empty, a store of another program) is refused here.
        const RecordSet tables = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        QSet<QString> present;
        for (const RecordSet::Row& row : tables)
            present.insert(row.at(0).toString());
        for (const QString& table : requiredTables) {
            if (!present.contains(table))
                return fail(QStringLiteral("%1 is not a Vellomar database").arg(path), OpenFailure::NotAStore);
        }
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execute(QStringLiteral("PRAGMA busy_timeout=5000"));
        // Savepoint journals and sorts stay in memory; a larger page cache keeps a long
        // scan from spilling half-written pages into the journal.
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        execute(QString::fromLatin1(kUsualCache));
    } catch (const DbError& e) {
        return fail(e.message(), e.code() == SQLITE_NOTADB || e.code() == SQLITE_CORRUPT ? OpenFailure::NotAStore
                                                                                          : OpenFailure::Unavailable);
    }
    return true;
}

bool DbConnection::create(const QString& path, QString* error)
{
    close();
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 exists already").arg(path);
        return false;
    }
    if (!openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, error)) {
        close();
        return false;
    }
    return true;
}

void DbConnection::close()
{
    if (m_transactionDepth > 0) {
        // Closing rolls back what was not committed.
        m_transactionDepth = 0;
        if (!m_lost) // the watches heard of a lost one when it was lost
            endOutermost(false);
    }
    m_lost.reset();
    for (TransactionWatch* watch : m_watches)
        watch->m_db = nullptr;
    m_watches.clear();
    // SQLite does not close a handle with statements still prepared on it.
    for (SqlStatement* statement : m_raw) {
        sqlite3_finalize(stmtOf(statement->m_stmt));
        statement->m_stmt = nullptr;
        statement->m_db = nullptr;
    }
    m_raw.clear();
    m_rawCache.clear();
    if (m_handle)
        sqlite3_close(sqliteOf(m_handle));
    m_handle = nullptr;
    m_path.clear();
}

bool DbConnection::isOpen() const
{
    return m_handle != nullptr;
}

SqlStatement& DbConnection::runnable(const QString& sql, std::unique_ptr<SqlStatement>& own)
{
    if (!m_handle)
        throw DbError(QStringLiteral("the database is not open"), sql);
    SqlStatement& cached = statement(sql);
    if (!cached.running())
        return cached;
    // A read of the same statement is still going on further up (a row handler asks again).
    own = std::make_unique<SqlStatement>(*this, sql);
    return *own;
}

RecordSet DbConnection::query(const QString& sql, const QVariantList& params)
{
    std::unique_ptr<SqlStatement> own;
    SqlStatement& st = runnable(sql, own);
    st.bindAll(params);
    RecordSet rs;
    try {
        const int columns = sqlite3_column_count(stmtOf(st.m_stmt));
        const RowReader row = st.row();
        while (st.step()) {
            RecordSet::Row values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values.push_back(row.value(c));
            rs.m_rows.push_back(std::move(values));
        }
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return rs;
}

int DbConnection::execute(const QString& sql, const QVariantList& params)
{
    std::unique_ptr<SqlStatement> own;
    SqlStatement& st = runnable(sql, own);
    return st.bindAll(params).execute();
}

qint64 RowReader::integer(int column) const
{
    return sqlite3_column_int64(stmtOf(m_stmt), column);
}

QString RowReader::text(int column) const
{
    // The store keeps text as UTF-8; Qt's decoder is faster than asking SQLite for UTF-16.
    auto* stmt = stmtOf(m_stmt);
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!chars)
        return {};
    return QString::fromUtf8(chars, sqlite3_column_bytes(stmt, column));
}

QVariant RowReader::value(int column) const
{
    auto* stmt = stmtOf(m_stmt);
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(text(column));
    }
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
    std::unique_ptr<SqlStatement> own;
    SqlStatement& st = runnable(sql, own);
    st.bindAll(params);
    try {
        const RowReader row = st.row();
        while (st.step())
            onRow(row);
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
}

qint64 DbConnection::lastInsertId()
{
    if (!m_handle)
        throw DbError(QStringLiteral("the database is not open"), QString());
    return sqlite3_last_insert_rowid(sqliteOf(m_handle));
}

void DbConnection::beginTransaction()
{
    if (m_lost)
        failLost();
    // An inner transaction is a savepoint: it can fail alone without undoing the outer one.
    if (m_transactionDepth == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("SAVEPOINT level%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

void DbConnection::failLost() const
{
    throw *m_lost;
}

void DbConnection::leaveLostLevel()
{
    if (--m_transactionDepth == 0)
        m_lost.reset();
}

void DbConnection::commit()
{
    if (m_transactionDepth == 0)
        return;
    if (m_lost) {
        // Nothing of it is left to commit; the level ends as a failed commit ends it.
        const DbError lost = *m_lost;
        leaveLostLevel();
        throw lost;
    }
    if (m_transactionDepth == 1) {
        try {
            execute(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
            // SQLite keeps the transaction open when COMMIT fails (a deferred constraint, a busy
            // reader); end it here so that later transactions start afresh instead of nesting
            // inside one that is never committed.
            const bool told = m_lost.has_value();
            m_transactionDepth = 0;
            m_lost.reset();
            if (!sqlite3_get_autocommit(sqliteOf(m_handle))) {
                try {
                    execute(QStringLiteral("ROLLBACK"));
                } catch (const DbError&) {
                    // The store has already ended it.
                }
            }
            if (!told)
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
        if (m_lost) {
            leaveLostLevel();
            throw;
        }
        // Undo this level only; the outer transaction goes on.
        --m_transactionDepth;
        try {
            execute(QStringLiteral("ROLLBACK TO level%1").arg(level));
            execute(QStringLiteral("RELEASE level%1").arg(level));
        } catch (const DbError&) {
            // A lost transaction fails the outer levels by itself.
        }
        throw;
    }
    --m_transactionDepth;
}

void DbConnection::rollback()
{
    if (m_transactionDepth == 0)
        return;
    if (m_lost) {
        // SQLite has rolled it all back already.
        leaveLostLevel();
        return;
    }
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

void DbConnection::noticeLostTransaction(const DbError& error)
{
    // A full disk, an I/O error, a lack of memory or an interrupt can make SQLite roll the
    // whole transaction back; what was written since it began is gone. The guards stay open
    // and fail, so that what the caller does next is not committed on its own.
    if (m_transactionDepth > 0 && !m_lost && m_handle && sqlite3_get_autocommit(sqliteOf(m_handle))) {
        m_lost = error;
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
    const void* tail = nullptr;
    if (sqlite3_prepare16_v3(handle, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &raw, &tail)
        != SQLITE_OK) {
        const DbError error = handleError(handle, sql);
        sqlite3_finalize(raw);
        throw error;
    }
    if (!raw) // only blanks or a comment
        throw DbError(QStringLiteral("no statement"), sql);
    if (QStringView(static_cast<const QChar*>(tail), sql.constData() + sql.size()).trimmed().size() > 0) {
        // What follows the first statement would be left out without a word.
        sqlite3_finalize(raw);
        throw DbError(QStringLiteral("more than one statement"), sql);
    }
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

void SqlStatement::fail()
{
    const DbError error = handleError(sqliteOf(m_db->handle()), m_sql);
    m_running = false;
    sqlite3_reset(stmtOf(m_stmt));
    m_db->noticeLostTransaction(error);
    throw error;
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

SqlStatement& SqlStatement::bindValue(int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return bindNull(index);
    case QMetaType::QString:
        return bind(index, value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            return bindNull(index);
        if (sqlite3_bind_blob64(stmtOf(live()), index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                SQLITE_TRANSIENT)
            != SQLITE_OK)
            fail();
        return *this;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (sqlite3_bind_double(stmtOf(live()), index, value.toDouble()) != SQLITE_OK)
            fail();
        return *this;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return bind(index, value.toLongLong());
    default:
        return bind(index, value.toString());
    }
}

SqlStatement& SqlStatement::bindAll(const QVariantList& values)
{
    auto* stmt = stmtOf(live());
    if (values.size() != sqlite3_bind_parameter_count(stmt))
        throw DbError(QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(sqlite3_bind_parameter_count(stmt)),
                      m_sql, SQLITE_RANGE);
    for (int i = 0; i < values.size(); ++i)
        bindValue(i + 1, values.at(i));
    return *this;
}

bool SqlStatement::step()
{
    auto* stmt = stmtOf(live());
    if (m_db->m_lost && !m_running)
        m_db->failLost();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        m_running = true;
        return true;
    }
    m_running = false;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

void SqlStatement::reset()
{
    m_running = false;
    if (m_stmt)
        sqlite3_reset(stmtOf(m_stmt));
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
