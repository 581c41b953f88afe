#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <stdexcept>
#include <vector>

namespace platform {

// A failed statement; carries the database's own message and result code.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& statement, int code = 1);
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // SQLite's primary result code (SQLITE_FULL, SQLITE_BUSY, ...).
    int code() const { return m_code; }

private:
    QString m_message;
    QString m_statement;
    int m_code;
};

// A static snapshot of a query's rows, read into memory before the caller works on them.
// Columns are taken by position.
class RecordSet {
public:
    using Row = std::vector<QVariant>;

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const QVariant& value(int row, int column) const { return m_rows.at(row).at(column); }
    const Row& row(int index) const { return m_rows.at(index); }
    const std::vector<Row>& rows() const { return m_rows; }

    auto begin() const { return m_rows.begin(); }
    auto end() const { return m_rows.end(); }

private:
    friend class DbConnection;
    std::vector<Row> m_rows;
};

// One row of a read, taken straight from the store without a copy of every column.
class RowReader {
public:
    explicit RowReader(void* statement) : m_stmt(statement) { }
    qint64 integer(int column) const;
    QString text(int column) const;
    // The text's UTF-8 bytes, valid until the next row (empty for NULL).
    QByteArrayView utf8(int column) const;
    // Whether the value is stored as an integer or NULL (not as text, a real number or bytes).
    bool isIntegerOrNull(int column) const;
    bool isInteger(int column) const;
    bool isNull(int column) const;
    // The column as the store holds it: a whole number, a real, a text, bytes; NULL as a null text.
    QVariant value(int column) const;

private:
    void* m_stmt;
};

class DbConnection;

// A statement prepared once on the connection's own SQLite handle, for paths that run it
// thousands of times without the cost of a QVariant per value. It runs inside whatever
// transaction the connection has open. Parameters are numbered from 1, as in SQLite.
// Every failure throws DbError with SQLite's message; a failed step leaves the statement
// reset and ready for the next run. The connection finalizes it when it closes first.
class SqlStatement {
public:
    SqlStatement(DbConnection& db, const QString& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, const QString& text); // as UTF-8; a null QString binds NULL
    SqlStatement& bindNull(int index);
    // By the value's type: numbers, texts, bytes (a BLOB); a null text or bytes binds NULL.
    SqlStatement& bindValue(int index, const QVariant& value);
    // Binds the values to the parameters 1..n; fails when their number differs.
    SqlStatement& bindAll(const QVariantList& values);
    // True while a row is ready; false when the statement is done.
    bool step();
    // Back to the start for the next run; the bound values stay.
    void reset();
    // Runs a statement that returns no rows and resets it; the number of rows it changed.
    int execute();
    qint64 integer(int column) const;
    bool isNull(int column) const;
    RowReader row() const { return RowReader(m_stmt); }
    // True between a step that gave a row and the end or reset of the run.
    bool running() const { return m_running; }
    // The rowid of the last row this connection inserted.
    qint64 lastInsertId() const;
    QString sql() const { return m_sql; }

private:
    friend class DbConnection;
    [[noreturn]] void fail();
    void* live() const; // the handle; throws when the connection is gone

    DbConnection* m_db = nullptr;
    void* m_stmt = nullptr;
    bool m_running = false;
    QString m_sql;
    std::vector<QByteArray> m_texts; // bound texts as UTF-8, kept until bound again
};

// Told when the connection's outermost transaction ends, so that what a caller remembers of
// rows written in it can follow a rollback. Registered for its lifetime.
class TransactionWatch {
public:
    explicit TransactionWatch(DbConnection& db);
    virtual ~TransactionWatch();
    TransactionWatch(const TransactionWatch&) = delete;
    TransactionWatch& operator=(const TransactionWatch&) = delete;
    virtual void transactionEnded(bool committed) = 0;
    // False once the connection has closed: what was prepared on it is gone.
    bool attached() const { return m_db != nullptr; }

private:
    friend class DbConnection;
    DbConnection* m_db = nullptr;
};

// The one connection of the program to its SQLite store. Every value goes in as a bound
// parameter; statements are prepared once and reused. Every statement fails the same way: a
// DbError with SQLite's message. When SQLite has rolled an open transaction back by itself (a
// full disk, an I/O error, no memory, an interrupt), every statement and commit fails with
// that error until the outermost level has ended, so that nothing after the loss is
// committed on its own as if the transaction still held it.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Why open() failed.
    enum class OpenFailure {
        None,
        Unavailable, // the driver, the file system or a lock: the file itself may be fine
        NotAStore,   // the file is damaged or no store of ours (not SQLite, cut short, tables missing)
    };
    // Opens the file and checks, before anything is written to it, that it holds every table of
    // `requiredTables` (the store's own list). On failure `error` says why and `failure` what
    // kind of failure it was. A file refused as no store is left as it was.
    bool open(const QString& path, const QStringList& requiredTables, QString* error = nullptr,
              OpenFailure* failure = nullptr);
    // Makes a new, empty SQLite file at `path` (which must not exist) and opens it unchecked.
    bool create(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    RecordSet query(const QString& sql, const QVariantList& params = {});
    // Runs a statement that returns no rows; the number of rows it changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // Calls `onRow` for each row without holding the rows in memory (large lists); columns are
    // read only when asked for.
    void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const RowReader&)>& onRow);
    qint64 lastInsertId();

    void beginTransaction();
    // Ends the innermost level. When it fails, that level is rolled back and the error raised.
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }
    int transactionDepth() const { return m_transactionDepth; }
    // True when SQLite has rolled the open transaction back by itself: nothing written in it
    // since it began is kept, and its guards fail until the outermost one has ended.
    bool transactionLost() const { return m_lost.has_value(); }

    // A statement of the connection's own for a hot path: prepared on first use, kept until
    // the connection closes. Throws DbError when it cannot be prepared.
    SqlStatement& statement(const QString& sql);
    // The connection's own SQLite handle (nullptr when closed).
    void* handle() const { return m_handle; }

    // Changes when any row of the store may have changed since it was taken: a write
    // through this connection (committed or not), a commit of another connection, a reopen.
    struct ChangeStamp {
        quint64 opening = 0;
        qint64 ownChanges = -1;
        qint64 othersVersion = -1;
        bool operator==(const ChangeStamp&) const = default;
    };
    ChangeStamp changeStamp();

private:
    friend class SqlStatement;
    friend class TransactionWatch;
    bool openFile(const QString& path, int flags, QString* error);
    void endOutermost(bool committed);
    // After a failed statement: SQLite may have rolled the whole transaction back by itself.
    void noticeLostTransaction(const DbError& error);
    // The error of the lost transaction; raised by whatever runs before its guards have ended.
    [[noreturn]] void failLost() const;
    // Ends one level of a lost transaction; the lost state goes with the outermost one.
    void leaveLostLevel();
    // The cached statement for `sql`, or one of its own while the cached one is still running.
    SqlStatement& runnable(const QString& sql, std::unique_ptr<SqlStatement>& own);

    QString m_path;
    quint64 m_opening = 0;
    int m_transactionDepth = 0;
    std::optional<DbError> m_lost;
    void* m_handle = nullptr;
    std::vector<SqlStatement*> m_raw;
    std::unordered_map<QString, std::unique_ptr<SqlStatement>> m_rawCache;
    std::vector<TransactionWatch*> m_watches;
};

// Commits on commit(); rolls back when left without it (an exception on the way). A commit
// that fails rolls back and raises. Nests: an inner guard is a savepoint of the outer transaction.
class Transaction {
public:
    explicit Transaction(DbConnection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    DbConnection& m_db;
    int m_level = 0;
    bool m_done = false;
};

// Keeps the connection's page cache small while a read walks large tables once: their pages
// are not wanted again soon, and a fresh cache page for each costs time and memory. The
// cache returns to its usual size afterwards.
class PassingRead {
public:
    explicit PassingRead(DbConnection& db);
    ~PassingRead();
    PassingRead(const PassingRead&) = delete;
    PassingRead& operator=(const PassingRead&) = delete;

private:
    DbConnection& m_db;
};

// Text folded for comparisons that ignore letter case, umlauts included.
QString foldKey(const QString& text);

} // namespace platform
