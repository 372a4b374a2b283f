#include "BoxAnswers.h"
#include "Errors.h"
#include "FilePermissions.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "SaveTrouble.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

// Notes that cannot be saved: failed automatic saves are told once per cause and saved again by
// themselves; at exit the person is asked once, and unsaved text is never dropped.
class TestSaveTrouble : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QTemporaryDir m_home;
    BoxAnswers m_answers;

    // The text of every box and notice shown.
    QStringList boxes() { return m_answers.texts(); }

    static NoteList &notes() { return *Main->notes; }
    static QString database() { return pDB->base; }
    static QString tData(int id) { return TestDb::noteColumn(id, "tData").toString(); }
    QString rescued() const { return rescuedIn(m_dir.path()); }
    static QString rescuedIn(const QString &folder)
    {
        QFile file(SaveTrouble::rescueFile(folder));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The program folder or the home folder, by name.
    QString folder(const QString &name) const
    {
        return name == QLatin1String("home") ? m_home.path() : m_dir.path();
    }
    // A folder whose rescue file cannot be written: a folder stands in its place.
    void block(const QStringList &names) const
    {
        for (const QString &name : names)
            QDir().mkpath(SaveTrouble::rescueFile(folder(name)));
    }
    void unblock() const
    {
        for (const char *name : {"program", "home"})
            QDir().rmdir(SaveTrouble::rescueFile(folder(QLatin1String(name))));
    }

    // Stored notes, loaded; the first `typed` of them hold text typed and not saved yet.
    QList<TfSObject *> loadNotes(int count, int typed = 0)
    {
        for (int i = 0; i < count; ++i)
            TestDb::insertNote();
        notes().loadObjects();
        const QList<TfSObject *> loaded = notes().listSObjects();
        for (int i = 0; i < typed; ++i) {
            QTextDocument *doc = loaded.at(i)->sObject()->funcobj->document();
            doc->setPlainText(QStringLiteral("typed in note %1").arg(i + 1));
            doc->setModified(true);
        }
        return loaded;
    }

    static void refuseUpdates(bool on)
    {
        pDB->CMD(on ? QStringLiteral("create trigger refuse before update on objects "
                                     "begin select raise(abort, 'refused by the test'); end")
                    : QStringLiteral("drop trigger refuse"));
    }

    static void setWritable(bool on)
    {
        QVERIFY(QFile::setPermissions(database(), on ? QFile::ReadOwner | QFile::WriteOwner
                                                     : QFile::ReadOwner));
    }

    // While it lives, the program's connection is one made while the file was write-protected
    // (the engine opened it read-only); then the fixture's own comes back, the file writable.
    struct WriteProtectedAtStart
    {
        WriteProtectedAtStart()
        {
            setWritable(false);
            fixture = std::exchange(pDB->Connection, std::make_shared<TConnection>(database()));
            pDB->Connection->open();
            notes().openNewNoteDataSet();
        }
        ~WriteProtectedAtStart()
        {
            setWritable(true);
            pDB->Connection = fixture;
            notes().openNewNoteDataSet();
        }
        const ObeyFilePermissions obey;
        std::shared_ptr<TConnection> fixture;
    };

private slots:
    void initTestCase()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        ShellFixture::startIn(m_dir.path(), m_config.path(), QString());
    }
    void cleanupTestCase() { ShellFixture::clearNotes(); }
    void init()
    {
        ShellFixture::resetNotes();
        unblock();
        QFile::remove(SaveTrouble::rescueFile(m_dir.path()));
        QFile::remove(SaveTrouble::rescueFile(m_home.path()));
    }

    // ---- automatic saves ----

    // Twenty notes in a file that cannot be written, focus going from note to note: one message,
    // which says which file, that notes were not saved and why. When the file can be written
    // again, the notes save by themselves; a new failure after that is told again.
    void failedSavesToldOncePerCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("advice");
        QTest::newRow("read-only") << "readonly"
                                   << "the file is read-only"
                                   << "Make the file writable.";
        QTest::newRow("read-only folder") << "folder"
                                          << "the folder that holds the file cannot be written"
                                          << "Make the folder that holds the file writable.";
        QTest::newRow("held by another program")
            << "locked"
            << "another program is using the file"
            << "End the program that holds it, or wait a moment.";
        QTest::newRow("refused") << "trigger"
                                 << "refused by the test"
                                 << "Check the file and the disk.";
    }
    void failedSavesToldOncePerCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, why);
        QFETCH(QString, advice);
        const QList<TfSObject *> loaded = loadNotes(20, 1);
        std::unique_ptr<SQLite::Database> other;
        std::optional<ObeyFilePermissions> obey;
        const QString folder = QFileInfo(database()).path();
        auto breakSaves = [&](bool on) {
            if (cause == QLatin1String("folder")) {
                // The file itself stays writable.
                if (on)
                    obey.emplace();
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  (on ? QFile::Permissions() : QFile::WriteOwner));
                if (!on)
                    obey.reset();
            } else if (cause == QLatin1String("readonly")) {
                pDB->CMD(on ? QStringLiteral("pragma query_only=1")
                            : QStringLiteral("pragma query_only=0"));
            } else if (cause == QLatin1String("locked")) {
                if (on) {
                    other = std::make_unique<SQLite::Database>(database().toStdString(),
                                                               SQLite::OPEN_READWRITE);
                    other->exec("begin exclusive");
                } else {
                    other.reset();
                }
            } else {
                refuseUpdates(on);
            }
        };
        breakSaves(true);
        for (int round = 0; round < 3; ++round) {
            for (TfSObject *note : loaded) {
                QEvent deactivate(QEvent::WindowDeactivate);
                QCoreApplication::sendEvent(note, &deactivate);
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().contains(database()), qPrintable(boxes().first()));
        QVERIFY2(boxes().first().contains(why), qPrintable(boxes().first()));
        QVERIFY2(boxes().first().contains(advice), qPrintable(boxes().first()));
        QVERIFY(boxes().first().contains(QStringLiteral("could not be saved")));
        QVERIFY(notes().retryTimer()->isActive());
        QVERIFY(loaded.first()->hasUnsavedText());

        // The cause goes: the next try saves the typed text without anyone's help.
        breakSaves(false);
        notes().retryTimer()->setInterval(0);
        QTRY_COMPARE(tData(loaded.first()->id()), QStringLiteral("typed in note 1\r\n"));
        QTRY_VERIFY(!notes().retryTimer()->isActive());
        notes().retryTimer()->setInterval(NoteList::RetryMs);
        QVERIFY(!loaded.first()->hasUnsavedText());
        QCOMPARE(boxes().size(), 1);

        breakSaves(true);
        QTextDocument *last = loaded.last()->sObject()->funcobj->document();
        last->setPlainText(QStringLiteral("typed later"));
        last->setModified(true);
        loaded.last()->saveAutomatically();
        QCoreApplication::processEvents();
        QCOMPARE(boxes().size(), 2);
        breakSaves(false);
    }

    // A file write-protected when the program started was opened read-only by the engine, and
    // its saves fail as "read-only". Once it can be written, the next try of the saves (the
    // timer's, or "Try again" at quit) opens it again, and the typed text reaches the file.
    void readOnlyAtStartIsSavedOnceWritable_data()
    {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("automatic retry") << false;
        QTest::newRow("try again at quit") << true;
    }
    void readOnlyAtStartIsSavedOnceWritable()
    {
        QFETCH(bool, atQuit);
        const QList<TfSObject *> loaded = loadNotes(2, 1);
        const int id = loaded.first()->id();
        const WriteProtectedAtStart protectedAtStart;
        QVERIFY(pDB->Connection->isReadOnly());

        if (atQuit) {
            // Try again once the file can be written; should that fail, quit anyway.
            m_answers.next([](QDialog &box) {
                setWritable(true);
                BoxAnswers::pressButton(box, 0);
            });
            m_answers.next(BoxAnswers::press(1));
            notes().closeNotesAtExit(true);
        } else {
            QVERIFY(!loaded.first()->saveAutomatically());
            QCoreApplication::processEvents();
            QVERIFY(notes().retryTimer()->isActive());
            setWritable(true);
            QSignalSpy retried(notes().retryTimer(), &QTimer::timeout);
            notes().retryTimer()->setInterval(0);
            QTRY_VERIFY(!notes().retryTimer()->isActive());
            notes().retryTimer()->setInterval(NoteList::RetryMs);
            QCOMPARE(retried.count(), 1);
        }
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().contains(QStringLiteral("the file is read-only")),
                 qPrintable(boxes().first()));
        QVERIFY(!pDB->Connection->isReadOnly());
        QCOMPARE(tData(id), QStringLiteral("typed in note 1\r\n"));
        QVERIFY(rescued().isEmpty());
    }

    // The same file: once it can be written, a new note needs no failed save before it.
    void readOnlyAtStartTakesNewNotesOnceWritable()
    {
        const WriteProtectedAtStart protectedAtStart;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, notes().NewSObject());

        setWritable(true);
        const TfSObject *note = notes().NewSObject();
        QCOMPARE(TestDb::noteColumn(note->id(), "cnm_object").toString(), QStringLiteral("noname"));
    }

    // ---- quitting ----

    // A save that fails at quit is told in one message (which file, why, how many notes) that
    // offers to try again; trying again after the cause went saves every note.
    void quitAsksAndTriesAgain()
    {
        const QList<TfSObject *> loaded = loadNotes(3, 2);
        const int first = loaded.at(0)->id();
        const int second = loaded.at(1)->id();
        refuseUpdates(true);
        m_answers.next([](QDialog &box) {
            refuseUpdates(false);
            BoxAnswers::pressButton(box, 0); // try again
        });
        notes().closeNotesAtExit(true);
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().startsWith(QStringLiteral("2 note(s)")),
                 qPrintable(boxes().first()));
        QVERIFY(boxes().first().contains(database()));
        QVERIFY(boxes().first().contains(QStringLiteral("refused by the test")));
        QCOMPARE(m_answers.boxes().constFirst().buttons,
                 (QStringList{QStringLiteral("Try again"), QStringLiteral("Quit anyway")}));
        QCOMPARE(tData(first), QStringLiteral("typed in note 1\r\n"));
        QCOMPARE(tData(second), QStringLiteral("typed in note 2\r\n"));
        QVERIFY(notes().listSObjects().isEmpty());
        QVERIFY(rescued().isEmpty());
    }

    // Quitting anyway, or a termination that cannot ask, leaves the unsaved text in the plain
    // file beside the database.
    void unsavedTextIsLeftBesideTheDatabase_data()
    {
        QTest::addColumn<bool>("canAsk");
        QTest::addColumn<int>("boxes");
        QTest::newRow("quit anyway") << true << 1;
        QTest::newRow("termination") << false << 0;
    }
    void unsavedTextIsLeftBesideTheDatabase()
    {
        QFETCH(bool, canAsk);
        QFETCH(int, boxes);
        loadNotes(3, 2);
        refuseUpdates(true);
        m_answers.next(BoxAnswers::press(1)); // quit anyway
        notes().closeNotesAtExit(canAsk);
        refuseUpdates(false);
        QCOMPARE(m_answers.boxes().size(), boxes);
        QCOMPARE(SaveTrouble::rescueFile(m_dir.path()),
                 m_dir.filePath(QStringLiteral("tackly-unsaved.txt")));
        const QString text = rescued();
        QVERIFY2(text.contains(QStringLiteral("\ntyped in note 1\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\ntyped in note 2\n")));
        QCOMPARE(text.count(QStringLiteral("==== ")), 2);
        QVERIFY(notes().listSObjects().isEmpty());
    }

    // The question at quit names the file that can take the unsaved text at that moment, and
    // the text goes there; when the place fails meanwhile the person is told where it went, and
    // when no place takes it, the program stays with the text in its notes.
    void rescuePlaceIsTheRealOne_data()
    {
        QTest::addColumn<QStringList>("blocked");      // before the question
        QTest::addColumn<QStringList>("blockedLater"); // while it is asked
        QTest::addColumn<QString>("named");            // in the question; "" says it is lost
        QTest::addColumn<QString>("written");          // where the text went; "" nowhere
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("followUp"); // part of a second message, if any
        const QStringList none;
        const QStringList program{"program"};
        const QStringList both{"program", "home"};
        QTest::newRow("beside the database") << none << none << "program"
                                             << "program" << true << "";
        QTest::newRow("program folder full") << program << none << "home"
                                             << "home" << true << "";
        QTest::newRow("no place") << both << none << ""
                                  << "" << true << "";
        QTest::newRow("program folder full meanwhile") << none << program << "program"
                                                       << "home" << true << "was written to";
        QTest::newRow("no place meanwhile") << none << both << "program"
                                            << "" << false << "keeps running";
    }
    void rescuePlaceIsTheRealOne()
    {
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, blockedLater);
        QFETCH(QString, named);
        QFETCH(QString, written);
        QFETCH(bool, quits);
        QFETCH(QString, followUp);
        loadNotes(2, 1);
        refuseUpdates(true);
        block(blocked);
        m_answers.next([&](QDialog &box) {
            block(blockedLater);
            BoxAnswers::pressButton(box, 1); // quit anyway
        });
        m_answers.next(BoxAnswers::press(0)); // the message after the question
        const bool closed = notes().closeNotesAtExit(true);
        refuseUpdates(false);
        unblock();
        QCOMPARE(closed, quits);
        QVERIFY(!boxes().isEmpty());
        const QString question = boxes().first();
        if (named.isEmpty()) {
            QVERIFY2(question.contains(QStringLiteral("lost")), qPrintable(question));
            QVERIFY(!question.contains(QStringLiteral("tackly-unsaved.txt")));
        } else {
            QVERIFY2(question.contains(SaveTrouble::rescueFile(folder(named))),
                     qPrintable(question));
        }
        QCOMPARE(boxes().size(), followUp.isEmpty() ? 1 : 2);
        if (!followUp.isEmpty())
            QVERIFY2(boxes().last().contains(followUp), qPrintable(boxes().last()));
        for (const char *place : {"program", "home"}) {
            const QString text = rescuedIn(folder(QLatin1String(place)));
            if (written == QLatin1String(place)) {
                QVERIFY2(text.contains(QStringLiteral("\ntyped in note 1\n")), place);
                if (!followUp.isEmpty())
                    QVERIFY(boxes().last().contains(SaveTrouble::rescueFile(folder(written))));
            } else {
                // No file at all, not even an empty one.
                QVERIFY2(!QFile::exists(SaveTrouble::rescueFile(folder(QLatin1String(place)))),
                         place);
            }
        }
        // A program that stays keeps the notes and their unsaved text, and saves as before.
        QCOMPARE(notes().listSObjects().isEmpty(), quits);
        if (!quits) {
            const TfSObject *note = notes().listSObjects().first();
            const int id = note->id();
            QVERIFY(note->hasUnsavedText());
            QVERIFY(notes().closeNotesAtExit(true));
            QCOMPARE(tData(id), QStringLiteral("typed in note 1\r\n"));
        }
    }

    // A disk that fills up while the rescue file is written: an earlier text stays as it was,
    // and a file made for the text goes again.
    void rescueFileOnAFullDisk_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("earlier text") << QByteArray("==== earlier\nkept\n");
    }
    void rescueFileOnAFullDisk()
    {
        QFETCH(QByteArray, earlier);
        const QString path = SaveTrouble::rescueFile(m_dir.path());
        if (!earlier.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        const QByteArray text =
            SaveTrouble::rescueText({{7, QStringLiteral("first line"), QString(200, u'x')}});
        // The file may grow a few bytes only, as on a disk that is nearly full.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit before = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = rlim_t(earlier.size() + 10);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool written = SaveTrouble::writeRescue(m_dir.path(), text, &error);
        const QString probed = SaveTrouble::rescueFolder({m_dir.path()}, text);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        ::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QVERIFY(probed.isEmpty());
        QCOMPARE(QFile::exists(path), !earlier.isEmpty());
        if (!earlier.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), earlier);
        }
        // Nothing else is left in the folder either.
        QVERIFY(
            QDir(m_dir.path()).entryList({QStringLiteral("tackly-unsaved*")}, QDir::Files).size() <=
            1);
    }

    // Closing the question at quit without an answer (Escape, the frame's close button) keeps
    // the program running: the notes stay with their text, nothing goes to the rescue file, and
    // the failed saves are tried again as before. A later quit asks again.
    void closingTheQuestionKeepsTheProgram()
    {
        const QList<TfSObject *> loaded = loadNotes(2, 1);
        const int typed = loaded.first()->id();
        refuseUpdates(true);
        loaded.first()->saveAutomatically(); // the cause is known: saves are tried again
        QCoreApplication::processEvents();
        m_answers.clear();
        m_answers.next([](QDialog &box) { box.close(); }); // the frame's close button
        QVERIFY(!Main->close());
        QCOMPARE(boxes().size(), 1);
        QVERIFY(objectsLoaded);
        QCOMPARE(notes().listSObjects(), loaded);
        QVERIFY(loaded.first()->hasUnsavedText());
        QVERIFY(!QFile::exists(SaveTrouble::rescueFile(m_dir.path())));
        QVERIFY(!QFile::exists(SaveTrouble::rescueFile(m_home.path())));
        QVERIFY(notes().retryTimer()->isActive());

        // Asked again at the next quit; once the cause is gone, the text is saved.
        m_answers.clear();
        m_answers.next([](QDialog &box) {
            refuseUpdates(false);
            BoxAnswers::pressButton(box, 0); // try again
        });
        notes().closeNotesAtExit(true);
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(tData(typed), QStringLiteral("typed in note 1\r\n"));
    }
};

QTEST_MAIN(TestSaveTrouble)
#include "tst_savetrouble.moc"
