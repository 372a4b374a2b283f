#include "BoxAnswers.h"
#include "FakeShell.h"
#include "Forms.h"
#include "NoteList.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfHelp.h"
#include "TfMesageDlg.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// What the program gives its notes: questions on its message form, the help window, opening
// files and telling the user of failures.
class TestNoteHost : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    BoxAnswers m_boxes;

    struct Seen
    {
        QString text;
        QString caption;
        int width = 0;
        QRect buttons;
        QString first;
        QString second;
    };

    static NoteList &notes() { return *Main->notes; }

    // Answers the next box once it is open: the message form with its first or second button, a
    // message box with its button; notes what the message form showed.
    void answerNext(bool first, Seen *seen)
    {
        m_boxes.next([first, seen](QDialog &box) {
            if (auto *message = qobject_cast<QMessageBox *>(&box)) {
                seen->text = message->text();
                BoxAnswers::pressButton(box, 0);
                return;
            }
            QCOMPARE(&box, static_cast<QDialog *>(fMesageDlg));
            seen->text = fMesageDlg->findChild<QLabel *>(QStringLiteral("Label1"))->text();
            seen->caption = fMesageDlg->windowTitle();
            seen->width = fMesageDlg->width();
            seen->buttons =
                fMesageDlg->findChild<QWidget *>(QStringLiteral("pnButtons"))->geometry();
            auto *one = fMesageDlg->findChild<QPushButton *>(QStringLiteral("cxButton1"));
            auto *two = fMesageDlg->findChild<QPushButton *>(QStringLiteral("cxButton2"));
            seen->first = one->text();
            seen->second = two->text();
            (first ? one : two)->click();
        });
    }

private slots:
    void initTestCase()
    {
        ShellFixture::startIn(m_dir.path(), m_config.path(),
                              QStringLiteral("3001=Really delete?\n3003=Sure\n3004=Keep it"));
    }

    void init()
    {
        ShellFixture::resetNotes();
        TfSObject::slideDuration = 0;
    }

    // The delete button's question, on the form prepared for notes: 150 pixels wide, or wider
    // when the caption needs it beside the frame's buttons, the button panel centred, the
    // buttons captioned from the language file.
    void deleteQuestion_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first button") << true;
        QTest::newRow("second button") << false;
    }
    void deleteQuestion()
    {
        QFETCH(bool, first);
        Main->settings.set(SettingKey::rgToDeleteArchive, 0);
        TfSObject *note = notes().NewSObject();
        const int id = note->id();
        Seen seen;
        answerNext(first, &seen);
        note->bCloseClick();
        QCOMPARE(seen.text, QStringLiteral("Really delete?"));
        QCOMPARE(seen.caption, QStringLiteral("Tackly"));
        QVERIFY(seen.width >= 150);
        QCOMPARE(seen.buttons.x(), 28 + (seen.width - 150) / 2);
        QCOMPARE(seen.first, QStringLiteral("Sure"));
        QCOMPARE(seen.second, QStringLiteral("Keep it"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where nid_object=?"), {id}),
                 first ? 0 : 1);
        QCOMPARE(note->isHidden(), first);
    }

    void helpOnTop()
    {
        notes().showHelp();
        QVERIFY(fHelp->isVisible());
        QVERIFY(fHelp->windowFlags() & Qt::WindowStaysOnTopHint);
        fHelp->hide();
    }

    void openingFiles()
    {
        auto &shell = static_cast<FakeShell &>(Main->shell());
        shell.opened.clear();
        const QString path = m_dir.filePath(QStringLiteral("tackly.mdb"));
        QString error;
        QVERIFY(notes().openFile(path, &error));
        QCOMPARE(shell.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(!notes().openFile(m_dir.filePath(QStringLiteral("gone.txt")), &error));
        QCOMPARE(shell.opened.size(), 1);
    }

    void errorsAreShown()
    {
        Seen seen;
        answerNext(true, &seen);
        notes().showError(QStringLiteral("Not stored:\ndisk full"));
        QCOMPARE(seen.text, QStringLiteral("Not stored:\ndisk full"));
    }
};

QTEST_MAIN(TestNoteHost)
#include "tst_notehost.moc"
