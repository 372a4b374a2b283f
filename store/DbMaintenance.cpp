/*
 * Runs whole-file operations, each through a TConnection of its own: compacting into a new file,
 * checking integrity and adding settings rows that are missing. Engine exceptions and
 * EDatabaseError raised inside each operation become a false result with their message in *error.
 */
#include "DbMaintenance.h"

#include "Errors.h"
#include "TConnection.h"

#include <SQLiteCpp/SQLiteCpp.h>

bool compactDatabase(const QString &source, const QString &target, QString *error)
{
    TConnection from(source);
    try {
        // "vacuum into" writes the compacted copy directly to the file named by the bound value,
        // leaving source as it is.
        SQLite::Statement vacuum(from.db(), "vacuum into ?");
        bindValues(vacuum, {target});
        vacuum.exec();
        return true;
    } catch (const SQLite::Exception &e) {
        *error = QString::fromUtf8(e.what());
    } catch (const EDatabaseError &e) {
        *error = e.message();
    }
    return false;
}

bool isSoundDatabase(const QString &path, QString *error)
{
    TConnection check(path);
    QString verdict;
    try {
        SQLite::Statement integrity(check.db(), "pragma integrity_check");
        // The first row holds "ok" when the check finds nothing wrong, and otherwise a description
        // of a problem; an exception's text becomes the verdict instead.
        if (integrity.executeStep())
            verdict = QString::fromUtf8(integrity.getColumn(0).getText());
    } catch (const SQLite::Exception &e) {
        verdict = QString::fromUtf8(e.what());
    } catch (const EDatabaseError &e) {
        verdict = e.message();
    }
    // An empty verdict, when no row came back, counts as a failure.
    if (verdict == QLatin1String("ok"))
        return true;
    *error = QStringLiteral("%1 failed its check: %2").arg(path, verdict);
    return false;
}

bool addMissingSettings(const QString &path, const QList<QPair<QString, QString>> &rows,
                        QString *error)
{
    TConnection file(path);
    try {
        // The transaction rolls back on destruction when an exception skips commit, so a failure
        // stores no row.
        SQLite::Transaction transaction(file.db());
        // The row is selected only when no name matches without case, so existing values are never
        // overwritten; a name given twice in rows stores only its first value.
        SQLite::Statement insert(file.db(),
                                 "insert into params (cName, cValue) select ?1, ?2 where not "
                                 "exists (select 1 from params where cName = ?1 collate nocase)");
        for (const auto &[name, value] : rows) {
            bindValues(insert, {name, value});
            insert.exec();
            // Reset lets the prepared insert run again with the next pair.
            insert.reset();
        }
        transaction.commit();
        return true;
    } catch (const SQLite::Exception &e) {
        *error = QString::fromUtf8(e.what());
    } catch (const EDatabaseError &e) {
        *error = e.message();
    }
    return false;
}
