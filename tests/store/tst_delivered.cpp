#include "Settings.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestDelivered : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    static QByteArray hash(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // What the build does to lay out the program folder's database.
    static int layOut(const QString &folder)
    {
        return QProcess::execute(
            QStringLiteral(CMAKE_COMMAND),
            {QStringLiteral("-DFROM=" TACKLY_DELIVERED_DB),
             QStringLiteral("-DTO=") + QDir(folder).filePath(QStringLiteral("tackly.mdb")),
             QStringLiteral("-P"),
             TestDb::sourceDir() + QStringLiteral("/data/CopyIfAbsent.cmake")});
    }

private slots:
    void initTestCase()
    {
        // The database as the build makes it (never the program folder's: once the program has
        // run, that one holds a person's notes), copied so the test changes nothing.
        const QString built = QStringLiteral(TACKLY_DELIVERED_DB);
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

    // The settings, and the row that says the first start is still to come.
    void exactlyTheSettingsRows()
    {
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), Settings::KeyCount + 1);
        QCOMPARE(pDB->Int(QStringLiteral("select count(distinct lower(cName)) from params")),
                 Settings::KeyCount + 1);
        QCOMPARE(pDB->Str(QStringLiteral("select cValue from params where cName='firstStart'")),
                 QStringLiteral("-1"));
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

    // The program folder gets the delivered database only where it has none: a rebuild never
    // overwrites a person's notes, and a removed file comes back as delivered.
    void programFolderGetsItOnlyWhenAbsent()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tackly.mdb"));
        QCOMPARE(layOut(folder.path()), 0);
        QCOMPARE(hash(path), hash(QStringLiteral(TACKLY_DELIVERED_DB)));

        {
            TpDB mine;
            mine.engine = QStringLiteral("msaccess");
            mine.base = path;
            mine.tryToConnect(true);
            QVERIFY(mine.CMD(QStringLiteral("insert into objects (cnm_object) values ('mine')")));
        }
        const QByteArray before = hash(path);
        QCOMPARE(layOut(folder.path()), 0);
        QCOMPARE(hash(path), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"tackly.mdb"});
    }
};

QTEST_GUILESS_MAIN(TestDelivered)
#include "tst_delivered.moc"
