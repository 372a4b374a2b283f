#include "Repair.h"

#include "Boxes.h"
#include "DbMaintenance.h"
#include "Failure.h"
#include "Forms.h"
#include "Lang.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "ShellLog.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "TfMesageDlg.h"
#include "ui_TfMesageDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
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

// Every setting with the value it holds while it has no row: a row the damage took comes back
// with it (the language too, which is read from its row alone).
QList<QPair<QString, QString>> settingDefaults()
{
    QList<QPair<QString, QString>> rows;
    for (const Settings::Entry &e : Settings::table())
        rows.append({QLatin1String(e.name), QLatin1String(e.defaultValue)});
    return rows;
}

// Salvages the damaged database into repaired and puts the new file in its place, keeping the
// damaged one beside it; whether it did, with the reason in *error when not.
bool salvageInPlace(const QString &database, const QString &repaired, const QDateTime &now,
                    RepairOutcome *outcome, QString *error)
{
    if (!salvageDatabase(database, repaired, &outcome->salvaged, error) ||
        !addMissingSettings(repaired, settingDefaults(), error) ||
        !isSoundDatabase(repaired, error))
        return false;
    outcome->damagedCopy = keepDamaged(database, now, error);
    if (outcome->damagedCopy.isEmpty())
        return false;
    if (putInPlace(repaired, database, error)) {
        outcome->result = RepairOutcome::Salvaged;
        return true;
    }
    // tackly.mdb is still the damaged file: no second name for it.
    QFile::remove(outcome->damagedCopy);
    outcome->damagedCopy.clear();
    return false;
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
    } else if (fileKind(database) == FileKind::Other) {
        // Another program's file, or none of a database: nothing of it is read into a notes file
        // of ours, and nothing in the folder changes.
        outcome.result = RepairOutcome::NotNotesFile;
        outcome.error = QStringLiteral("%1 is no notes file of Tackly").arg(database);
        return outcome;
    } else if (QFile::exists(repaired) && !QFile::remove(repaired)) {
        why = QStringLiteral("cannot remove the old %1").arg(repaired);
    } else {
        // A sound file is compacted, and the copy is used only when it is sound too.
        bool damaged = !isSoundDatabase(database, &damage);
        if (!damaged && compactDatabase(database, repaired, &why)) {
            damaged = !isSoundDatabase(repaired, &damage);
            if (!damaged && putInPlace(repaired, database, &why)) {
                outcome.result = RepairOutcome::Compacted;
                return outcome;
            }
        }
        if (damaged) {
            // The engine reads a damaged file only as far as its trees are sound; the salvage
            // reads every page.
            qCWarning(lcShell, "the database is damaged (%s); salvaging what can be read.",
                      qPrintable(damage.simplified()));
            QFile::remove(repaired);
            if (salvageInPlace(database, repaired, now, &outcome, &why))
                return outcome;
            why = damage.simplified() + QStringLiteral("; ") + why;
            outcome.salvaged = SalvageCount();
        }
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
    if (outcome.result == RepairOutcome::NotRepaired ||
        outcome.result == RepairOutcome::NotNotesFile)
        qCWarning(lcShell, "the database was not repaired: %s.", qPrintable(outcome.error));
    else if (outcome.result == RepairOutcome::Salvaged)
        qCWarning(lcShell,
                  "the database was damaged: %lld notes and %lld rows in all recovered (%lld in "
                  "part), %s%lld rows lost; the damaged file is %s.",
                  outcome.salvaged.notes, outcome.salvaged.rows, outcome.salvaged.rowsInPart,
                  outcome.salvaged.lostExact ? "" : "at most ", outcome.salvaged.lostRows,
                  qPrintable(outcome.damagedCopy));
    return outcome;
}

void showDamagedNotice(const QString &more)
{
    // Damage found before the stored language was read: the desktop's.
    openDesktopLanguage();
    createMessageForm();
    fMesageDlg->resize(fMesageDlg->width(), 200);
    // The settings dialog's OK caption, in the current language.
    fMesageDlg->ui->cxButton1->setText(langText(QStringLiteral("2024"), QStringLiteral("OK")));
    QString text =
        langTexts.value(2201, langText(QStringLiteral("2201"),
                                       QStringLiteral("The database seems to be damaged. The "
                                                      "program will restart to repair it.")));
    if (!more.isEmpty())
        text += QStringLiteral("\n\n") + more;
    // A long path needs more lines than the usual height holds: the form grows to show them all.
    fMesageDlg->ui->Label1->setText(text);
    fMesageDlg->resize(fMesageDlg->width(),
                       qMax(fMesageDlg->height(), fMesageDlg->heightForWidth(fMesageDlg->width())));
    showMesageDlg(text, QString(), true);
}

void restartForRepair()
{
    showDamagedNotice();
    // A log-out that closed the notice wants no new start.
    if (!TerminationSignals::requested())
        startRepairRun();
}

void startRepairRun()
{
    QProcess::startDetached(exePath + QStringLiteral("Tackly"), {QStringLiteral("repair")},
                            exePath);
}

QString repairReport(const RepairOutcome &outcome)
{
    const SalvageCount &count = outcome.salvaged;
    const auto line = [](const char *key, const char *fallback, qint64 number) {
        return langText(QLatin1String(key), QLatin1String(fallback)) + QLatin1Char(' ') +
               QString::number(number) + QLatin1Char('\n');
    };
    QString text =
        langText(QStringLiteral("2202"),
                 QStringLiteral("The database was damaged. The program has repaired it.")) +
        QStringLiteral("\n\n") + line("2203", "Notes recovered:", count.notes);
    if (count.rowsInPart > 0)
        text += line("2207", "Rows of which only a first part could be read:", count.rowsInPart);
    text += count.lostExact ? line("2206", "Rows that could not be read:", count.lostRows)
                            : line("2204", "Rows that could not be read, at most:", count.lostRows);
    return text + QLatin1Char('\n') +
           langText(QStringLiteral("2205"), QStringLiteral("The damaged file was kept as:")) +
           QLatin1Char('\n') + QDir::toNativeSeparators(outcome.damagedCopy);
}

void showRepairReport(const RepairOutcome &outcome)
{
    Boxes::message(repairReport(outcome), Boxes::Kind::Information);
}

namespace {

QString reportFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("tackly-repair-report.json"));
}

} // namespace

bool keepRepairReport(const QString &folder, const RepairOutcome &outcome)
{
    const SalvageCount &count = outcome.salvaged;
    const QJsonObject report{{QStringLiteral("notes"), count.notes},
                             {QStringLiteral("rows"), count.rows},
                             {QStringLiteral("rowsInPart"), count.rowsInPart},
                             {QStringLiteral("lostRows"), count.lostRows},
                             {QStringLiteral("lostExact"), count.lostExact},
                             {QStringLiteral("damagedCopy"), outcome.damagedCopy}};
    QSaveFile file(reportFile(folder));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(report).toJson()) >= 0 &&
        file.commit())
        return true;
    qCWarning(lcShell, "the report of the repair cannot be kept in %s: %s",
              qPrintable(file.fileName()), qPrintable(file.errorString()));
    return false;
}

std::optional<RepairOutcome> keptRepairReport(const QString &folder)
{
    QFile file(reportFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    if (!report.contains(QStringLiteral("damagedCopy")))
        return std::nullopt;
    RepairOutcome outcome;
    outcome.result = RepairOutcome::Salvaged;
    SalvageCount &count = outcome.salvaged;
    count.notes = report.value(QStringLiteral("notes")).toInteger();
    count.rows = report.value(QStringLiteral("rows")).toInteger();
    count.rowsInPart = report.value(QStringLiteral("rowsInPart")).toInteger();
    count.lostRows = report.value(QStringLiteral("lostRows")).toInteger();
    count.lostExact = report.value(QStringLiteral("lostExact")).toBool();
    outcome.damagedCopy = report.value(QStringLiteral("damagedCopy")).toString();
    return outcome;
}

void showRepairReportOnce(const QString &folder, const std::optional<RepairOutcome> &fresh)
{
    const std::optional<RepairOutcome> report = fresh ? fresh : keptRepairReport(folder);
    if (!report)
        return;
    showRepairReport(*report);
    // A box that a termination closed was not read.
    if (!TerminationSignals::requested())
        QFile::remove(reportFile(folder));
}

QString notNotesFileReport(const QString &database)
{
    return Failure::message(langText(QStringLiteral("15402"),
                                     QStringLiteral("Tackly has not repaired %1 and has changed "
                                                    "nothing in it: %2. %3")),
                            database, Failure::Cause::NotNotesFile);
}
