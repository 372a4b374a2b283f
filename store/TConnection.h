#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
namespace SQLite {
class Database;
class Exception;
class Statement;
} // namespace SQLite

// Values bound by position to the "?" placeholders of a statement: texts, integers, blobs
// (QByteArray), date-times (stored as "YYYY-MM-DD HH:MM:SS") or null.
using TVals = QList<QVariant>;

// The one connection to a database file. It never creates the file. A connection whose opening
// failed stays closed; every later use tries to open it again and raises the same kind of error.
class TConnection
{
public:
    explicit TConnection(const QString &path);
    ~TConnection();

    void open();
    bool isOpen() const { return m_db != nullptr; }
    // A write-protected file is opened read-only, without a word from the engine; writes then
    // fail as "read-only" for as long as the connection lasts, whatever the file's mode later.
    bool isReadOnly() const;
    // Opens such a connection again, for writing when the file can be written now. Only while no
    // statement is in use and no transaction is open; a failure to open is left for the next use
    // to raise. True when the connection can write now.
    bool reopenIfReadOnly();
    QString path() const { return m_path; }

    // The open database; opens it first when needed.
    SQLite::Database &db();
    sqlite3 *handle();

    // The prepared statement for sql, kept for the next use of the same text (notes run the
    // same few statements over and over). When the returned handle goes, the statement is
    // reset and its values cleared, so it never holds a read open. A statement still in use is
    // never handed out twice: the second caller gets one of its own.
    std::shared_ptr<SQLite::Statement> prepare(const QString &sql);

    // How long a statement waits for another process's lock before it fails with "database is
    // locked"; kept for a connection opened later.
    static constexpr int DefaultBusyTimeoutMs = 5000;
    int busyTimeout() const { return m_busyTimeoutMs; }
    void setBusyTimeout(int ms);

    // Drops the kept statements that nobody uses; called after the tables changed shape, since a
    // kept "select *" would go on reading the columns it was prepared with.
    void forgetStatements();

    // How many rows the data sets on this connection have read since it was made: what an
    // operation reads, seen from outside.
    qint64 rowsRead() const { return m_rowsRead; }
    void countRowRead() { ++m_rowsRead; }

private:
    static constexpr int MaxKeptStatements = 64;

    QString m_path;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    qint64 m_rowsRead = 0;
    std::unique_ptr<SQLite::Database> m_db;
    // Declared after the database so that the statements are finalized before it closes.
    QHash<QString, std::shared_ptr<SQLite::Statement>> m_statements;
};

// Bounds the wait for another process's lock while it lives (automatic saves, saving at exit:
// the program must not freeze behind a lock), then restores the wait there was.
class BusyTimeout
{
public:
    BusyTimeout(TConnection &connection, int ms);
    ~BusyTimeout();
    BusyTimeout(const BusyTimeout &) = delete;
    BusyTimeout &operator=(const BusyTimeout &) = delete;

private:
    TConnection &m_connection;
    int m_before;
};

// Translates an engine error into EDatabaseError, or EDamagedDatabase for a damaged file; a
// context given goes before the engine's message.
[[noreturn]] void raiseDatabaseError(const SQLite::Exception &e,
                                     const QString &context = QString());

// Binds vals to the statement's placeholders by position; the counts must agree.
void bindValues(SQLite::Statement &statement, const TVals &vals);

// The text a date-time is stored as, so that stored values sort in time order.
QString dateTimeToStored(const QDateTime &dt);
QDateTime storedToDateTime(const QString &text);
