#include "Colors.h"
#include "Forms.h"
#include "ProgramValues.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfMesageDlg.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfMesageDlg.h"
#include "ui_TfOptions.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Note windows and the note list of the shell, in one process on one program folder.
class TestNoteWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;

    Ui::TfOptions &o() { return *fOptions->ui; }

    static QVariant column(int id, const char *name)
    {
        auto ds = pDB->QRY(QStringLiteral("select %1 from objects where nid_object=%2")
                               .arg(QLatin1String(name))
                               .arg(id));
        return ds->Fields(0).AsVariant();
    }

    static int insertNote(
        const QString &values = QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 0, 1, 0, 150"))
    {
        pDB->CMD(
            QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, "
                           "ty, arch, PictureHeight) values (%1)")
                .arg(values));
        return pDB->Int(QStringLiteral("select max(nid_object) from objects"));
    }

    // A window over a stored row, built as loading builds it.
    static TfSObject *openNote(int id)
    {
        Main->CreateObject(true);
        TfSObject *note = fSObject;
        note->id = id;
        note->h = 250;
        note->resize(300, 250);
        note->setRollState(-1);
        note->move(40, 50);
        note->lbTag = 2;
        note->topmost = 0;
        note->getObject();
        Main->addToMenu();
        note->show();
        return note;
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

private slots:
    void initTestCase()
    {
        ShellFixture::startIn(m_dir.path(), m_config.path(), QStringLiteral("3005=empty note"));
    }

    void init()
    {
        ShellFixture::resetNotes();
        Main->getParams();
        noSaveParams = false;
        previewCreation = false;
    }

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
        QTest::newRow("noSaveParams") << "nosave" << false << false << false;
        QTest::newRow("closed") << "closed" << false << false << false;
        QTest::newRow("before getObject") << "early" << false << false << false;
    }
    void saveParamsColumnSets()
    {
        QFETCH(QString, situation);
        QFETCH(bool, geometry);
        QFETCH(bool, top);
        QFETCH(bool, anything);
        const int id = insertNote(QStringLiteral("'n', 1, 1, 2, 3, 4, 1, -1, -1, 1, 0, 5"));
        Main->CreateObject(true);
        TfSObject *note = fSObject;
        note->id = id;
        note->resize(300, 250);
        note->h = 250;
        note->state = -1;
        note->move(40, situation == QLatin1String("bottom")
                           ? QGuiApplication::primaryScreen()->virtualGeometry().height()
                           : 50);
        note->lbTag = 3;
        note->topmost = 0;
        if (situation != QLatin1String("early"))
            note->getObject();
        if (situation == QLatin1String("rolled"))
            note->state = 0;
        if (situation == QLatin1String("closed"))
            note->FormClose();
        noSaveParams = situation == QLatin1String("nosave");
        QVERIFY(note->saveParams());
        noSaveParams = false;
        QCOMPARE(column(id, "w").toInt() == 300, geometry);
        QCOMPARE(column(id, "l").toInt() == 40, geometry);
        QCOMPARE(column(id, "t").toInt() == 50, top);
        QCOMPARE(column(id, "PictureHeight").toInt() == 150, top);
        QCOMPARE(column(id, "cl").toInt() == 3, anything);
        QCOMPARE(!column(id, "dtChange").isNull(), anything);
    }

    void longHeadIsCut()
    {
        const int id = insertNote();
        TfSObject *note = openNote(id);
        note->head =
            QString(254, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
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
        o().rgAutoSave->setItemIndex(autoSave);
        appStarted = started;
        const int id = insertNote();
        TfSObject *note = openNote(id);
        note->sObject->funcobj->setPlainText(QStringLiteral("first\nsecond"));
        deactivate(note);
        QCOMPARE(column(id, "tData").toString() == QLatin1String("first\r\nsecond\r\n"),
                 savedOnFocusLoss);
        note->saveTimerTimer();
        QCOMPARE(column(id, "tData").toString() == QLatin1String("first\r\nsecond\r\n"),
                 savedOnFocusLoss || savedByTimer);
        if (savedOnFocusLoss || savedByTimer)
            QVERIFY(column(id, "data").toByteArray().startsWith("{\\rtf1"));
    }

    void everyOpenNoteIsSavedAtExit()
    {
        o().rgAutoSave->setItemIndex(1);
        const int kept = insertNote();
        const int closed = insertNote();
        openNote(kept)->sObject->funcobj->setPlainText(QStringLiteral("typed"));
        TfSObject *gone = openNote(closed);
        gone->sObject->funcobj->setPlainText(QStringLiteral("not again"));
        gone->FormClose();
        pDB->CMD(
            QStringLiteral("update objects set tData='before' where nid_object=%1").arg(closed));
        closeNotesAtExit();
        QCOMPARE(column(kept, "tData").toString(), QStringLiteral("typed\r\n"));
        QCOMPARE(column(closed, "tData").toString(), QStringLiteral("before"));
        QVERIFY(listSObjects.isEmpty());
    }

    // ---- controls ----

    void rollUpKeepsExactHeight()
    {
        const int id = insertNote();
        TfSObject *note = openNote(id);
        note->resize(300, 277);
        QTRY_COMPARE(note->height(), 277);
        note->bOpensClick();
        QCOMPARE(note->state, 0);
        QTRY_COMPARE(note->height(), note->captionHeight());
        QCOMPARE(column(id, "st").toInt(), 0);
        QCOMPARE(column(id, "h").toInt(), 277);
        note->bOpensClick();
        QTRY_COMPARE(note->height(), 277);
        QCOMPARE(column(id, "st").toInt(), -1);
    }

    void resizeBelowMinimumIsCorrectedAndStored()
    {
        const int id = insertNote();
        TfSObject *note = openNote(id);
        note->resize(80, 60);
        QTRY_COMPARE(note->size(), QSize(120, 120));
        QTRY_COMPARE(column(id, "w").toInt(), 120);
        QCOMPARE(column(id, "h").toInt(), 120);
    }

    void moveStoresPositionOnRelease()
    {
        const int id = insertNote();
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
        const int id = insertNote();
        TfSObject *note = openNote(id);
        note->lbTag = 4;
        note->bColorClick();
        QCOMPARE(note->lbTag, 1);
        QCOMPARE(column(id, "cl").toInt(), 1);
        QCOMPARE(note->Panel2->palette().color(QPalette::Window), toQColor(colors[1]));
        QCOMPARE(note->sObject->funcobj->palette().color(QPalette::Base), toQColor(colors[1]));
        // The caption keeps its blue text on every colour.
        QCOMPARE(note->lbCaption->palette().color(QPalette::Window), toQColor(colors[1]));
        QCOMPARE(note->lbCaption->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(note->bColor->icon().cacheKey(), Main->bColor[2]->icon().cacheKey());
        QAction *item = Main->TrayPopupMenu->actions().value(0);
        QCOMPARE(item->data().toInt(), note->Tag);
        QCOMPARE(item->icon().cacheKey(), Main->imlColors.at(0).cacheKey());
    }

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
        o().rgAutoClose->setItemIndex(autoClose);
        TfSObject *note = openNote(insertNote());
        note->menu_showed = false;
        note->buttonsUnVisible();
        const int timerBefore = note->Timer1->timerId();
        note->bExpressClick();
        QVERIFY(note->menu_showed);
        QVERIFY(!note->bColor->isHidden());
        // The timer runs from creation; opening the panel does not restart it.
        QCOMPARE(note->Timer1->timerId(), timerBefore);
        note->thisMouse = mouseOnButtons;
        note->Timer1Timer();
        QCOMPARE(!note->menu_showed, folds);
        QCOMPARE(note->bColor->isHidden(), folds);
        QCOMPARE(note->Timer1->isActive(), !folds);
        if (folds) {
            note->bExpressClick(); // a later opening starts a full interval again
            QVERIFY(note->Timer1->isActive());
        }
    }

    void sliderSpringsBackTo50()
    {
        TfSObject *note = openNote(insertNote());
        QCOMPARE(note->alphaBlendValue, 220);
        note->smTrackBar->setValue(0);
        QCOMPARE(note->smTrackBar->value(), 50);
        QCOMPARE(note->alphaBlendValue, 50);
        note->smTrackBar->setValue(255);
        QCOMPARE(note->alphaBlendValue, 255);
    }

    // The archive's preview shows the content only and writes nothing.
    void previewWindow()
    {
        const int id = insertNote();
        pDB->CMD(QStringLiteral("update objects set tData='kept' where nid_object=%1").arg(id));
        previewCreation = true;
        Main->CreateObject(false);
        previewCreation = false;
        TfSObject *preview = fSObject;
        QVERIFY(!listSObjects.contains(preview));
        QVERIFY(preview->simpleMode);
        QVERIFY(!preview->lvIcons && !preview->smTrackBar && !preview->pspl);
        preview->id = id;
        preview->getObject();
        QVERIFY(!preview->acceptDrops());
        preview->sObject->funcobj->setPlainText(QStringLiteral("changed"));
        preview->resize(500, 400);
        deactivate(preview);
        preview->saveTimerTimer();
        QVERIFY(preview->saveParams());
        QCOMPARE(column(id, "tData").toString(), QStringLiteral("kept"));
        QCOMPARE(column(id, "w").toInt(), 300);
        delete preview;
    }

    void altF4IsRefused()
    {
        TfSObject *note = openNote(insertNote());
        QVERIFY(!note->close());
        QVERIFY(note->isVisible());
    }

    // ---- new notes ----

    void newNotePlacement_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("previous"); // none, present, rolled, closed
        QTest::addColumn<int>("previousColour");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<int>("expectedColour");
        QTest::addColumn<int>("expectedTopmost");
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
        o().edX->setText(QStringLiteral("30"));
        o().edY->setText(QStringLiteral("40"));
        o().edW->setText(QStringLiteral("200"));
        o().edH->setText(QStringLiteral("180"));
        o().rgScreenPosition->setItemIndex(position);
        o().rgSize->setItemIndex(size);
        o().rgColor->setItemIndex(colour);
        o().rgStyle->setItemIndex(style);
        if (previous != QLatin1String("none")) {
            Main->NewSObject();
            TfSObject *before = lastSObject;
            before->resize(333, 222);
            QTRY_COMPARE(before->size(), QSize(333, 222));
            before->lbTag = previousColour;
            if (previous == QLatin1String("rolled"))
                before->bOpensClick();
            if (previous == QLatin1String("closed"))
                before->FormClose();
        }
        const int rowsBefore = pDB->Int(QStringLiteral("select count(*) from objects"));
        Main->NewSObject();
        TfSObject *note = lastSObject;
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), rowsBefore + 1);
        QTRY_COMPARE(note->size(), expectedSize);
        QCOMPARE(note->lbTag, expectedColour);
        QCOMPARE(note->topmost, expectedTopmost);
        QCOMPARE(bool(note->windowFlags() & Qt::WindowStaysOnTopHint), expectedTopmost == -1);
        if (position == 1) {
            QCOMPARE(note->pos(), QPoint(30, 40));
        } else {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(note->geometry().center().x() / 2, screen.center().x() / 2);
        }
        // The row holds every attribute at once, and the tray has the note's entry on top.
        QCOMPARE(column(note->id, "w").toInt(), expectedSize.width());
        QCOMPARE(column(note->id, "cl").toInt(), expectedColour);
        QCOMPARE(column(note->id, "cnm_object").toString(), QStringLiteral("noname"));
        QCOMPARE(column(note->id, "nid_typeobj").toInt(), 1);
        QVERIFY(!column(note->id, "dtCreate").isNull());
        QAction *top = Main->TrayPopupMenu->actions().value(0);
        QCOMPARE(top->data().toInt(), note->Tag);
        QCOMPARE(top->text(), QStringLiteral("Tackly - empty note"));
        QVERIFY(note->menu_showed);
    }

    void failedNewNoteLeavesNothing()
    {
        const int windows = int(listSObjects.size());
        pDB->CMD(QStringLiteral("create trigger refuse before update on objects "
                                "begin select raise(abort, 'refused'); end"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Main->NewSObject());
        pDB->CMD(QStringLiteral("drop trigger refuse"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 0);
        QCOMPARE(int(listSObjects.size()), windows);
        QVERIFY(!pDB->CMD(QStringLiteral("commit"))); // no transaction was left open
    }

    // ---- loading at start-up ----

    void loadingFromRows()
    {
        objectsLoaded = false;
        const int shown =
            insertNote(QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 0, 1, 0, null"));
        const int rolled =
            insertNote(QStringLiteral("'n', 1, 300, 250, 60, 70, 1, 0, -1, 1, 0, 90"));
        insertNote(QStringLiteral("'n', 1, 300, 250, 60, 70, 1, -1, -1, 1, 1, 90"));  // archived
        insertNote(QStringLiteral("null, 1, 300, 250, 60, 70, 1, -1, -1, 1, 0, 90")); // no name
        const int broken =
            insertNote(QStringLiteral("'n', 1, null, 250, 60, 70, null, -1, -1, 1, 0, 90"));
        Main->loadObjects();
        objectsLoaded = true;
        QCOMPARE(listSObjects.size(), 3);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where cnm_object is null")),
                 0);
        TfSObject *first = listSObjects.at(0);
        QCOMPARE(first->id, shown);
        QCOMPARE(first->pos(), QPoint(40, 50));
        QCOMPARE(first->sObject->form->PictureHeight, 150);
        TfSObject *second = listSObjects.at(1);
        QCOMPARE(second->id, rolled);
        QCOMPARE(second->state, 0);
        QCOMPARE(second->height(), second->captionHeight());
        QCOMPARE(second->h, 250);
        QVERIFY(second->windowFlags() & Qt::WindowStaysOnTopHint);
        TfSObject *third = listSObjects.at(2);
        QCOMPARE(third->id, broken);
        QCOMPARE(third->lbTag, 1);
        QVERIFY(third->width() >= 120);
        // A strip height never stored is stored as 150.
        first->saveParams();
        QCOMPARE(column(shown, "PictureHeight").toInt(), 150);
        QCOMPARE(Main->TrayPopupMenu->actions().value(0)->data().toInt(), third->Tag);
    }

    // A file edited by hand: values that are no numbers take the defaults, the note still opens.
    void loadingRowWithTextInNumberColumns()
    {
        objectsLoaded = false;
        const int id = insertNote(
            QStringLiteral("'n', 1, 'wide', 250, '1e999', 70, 'red', 'up', -1, 1, 0, 'tall'"));
        Main->loadObjects();
        objectsLoaded = true;
        QCOMPARE(listSObjects.size(), 1);
        TfSObject *note = listSObjects.at(0);
        QCOMPARE(note->id, id);
        QCOMPARE(note->lbTag, 1);
        QCOMPARE(note->state, -1);
        QCOMPARE(note->height(), 250);
        QCOMPARE(note->sObject->form->PictureHeight, 150);
    }

    void loadingEmptyAndArchivedTables_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("windows");
        QTest::newRow("empty table") << "" << 1;
        QTest::newRow("only archived") << "'n', 1, 300, 250, 60, 70, 1, -1, -1, 1, 1, 90" << 0;
    }
    void loadingEmptyAndArchivedTables()
    {
        QFETCH(QString, rows);
        QFETCH(int, windows);
        if (!rows.isEmpty())
            insertNote(rows);
        Main->loadObjects();
        QCOMPARE(int(listSObjects.size()), windows);
    }

    // ---- message dialog ----

    void messageDialogResult_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("result");
        QTest::newRow("first button") << "first" << true;
        QTest::newRow("second button") << "second" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void messageDialogResult()
    {
        QFETCH(QString, closeWith);
        QFETCH(bool, result);
        QTimer::singleShot(100, [closeWith] {
            if (closeWith == QLatin1String("first"))
                fMesageDlg->ui->cxButton1->click();
            else if (closeWith == QLatin1String("second"))
                fMesageDlg->ui->cxButton2->click();
            else
                fMesageDlg->close();
        });
        QCOMPARE(showMesageDlg(QStringLiteral("Delete?"), QStringLiteral("Tackly"), false), result);
        QCOMPARE(fMesageDlg->ui->Label1->text(), QStringLiteral("Delete?"));
        QCOMPARE(fMesageDlg->windowTitle(), QStringLiteral("Tackly"));
    }

    void oneButtonMessage()
    {
        QTimer::singleShot(100, [] {
            QVERIFY(fMesageDlg->ui->cxButton2->isHidden());
            QCOMPARE(fMesageDlg->ui->cxButton1->x(), 29);
            fMesageDlg->ui->cxButton1->click();
        });
        QVERIFY(showMesageDlg(QStringLiteral("Damaged"), QString(), true));
        QTimer::singleShot(100, [] {
            QVERIFY(!fMesageDlg->ui->cxButton2->isHidden());
            fMesageDlg->ui->cxButton2->click();
        });
        QVERIFY(!showMesageDlg(QStringLiteral("Again"), QString(), false));
    }
};

QTEST_MAIN(TestNoteWindow)
#include "tst_notewindow.moc"
