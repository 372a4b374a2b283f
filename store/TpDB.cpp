/*
 * TpDB sends the program's SQL to one TConnection on the file named by base. tryToConnect opens it
 * when engine is "msaccess", raises for "mssql" or an empty engine, and connects nothing for other
 * engines, in which case QRY and CMD run nothing. QRY raises on failure, while CMD records the
 * failure for raiseLastError and returns false.
 */
#include "TpDB.h"

#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

TpDB *pDB = nullptr;

namespace {
const QString MsAccess = QStringLiteral("msaccess");
const QString MsSql = QStringLiteral("mssql");

// Whether a statement changes the shape of the tables.
bool changesTables(const QString &sql)
{
    // Word-bounded, so "create index" counts and "created" does not.
    static const QRegularExpression definition(QStringLiteral("^\\s*(create|drop|alter)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    return definition.match(sql).hasMatch();
}
} // namespace

TpDB::TpDB() = default;

bool TpDB::runsStatements() const
{
    return (engine == MsAccess || engine == MsSql) && Connection;
}

void TpDB::tryToConnect(bool /*fbembed*/)
{
    // An existing connection, even one whose opening failed, ends this at once.
    if (Connection)
        return;
    if (engine.isEmpty())
        throw EAbort();
    if (engine == MsSql)
        throw EDatabaseError(
            QStringLiteral("The database engine \"mssql\" is not available on this system."));
    if (engine != MsAccess)
        return;
    if (!passw.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "The database file cannot be opened with a password: its format has none."));
    // The connection is kept even when opening fails: later statements try again and fail alike.
    Connection = std::make_shared<TConnection>(base);
    Connection->open();
}

std::unique_ptr<TDataSet> TpDB::QRY(const QString &sql, const QString & /*updTable*/,
                                    const TVals &vals)
{
    auto dataSet = std::make_unique<TDataSet>(Connection);
    // Without SQL or a connection the data set comes back unopened and empty, which Int and Str
    // read as no row.
    if (sql.isEmpty() || !runsStatements())
        return dataSet;
    dataSet->CommandText = sql;
    dataSet->Parameters = vals;
    dataSet->Open();
    return dataSet;
}

bool TpDB::CMD(const QString &sql, const TVals &vals)
{
    if (sql.isEmpty() || !runsStatements())
        return false;
    // A file write-protected when it was opened stays read-only for the connection, whatever its
    // mode now: every write (and every transaction) opens it again first, so that it succeeds as
    // soon as the file may be written.
    if (Connection->isReadOnly())
        Connection->reopenIfReadOnly();
    // Errors are kept, not raised; reopening is not checked, so a still read-only file fails here
    // with the engine's read-only error.
    try {
        const auto command = Connection->prepare(sql);
        bindValues(*command, vals);
        command->exec();
        if (changesTables(sql))
            Connection->forgetStatements();
        m_lastError.clear();
        m_lastErrorCode = 0;
        return true;
    } catch (const SQLite::Exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        m_lastErrorCode = e.getExtendedErrorCode();
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        m_lastErrorCode = e.code();
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        m_lastErrorCode = 0;
    }
    return false;
}

void TpDB::raiseLastError() const
{
    // Classified by the low byte of the extended code, as raiseDatabaseError does.
    if ((m_lastErrorCode & 0xFF) == SQLITE_CORRUPT || (m_lastErrorCode & 0xFF) == SQLITE_NOTADB)
        throw EDamagedDatabase(m_lastError, m_lastErrorCode);
    throw EDatabaseError(m_lastError, m_lastErrorCode);
}

// -1 means no SQL, no row or no connection, yet is also a real value: a stored true reads -1. A
// null first column gives 0.
int TpDB::Int(const QString &sql, const TVals &vals)
{
    if (sql.isEmpty())
        return -1;
    const auto dataSet = QRY(sql, QString(), vals);
    if (dataSet->IsEmpty())
        return -1;
    return dataSet->Fields(0).AsInteger();
}

QString TpDB::Str(const QString &sql, const TVals &vals)
{
    if (sql.isEmpty())
        return QStringLiteral("n/a");
    const auto dataSet = QRY(sql, QString(), vals);
    if (dataSet->IsEmpty())
        return QStringLiteral("n/a");
    return dataSet->Fields(0).AsString();
}

// BusyTimeout can be neither copied nor moved, so it is built in place. The wait only shortens: at
// 5000 ms, asking 1000 gives 1000 and asking 8000 keeps 5000; the old wait returns when the
// optional goes.
std::optional<BusyTimeout> boundedWait(int ms)
{
    if (!pDB || !pDB->Connection)
        return std::nullopt;
    return std::optional<BusyTimeout>(std::in_place, *pDB->Connection, ms);
}
