#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using E2E::Program;

namespace {

// Caption buttons are 18 pixels wide, one pixel apart, at the right of the 20-pixel caption bar.
constexpr int ButtonStep = 19;

void clickAt(QPoint at, int button = 1, int repeat = 1)
{
    // One command: the server moves the pointer before it clicks.
    E2E::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                  "--repeat", QString::number(repeat), "--delay", "80", QString::number(button)});
}

QString storedText()
{
    return pDB->Str(QStringLiteral("select tData from objects"));
}

} // namespace

// The real program's note under a person's mouse: two clicks on the folded button panel,
// the context menu of the text, and the X selection pasted with the middle button.
class TestNoteHandling : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<Program> m_program;
    QRect m_note;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = TestDb::makeProgramFolder(m_dir->path(), QString(), false, true);
        E2E::addNote(m_folder, QStringLiteral("Alpha"), QRect(400, 300, 300, 200));
        m_program = std::make_unique<Program>(m_folder);
        QVERIFY(m_program->startAndWait());
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isShown(QStringLiteral("^Alpha$")), 10000);
        m_note = E2E::windowRect(QStringLiteral("^Alpha$"));
        TestDb::connectGlobalDb(m_folder + QStringLiteral("tackly.mdb"));
    }

    void cleanup()
    {
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(m_program->waitForExit());
        m_program.reset();
    }

    // With the delivered settings (the delete button asks nothing), two clicks on the folded
    // panel's one button open the panel and leave the note where it is, however far apart they
    // come: the second lands on the delete button that opening put there. Once the pointer has
    // been elsewhere, one click on that button deletes the note at once.
    void clicksOnTheFoldedButton_data()
    {
        QTest::addColumn<int>("delay"); // milliseconds between the two clicks
        QTest::newRow("double click") << 80;
        QTest::newRow("0.5 s apart") << 500;
        QTest::newRow("1 s apart") << 1000;
    }
    void clicksOnTheFoldedButton()
    {
        QFETCH(int, delay);
        // The panel shows open after start-up: its first button folds it.
        const int y = m_note.top() + 10;
        const QPoint folded(m_note.right() - 8, y);
        clickAt(QPoint(m_note.right() - 8 - 5 * ButtonStep, y));
        E2E::xdotool({"mousemove", QString::number(folded.x()), QString::number(folded.y()),
                      "click", "--repeat", "2", "--delay", QString::number(delay), "1"});
        // Typed afterwards, stored once the program has handled the clicks.
        clickAt(m_note.center());
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " after"}));
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha after\r\n"), 10000);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where arch=0")), 1);
        QVERIFY(E2E::isShown(QStringLiteral("^Alpha after$")));

        clickAt(folded);
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Int(QStringLiteral("select count(*) from objects")), 0,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isShown(QStringLiteral("^Alpha after$")), 10000);
    }

    // The text's context menu closes and the text takes typing again; the middle button pastes
    // the X selection of another program.
    void contextMenuAndSelectionPaste()
    {
        clickAt(m_note.center());
        clickAt(m_note.center(), 3);
        E2E::key(QStringLiteral("Escape"));
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " typed"}));
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha typed\r\n"), 10000);

        QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"), QClipboard::Selection);
        // Right of the end of the line: the selection goes in there.
        clickAt(QPoint(m_note.right() - 20, m_note.top() + 32), 2);
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha typed pasted\r\n"), 10000);
    }

    // A selected word dragged within the text stays where it was (the text does not change while
    // the left button is held), and the text takes typing once the drag is over.
    void selectionDraggedWithinTheText()
    {
        // Selected from the keyboard: pressing on it is then no double or triple click.
        clickAt(QPoint(m_note.right() - 20, m_note.top() + 32));
        E2E::key(QStringLiteral("shift+Home"));
        const QPoint word(m_note.left() + 20, m_note.top() + 32);
        E2E::xdotool(
            {"mousemove", QString::number(word.x()), QString::number(word.y()), "mousedown", "1"});
        for (int step = 5; step <= 60; step += 5) {
            E2E::xdotool(
                {"mousemove", QString::number(word.x() + step), QString::number(word.y() + step)});
        }
        E2E::xdotool({"mouseup", "1"});
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " after"}));
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha after\r\n"), 10000);
    }
};

QTEST_MAIN(TestNoteHandling)
#include "tst_e2e_notehandling.moc"
