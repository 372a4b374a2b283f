#include "Repair.h"
#include "SingleInstance.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    void repair_data()
    {
        QTest::addColumn<QString>("folderName");
        // "healthy", "stale copy", "not a database" or "missing"
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("repaired");
        // clang-format off
        QTest::newRow("healthy") << "plain" << "healthy" << true;
        QTest::newRow("stale copy") << "plain" << "stale copy" << true;
        QTest::newRow("space and apostrophe") << "it's a folder" << "healthy" << true;
        QTest::newRow("not a database") << "plain" << "not a database" << false;
        QTest::newRow("missing") << "plain" << "missing" << false;
        // clang-format on
    }
    void repair()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fixture);
        QFETCH(bool, repaired);
        QTemporaryDir temp;
        const QString folder = temp.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QString database = QDir(folder).filePath(QStringLiteral("tackly.mdb"));
        const QString copy = QDir(folder).filePath(QStringLiteral("tackly_repaired.mdb"));

        if (fixture == QLatin1String("not a database")) {
            writeFile(database, QByteArray(8192, 'n'));
        } else if (fixture != QLatin1String("missing")) {
            // Rows 1 to 50, the last 45 deleted: compaction must keep the key sequence.
            QString sql;
            for (int i = 1; i <= 50; ++i)
                sql += QStringLiteral("insert into objects (cnm_object, data) "
                                      "values ('n%1', zeroblob(20000));")
                           .arg(i);
            sql += QStringLiteral("delete from objects where nid_object > 5;");
            TestDb::makeDatabase(folder, sql);
        }
        if (fixture == QLatin1String("stale copy"))
            writeFile(copy, "left over from an earlier run");
        const QByteArray before = fileHash(database);
        const qint64 sizeBefore = QFileInfo(database).size();

        QString error;
        QCOMPARE(repairDatabase(folder, &error), repaired);
        QVERIFY2(!QFile::exists(copy), "no copy is left behind");
        if (!repaired) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(fileHash(database), before); // the original is left untouched
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QFileInfo(database).size() < sizeBefore);
        TestDb::connectGlobalDb(database);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 5);
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('next')")));
        QCOMPARE(pDB->Int(QStringLiteral("select max(nid_object) from objects")), 51);
        delete pDB;
        pDB = nullptr;
    }

    // The database is never swapped under a running instance: without its lock, nothing happens.
    void liveInstanceIsNotRepairedUnder()
    {
        QTemporaryDir temp;
        const QString database = TestDb::makeDatabase(
            temp.path(), QStringLiteral("insert into objects (data) values (zeroblob(50000));"
                                        "delete from objects;"));
        const QByteArray before = fileHash(database);
        SingleInstance running(QStringLiteral("Tackly"), temp.path());
        QVERIFY(running.acquire(0));

        SingleInstance repairing(QStringLiteral("Tackly"), temp.path());
        runRepair(repairing, temp.path(), 0, 300);
        QVERIFY(!repairing.isPrimary());
        QCOMPARE(fileHash(database), before);
    }

    void repairHoldsTheLockAfterwards()
    {
        QTemporaryDir temp;
        TestDb::makeDatabase(temp.path());
        SingleInstance repairing(QStringLiteral("Tackly"), temp.path());
        runRepair(repairing, temp.path(), 0, 300);
        QVERIFY(repairing.isPrimary());
        SingleInstance later(QStringLiteral("Tackly"), temp.path());
        QVERIFY(!later.acquire(0));
    }
};

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"
