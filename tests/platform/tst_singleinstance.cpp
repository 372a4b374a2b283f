#include "FilePermissions.h"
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
// and the socket), "alone" (the socket alone) or "lock" (the lock alone, never answering).
Holder startHolder(const QString &folder, const QString &mode = QStringLiteral("hold"))
{
    Holder holder(new QProcess);
    holder->start(QStringLiteral(SINGLEINSTANCE_PROBE), {mode, folder});
    if (readLine(*holder) != "ready")
        return nullptr;
    return holder;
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

        QVERIFY(SingleInstance::sendToRunning(Name, m_folder, QStringLiteral("Shopping list")));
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

    void sameFolderWrittenDifferently()
    {
        const QString other = m_tmp->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        const QString name = SingleInstance::serverName(Name, m_folder);
        QCOMPARE(SingleInstance::serverName(Name, m_folder + QStringLiteral("/")), name);
        QCOMPARE(SingleInstance::serverName(Name, other + QStringLiteral("/../Bob's notes")), name);
        QVERIFY(SingleInstance::serverName(Name, other) != name);
        QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("Tackly-")));
        QCOMPARE(SingleInstance::lockFilePath(Name, m_folder + QStringLiteral("/")),
                 QDir(m_folder).canonicalPath() + QStringLiteral("/tackly.lock"));
    }

    void nobodyListening()
    {
        QDeadlineTimer bound(3000);
        QVERIFY(!SingleInstance::sendToRunning(Name, m_folder, QStringLiteral("x"), 1000));
        QVERIFY(!bound.hasExpired());
    }

    void killedInstanceIsReplaced()
    {
        auto holder = startHolder(m_folder);
        QVERIFY(holder);
        holder->kill();
        QVERIFY(holder->waitForFinished(10000));

        // What the killed instance left behind: its lock file and its socket.
        SingleInstance next(Name, m_folder);
        QVERIFY(QFile::exists(next.lockFilePath()));
        QVERIFY(QFile::exists(next.serverName()));
        QVERIFY(!SingleInstance::sendToRunning(Name, m_folder, QStringLiteral("x"), 1000));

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

        QVERIFY(!SingleInstance::sendToRunning(
            Name, m_folder, QString(SingleInstance::MaxArgumentBytes + 1, QLatin1Char('x')), 1000));
        QLocalSocket rogue;
        rogue.connectToServer(running.serverName());
        QVERIFY(rogue.waitForConnected(3000));
        rogue.write(QByteArray("\xff\xff\xff\xf0", 4));
        QTRY_COMPARE(rogue.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);

        QCOMPARE(runSender(m_folder, QStringLiteral("still here")), 0);
        QCOMPARE(received.count(), 1);
    }

    // The sockets live in $XDG_RUNTIME_DIR when it is private, else in a folder of their own made
    // with mode 0700; a folder open to others is never used.
    void socketFolder_data()
    {
        QTest::addColumn<QString>("runtime");   // "" unset, "private", "open"
        QTest::addColumn<QString>("ownBefore"); // the fallback folder before: "", "private", "open"
        QTest::addColumn<QString>("expected");  // "runtime", "own", ""
        QTest::newRow("runtime folder") << "private"
                                        << ""
                                        << "runtime";
        QTest::newRow("no runtime folder") << ""
                                           << ""
                                           << "own";
        QTest::newRow("own folder kept") << ""
                                         << "private"
                                         << "own";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << ""
                                                       << "own";
        QTest::newRow("own folder open to others") << ""
                                                   << "open"
                                                   << "";
    }
    void socketFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, ownBefore);
        QFETCH(QString, expected);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const QString runtimeDir = m_tmp->filePath(QStringLiteral("run"));
        const QString tmp = m_tmp->filePath(QStringLiteral("tmp"));
        const QString own = tmp + QStringLiteral("/tackly-") + QString::number(::getuid());
        QVERIFY(QDir().mkpath(runtimeDir) && QDir().mkpath(tmp));
        QFile::setPermissions(tmp, QFile::Permissions(0x7777));
        const auto mode = [](const QString &which) {
            return which == QLatin1String("open") ? 0777 : 0700;
        };
        QVERIFY(::chmod(QFile::encodeName(runtimeDir).constData(), mode(runtime)) == 0);
        if (!ownBefore.isEmpty()) {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(::chmod(QFile::encodeName(own).constData(), mode(ownBefore)) == 0);
        }
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        qputenv("TMPDIR", QFile::encodeName(tmp));

        QString why;
        const QString folder = SingleInstance::socketFolder(&why);
        const QString name = SingleInstance::serverName(Name, m_folder);
        SingleInstance running(Name, m_folder);
        const bool listening = running.acquire() && running.listen();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTmp);

        if (expected.isEmpty()) {
            QVERIFY(folder.isEmpty());
            QVERIFY2(why.contains(own), qPrintable(why));
            QVERIFY(name.isEmpty());
            QVERIFY(!listening);
            return;
        }
        QCOMPARE(folder, expected == QLatin1String("runtime") ? runtimeDir : own);
        QVERIFY(QFileInfo(folder).isDir());
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(QFileInfo(name).absolutePath(), folder);
        QVERIFY(listening);
        QVERIFY(QFileInfo::exists(name));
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
            idle.back()->connectToServer(running.serverName());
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
            QCOMPARE(claim.host, QSysInfo::machineHostName());
            QVERIFY(!SingleInstance::isListening(Name, m_folder));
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

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
