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
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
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

// Who is at the other end of a connected local socket, as the system says: the process that
// connected, or the one that listens.
struct Peer
{
    bool known = false;
    qint64 pid = 0;
    uint uid = 0;
};

Peer peerOf(const QLocalSocket &socket)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return Peer();
    return {true, credentials.pid, credentials.uid};
}

bool isOwnUser(const Peer &peer)
{
    return peer.known && peer.uid == ::geteuid();
}

QString userName(uint uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

void connectTo(QLocalSocket &socket, const QString &name)
{
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
}

// Who listens on name, when anybody does.
Peer listenerOf(const QString &name)
{
    QLocalSocket probe;
    connectTo(probe, name);
    return probe.waitForConnected(1000) ? peerOf(probe) : Peer();
}

// Whether a running process holds the lock file at path: QLockFile keeps an exclusive flock on
// it for as long as it holds the lock, whatever the file says. What cannot be opened counts as not
// held (it cannot be taken over either). QLockFile makes the file anew for every holder, so its
// owner is the holder's user (*owner).
bool heldByProcess(const QString &path, uid_t *owner = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool held =
        ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK && ::fstat(fd, &info) == 0;
    ::close(fd);
    if (held && owner)
        *owner = info.st_uid;
    return held;
}

SingleInstance::Claim claimOf(SingleInstance::Outcome outcome)
{
    SingleInstance::Claim claim;
    claim.outcome = outcome;
    return claim;
}

// How long one question to the running copy may take within a wait that ends at deadline.
int askTimeoutMs(const QDeadlineTimer &deadline)
{
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(3000)));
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
    release();
}

void SingleInstance::release()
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

QString SingleInstance::serverName(const QString &name, const QString &folder, uint uid)
{
    // One name per user and program folder: a hash keeps it short enough for a socket address.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("%1-%2-%3")
        .arg(name)
        .arg(uid)
        .arg(QString::fromLatin1(hash.toHex().left(16)));
}

QString SingleInstance::serverName(const QString &name, const QString &folder)
{
    return serverName(name, folder, ::geteuid());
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

SingleInstance::Claim SingleInstance::lockHolder() const
{
    uid_t owner = 0;
    if (!heldByProcess(lockFilePath(), &owner))
        return claimOf(Outcome::Unguarded);
    Claim holder = claimOf(owner == ::geteuid() ? Outcome::NoAnswer : Outcome::OtherUser);
    QString application;
    if (!m_lock->getLockInfo(&holder.pid, &holder.host, &application))
        holder.pid = 0;
    if (holder.outcome == Outcome::OtherUser)
        holder.user = userName(owner);
    return holder;
}

SingleInstance::Claim SingleInstance::claim(const QString &argument, int holderWaitMs,
                                            const std::function<bool()> &stopped)
{
    const QDeadlineTimer deadline(qMax(0, holderWaitMs));
    bool waitTold = false;
    for (;;) {
        const bool locked = acquire(0);
        // A copy that runs by the socket alone holds no lock file: it is asked first. A copy
        // that hangs is asked no longer than the wait lasts.
        const Delivery delivery = sendToRunning(m_name, m_folder, argument, askTimeoutMs(deadline));
        if (delivery.reply == Reply::Received) {
            if (locked)
                m_lock->unlock();
            return claimOf(Outcome::Handed);
        }
        Claim holder = locked ? claimOf(Outcome::Unguarded) : lockHolder();
        if (locked && delivery.reply != Reply::Silent) {
            Claim claim = claimOf(Outcome::Primary);
            if (listen(&claim.why) || !isListening(m_name, m_folder))
                return claim;
        }
        if (locked) {
            // A copy of this user listens: it runs by the socket alone and is still starting or
            // hangs, or it began to listen after it was asked.
            m_lock->unlock();
        } else if (holder.outcome == Outcome::OtherUser) {
            return holder;
        } else if (holder.outcome == Outcome::Unguarded && delivery.reply != Reply::Silent) {
            // No lock file can be made, or what lies there cannot be taken over (a folder, an
            // unreadable file): the socket alone decides. A copy that began to listen after it
            // was asked is asked again.
            const Claim alone = runAlone();
            if (alone.outcome == Outcome::Alone || !isListening(m_name, m_folder))
                return alone;
        }
        // Named as the one that keeps this start waiting: the copy that listens without
        // answering, else the holder of the lock.
        if (delivery.reply == Reply::Silent) {
            holder = claimOf(Outcome::NoAnswer);
            holder.pid = delivery.pid;
        }
        holder.outcome = Outcome::NoAnswer;
        if (deadline.hasExpired())
            return holder;
        if (!waitTold) {
            waitTold = true;
            qCInfo(lcPlatform,
                   "another Tackly holds %s or listens without answering yet; waiting up to %d "
                   "ms for it.",
                   qPrintable(lockFilePath()), holderWaitMs);
        }
        waitServingEvents(int(qMin<qint64>(100, deadline.remainingTime())));
        if (stopped && stopped())
            return claimOf(Outcome::Stopped);
    }
}

SingleInstance::Claim SingleInstance::runAlone()
{
    Claim claim = claimOf(Outcome::Alone);
    if (listenAlone(&claim.why)) {
        m_holderSeen = -1;
        m_lockRetry->start();
        return claim;
    }
    claim.outcome = Outcome::Unguarded;
    return claim;
}

void SingleInstance::retryLock()
{
    if (acquire(0)) {
        qCInfo(lcPlatform, "took the lock file %s; this copy no longer runs by the socket alone.",
               qPrintable(lockFilePath()));
        return;
    }
    const Claim holder = lockHolder();
    if (holder.outcome == Outcome::Unguarded) {
        // The lock file still cannot be made.
        m_holderSeen = -1;
        return;
    }
    // A copy of this user that has just taken the lock finds this one through the socket, hands
    // over and lets go of it at once; one that still holds it at the next try cannot reach this
    // one (another network namespace, a copy that hangs). A copy of another user never hands
    // over.
    if (holder.outcome == Outcome::NoAnswer && holder.pid != m_holderSeen) {
        m_holderSeen = holder.pid;
        return;
    }
    m_lockRetry->stop();
    if (m_server)
        m_server->close();
    qCInfo(lcPlatform, "the lock file %s was taken by process %lld; this copy stops.",
           qPrintable(lockFilePath()), holder.pid);
    emit lockTaken(holder);
}

QLocalServer *SingleInstance::server()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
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
    const QString name = serverName();
    if (server()->listen(name))
        return true;
    QString reason = m_server->errorString();
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A name in the abstract namespace goes with the process that listens on it: somebody
        // runs there.
        const Peer peer = listenerOf(name);
        if (isOwnUser(peer))
            reason = QStringLiteral("another instance listens on @%1").arg(name);
        else if (peer.known)
            reason = QStringLiteral("process %1 of the user %2 listens on @%3")
                         .arg(peer.pid)
                         .arg(userName(peer.uid), name);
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
        // Anybody on the computer can connect to the name: only this user's starts are heard.
        if (m_connections > MaxConnections || !isOwnUser(peerOf(*socket))) {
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
    return isOwnUser(listenerOf(serverName(name, folder)));
}

bool SingleInstance::anotherListens() const
{
    return !(m_server && m_server->isListening()) && isListening(m_name, m_folder);
}

SingleInstance::Delivery SingleInstance::sendToRunning(const QString &name, const QString &folder,
                                                       const QString &argument, int timeoutMs)
{
    Delivery delivery;
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QLocalSocket socket;
    connectTo(socket, serverName(name, folder));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return delivery;
    const Peer peer = peerOf(socket);
    delivery.pid = peer.pid;
    delivery.uid = peer.uid;
    // Whoever took the name of this user's instance first is told nothing.
    if (!isOwnUser(peer)) {
        delivery.reply = Reply::Stranger;
        return delivery;
    }
    delivery.reply = Reply::Silent;
    socket.write(encodeMessage(argument));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return delivery;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return delivery;
    }
    char answer = 0;
    if (socket.getChar(&answer) && answer == Receipt)
        delivery.reply = Reply::Received;
    return delivery;
}
