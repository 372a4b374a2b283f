#include "Repair.h"

#include "ShellLog.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <sqlite3.h>

namespace {

const char *DatabaseName = "tackly.mdb";
const char *RepairedName = "tackly_repaired.mdb";

// A small RAII holder for a plain SQLite connection used only by the repair.
class Connection
{
public:
    Connection(const QString &path, int flags)
    {
        m_ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) ==
               SQLITE_OK;
    }
    ~Connection() { sqlite3_close(m_db); }
    bool ok() const { return m_ok; }
    sqlite3 *db() const { return m_db; }
    QString error() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open"); }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

bool compactInto(const QString &source, const QString &target, QString *error)
{
    Connection from(source, SQLITE_OPEN_READWRITE);
    if (!from.ok()) {
        *error = from.error();
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(from.db(), "vacuum into ?", -1, &statement, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray path = target.toUtf8();
        sqlite3_bind_text(statement, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(statement) == SQLITE_DONE;
    }
    if (!ok)
        *error = from.error();
    sqlite3_finalize(statement);
    return ok;
}

bool copyIsSound(const QString &copy, QString *error)
{
    Connection check(copy, SQLITE_OPEN_READONLY);
    if (!check.ok()) {
        *error = check.error();
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(check.db(), "pragma integrity_check", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        verdict =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (verdict != QLatin1String("ok")) {
        *error = QStringLiteral("the compacted copy failed its check: %1")
                     .arg(verdict.isEmpty() ? check.error() : verdict);
        return false;
    }
    return true;
}

} // namespace

bool repairDatabase(const QString &folder, QString *error)
{
    const QDir dir(folder);
    const QString database = dir.filePath(QLatin1String(DatabaseName));
    const QString repaired = dir.filePath(QLatin1String(RepairedName));
    QString why;
    if (!QFile::exists(database)) {
        why = QStringLiteral("%1 does not exist").arg(database);
    } else if (QFile::exists(repaired) && !QFile::remove(repaired)) {
        why = QStringLiteral("cannot remove the old %1").arg(repaired);
    } else if (compactInto(database, repaired, &why) && copyIsSound(repaired, &why)) {
        // rename(2) replaces the old file in one step: there is always a whole database.
        if (std::rename(QFile::encodeName(repaired).constData(),
                        QFile::encodeName(database).constData()) == 0)
            return true;
        why = QStringLiteral("cannot put %1 in place of %2").arg(repaired, database);
    }
    QFile::remove(repaired);
    if (error)
        *error = why;
    return false;
}

void runRepair(SingleInstance &instance, const QString &folder, int repairStartDelayMs,
               int lockWaitMs)
{
    QThread::msleep(static_cast<unsigned long>(repairStartDelayMs));
    if (!instance.acquire(lockWaitMs)) {
        qCWarning(lcShell, "the database was not repaired: another Tackly is still running from "
                           "this folder.");
        return;
    }
    QString error;
    if (!repairDatabase(folder, &error))
        qCWarning(lcShell, "the database was not repaired: %s", qPrintable(error));
}
