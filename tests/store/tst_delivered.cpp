#include "Settings.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestDelivered : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The database the build laid beside the program, copied so the test changes nothing.
        const QString built = TestDb::programDir() + QStringLiteral("/tackly.mdb");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        QVERIFY(QFile::copy(built, m_dir.filePath(QStringLiteral("tackly.mdb"))));
        TestDb::connectGlobalDb(m_dir.filePath(QStringLiteral("tackly.mdb")));
    }

    void everySettingHasItsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The program's own table of settings and defaults.
        for (const Settings::Entry &e : Settings::table())
            QTest::newRow(e.name) << QString::fromLatin1(e.name)
                                  << QString::fromLatin1(e.defaultValue);
    }
    void everySettingHasItsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(pDB->Str(QStringLiteral("select cValue from params where cName=?"), {key}), value);
        // Names compare without case, as the settings code expects.
        QCOMPARE(
            pDB->Str(QStringLiteral("select cValue from params where cName=?"), {key.toUpper()}),
            value);
    }

    void exactlyTheSettingsRows()
    {
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), Settings::KeyCount);
        QCOMPARE(pDB->Int(QStringLiteral("select count(distinct lower(cName)) from params")),
                 Settings::KeyCount);
    }

    void welcomeNoteIsComplete()
    {
        auto ds = pDB->QRY(QStringLiteral("select * from objects"));
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("nid_typeobj")).AsInteger(), 9999);
        QCOMPARE(ds->FieldByName(QStringLiteral("arch")).AsInteger(), 0);
        QCOMPARE(ds->FieldByName(QStringLiteral("st")).AsInteger(), -1);
        QCOMPARE(ds->FieldByName(QStringLiteral("ty")).AsInteger(), 1);
        for (const QString &column : ds->FieldNames())
            QVERIFY2(!ds->FieldByName(column).IsNull(), qPrintable(column + " is null"));
        const QString text = ds->FieldByName(QStringLiteral("tData")).AsString();
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
        QCOMPARE(ds->FieldByName(QStringLiteral("head")).AsString(),
                 text.section(QStringLiteral("\r\n"), 0, 0));
        QVERIFY(ds->FieldByName(QStringLiteral("data")).SaveToBytes().startsWith("{\\rtf1"));
    }

    void rebuildKeepsExistingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("tackly.mdb"));
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('mine')")));
        auto hash = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        };
        const QByteArray before = hash();
        const QString src = TestDb::sourceDir();
        QCOMPARE(QProcess::execute(
                     QStringLiteral(TACKLY_MKDB),
                     {"--if-absent", path, src + "/data/schema.sql", src + "/data/delivered.sql"}),
                 0);
        QCOMPARE(hash(), before);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where cnm_object='mine'")),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestDelivered)
#include "tst_delivered.moc"
