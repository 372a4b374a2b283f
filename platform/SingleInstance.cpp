#include "SingleInstance.h"

#include "PlatformLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits while the event loop runs, so that a termination request is served during the wait.
void waitServingEvents(int ms)
{
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

// Whether a running process holds the lock file at path: QLockFile keeps an exclusive flock on
// it for as long as it holds the lock, whatever the file says. What cannot be opened counts as not
// held (it cannot be taken over either).
bool heldByProcess(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

SingleInstance::Claim claimOf(SingleInstance::Outcome outcome)
{
    SingleInstance::Claim claim;
    claim.outcome = outcome;
    return claim;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_folder(folder)
    , m_lock(std::make_unique<QLockFile>(lockFilePath(name, folder)))
    , m_lockRetry(new QTimer(this))
{
    // The lock is held for the whole run of the program; only a dead owner makes it stale, never
    // its age.
    m_lock->setStaleLockTime(0);
    m_lockRetry->setObjectName(QStringLiteral("lockRetry"));
    m_lockRetry->setInterval(LockRetryMs);
    connect(m_lockRetry, &QTimer::timeout, this, &SingleInstance::retryLock);
}

SingleInstance::~SingleInstance()
{
    m_lockRetry->stop();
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
    const QDeadlineTimer deadline(qMax(0, waitMs));
    for (;;) {
        // QLockFile takes over the lock of a dead process by itself, but not a file it cannot
        // read as its own (empty, garbled) nor one written on another computer.
        if (m_lock->tryLock(0) || (m_lock->error() == QLockFile::LockFailedError &&
                                   takeOverAbandonedLock() && m_lock->tryLock(0))) {
            m_lockRetry->stop();
            return true;
        }
        if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(100, deadline.remainingTime())));
    }
}

bool SingleInstance::takeOverAbandonedLock()
{
    const QString path = lockFilePath();
    // One process at a time (QLockFile's own guard): else one could remove the lock that another
    // has just made in place of the abandoned one.
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0))
        return false;
    // Removed only when no process holds it.
    if (!m_lock->removeStaleLockFile())
        return false;
    qCInfo(lcPlatform, "took over the lock file %s, which no running process held.",
           qPrintable(path));
    return true;
}

bool SingleInstance::isPrimary() const
{
    return m_lock->isLocked();
}

QLockFile::LockError SingleInstance::lockError() const
{
    return m_lock->error();
}

bool SingleInstance::lockHeld() const
{
    return isPrimary() || heldByProcess(lockFilePath());
}

SingleInstance::Claim SingleInstance::claim(const QString &argument, int holderWaitMs,
                                            const std::function<bool()> &stopped)
{
    const QDeadlineTimer deadline(qMax(0, holderWaitMs));
    const auto noAnswer = [this] {
        Claim claim = claimOf(Outcome::NoAnswer);
        QString application;
        if (!m_lock->getLockInfo(&claim.pid, &claim.host, &application))
            claim.pid = 0;
        return claim;
    };
    for (;;) {
        if (acquire(0)) {
            // A copy that runs by the socket alone holds no lock file: it is asked first.
            if (sendToRunning(m_name, m_folder, argument)) {
                m_lock->unlock();
                return claimOf(Outcome::Handed);
            }
            Claim claim = claimOf(Outcome::Primary);
            if (listen(&claim.why) || !isListening(m_name, m_folder))
                return claim;
            // A copy began to listen after it was asked: it runs, this start hands over.
            m_lock->unlock();
        } else if (sendToRunning(m_name, m_folder, argument)) {
            return claimOf(Outcome::Handed);
        } else if (lockError() != QLockFile::LockFailedError || !lockHeld()) {
            // No lock file can be made, or what lies there cannot be taken over (a folder, an
            // unreadable file): the socket alone decides.
            return runAlone(argument);
        }
        // A copy that is still starting holds the lock before it listens.
        if (deadline.hasExpired())
            return noAnswer();
        waitServingEvents(100);
        if (stopped && stopped())
            return claimOf(Outcome::Stopped);
    }
}

SingleInstance::Claim SingleInstance::runAlone(const QString &argument)
{
    Claim claim = claimOf(Outcome::Alone);
    if (listenAlone(&claim.why)) {
        m_lockRetry->start();
        return claim;
    }
    // A copy began to listen after it was asked.
    if (sendToRunning(m_name, m_folder, argument))
        return claimOf(Outcome::Handed);
    claim.outcome = Outcome::Unguarded;
    return claim;
}

void SingleInstance::retryLock()
{
    if (acquire(0))
        qCInfo(lcPlatform, "took the lock file %s; this copy no longer runs by the socket alone.",
               qPrintable(lockFilePath()));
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

bool SingleInstance::listen(QString *why)
{
    if (!isPrimary()) {
        if (why)
            *why = QStringLiteral("the lock is not held");
        return false;
    }
    // Holding the lock proves nothing about the socket: a copy may run by the socket alone.
    return listenAlone(why);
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
        if (isListening(m_name, m_folder)) {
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

bool SingleInstance::isListening(const QString &name, const QString &folder)
{
    const QString server = serverName(name, folder);
    if (server.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(server);
    return probe.waitForConnected(1000);
}

bool SingleInstance::anotherListens() const
{
    return !(m_server && m_server->isListening()) && isListening(m_name, m_folder);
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
