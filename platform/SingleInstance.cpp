#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// A folder that only this user can reach: a real folder (no link), owned by this user, with no
// rights for the group or others.
bool isPrivateFolder(const QString &path, QString *why)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        *why = QStringLiteral("%1 is open to other users").arg(path);
        return false;
    }
    return true;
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

QString SingleInstance::socketFolder(QString *why)
{
    QString reason;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, &reason))
        return QDir::cleanPath(runtime);
    const QString own =
        QDir(QDir::tempPath()).filePath(QStringLiteral("tackly-%1").arg(::getuid()));
    // mkdir(2) with the mode: the folder is never open to others, not even for a moment.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(own, &reason))
            return own;
    } else {
        reason = QStringLiteral("%1: %2").arg(own, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (why)
        *why = reason;
    return QString();
}

QString SingleInstance::serverName(const QString &name, const QString &folder)
{
    const QString sockets = socketFolder();
    if (sockets.isEmpty())
        return QString();
    // One name per program folder: a hash keeps it short enough for a socket path.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha1);
    return QDir(sockets).filePath(name + QLatin1Char('-') +
                                  QString::fromLatin1(hash.toHex().left(16)));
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

QLocalServer *SingleInstance::server()
{
    if (!m_server) {
        // No socket options: the folder is private already, and only a plain bind refuses a
        // name that another instance listens on (with options Qt replaces the socket file).
        m_server = new QLocalServer(this);
        m_server->setMaxPendingConnections(MaxConnections);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    return m_server;
}

bool SingleInstance::listen()
{
    if (!isPrimary())
        return false;
    if (m_server && m_server->isListening())
        return true;
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    // Holding the lock proves that a socket of the same name belongs to a dead instance.
    QLocalServer::removeServer(name);
    return server()->listen(name);
}

bool SingleInstance::listenAlone(QString *why)
{
    if (m_server && m_server->isListening())
        return true;
    QString reason;
    const QString name = serverName(m_name, m_folder);
    if (name.isEmpty()) {
        socketFolder(&reason);
    } else if (server()->listen(name)) {
        return true;
    } else if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket that nobody answers on was left by an instance that ended without a word.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            reason = QStringLiteral("another instance listens on %1").arg(name);
        } else {
            QLocalServer::removeServer(name);
            if (m_server->listen(name))
                return true;
            reason = m_server->errorString();
        }
    } else {
        reason = m_server->errorString();
    }
    if (why)
        *why = reason;
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        ++m_connections;
        if (m_connections > MaxConnections) {
            drop(socket);
            continue;
        }
        // A later start sends at once: one that keeps silent holds a connection for nothing.
        QTimer::singleShot(IdleTimeoutMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readArgument(socket); });
        readArgument(socket);
    }
}

void SingleInstance::drop(QLocalSocket *socket)
{
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readArgument(QLocalSocket *socket)
{
    quint32 size = 0;
    if (socket->bytesAvailable() < qint64(sizeof size))
        return;
    QDataStream in(socket->peek(sizeof size));
    in >> size;
    if (size > quint32(MaxArgumentBytes)) {
        drop(socket);
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof size + size))
        return;
    socket->skip(sizeof size);
    const QString argument = QString::fromUtf8(socket->read(size));
    // One argument per connection: whatever follows is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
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

    const QString server = serverName(name, folder);
    if (server.isEmpty())
        return false;
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(server);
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
