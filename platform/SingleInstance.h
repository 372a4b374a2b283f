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
// The socket lives in a folder only this user can write: $XDG_RUNTIME_DIR, else a folder of its
// own in the temporary folder made with mode 0700; another user can neither take its name first
// nor answer in its place. A connection that sends nothing is closed after IdleTimeoutMs, and at
// most MaxConnections are served at once.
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

    // What a start found.
    enum class Outcome {
        Primary,   // holds the lock; listens for later starts unless why says otherwise
        Alone,     // runs by the socket alone until the lock file can be made
        Handed,    // a running copy answered and took the argument
        NoAnswer,  // a running copy holds the lock (or listens) but does not answer
        Unguarded, // neither the lock file nor the socket can be had (why)
        Stopped,   // the caller asked to stop while this start waited for a holder
    };
    Q_ENUM(Outcome)
    struct Claim
    {
        Outcome outcome = Outcome::Unguarded;
        QString why;    // Primary: why later starts cannot reach it ("" when they can)
        qint64 pid = 0; // NoAnswer: the holder as its lock file names it (0: unknown)
        QString host;   // NoAnswer: the computer named in the lock file
    };
    // The start rule: whatever lies at the lock file, this start runs, hands its argument to the
    // copy that answers on the socket, or learns why it cannot run. A start that gets the lock
    // still asks the socket first (a copy may run by the socket alone); a lock held by a process
    // that does not answer is waited for up to holderWaitMs (a copy may still be starting); the
    // wait serves the event loop, and ends early once stopped() says so (a termination request).
    Claim claim(const QString &argument, int holderWaitMs = HolderWaitMs,
                const std::function<bool()> &stopped = {});
    static constexpr int HolderWaitMs = 10000;
    // Running by the socket alone, the lock is tried again every LockRetryMs.
    static constexpr int LockRetryMs = 2000;
    QTimer *lockRetryTimer() const { return m_lockRetry; }

    // After acquire(): listens for later starts unless an instance already listens (one that runs
    // by the socket alone); a socket that nobody answers on is taken over. False when another
    // instance listens or the socket cannot be made; then *why says so.
    bool listen(QString *why = nullptr);
    // The same without the lock.
    bool listenAlone(QString *why = nullptr);
    // A later start: hands its first argument (may be empty) to the running instance and waits at
    // most timeoutMs for its receipt. False when no instance answered.
    static bool sendToRunning(const QString &name, const QString &folder, const QString &argument,
                              int timeoutMs = 3000);
    // Whether an instance listens on the socket of folder (it is not asked anything).
    static bool isListening(const QString &name, const QString &folder);
    // Whether an instance other than this one listens on this folder's socket.
    bool anotherListens() const;

    QString lockFilePath() const;
    QString serverName() const;

    static QString lockFilePath(const QString &name, const QString &folder);
    // The full path of the socket, or "" when no private folder can be had for it.
    static QString serverName(const QString &name, const QString &folder);
    // The folder of the sockets: $XDG_RUNTIME_DIR when it is private to this user, else
    // <temporary folder>/tackly-<user id>, made with mode 0700 when missing. "" (and *why) when
    // neither is private to this user.
    static QString socketFolder(QString *why = nullptr);

    // Longest argument accepted from a later start; anything longer is refused unread.
    static constexpr int MaxArgumentBytes = 64 * 1024;
    // A connection that has not delivered its argument after this long is closed.
    static constexpr int IdleTimeoutMs = 2000;
    // Connections served at once; further ones are closed at once.
    static constexpr int MaxConnections = 8;

signals:
    void argumentReceived(const QString &argument);

private:
    bool takeOverAbandonedLock();
    Claim runAlone(const QString &argument);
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
    int m_connections = 0;
};
