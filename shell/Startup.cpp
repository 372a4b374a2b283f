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
#include "ShellLog.h"
#include "SingleInstance.h"
#include "TApplication.h"
#include "TMain.h"
#include "TerminationSignals.h"
#include "TpDB.h"

#include <QDir>
#include <QTimer>

namespace {

const QString InstanceName = QStringLiteral("Tackly");

// Why the program cannot start, in the stored language when it was read, else in the desktop's.
void startFailed(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    qCWarning(lcShell, "%s", error.what());
    openDesktopLanguage();
    const QString text =
        dynamic_cast<const EDatabaseError *>(&error)
            ? Failure::message(langText(QStringLiteral("14004"),
                                        QStringLiteral("Tackly cannot start: its notes' file %1 "
                                                       "cannot be used: %2. %3 Then start "
                                                       "Tackly again.")),
                               exePath + QStringLiteral("tackly.mdb"), error)
            : QString::fromUtf8(error.what());
    Boxes::message(text, Boxes::Kind::Error);
}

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

    TApplication app(argc, argv);
    // Installed first, so a log-out ends the program at any moment: a box of the start-up
    // closes at once, and once the notes are loaded they are saved as at every exit.
    bool terminated = false;
    TerminationSignals termination;
    // A termination cannot wait for an answer: open boxes end first, then the program ends
    // without asking.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&terminated] {
        terminated = true;
        Boxes::endAll([] {
            if (Main)
                Main->closeUnattended();
        });
    });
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
        return claim == Claim::Handed || terminated ? 0 : 1;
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
        // Told once the notes are back on the desktop.
        if (repair.result == RepairOutcome::Salvaged)
            QTimer::singleShot(0, Main, [repair] { showRepairReport(repair); });
        status = TApplication::exec();
    } catch (const std::exception &e) {
        startFailed(e);
        status = terminated ? 0 : 1;
    }
    // Main's close handler has freed the notes; the forms go now, the newest first.
    destroyForms();
    return status;
}
