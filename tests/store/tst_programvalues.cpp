/*
 * Tests how the program finds its own folder: programFolderOf on plain strings, a copied probe
 * program started from another working folder, and initProgramValues filling exePath. The folder
 * is the path up to and including its last slash, e.g. /Tackly gives /.
 */
#include "ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestProgramValues : public QObject
{
    Q_OBJECT
private slots:
    void folderOfProgramFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        // clang-format off
        QTest::newRow("plain") << "/opt/Tools/Notes/Tackly" << "/opt/Tools/Notes/";
        QTest::newRow("root") << "/Tackly" << "/";
        QTest::newRow("space") << "/home/a b/it's here/Tackly" << "/home/a b/it's here/";
        // clang-format on
    }
    void folderOfProgramFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QCOMPARE(programFolderOf(file), folder);
    }

    // The folder is the program's own, whatever the current folder and however it was named.
    void startedFromAnotherFolder_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("relative path") << false;
        QTest::newRow("symbolic link") << true;
    }
    void startedFromAnotherFolder()
    {
        QFETCH(bool, throughLink);
        // The folder name holds blanks and the copy is started from otherDir, so a result taken
        // from the working folder or split at blanks would not match.
        QTemporaryDir programDir(QDir::tempPath() + QStringLiteral("/tackly prog XXXXXX"));
        QTemporaryDir otherDir;
        const QString program = programDir.filePath(QStringLiteral("probe"));
        QVERIFY(QFile::copy(QStringLiteral(EXEPATH_PROBE), program));
        // Owner execute permission lets QProcess start the copy.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString started = QDir(otherDir.path()).relativeFilePath(program);
        if (throughLink) {
            QVERIFY(QFile::link(program, otherDir.filePath(QStringLiteral("link"))));
            // Through the link, the printed folder must still be the one holding the real file,
            // not otherDir where the link lives.
            started = QStringLiteral("./link");
        }
        QProcess process;
        process.setWorkingDirectory(otherDir.path());
        process.start(started, {});
        QVERIFY(process.waitForFinished(10000));
        // canonicalPath resolves any links in the temporary path, so the expected text is a
        // resolved folder plus a trailing slash.
        const QString expected = QDir(programDir.path()).canonicalPath() + QLatin1Char('/');
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), expected);
    }

    void initialValues()
    {
        // Clearing first shows the trailing slash comes from initProgramValues, not from an
        // earlier value.
        exePath.clear();
        initProgramValues();
        QVERIFY(exePath.endsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestProgramValues)
#include "tst_programvalues.moc"
