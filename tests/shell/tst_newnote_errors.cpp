#include "BoxAnswers.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfMesageDlg.h"
#include "TpDB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the tray menu's new-note item does when creating the note fails.
class TestNewNoteErrors : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    BoxAnswers m_boxes; // nobody answers: each box is closed

    // The text of the last box shown.
    QString shown() { return m_boxes.texts().value(m_boxes.texts().size() - 1); }

private slots:
    void initTestCase()
    {
        ShellFixture::startIn(m_dir.path(), m_config.path(),
                              QStringLiteral("2201=The database is damaged\n"
                                             "13018=the file cannot be changed\n"
                                             "14005=No new note in %1: %2. %3\n"
                                             "14021=Let it be changed."));
    }

    // A file that cannot be written: which file, why and what to do, in the interface
    // language, whichever way the new note was asked for.
    void readOnlyFileIsToldInTheLanguage_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("tray menu") << false;
        QTest::newRow("hot key") << true;
    }
    void readOnlyFileIsToldInTheLanguage()
    {
        QFETCH(bool, byKey);
        QVERIFY(pDB->CMD(QStringLiteral("pragma query_only=1")));
        if (byKey)
            static_cast<FakeHotKeys *>(Main->hotKeys())->press(HotKeys::ModCtrlAlt, HotKeys::KeyN);
        else
            Main->New1->trigger();
        QVERIFY(pDB->CMD(QStringLiteral("pragma query_only=0")));
        QCOMPARE(shown(), QStringLiteral("No new note in %1: the file cannot be changed. Let it be "
                                         "changed.")
                              .arg(QDir::toNativeSeparators(pDB->base)));
        QVERIFY(Main->notes->listSObjects().isEmpty());
    }

    // Any error but a damaged file is shown, and the program goes on.
    void otherErrorsAreShown()
    {
        pDB->CMD(QStringLiteral("create trigger refuse before update on objects "
                                "begin select raise(abort, 'no more notes'); end"));
        Main->New1->trigger();
        QVERIFY2(shown().contains(QStringLiteral("no more notes")), qPrintable(shown()));
        QVERIFY(Main->notes->listSObjects().isEmpty());
        pDB->CMD(QStringLiteral("drop trigger refuse"));
        QVERIFY(Main->isEnabled());
    }

    // A damaged file shows text 2201 with one button and ends the program for its repair run.
    void damagedDatabaseAsksForRepair()
    {
        const QString path = m_dir.filePath(QStringLiteral("tackly.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(24); // the change counter: the connection must read the pages again
        file.write("\x7f\x7f\x7f\x7f");
        file.seek(100);
        file.write(QByteArray(int(file.size() - 100), '\xee'));
        file.close();
        Main->New1->trigger();
        QCOMPARE(shown(), QStringLiteral("The database is damaged"));
        QVERIFY(fMesageDlg->findChild<QWidget *>(QStringLiteral("cxButton2"))->isHidden());
        QTRY_VERIFY(!objectsLoaded); // the main form closed: the program ends
    }
};

QTEST_MAIN(TestNewNoteErrors)
#include "tst_newnote_errors.moc"
