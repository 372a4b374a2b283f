#include "BoxAnswers.h"
#include "DamagedDb.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "Repair.h"
#include "SaveTrouble.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QtEndian>
#include <memory>

// A damaged file met while the program runs leads to the repair, whichever way it is met: the
// person is told once that the file is damaged and that Tackly restarts to repair it, the text
// that could not be saved is kept, the program ends and its repair run starts. The damage lies
// where the start does not read, so only the running program can meet it.
class TestDamagedFile : public QObject
{
    Q_OBJECT
    static constexpr char Damaged[] =
        "The database seems to be damaged. The program will restart to repair it.";
    QTemporaryDir m_config;
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxAnswers> m_boxes; // nobody answers: each box is closed

    QString folder() const { return m_dir->path(); }
    QString database() const { return m_dir->filePath(QStringLiteral("tackly.mdb")); }
    QString rescued() const
    {
        QFile file(SaveTrouble::rescueFile(folder()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Whether the program has ended for its repair run: Main closed, the notes freed, and the
    // repair run to start once it has gone.
    static bool endedForRepair()
    {
        return !objectsLoaded && Main->notes->listSObjects().isEmpty() && Main->repairAtExit();
    }

    // Damages a page of the file under the running program, as a failing disk does; the
    // program's connection reads the file anew at its next statement.
    void damageUnderTheProgram(int page) const
    {
        DamagedDb::damagePage(database(), page);
        const quint32 counter = qFromBigEndian<quint32>(header().constData() + 24);
        QByteArray next(4, Qt::Uninitialized);
        qToBigEndian(counter + 1, next.data());
        DamagedDb::overwrite(database(), 1, 24, next);
    }
    QByteArray header() const
    {
        QFile file(database());
        return file.open(QIODevice::ReadOnly) ? file.read(100) : QByteArray(100, '\0');
    }
    // The first page of the list of free pages, which only a write that needs a page reads.
    int firstFreePage() const { return qFromBigEndian<quint32>(header().constData() + 32); }

    // Stored notes, loaded; the first `typed` of them hold text typed and not saved yet, long
    // enough to need new pages of the file.
    QList<TfSObject *> loadNotes(int count, int typed)
    {
        for (int i = 0; i < count; ++i)
            TestDb::insertNote();
        Main->notes->loadObjects();
        const QList<TfSObject *> loaded = Main->notes->listSObjects();
        for (int i = 0; i < typed; ++i) {
            QTextDocument *doc = loaded.at(i)->sObject()->funcobj->document();
            doc->setPlainText(QStringLiteral("typed in note %1 ").arg(i + 1).repeated(2000));
            doc->setModified(true);
        }
        return loaded;
    }

private slots:
    void initTestCase() { qputenv("HOME", QFile::encodeName(m_home.path())); }

    void init()
    {
        // A long name, as some people give their folders: the message names the rescue file.
        m_dir = std::make_unique<QTemporaryDir>(
            QDir::tempPath() +
            QStringLiteral("/Notes that I keep for my work at the office, at home and on the "
                           "way between them, with their pictures, sorted by "
                           "the year and by the month they were written in-XXXXXX"));
        m_boxes = std::make_unique<BoxAnswers>();
        ShellFixture::startIn(folder(), m_config.path(),
                              QStringLiteral("2201=The database seems to be damaged. The program "
                                             "will restart to repair it.\n"
                                             "15500=What you typed and could not be saved is "
                                             "kept in %1.\n"));
        // Pages of a deleted picture lie free.
        QVERIFY(
            pDB->CMD(QStringLiteral("insert into pictures (picture) values (zeroblob(200000))")));
        QVERIFY(pDB->CMD(QStringLiteral("delete from pictures")));
        objectsLoaded = true;
        appStarted = true;
    }
    void cleanup()
    {
        ShellFixture::clearNotes();
        destroyForms();
        delete pDB;
        pDB = nullptr;
        m_boxes.reset();
    }

    // Ctrl+Alt+N and the tray menu's New make a note the same way: on a file whose table of keys
    // given is damaged, each tells the person once and the program restarts for its repair.
    void newNoteOnADamagedFile_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("tray menu") << false;
        QTest::newRow("hot key") << true;
    }
    void newNoteOnADamagedFile()
    {
        QFETCH(bool, byKey);
        damageUnderTheProgram(DamagedDb::rootPage(database(), QStringLiteral("sqlite_sequence")));
        if (byKey)
            static_cast<FakeHotKeys *>(Main->hotKeys())->press(HotKeys::ModCtrlAlt, HotKeys::KeyN);
        else
            Main->New1->trigger();
        QCOMPARE(m_boxes->texts(), QStringList{QLatin1String(Damaged)});
        QTRY_VERIFY(endedForRepair());
    }

    // A note's own archive and delete buttons, a picture dropped on it and the Delete key on its
    // selected picture meet the damage as a save does: the person is told once that the file is
    // damaged and that Tackly restarts to repair it, and the program ends for its repair run; no
    // box of their own. A question asked first ends without harm, whether its answer or the
    // save that its showing caused meets the damage first.
    void noteOwnActionsOnADamagedFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("keys");  // damaged: the table of keys given, else the free pages
        QTest::addColumn<bool>("typed"); // text typed and not saved yet
        QTest::addColumn<bool>("asks");  // a question comes first
        QTest::newRow("archive button") << "bArchive" << false << true << false;
        QTest::newRow("delete button") << "bClose" << false << false << false;
        // The question takes the focus from the note, whose text is saved then.
        QTest::newRow("delete button, asking") << "bClose" << false << true << true;
        QTest::newRow("dropped picture") << "drop" << true << false << false;
        QTest::newRow("Delete on a picture") << "Delete" << false << false << true;
    }
    void noteOwnActionsOnADamagedFile()
    {
        QFETCH(QString, action);
        QFETCH(bool, keys);
        QFETCH(bool, typed);
        QFETCH(bool, asks);
        TfSObject *note = loadNotes(1, 1).first();
        Main->settings.set(SettingKey::rgToDeleteArchive, asks ? 0 : 1);
        // A long text stored: its pages are freed when it goes, and written again when it changes.
        QVERIFY(note->saveAutomatically());
        // A picture of pages of its own, as photos are.
        QImage image(150, 150, QImage::Format_RGB32);
        QRandomGenerator noise(7);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, noise.generate());
        }
        const QString picture = m_dir->filePath(QStringLiteral("dropped.png"));
        QVERIFY(image.save(picture));
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(picture)});
        if (action == QLatin1String("Delete")) {
            QVERIFY(note->WMDropFiles(&drop));
            note->sObject()->form->spImgClick(note->sObject()->form->picturePanels().value(0),
                                              Qt::NoModifier);
        }
        if (typed)
            note->sObject()->funcobj->append(QStringLiteral("more"));
        damageUnderTheProgram(
            keys ? DamagedDb::rootPage(database(), QStringLiteral("sqlite_sequence"))
                 : firstFreePage());
        // The question, unless it ends first, and the notice: yes, OK.
        for (int box = 0; box < (asks ? 2 : 1); ++box)
            m_boxes->next(BoxAnswers::accept());
        if (action == QLatin1String("drop"))
            QVERIFY(!note->WMDropFiles(&drop));
        else if (action == QLatin1String("Delete"))
            QTest::keyClick(note->sObject()->form->picturePanels().value(0), Qt::Key_Delete);
        else
            note->findChild<QToolButton *>(action)->click();
        QTRY_VERIFY(endedForRepair());
        const QStringList told = m_boxes->texts();
        QCOMPARE(told.size(), asks ? 2 : 1);
        QVERIFY2(told.last().startsWith(QLatin1String(Damaged)), qPrintable(told.join('\n')));
    }

    // A save on a file whose free pages are damaged, whether a note loses the focus or the person
    // quits: one message says that the file is damaged, that Tackly restarts to repair it and
    // where the typed text is kept; no advice, no question. The repair run then rebuilds the file
    // with every note.
    void saveOnADamagedFile_data()
    {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("focus loss") << false;
        QTest::newRow("quit") << true;
    }
    void saveOnADamagedFile()
    {
        QFETCH(bool, atQuit);
        const QList<TfSObject *> loaded = loadNotes(3, 2);
        damageUnderTheProgram(firstFreePage());
        m_boxes->next([](QDialog &box) {
            // Every line of it shows.
            QVERIFY(box.height() >= box.heightForWidth(box.width()));
            box.accept();
        });
        if (atQuit) {
            Main->quit();
        } else {
            for (TfSObject *note : loaded) {
                QEvent deactivate(QEvent::WindowDeactivate);
                QCoreApplication::sendEvent(note, &deactivate);
            }
        }
        QTRY_VERIFY(endedForRepair());
        QCOMPARE(m_boxes->texts(),
                 QStringList{QLatin1String(Damaged) +
                             "\n\nWhat you typed and could not be saved is kept in " +
                             SaveTrouble::rescueFile(folder()) + "."});
        const QString text = rescued();
        QCOMPARE(text.count(QStringLiteral("==== ")), 2);
        for (const char *typed : {"typed in note 1 typed", "typed in note 2 typed"})
            QVERIFY2(text.contains(QLatin1String(typed)), typed);

        // The repair run (its stand-in only noted it) salvages the file: every note is back.
        delete pDB;
        pDB = nullptr;
        const RepairOutcome outcome = repairDatabase(folder());
        QVERIFY2(outcome.result == RepairOutcome::Salvaged, qPrintable(outcome.error));
        TestDb::connectGlobalDb(database());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 4);
    }

    // When no place takes the typed text, the repair would lose it: the person is told so, and
    // the program stays with the text. Once a place takes it, quitting leads to the repair.
    void noPlaceForTheTypedText()
    {
        const QList<TfSObject *> loaded = loadNotes(2, 1);
        damageUnderTheProgram(firstFreePage());
        // A folder stands where each rescue file belongs.
        for (const QString &place : {folder(), m_home.path()})
            QVERIFY(QDir().mkpath(SaveTrouble::rescueFile(place)));
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(loaded.first(), &deactivate);
        QTRY_COMPARE(m_boxes->texts().size(), 1);
        QVERIFY2(m_boxes->texts().first().contains(SaveTrouble::rescueFile(folder())),
                 qPrintable(m_boxes->texts().first()));
        QVERIFY(objectsLoaded);
        QVERIFY(!Main->repairAtExit());
        QVERIFY(loaded.first()->hasUnsavedText());

        QVERIFY(QDir().rmdir(SaveTrouble::rescueFile(folder())));
        Main->quit();
        QTRY_VERIFY(endedForRepair());
        QCOMPARE(m_boxes->texts().size(), 2);
        QVERIFY(rescued().contains(QStringLiteral("typed in note 1")));
        QVERIFY(QDir().rmdir(SaveTrouble::rescueFile(m_home.path())));
    }
};

QTEST_MAIN(TestDamagedFile)
#include "tst_damagedfile.moc"
