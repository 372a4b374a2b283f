#include "ProgramValues.h"
#include "TApplication.h"
#include "TpDB.h"

#include <cstdio>

int main(int argc, char **argv)
{
    initProgramValues();
    pDB = new TpDB;

    TApplication app(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    TApplication::setApplicationDisplayName(QStringLiteral("Tackly!"));

    try {
        pDB->engine = QStringLiteral("msaccess");
        pDB->base = exePath + QStringLiteral("tackly.mdb");
        pDB->tryToConnect(true);
    } catch (const std::exception &e) {
        TApplication::showException(QString::fromUtf8(e.what()));
        return 1;
    }
    appStarted = true;
    return TApplication::exec();
}
