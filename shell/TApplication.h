#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler is shown to the user in a
// message box and the program keeps running; the silent abort is swallowed without a message.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error the way the program reports every unhandled one.
    static void showException(const QString &message);

    // Runs work and reports what escapes it as notify() would: for code that Qt calls outside
    // the normal event dispatch (native event filters).
    template<typename Work>
    static void guarded(Work &&work)
    {
        try {
            work();
        } catch (const std::exception &e) {
            reportException(e);
        }
    }
    static void reportException(const std::exception &e);
};
