#include "BoxAnswers.h"
#include "ProgramValues.h"
#include "SingleInstance.h"
#include "Startup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// A start whose instance lock file cannot be made (a full disk, a read-only folder): the socket
// decides, so that two copies never run on one database.
class TestSecondStart : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder;
    BoxAnswers m_answers; // nobody answers: each box is closed

    // The text of every box shown.
    QStringList boxes() { return m_answers.texts(); }

    std::unique_ptr<SingleInstance> instanceWithoutLock()
    {
        auto instance = std::make_unique<SingleInstance>(QStringLiteral("Tackly"), m_folder);
        [&] {
            QVERIFY(!instance->acquire());
            // Not held by another process: the file cannot be made at all.
            QVERIFY(instance->lockError() != QLockFile::LockFailedError);
        }();
        return instance;
    }

    // A copy that holds the lock of the (writable) temporary folder and never answers, as one
    // that hangs while it starts.
    bool holdLockWithoutAnswering(QProcess &holder)
    {
        m_folder = m_tmp->path();
        exePath = m_folder + QLatin1Char('/');
        holder.start(QStringLiteral(SINGLEINSTANCE_PROBE), {QStringLiteral("lock"), m_folder});
        return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "ready";
    }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        // A folder where the lock file cannot be made: it is gone (as a full disk or a read-only
        // folder refuses it, also to the superuser).
        m_folder = m_tmp->filePath(QStringLiteral("gone"));
        exePath = m_folder + QLatin1Char('/');
    }

    // The first start runs and listens; a second one finds it through the socket, hands over its
    // argument and ends without a message, as every later start does.
    void secondStartEndsBesideTheFirst()
    {
        QProcess first;
        first.start(QStringLiteral(SINGLEINSTANCE_PROBE), {QStringLiteral("alone"), m_folder});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("ready"));

        auto second = instanceWithoutLock();
        QCOMPARE(claimInstance(*second, QStringLiteral("from the second")), Claim::Handed);
        QTRY_VERIFY(first.canReadLine());
        QCOMPARE(first.readLine().trimmed(),
                 "argument:" + QStringLiteral("from the second").toUtf8().toHex());
        QVERIFY(boxes().isEmpty());
        first.kill();
        first.waitForFinished(10000);

        // With the first gone, its socket answers nobody: a new start runs.
        auto third = instanceWithoutLock();
        QCOMPARE(claimInstance(*third, QString()), Claim::Runs);
        auto fourth = instanceWithoutLock();
        QString why;
        QVERIFY(!fourth->listenAlone(&why));
        QVERIFY2(why.contains(QStringLiteral("another instance")), qPrintable(why));
    }

    // A copy that holds the lock but does not answer (still starting, or hung): after a bounded
    // wait the person is told which process holds which lock file, and the start ends.
    void copyThatDoesNotAnswerIsNamed()
    {
        QProcess holder;
        QVERIFY(holdLockWithoutAnswering(holder));
        const qint64 pid = holder.processId();

        SingleInstance instance(QStringLiteral("Tackly"), m_folder);
        QCOMPARE(claimInstance(instance, QStringLiteral("x"), 300), Claim::Refused);
        holder.kill();
        holder.waitForFinished(10000);
        QCOMPARE(boxes().size(), 1);
        const QString box = boxes().first();
        QVERIFY2(box.contains(QStringLiteral("but it does not answer")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("(process %1)").arg(pid)), qPrintable(box));
        QVERIFY2(box.contains(m_folder + QStringLiteral("/tackly.lock")), qPrintable(box));
        QVERIFY(!instance.isPrimary());
    }

    // A termination request while the start waits for that copy ends the wait, without a box.
    void terminationEndsTheWaitForAHolder()
    {
        QProcess holder;
        QVERIFY(holdLockWithoutAnswering(holder));

        bool terminated = false;
        QTimer::singleShot(200, this, [&terminated] { terminated = true; });
        SingleInstance instance(QStringLiteral("Tackly"), m_folder);
        // Far longer than the test may take: only the request can end the wait.
        const Claim claim =
            claimInstance(instance, QStringLiteral("x"), 30000, [&] { return terminated; });
        holder.kill();
        holder.waitForFinished(10000);
        QCOMPARE(claim, Claim::Refused);
        QVERIFY(terminated);
        QVERIFY(boxes().isEmpty());
        QVERIFY(!instance.isPrimary());
    }

    // Neither the lock file nor the socket can be had: the person is told, and the start ends.
    void neitherCheckEndsWithAMessage()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        const QString shared = m_tmp->filePath(QStringLiteral("tmp"));
        const QString own = shared + QStringLiteral("/tackly-") + QString::number(::getuid());
        QVERIFY(QDir().mkpath(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared));
        auto instance = instanceWithoutLock();
        const Claim claim = claimInstance(*instance, QString());
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
        QCOMPARE(claim, Claim::Refused);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().contains(m_folder + QStringLiteral("/tackly.lock")),
                 qPrintable(boxes().first()));
        QVERIFY(boxes().first().contains(QStringLiteral("ends now")));
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
