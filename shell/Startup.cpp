#include "Startup.h"

#include "Boxes.h"
#include "Errors.h"
#include "Forms.h"
#include "Guarded.h"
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
#include <QTimer>
#include <csignal>

namespace {
const QString InstanceName = QStringLiteral("Tackly");
} // namespace

Claim claimWithoutLock(SingleInstance &instance, const QString &argument)
{
    // The lock file cannot be made (a full disk, a read-only folder): the socket decides, so
    // that two copies never write the same file.
    if (SingleInstance::sendToRunning(InstanceName, exePath, argument))
        return Claim::Handed;
    QString why;
    if (instance.listenAlone(&why)) {
        qCWarning(lcShell, "cannot create %s; later starts are kept out by the socket alone.",
                  qPrintable(instance.lockFilePath()));
        return Claim::Runs;
    }
    // Said before any language is chosen: the text is the program's own.
    const QString text =
        QStringLiteral("Tackly cannot make sure that it runs only once on %1:\n"
                       "the lock file %2 cannot be made, and %3.\n\n"
                       "Tackly ends now, so that two copies do not overwrite each other's notes. "
                       "Make room on the disk or make the folder writable, then start it again.")
            .arg(QDir::toNativeSeparators(exePath + QStringLiteral("tackly.mdb")),
                 QDir::toNativeSeparators(instance.lockFilePath()), why);
    qCWarning(lcShell, "%s", qPrintable(text));
    Boxes::message(text, Boxes::Kind::Error);
    return Claim::Refused;
}

int runTackly(int argc, char **argv)
{
    // Unit set-up: the program folder first, then the database object without an engine.
    initProgramValues();
    initProgramState();
    pDB = new TpDB;
    // Standard error may be a pipe whose reader has gone (a repair run outlives the start that
    // launched it): a log line must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    TApplication app(argc, argv);
    // Installed first, so a log-out during start-up still ends through the orderly shut-down
    // (the request is served as soon as the message loop runs).
    TerminationSignals termination;
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    SingleInstance instance(InstanceName, exePath);
    RepairOutcome repair;
    if (firstArgument == QLatin1String("repair"))
        repair = runRepair(instance, exePath);

    if (instance.isPrimary() || instance.acquire(0)) {
        if (!instance.listen())
            qCWarning(lcShell, "later starts cannot reach this one (%s).",
                      qPrintable(instance.serverName()));
    } else if (instance.lockError() == QLockFile::LockFailedError) {
        // Another Tackly runs from this folder: hand it our argument and end quietly.
        SingleInstance::sendToRunning(InstanceName, exePath, firstArgument);
        return 0;
    } else if (const Claim claim = claimWithoutLock(instance, firstArgument);
               claim != Claim::Runs) {
        return claim == Claim::Handed ? 0 : 1;
    }

    TApplication::setQuitOnLastWindowClosed(false);
    TApplication::setApplicationName(QStringLiteral("Tackly!"));

    int status = 0;
    try {
        createForms();
        QObject::connect(&instance, &SingleInstance::argumentReceived, Main, &TMain::secondStart);
        Main->getCaptions();
        Main->notes->loadObjects();
        objectsLoaded = true;
        appStarted = true;
        // A termination cannot wait for an answer: open boxes end first, then the program
        // ends without asking.
        QObject::connect(&termination, &TerminationSignals::terminationRequested, Main, [] {
            Boxes::endAll([] {
                if (Main)
                    Main->closeUnattended();
            });
        });
        // Told once the notes are back on the desktop.
        if (repair.result == RepairOutcome::Salvaged)
            QTimer::singleShot(0, Main, [repair] { showRepairReport(repair); });
        status = TApplication::exec();
    } catch (const EDamagedDatabase &e) {
        // As New in the tray does: the notice, then a start that repairs the file. Not after a
        // repair run, which has done what it could, nor for a file that is none of ours.
        if (firstArgument != QLatin1String("repair") &&
            isSalvageable(exePath + QStringLiteral("tackly.mdb"))) {
            restartForRepair();
        } else {
            reportError(e);
            status = 1;
        }
    } catch (const std::exception &e) {
        reportError(e);
        status = 1;
    }
    // Main's close handler has freed the notes; the forms go now, the newest first.
    destroyForms();
    return status;
}
