#include "Failure.h"
#include "IniFile.h"
#include "Lang.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

// What the person reads when the notes' file fails: which file, what happened and what to do,
// all in the interface language; the engine's own words only where ours have none.
class TestFailure : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<IniFile> m_russian;

    QString russian(const QString &key) const { return m_russian->ReadString("TERMS", key, ""); }

    // The database file of a case, and what goes wrong with it.
    QString prepare(const QString &failure)
    {
        const QString folder = m_dir.filePath(failure);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/tackly.mdb");
        if (failure == QLatin1String("empty file")) {
            QFile(path).open(QIODevice::WriteOnly);
        } else if (failure == QLatin1String("no database")) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(8192, 'x'));
        } else if (failure != QLatin1String("missing file")) {
            TestDb::makeDatabase(folder, QString(), true);
        }
        // Where the engine keeps its journal while it writes stands a folder: "disk I/O error".
        if (failure == QLatin1String("disk error"))
            QDir().mkpath(path + QStringLiteral("-journal"));
        return path;
    }

    // Runs what fails, the way the program meets it, and returns the store's error.
    std::unique_ptr<EDatabaseError> provoke(const QString &failure, const QString &path)
    {
        std::unique_ptr<SQLite::Database> other;
        try {
            TestDb::connectGlobalDb(path);
            if (failure == QLatin1String("read-only")) {
                pDB->CMD(QStringLiteral("pragma query_only=1"));
            } else if (failure == QLatin1String("locked")) {
                other =
                    std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
                other->exec("begin exclusive");
                pDB->Connection->setBusyTimeout(0);
            } else if (failure == QLatin1String("refused")) {
                pDB->CMD(QStringLiteral("create trigger refuse before insert on objects begin "
                                        "select raise(abort, 'refused by a trigger'); end"));
            }
            pDB->QRY(QStringLiteral("select count(*) from objects"));
            if (!pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('x')")))
                pDB->raiseLastError();
        } catch (const EDatabaseError &e) {
            return std::make_unique<EDatabaseError>(e);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_russian = std::make_unique<IniFile>(TestDb::sourceDir() +
                                              QStringLiteral("/data/lang/Russian.lng"));
        iniLang = std::make_unique<IniFile>(TestDb::sourceDir() +
                                            QStringLiteral("/data/lang/Russian.lng"));
    }
    void cleanupTestCase()
    {
        iniLang.reset();
        delete pDB;
        pDB = nullptr;
    }

    void toldInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason"); // language keys
        QTest::addColumn<QString>("remedy");
        QTest::addColumn<bool>("engineWords"); // shown as a detail line
        QTest::newRow("empty file") << "empty file"
                                    << "14014"
                                    << "14027" << false;
        QTest::newRow("no database") << "no database"
                                     << "14013"
                                     << "14026" << false;
        QTest::newRow("missing file") << "missing file"
                                      << "14012"
                                      << "14025" << false;
        QTest::newRow("read-only") << "read-only"
                                   << "13018"
                                   << "14021" << false;
        QTest::newRow("locked") << "locked"
                                << "13019"
                                << "14022" << false;
        QTest::newRow("disk error") << "disk error"
                                    << "14011"
                                    << "14024" << false;
        QTest::newRow("refused") << "refused"
                                 << "14015"
                                 << "14028" << true;
    }
    void toldInTheInterfaceLanguage()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QFETCH(QString, remedy);
        QFETCH(bool, engineWords);
        const QString path = prepare(failure);
        const std::unique_ptr<EDatabaseError> error = provoke(failure, path);
        QVERIFY2(error, "nothing failed");
        const QString shown = Failure::message(path, *error);
        QVERIFY2(shown.startsWith(russian("14001").section(QLatin1Char('%'), 0, 0)),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(path)), qPrintable(shown));
        QVERIFY2(shown.contains(russian(reason)), qPrintable(shown));
        QVERIFY2(shown.contains(russian(remedy)), qPrintable(shown));
        QCOMPARE(shown.contains(error->message()), engineWords);
        QCOMPARE(shown.endsWith(QStringLiteral("\n\n") + error->message()), engineWords);
    }
};

QTEST_GUILESS_MAIN(TestFailure)
#include "tst_failure.moc"
