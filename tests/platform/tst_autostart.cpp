/*
 * Tests the autostart entry writer against a private temporary configuration folder and home
 * folder for each test. init points XDG_CONFIG_HOME and HOME at them before any Autostart is made.
 * The tests then check the entry path, the exact lines written, the replacement of an existing
 * entry and the fallback to HOME/.config. They also check that a failed enable reports an error
 * and leaves neither an entry nor stray files. Entries are read back through entryLines, so
 * comparisons are line by line.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestAutostart : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. Assigning a new QTemporaryDir destroys the previous one,
    // which removes its folder, so no entry survives from one test into the next.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Only the home folder is created here; the config folder stays absent, so enable must
        // create the whole autostart path itself.
        m_configHome = m_tmp->filePath(QStringLiteral("config"));
        m_home = m_tmp->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
        qputenv("HOME", QFile::encodeName(m_home));
    }

    void enableWritesQuotedPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/tackly/Tackly"
                               << "\"/opt/tackly/Tackly\"";
        QTest::newRow("space") << "/home/bob/My Programs/Tackly"
                               << "\"/home/bob/My Programs/Tackly\"";
        QTest::newRow("apostrophe") << "/home/bob/Bob's/Tackly"
                                    << "\"/home/bob/Bob's/Tackly\"";
        // The expected strings are C++ literals: the Exec value here holds two backslashes before
        // the dollar, one that escapes it inside the quotes and one that escapes that backslash in
        // the key file.
        QTest::newRow("dollar") << "/opt/$HOME/Tackly"
                                << "\"/opt/\\\\$HOME/Tackly\"";
        QTest::newRow("quote and backtick") << "/opt/a\"b`c/Tackly"
                                            << "\"/opt/a\\\\\"b\\\\`c/Tackly\"";
        // A single backslash in the path becomes four in the Exec value: it is doubled by the
        // quoting, and each of those is doubled again for the key file.
        QTest::newRow("backslash") << "/opt/a\\b/Tackly"
                                   << "\"/opt/a\\\\\\\\b/Tackly\"";
        // A percent sign is doubled so that it is not read as a field code.
        QTest::newRow("percent") << "/opt/100%f/Tackly"
                                 << "\"/opt/100%%f/Tackly\"";
        // The line break is written as the two characters backslash and n, so the path cannot
        // start a second Exec line in the entry.
        QTest::newRow("line break") << "/opt/a\nExec=/bin/evil/Tackly"
                                    << "\"/opt/a\\nExec=/bin/evil/Tackly\"";
        QTest::newRow("cyrillic") << "/home/боб/Заметки/Tackly"
                                  << "\"/home/боб/Заметки/Tackly\"";
    }
    void enableWritesQuotedPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        Autostart autostart;
        QCOMPARE(autostart.entryPath(),
                 m_configHome + QStringLiteral("/autostart/Kestrun.desktop"));
        QVERIFY(!autostart.exists());

        QString error;
        // entryPath follows from the environment set in init; enable reports its failure through
        // error, which is printed when the check fails.
        QVERIFY2(autostart.enable(program, &error), qPrintable(error));
        QVERIFY(autostart.exists());
        QCOMPARE(Autostart::quoteExec(program), exec);
        // The whole file is compared line by line, so any extra, missing or reordered key fails
        // the test.
        QCOMPARE(entryLines(autostart),
                 QStringList({QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                              QStringLiteral("Name=Tackly"), QStringLiteral("Exec=") + exec,
                              QStringLiteral("X-GNOME-Autostart-enabled=true")}));

        QVERIFY2(autostart.disable(&error), qPrintable(error));
        QVERIFY(!autostart.exists());
        QVERIFY(!QFile::exists(autostart.entryPath()));
        // Disabling when no entry exists must still succeed.
        QVERIFY2(autostart.disable(&error), "no entry is not a failure");
    }

    void entryOfAnotherPathIsReplaced()
    {
        Autostart autostart;
        QVERIFY(QDir().mkpath(m_configHome + QStringLiteral("/autostart")));
        QFile old(autostart.entryPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        // An entry that already points at another program path must count as existing and be
        // overwritten, not kept.
        old.write("[Desktop Entry]\nType=Application\nExec=\"/old/place/Tackly\"\n");
        old.close();
        QVERIFY(autostart.exists());

        QString error;
        QVERIFY2(autostart.enable(QStringLiteral("/new place/Tackly"), &error), qPrintable(error));
        QVERIFY(entryLines(autostart).contains(QStringLiteral("Exec=\"/new place/Tackly\"")));
        QVERIFY(!entryLines(autostart).contains(QStringLiteral("Exec=\"/old/place/Tackly\"")));
    }

    void configHomeFallsBackToHome_data()
    {
        QTest::addColumn<QByteArray>("xdgConfigHome");
        // A null array means the variable is removed; an empty or relative value must be ignored
        // just like an unset one.
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("relative") << QByteArray("relative/config");
    }
    void configHomeFallsBackToHome()
    {
        QFETCH(QByteArray, xdgConfigHome);
        if (xdgConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdgConfigHome);

        Autostart autostart;
        const QString expected = m_home + QStringLiteral("/.config/autostart/Kestrun.desktop");
        QCOMPARE(autostart.entryPath(), expected);
        QString error;
        QVERIFY2(autostart.enable(QStringLiteral("/opt/Tackly"), &error), qPrintable(error));
        QVERIFY(QFile::exists(expected));
    }

    // The tests run as root, whom file permissions do not stop; so the failures are made of
    // clashes of file kinds, which stop every user: a regular file where the autostart folder
    // belongs, and a folder where the entry belongs.
    void failureIsReportedAndWritesNothing_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("blockerIsFolder");
        QTest::newRow("autostart is a file") << "autostart" << false;
        // mkpath makes a folder at the entry path, with a keep folder inside it so that it is not
        // empty.
        QTest::newRow("entry is a folder") << "autostart/Kestrun.desktop/keep" << true;
    }
    void failureIsReportedAndWritesNothing()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsFolder);
        const QString blockerPath = m_configHome + QLatin1Char('/') + blocker;
        // In the file case only the config folder is made, and the autostart path is then created
        // as an empty regular file.
        QVERIFY(QDir().mkpath(blockerIsFolder ? blockerPath : m_configHome));
        if (!blockerIsFolder) {
            QFile file(blockerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        Autostart autostart;
        QString error;
        QVERIFY(!autostart.enable(QStringLiteral("/opt/Tackly"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!autostart.exists());
        if (blockerIsFolder) {
            const QDir folder(m_configHome + QStringLiteral("/autostart"));
            // Hidden entries are listed too, so a leftover temporary file beside the blocking
            // folder would fail the comparison.
            QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("Kestrun.desktop")});
            error.clear();
            // disable must also fail while a folder stands at the entry path, and it must say why.
            QVERIFY(!autostart.disable(&error));
            QVERIFY(!error.isEmpty());
        }
    }

private:
    static QStringList entryLines(const Autostart &autostart)
    {
        QFile file(autostart.entryPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing file gives an empty list; SkipEmptyParts drops the empty part after the final
        // newline.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_configHome;
    QString m_home;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
