/*
 * Catches a std::exception escaping any event handler in notify, logs it and hands it to
 * reportError; that event then counts as unhandled.
 */
#include "TApplication.h"

#include "Boxes.h"
#include "Guarded.h"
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
        qCWarning(lcShell, "an error escaped an event handler:");
        reportError(e);
    }
    return false;
}

void TApplication::showException(const QString &message)
{
    // Without a GUI application object, no box is shown.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        Boxes::message(message, Boxes::Kind::Error, QApplication::applicationDisplayName());
}
