/*
 * Drives the hidden main form of a tray program against a temporary data folder and a temporary
 * config home. It checks that the forms are built once, the tray menu's texts and shortcuts,
 * hot-key dispatch through a fake key source, the desktop autostart entry, and a quit key pressed
 * during a note's question. initTestCase must run first: it points XDG_CONFIG_HOME at m_config,
 * writes the language file and database, plants an autostart entry and only then creates the
 * forms. Later slots share Main, its notes and the database, and m_boxes collects every message
 * box shown.
 */
#include "BoxAnswers.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfArchive.h"
#include "TfMesageDlg.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The hidden main form: tray menu, hot-key dispatch, autostart switch.
class TestMainForm : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    BoxAnswers m_boxes;

    // The autostart entry inside the temporary config home, the path the main form reads and
    // writes.
    QString entryPath() const
    {
        return m_config.path() + QStringLiteral("/autostart/Kestrun.desktop");
    }
    // The fixture installs FakeHotKeys, so the cast lets a slot press a key as if the system had
    // sent it.
    FakeHotKeys *keys() const { return static_cast<FakeHotKeys *>(Main->hotKeys()); }

private slots:
    void initTestCase()
    {
        // Set before any form exists, so the autostart location resolves inside m_config and not
        // in the real home.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        ShellFixture::writeLanguage(
            m_dir.path(), QStringLiteral("English.lng"), QStringLiteral("English"),
            QStringLiteral("1003=Archive\n1004=Settings\n1005=Start with the desktop\n"
                           "1006=Quit\n4001=Help\n4002=About\n"
                           "14032=Cannot write %1; make %2 writable."));
        TestDb::makeDatabase(m_dir.path(), QString(), true);
        // An entry present before start-up shows as a checked menu item.
        QDir().mkpath(m_config.path() + QStringLiteral("/autostart"));
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The entry names another executable, yet the menu item shows checked, so the entry's
        // presence alone sets the check.
        entry.write("[Desktop Entry]\nExec=\"/elsewhere/Tackly\"\n");
        entry.close();
        ShellFixture::createFormsIn(m_dir.path());
        QVERIFY(Main->Autorun->isChecked());
        Main->getCaptions();
        Main->settings.getParams();
    }

    void formsAreCreatedOnceInOrder()
    {
        const QStringList order = {"Main",          "fOptions", "fFunctional", "fArchive",
                                   "fChoiceDelete", "fHelp",    "fMesageDlg",  "fAbout"};
        // A second createForms call builds nothing new: the list and its order stay the same.
        QCOMPARE(createdForms(), order);
        createForms();
        QCOMPARE(createdForms(), order);
        QVERIFY(!Main->isVisible());
        QCOMPARE(Main->windowTitle(), QStringLiteral("Pinlet"));
    }

    void trayMenuOrderTextsAndShortcuts()
    {
        const QList<QAction *> actions = Main->TrayPopupMenu->actions();
        QStringList texts;
        for (QAction *a : actions)
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        // A missing key shows "#" and the key.
        QCOMPARE(texts, QStringList({"#1002", "Archive", "Settings", "-", "Start with the desktop",
                                     "-", "Help", "About", "Quit"}));
        QCOMPARE(Main->New1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+N")));
        QCOMPARE(Main->mnuMainArh->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+A")));
        QVERIFY(Main->mnuMainArh->isVisible());
        QVERIFY(Main->Autorun->isCheckable());
        // A note entry cut to fit shows its whole first line as a tooltip.
        QVERIFY(Main->TrayPopupMenu->toolTipsVisible());
    }

    void hotKeysAreRegistered() { QVERIFY(keys()->registered()); }

    void secondStartCaption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("caption");
        // An empty argument leaves the caption alone, and a later start's argument does not
        // replace the caption an earlier one set.
        QTest::newRow("none") << QStringList{""} << "Pinlet";
        QTest::newRow("one") << QStringList{"foo"} << "foo";
        QTest::newRow("a third start") << QStringList{"foo", "bar"} << "foo";
    }
    void secondStartCaption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, caption);
        Main->setWindowTitle(QStringLiteral("Pinlet"));
        for (const QString &argument : arguments)
            Main->secondStart(argument);
        QCOMPARE(Main->windowTitle(), caption);
        // Restored so that later slots see the original title.
        Main->setWindowTitle(QStringLiteral("Pinlet"));
    }

    void archiveHotKey()
    {
        // Ctrl+Alt with key code 0x41 matches the archive item's Ctrl+Alt+A shortcut.
        keys()->press(HotKeys::ModCtrlAlt, 0x41);
        QVERIFY(fArchive->isVisible());
        fArchive->hide();
        // An extra modifier bit makes the same key no longer match.
        keys()->press(HotKeys::ModCtrlAlt | 0x4, 0x41); // another modifier: not our key
        QVERIFY(!fArchive->isVisible());
    }

    void autostartToggling()
    {
        // With the entry gone and the check cleared, one trigger toggles the check on and writes a
        // new entry naming this test executable.
        QFile::remove(entryPath());
        Main->Autorun->setChecked(false);
        Main->Autorun->trigger();
        QVERIFY(Main->Autorun->isChecked());
        QVERIFY(QFile::exists(entryPath()));
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(
            entry.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8()));
        entry.close();
        // The second trigger toggles the check off and deletes the entry.
        Main->Autorun->trigger();
        QVERIFY(!Main->Autorun->isChecked());
        QVERIFY(!QFile::exists(entryPath()));
    }

    // An entry that cannot be written leaves the check as it was and says why.
    void autostartFailureIsShown()
    {
        // A plain file named autostart takes the folder's place, so creating the folder and the
        // entry inside it fails.
        QDir(m_config.path()).removeRecursively();
        QDir().mkpath(m_config.path());
        QFile blocker(m_config.path() + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        Main->Autorun->setChecked(false);
        Main->Autorun->trigger();
        // Exactly one box: the failure is reported once.
        QCOMPARE(m_boxes.boxes().size(), 1);
        const QString shown = m_boxes.texts().constFirst();
        // Which file, what to do, in the interface language; the system's words after them.
        const QString told = QStringLiteral("Cannot write %1; make %2 writable.")
                                 .arg(QDir::toNativeSeparators(entryPath()),
                                      QDir::toNativeSeparators(blocker.fileName()));
        QVERIFY2(shown.startsWith(told), qPrintable(shown));
        // The trigger had turned the check on; the failure turned it back off.
        QVERIFY(!Main->Autorun->isChecked());
        // Removed so the config home is usable again.
        QFile::remove(blocker.fileName());
    }

    void newNoteHotKey()
    {
        const int notes = int(Main->notes->listSObjects().size());
        keys()->press(HotKeys::ModCtrlAlt, 0x4E);
        QCOMPARE(int(Main->notes->listSObjects().size()), notes + 1);
        // After the new note, the item right after the first entry is a separator tagged with data
        // 999.
        QCOMPARE(Main->TrayPopupMenu->actions().value(1)->data().toInt(), 999);
        QVERIFY(Main->TrayPopupMenu->actions().value(1)->isSeparator());
    }

    // The quit key pressed while a note asks whether to delete it and the tray menu is open: the
    // question ends, the note stays until its button's handler has returned, then the menu
    // closes, the note is saved and freed, and Main closes.
    void quitHotKeyDuringANoteQuestionClosesMain()
    {
        // With this setting at 0, the close button asks before deleting, which the rest of the
        // slot relies on.
        Main->settings.set(SettingKey::rgToDeleteArchive, 0);
        appStarted = true;
        QPointer<TfSObject> note = Main->notes->NewSObject();
        QTest::keyClicks(note->sObject()->funcobj, QStringLiteral("kept"));
        const int id = note->id();
        bool alive = false;
        // Connected after the note's own handler, so it runs once that handler has returned, and
        // it records whether the note still exists then.
        connect(note->bClose, &QToolButton::clicked, this, [&] { alive = !note.isNull(); });
        bool questionEnded = false;
        // Runs inside the question's modal loop. It opens the tray menu there and presses Ctrl+Alt
        // with key code 0x5A, the quit key.
        m_boxes.next([&](QDialog &question) {
            QCOMPARE(&question, static_cast<QDialog *>(fMesageDlg));
            QCOMPARE(QApplication::activeModalWidget(), fMesageDlg);
            Main->TrayPopupMenu->popup(QPoint(10, 10));
            QTRY_VERIFY(Main->TrayPopupMenu->isVisible());
            keys()->press(HotKeys::ModCtrlAlt, 0x5A);
            questionEnded = fMesageDlg->isHidden();
        });
        QTest::mouseClick(note->bClose, Qt::LeftButton);
        // Zero missing answers means the queued answer was used, so the question did appear.
        QVERIFY2(m_boxes.missing() == 0, "the question never showed");
        QVERIFY(questionEnded);
        QVERIFY(alive);
        QVERIFY(fMesageDlg->isHidden());
        // Freeing is deferred, so the check retries until the pointer clears.
        QTRY_VERIFY(note.isNull());
        QVERIFY(!Main->TrayPopupMenu->isVisible());
        QVERIFY(Main->notes->listSObjects().isEmpty());
        // objectsLoaded cleared shows that Main closed and unloaded the notes.
        QVERIFY(!objectsLoaded);
        // The typed text was saved before the note was freed, ending in a CR LF pair.
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects where nid_object=?"), {id}),
                 QStringLiteral("kept\r\n"));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
