#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running instance per program folder. A start takes a lock file in the folder and listens on
// a local socket; a later start finds a copy that answers on the socket, hands it its first
// argument and ends. When the lock file cannot be made (a full disk, a read-only folder, a folder
// in its place), the socket alone decides, and the copy takes the lock file as soon as it can be
// made. A lock file that no process holds (left by a dead process, empty, garbled, written on
// another computer) is taken over.
//
// The socket's name lies in the abstract namespace and is made of the user's id and the folder,
// so that every session of the user finds it, whatever its runtime folder (su, ssh, cron, another
// login). Anybody on the computer can connect to such a name or take it first: each side asks the
// system who the other one is (SO_PEERCRED) and has nothing to do with a process of another user.
// A connection that sends nothing is closed after IdleTimeoutMs, and at most MaxConnections are
// served at once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    SingleInstance(const QString &name, const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the instance lock, waiting up to waitMs for it (0 = try once). A lock file that no
    // process holds is taken over. True when this process now holds it.
    bool acquire(int waitMs = 0);
    bool isPrimary() const;
    // Why the last acquire() failed: LockFailedError when something lies at the lock file's place
    // that cannot be taken over (a lock a running process holds, a folder, an unreadable file),
    // PermissionError or UnknownError when the lock file could not be made at all.
    QLockFile::LockError lockError() const;
    // Whether a running process holds the lock file (this one included).
    bool lockHeld() const;
    // Stops listening and lets go of the lock: a later start no longer finds this instance.
    void release();

    // What a start found.
    enum class Outcome {
        Primary,   // holds the lock; listens for later starts unless why says otherwise
        Alone,     // runs by the socket alone until the lock file can be made
        Handed,    // a running copy answered and took the argument
        NoAnswer,  // a running copy holds the lock (or listens) but does not answer
        OtherUser, // a copy of another user holds the lock
        Unguarded, // neither the lock file nor the socket can be had (why)
        Stopped,   // the caller asked to stop while this start waited for a holder
    };
    Q_ENUM(Outcome)
    struct Claim
    {
        Outcome outcome = Outcome::Unguarded;
        QString why;    // Primary: why later starts cannot reach it ("" when they can)
        qint64 pid = 0; // NoAnswer, OtherUser: the holder (0: unknown)
        QString host;   // NoAnswer, OtherUser: the computer it runs on, when the lock file says
        QString user;   // OtherUser: the name of the user it runs for
    };
    // The start rule: whatever lies at the lock file, this start runs, hands its argument to the
    // copy that answers on the socket, or learns why it cannot run. A start that gets the lock
    // still asks the socket first (a copy may run by the socket alone); a copy of another user
    // that holds the lock is told at once; a lock held, or a socket listened on, by a copy that
    // does not answer is waited for up to holderWaitMs in all (a copy may still be starting);
    // the wait serves the event loop, and ends early once stopped() says so (a termination
    // request).
    Claim claim(const QString &argument, int holderWaitMs = HolderWaitMs,
                const std::function<bool()> &stopped = {});
    // With the start before it and the message after it, a copy that does not answer is named
    // within ten seconds.
    static constexpr int HolderWaitMs = 8500;
    // Running by the socket alone, the lock is tried again every LockRetryMs.
    static constexpr int LockRetryMs = 2000;
    QTimer *lockRetryTimer() const { return m_lockRetry; }

    // After acquire(): listens for later starts unless an instance already listens (one that runs
    // by the socket alone). False when another instance listens or the socket cannot be made;
    // then *why says so.
    bool listen(QString *why = nullptr);
    // The same without the lock.
    bool listenAlone(QString *why = nullptr);

    // What became of an argument handed to the running instance.
    enum class Reply {
        Received, // it took the argument
        Nobody,   // nobody listens
        Silent,   // an instance of this user listens but did not answer in time
        Stranger, // a process of another user listens on the name: it was given nothing
    };
    struct Delivery
    {
        Reply reply = Reply::Nobody;
        qint64 pid = 0; // Silent, Stranger: the process that listens
        uint uid = 0;   // Stranger: its user
    };
    // A later start: hands its first argument (may be empty) to the running instance and waits at
    // most timeoutMs for its receipt.
    static Delivery sendToRunning(const QString &name, const QString &folder,
                                  const QString &argument, int timeoutMs = 3000);
    // Whether an instance of this user listens on the socket of folder (it is not asked anything).
    static bool isListening(const QString &name, const QString &folder);
    // Whether an instance other than this one listens on this folder's socket.
    bool anotherListens() const;

    QString lockFilePath() const;
    QString serverName() const;

    static QString lockFilePath(const QString &name, const QString &folder);
    // The socket's name in the abstract namespace, for the instance of user uid on folder.
    static QString serverName(const QString &name, const QString &folder, uint uid);
    static QString serverName(const QString &name, const QString &folder);

    // Longest argument accepted from a later start; anything longer is refused unread. Any one
    // argument of a command line fits: the system passes at most 128 KiB, and in UTF-8 each of
    // its bytes takes at most three (a byte that is no character of the locale becomes U+FFFD).
    static constexpr int MaxArgumentBytes = 3 * 128 * 1024;
    // A connection that has not delivered its argument after this long is closed.
    static constexpr int IdleTimeoutMs = 2000;
    // Connections served at once; further ones are closed at once.
    static constexpr int MaxConnections = 8;

signals:
    void argumentReceived(const QString &argument);
    // Running by the socket alone, this instance found the lock file taken by a process that does
    // not hand over to it: a copy of another user, or one that cannot reach this one. The file is
    // no longer this instance's to write; it has stopped listening. holder names that process as
    // claim() would.
    void lockTaken(const SingleInstance::Claim &holder);

private:
    bool takeOverAbandonedLock();
    // The running process that holds the lock file, with its user; outcome NoAnswer (this user)
    // or OtherUser, or Unguarded when no process holds it.
    Claim lockHolder() const;
    Claim runAlone();
    void retryLock();
    QLocalServer *server();
    void onNewConnection();
    void readArgument(QLocalSocket *socket);
    void drop(QLocalSocket *socket);

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QTimer *m_lockRetry = nullptr;
    qint64 m_holderSeen = -1; // running alone: the holder the last retry found, -1 none
    int m_connections = 0;
};
