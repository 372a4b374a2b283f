#include "Repair.h"

#include "Boxes.h"
#include "DbMaintenance.h"
#include "Lang.h"
#include "ShellLog.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

const char *DatabaseName = "tackly.mdb";
const char *RepairedName = "tackly_repaired.mdb";

// rename(2) replaces the old file in one step: there is always a whole database.
bool putInPlace(const QString &copy, const QString &database, QString *error)
{
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(database).constData()) ==
        0)
        return true;
    *error = QStringLiteral("cannot put %1 in place of %2").arg(copy, database);
    return false;
}

// Keeps the damaged file under a second name that says what it is and since when; a hard link,
// so that it keeps the very file, or else a copy. The name kept, or empty on failure.
QString keepDamaged(const QString &database, const QDateTime &now, QString *error)
{
    const QString stem =
        database + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = stem;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = stem + QLatin1Char('-') + QString::number(n);
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(kept).constData()) == 0 ||
        QFile::copy(database, kept))
        return kept;
    *error = QStringLiteral("cannot keep the damaged file as %1").arg(kept);
    return QString();
}

} // namespace

RepairOutcome repairDatabase(const QString &folder, const QDateTime &now)
{
    RepairOutcome outcome;
    const QDir dir(folder);
    const QString database = dir.filePath(QLatin1String(DatabaseName));
    const QString repaired = dir.filePath(QLatin1String(RepairedName));
    QString why;
    QString damage;
    if (!QFile::exists(database)) {
        why = QStringLiteral("%1 does not exist").arg(database);
    } else if (QFile::exists(repaired) && !QFile::remove(repaired)) {
        why = QStringLiteral("cannot remove the old %1").arg(repaired);
    } else if (compactDatabase(database, repaired, &why)) {
        if (isSoundDatabase(repaired, &why) && putInPlace(repaired, database, &why)) {
            outcome.result = RepairOutcome::Compacted;
            return outcome;
        }
    } else if (!isSoundDatabase(database, &damage)) {
        // The compaction stopped at the damage: what can still be read is worth salvaging.
        qCWarning(lcShell, "the database cannot be compacted (%s; %s); salvaging what can be read.",
                  qPrintable(why), qPrintable(damage));
        QFile::remove(repaired);
        if (salvageDatabase(database, repaired, &outcome.salvaged, &why) &&
            isSoundDatabase(repaired, &why)) {
            outcome.damagedCopy = keepDamaged(database, now, &why);
            if (!outcome.damagedCopy.isEmpty()) {
                if (putInPlace(repaired, database, &why)) {
                    outcome.result = RepairOutcome::Salvaged;
                    return outcome;
                }
                // tackly.mdb is still the damaged file: no second name for it.
                QFile::remove(outcome.damagedCopy);
                outcome.damagedCopy.clear();
            }
        }
        outcome.salvaged = SalvageCount();
    }
    QFile::remove(repaired);
    outcome.error = why;
    return outcome;
}

RepairOutcome runRepair(SingleInstance &instance, const QString &folder, int repairStartDelayMs,
                        int lockWaitMs)
{
    QThread::msleep(static_cast<unsigned long>(repairStartDelayMs));
    RepairOutcome outcome;
    // Said before the wait, so that a person at a terminal (or a test) sees why nothing happens.
    bool acquired = instance.acquire(0);
    if (!acquired) {
        qCInfo(lcShell, "another Tackly runs from this folder: the repair waits for it to end.");
        acquired = instance.acquire(lockWaitMs);
    }
    // A copy that runs by the socket alone holds no lock file, but the database all the same.
    if (!acquired || instance.anotherListens()) {
        outcome.error = QStringLiteral("another Tackly is still running from this folder");
    } else {
        outcome = repairDatabase(folder);
    }
    if (outcome.result == RepairOutcome::NotRepaired)
        qCWarning(lcShell, "the database was not repaired: %s.", qPrintable(outcome.error));
    else if (outcome.result == RepairOutcome::Salvaged)
        qCWarning(lcShell,
                  "the database was damaged: %lld notes and %lld rows in all recovered, "
                  "at most %lld rows lost; the damaged file is %s.",
                  outcome.salvaged.notes, outcome.salvaged.rows, outcome.salvaged.lostRows,
                  qPrintable(outcome.damagedCopy));
    return outcome;
}

QString repairReport(const RepairOutcome &outcome)
{
    const SalvageCount &count = outcome.salvaged;
    return langText(QStringLiteral("2202"),
                    QStringLiteral("The database was damaged. The program has repaired it.")) +
           QStringLiteral("\n\n") +
           langText(QStringLiteral("2203"), QStringLiteral("Notes recovered:")) + QLatin1Char(' ') +
           QString::number(count.notes) + QLatin1Char('\n') +
           langText(QStringLiteral("2204"),
                    QStringLiteral("Rows that could not be read, at most:")) +
           QLatin1Char(' ') + QString::number(count.lostRows) + QStringLiteral("\n\n") +
           langText(QStringLiteral("2205"), QStringLiteral("The damaged file was kept as:")) +
           QLatin1Char('\n') + QDir::toNativeSeparators(outcome.damagedCopy);
}

void showRepairReport(const RepairOutcome &outcome)
{
    Boxes::message(repairReport(outcome), Boxes::Kind::Information);
}
