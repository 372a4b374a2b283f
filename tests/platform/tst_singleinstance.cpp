#include "FilePermissions.h"
#include "OtherUser.h"
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Name = QStringLiteral("Tackly");

struct StopProcess
{
    void operator()(QProcess *process) const
    {
        process->kill();
        process->waitForFinished(10000);
        delete process;
    }
};
using Holder = std::unique_ptr<QProcess, StopProcess>;

QByteArray readLine(QProcess &process)
{
    QDeadlineTimer deadline(10000);
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(int(deadline.remainingTime()));
    return process.readLine().trimmed();
}

// A running instance in another process, as a user's earlier start would be: "hold" (the lock
// and the socket), "alone" (the socket alone) or "lock" (the lock alone, never answering); as
// the other user when asked, with further arguments for the probe.
Holder startHolder(const QString &folder, const QString &mode = QStringLiteral("hold"),
                   bool otherUser = false, const QStringList &more = {})
{
    Holder holder(new QProcess);
    if (otherUser) {
        OtherUser::openFolder(folder);
        OtherUser::startAs(*holder);
    }
    holder->start(QStringLiteral(SINGLEINSTANCE_PROBE), QStringList{mode, folder} + more);
    if (readLine(*holder) != "ready")
        return nullptr;
    return holder;
}

bool handed(const QString &folder, const QString &argument, int timeoutMs = 3000)
{
    return SingleInstance::sendToRunning(Name, folder, argument, timeoutMs).reply ==
           SingleInstance::Reply::Received;
}

// A local socket of the test on the name of this user's instance on folder, as any process
// could open one.
void connectRaw(QLocalSocket &socket, const QString &folder)
{
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(SingleInstance::serverName(Name, folder));
}

// The process named in the lock file of folder, 0 when there is none.
qint64 lockOwner(const QString &folder)
{
    QLockFile lock(SingleInstance::lockFilePath(Name, folder));
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

// A process id that no process has any more.
qint64 deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

int runSender(const QString &folder, const QString &argument)
{
    QProcess sender;
    // The test's own instance answers from this event loop, so the wait must turn it.
    QSignalSpy finished(&sender, &QProcess::finished);
    sender.start(QStringLiteral(SINGLEINSTANCE_PROBE), {QStringLiteral("send"), folder, argument});
    if (!finished.wait(10000) || sender.exitStatus() != QProcess::NormalExit)
        return -1;
    return sender.exitCode();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The program folder of a user whose folder names need quoting anywhere.
        m_folder = m_tmp->filePath(QStringLiteral("Bob's notes"));
        QVERIFY(QDir().mkpath(m_folder));
    }

    void oneInstanceInOneProcess()
    {
        auto first = std::make_unique<SingleInstance>(Name, m_folder);
        SingleInstance second(Name, m_folder);
        SingleInstance elsewhere(Name, m_tmp->path());
        QVERIFY(first->acquire());
        QVERIFY(first->isPrimary());
        QVERIFY(!second.acquire(100));
        QVERIFY(!second.isPrimary());
        QCOMPARE(second.lockError(), QLockFile::LockFailedError);
        QVERIFY(!second.listen());
        QVERIFY(elsewhere.acquire());

        first.reset();
        QVERIFY(!QFile::exists(second.lockFilePath()));
        QVERIFY(second.acquire());
    }

    void runningInstanceKeepsItsLock()
    {
        auto holder = startHolder(m_folder);
        QVERIFY(holder);
        SingleInstance later(Name, m_folder);
        QVERIFY(QFile::exists(later.lockFilePath()));
        QVERIFY(!later.acquire());

        // An instance runs for days: the age of its lock must not make it look abandoned.
        QFile lock(later.lockFilePath());
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                 QFileDevice::FileModificationTime));
        lock.close();
        QVERIFY(!later.acquire(200));
        QCOMPARE(later.lockError(), QLockFile::LockFailedError);

        QVERIFY(handed(m_folder, QStringLiteral("Shopping list")));
        QTRY_VERIFY(holder->canReadLine());
        QCOMPARE(holder->readLine().trimmed(),
                 "argument:" + QStringLiteral("Shopping list").toUtf8().toHex());
    }

    void argumentDelivered_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("word") << QStringLiteral("repair2");
        QTest::newRow("empty") << QString();
        QTest::newRow("space and apostrophe") << QStringLiteral("Bob's \"list\" $HOME");
        QTest::newRow("cyrillic") << QStringLiteral("Заметка");
        QTest::newRow("long") << QString(20000, QLatin1Char('x'));
        // Twice as many bytes as characters.
        QTest::newRow("over 64 KB") << QString(60000, QChar(0x416));
        // The longest one argument of a command line may be.
        QTest::newRow("longest") << QString(128 * 1024 - 1, QLatin1Char('x'));
    }
    void argumentDelivered()
    {
        QFETCH(QString, argument);
        SingleInstance running(Name, m_folder);
        QVERIFY(running.acquire());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::argumentReceived);

        QCOMPARE(runSender(m_folder, argument), 0);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), argument);
        QCOMPARE(received.at(0).at(0).toString().isEmpty(), argument.isEmpty());
    }

    // One name per user and folder, however the folder is written.
    void sameFolderWrittenDifferently()
    {
        const QString other = m_tmp->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        const QString name = SingleInstance::serverName(Name, m_folder);
        QCOMPARE(SingleInstance::serverName(Name, m_folder + QStringLiteral("/")), name);
        QCOMPARE(SingleInstance::serverName(Name, other + QStringLiteral("/../Bob's notes")), name);
        QVERIFY(SingleInstance::serverName(Name, other) != name);
        QCOMPARE(SingleInstance::serverName(Name, m_folder, ::geteuid()), name);
        QVERIFY(SingleInstance::serverName(Name, m_folder, ::geteuid() + 1) != name);
        QVERIFY(name.startsWith(QStringLiteral("Tackly-")));
        QCOMPARE(SingleInstance::lockFilePath(Name, m_folder + QStringLiteral("/")),
                 QDir(m_folder).canonicalPath() + QStringLiteral("/tackly.lock"));
    }

    void nobodyListening()
    {
        QDeadlineTimer bound(3000);
        QCOMPARE(SingleInstance::sendToRunning(Name, m_folder, QStringLiteral("x"), 1000).reply,
                 SingleInstance::Reply::Nobody);
        QVERIFY(!bound.hasExpired());
    }

    void killedInstanceIsReplaced()
    {
        auto holder = startHolder(m_folder);
        QVERIFY(holder);
        holder->kill();
        QVERIFY(holder->waitForFinished(10000));

        // What the killed instance left behind: its lock file (its socket's name went with it).
        SingleInstance next(Name, m_folder);
        QVERIFY(QFile::exists(next.lockFilePath()));
        QVERIFY(!handed(m_folder, QStringLiteral("x"), 1000));

        QVERIFY(next.acquire());
        QVERIFY(next.listen());
        QSignalSpy received(&next, &SingleInstance::argumentReceived);
        QCOMPARE(runSender(m_folder, QStringLiteral("after the crash")), 0);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("after the crash"));
    }

    void oversizedMessageRefused()
    {
        SingleInstance running(Name, m_folder);
        QVERIFY(running.acquire());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::argumentReceived);

        QVERIFY(!handed(m_folder, QString(SingleInstance::MaxArgumentBytes + 1, QLatin1Char('x')),
                        1000));
        QLocalSocket rogue;
        connectRaw(rogue, m_folder);
        QVERIFY(rogue.waitForConnected(3000));
        rogue.write(QByteArray("\xff\xff\xff\xf0", 4));
        QTRY_COMPARE(rogue.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);

        QCOMPARE(runSender(m_folder, QStringLiteral("still here")), 0);
        QCOMPARE(received.count(), 1);
    }

    // Sessions of one user find each other whatever their runtime folders (su, ssh, cron,
    // another login): the copy that runs has one, the later start another one or none.
    void runtimeFolderDoesNotMatter_data()
    {
        QTest::addColumn<QString>("later"); // the later start's: "other", "none", "open"
        QTest::newRow("another runtime folder") << "other";
        QTest::newRow("no runtime folder") << "none";
        QTest::newRow("runtime folder open to others") << "open";
    }
    void runtimeFolderDoesNotMatter()
    {
        QFETCH(QString, later);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const auto runtimeFolder = [this](const char *name, int mode) {
            const QString folder = m_tmp->filePath(QLatin1String(name));
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), mode_t(mode));
            return QFile::encodeName(folder);
        };
        // The copy that runs by the socket alone (a folder stands where the lock file belongs)
        // inherits the runtime folder of its session.
        QVERIFY(QDir().mkpath(SingleInstance::lockFilePath(Name, m_folder)));
        qputenv("XDG_RUNTIME_DIR", runtimeFolder("run-first", 0700));
        Holder first = startHolder(m_folder, QStringLiteral("alone"));
        if (later == QLatin1String("none"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR",
                    runtimeFolder("run-later", later == QLatin1String("open") ? 0777 : 0700));
        SingleInstance start(Name, m_folder);
        const SingleInstance::Outcome outcome = start.claim(QStringLiteral("later"), 300).outcome;
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY(first);
        QCOMPARE(outcome, SingleInstance::Outcome::Handed);
        QCOMPARE(readLine(*first), "argument:" + QStringLiteral("later").toUtf8().toHex());
    }

    // A connection that sends nothing is closed after a short while, and only a bounded number
    // are served at once; a later start still gets through afterwards.
    void idleConnectionsClosed()
    {
        SingleInstance running(Name, m_folder);
        QVERIFY(running.acquire());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::argumentReceived);

        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < SingleInstance::MaxConnections + 1; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            connectRaw(*idle.back(), m_folder);
            QVERIFY(idle.back()->waitForConnected(3000));
        }
        // One more than are served is closed at once, the others after the idle time.
        QLocalSocket *extra = idle.back().get();
        QTRY_COMPARE_WITH_TIMEOUT(extra->state(), QLocalSocket::UnconnectedState,
                                  SingleInstance::IdleTimeoutMs / 2);
        QCOMPARE(idle.front()->state(), QLocalSocket::ConnectedState);
        for (const auto &socket : idle)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState,
                                      SingleInstance::IdleTimeoutMs * 5);

        QCOMPARE(runSender(m_folder, QStringLiteral("still here")), 0);
        QCOMPARE(received.count(), 1);
    }

    // Whatever lies where the lock file belongs, a start runs, hands over to the copy that answers,
    // or learns why it cannot run; it never ends without a reason.
    void whateverLiesAtTheLock_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<SingleInstance::Outcome>("outcome");
        using O = SingleInstance::Outcome;
        QTest::newRow("nothing") << "nothing" << O::Primary;
        QTest::newRow("empty file") << "empty" << O::Primary;
        QTest::newRow("garbled file") << "garbled" << O::Primary;
        QTest::newRow("lock of a dead process") << "dead" << O::Primary;
        QTest::newRow("lock written on another computer") << "elsewhere" << O::Primary;
        QTest::newRow("folder") << "folder" << O::Alone;
        QTest::newRow("unreadable file") << "unreadable" << O::Alone;
        QTest::newRow("running copy") << "hold" << O::Handed;
        QTest::newRow("copy by the socket alone") << "alone" << O::Handed;
        QTest::newRow("copy that does not answer") << "lock" << O::NoAnswer;
        QTest::newRow("copy that listens but hangs") << "hung" << O::NoAnswer;
        QTest::newRow("another user's copy") << "other user" << O::OtherUser;
    }
    void whateverLiesAtTheLock()
    {
        QFETCH(QString, found);
        QFETCH(SingleInstance::Outcome, outcome);
        const QString lockPath = SingleInstance::lockFilePath(Name, m_folder);
        const auto write = [&](const QByteArray &content) {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        Holder holder;
        if (found == QLatin1String("empty")) {
            write(QByteArray());
        } else if (found == QLatin1String("garbled")) {
            write(QByteArray("\x89PNG\r\n\x1a\n\x00not a lock\xff"));
        } else if (found == QLatin1String("dead")) {
            write(QByteArray::number(deadProcess()) + "\nTackly\n" +
                  QSysInfo::machineHostName().toUtf8() + '\n');
        } else if (found == QLatin1String("elsewhere") || found == QLatin1String("unreadable")) {
            // A shared home folder: the lock of a copy that ended on another computer.
            write("4242\nTackly\nelsewhere.example.org\n0123456789abcdef\nfedcba9876543210\n");
            if (found == QLatin1String("unreadable"))
                QVERIFY(QFile::setPermissions(lockPath, QFile::Permissions()));
        } else if (found == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/keep")));
        } else if (found == QLatin1String("hung")) {
            holder = startHolder(m_folder);
            QVERIFY(holder);
            ::kill(pid_t(holder->processId()), SIGSTOP);
        } else if (found == QLatin1String("other user")) {
            if (!OtherUser::available())
                QSKIP("only the superuser can start a process as another user");
            holder = startHolder(m_folder, QStringLiteral("hold"), true);
            QVERIFY(holder);
        } else if (found != QLatin1String("nothing")) {
            holder = startHolder(m_folder, found);
            QVERIFY(holder);
        }

        SingleInstance start(Name, m_folder);
        SingleInstance::Claim claim;
        {
            const ObeyFilePermissions obey;
            claim = start.claim(QStringLiteral("Bob's list"), 300);
        }
        QCOMPARE(claim.outcome, outcome);
        QCOMPARE(start.isPrimary(), outcome == SingleInstance::Outcome::Primary);
        switch (outcome) {
        case SingleInstance::Outcome::Primary:
            QCOMPARE(lockOwner(m_folder), QCoreApplication::applicationPid());
            QVERIFY(claim.why.isEmpty());
            QVERIFY(!start.anotherListens());
            QVERIFY(SingleInstance::isListening(Name, m_folder));
            break;
        case SingleInstance::Outcome::Alone:
            QVERIFY(start.lockRetryTimer()->isActive());
            QVERIFY(SingleInstance::isListening(Name, m_folder));
            QVERIFY(QFileInfo::exists(lockPath));
            break;
        case SingleInstance::Outcome::Handed:
            // Asked first even when the lock was free: the lock is left as it was found.
            QCOMPARE(readLine(*holder),
                     "argument:" + QStringLiteral("Bob's list").toUtf8().toHex());
            QCOMPARE(QFileInfo::exists(lockPath), found == QLatin1String("hold"));
            break;
        case SingleInstance::Outcome::NoAnswer:
            QCOMPARE(claim.pid, holder->processId());
            QCOMPARE(SingleInstance::isListening(Name, m_folder), found == QLatin1String("hung"));
            ::kill(pid_t(holder->processId()), SIGCONT);
            break;
        case SingleInstance::Outcome::OtherUser:
            // Its lock file names it; it hears nothing of this start.
            QCOMPARE(claim.pid, holder->processId());
            QCOMPARE(claim.host, QSysInfo::machineHostName());
            QCOMPARE(claim.user, OtherUser::name());
            QVERIFY(!holder->waitForReadyRead(300));
            break;
        case SingleInstance::Outcome::Unguarded:
        case SingleInstance::Outcome::Stopped:
            QFAIL("never expected here");
        }
    }

    // A copy that runs by the socket alone (a folder stood where the lock file belongs) takes
    // the lock as soon as it can be made; a later start that gets the lock first still finds
    // the copy through the socket. Either way the later start hands over and one copy runs.
    void copyByTheSocketAloneTakesTheLock_data()
    {
        QTest::addColumn<int>("lockRetryMs");
        QTest::newRow("lock taken before the later start") << 50;
        QTest::newRow("later start first") << 3600 * 1000;
    }
    void copyByTheSocketAloneTakesTheLock()
    {
        QFETCH(int, lockRetryMs);
        const QString lockPath = SingleInstance::lockFilePath(Name, m_folder);
        QVERIFY(QDir().mkpath(lockPath));
        Holder first(new QProcess);
        first->start(QStringLiteral(SINGLEINSTANCE_PROBE),
                     {QStringLiteral("start"), m_folder, QString(), QString::number(lockRetryMs)});
        QCOMPARE(readLine(*first), QByteArray("alone"));
        QVERIFY(QFileInfo(lockPath).isDir());

        QVERIFY(QDir().rmdir(lockPath));
        if (lockRetryMs < 1000)
            QTRY_COMPARE_WITH_TIMEOUT(lockOwner(m_folder), first->processId(), 10000);

        SingleInstance later(Name, m_folder);
        QCOMPARE(later.claim(QStringLiteral("from the later start"), 300).outcome,
                 SingleInstance::Outcome::Handed);
        QCOMPARE(readLine(*first),
                 "argument:" + QStringLiteral("from the later start").toUtf8().toHex());
        QVERIFY(!later.isPrimary());
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockOwner(m_folder), lockRetryMs < 1000 ? first->processId() : 0);
    }

    // Anybody on the computer can connect to the socket's name, or take it first: a process of
    // another user is neither heard nor handed anything.
    void strangersAreIgnored_data()
    {
        QTest::addColumn<bool>("strangerListens"); // else the stranger sends to this user's copy
        QTest::newRow("a stranger sends") << false;
        QTest::newRow("a stranger took the name") << true;
    }
    void strangersAreIgnored()
    {
        QFETCH(bool, strangerListens);
        if (!OtherUser::available())
            QSKIP("only the superuser can start a process as another user");
        const QString uid = QString::number(::geteuid());
        if (strangerListens) {
            Holder stranger = startHolder(m_folder, QStringLiteral("squat"), true, {uid});
            QVERIFY(stranger);
            SingleInstance start(Name, m_folder);
            const SingleInstance::Claim claim = start.claim(QStringLiteral("private"), 300);
            // The start runs on its lock; later starts cannot reach it, and it says why.
            QCOMPARE(claim.outcome, SingleInstance::Outcome::Primary);
            QVERIFY2(claim.why.contains(QStringLiteral("process %1 of the user %2")
                                            .arg(stranger->processId())
                                            .arg(OtherUser::name())),
                     qPrintable(claim.why));
            QVERIFY(!stranger->waitForReadyRead(300));
            return;
        }
        SingleInstance running(Name, m_folder);
        QVERIFY(running.acquire());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::argumentReceived);
        QProcess stranger;
        OtherUser::startAs(stranger);
        QSignalSpy finished(&stranger, &QProcess::finished);
        stranger.start(QStringLiteral(SINGLEINSTANCE_PROBE),
                       {QStringLiteral("intrude"), m_folder, uid, QStringLiteral("repair")});
        QVERIFY(finished.wait(10000));
        QCOMPARE(stranger.exitCode(), 1);
        QCOMPARE(received.count(), 0);
        QCOMPARE(runSender(m_folder, QStringLiteral("still here")), 0);
        QCOMPARE(received.count(), 1);
    }

    // A copy that runs by the socket alone gives way once a copy that does not hand over to it
    // has taken the lock file: another user's at once; one of this user (that cannot reach it)
    // when it still holds the lock at the next try, as a copy that hands over would not.
    void aloneCopyGivesWay_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user's copy") << true;
        QTest::newRow("copy of this user") << false;
    }
    void aloneCopyGivesWay()
    {
        QFETCH(bool, otherUser);
        if (otherUser && !OtherUser::available())
            QSKIP("only the superuser can start a process as another user");
        // The folder is not there yet: no lock file can be made in it.
        const QString folder = m_tmp->filePath(QStringLiteral("later"));
        Holder alone(new QProcess);
        alone->start(QStringLiteral(SINGLEINSTANCE_PROBE),
                     {QStringLiteral("start"), folder, QString(), QStringLiteral("50")});
        QCOMPARE(readLine(*alone), QByteArray("alone"));

        // The folder comes with the lock file of the holder in it, in one step.
        const QString staging = m_tmp->filePath(QStringLiteral("staging"));
        QVERIFY(QDir().mkpath(staging));
        Holder holder = startHolder(staging, QStringLiteral("lock"), otherUser);
        QVERIFY(holder);
        QVERIFY(::rename(QFile::encodeName(staging).constData(),
                         QFile::encodeName(folder).constData()) == 0);
        QCOMPARE(readLine(*alone), "taken:" + QByteArray::number(holder->processId()) + ':' +
                                       (otherUser ? OtherUser::name().toUtf8() : QByteArray()));
        // It no longer answers later starts.
        QVERIFY(!SingleInstance::isListening(Name, folder));
    }

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
