#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// The message is a 32-bit big-endian byte count followed by the argument in UTF-8; the running
// instance answers with one byte once it has taken the argument.
constexpr char Receipt = '\x01';

QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QByteArray encodeMessage(const QString &argument)
{
    const QByteArray utf8 = argument.toUtf8();
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint32(utf8.size());
    message.append(utf8);
    return message;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_folder(folder)
    , m_lock(std::make_unique<QLockFile>(lockFilePath(name, folder)))
{
    // The lock is held for the whole run of the program; only a dead owner makes it stale, never
    // its age.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    m_lock->unlock();
}

QString SingleInstance::lockFilePath(const QString &name, const QString &folder)
{
    return QDir(canonicalFolder(folder)).filePath(name.toLower() + QStringLiteral(".lock"));
}

QString SingleInstance::serverName(const QString &name, const QString &folder)
{
    // Socket names are short and shared by the whole machine: a hash keeps one name per folder.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha1);
    return name + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(16));
}

QString SingleInstance::lockFilePath() const
{
    return lockFilePath(m_name, m_folder);
}

QString SingleInstance::serverName() const
{
    return serverName(m_name, m_folder);
}

bool SingleInstance::acquire(int waitMs)
{
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(qMax(0, waitMs));
}

bool SingleInstance::isPrimary() const
{
    return m_lock->isLocked();
}

QLockFile::LockError SingleInstance::lockError() const
{
    return m_lock->error();
}

bool SingleInstance::listen()
{
    if (!isPrimary())
        return false;
    if (m_server && m_server->isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    // Holding the lock proves that a socket of the same name belongs to a dead instance.
    QLocalServer::removeServer(serverName());
    return m_server->listen(serverName());
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readArgument(socket); });
        readArgument(socket);
    }
}

void SingleInstance::readArgument(QLocalSocket *socket)
{
    quint32 size = 0;
    if (socket->bytesAvailable() < qint64(sizeof size))
        return;
    QDataStream in(socket->peek(sizeof size));
    in >> size;
    if (size > quint32(MaxArgumentBytes)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof size + size))
        return;
    socket->skip(sizeof size);
    const QString argument = QString::fromUtf8(socket->read(size));
    // One argument per connection: whatever follows is not read.
    socket->disconnect(this);
    socket->write(&Receipt, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit argumentReceived(argument);
}

bool SingleInstance::sendToRunning(const QString &name, const QString &folder,
                                   const QString &argument, int timeoutMs)
{
    const QByteArray message = encodeMessage(argument);
    if (message.size() - int(sizeof(quint32)) > MaxArgumentBytes)
        return false;

    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(serverName(name, folder));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Receipt;
}
