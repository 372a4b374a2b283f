#include "Autostart.h"
#include "Forms.h"
#include "NoteList.h"
#include "Palette.h"
#include "ProgramState.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsRadioGroup.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The welcome note of the delivered database: its first start centres it, paints it in the pale
// palette and sets Tackly to start with the session; every later start leaves the person's
// choices as they are.
class TestWelcome : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_config;

    QString folder() const { return m_dir->path(); }

    // Starts as the program does: the forms, the interface texts, the notes.
    void start() const
    {
        ShellFixture::createFormsIn(folder());
        Main->getCaptions();
        Main->notes->loadObjects();
        objectsLoaded = true;
        appStarted = true;
    }
    // Ends as the program does: the notes saved and freed, the forms gone, the file closed.
    static void stop()
    {
        if (!Main)
            return;
        objectsLoaded = false;
        QVERIFY(Main->notes->closeNotesAtExit());
        destroyForms();
        delete pDB;
        pDB = nullptr;
    }

    static TfSObject *welcomeNote()
    {
        const QList<TfSObject *> notes = Main->notes->listSObjects();
        return notes.size() == 1 ? notes.first() : nullptr;
    }
    static bool centred(const TfSObject *note)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        return (note->frameGeometry().center() - area.center()).manhattanLength() <= 2;
    }
    static int paletteShown()
    {
        return ShellFixture::control<TsRadioGroup>("rgPalette")->ItemIndex();
    }
    static QString storedPalette()
    {
        return pDB->Str(QStringLiteral("select cValue from params where cName='rgPalette'"));
    }
    // The person drags the note by its caption.
    static void drag(TfSObject *note, QPoint by)
    {
        auto *caption = note->findChild<QLabel *>(QStringLiteral("lbCaption"));
        const QPoint grab = caption->mapToGlobal(QPoint(5, 5));
        for (const auto &[type, at] :
             {std::pair{QEvent::MouseButtonPress, grab}, std::pair{QEvent::MouseMove, grab + by},
              std::pair{QEvent::MouseButtonRelease, grab + by}}) {
            QMouseEvent event(
                type, caption->mapFromGlobal(QPointF(at)), QPointF(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(caption, &event);
        }
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        ShellFixture::writeLanguage(folder(), QStringLiteral("English.lng"),
                                    QStringLiteral("English"), QString());
    }
    void cleanup() { stop(); }

    // Two starts of the delivered database with a choice made in between: the first start does
    // all three, the second leaves the choice as the person made it.
    void choicesStandAfterTheFirstStart_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("none") << "none";
        QTest::newRow("autostart switched off") << "autostart off";
        QTest::newRow("bright palette chosen") << "bright";
        QTest::newRow("note moved") << "moved";
    }
    void choicesStandAfterTheFirstStart()
    {
        QFETCH(QString, choice);
        TestDb::makeDatabase(folder(), QString(), true);
        start();
        TfSObject *note = welcomeNote();
        QVERIFY(note);
        QVERIFY(centred(note));
        QCOMPARE(paletteShown(), 1);
        const auto pale = colors;
        QVERIFY(Autostart().exists());
        QVERIFY(Main->Autorun->isChecked());
        const QPoint shownAt = note->pos();
        const QPoint movedBy(-150, 90);

        if (choice == QLatin1String("autostart off")) {
            Main->Autorun->trigger();
            QVERIFY(!Autostart().exists());
        } else if (choice == QLatin1String("bright")) {
            ShellFixture::control<TsRadioGroup>("rgPalette")->setItemIndex(0);
            fOptions->bOkClick();
            QCOMPARE(storedPalette(), QStringLiteral("0"));
        } else if (choice == QLatin1String("moved")) {
            drag(note, movedBy);
            QCOMPARE(note->pos(), shownAt + movedBy);
        }
        stop();

        start();
        note = welcomeNote();
        QVERIFY(note);
        const bool moved = choice == QLatin1String("moved");
        QCOMPARE(note->pos(), moved ? shownAt + movedBy : shownAt);
        const bool autostart = choice != QLatin1String("autostart off");
        QCOMPARE(Autostart().exists(), autostart);
        QCOMPARE(Main->Autorun->isChecked(), autostart);
        const bool bright = choice == QLatin1String("bright");
        QCOMPARE(paletteShown(), bright ? 0 : 1);
        QCOMPARE(storedPalette(), bright ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(colors == pale, !bright);
    }

    // A file used before (by an earlier Tackly, or repaired after the row of its first start was
    // lost) has had its first start: its welcome note is a note like any other.
    void usedFileKeepsItsChoices()
    {
        TestDb::makeDatabase(folder(),
                             QStringLiteral("delete from params where cName='firstStart';"
                                            "update params set cValue='0' where cName='rgPalette';"
                                            "update objects set l=40, t=50;"),
                             true);
        start();
        TfSObject *note = welcomeNote();
        QVERIFY(note);
        QCOMPARE(note->pos(), QPoint(40, 50));
        QCOMPARE(paletteShown(), 0);
        QVERIFY(!Autostart().exists());
        QVERIFY(!Main->Autorun->isChecked());
    }
};

QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
