#include "TApplication.h"

#include "Boxes.h"
#include "Errors.h"
#include "ShellLog.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportException(e);
    }
    return false;
}

void TApplication::reportException(const std::exception &e)
{
    if (!dynamic_cast<const EAbort *>(&e))
        showException(QString::fromUtf8(e.what()));
}

void TApplication::showException(const QString &message)
{
    qCWarning(lcShell, "%s", qPrintable(message));
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        Boxes::message(message, Boxes::Kind::Error, QApplication::applicationDisplayName());
}
