#pragma once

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
    QString path() const { return m_path; }

    // The open database; opens it first when needed.
    SQLite::Database &db();
    sqlite3 *handle();

private:
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
};

// Translates an engine error into EDatabaseError, or EDamagedDatabase for a damaged file.
[[noreturn]] void raiseDatabaseError(const SQLite::Exception &e);

// Binds vals to the statement's placeholders by position; the counts must agree.
void bindValues(SQLite::Statement &statement, const TVals &vals);

// The text a date-time is stored as, so that stored values sort in time order.
QString dateTimeToStored(const QDateTime &dt);
QDateTime storedToDateTime(const QString &text);
