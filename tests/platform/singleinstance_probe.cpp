// A second process for the single-instance tests.
//   singleinstance_probe hold <folder>        takes the instance, listens, prints "ready" and
//                                             prints "argument:<hex of UTF-8>" for each later start
//   singleinstance_probe alone <folder>       as hold, by the socket alone (no lock file)
//   singleinstance_probe lock <folder>        takes the lock only and never answers, as a copy
//                                             that is still starting; prints "ready"
//   singleinstance_probe start <folder> <arg> <lock retry ms>
//                                             a start as the program makes it: prints what it found
//                                             ("primary", "alone", "handed", ...), then as hold
//                                             and "taken:<pid>:<user>" once it finds the lock
//                                             taken by a copy that does not hand over to it
//   singleinstance_probe send <folder> <arg>  hands <arg> to the running instance; exit code 0
//                                             when it was received, 1 otherwise
//   singleinstance_probe squat <folder> <uid> listens on the socket name of user <uid>'s
//                                             instance, answers nothing, prints "ready" and
//                                             "heard" once any byte arrives
//   singleinstance_probe intrude <folder> <uid> <arg>
//                                             sends <arg> as a later start would to the socket
//                                             name of user <uid>'s instance; exit code 0 when a
//                                             receipt came, 1 otherwise
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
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
    case SingleInstance::Outcome::OtherUser:
        return "otheruser";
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
        QObject::connect(
            &instance, &SingleInstance::lockTaken, [](const SingleInstance::Claim &holder) {
                say("taken:" + QByteArray::number(holder.pid) + ':' + holder.user.toUtf8());
            });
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
        const SingleInstance::Delivery delivery =
            SingleInstance::sendToRunning(QStringLiteral("Tackly"), args.at(2), args.at(3));
        return delivery.reply == SingleInstance::Reply::Received ? 0 : 1;
    }
    if (args.size() >= 4 && (mode == QLatin1String("squat") || mode == QLatin1String("intrude"))) {
        const QString name =
            SingleInstance::serverName(QStringLiteral("Tackly"), args.at(2), args.at(3).toUInt());
        if (mode == QLatin1String("intrude")) {
            QLocalSocket socket;
            socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            socket.connectToServer(name);
            if (!socket.waitForConnected(3000))
                return 1;
            const QByteArray argument = args.value(4).toUtf8();
            QDataStream(&socket) << quint32(argument.size());
            socket.write(argument);
            socket.waitForBytesWritten(3000);
            return socket.waitForReadyRead(3000) && socket.bytesAvailable() > 0 ? 0 : 1;
        }
        QLocalServer server;
        server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (!server.listen(name)) {
            say("refused");
            return 1;
        }
        QObject::connect(&server, &QLocalServer::newConnection, [&server] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, [] { say("heard"); });
            }
        });
        say("ready");
        return app.exec();
    }
    std::fputs("usage: singleinstance_probe hold|alone|lock <folder> | start <folder> <argument> "
               "<lock retry ms> | send <folder> <argument> | squat <folder> <uid> | intrude "
               "<folder> <uid> <argument>\n",
               stderr);
    return 2;
}
