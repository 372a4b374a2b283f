#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per program folder. The first start holds a lock file in the folder and
// listens on a local socket; a later start finds the lock taken, hands its first argument to the
// running instance over the socket and ends. When the lock file cannot be made at all (a full
// disk, a read-only folder), the socket alone decides (listenAlone).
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

    // Takes the instance lock, waiting up to waitMs for it (0 = try once). A lock left by a
    // process that no longer runs is taken over. True when this process now holds it.
    bool acquire(int waitMs = 0);
    bool isPrimary() const;
    // Why the last acquire() failed: LockFailedError when another running process holds the lock,
    // PermissionError or UnknownError when the lock file could not be made at all.
    QLockFile::LockError lockError() const;

    // After acquire(): listens for later starts, removing a socket left by a killed instance first.
    bool listen();
    // Without the lock: listens for later starts unless an instance already listens; a socket that
    // nobody answers on is taken over. False when another instance listens or the socket cannot be
    // made; then *why says so.
    bool listenAlone(QString *why = nullptr);
    // A later start: hands its first argument (may be empty) to the running instance and waits at
    // most timeoutMs for its receipt. False when no instance answered.
    static bool sendToRunning(const QString &name, const QString &folder, const QString &argument,
                              int timeoutMs = 3000);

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
    QLocalServer *server();
    void onNewConnection();
    void readArgument(QLocalSocket *socket);
    void drop(QLocalSocket *socket);

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    int m_connections = 0;
};
