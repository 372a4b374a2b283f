// A second process for the single-instance tests.
//   singleinstance_probe hold <folder>        takes the instance, listens, prints "ready" and
//                                             prints "argument:<hex of UTF-8>" for each later start
//   singleinstance_probe alone <folder>       as hold, by the socket alone (no lock file)
//   singleinstance_probe send <folder> <arg>  hands <arg> to the running instance; exit code 0
//                                             when it was received, 1 otherwise
#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool alone = args.value(1) == QLatin1String("alone");
    if (args.size() >= 3 && (args.at(1) == QLatin1String("hold") || alone)) {
        SingleInstance instance(QStringLiteral("Tackly"), args.at(2));
        if (alone ? !instance.listenAlone() : !instance.acquire() || !instance.listen()) {
            std::puts("refused");
            return 1;
        }
        QObject::connect(&instance, &SingleInstance::argumentReceived, [](const QString &arg) {
            std::printf("argument:%s\n", arg.toUtf8().toHex().constData());
            std::fflush(stdout);
        });
        std::puts("ready");
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() >= 4 && args.at(1) == QLatin1String("send")) {
        const bool received =
            SingleInstance::sendToRunning(QStringLiteral("Tackly"), args.at(2), args.at(3));
        return received ? 0 : 1;
    }
    std::fputs("usage: singleinstance_probe hold|alone <folder> | send <folder> <argument>\n",
               stderr);
    return 2;
}
