#include "CaptionLabel.h"
#include "Glyphs.h"
#include "Guarded.h"
#include "NoteFixture.h"
#include "NoteRows.h"
#include "Palette.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

// Note windows on their own: built with the program's settings and a stand-in for the program
// around them, in one process on one program folder.
class TestNoteWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    static Settings &settings() { return NoteFixture::settings(); }

    static QVariant column(int id, const char *name) { return TestDb::noteColumn(id, name); }

    static TfSObject *openNote(int id) { return NoteFixture::loadNote(id); }

    static bool samePicture(const QIcon &icon, const QPixmap &picture)
    {
        return icon.pixmap(picture.size()).toImage() == picture.toImage();
    }

    static void deactivate(QWidget *w)
    {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w, &event);
    }

    static void mouse(QWidget *target, QEvent::Type type, QPoint global)
    {
        QMouseEvent event(
            type, target->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // A stored note of the given size whose text is the RTF body rtf.
    static int storeNote(QSize size, const QByteArray &rtf)
    {
        const int id =
            TestDb::insertNote(QStringLiteral("'n', 1, %1, %2, 40, 50, 2, -1, 0, 1, 0, 150")
                                   .arg(size.width())
                                   .arg(size.height()));
        pDB->CMD(QStringLiteral("update objects set data=? where nid_object=?"),
                 {QByteArray("{\\rtf1\\ansi ") + rtf + "}", id});
        return id;
    }

    // A 40 x 30 picture of note id, stored.
    static void storePicture(int id)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(40, 30, QImage::Format_RGB32).save(&buffer, "PNG");
        pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, "
                                "picture) values (?, '.png', '/p/a.png', ?)"),
                 {id, png});
    }

    static void activate(QWidget *window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    static QToolButton *button(TfSObject *note, const char *name)
    {
        return note->findChild<QToolButton *>(QLatin1String(name));
    }

    // The mouse enters (QEvent::Enter) or leaves (QEvent::Leave) a caption button.
    static void hover(TfSObject *note, const char *name, QEvent::Type type)
    {
        QToolButton *target = button(note, name);
        if (type == QEvent::Enter) {
            const QPointF inside(target->width() / 2.0, target->height() / 2.0);
            QEnterEvent event(inside, inside, target->mapToGlobal(inside));
            QCoreApplication::sendEvent(target, &event);
        } else {
            QEvent event(QEvent::Leave);
            QCoreApplication::sendEvent(target, &event);
        }
    }

private slots:
    void initTestCase()
    {
        NoteFixture::startIn(m_dir.path(),
                             QStringLiteral("3005=empty note\n13008=Archive the note"));
    }

    void init() { NoteFixture::resetNotes(); }

    // ---- attributes ----

    void saveParamsColumnSets_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("geometry"); // w, h, l written
        QTest::addColumn<bool>("top");      // t and PictureHeight written
        QTest::addColumn<bool>("anything");
        QTest::newRow("unrolled") << "unrolled" << true << true << true;
        QTest::newRow("at the bottom edge") << "bottom" << true << false << true;
        QTest::newRow("rolled up") << "rolled" << false << false << true;
        QTest::newRow("saves suspended") << "suspended" << false << false << false;
        QTest::newRow("closed") << "closed" << false << false << false;
        QTest::newRow("before getObject") << "early" << false << false << false;
    }
    void saveParamsColumnSets()
    {
        QFETCH(QString, situation);
        QFETCH(bool, geometry);
        QFETCH(bool, top);
        QFETCH(bool, anything);
        const int id = TestDb::insertNote(QStringLiteral("'n', 1, 1, 2, 3, 4, 1, -1, -1, 1, 0, 5"));
        TfSObject *note = NoteFixture::newWindow();
        note->setId(id);
        note->setUnrolledSize(QSize(300, 250));
        note->setRollState(-1);
        note->move(40, situation == QLatin1String("bottom")
                           ? QGuiApplication::primaryScreen()->virtualGeometry().height()
                           : 50);
        note->setColor(3);
        note->setTopMost(false);
        if (situation != QLatin1String("early"))
            note->getObject();
        if (situation == QLatin1String("rolled"))
            note->setRollState(0);
        if (situation == QLatin1String("closed"))
            note->FormClose();
        {
            std::optional<TfSObject::SavesSuspended> suspended;
            if (situation == QLatin1String("suspended"))
                suspended.emplace(*note);
            QVERIFY(note->saveParams());
        }
        QCOMPARE(column(id, "w").toInt() == 300, geometry);
        QCOMPARE(column(id, "l").toInt() == 40, geometry);
        QCOMPARE(column(id, "t").toInt() == 50, top);
        QCOMPARE(column(id, "PictureHeight").toInt() == 150, top);
        QCOMPARE(column(id, "cl").toInt() == 3, anything);
        QCOMPARE(!column(id, "dtChange").isNull(), anything);
    }

    // The window built from a stored row is named by the first line of its text, which a
    // rolled-up note also shows in its caption; the content takes the note's colour.
    void loadingNamesAndPaints_data()
    {
        QTest::addColumn<int>("st");
        QTest::addColumn<int>("cl");
        QTest::newRow("unrolled") << -1 << 2;
        QTest::newRow("rolled up") << 0 << 4;
    }
    void loadingNamesAndPaints()
    {
        QFETCH(int, st);
        QFETCH(int, cl);
        const int id = TestDb::insertNote(
            QStringLiteral("'n', 1, 300, 250, 40, 50, %1, %2, 0, 1, 0, null").arg(cl).arg(st));
        pDB->CMD(QStringLiteral("update objects set data=? where nid_object=?"),
                 {QByteArray("{\\rtf1\\ansi first line\\par second line\\par}"), id});
        TfSObject *note = openNote(id);
        QCOMPARE(note->windowTitle(), QStringLiteral("first line"));
        QCOMPARE(note->lbCaption->text(), st == 0 ? QStringLiteral("first line") : QString());
        QCOMPARE(note->sObject()->funcobj->palette().color(QPalette::Base), toQColor(colors[cl]));
        QCOMPARE(note->palette().color(QPalette::Window), toQColor(colors[cl]));
        QCOMPARE(note->sObject()->form->pnScroller->palette().color(QPalette::Window),
                 toQColor(colors[cl]));
    }

    void longHeadIsCut()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->sObject()->funcobj->setPlainText(QString(254, QLatin1Char('a')) +
                                               QStringLiteral("\U0001F600") +
                                               QStringLiteral("tail\nsecond line"));
        // Rolling up takes the first line as the head; it stays when the note unrolls.
        note->bOpensClick();
        note->bOpensClick();
        QCOMPARE(note->state(), -1);
        QVERIFY(note->saveParams());
        QCOMPARE(column(id, "head").toString(), QString(254, QLatin1Char('a')));
        QCOMPARE(column(id, "w").toInt(), 300);
    }

    // ---- saving the text ----

    void focusLossSaving_data()
    {
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("savedOnFocusLoss");
        QTest::addColumn<bool>("savedByTimer");
        QTest::newRow("on focus loss") << 0 << true << true << false;
        QTest::newRow("every 10 minutes") << 1 << true << false << true;
        QTest::newRow("no choice") << -1 << true << false << false;
        QTest::newRow("during start-up") << 0 << false << false << false;
    }
    void focusLossSaving()
    {
        QFETCH(int, autoSave);
        QFETCH(bool, started);
        QFETCH(bool, savedOnFocusLoss);
        QFETCH(bool, savedByTimer);
        settings().set(SettingKey::rgAutoSave, autoSave);
        appStarted = started;
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->sObject()->funcobj->setPlainText(QStringLiteral("first\nsecond"));
        note->sObject()->funcobj->document()->setModified(true);
        deactivate(note);
        QCOMPARE(column(id, "tData").toString() == QLatin1String("first\r\nsecond\r\n"),
                 savedOnFocusLoss);
        note->saveTimerTimer();
        QCOMPARE(column(id, "tData").toString() == QLatin1String("first\r\nsecond\r\n"),
                 savedOnFocusLoss || savedByTimer);
        if (savedOnFocusLoss || savedByTimer)
            QVERIFY(column(id, "data").toByteArray().startsWith("{\\rtf1"));
    }

    // Under "save on focus loss" the text is also saved a moment after the last change, so a
    // note that keeps the focus loses nothing when the program dies.
    void idleSave_data()
    {
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("saved");
        QTest::newRow("on focus loss") << 0 << true << true;
        QTest::newRow("every 10 minutes") << 1 << true << false;
        QTest::newRow("no choice") << -1 << true << false;
        QTest::newRow("during start-up") << 0 << false << false;
    }
    void idleSave()
    {
        QFETCH(int, autoSave);
        QFETCH(bool, started);
        QFETCH(bool, saved);
        settings().set(SettingKey::rgAutoSave, autoSave);
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        QVERIFY(!note->idleSaveTimer->isActive()); // loading the text is no change
        appStarted = started;
        const int delay = TfSObject::idleSaveDelay;
        TfSObject::idleSaveDelay = 0;
        QTest::keyClicks(note->sObject()->funcobj, QStringLiteral("typed"));
        TfSObject::idleSaveDelay = delay;
        QCOMPARE(note->idleSaveTimer->isActive(), saved);
        if (saved)
            QTRY_COMPARE(column(id, "tData").toString(), QStringLiteral("typed\r\n"));
        QCoreApplication::processEvents();
        QCOMPARE(column(id, "tData").isNull(), !saved);
        // The tray entry shows the first line as the save stored it, while the note keeps the
        // focus.
        QCOMPARE(NoteFixture::host().menuItem(note->Tag())->text(),
                 saved ? QStringLiteral("typed") : QStringLiteral("Tackly - empty note"));
    }

    // A save that fails while Qt delivers an event or a timer's tick goes to the program around
    // the note, which tells the person once per cause; nothing passes through Qt's event handling
    // or reaches the report of unexpected errors.
    void failedSavesGoToTheHost_data()
    {
        QTest::addColumn<bool>("byTimer");
        QTest::newRow("focus loss") << false;
        QTest::newRow("after typing") << true;
    }
    void failedSavesGoToTheHost()
    {
        QFETCH(bool, byTimer);
        settings().set(SettingKey::rgAutoSave, 0);
        appStarted = true;
        TfSObject *note = openNote(TestDb::insertNote());
        NoteFixture::host().reset();
        QStringList reported;
        setErrorReport([&reported](const QString &message) { reported.append(message); });
        QVERIFY(pDB->CMD(QStringLiteral("create temp trigger refuse before update on objects "
                                        "begin select raise(abort, 'refused by the test'); end")));
        note->idleSaveTimer->setInterval(0);
        QTest::keyClicks(note->sObject()->funcobj, QStringLiteral("typed"));
        if (!byTimer) {
            note->idleSaveTimer->stop();
            deactivate(note);
        }
        const bool told =
            QTest::qWaitFor([] { return !NoteFixture::host().saveFailures.isEmpty(); });
        QVERIFY(pDB->CMD(QStringLiteral("drop trigger temp.refuse")));
        setErrorReport(nullptr);
        QVERIFY(told);
        QVERIFY2(NoteFixture::host().saveFailures.first().contains(
                     QStringLiteral("refused by the test")),
                 qPrintable(NoteFixture::host().saveFailures.first()));
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));
    }

    // Typing a word every second never leaves two idle seconds, yet the text reaches its row at
    // most five seconds after its first unsaved change.
    void steadyTypingIsSaved()
    {
        settings().set(SettingKey::rgAutoSave, 0);
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        appStarted = true;
        qint64 now = 1000000;
        const auto clock = TfSObject::steadyClock;
        TfSObject::steadyClock = [&now] { return now; };
        QString typed;
        QList<int> savedAt; // the seconds at which the row took the text typed so far
        for (int second = 0; second <= 12; ++second) {
            const QString word = QStringLiteral("w%1 ").arg(second);
            QTest::keyClicks(note->sObject()->funcobj, word);
            typed += word;
            QCoreApplication::processEvents();
            if (column(id, "tData").toString() == typed + QStringLiteral("\r\n"))
                savedAt.append(second);
            now += 1000;
        }
        TfSObject::steadyClock = clock;
        QCOMPARE(savedAt, (QList<int>{5, 11}));
        // What came after the last of them follows once the typing stops.
        QTRY_COMPARE_WITH_TIMEOUT(column(id, "tData").toString(), typed + QStringLiteral("\r\n"),
                                  TfSObject::idleSaveDelay * 3);
    }

    // ---- the keyboard and the caret ----

    // An activated note has the keyboard in its text, whatever else it shows; neither the
    // transparency slider nor the icon list takes it, by activation, by Tab or by the mouse, so
    // Home and End move the caret and leave the opacity alone.
    void keyboardInTheText_data()
    {
        QTest::addColumn<bool>("shortcuts");
        QTest::addColumn<bool>("picture");
        QTest::newRow("text only") << false << false;
        QTest::newRow("with shortcuts") << true << false;
        QTest::newRow("with a picture") << false << true;
    }
    void keyboardInTheText()
    {
        QFETCH(bool, shortcuts);
        QFETCH(bool, picture);
        const int id = storeNote(QSize(300, 250), "first line\\par second line\\par");
        if (shortcuts)
            pDB->CMD(QStringLiteral("update objects set ShortCuts=? where nid_object=?"),
                     {QStringLiteral("/files/a.txt") + QChar(0x00FB), id});
        if (picture)
            storePicture(id);
        TfSObject *note = openNote(id);
        QCOMPARE(note->lvIcons->isVisible(), shortcuts);
        activate(note);
        TRichEdit *editor = note->sObject()->funcobj;
        QCOMPARE(QApplication::focusWidget(), editor);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(note->alphaBlendValue(), 220);
        QTest::mouseClick(note->smTrackBar, Qt::LeftButton);
        if (shortcuts)
            QTest::mouseClick(note->lvIcons->viewport(), Qt::LeftButton, Qt::NoModifier,
                              note->lvIcons->visualItemRect(note->lvIcons->item(0)).center());
        if (picture) {
            // A picture clicked takes the keyboard, for Delete, until the note is left.
            PicturePanel *panel = note->sObject()->form->picturePanels().value(0);
            QVERIFY(panel);
            QTest::mouseClick(panel->image, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), panel);
        } else {
            QCOMPARE(QApplication::focusWidget(), editor);
        }
        QWidget other;
        other.show();
        activate(&other);
        activate(note);
        QCOMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(editor->toPlainText().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("\tabcfirst line"));
    }

    // A rolled-up note shows its caption bar only. Activated by the window manager or from its
    // tray entry, it keeps the keyboard away from its hidden text: typing, Ctrl+A and Delete
    // change nothing there, and Delete asks nothing about hidden pictures. Unrolled, it takes
    // typing again.
    void rolledUpNoteChangesNothingUnseen_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::addColumn<bool>("selectAll"); // Ctrl+A, Delete; else letters
        QTest::newRow("window manager, letters") << false << false;
        QTest::newRow("window manager, Ctrl+A, Delete") << false << true;
        QTest::newRow("tray entry, letters") << true << false;
        QTest::newRow("tray entry, Ctrl+A, Delete") << true << true;
    }
    void rolledUpNoteChangesNothingUnseen()
    {
        QFETCH(bool, fromTray);
        QFETCH(bool, selectAll);
        const int id = storeNote(QSize(300, 250), "first line\\par second line\\par");
        storePicture(id);
        TfSObject *note = openNote(id);
        activate(note);
        TRichEdit *editor = note->sObject()->funcobj;
        const QString text = editor->toPlainText();
        PicturePanel *panel = note->sObject()->form->picturePanels().value(0);
        QVERIFY(panel);
        QTest::mouseClick(panel->image, Qt::LeftButton);
        QVERIFY(panel->isSelected());
        note->bOpensClick();
        QCOMPARE(note->state(), 0);

        QWidget other;
        other.show();
        activate(&other);
        if (fromTray)
            note->activateNote();
        else
            note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        QWidget *keyboard = QApplication::focusWidget();
        QVERIFY(keyboard);
        QVERIFY(!editor->hasFocus());
        if (selectAll) {
            QTest::keyClick(keyboard, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(keyboard, Qt::Key_Delete);
        } else {
            QTest::keyClicks(keyboard, QStringLiteral("abc"));
        }
        QCOMPARE(editor->toPlainText(), text);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(NoteFixture::host().questions.isEmpty());
        QCOMPARE(note->sObject()->form->picturePanels().size(), 1);

        note->bOpensClick();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, QStringLiteral("new "));
        QVERIFY(editor->toPlainText().startsWith(QStringLiteral("new first line")));
    }

    // Whichever window of the program had the keyboard, a click on one of the note's buttons
    // leaves the note active with the keyboard in its text (the roll-up button, rolling the note
    // up, in the window alone, and unrolling it, in the text).
    void buttonsLeaveTheKeyboardInTheText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("panel") << "bExpress";
        QTest::newRow("colour") << "bColor";
        QTest::newRow("on top") << "bTopMost";
        QTest::newRow("roll-up") << "bOpens";
    }
    void buttonsLeaveTheKeyboardInTheText()
    {
        QFETCH(QString, name);
        TfSObject *note = openNote(storeNote(QSize(300, 250), "text\\par"));
        TRichEdit *editor = note->sObject()->funcobj;
        QLineEdit elsewhere; // another window of the program, such as the archive's search
        elsewhere.show();
        activate(&elsewhere);
        elsewhere.setFocus();
        QCOMPARE(QApplication::focusWidget(), &elsewhere);
        QToolButton *pressed = button(note, name.toLatin1().constData());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), note);
        if (pressed == note->bOpens) {
            QCOMPARE(note->state(), 0);
            QTRY_COMPARE(QApplication::focusWidget(), note);
            QTest::mouseClick(pressed, Qt::LeftButton);
            QCOMPARE(note->state(), -1);
        }
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed "));
        QVERIFY(elsewhere.text().isEmpty());
        QVERIFY(editor->toPlainText().startsWith(QStringLiteral("typed text")));
    }

    // A loaded note, and the archive's preview of one, shows its first line with the caret at the
    // start of the text, however long the text is.
    void opensAtTheStart_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("on the desktop") << false;
        QTest::newRow("in the archive") << true;
    }
    void opensAtTheStart()
    {
        QFETCH(bool, preview);
        QByteArray lines;
        for (int i = 1; i <= 20; ++i)
            lines += "line " + QByteArray::number(i) + "\\par ";
        const int id = storeNote(QSize(240, 240), lines);
        std::unique_ptr<TfSObject> archived;
        TfSObject *note = nullptr;
        if (preview) {
            archived = std::make_unique<TfSObject>(settings(), nullptr, TfSObject::Mode::Preview);
            archived->resize(240, 240);
            archived->loadPreview(id, noteRow(id).get());
            archived->show();
            note = archived.get();
        } else {
            note = openNote(id);
        }
        QVERIFY(QTest::qWaitForWindowExposed(note));
        TRichEdit *editor = note->sObject()->funcobj;
        QTRY_VERIFY(editor->verticalScrollBar()->maximum() > 0);
        QCOMPARE(editor->textCursor().position(), 0);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
        QCOMPARE(editor->cursorForPosition(QPoint(4, 4)).block().text(), QStringLiteral("line 1"));
    }

    // What is typed after loading takes the format at the caret, the note's own. A note emptied
    // of all its text, loaded or new, keeps the note's font, every part of it, for what is typed
    // next, also after a click into the empty text.
    void typedTextTakesTheNotesFormat_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: a note made in this run
        QTest::newRow("loaded") << QByteArray("\\b\\i stored\\par ");
        // An empty line keeps its own format, and the text its first line's when emptied.
        QTest::newRow("loaded, first line empty")
            << QByteArray("\\fs40\\b0 \\par\\b\\i stored\\par ");
        QTest::newRow("made in this run") << QByteArray();
    }
    void typedTextTakesTheNotesFormat()
    {
        QFETCH(QByteArray, stored);
        const bool loaded = !stored.isEmpty();
        settings().set(SettingKey::fontName, QStringLiteral("DejaVu Sans Mono"));
        settings().set(SettingKey::fontSize, 10);
        settings().set(SettingKey::fontColor, 0x0000C0); // red, as 0x00BBGGRR
        for (SettingKey style : {SettingKey::fontBold, SettingKey::fontItalic,
                                 SettingKey::fontUnder, SettingKey::fontStrike})
            settings().set(style, -1);
        TfSObject *note = nullptr;
        if (loaded) {
            note = openNote(
                storeNote(QSize(300, 250), "{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs28" + stored));
        } else {
            note = NoteFixture::newWindow();
            note->setId(TestDb::insertNote());
            note->setUnrolledSize(QSize(300, 250));
            note->setRollState(-1);
            note->show();
            note->getObject();
        }
        TRichEdit *editor = note->sObject()->funcobj;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("more "));
        auto formatAt = [editor](int position) {
            QTextCursor cursor(editor->document());
            cursor.setPosition(position);
            return cursor.charFormat();
        };
        if (stored.startsWith("\\b\\i")) {
            QCOMPARE(editor->toPlainText(), QStringLiteral("more stored"));
            const QTextCharFormat typed = formatAt(2);
            QCOMPARE(typed.fontPointSize(), 14.0);
            QCOMPARE(typed.fontWeight(), int(QFont::Bold));
            QVERIFY(typed.fontItalic());
            QVERIFY(!typed.fontUnderline());
            QCOMPARE(typed.fontFamilies().toStringList(),
                     QStringList{QStringLiteral("DejaVu Serif")});
        }

        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->toPlainText(), QString());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::keyClicks(editor, QStringLiteral("new"));
        const QTextCharFormat again = formatAt(2);
        QCOMPARE(again.fontFamilies().toStringList(),
                 QStringList{QStringLiteral("DejaVu Sans Mono")});
        QCOMPARE(again.fontPointSize(), 10.0);
        QCOMPARE(again.fontWeight(), int(QFont::Bold));
        QVERIFY(again.fontItalic());
        QVERIFY(again.fontUnderline());
        QVERIFY(again.fontStrikeOut());
        QCOMPARE(again.foreground().color(), QColor(0xC0, 0, 0));
    }

    // Every note window is named by its first line, one made in this run too, and the name
    // follows edits of that line; a note without a first line bears the program's name.
    void windowTitleFollowsTheFirstLine()
    {
        TfSObject *note = NoteFixture::newWindow();
        note->setId(TestDb::insertNote());
        note->setUnrolledSize(QSize(300, 250));
        note->setRollState(-1);
        note->show();
        note->getObject();
        QCOMPARE(note->windowTitle(), QGuiApplication::applicationDisplayName());
        TRichEdit *editor = note->sObject()->funcobj;
        QTest::keyClicks(editor, QStringLiteral("Shopping"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("milk"));
        QCOMPARE(note->windowTitle(), QStringLiteral("Shopping"));
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, QStringLiteral("My "));
        QCOMPARE(note->windowTitle(), QStringLiteral("My Shopping"));
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(note->windowTitle(), QGuiApplication::applicationDisplayName());
    }

    // ---- the caption bar ----

    // At every width down to the smallest note, rolled up or not, the six caption buttons stand
    // side by side, whole and inside the note; the caption text gives way.
    void captionButtonsSideBySide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rolledUp");
        for (int width : {120, 160, 240}) {
            QTest::addRow("%d unrolled", width) << width << false;
            QTest::addRow("%d rolled up", width) << width << true;
        }
    }
    void captionButtonsSideBySide()
    {
        QFETCH(int, width);
        QFETCH(bool, rolledUp);
        const int id =
            storeNote(QSize(width, 200), "A first line longer than any note is wide\\par");
        TfSObject *note = openNote(id);
        if (rolledUp)
            note->bOpensClick();
        QVERIFY(note->menu_showed());
        QTRY_COMPARE(note->size(), QSize(width, rolledUp ? note->captionHeight() : 200));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        int left = 0;
        for (QToolButton *b : {note->bExpress, note->bColor, note->bTopMost, note->bOpens,
                               note->bArchive, note->bClose}) {
            QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
            QCOMPARE(b->size(), QSize(18, 20));
            const QRect place(b->mapTo(note, QPoint(0, 0)), b->size());
            QVERIFY2(place.left() >= left, qPrintable(b->objectName()));
            QVERIFY2(place.right() < width, qPrintable(b->objectName()));
            QCOMPARE(note->childAt(place.center()), b);
            left = place.right() + 1;
        }
        auto *caption = qobject_cast<CaptionLabel *>(note->lbCaption);
        QVERIFY(caption);
        QVERIFY(caption->mapTo(note, QPoint(caption->width(), 0)).x() <=
                note->bExpress->mapTo(note, QPoint(0, 0)).x());
        QVERIFY(caption->fontMetrics().horizontalAdvance(caption->shownText()) <= caption->width());
        if (rolledUp) {
            QCOMPARE(caption->text(), QStringLiteral("A first line longer than any note is wide"));
            QVERIFY(caption->shownText() != caption->text());
        }
    }

    // A drag of the size grip stores the note's size once, when it ends, as a move stores its
    // place. While saves fail it waits for nothing: the size goes with the next save that works.
    void gripDragStoresOnce_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("saves work") << false;
        QTest::newRow("saves fail") << true;
    }
    void gripDragStoresOnce()
    {
        QFETCH(bool, failing);
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        QTRY_COMPARE(note->size(), QSize(300, 250));
        QVERIFY(pDB->CMD(QStringLiteral("create temp table writes (n integer)")));
        QVERIFY(pDB->CMD(QStringLiteral("create temp trigger counted after update on objects "
                                        "begin insert into writes values (1); end")));
        const auto cleanUp = qScopeGuard([] {
            pDB->CMD(QStringLiteral("drop trigger temp.counted"));
            pDB->CMD(QStringLiteral("drop table temp.writes"));
        });
        NoteFixture::host().failing = failing;
        QLabel *grip = note->Image1;
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        for (int i = 0; i < 20; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 2), grip->mapToGlobal(QPointF(3, 2)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grip, &move);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(note->size(), QSize(360, 290));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from temp.writes")), 0);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(3, 2));
        QCoreApplication::processEvents();
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from temp.writes")), failing ? 0 : 1);
        QCOMPARE(column(id, "w").toInt(), failing ? 300 : 360);
        QCOMPARE(note->saveFailed(), failing);
        NoteFixture::host().failing = false;
        QVERIFY(note->saveAutomatically());
        QCOMPARE(column(id, "w").toInt(), 360);
        QCOMPARE(column(id, "h").toInt(), 290);
        QVERIFY(!note->saveFailed());
    }

    // An attribute that cannot be stored is told to the program around the note, as a text
    // that cannot, and goes with the next save that works.
    void failedAttributeSaveIsTold()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        QVERIFY(pDB->CMD(QStringLiteral("create temp trigger refuse before update on objects "
                                        "begin select raise(abort, 'refused by the test'); end")));
        note->bColorClick();
        QVERIFY(pDB->CMD(QStringLiteral("drop trigger temp.refuse")));
        QCOMPARE(NoteFixture::host().saveFailures.size(), 1);
        QVERIFY(NoteFixture::host().saveFailures.first().contains(
            QStringLiteral("refused by the test")));
        QVERIFY(note->saveFailed());
        QCOMPARE(column(id, "cl").toInt(), 2);
        QVERIFY(note->saveAutomatically());
        QCOMPARE(column(id, "cl").toInt(), 3);
    }

    // ---- controls ----

    void rollUpKeepsExactHeight()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->resize(300, 277);
        QTRY_COMPARE(note->height(), 277);
        note->bOpensClick();
        QCOMPARE(note->state(), 0);
        QTRY_COMPARE(note->height(), note->captionHeight());
        QCOMPARE(column(id, "st").toInt(), 0);
        QCOMPARE(column(id, "h").toInt(), 277);
        note->bOpensClick();
        QTRY_COMPARE(note->height(), 277);
        QCOMPARE(column(id, "st").toInt(), -1);
    }

    void resizeBelowMinimumIsCorrectedAndStored()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->resize(80, 60);
        QTRY_COMPARE(note->size(), QSize(120, 120));
        QTRY_COMPARE(column(id, "w").toInt(), 120);
        QCOMPARE(column(id, "h").toInt(), 120);
    }

    void moveStoresPositionOnRelease()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->move(100, 100);
        QTRY_COMPARE(note->pos(), QPoint(100, 100));
        note->saveParams();
        const QPoint grab = note->lbCaption->mapToGlobal(QPoint(5, 5));
        mouse(note->lbCaption, QEvent::MouseButtonPress, grab);
        mouse(note->lbCaption, QEvent::MouseMove, grab + QPoint(30, 40));
        QTRY_COMPARE(note->pos(), QPoint(130, 140));
        QCOMPARE(column(id, "l").toInt(), 100);
        mouse(note->lbCaption, QEvent::MouseButtonRelease, grab + QPoint(30, 40));
        QCOMPARE(column(id, "l").toInt(), 130);
        QCOMPARE(column(id, "t").toInt(), 140);
    }

    void colourFourGoesToOne()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        note->setColor(4);
        note->bColorClick();
        QCOMPARE(note->lbTag(), 1);
        QCOMPARE(column(id, "cl").toInt(), 1);
        QCOMPARE(note->Panel2->palette().color(QPalette::Window), toQColor(colors[1]));
        QCOMPARE(note->sObject()->funcobj->palette().color(QPalette::Base), toQColor(colors[1]));
        // The caption keeps its blue text on every colour.
        QCOMPARE(note->lbCaption->palette().color(QPalette::Window), toQColor(colors[1]));
        QCOMPARE(note->lbCaption->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // The button shows the colour a click gives next; the tray entry the note's own.
        QVERIFY(samePicture(note->bColor->icon(), Glyphs::colorButton(2)));
        QAction *item = NoteFixture::trayMenu().actions().value(0);
        QCOMPARE(item->data().toInt(), note->Tag());
        QVERIFY(samePicture(item->icon(), Glyphs::colorSwatch(1).pixmap(16, 16)));
    }

    // The fold timer runs only while an open panel may fold by the settings: a panel folded by
    // its button, or one that folds only by it, leaves no timer waking the program for nothing.
    void panelFolding_data()
    {
        QTest::addColumn<int>("autoClose");
        QTest::addColumn<bool>("mouseOnButtons");
        QTest::addColumn<bool>("folds");
        QTest::newRow("after 10 s") << 0 << false << true;
        QTest::newRow("mouse on a button") << 0 << true << false;
        QTest::newRow("only by its button") << 1 << false << false;
    }
    void panelFolding()
    {
        QFETCH(int, autoClose);
        QFETCH(bool, mouseOnButtons);
        QFETCH(bool, folds);
        settings().set(SettingKey::rgAutoClose, autoClose);
        TfSObject *note = openNote(TestDb::insertNote());
        QTimer *timer = note->findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(note->menu_showed());
        QCOMPARE(timer->isActive(), autoClose == 0);
        note->bExpressClick();
        QVERIFY(!note->menu_showed());
        QVERIFY(!timer->isActive());
        note->bExpressClick();
        QVERIFY(note->menu_showed());
        QVERIFY(!note->bColor->isHidden());
        QCOMPARE(timer->isActive(), autoClose == 0);
        if (mouseOnButtons)
            hover(note, "bColor", QEvent::Enter);
        note->Timer1Timer();
        QCOMPARE(!note->menu_showed(), folds);
        QCOMPARE(note->bColor->isHidden(), folds);
        QCOMPARE(timer->isActive(), !folds && autoClose == 0);
        // Folding chosen while a panel is open starts the timer; not folding stops it.
        settings().set(SettingKey::rgAutoClose, 1);
        QVERIFY(!timer->isActive());
        settings().set(SettingKey::rgAutoClose, 0);
        QCOMPARE(timer->isActive(), note->menu_showed());
        settings().set(SettingKey::rgAutoClose, autoClose);
    }

    // At rest a note runs no timer: none folds a panel that is folded or folds only by its
    // button, none saves while saves go with the focus, and the cursor in the text stops
    // blinking until the next key. Saving every ten minutes keeps its timer.
    void noTimerAtRest_data()
    {
        QTest::addColumn<int>("autoClose");
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<QStringList>("running");
        QTest::newRow("delivered settings") << 1 << 0 << QStringList();
        QTest::newRow("folded after 10 s") << 0 << 0 << QStringList();
        QTest::newRow("saving every 10 minutes") << 1 << 1 << QStringList{"saveTimer"};
    }
    void noTimerAtRest()
    {
        QFETCH(int, autoClose);
        QFETCH(int, autoSave);
        QFETCH(QStringList, running);
        settings().set(SettingKey::rgAutoClose, autoClose);
        settings().set(SettingKey::rgAutoSave, autoSave);
        const int restMs = TRichEdit::cursorRestMs;
        const auto restoreRest = qScopeGuard([restMs] { TRichEdit::cursorRestMs = restMs; });
        TRichEdit::cursorRestMs = 0;
        QStyleHints *hints = QGuiApplication::styleHints();
        const int flashTime = hints->cursorFlashTime();
        QVERIFY(flashTime > 0);
        TfSObject *note = openNote(TestDb::insertNote());
        activate(note);
        TRichEdit *editor = note->sObject()->funcobj;
        QCOMPARE(QApplication::focusWidget(), editor);
        note->Timer1Timer();
        QTRY_VERIFY(!editor->cursorBlinks());
        QCOMPARE(hints->cursorFlashTime(), 0);
        QStringList active;
        for (const QTimer *timer : note->findChildren<QTimer *>()) {
            if (timer->isActive())
                active.append(timer->objectName());
        }
        QCOMPARE(active, running);
        // The next key wakes the cursor; the program's flash time is back once the note is left.
        TRichEdit::cursorRestMs = 60000;
        QTest::keyClick(editor, Qt::Key_End);
        QVERIFY(editor->cursorBlinks());
        QWidget other;
        other.show();
        activate(&other);
        QCOMPARE(hints->cursorFlashTime(), flashTime);
    }

    // While the mouse is on the colour, roll-up or delete button, the timer's tick leaves the
    // panel open: the person is about to click. Once the mouse has left, the next tick folds it.
    void hoverKeepsThePanelOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("colour") << "bColor";
        QTest::newRow("roll-up") << "bOpens";
        QTest::newRow("delete") << "bClose";
    }
    void hoverKeepsThePanelOpen()
    {
        QFETCH(QString, name);
        const QByteArray buttonName = name.toLatin1();
        settings().set(SettingKey::rgAutoClose, 0);
        TfSObject *note = openNote(TestDb::insertNote());
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QToolButton *express = button(note, "bExpress");
        QToolButton *colour = button(note, "bColor");
        if (colour->isHidden())
            QTest::mouseClick(express, Qt::LeftButton);
        QVERIFY(colour->isVisible());
        hover(note, buttonName.constData(), QEvent::Enter);
        note->Timer1Timer();
        QVERIFY(colour->isVisible());
        QVERIFY(button(note, buttonName.constData())->isVisible());
        hover(note, buttonName.constData(), QEvent::Leave);
        note->Timer1Timer();
        QVERIFY(colour->isHidden());
        QVERIFY(button(note, "bClose")->isHidden());
    }

    // Rolled up, the note shows only its caption bar, which shows the text's first line; the
    // line is stored as the note's head. Rolled down, the caption is empty again over the text.
    void rollingShowsTheFirstLineAsCaption()
    {
        const int id = TestDb::insertNote();
        TfSObject *note = openNote(id);
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QTRY_COMPARE(note->height(), 250);
        auto *caption = note->findChild<QLabel *>(QStringLiteral("lbCaption"));
        QTextEdit *editor = note->findChild<QTextEdit *>();
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("shopping"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("milk"));
        QCOMPARE(caption->text(), QString());
        QToolButton *roll = button(note, "bOpens");
        if (roll->isHidden())
            QTest::mouseClick(button(note, "bExpress"), Qt::LeftButton);
        QTest::mouseClick(roll, Qt::LeftButton);
        QCOMPARE(caption->text(), QStringLiteral("shopping"));
        QTRY_COMPARE(note->height(), note->captionHeight());
        QCOMPARE(column(id, "st").toInt(), 0);
        QCOMPARE(column(id, "head").toString(), QStringLiteral("shopping"));
        QTest::mouseClick(roll, Qt::LeftButton);
        QCOMPARE(caption->text(), QString());
        QTRY_COMPARE(note->height(), 250);
        QCOMPARE(column(id, "st").toInt(), -1);
        QVERIFY(editor->isVisible());
    }

    void sliderSpringsBackTo50()
    {
        TfSObject *note = openNote(TestDb::insertNote());
        QCOMPARE(note->alphaBlendValue(), 220);
        note->smTrackBar->setValue(0);
        QCOMPARE(note->smTrackBar->value(), 50);
        QCOMPARE(note->alphaBlendValue(), 50);
        note->smTrackBar->setValue(255);
        QCOMPARE(note->alphaBlendValue(), 255);
    }

    // The archive's preview shows the content only and writes nothing.
    void previewWindow()
    {
        const int id = TestDb::insertNote();
        pDB->CMD(QStringLiteral("update objects set tData='kept' where nid_object=%1").arg(id));
        TfSObject preview(settings(), nullptr, TfSObject::Mode::Preview);
        QVERIFY(preview.simpleMode());
        QVERIFY(!preview.lvIcons && !preview.smTrackBar && !preview.pspl);
        // The content alone: no caption bar, no bottom strip.
        QVERIFY(preview.Panel1->isHidden());
        QVERIFY(preview.sBevel1->isHidden());
        QVERIFY(preview.pnlBottom->isHidden());
        preview.loadPreview(id, noteRow(id).get());
        QVERIFY(preview.sObject()->funcobj->isReadOnly());
        // Whatever the mouse does in it.
        preview.resize(300, 250);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QWidget *text = preview.sObject()->funcobj->viewport();
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseClick(text, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        QVERIFY(preview.sObject()->funcobj->isReadOnly());
        QTest::keyClicks(preview.sObject()->funcobj, QStringLiteral("typed"));
        QVERIFY(!preview.sObject()->funcobj->toPlainText().contains(QStringLiteral("typed")));
        QVERIFY(!preview.acceptDrops());
        preview.sObject()->funcobj->setPlainText(QStringLiteral("changed"));
        preview.resize(500, 400);
        deactivate(&preview);
        preview.saveTimerTimer();
        QVERIFY(!preview.idleSaveTimer->isActive());
        QVERIFY(preview.saveParams());
        QCOMPARE(column(id, "tData").toString(), QStringLiteral("kept"));
        QCOMPARE(column(id, "w").toInt(), 300);
    }

    // A stored 1 (a file edited by hand) counts as on top; one click puts the note off top.
    void onTopButtonToggles()
    {
        const int id = TestDb::insertNote();
        pDB->CMD(QStringLiteral("update objects set tm=1 where nid_object=?"), {id});
        TfSObject *note = openNote(id);
        QCOMPARE(note->topmost(), -1);
        QVERIFY(note->windowFlags() & Qt::WindowStaysOnTopHint);
        note->bTopMostClick();
        QCOMPARE(note->topmost(), 0);
        QVERIFY(!(note->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(column(id, "tm").toInt(), 0);
        note->bTopMostClick();
        QCOMPARE(note->topmost(), -1);
        QVERIFY(note->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(column(id, "tm").toInt(), -1);
    }

    // The text keeps its width whether the scroll bar is needed or not: a bar that came and went
    // would have an edit lay the text out again at the other width.
    void textWidthIgnoresTheScrollBar()
    {
        TfSObject *note = openNote(storeNote(QSize(300, 250), "short\\par"));
        QVERIFY(QTest::qWaitForWindowExposed(note));
        TRichEdit *editor = note->sObject()->funcobj;
        QCOMPARE(editor->verticalScrollBar()->maximum(), 0);
        const qreal width = editor->document()->textWidth();
        const int viewportWidth = editor->viewport()->width();
        editor->moveCursor(QTextCursor::End);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(editor->verticalScrollBar()->maximum() > 0);
        QCOMPARE(editor->document()->textWidth(), width);
        QCOMPARE(editor->viewport()->width(), viewportWidth);
    }

    // The caption buttons show pictures only: their hints also name them.
    void captionButtonsAreNamed()
    {
        TfSObject *note = openNote(TestDb::insertNote());
        for (QToolButton *button : {note->bExpress, note->bColor, note->bTopMost, note->bOpens,
                                    note->bArchive, note->bClose}) {
            QVERIFY(!button->toolTip().isEmpty());
            QCOMPARE(button->accessibleName(), button->toolTip());
        }
        QCOMPARE(note->bArchive->accessibleName(), QStringLiteral("Archive the note"));
    }

    void altF4IsRefused()
    {
        TfSObject *note = openNote(TestDb::insertNote());
        QVERIFY(!note->close());
        QVERIFY(note->isVisible());
    }
};

QTEST_MAIN(TestNoteWindow)
#include "tst_notewindow.moc"
