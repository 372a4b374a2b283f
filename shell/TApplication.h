#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler is shown to the user in a
// message box and the program keeps running; the silent abort is swallowed without a message.
// Handlers that can raise catch their errors themselves (Guarded.h): catching here is the last
// net only.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error the way the program reports every unhandled one.
    static void showException(const QString &message);
};
