/*
 * Tests Shell through FakeShell, which records each URL in opened instead of opening it. Existing
 * local files are handed on as file URLs, while missing, empty or refused paths fail with an
 * error. Only the http, https and mailto addresses in the table are passed on, and each file path
 * tried gets an icon.
 */
#include "FakeShell.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What is handed to the desktop: only existing local files as file URLs, only web and mail
// addresses.
class TestShell : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void openFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "notes.txt";
        // Characters that a command line would treat specially must come back unchanged from the
        // file URL.
        QTest::newRow("spaces and quotes") << "my 'odd' \"file\" $HOME;rm.txt";
        QTest::newRow("no extension") << "README";
    }
    void openFile()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FakeShell shell;
        QString error;
        QVERIFY2(shell.openFile(path, &error), qPrintable(error));
        // Exactly one URL was handed on, and it turns back into the same path.
        QCOMPARE(shell.opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
        QCOMPARE(shell.opened.at(0).toLocalFile(), path);
    }

    void missingOrRefusedFiles()
    {
        FakeShell shell;
        QString error;
        // The error message names the missing file.
        QVERIFY(!shell.openFile(m_dir.filePath(QStringLiteral("gone.txt")), &error));
        QVERIFY(error.contains(QStringLiteral("gone.txt")));
        QVERIFY(!shell.openFile(QString(), &error));
        // Neither failed attempt handed anything on.
        QVERIFY(shell.opened.isEmpty());
        shell.refuse = true;
        // With refuse set, opening even an existing path fails, and the failure must still come
        // with a message.
        QVERIFY(!shell.openFile(m_dir.path(), &error));
        QVERIFY(!error.isEmpty());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web") << "https://example.org/tackly" << true;
        QTest::newRow("plain web") << "http://example.org" << true;
        QTest::newRow("mail") << "mailto:someone@example.org" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "example.org" << false;
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        FakeShell shell;
        QString error;
        QCOMPARE(shell.openAddress(QUrl(address), &error), opened);
        QCOMPARE(shell.opened.size(), opened ? 1 : 0);
        // An error is set exactly when the address is not opened.
        QCOMPARE(error.isEmpty(), opened);
    }

    // Every file gets an icon, also of a type the icon theme does not know.
    void fileIcons()
    {
        QVERIFY(!Shell::fileIcon(QStringLiteral("/x/report.pdf")).isNull());
        QVERIFY(!Shell::fileIcon(QStringLiteral("/x/thing.zzqqxx")).isNull());
    }
};

// Unlike the other platform tests, this one runs with a GUI application object.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
