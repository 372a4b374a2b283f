#include "BoxAnswers.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

// The note as a person handles it, in windows that the note list builds: the picture strip, its
// drag bar and the text sharing the note's height, shortcut icons in rows, the mouse in the text
// and a double click on the caption buttons.
class TestNoteHandling : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QTemporaryDir m_files;

    static NoteList &notes() { return *Main->notes; }
    static Settings &settings() { return Main->settings; }

    static QVariant column(int id, const char *name) { return TestDb::noteColumn(id, name); }

    // A stored note of three lines of text with the given size, number of shortcuts and strip
    // height.
    static int storeNote(QSize size, int shortcuts = 0, int pictureHeight = 150)
    {
        const int id =
            TestDb::insertNote(QStringLiteral("'n', 1, %1, %2, 40, 50, 1, -1, 0, 1, 0, %3")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(pictureHeight));
        QString paths;
        for (int i = 0; i < shortcuts; ++i)
            paths += QStringLiteral("/files/f%1.txt").arg(i) + QChar(0x00FB);
        pDB->CMD(QStringLiteral("update objects set ShortCuts=?, data=? where nid_object=?"),
                 {paths,
                  QByteArray("{\\rtf1\\ansi Welcome to Tackly!\\par Second line\\par Third}"), id});
        return id;
    }

    QString pictureFile(QSize size) const
    {
        const QString path =
            m_files.filePath(QStringLiteral("p%1x%2.png").arg(size.width()).arg(size.height()));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path, "PNG");
        return path;
    }

    static void storePicture(int id, const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, picture) "
                                "values (?, '.png', ?, ?)"),
                 {id, path, file.readAll()});
        pDB->CMD(QStringLiteral("update objects set ty=2 where nid_object=?"), {id});
    }

    static bool drop(TfSObject *note, const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        return note->WMDropFiles(&data);
    }

    // Loads the stored notes as start-up does; the window of note id.
    static TfSObject *startUp(int id)
    {
        appStarted = false;
        objectsLoaded = false;
        notes().loadObjects();
        appStarted = true;
        objectsLoaded = true;
        return window(id);
    }

    static TfSObject *window(int id)
    {
        for (TfSObject *note : notes().listSObjects()) {
            if (note->id() == id && !note->isClosed())
                return note;
        }
        return nullptr;
    }

    // Lets the windows lay themselves out as the event loop does.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

    // Shortcut icons, the strip, its bar and the text follow one another down the content area,
    // none covering another, and at least one line of text shows.
    static void verifyStacked(TfSObject *note)
    {
        settle();
        TfFunctional *form = note->sObject()->form;
        TRichEdit *editor = note->sObject()->funcobj;
        QVERIFY(form->pnScroller->isVisible());
        QVERIFY(note->pspl->isVisible());
        const QRect strip = form->pnScroller->geometry();
        const QRect bar = note->pspl->geometry();
        const QRect text = editor->geometry();
        QCOMPARE(strip.top(),
                 note->lvIcons->isVisible() ? note->lvIcons->geometry().bottom() + 1 : 0);
        QCOMPARE(bar.top(), strip.bottom() + 1);
        QCOMPARE(bar.height(), TPSplitter::BarHeight);
        QCOMPARE(bar.width(), strip.width());
        QCOMPARE(text.top(), bar.bottom() + 1);
        QVERIFY2(text.height() >= editor->oneLineHeight(),
                 qPrintable(QString::number(text.height())));
        QCOMPARE(text.bottom(), note->Panel2->height() - 1);
        // The pictures are as high as the strip shows them.
        for (PicturePanel *panel : form->picturePanels())
            QCOMPARE(panel->height(), form->scroller->height());
    }

private slots:
    void initTestCase()
    {
        ShellFixture::startIn(m_dir.path(), m_config.path(),
                              QStringLiteral("3005=empty note\n13009=Copy it"));
    }

    void init()
    {
        ShellFixture::resetNotes();
        settings().getParams();
        settings().set(SettingKey::rgShowPictures, 1);
    }

    // ---- the keyboard around a question ----

    // A question answered "No" leaves the keyboard where it was before it: on the picture
    // selected for Delete. A second Delete asks again, and no key meant for the picture reaches
    // the text.
    void deleteAnsweredNoKeepsTheKeyboardOnThePicture()
    {
        const int id = storeNote(QSize(300, 300));
        storePicture(id, pictureFile({60, 40}));
        TfSObject *note = startUp(id);
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        PicturePanel *panel = note->sObject()->form->picturePanels().value(0);
        QVERIFY(panel);
        QTest::mouseClick(panel->image, Qt::LeftButton);
        QVERIFY(panel->isSelected());
        QCOMPARE(QApplication::focusWidget(), panel);
        BoxAnswers answers;
        for (int asked = 1; asked <= 2; ++asked) {
            answers.next([](QDialog &box) {
                auto *no = box.findChild<QPushButton *>(QStringLiteral("cxButton2"));
                QVERIFY(no);
                no->click();
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            QCOMPARE(answers.boxes().size(), asked);
            QTRY_COMPARE(QApplication::activeWindow(), note);
            QTRY_COMPARE(QApplication::focusWidget(), panel);
        }
        QVERIFY(panel->isSelected());
        QCOMPARE(note->sObject()->form->picturePanels().size(), 1);
        QVERIFY(note->sObject()->funcobj->toPlainText().startsWith(QStringLiteral("Welcome")));
        QVERIFY(!note->sObject()->funcobj->document()->isModified());
    }

    // ---- the picture strip, its drag bar and the text ----

    void stripBarAndTextShareTheHeight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("shortcuts");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("stored"); // the strip height the drop stores
        QTest::newRow("welcome note, 300 x 200 picture")
            << QSize(360, 200) << 0 << QSize(300, 200) << 100;
        QTest::newRow("five shortcuts, 200 x 150 picture")
            << QSize(357, 257) << 5 << QSize(200, 150) << 128;
    }
    void stripBarAndTextShareTheHeight()
    {
        QFETCH(QSize, size);
        QFETCH(int, shortcuts);
        QFETCH(QSize, picture);
        QFETCH(int, stored);
        const int id = storeNote(size, shortcuts);
        TfSObject *note = startUp(id);
        QVERIFY(drop(note, pictureFile(picture)));
        verifyStacked(note);
        QCOMPARE(note->sObject()->form->PictureHeight, stored);
        QCOMPARE(column(id, "PictureHeight").toInt(), stored);

        // The same after a restart, and the strip shown lower keeps its stored height.
        notes().closeNotesAtExit();
        note = startUp(id);
        verifyStacked(note);
        QCOMPARE(note->sObject()->form->PictureHeight, stored);
        QCOMPARE(column(id, "PictureHeight").toInt(), stored);
    }

    // A stored strip higher than the note has room for is shown lower; the note made higher
    // gives it back its height. Only a drag changes what is stored.
    void storedStripHeightIsKept_data()
    {
        QTest::addColumn<bool>("rolledUp");
        QTest::newRow("unrolled") << false;
        QTest::newRow("rolled up, then unrolled") << true;
    }
    void storedStripHeightIsKept()
    {
        QFETCH(bool, rolledUp);
        const int id = storeNote(QSize(300, 260), 0, 302);
        storePicture(id, pictureFile({400, 400}));
        pDB->CMD(QStringLiteral("update objects set st=? where nid_object=?"),
                 {rolledUp ? 0 : -1, id});
        TfSObject *note = startUp(id);
        if (rolledUp)
            note->bOpensClick();
        QCOMPARE(note->height(), 260);
        verifyStacked(note);
        TfFunctional *form = note->sObject()->form;
        QVERIFY(form->pnScroller->height() < 302);
        note->resize(300, 500);
        verifyStacked(note);
        QCOMPARE(form->pnScroller->height(), 302);
        note->resize(300, 200);
        verifyStacked(note);
        QCOMPARE(form->PictureHeight, 302);
        QCOMPARE(column(id, "PictureHeight").toInt(), 302);
        QCOMPARE(column(id, "h").toInt(), 200);
    }

    // Dragging the bar far down stops where one line of text is left; the bar stays under the
    // strip, where it can be grabbed, and the height the user chose is stored.
    void dragStopsAtTheText()
    {
        const int id = storeNote(QSize(300, 356));
        storePicture(id, pictureFile({300, 200}));
        TfSObject *note = startUp(id);
        note->activateWindow();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(note, &activate);
        settle();
        TPSplitter *bar = note->pspl;
        TfFunctional *form = note->sObject()->form;
        QCOMPARE(form->pnScroller->height(), 150);
        for (int step : {190, 100}) {
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QMouseEvent move(QEvent::MouseMove, QPointF(5, step),
                             bar->mapToGlobal(QPointF(5, step)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, step));
            verifyStacked(note);
            QCOMPARE(note->sObject()->funcobj->height(), note->sObject()->funcobj->oneLineHeight());
        }
        const int highest = form->pnScroller->height();
        QVERIFY(highest > 150);
        QCOMPARE(form->PictureHeight, highest);
        QCOMPARE(column(id, "PictureHeight").toInt(), highest);
    }

    // ---- shortcut icons ----

    // The icons stand in rows of 80-pixel cells as soon as the note shows, after start-up as
    // after a restore from the archive.
    void shortcutIconsInRows_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("start-up") << false;
        QTest::newRow("restored") << true;
    }
    void shortcutIconsInRows()
    {
        QFETCH(bool, restored);
        const int id = storeNote(QSize(357, 257), 5);
        TfSObject *note = nullptr;
        if (restored) {
            note = notes().restoreNote(*pDB->QRY(
                QStringLiteral("select * from objects where nid_object=?"), QString(), {id}));
        } else {
            note = startUp(id);
        }
        QVERIFY(note->isVisible());
        QListWidget *list = note->lvIcons;
        // Four cells of 80 pixels fit the list's width: the fifth icon starts the second row.
        QCOMPARE(list->width(), 347);
        const QPoint first = list->visualItemRect(list->item(0)).topLeft();
        QList<QPoint> places;
        for (int i = 0; i < list->count(); ++i)
            places.append(list->visualItemRect(list->item(i)).topLeft() - first);
        QCOMPARE(places, (QList<QPoint>{{0, 0}, {80, 0}, {160, 0}, {240, 0}, {0, 80}}));
    }

    // ---- the mouse in the text ----

    // A right click opens the editor's menu with its usual actions; once it is closed, what is
    // typed goes into the text.
    void rightClickThenTyping()
    {
        TfSObject *note = startUp(storeNote(QSize(300, 250)));
        TRichEdit *editor = note->sObject()->funcobj;
        QApplication::setActiveWindow(note);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        const QPoint at = editor->viewport()->rect().center();
        QTest::mousePress(note->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          editor->viewport()->mapTo(note, at));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList items;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                items.append(action->objectName());
        }
        for (const char *name : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "select-all"})
            QVERIFY2(items.contains(QLatin1String(name)), name);
        // The copy item is Qt's own like the others, not the pictures' copy text (13009).
        QCOMPARE(
            menu->findChild<QAction *>(QStringLiteral("edit-copy"))->text().section('\t', 0, 0),
            QStringLiteral("&Copy"));
        QTest::mouseRelease(note->windowHandle(), Qt::RightButton, Qt::NoModifier,
                            editor->viewport()->mapTo(note, at));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClicks(editor, QStringLiteral(" typed"));
        QCOMPARE(editor->toPlainText().section('\n', -1), QStringLiteral("Third typed"));
    }

    // While the left button is held for selecting, the mouse changes nothing in the text; the
    // middle button pastes as in any text field.
    void mouseButtonsInTheText()
    {
        TfSObject *note = startUp(storeNote(QSize(300, 250)));
        TRichEdit *editor = note->sObject()->funcobj;
        QWidget *viewport = editor->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(editor->isReadOnly());
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!editor->isReadOnly());
        QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!editor->isReadOnly());
        QTest::mouseRelease(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!editor->isReadOnly());
    }

    // ---- the caption buttons under a double click ----

    // Opening the folded panel puts the delete button where the panel's button was. No further
    // click in that spot deletes, a double click's second click or a single one however much
    // later, until the pointer has left the spot; then a single click deletes at once when the
    // settings ask no question.
    void clicksOnTheFoldedButton_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("double click") << true;
        QTest::newRow("two single clicks") << false;
    }
    void clicksOnTheFoldedButton()
    {
        QFETCH(bool, doubleClick);
        settings().set(SettingKey::rgToDeleteArchive, 1);
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const auto restore = qScopeGuard(
            [interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        // Two single clicks: as far apart as a double click never is.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClick ? 60000 : 0);
        const int id = storeNote(QSize(300, 250));
        QPointer<TfSObject> note = startUp(id);
        note->bExpressClick();
        QVERIFY(!note->menu_showed());
        settle();
        const QPoint at = note->bExpress->mapTo(note, note->bExpress->rect().center());
        QTest::mouseMove(note->windowHandle(), at);
        QTest::mouseClick(note->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
        if (doubleClick)
            QTest::mouseDClick(note->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(note->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(note->menu_showed());
        QCOMPARE(note->childAt(at), note->bClose);
        QVERIFY(!note->isClosed());
        QVERIFY(note->isVisible());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where nid_object=?"), {id}),
                 1);

        QTest::mouseMove(note->windowHandle(), note->lbCaption->mapTo(note, QPoint(5, 5)));
        QTest::mouseMove(note->windowHandle(), at);
        QTest::mouseClick(note->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        // Closed, and freed.
        QTRY_VERIFY(!note);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where nid_object=?"), {id}),
                 0);
    }
};

QTEST_MAIN(TestNoteHandling)
#include "tst_notehandling.moc"
