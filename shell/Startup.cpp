#include "Startup.h"

#include "Boxes.h"
#include "Errors.h"
#include "Failure.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "Repair.h"
#include "Salvage.h"
#include "ShellLog.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "TMain.h"
#include "TerminationSignals.h"
#include "TpDB.h"

#include <QDir>
#include <QSysInfo>
#include <QTimer>
#include <csignal>

namespace {

const QString InstanceName = QStringLiteral("Tackly");

QString databasePath()
{
    return QDir::toNativeSeparators(exePath + QStringLiteral("tackly.mdb"));
}

// The process that holds the lock file or listens, as the person can find it.
QString holderName(const SingleInstance::Claim &holder)
{
    if (holder.pid > 0 && !holder.host.isEmpty() && holder.host != QSysInfo::machineHostName())
        return langText(QStringLiteral("14054"), QStringLiteral("process %1 on the computer %2"))
            .arg(holder.pid)
            .arg(holder.host);
    if (holder.pid > 0)
        return langText(QStringLiteral("14053"), QStringLiteral("process %1")).arg(holder.pid);
    return langText(QStringLiteral("14055"), QStringLiteral("an unknown process"));
}

// Said before the stored language can be read: in the desktop's language.
QString refusal(const SingleInstance &instance, const SingleInstance::Claim &claim)
{
    openDesktopLanguage();
    const QString lockFile = QDir::toNativeSeparators(instance.lockFilePath());
    if (claim.outcome == SingleInstance::Outcome::OtherUser)
        return langText(QStringLiteral("15700"),
                        QStringLiteral("The Tackly of the user %3 runs on %1 (%4). This one ends "
                                       "now, so that two copies do not overwrite each other's "
                                       "notes. Work in that user's Tackly, or have it ended, then "
                                       "start Tackly again. It holds the lock file %2."))
            .arg(databasePath(), lockFile, claim.user, holderName(claim));
    if (claim.outcome == SingleInstance::Outcome::NoAnswer)
        return langText(QStringLiteral("14051"),
                        QStringLiteral("Another Tackly runs on %1, but it does not answer. This "
                                       "one ends now, so that two copies do not overwrite each "
                                       "other's notes. Wait until the other one has started, or "
                                       "end it (%3), then start Tackly again. It holds the lock "
                                       "file %2."))
            .arg(databasePath(), lockFile, holderName(claim));
    return langText(QStringLiteral("14052"),
                    QStringLiteral("Tackly cannot make sure that it runs only once on %1: the "
                                   "lock file %2 cannot be made, and %3. Tackly ends now, so that "
                                   "two copies do not overwrite each other's notes. Make room on "
                                   "the disk or make the folder writable, then start it again."))
        .arg(databasePath(), lockFile, claim.why);
}

// Running by the socket alone, this copy found the lock file taken by a copy that does not hand
// over to it: it writes nothing more, leaves what it had not saved in the rescue file, says so
// and ends.
void giveWay(const QString &lockFile, const SingleInstance::Claim &holder)
{
    Boxes::endAll([lockFile, holder] {
        QString error;
        const QString rescued = Main->notes->leaveToAnotherCopy(&error);
        Boxes::closeNotices();
        const QString name =
            holder.outcome == SingleInstance::Outcome::OtherUser
                ? langText(QStringLiteral("15702"), QStringLiteral("process %1 of the user %2"))
                      .arg(holder.pid)
                      .arg(holder.user)
                : holderName(holder);
        QString text =
            langText(QStringLiteral("15701"),
                     QStringLiteral("Another Tackly (%3) has taken the notes' file %1 and its lock "
                                    "file %2. So that the two copies do not overwrite each "
                                    "other's notes, this one saves nothing more and ends now."))
                .arg(databasePath(), QDir::toNativeSeparators(lockFile), name);
        if (!rescued.isEmpty())
            text +=
                QLatin1Char(' ') + langText(QStringLiteral("15703"),
                                            QStringLiteral("The text it had not saved is in %1."))
                                       .arg(QDir::toNativeSeparators(rescued));
        else if (!error.isEmpty())
            text += QLatin1Char(' ') +
                    langText(QStringLiteral("15704"),
                             QStringLiteral("The text it had not saved could not be kept: %1."))
                        .arg(error);
        qCWarning(lcShell, "%s", qPrintable(text));
        Boxes::message(text, Boxes::Kind::Warning);
        Main->quit();
    });
}

QString cannotStart()
{
    return langText(QStringLiteral("14004"),
                    QStringLiteral("Tackly cannot start: its notes' file %1 cannot be used: %2. %3 "
                                   "Then start Tackly again."));
}

// Why the program cannot start, in the stored language when it was read, else in the desktop's.
void startFailed(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    qCWarning(lcShell, "%s", error.what());
    openDesktopLanguage();
    const QString text =
        dynamic_cast<const EDatabaseError *>(&error)
            ? Failure::message(cannotStart(), exePath + QStringLiteral("tackly.mdb"), error)
            : QString::fromUtf8(error.what());
    Boxes::message(text, Boxes::Kind::Error);
}

} // namespace

Claim claimInstance(SingleInstance &instance, const QString &argument, int holderWaitMs,
                    const std::function<bool()> &stopped)
{
    const SingleInstance::Claim claim = instance.claim(argument, holderWaitMs, stopped);
    switch (claim.outcome) {
    case SingleInstance::Outcome::Primary:
        if (!claim.why.isEmpty())
            qCWarning(lcShell, "later starts cannot reach this one (%s).", qPrintable(claim.why));
        return Claim::Runs;
    case SingleInstance::Outcome::Alone:
        qCWarning(lcShell, "cannot create %s; later starts are kept out by the socket alone.",
                  qPrintable(instance.lockFilePath()));
        return Claim::Runs;
    case SingleInstance::Outcome::Handed:
        return Claim::Handed;
    case SingleInstance::Outcome::Stopped:
        return Claim::Refused;
    case SingleInstance::Outcome::NoAnswer:
    case SingleInstance::Outcome::OtherUser:
    case SingleInstance::Outcome::Unguarded:
        break;
    }
    const QString text = refusal(instance, claim);
    qCWarning(lcShell, "%s", qPrintable(text));
    Boxes::message(text, Boxes::Kind::Error);
    return Claim::Refused;
}

int runTackly(int argc, char **argv)
{
    // Before anything else: a log-out or a kill at any moment of the start ends it in order.
    TerminationSignals::install();
    // Unit set-up: the program folder first, then the database object without an engine.
    initProgramValues();
    initProgramState();
    pDB = new TpDB;
    // Standard error may be a pipe whose reader has gone (a repair run outlives the start that
    // launched it): a log line must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    TApplication app(argc, argv);
    // Also the title of a message about the start itself.
    TApplication::setApplicationName(QStringLiteral("Tackly!"));
    // A box of the start-up closes at once, and once the notes are loaded they are saved as at
    // every exit. A termination cannot wait for an answer: open boxes end first, then the
    // program ends without asking.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [] {
        Boxes::endAll([] {
            if (Main)
                Main->closeUnattended();
        });
    });
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // The single-instance rule comes before the repair run, which never swaps the file under a
    // running copy: a copy that answers takes "repair" as a request to save every note, end and
    // start the repair run itself.
    SingleInstance instance(InstanceName, exePath);
    if (const Claim claim = claimInstance(instance, firstArgument, SingleInstance::HolderWaitMs,
                                          &TerminationSignals::requested);
        claim != Claim::Runs)
        return claim == Claim::Handed || TerminationSignals::requested() ? 0 : 1;
    RepairOutcome repair;
    if (firstArgument == QLatin1String("repair")) {
        // A repair that a termination interrupts completes; its report waits for the person
        // until a start shows it.
        repair = runRepair(instance, exePath);
        if (repair.result == RepairOutcome::Salvaged)
            keepRepairReport(exePath, repair);
    }
    if (TerminationSignals::requested())
        return 0;
    // The repair left a file alone that is no notes file of ours: the program does not run on it
    // either. Said in the desktop's language: the stored one cannot be read.
    if (repair.result == RepairOutcome::NotNotesFile) {
        openDesktopLanguage();
        Boxes::message(notNotesFileReport(exePath + QStringLiteral("tackly.mdb")),
                       Boxes::Kind::Error);
        return TerminationSignals::requested() ? 0 : 1;
    }

    // A file that is no notes file of ours is never opened for writing: the engine would change
    // it (another program's database in write-ahead log mode gets log files beside it).
    const QString database = exePath + QStringLiteral("tackly.mdb");
    if (fileKind(database) == FileKind::Other) {
        qCWarning(lcShell, "%s is no notes file of Tackly.", qPrintable(database));
        openDesktopLanguage();
        Boxes::message(Failure::message(cannotStart(), database, Failure::Cause::NotNotesFile),
                       Boxes::Kind::Error);
        return TerminationSignals::requested() ? 0 : 1;
    }

    TApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    bool repairNext = false;
    try {
        createForms();
        QObject::connect(&instance, &SingleInstance::argumentReceived, Main, &TMain::secondStart);
        QObject::connect(&instance, &SingleInstance::lockTaken, Main,
                         [lockFile = instance.lockFilePath()](const SingleInstance::Claim &holder) {
                             giveWay(lockFile, holder);
                         });
        Main->getCaptions();
        Main->notes->loadObjects();
        objectsLoaded = true;
        appStarted = true;
        // Told once the notes are back on the desktop: this start's repair, or one that a
        // termination ended before its report was read.
        std::optional<RepairOutcome> fresh;
        if (repair.result == RepairOutcome::Salvaged)
            fresh = repair;
        QTimer::singleShot(0, Main, [fresh] { showRepairReportOnce(exePath, fresh); });
        status = TApplication::exec();
        repairNext = Main->repairAtExit();
    } catch (const EDamagedDatabase &e) {
        // As New in the tray does: the notice, then a start that repairs the file. Not after a
        // repair run, which has done what it could, nor for a file that is none of ours.
        if (firstArgument != QLatin1String("repair") &&
            isSalvageable(exePath + QStringLiteral("tackly.mdb"))) {
            restartForRepair();
        } else {
            startFailed(e);
            status = TerminationSignals::requested() ? 0 : 1;
        }
    } catch (const std::exception &e) {
        startFailed(e);
        status = TerminationSignals::requested() ? 0 : 1;
    }
    // Main's close handler has freed the notes; the forms go now, the newest first.
    destroyForms();
    if (repairNext) {
        // Off the socket and the lock first: the repair run must find no copy running.
        instance.release();
        startRepairRun();
    }
    return status;
}
