#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (log-out, kill, Ctrl+C) into a request the program answers in order.
// install() takes the two signals over for the rest of the process, before anything else of the
// program runs, so that neither ends it by its default action at any moment; the handler only
// notes the request. A TerminationSignals object delivers each one as a Qt signal from the event
// loop, also one that came before the object existed.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Takes SIGTERM and SIGINT over; once is enough, later calls do nothing.
    static void install();
    // Whether SIGTERM or SIGINT came since install(): work that runs before or outside the event
    // loop (the start, the repair run) asks this.
    static bool requested();

    // Installs the handler when that has not been done yet.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};
