/*
 * Tests the note list kept by the shared program object Main, using a temporary database and
 * configuration folder that ShellFixture::startIn sets up once for the run. Before each test the
 * notes are reset and the settings read again. A test seeds rows with TestDb::insertNote or direct
 * SQL, calls loadObjects to act out start-up or NewSObject to make a note, and then checks the
 * windows, the keyboard focus, the tray menu and the stored columns. Failing writes are forced
 * with an SQLite trigger that aborts every update on objects, and the trigger is dropped again
 * before the checks that follow.
 */
#include "Boxes.h"
#include "Errors.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

// The note list: new notes placed by the settings, the stored notes loaded at start-up, every
// open note saved at exit.
class TestNoteList : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The second temporary folder holds the configuration and is handed to startIn beside the data
    // folder.
    QTemporaryDir m_config;

    static Settings &settings() { return Main->settings; }
    static NoteList &notes() { return *Main->notes; }

    // Reads one column of a note's row; a test that deletes the row expects an invalid QVariant
    // back.
    static QVariant column(int id, const char *name) { return TestDb::noteColumn(id, name); }

    // Loads the stored notes as start-up does.
    static void loadObjects()
    {
        // objectsLoaded is false only while the rows are read, as during start-up, and is set back
        // to true so that later steps see the program as fully loaded.
        objectsLoaded = false;
        notes().loadObjects();
        objectsLoaded = true;
    }

private slots:
    void initTestCase()
    {
        // The language text 3005 is the caption that the tray entry of a new, empty note shows
        // after the program's name.
        ShellFixture::startIn(m_dir.path(), m_config.path(), QStringLiteral("3005=empty note"));
    }

    void init()
    {
        ShellFixture::resetNotes();
        // Reading the settings again undoes what an earlier test set through settings().set.
        settings().getParams();
    }

    // However a note becomes active, loaded at start-up, new, or chosen in the tray menu, the
    // keyboard is in its text, never on its shortcut icons or its slider.
    void activatedNotesTakeTheKeyboard()
    {
        const int id = TestDb::insertNote();
        // The stored note gets formatted text and a shortcut entry, so it has shortcut icons that
        // could take the focus away from its text.
        pDB->CMD(QStringLiteral("update objects set data=?, ShortCuts=? where nid_object=?"),
                 {QByteArray("{\\rtf1\\ansi stored\\par}"),
                  QStringLiteral("/files/a.txt") + QChar(0x00FB), id});
        loadObjects();
        TfSObject *loaded = notes().listSObjects().value(0);
        QVERIFY(loaded);
        loaded->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(loaded));
        QCOMPARE(QApplication::focusWidget(), loaded->sObject()->funcobj);
        TfSObject *fresh = notes().NewSObject();
        QVERIFY(QTest::qWaitForWindowActive(fresh));
        QCOMPARE(QApplication::focusWidget(), fresh->sObject()->funcobj);
        // Choosing the note's own entry in the tray menu is the third way a note is activated.
        notes().ObjClick(notes().menuItem(loaded->Tag()));
        QVERIFY(QTest::qWaitForWindowActive(loaded));
        QCOMPARE(QApplication::focusWidget(), loaded->sObject()->funcobj);
        // The typed keys land in front of the stored word, so "my " followed by "stored" reads "my
        // stored": the keyboard is in the text with the cursor at its start.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("my "));
        QCOMPARE(loaded->sObject()->funcobj->toPlainText(), QStringLiteral("my stored"));
    }

    void everyOpenNoteIsSavedAtExit()
    {
        // Automatic saving is on, which is what makes closeNotesAtExit write the open notes.
        settings().set(SettingKey::rgAutoSave, 1);
        const int kept = TestDb::insertNote();
        const int closed = TestDb::insertNote();
        loadObjects();
        QCOMPARE(notes().listSObjects().size(), 2);
        QTextDocument *typed = notes().listSObjects().at(0)->sObject()->funcobj->document();
        typed->setPlainText(QStringLiteral("typed"));
        typed->setModified(true);
        TfSObject *gone = notes().listSObjects().at(1);
        gone->sObject()->funcobj->document()->setPlainText(QStringLiteral("not again"));
        gone->sObject()->funcobj->document()->setModified(true);
        // The second note is closed first; its row is then overwritten with 'before', so any write
        // to it at exit would show up as a changed tData.
        gone->FormClose();
        pDB->CMD(
            QStringLiteral("update objects set tData='before' where nid_object=%1").arg(closed));
        notes().closeNotesAtExit();
        // The plain text is stored with a CRLF line end: "typed" becomes "typed\r\n".
        QCOMPARE(column(kept, "tData").toString(), QStringLiteral("typed\r\n"));
        QCOMPARE(column(closed, "tData").toString(), QStringLiteral("before"));
        QVERIFY(notes().listSObjects().isEmpty());
    }

    // A note that leaves the desktop leaves the program: its window with its content and its
    // tray entry go (also when its own button is the one at work), and it is no longer the
    // previous new note.
    void closedNotesAreFreed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("archived") << "bArchive"
                                  << "text";
        QTest::newRow("deleted") << "bClose"
                                 << "text";
        QTest::newRow("empty, archived") << "bArchive"
                                         << "";
    }
    void closedNotesAreFreed()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        settings().set(SettingKey::rgToDeleteArchive, 1);
        // Counting the top-level widgets before and after shows that the window is destroyed, not
        // just hidden.
        const qsizetype windows = QApplication::topLevelWidgets().size();
        QPointer<TfSObject> note = notes().NewSObject();
        const int tag = note->Tag();
        note->sObject()->funcobj->setPlainText(text);
        note->findChild<QToolButton *>(button)->click();
        // QTRY_VERIFY waits until the QPointer is null, which happens only once the widget has
        // really been deleted.
        QTRY_VERIFY(!note);
        QVERIFY(notes().listSObjects().isEmpty());
        QVERIFY(!notes().lastSObject());
        // menuItem gives null for a tag that no longer has a tray entry.
        QVERIFY(!notes().menuItem(tag));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    // The automatic saves of a note that failed are tried again until they work; once that
    // note is gone (here deleted), nothing is left to try.
    void closedNoteEndsTheRetries()
    {
        settings().set(SettingKey::rgToDeleteArchive, 1);
        TfSObject *note = notes().NewSObject();
        const int id = note->id();
        note->sObject()->funcobj->setPlainText(QStringLiteral("typed"));
        note->sObject()->funcobj->document()->setModified(true);
        // This trigger aborts every update on objects, so the automatic save below fails and
        // starts the retry timer.
        pDB->CMD(QStringLiteral("create trigger refuse before update on objects "
                                "begin select raise(abort, 'refused'); end"));
        QVERIFY(!note->saveAutomatically());
        QVERIFY(notes().retryTimer()->isActive());
        // The trigger is still in place during the click, so the delete succeeds without any
        // further update of the row succeeding.
        note->bClose->click();
        pDB->CMD(QStringLiteral("drop trigger refuse"));
        QCOMPARE(TestDb::noteColumn(id, "nid_object"), QVariant());
        QVERIFY(!notes().retryTimer()->isActive());
        // Closes any notices still open, so they do not carry over into later tests.
        Boxes::closeNotices();
    }

    // A note whose formatted text cannot be read shows its plain text, with a line in the log;
    // left alone, it is not written again, neither on focus loss nor at quit, and its row keeps
    // both texts as they were.
    void unreadableTextShowsThePlainText_data()
    {
        // Each row is one kind of unreadable formatted text; an invalid QVariant means the column
        // stays NULL.
        QTest::addColumn<QVariant>("data"); // null for NULL
        const QByteArray whole = "{\\rtf1\\ansi {\\b first} line\\par second line\\par}";
        QByteArray deep = "{\\rtf1\\ansi first line";
        // Five thousand nested groups around a single letter, inside a document that is otherwise
        // valid.
        deep += QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
        QTest::newRow("NULL") << QVariant();
        QTest::newRow("empty") << QVariant(QByteArray());
        // Cutting the whole document at half its length leaves its groups unclosed.
        QTest::newRow("cut in half") << QVariant(whole.left(whole.size() / 2));
        QTest::newRow("nested 5,000 deep") << QVariant(deep);
        // The explicit size keeps the bytes after the embedded zero byte, which a plain C string
        // would cut off.
        QTest::newRow("junk bytes") << QVariant(QByteArray("\x01\xff\xfe junk \x80\x00 bytes", 18));
    }
    void unreadableTextShowsThePlainText()
    {
        QFETCH(QVariant, data);
        settings().set(SettingKey::rgAutoSave, 0);
        const int id = TestDb::insertNote();
        const QString plain = QStringLiteral("first line\r\nsecond line\r\n");
        // The formatted text is cleared in every case and set again only for the rows that give
        // data, so the NULL case really stores NULL.
        pDB->CMD(QStringLiteral("update objects set data=null, tData=? where nid_object=?"),
                 {plain, id});
        if (data.isValid())
            pDB->CMD(QStringLiteral("update objects set data=? where nid_object=?"), {data, id});
        const QVariant storedData = column(id, "data");
        QCOMPARE(storedData.isNull(), !data.isValid());
        // The warning must appear exactly once, in either of its two wordings, or the test fails;
        // ignoreMessage also keeps it out of the output.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("note %1: its formatted text (is "
                                                               "missing|cannot be read whole); "
                                                               "its plain text is shown")
                                                    .arg(id)));
        loadObjects();
        TfSObject *note = notes().listSObjects().value(0);
        QVERIFY(note);
        // The CRLF line ends are shown as plain line breaks and the final one is dropped: "first
        // line\r\nsecond line\r\n" becomes "first line\nsecond line".
        QCOMPARE(note->sObject()->funcobj->toPlainText(),
                 QStringLiteral("first line\nsecond line"));
        // total_changes() counts every row that this connection has changed; the same count after
        // the focus loss and the exit means nothing was written.
        const int changes = pDB->Int(QStringLiteral("select total_changes()"));
        // A WindowDeactivate event sent straight to the note acts as the loss of focus.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(note, &deactivate);
        QVERIFY(notes().closeNotesAtExit());
        QCOMPARE(pDB->Int(QStringLiteral("select total_changes()")), changes);
        QCOMPARE(column(id, "data"), storedData);
        QCOMPARE(column(id, "tData").toString(), plain);
    }

    // ---- new notes ----

    void newNotePlacement_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("style");
        // "present" leaves the previous note open, "rolled" rolls it up, and "closed" closes it
        // before the new note is made.
        QTest::addColumn<QString>("previous"); // none, present, rolled, closed
        QTest::addColumn<int>("previousColour");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<int>("expectedColour");
        // -1 means the note stays on top; 0 means it does not.
        QTest::addColumn<int>("expectedTopmost");
        // Reading the rows: with style 1 the colour is the previous note's colour plus one and
        // wraps after 4, so 3 gives 4 and 4 gives 1, and the note is not on top. Colour 1 keeps
        // the previous colour, size 1 takes the previous note's 333 by 222 even when that note is
        // rolled up, and with the previous note closed the defaults come back.
        QTest::newRow("first, centred")
            << 0 << 0 << 0 << 0 << "none" << 0 << QSize(200, 180) << 1 << -1;
        QTest::newRow("next colour")
            << 1 << 0 << 0 << 1 << "present" << 3 << QSize(200, 180) << 4 << 0;
        QTest::newRow("next after 4")
            << 1 << 0 << 0 << 1 << "present" << 4 << QSize(200, 180) << 1 << 0;
        QTest::newRow("same colour")
            << 0 << 0 << 1 << 0 << "present" << 3 << QSize(200, 180) << 3 << -1;
        QTest::newRow("size as previous")
            << 0 << 1 << 1 << 0 << "present" << 3 << QSize(333, 222) << 3 << -1;
        QTest::newRow("previous rolled up")
            << 0 << 1 << 1 << 0 << "rolled" << 3 << QSize(333, 222) << 3 << -1;
        QTest::newRow("previous closed")
            << 0 << 1 << 0 << 0 << "closed" << 3 << QSize(200, 180) << 1 << -1;
    }
    void newNotePlacement()
    {
        QFETCH(int, position);
        QFETCH(int, size);
        QFETCH(int, colour);
        QFETCH(int, style);
        QFETCH(QString, previous);
        QFETCH(int, previousColour);
        QFETCH(QSize, expectedSize);
        QFETCH(int, expectedColour);
        QFETCH(int, expectedTopmost);
        settings().set(SettingKey::edX, QStringLiteral("30"));
        settings().set(SettingKey::edY, QStringLiteral("40"));
        settings().set(SettingKey::edW, QStringLiteral("200"));
        settings().set(SettingKey::edH, QStringLiteral("180"));
        settings().set(SettingKey::rgScreenPosition, position);
        settings().set(SettingKey::rgSize, size);
        settings().set(SettingKey::rgColor, colour);
        settings().set(SettingKey::rgStyle, style);
        if (previous != QLatin1String("none")) {
            TfSObject *before = notes().NewSObject();
            QCOMPARE(notes().lastSObject(), before);
            before->resize(333, 222);
            // Waits until the resize has actually taken effect, because the new note copies the
            // previous note's size.
            QTRY_COMPARE(before->size(), QSize(333, 222));
            before->setColor(previousColour);
            if (previous == QLatin1String("rolled"))
                before->bOpensClick();
            if (previous == QLatin1String("closed"))
                before->FormClose();
        }
        const int rowsBefore = pDB->Int(QStringLiteral("select count(*) from objects"));
        TfSObject *note = notes().NewSObject();
        QCOMPARE(notes().lastSObject(), note);
        // Each new note adds exactly one row.
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), rowsBefore + 1);
        QTRY_COMPARE(note->size(), expectedSize);
        QCOMPARE(note->lbTag(), expectedColour);
        QCOMPARE(note->topmost(), expectedTopmost);
        QCOMPARE(bool(note->windowFlags() & Qt::WindowStaysOnTopHint), expectedTopmost == -1);
        if (position == 1) {
            QCOMPARE(note->pos(), QPoint(30, 40));
        } else {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // The horizontal centres are compared after halving each with integer division.
            QCOMPARE(note->geometry().center().x() / 2, screen.center().x() / 2);
        }
        // The row holds every attribute at once, and the tray has the note's entry on top.
        QCOMPARE(column(note->id(), "w").toInt(), expectedSize.width());
        QCOMPARE(column(note->id(), "cl").toInt(), expectedColour);
        QCOMPARE(column(note->id(), "cnm_object").toString(), QStringLiteral("noname"));
        QCOMPARE(column(note->id(), "nid_typeobj").toInt(), 1);
        QVERIFY(!column(note->id(), "dtCreate").isNull());
        // The first tray action carries the new note's tag as its data.
        QAction *top = Main->TrayPopupMenu->actions().value(0);
        QCOMPARE(top->data().toInt(), note->Tag());
        QCOMPARE(top->text(), QStringLiteral("Tackly - empty note"));
        QVERIFY(note->menu_showed());
    }

    // A size missing from the settings, or below the note window's minimum, gives the smallest
    // note, also in its row.
    void newNoteNeverBelowTheMinimum_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("expected");
        // The minimum is 120 on each side: a width of "50" or an empty width gives 120, and "1" by
        // "1" gives 120 by 120.
        QTest::newRow("empty width") << ""
                                     << "180" << QSize(120, 180);
        QTest::newRow("width 50") << "50"
                                  << "180" << QSize(120, 180);
        QTest::newRow("empty height") << "200"
                                      << "" << QSize(200, 120);
        QTest::newRow("both 1") << "1"
                                << "1" << QSize(120, 120);
    }
    void newNoteNeverBelowTheMinimum()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, expected);
        settings().set(SettingKey::rgSize, 0);
        settings().set(SettingKey::edW, width);
        settings().set(SettingKey::edH, height);
        TfSObject *note = notes().NewSObject();
        QTRY_COMPARE(note->size(), expected);
        QCOMPARE(column(note->id(), "w").toInt(), expected.width());
        QCOMPARE(column(note->id(), "h").toInt(), expected.height());
    }

    void failedNewNoteLeavesNothing()
    {
        // Taken before the failure, so the window count can show that no window was left behind.
        const int windows = int(notes().listSObjects().size());
        pDB->CMD(QStringLiteral("create trigger refuse before update on objects "
                                "begin select raise(abort, 'refused'); end"));
        // NewSObject throws EDatabaseError when an update is refused; the empty table afterwards
        // shows that the row it inserted was undone as well.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, notes().NewSObject());
        pDB->CMD(QStringLiteral("drop trigger refuse"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 0);
        QCOMPARE(int(notes().listSObjects().size()), windows);
        // The commit fails here because no transaction is open.
        QVERIFY(!pDB->CMD(QStringLiteral("commit"))); // no transaction was left open
    }

    // ---- loading at start-up ----

    void loadingFromRows()
    {
        // The values follow the column order cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty,
        // arch, PictureHeight, which is the order the bulk insert below names.
        const int shown =
            TestDb::insertNote(QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 0, 1, 0, null"));
        const int rolled =
            TestDb::insertNote(QStringLiteral("'n', 1, 300, 250, 60, 70, 1, 0, -1, 1, 0, 90"));
        TestDb::insertNote(
            QStringLiteral("'n', 1, 300, 250, 60, 70, 1, -1, -1, 1, 1, 90")); // archived
        // The row without a name is not among the three windows; the check below shows that,
        // afterwards, no row has a null name.
        TestDb::insertNote(
            QStringLiteral("null, 1, 300, 250, 60, 70, 1, -1, -1, 1, 0, 90")); // no name
        const int broken =
            TestDb::insertNote(QStringLiteral("'n', 1, null, 250, 60, 70, null, -1, -1, 1, 0, 90"));
        loadObjects();
        QCOMPARE(notes().listSObjects().size(), 3);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where cnm_object is null")),
                 0);
        TfSObject *first = notes().listSObjects().at(0);
        QCOMPARE(first->id(), shown);
        QCOMPARE(first->pos(), QPoint(40, 50));
        // A PictureHeight stored as NULL is read as 150.
        QCOMPARE(first->sObject()->form->PictureHeight, 150);
        TfSObject *second = notes().listSObjects().at(1);
        QCOMPARE(second->id(), rolled);
        // State 0 is a rolled-up note: its height is the caption's, while h() keeps the stored
        // 250.
        QCOMPARE(second->state(), 0);
        QCOMPARE(second->height(), second->captionHeight());
        QCOMPARE(second->h(), 250);
        QVERIFY(second->windowFlags() & Qt::WindowStaysOnTopHint);
        TfSObject *third = notes().listSObjects().at(2);
        QCOMPARE(third->id(), broken);
        // A NULL colour is read as 1, and a NULL width still gives at least the minimum of 120.
        QCOMPARE(third->lbTag(), 1);
        QVERIFY(third->width() >= 120);
        // A strip height never stored is stored as 150.
        first->saveParams();
        QCOMPARE(column(shown, "PictureHeight").toInt(), 150);
        // The tray entry on top belongs to the note loaded last.
        QCOMPARE(Main->TrayPopupMenu->actions().value(0)->data().toInt(), third->Tag());
    }

    // Start-up reads the rows of the notes on the desktop: an archive of 2,000 notes adds no row
    // read, and the new notes of the run are appended without the table's rows.
    void startReadsNoArchivedRow()
    {
        for (int i = 0; i < 2; ++i)
            TestDb::insertNote();
        // Each measured start clears the notes and counts only the rows that the connection reads
        // while the data set for new notes is opened and the stored notes are loaded.
        const auto rowsReadByAStart = [] {
            ShellFixture::clearNotes();
            const qint64 before = pDB->Connection->rowsRead();
            notes().openNewNoteDataSet();
            loadObjects();
            return pDB->Connection->rowsRead() - before;
        };
        const qint64 withoutArchive = rowsReadByAStart();
        // A recursive common table expression inserts 2,000 archived rows (arch = 1) in a single
        // statement.
        QVERIFY(pDB->CMD(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty, arch, "
            "PictureHeight, tData, data) select 'n', 1, 300, 250, 40, 50, 2, -1, 0, 1, 1, 150, "
            "'archived', '{\\rtf1 archived}' from n")));
        QCOMPARE(rowsReadByAStart(), withoutArchive);
        QCOMPARE(notes().listSObjects().size(), 2);
        // The data set opened without the table's rows still gives a new note its row, named
        // "noname".
        const int note = notes().NewSObject()->id();
        QCOMPARE(column(note, "cnm_object").toString(), QStringLiteral("noname"));
    }

    // A file edited by hand: values that are no numbers take the defaults, the note still opens.
    void loadingRowWithTextInNumberColumns()
    {
        const int id = TestDb::insertNote(
            QStringLiteral("'n', 1, 'wide', 250, '1e999', 70, 'red', 'up', -1, 1, 0, 'tall'"));
        loadObjects();
        QCOMPARE(notes().listSObjects().size(), 1);
        TfSObject *note = notes().listSObjects().at(0);
        QCOMPARE(note->id(), id);
        QCOMPARE(note->lbTag(), 1);
        QCOMPARE(note->state(), -1);
        QCOMPARE(note->height(), 250);
        QCOMPARE(note->sObject()->form->PictureHeight, 150);
    }

    void loadingEmptyAndArchivedTables_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("windows");
        // An empty table gives one window, so a note is made when none is stored; a table with
        // only archived rows gives none.
        QTest::newRow("empty table") << "" << 1;
        QTest::newRow("only archived") << "'n', 1, 300, 250, 60, 70, 1, -1, -1, 1, 1, 90" << 0;
    }
    void loadingEmptyAndArchivedTables()
    {
        QFETCH(QString, rows);
        QFETCH(int, windows);
        if (!rows.isEmpty())
            TestDb::insertNote(rows);
        loadObjects();
        QCOMPARE(int(notes().listSObjects().size()), windows);
    }

    // A stored 1 in tm (a file edited by hand) is on top like -1; the button then turns it off.
    void storedOnTopOne()
    {
        TestDb::insertNote(QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 1, 1, 0, 150"));
        loadObjects();
        TfSObject *note = notes().listSObjects().value(0);
        QVERIFY(note);
        QCOMPARE(note->topmost(), -1);
        QVERIFY(note->windowFlags() & Qt::WindowStaysOnTopHint);
        // The button turns the stored 1 into 0, both on the window and in the row.
        note->bTopMostClick();
        QCOMPARE(note->topmost(), 0);
        QCOMPARE(column(note->id(), "tm").toInt(), 0);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init before each
// test.
QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
