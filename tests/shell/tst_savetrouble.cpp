#include "Boxes.h"
#include "Errors.h"
#include "FilePermissions.h"
#include "NoteList.h"
#include "ProgramValues.h"
#include "SaveTrouble.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

// Notes that cannot be saved: failed automatic saves are told once per cause and saved again by
// themselves; at exit the person is asked once, and unsaved text is never dropped.
class TestSaveTrouble : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QStringList m_boxes;   // the text of every box shown
    QStringList m_buttons; // the buttons of the last box
    std::function<int()> m_answer;

    static NoteList &notes() { return *Main->notes; }
    static QString database() { return pDB->base; }
    static QString tData(int id) { return TestDb::noteColumn(id, "tData").toString(); }
    QString rescued() const
    {
        QFile file(SaveTrouble::rescueFile(m_dir.path()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
        ShellFixture::startIn(m_dir.path(), m_config.path(), QString());
        Boxes::setAnswerer([this](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            m_boxes << (box ? box->text() : dialog.objectName());
            m_buttons.clear();
            if (box) {
                for (QAbstractButton *button : box->buttons())
                    m_buttons << button->text();
            }
            return m_answer ? m_answer() : 0;
        });
    }
    void cleanupTestCase()
    {
        Boxes::setAnswerer(nullptr);
        ShellFixture::clearNotes();
    }
    void init()
    {
        ShellFixture::resetNotes();
        m_boxes.clear();
        m_answer = nullptr;
        QFile::remove(SaveTrouble::rescueFile(m_dir.path()));
    }

    // ---- automatic saves ----

    // Twenty notes in a file that cannot be written, focus going from note to note: one message,
    // which says which file, that notes were not saved and why. When the file can be written
    // again, the notes save by themselves; a new failure after that is told again.
    void failedSavesToldOncePerCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only") << "readonly"
                                   << "the file is read-only";
        QTest::newRow("held by another program") << "locked"
                                                 << "another program is using the file";
        QTest::newRow("refused") << "trigger"
                                 << "refused by the test";
    }
    void failedSavesToldOncePerCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, why);
        const QList<TfSObject *> loaded = loadNotes(20, 1);
        std::unique_ptr<SQLite::Database> other;
        auto breakSaves = [&](bool on) {
            if (cause == QLatin1String("readonly")) {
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
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(database()), qPrintable(m_boxes.first()));
        QVERIFY2(m_boxes.first().contains(why), qPrintable(m_boxes.first()));
        QVERIFY(m_boxes.first().contains(QStringLiteral("could not be saved")));
        QVERIFY(notes().retryTimer()->isActive());
        QVERIFY(loaded.first()->hasUnsavedText());

        // The cause goes: the next try saves the typed text without anyone's help.
        breakSaves(false);
        notes().retryTimer()->setInterval(0);
        QTRY_COMPARE(tData(loaded.first()->id()), QStringLiteral("typed in note 1\r\n"));
        QTRY_VERIFY(!notes().retryTimer()->isActive());
        notes().retryTimer()->setInterval(NoteList::RetryMs);
        QVERIFY(!loaded.first()->hasUnsavedText());
        QCOMPARE(m_boxes.size(), 1);

        breakSaves(true);
        loaded.last()->saveAutomatically();
        QCoreApplication::processEvents();
        QCOMPARE(m_boxes.size(), 2);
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
            m_answer = [this] {
                setWritable(true);
                return m_boxes.size() == 1 ? 0 : 1;
            };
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
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(QStringLiteral("the file is read-only")),
                 qPrintable(m_boxes.first()));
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
        m_answer = [] {
            refuseUpdates(false);
            return 0; // try again
        };
        notes().closeNotesAtExit(true);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(QStringLiteral("2 note(s)")), qPrintable(m_boxes[0]));
        QVERIFY(m_boxes.first().contains(database()));
        QVERIFY(m_boxes.first().contains(QStringLiteral("refused by the test")));
        QCOMPARE(m_buttons,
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
        m_answer = [] { return 1; }; // quit anyway
        notes().closeNotesAtExit(canAsk);
        refuseUpdates(false);
        QCOMPARE(m_boxes.size(), boxes);
        QCOMPARE(SaveTrouble::rescueFile(m_dir.path()),
                 m_dir.filePath(QStringLiteral("tackly-unsaved.txt")));
        const QString text = rescued();
        QVERIFY2(text.contains(QStringLiteral("\ntyped in note 1\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\ntyped in note 2\n")));
        QCOMPARE(text.count(QStringLiteral("==== ")), 2);
        QVERIFY(notes().listSObjects().isEmpty());
    }
};

QTEST_MAIN(TestSaveTrouble)
#include "tst_savetrouble.moc"
