#include "Startup.h"

#include "Forms.h"
#include "Guarded.h"
#include "NoteList.h"
#include "ProgramValues.h"
#include "Repair.h"
#include "ShellLog.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "TMain.h"
#include "TerminationSignals.h"
#include "TpDB.h"

#include <QTimer>

namespace {
const QString InstanceName = QStringLiteral("Tackly");
} // namespace

int runTackly(int argc, char **argv)
{
    // Unit set-up: the program folder first, then the database object without an engine.
    initProgramValues();
    pDB = new TpDB;

    appStarted = false;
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
    } else {
        qCWarning(lcShell, "cannot create %s; starting without the single-instance check.",
                  qPrintable(instance.lockFilePath()));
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
        QObject::connect(&termination, &TerminationSignals::terminationRequested, Main,
                         &TMain::quit);
        // Told once the notes are back on the desktop.
        if (repair.result == RepairOutcome::Salvaged)
            QTimer::singleShot(0, Main, [repair] { showRepairReport(repair); });
        status = TApplication::exec();
    } catch (const std::exception &e) {
        reportError(e);
        status = 1;
    }
    // Main's close handler has freed the notes; the forms go now, the newest first.
    destroyForms();
    return status;
}
