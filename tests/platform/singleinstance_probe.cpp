// A second process for the single-instance tests.
//   singleinstance_probe hold <folder>        takes the instance, listens, prints "ready" and
//                                             prints "argument:<hex of UTF-8>" for each later start
//   singleinstance_probe alone <folder>       as hold, by the socket alone (no lock file)
//   singleinstance_probe lock <folder>        takes the lock only and never answers, as a copy
//                                             that is still starting; prints "ready"
//   singleinstance_probe start <folder> <arg> <lock retry ms>
//                                             a start as the program makes it: prints what it found
//                                             ("primary", "alone", "handed", ...), then as hold
//   singleinstance_probe send <folder> <arg>  hands <arg> to the running instance; exit code 0
//                                             when it was received, 1 otherwise
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::puts(line.constData());
    std::fflush(stdout);
}

const char *outcomeName(SingleInstance::Outcome outcome)
{
    switch (outcome) {
    case SingleInstance::Outcome::Primary:
        return "primary";
    case SingleInstance::Outcome::Alone:
        return "alone";
    case SingleInstance::Outcome::Handed:
        return "handed";
    case SingleInstance::Outcome::NoAnswer:
        return "noanswer";
    case SingleInstance::Outcome::Unguarded:
        return "unguarded";
    case SingleInstance::Outcome::Stopped:
        return "stopped";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (args.size() >= 3 && (mode == QLatin1String("hold") || mode == QLatin1String("alone") ||
                             mode == QLatin1String("lock") || mode == QLatin1String("start"))) {
        SingleInstance instance(QStringLiteral("Tackly"), args.at(2));
        QObject::connect(&instance, &SingleInstance::argumentReceived,
                         [](const QString &arg) { say("argument:" + arg.toUtf8().toHex()); });
        if (mode == QLatin1String("start")) {
            instance.lockRetryTimer()->setInterval(args.value(4).toInt());
            const SingleInstance::Outcome outcome = instance.claim(args.value(3)).outcome;
            say(outcomeName(outcome));
            if (outcome == SingleInstance::Outcome::Handed)
                return 0;
            if (outcome != SingleInstance::Outcome::Primary &&
                outcome != SingleInstance::Outcome::Alone)
                return 1;
            return app.exec();
        }
        bool ready = false;
        if (mode == QLatin1String("alone"))
            ready = instance.listenAlone();
        else if (mode == QLatin1String("lock"))
            ready = instance.acquire();
        else
            ready = instance.acquire() && instance.listen();
        if (!ready) {
            say("refused");
            return 1;
        }
        say("ready");
        return app.exec();
    }
    if (args.size() >= 4 && mode == QLatin1String("send")) {
        const bool received =
            SingleInstance::sendToRunning(QStringLiteral("Tackly"), args.at(2), args.at(3));
        return received ? 0 : 1;
    }
    std::fputs("usage: singleinstance_probe hold|alone|lock <folder> | start <folder> <argument> "
               "<lock retry ms> | send <folder> <argument>\n",
               stderr);
    return 2;
}
