/*
 * Tests what happens when a note window leaves the desktop, whether by archiving, deleting or the
 * keys of its window, and how its tray menu entry is captioned. Each test inserts rows into the
 * test database, loads a note window through NoteFixture, drives its buttons, keys or caption
 * code, then checks the database rows, the window state, the tray menu item, and the questions and
 * errors recorded by the fixture host. The database, settings and host are shared by all tests.
 * init resets the notes and drops any refusing trigger before each test, so a failure set up by
 * one test never reaches the next. Store failures come from refuse, a temporary SQLite trigger
 * that aborts the chosen statement with a known message.
 */
#include "NoteFixture.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TrayCaption.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QListWidget>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

// A note leaving the desktop (archived or deleted), the keys of its window and its tray entry.
class TestNoteLeaving : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Shortcuts to the fixture's shared host, which records menu items, questions, answers, errors
    // and help calls, and to its settings.
    static NoteFixture::TestHost &host() { return NoteFixture::host(); }
    static Settings &settings() { return NoteFixture::settings(); }
    static QVariant column(int id, const char *name) { return TestDb::noteColumn(id, name); }

    // Runs a count query with the note id bound to its single placeholder; objectRows and
    // pictureRows use it to see whether a note's rows still exist.
    static int count(const QString &sql, int id) { return pDB->Int(sql, {id}); }
    static int objectRows(int id)
    {
        return count(QStringLiteral("select count(*) from objects where nid_object=?"), id);
    }
    static int pictureRows(int id)
    {
        return count(QStringLiteral("select count(*) from pictures where nid_object=?"), id);
    }

    // A stored note of type ty with one shortcut and the given number of pictures.
    static int insertNote(int ty, int pictures)
    {
        // The row values are passed straight into TestDb's insert; only the type ty is varied. The
        // ShortCuts column is then overwritten with a single entry so the shortcut list has
        // something in it.
        const int id = TestDb::insertNote(
            QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 0, %1, 0, 100").arg(ty));
        pDB->CMD(QStringLiteral("update objects set ShortCuts=? where nid_object=?"),
                 {QStringLiteral("/nowhere/list.txt\u00FB"), id});
        // One PNG of 60 by 40 pixels is encoded in memory once, and the same bytes are stored for
        // every picture row.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(QImage(60, 40, QImage::Format_RGB32));
        // Each picture gets its own file name, p0.png, p1.png and so on, so with pictures = 3 the
        // note owns three rows in pictures.
        for (int i = 0; i < pictures; ++i) {
            pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, "
                                    "picture) values (?, '.png', ?, ?)"),
                     {id, QStringLiteral("/pictures/p%1.png").arg(i), png});
        }
        return id;
    }

    // The window of a new stored note holding text.
    static TfSObject *openNote(int ty, const QString &text, int pictures)
    {
        // The text is set in the editor after loading, so the window holds the given text while
        // the stored row still has what insertNote wrote.
        TfSObject *note = NoteFixture::loadNote(insertNote(ty, pictures));
        note->sObject()->funcobj->setPlainText(text);
        return note;
    }

    // Makes the note the active window with the keyboard focus on widget.
    static bool focus(TfSObject *note, QWidget *widget)
    {
        note->activateWindow();
        // Returns false if the window never becomes active; otherwise it polls until the widget
        // reports focus or qWaitFor gives up.
        if (!QTest::qWaitForWindowActive(note))
            return false;
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    // Creates a temporary trigger named refuse whose timing and event are given by what, for
    // example "before delete on pictures". Every matching statement is then aborted with the
    // message "refused by the test" until init or the test drops it.
    static void refuse(const char *what)
    {
        pDB->CMD(QStringLiteral("create temp trigger refuse %1 begin select raise(abort, "
                                "'refused by the test'); end")
                     .arg(QLatin1String(what)));
    }

    // What a menu shows for an action's text: "&&" is an ampersand, a lone "&" marks a key.
    static QString shownCaption(const QString &text)
    {
        QString shown;
        for (int i = 0; i < text.size(); ++i) {
            // A character after "&" is kept and the "&" is skipped, so "Salt && pepper" shows as
            // "Salt & pepper" and "&Open" as "Open". A trailing lone "&" is kept as it is.
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
                ++i;
            shown += text.at(i);
        }
        return shown;
    }

    // What a tooltip shows: rich text is rendered, anything else shown as it is.
    static QString shownHint(const QString &hint)
    {
        // Used because a caption hint may be stored as escaped rich text; rendering it lets the
        // test compare with the plain line.
        return Qt::mightBeRichText(hint) ? QTextDocumentFragment::fromHtml(hint).toPlainText()
                                         : hint;
    }

    // True when text starts or ends inside a surrogate pair. A valid pair is consumed as a unit by
    // the ++i below, so any low surrogate reached on its own has lost its high half.
    static bool splitsAPair(const QString &text)
    {
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i).isLowSurrogate())
                return true;
            // A high surrogate must be followed by a low one; for "a" followed by a lone high
            // surrogate, i + 1 is past the end, so the text counts as split.
            if (text.at(i).isHighSurrogate() &&
                !(i + 1 < text.size() && text.at(++i).isLowSurrogate()))
                return true;
        }
        return false;
    }

    // The first n characters (code points) of text.
    static QString characters(const QString &text, int n)
    {
        // Steps two UTF-16 units for a high surrogate and one otherwise. For "a😀b" and n = 2, i
        // goes 1 then 3, so the result is "a😀".
        int i = 0;
        for (; n > 0 && i < text.size(); --n)
            i += text.at(i).isHighSurrogate() ? 2 : 1;
        return text.left(i);
    }

private slots:
    void initTestCase()
    {
        // Starts the fixture in the temporary directory with the message texts the tests compare
        // with: the delete question, the empty-note caption and the store error with three
        // arguments.
        NoteFixture::startIn(m_dir.path(), QStringLiteral("3001=Really delete?\n3005=empty note\n"
                                                          "14002=Not stored in %1: %2. %3"));
    }

    void init()
    {
        NoteFixture::resetNotes();
        // A refusal set up by one test must not make the next test's store fail.
        pDB->CMD(QStringLiteral("drop trigger if exists temp.refuse"));
    }

    void cleanupTestCase() { NoteFixture::clearNotes(); }

    // ---- archiving ----

    void archiving_data()
    {
        // rgAutoSave picks the saving mode. In the rolled-up row the stored top stays at its
        // earlier value, 50, instead of taking the new position's 300.
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("rolledUp");
        QTest::addColumn<int>("storedTop");
        QTest::newRow("saving on focus loss") << 0 << false << 300;
        QTest::newRow("saving every 10 minutes") << 1 << false << 300;
        QTest::newRow("rolled up: no geometry") << 1 << true << 50;
    }
    void archiving()
    {
        QFETCH(int, autoSave);
        QFETCH(bool, rolledUp);
        QFETCH(int, storedTop);
        settings().set(SettingKey::rgAutoSave, autoSave);
        const int id = TestDb::insertNote();
        TfSObject *note = NoteFixture::loadNote(id);
        // The tag is taken before archiving because it is what finds the tray item, which must be
        // gone afterwards.
        const int tag = note->Tag();
        QVERIFY(host().menuItem(tag));
        note->sObject()->funcobj->setPlainText(QStringLiteral("kept text"));
        // Marked modified so archiving has unsaved text that it must write to tData and head.
        note->sObject()->funcobj->document()->setModified(true);
        if (rolledUp)
            note->bOpensClick();
        note->move(200, 300); // in the middle of the screen, not stored yet
        QTRY_COMPARE(note->pos(), QPoint(200, 300));
        // Spying before the click lets the test check that closed is emitted exactly once.
        QSignalSpy closed(note, &TfSObject::closed);

        note->bArchiveClick();
        QCOMPARE(column(id, "arch").toInt(), 1);
        // In the rolled-up row the move must not reach the store, so "t" keeps 50. In the other
        // rows archiving writes the new top, 300.
        QCOMPARE(column(id, "t").toInt(), storedTop);
        // The stored text ends each line with "\r\n", while head keeps only the first line without
        // the break.
        QCOMPARE(column(id, "tData").toString(), QStringLiteral("kept text\r\n"));
        QCOMPARE(column(id, "head").toString(), QStringLiteral("kept text"));
        QVERIFY(!host().menuItem(tag));
        QVERIFY(note->isHidden());
        QVERIFY(note->isClosed());
        QCOMPARE(closed.count(), 1);
        QVERIFY(host().errors.isEmpty());
    }

    // While the note slides off the screen it counts as closed: nothing writes a place from
    // the middle of the slide, and its buttons do nothing.
    void duringTheSlide()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = NoteFixture::loadNote(id);
        note->sObject()->funcobj->setPlainText(QStringLiteral("text"));
        note->move(100, 200);
        QTRY_COMPARE(note->pos(), QPoint(100, 200));
        // A minute-long slide keeps the animation running while the test steps its time by hand.
        TfSObject::slideDuration = 60000;
        note->bArchiveClick();
        QVERIFY(note->slide);
        QCOMPARE(note->slide->state(), QAbstractAnimation::Running);
        QVERIFY(note->isVisible());
        QVERIFY(note->isClosed());
        QVERIFY(!note->bArchive->isEnabled() && !note->bClose->isEnabled());

        // Halfway through, the note has moved below its start of 200. Any save now would write
        // that in-between place.
        note->slide->setCurrentTime(30000);
        QVERIFY(note->y() > 200);
        // With rgToDeleteArchive = 1 the close button deletes without asking, so the row still
        // being there proves the click did nothing.
        settings().set(SettingKey::rgToDeleteArchive, 1);
        note->bArchiveClick();
        note->bCloseClick();
        note->saveParams();
        note->saveTimerTimer();
        note->saveAtExit();
        QCOMPARE(objectRows(id), 1);
        QCOMPARE(column(id, "t").toInt(), 200);
        QCOMPARE(column(id, "arch").toInt(), 1);

        // At the end of the slide the note hides, and the top stored before the slide, 200, is
        // still the one kept.
        note->slide->setCurrentTime(60000);
        QVERIFY(note->isHidden());
        QCOMPARE(column(id, "t").toInt(), 200);
    }

    void emptyNotesAreDeleted_data()
    {
        QTest::addColumn<int>("ty");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("deleted");
        // Only a type 1 note with no text at all counts as empty. A line break, blanks, pictures,
        // or type 2 keep the row and archive it instead.
        QTest::newRow("no text") << 1 << "" << 0 << true;
        QTest::newRow("a lone line break") << 1 << "\n" << 0 << false;
        QTest::newRow("blanks") << 1 << "   " << 0 << false;
        QTest::newRow("pictures only") << 2 << "" << 2 << false;
        QTest::newRow("type 2 with nothing left") << 2 << "" << 0 << false;
    }
    void emptyNotesAreDeleted()
    {
        QFETCH(int, ty);
        QFETCH(QString, text);
        QFETCH(int, pictures);
        QFETCH(bool, deleted);
        TfSObject *note = openNote(ty, text, pictures);
        const int id = note->id();
        // isEmptyNote decides the outcome, so it is checked against the same expectation as the
        // row count.
        QCOMPARE(note->isEmptyNote(), deleted);
        note->bArchiveClick();
        QVERIFY(note->isHidden());
        QCOMPARE(objectRows(id), deleted ? 0 : 1);
        QCOMPARE(pictureRows(id), pictures);
        if (!deleted)
            QCOMPARE(column(id, "arch").toInt(), 1);
        // Whichever way the note leaves, saves must not stay suspended afterwards.
        QVERIFY(!note->savesSuspended());
    }

    // ---- deleting ----

    void deleteButton_data()
    {
        // 0 asks before deleting, 1 deletes without asking, and -1, which has no choice stored, is
        // treated like 1.
        QTest::addColumn<int>("askFirst"); // rgToDeleteArchive
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << 0 << true << true << true;
        QTest::newRow("asked, no") << 0 << false << true << false;
        QTest::newRow("not asked") << 1 << false << false << true;
        QTest::newRow("no choice: not asked") << -1 << false << false << true;
    }
    void deleteButton()
    {
        QFETCH(int, askFirst);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        settings().set(SettingKey::rgToDeleteArchive, askFirst);
        TfSObject *note = openNote(2, QStringLiteral("text"), 2);
        const int id = note->id();
        const int tag = note->Tag();
        // The host answers the next question with this value; in the rows that ask nothing, the
        // answer is never used.
        host().answers = {answer};
        note->bCloseClick();
        // The question comes with the application's caption prefixed to the text given in
        // initTestCase.
        QCOMPARE(host().questions,
                 asked ? QStringList{QStringLiteral("Tackly: Really delete?")} : QStringList{});
        QCOMPARE(objectRows(id), deleted ? 0 : 1);
        QCOMPARE(pictureRows(id), deleted ? 0 : 2);
        QCOMPARE(note->isHidden(), deleted);
        QCOMPARE(note->isClosed(), deleted);
        QCOMPARE(!host().menuItem(tag), deleted);
        QVERIFY(!note->savesSuspended());
    }

    // A note whose rows cannot be stored or deleted stays as it was, and the user is told.
    void failuresKeepTheNote_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("ty");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("refused");
        // The note's row goes first: a failure with its pictures must bring it back.
        QTest::newRow("delete button")
            << "close" << 2 << "text" << 2 << "before delete on pictures";
        QTest::newRow("archiving an empty note")
            << "archive" << 1 << "" << 0 << "before delete on objects";
        QTest::newRow("archiving") << "archive" << 1 << "text" << 0 << "before update on objects";
    }
    void failuresKeepTheNote()
    {
        QFETCH(QString, button);
        QFETCH(int, ty);
        QFETCH(QString, text);
        QFETCH(int, pictures);
        QFETCH(QString, refused);
        // Deleting without a question lets the close button reach the store straight away.
        settings().set(SettingKey::rgToDeleteArchive, 1);
        const int id = insertNote(ty, pictures);
        // A known stored text shows whether the failed action wrote anything: it must still read
        // "stored" afterwards.
        pDB->CMD(QStringLiteral("update objects set tData='stored' where nid_object=?"), {id});
        TfSObject *note = NoteFixture::loadNote(id);
        note->sObject()->funcobj->setPlainText(text);
        const int tag = note->Tag();
        // The trigger is created after the note is loaded, so loading itself is not refused.
        refuse(qPrintable(refused));
        if (button == QLatin1String("close"))
            note->bCloseClick();
        else
            note->bArchiveClick();
        QCOMPARE(host().errors.size(), 1);
        QVERIFY2(host().errors.first().startsWith(QStringLiteral("Not stored in ") + pDB->base),
                 qPrintable(host().errors.first()));
        QVERIFY(host().errors.first().contains(QStringLiteral("refused by the test")));
        QCOMPARE(objectRows(id), 1);
        QCOMPARE(pictureRows(id), pictures);
        // Neither the row nor the window may be left archived. arch is 0 in both the database and
        // the note.
        QCOMPARE(column(id, "arch").toInt(), 0);
        QCOMPARE(column(id, "tData").toString(), QStringLiteral("stored"));
        QVERIFY(note->isVisible());
        QVERIFY(!note->isClosed());
        QCOMPARE(note->arch(), 0);
        QVERIFY(host().menuItem(tag));
        QVERIFY(!note->savesSuspended());

        // Once the store works again, so does the button.
        pDB->CMD(QStringLiteral("drop trigger temp.refuse"));
        // Archiving after dropping the trigger must succeed, so the failure left the note in a
        // state that can still leave.
        note->bArchiveClick();
        QVERIFY(note->isHidden());
    }

    // ---- keys ----

    void deleteKey_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QList<int>>("left"); // widths of the pictures left, in order
        QTest::newRow("in the text")
            << "text" << QList<int>{1} << true << false << QList<int>{0, 1, 2};
        QTest::newRow("answered no")
            << "picture" << QList<int>{1} << false << false << QList<int>{0, 1, 2};
        QTest::newRow("one selected")
            << "picture" << QList<int>{1} << true << false << QList<int>{0, 2};
        QTest::newRow("two selected")
            << "picture" << QList<int>{0, 2} << true << false << QList<int>{1};
        QTest::newRow("all selected")
            << "picture" << QList<int>{0, 1, 2} << true << false << QList<int>{};
        QTest::newRow("none selected")
            << "shortcuts" << QList<int>{} << true << false << QList<int>{0, 1, 2};
        QTest::newRow("store refuses")
            << "picture" << QList<int>{0, 1} << true << true << QList<int>{0, 1, 2};
    }
    void deleteKey()
    {
        QFETCH(QString, where);
        QFETCH(QList<int>, selected);
        QFETCH(bool, answer);
        QFETCH(bool, refused);
        QFETCH(QList<int>, left);
        TfSObject *note = openNote(2, QStringLiteral("abc"), 3);
        const int id = note->id();
        TfFunctional *form = note->sObject()->form;
        // The panels' Tags are recorded up front, so the panels left after the key press can be
        // compared by key against their original positions.
        const QList<PicturePanel *> panels = form->picturePanels();
        QCOMPARE(panels.size(), 3);
        QList<int> keys;
        for (PicturePanel *panel : panels)
            keys.append(panel->Tag);
        form->currpos = -7; // scrolled: a delete lays the rest out from the start
        // Shift-clicking adds each listed panel to the selection; an empty list leaves nothing
        // selected.
        for (int i : std::as_const(selected))
            form->spImgClick(panels.at(i), Qt::ShiftModifier);
        host().answers = {answer};
        if (refused)
            refuse("before delete on pictures");

        // Delete goes to the first picture panel unless the row names the text or the shortcut
        // list.
        QWidget *target = panels.first();
        if (where == QLatin1String("text"))
            target = note->sObject()->funcobj;
        else if (where == QLatin1String("shortcuts"))
            target = note->lvIcons;
        if (where == QLatin1String("text")) {
            QVERIFY(focus(note, target));
            // With the cursor at the start, Delete removes "a" from "abc" in the editor, and no
            // question is asked.
            note->sObject()->funcobj->moveCursor(QTextCursor::Start);
        }
        QTest::keyClick(target, Qt::Key_Delete);

        if (where == QLatin1String("text")) {
            // Every other target asks the same question, even with nothing selected, and the
            // pictures stay unless the answer is yes and the store accepts.
            QCOMPARE(note->sObject()->funcobj->toPlainText(), QStringLiteral("bc"));
            QVERIFY(host().questions.isEmpty());
        } else {
            QCOMPARE(host().questions, QStringList{QStringLiteral("Confirmation: Really delete?")});
        }
        // Maps the row's positions to the recorded keys; for "two selected" the left position 1
        // gives the middle panel's key.
        QList<int> keysLeft;
        for (int i : std::as_const(left))
            keysLeft.append(keys.at(i));
        QList<int> shown;
        for (PicturePanel *panel : form->picturePanels())
            shown.append(panel->Tag);
        QCOMPARE(shown, keysLeft);
        QCOMPARE(pictureRows(id), int(left.size()));
        QCOMPARE(host().errors.size(), refused ? 1 : 0);
        // Once the last picture is gone, the scroller and the splitter pane are hidden. The note
        // keeps type 2 either way.
        QCOMPARE(form->pnScroller->isVisible(), !left.isEmpty());
        if (left.isEmpty())
            QVERIFY(note->pspl->isHidden());
        QCOMPARE(note->typeObject(), 2);
        // After a real delete, panels are laid out from x = 0, each one its own width plus
        // TfFunctional::Gap after the last.
        if (where != QLatin1String("text") && answer && !refused && !left.isEmpty()) {
            QCOMPARE(form->currpos, 0);
            int x = 0;
            for (PicturePanel *panel : form->picturePanels()) {
                QCOMPARE(panel->x(), x);
                x += panel->width() + TfFunctional::Gap;
            }
        }
    }

    void helpKey_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("in the text") << "text";
        QTest::newRow("on the shortcut list") << "shortcuts";
    }
    void helpKey()
    {
        QFETCH(QString, where);
        TfSObject *note = openNote(1, QStringLiteral("text"), 0);
        QWidget *target = where == QLatin1String("text") ? note->sObject()->funcobj
                                                         : static_cast<QWidget *>(note->lvIcons);
        // F1 calls the host's help once, from the text or from the shortcut list.
        QTest::keyClick(target, Qt::Key_F1);
        QCOMPARE(host().helpShown, 1);
        // Alt+F4 sent to the child widget must not close the note window.
        QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(note->isVisible());
        QVERIFY(!note->isClosed());
    }

    // ---- the tray entry ----

    void trayCaption_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("cut");
        // Widths are measured with the tray menu's font, the same one the caption is fitted with.
        const QFontMetrics metrics(NoteFixture::trayMenu().font());
        // A line exactly 120 pixels wide, built from characters of different widths.
        QString exact;
        // Greedy build: each step adds the first character from the list that still keeps the
        // width at or below 120. Building stops at 120 or when no character fits.
        while (metrics.horizontalAdvance(exact) < 120) {
            QString next;
            for (QChar c : QStringLiteral("MWmwaxil.")) {
                if (metrics.horizontalAdvance(exact + c) <= 120) {
                    next = exact + c;
                    break;
                }
            }
            if (next.isEmpty())
                break;
            exact = next;
        }
        // If this font cannot reach exactly 120 pixels, the data fails instead of giving a wrong
        // boundary row.
        QVERIFY2(metrics.horizontalAdvance(exact) == 120, "no line of exactly 120 pixels");
        QTest::newRow("exactly 120 pixels") << exact << false;
        QTest::newRow("one character more") << exact + QLatin1Char('i') << true;
        QTest::newRow("short") << "Shopping" << false;
        QTest::newRow("no first line") << "" << false;
        QTest::newRow("ampersand") << "Salt & pepper" << false;
        // Sixty ampersands must be cut, and the displayed caption must still decode to a start of
        // the line.
        QTest::newRow("ampersand at the cut") << QString(60, QLatin1Char('&')) << true;
        // Sixty emoji, each two UTF-16 units, after "ab": the cut must not leave half of a pair.
        QTest::newRow("surrogate pairs at the cut")
            << QStringLiteral("ab") + QStringLiteral("\U0001F600").repeated(60) << true;
        // The tags count as plain text, so this line is long enough to be cut.
        QTest::newRow("markup") << "<b>bold</b> and a long, long, long line of text" << true;
    }
    void trayCaption()
    {
        QFETCH(QString, line);
        QFETCH(bool, cut);
        const int id = TestDb::insertNote();
        TfSObject *note = NoteFixture::loadNote(id);
        QAction *item = host().menuItem(note->Tag());
        // A known earlier hint shows whether fitting the caption replaces it: only a cut caption
        // sets the full line as hint.
        item->setToolTip(QStringLiteral("earlier hint"));
        note->sObject()->funcobj->setPlainText(
            line.isEmpty() ? line : line + QStringLiteral("\nsecond line"));
        note->setCaptMenu(note->Tag());

        const QString shown = shownCaption(item->text());
        const QFontMetrics metrics(NoteFixture::trayMenu().font());
        // A note with no first line is captioned with the application name and the empty-note text
        // from initTestCase.
        if (line.isEmpty()) {
            QCOMPARE(shown, QStringLiteral("Tackly - empty note"));
        } else if (!cut) {
            QCOMPARE(shown, line);
        } else {
            // The longest start that fits, less two characters, and "...".
            QVERIFY2(shown.endsWith(QStringLiteral("...")), qPrintable(shown));
            // The start is the longest prefix that fits, less two characters. So adding two more
            // characters still fits in 120 pixels, and adding a third does not. If 20 characters
            // fit, 18 are shown before "...".
            const QString start = shown.chopped(3);
            QVERIFY(line.startsWith(start));
            QVERIFY(!splitsAPair(start));
            const QString rest = line.mid(start.size());
            QVERIFY(metrics.horizontalAdvance(start + characters(rest, 2)) <= 120);
            QVERIFY(metrics.horizontalAdvance(start + characters(rest, 3)) > 120);
        }
        // Rendering the hint gives back the whole line for cut captions; otherwise the earlier
        // hint is still there.
        QCOMPARE(shownHint(item->toolTip()), cut ? line : QStringLiteral("earlier hint"));
    }

    // Fitting the caption measures a bounded start of the line: a line of megabytes costs what a
    // line of a few thousand characters does.
    void trayCaptionMeasuresABoundedStart()
    {
        const QFontMetrics metrics(NoteFixture::trayMenu().font());
        // Counts the UTF-16 units passed to each width measurement, so the test can compare how
        // much work fitting costs, not how long it takes.
        auto measured = [&metrics](const QString &line, QString *caption) {
            qsizetype characters = 0;
            *caption = TrayCaption::fit(line, 120, [&](QStringView text) {
                characters += text.size();
                return metrics.horizontalAdvance(text.toString());
            });
            return characters;
        };
        // A 27-character phrase. The short line is its first 100 characters, the long one 10,800
        // characters, and the huge one 10,800,000.
        const QString words = QStringLiteral("garden letter meeting idea ");
        QString shortCaption, longCaption, hugeCaption;
        const qsizetype shortWork = measured(words.repeated(4).left(100), &shortCaption);
        const qsizetype longWork = measured(words.repeated(400), &longCaption);
        // Equal work and equal captions for the long and huge lines show that measuring stops at a
        // bound below 10,800 characters.
        const qsizetype hugeWork = measured(words.repeated(400000), &hugeCaption);
        QCOMPARE(hugeCaption, longCaption);
        QCOMPARE(hugeWork, longWork);
        // Sixteen times TrayCaption::MeasuredLimit bounds the total of all measured texts, not
        // just one measurement.
        QVERIFY2(hugeWork <= 16 * TrayCaption::MeasuredLimit,
                 qPrintable(QString::number(hugeWork)));
        QVERIFY(shortWork > 0 && shortWork <= hugeWork);
        QVERIFY(hugeCaption.endsWith(QStringLiteral("...")));
    }

    // A paragraph of a megabyte without a blank: the note names itself from a bounded start of
    // it, and its lines break anywhere while it holds such a word (breaking at word boundaries
    // would search the word's end again for every line). Once the text holds a paragraph that
    // long, it is shaped only where its script needs it, while the note is open.
    void hugeParagraph()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = NoteFixture::loadNote(id);
        TRichEdit *editor = note->sObject()->funcobj;
        const QString paragraph = QStringLiteral("x").repeated(1 << 20);
        // The text holds an empty paragraph and a U+2028 line separator, followed by 1,048,576 x's
        // with no blank.
        editor->setPlainText(QStringLiteral("\n\u2028") + paragraph);
        // The empty paragraph and the separator are not taken as the first line, and the first
        // line is cut to TFunctional::FirstLineLimit characters.
        QCOMPARE(note->sObject()->getFirstLine(), paragraph.left(TFunctional::FirstLineLimit));
        note->setCaptMenu(note->Tag());
        QVERIFY(host().menuItem(note->Tag())->text().endsWith(QStringLiteral("...")));
        // While the text holds such a word, lines break anywhere and the default font prefers no
        // shaping.
        QCOMPARE(editor->wordWrapMode(), QTextOption::WrapAnywhere);
        QVERIFY(editor->document()->defaultFont().styleStrategy() & QFont::PreferNoShaping);
        // Text of short words switches wrapping back to word boundaries.
        editor->setPlainText(QStringLiteral("short words ").repeated(2000));
        QCOMPARE(editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestNoteLeaving)
#include "tst_noteleaving.moc"
