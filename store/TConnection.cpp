#include "TConnection.h"

#include "Errors.h"
#include "SqlFunctions.h"
#include "StoreLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace {
const char *StoredDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
} // namespace

QString dateTimeToStored(const QDateTime &dt)
{
    return dt.toString(QLatin1String(StoredDateTimeFormat));
}

QDateTime storedToDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, QLatin1String(StoredDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
}

void raiseDatabaseError(const SQLite::Exception &e, const QString &context)
{
    // The extended code: it tells, for one, a read-only folder from a read-only file.
    const int code = e.getExtendedErrorCode();
    const QString message = context + QString::fromUtf8(e.what());
    if ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB)
        throw EDamagedDatabase(message, code);
    throw EDatabaseError(message, code);
}

TConnection::TConnection(const QString &path)
    : m_path(path)
{
}

TConnection::~TConnection() = default;

void TConnection::open()
{
    if (m_db)
        return;
    if (!QFileInfo::exists(m_path))
        throw EDatabaseError(QStringLiteral("The database file \"%1\" does not exist.").arg(m_path),
                             SQLITE_CANTOPEN);
    try {
        // Read-write, never create: a missing file must not turn into an empty database.
        auto db = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READWRITE,
                                                     m_busyTimeoutMs);
        // A double-quoted name is always an identifier, never a string that stands in for it.
        sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        registerSqlFunctions(db->getHandle());
        // SQLite reads the file lazily; touch it now so a damaged file is reported here.
        db->exec("select count(*) from sqlite_master");
        m_db = std::move(db);
    } catch (const SQLite::Exception &e) {
        // Say which file: the message may reach the user in a box at start-up.
        raiseDatabaseError(
            e, QStringLiteral("The database file \"%1\" cannot be opened: ").arg(m_path));
    }
}

bool TConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

bool TConnection::reopenIfReadOnly()
{
    if (!isReadOnly())
        return isOpen();
    // A statement in use or an open transaction would be cut off.
    forgetStatements();
    if (!m_statements.isEmpty() || sqlite3_next_stmt(m_db->getHandle(), nullptr) ||
        !sqlite3_get_autocommit(m_db->getHandle()))
        return false;
    m_db.reset();
    try {
        open();
    } catch (const EDatabaseError &e) {
        qCWarning(lcStore, "%s", e.what());
        return false;
    }
    if (isReadOnly())
        return false;
    qCInfo(lcStore, "%s can be written now: opened again for writing.", qPrintable(m_path));
    return true;
}

void TConnection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = qMax(0, ms);
    if (m_db)
        m_db->setBusyTimeout(m_busyTimeoutMs);
}

BusyTimeout::BusyTimeout(TConnection &connection, int ms)
    : m_connection(connection)
    , m_before(connection.busyTimeout())
{
    m_connection.setBusyTimeout(qMin(ms, m_before));
}

BusyTimeout::~BusyTimeout()
{
    m_connection.setBusyTimeout(m_before);
}

SQLite::Database &TConnection::db()
{
    open();
    return *m_db;
}

sqlite3 *TConnection::handle()
{
    return db().getHandle();
}

std::shared_ptr<SQLite::Statement> TConnection::prepare(const QString &sql)
{
    SQLite::Database &database = db();
    std::shared_ptr<SQLite::Statement> kept = m_statements.value(sql);
    // One reference is the table's, one is ours: any further one is a caller still using it.
    if (kept && kept.use_count() > 2)
        return std::make_shared<SQLite::Statement>(database, sql.toStdString());
    if (!kept) {
        kept = std::make_shared<SQLite::Statement>(database, sql.toStdString());
        if (m_statements.size() >= MaxKeptStatements)
            forgetStatements();
        m_statements.insert(sql, kept);
    }
    // The handle shares the kept statement and puts it back in its first state when released.
    return std::shared_ptr<SQLite::Statement>(kept.get(), [kept](SQLite::Statement *statement) {
        statement->tryReset();
        try {
            statement->clearBindings();
        } catch (const SQLite::Exception &) {
            // Clearing only fails on a finalized statement; the next use prepares anew.
        }
    });
}

void TConnection::forgetStatements()
{
    for (auto it = m_statements.begin(); it != m_statements.end();)
        it = it.value().use_count() == 1 ? m_statements.erase(it) : std::next(it);
}

void bindValues(SQLite::Statement &statement, const TVals &vals)
{
    const int expected = statement.getBindParameterCount();
    if (expected != vals.size())
        throw EDatabaseError(
            QStringLiteral("The statement has %1 placeholders but %2 values were given.")
                .arg(expected)
                .arg(vals.size()));
    for (int i = 0; i < vals.size(); ++i) {
        const QVariant &v = vals.at(i);
        const int pos = i + 1;
        if (v.isNull()) {
            statement.bind(pos);
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            statement.bind(pos, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            statement.bind(pos, static_cast<int64_t>(v.toLongLong()));
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            statement.bind(pos, static_cast<int64_t>(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            statement.bind(pos, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            statement.bind(pos, bytes.constData(), static_cast<int>(bytes.size()));
            break;
        }
        case QMetaType::QDateTime:
            statement.bind(pos, dateTimeToStored(v.toDateTime()).toStdString());
            break;
        case QMetaType::QDate:
            statement.bind(pos, v.toDate().toString(Qt::ISODate).toStdString());
            break;
        default:
            statement.bind(pos, v.toString().toStdString());
            break;
        }
    }
}
