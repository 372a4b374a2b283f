#pragma once

#include "Salvage.h"

#include <QDateTime>
#include <QString>
#include <optional>

class SingleInstance;

// What a repair run did to tackly.mdb.
struct RepairOutcome
{
    enum Result {
        NotRepaired,  // the file is as it was
        Compacted,    // a sound file, compacted
        Salvaged,     // a damaged file, replaced by what could be read of it
        NotNotesFile, // no notes file of Tackly: left as it was
    };
    Result result = NotRepaired;
    QString error;         // NotRepaired: why
    SalvageCount salvaged; // Salvaged: what was brought over
    QString damagedCopy;   // Salvaged: the damaged file, kept under this path
};

// The repair run asked for by the first argument "repair", on tackly.mdb in the program folder.
// A sound file is compacted into a checked copy that takes its place. A file that fails the
// check, or whose compacted copy fails it, is salvaged: every row that can still be read, found
// page by page, goes into a new file, which takes its place once it passes the check; the
// damaged file is kept beside it, named after the time of the repair (now). A file from which
// nothing can be read is left untouched, as is the original whenever anything fails; so is, and
// the folder with it, a file that is no notes file of Tackly (no database at all, or another
// program's, sound or damaged).
RepairOutcome repairDatabase(const QString &folder,
                             const QDateTime &now = QDateTime::currentDateTime());

// The whole repair run of a start: waits repairStartDelayMs (the instance that asked for the
// repair is still closing), then waits up to lockWaitMs for the instance lock and repairs only
// while holding it and no instance runs by the socket alone, so the database is never swapped
// under a running instance. The lock stays held afterwards. Problems are reported on standard
// error; start-up goes on in every case.
RepairOutcome runRepair(SingleInstance &instance, const QString &folder,
                        int repairStartDelayMs = 2000, int lockWaitMs = 15000);

// The damaged-database notice: text 2201 on the message form with one button, followed by more
// when given.
void showDamagedNotice(const QString &more = QString());
// A damaged file met while the program starts: the notice, then the repair run started unless
// a termination came meanwhile (the caller ends this program).
void restartForRepair();
// Starts a new instance of the program for the repair run, from the program folder.
void startRepairRun();

// What the person is told after a salvage, in the current language: the notes recovered, the
// rows that could not be read and where the damaged file lies.
QString repairReport(const RepairOutcome &outcome);
// Tells it in a message box.
void showRepairReport(const RepairOutcome &outcome);

// The report of a salvage waits in the program folder until the person has seen it, so that a
// start that a termination ends first (during the repair, or while the report is shown) leaves
// it to the next start. False when it cannot be kept there.
bool keepRepairReport(const QString &folder, const RepairOutcome &outcome);
// The report waiting in folder, if any.
std::optional<RepairOutcome> keptRepairReport(const QString &folder);
// Shows the report of this start's salvage (fresh) or else the one waiting in folder, and
// forgets the waiting one once the person has closed it; after a termination it waits on.
void showRepairReportOnce(const QString &folder,
                          const std::optional<RepairOutcome> &fresh = std::nullopt);

// What the person is told when the repair left the file at database alone because it is no
// notes file of Tackly: that nothing was changed, and what to do.
QString notNotesFileReport(const QString &database);
