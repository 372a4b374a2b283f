/*
 * Builds a database file from SQL text. All scripts run in one transaction inside a new file named
 * target plus ".building", and target is replaced by deleting it and renaming that file only after
 * the run succeeded. buildDatabase first reads each script file as UTF-8 and stops at the first
 * one it cannot read. buildProgramDatabase passes it the schema script from the program's
 * resources.
 */
#include "DbBuilder.h"

#include <QFile>
#include <sqlite3.h>

bool buildDatabaseFromSql(const QString &target, const QStringList &scripts, QString *error)
{
    const QString temporary = target + QStringLiteral(".building");
    // A file already under the temporary name would otherwise be opened and added to.
    QFile::remove(temporary);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(temporary.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    QString why;
    if (ok) {
        // The scripts are joined by newlines and wrapped in begin and commit; sqlite3_exec stops
        // at the first failing statement, and closing the handle then discards the open
        // transaction.
        const QString all = QStringLiteral("begin;\n") + scripts.join(QLatin1Char('\n')) +
                            QStringLiteral("\ncommit;");
        char *message = nullptr;
        ok = sqlite3_exec(db, all.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
        if (!ok)
            why = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
    } else {
        // sqlite3_open_v2 can return a handle even when it fails, and that handle carries the
        // reason; sqlite3_close accepts a null handle.
        why = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
    }
    sqlite3_close(db);
    // The old target is removed only once the new file is complete, so a failed run leaves it
    // untouched.
    if (ok && QFile::exists(target) && !QFile::remove(target)) {
        ok = false;
        why = QStringLiteral("cannot replace %1").arg(target);
    }
    if (ok && !QFile::rename(temporary, target)) {
        ok = false;
        why = QStringLiteral("cannot rename %1 to %2").arg(temporary, target);
    }
    if (!ok) {
        QFile::remove(temporary);
        if (error)
            *error = why;
    }
    return ok;
}

bool buildDatabase(const QString &target, const QStringList &scriptFiles, QString *error)
{
    QStringList scripts;
    for (const QString &name : scriptFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
            return false;
        }
        scripts.append(QString::fromUtf8(file.readAll()));
    }
    return buildDatabaseFromSql(target, scripts, error);
}

bool buildProgramDatabase(const QString &target, QString *error)
{
    return buildDatabase(target, {QStringLiteral(":/store/schema.sql")}, error);
}
