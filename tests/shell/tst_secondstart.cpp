#include "BoxAnswers.h"
#include "OtherUser.h"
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
    // that hangs while it starts; or one of the other user, which cannot be reached.
    bool holdLockWithoutAnswering(QProcess &holder, bool otherUser = false)
    {
        m_folder = m_tmp->path();
        exePath = m_folder + QLatin1Char('/');
        if (otherUser) {
            OtherUser::openFolder(m_folder);
            OtherUser::startAs(holder);
        }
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
    // wait the person is told which process holds which lock file, and the start ends. A copy
    // of another user is told apart at once, with its own message.
    void copyThatCannotBeReachedIsNamed_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QString>("said");
        QTest::newRow("copy that does not answer") << false << "but it does not answer";
        QTest::newRow("another user's copy") << true << "The Tackly of the user %1 runs on";
    }
    void copyThatCannotBeReachedIsNamed()
    {
        QFETCH(bool, otherUser);
        QFETCH(QString, said);
        if (otherUser && !OtherUser::available())
            QSKIP("only the superuser can start a process as another user");
        QProcess holder;
        QVERIFY(holdLockWithoutAnswering(holder, otherUser));
        const qint64 pid = holder.processId();

        SingleInstance instance(QStringLiteral("Tackly"), m_folder);
        QCOMPARE(claimInstance(instance, QStringLiteral("x"), 300), Claim::Refused);
        holder.kill();
        holder.waitForFinished(10000);
        QCOMPARE(boxes().size(), 1);
        const QString box = boxes().first();
        QVERIFY2(box.contains(said.arg(OtherUser::name())), qPrintable(box));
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

    // Neither the lock file nor the socket can be had (a process of another user took its name
    // first): the person is told, and the start ends.
    void neitherCheckEndsWithAMessage()
    {
        if (!OtherUser::available())
            QSKIP("only the superuser can start a process as another user");
        QProcess stranger;
        OtherUser::startAs(stranger);
        stranger.start(QStringLiteral(SINGLEINSTANCE_PROBE),
                       {QStringLiteral("squat"), m_folder, QString::number(::geteuid())});
        QVERIFY(stranger.waitForReadyRead(10000));
        QCOMPARE(stranger.readLine().trimmed(), QByteArray("ready"));
        const qint64 pid = stranger.processId();
        auto instance = instanceWithoutLock();
        const Claim claim = claimInstance(*instance, QString());
        stranger.kill();
        stranger.waitForFinished(10000);
        QCOMPARE(claim, Claim::Refused);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().contains(m_folder + QStringLiteral("/tackly.lock")),
                 qPrintable(boxes().first()));
        QVERIFY(boxes().first().contains(QStringLiteral("ends now")));
        QVERIFY2(boxes().first().contains(
                     QStringLiteral("process %1 of the user %2").arg(pid).arg(OtherUser::name())),
                 qPrintable(boxes().first()));
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
