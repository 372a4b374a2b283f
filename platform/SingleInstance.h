#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per program folder. The first start holds a lock file in the folder and
// listens on a local socket; a later start finds the lock taken, hands its first argument to the
// running instance over the socket and ends.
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
    // A later start: hands its first argument (may be empty) to the running instance and waits at
    // most timeoutMs for its receipt. False when no instance answered.
    static bool sendToRunning(const QString &name, const QString &folder, const QString &argument,
                              int timeoutMs = 3000);

    QString lockFilePath() const;
    QString serverName() const;

    static QString lockFilePath(const QString &name, const QString &folder);
    static QString serverName(const QString &name, const QString &folder);

    // Longest argument accepted from a later start; anything longer is refused unread.
    static constexpr int MaxArgumentBytes = 64 * 1024;

signals:
    void argumentReceived(const QString &argument);

private:
    void onNewConnection();
    void readArgument(QLocalSocket *socket);

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
