#include "Desktop.h"
#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using E2E::Program;

namespace {

// The work area of the screen, as the window manager announces it (_NET_WORKAREA).
QRect workArea()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    xprop.waitForFinished(10000);
    const QStringList values =
        QString::fromUtf8(xprop.readAllStandardOutput()).section(QLatin1Char('='), 1).split(',');
    if (values.size() < 4)
        return QRect();
    return QRect(values.at(0).toInt(), values.at(1).toInt(), values.at(2).toInt(),
                 values.at(3).toInt());
}

// Whether window stands above below in the window manager's stacking.
bool above(const QString &window, const QString &below)
{
    const QStringList order = E2E::stackingOrder();
    return order.contains(window) && order.indexOf(window) > order.indexOf(below);
}

// The window framed by the window manager: mapped, with its frame's extents known.
bool framed(const QString &window)
{
    const QList<int> client = E2E::windowGeometry(window);
    return E2E::isViewable(window) && client.size() == 4 &&
           E2E::frameGeometry(window).width() > client.at(2);
}

QString artifact(const QString &name)
{
    QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
    return QStringLiteral(ARTIFACTS_DIR "/") + name;
}

} // namespace

// The program's dialogs on a desktop with a window manager and a notification area: above the
// notes kept on top while they are the active window, and wholly on the work area, centred, at
// every opening.
class TestDialogsOnDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<Desktop::Bus> m_bus;
    std::unique_ptr<Desktop::TrayHost> m_tray;

    void start(Program &program)
    {
        m_tray->items.clear();
        Desktop::useBus(program.process(), m_bus->address);
        QVERIFY(program.startAndWait());
        QTRY_VERIFY_WITH_TIMEOUT(!m_tray->items.isEmpty(), 10000);
    }

    // A program folder with a large note kept on top over the middle of the screen, where the
    // dialogs open.
    static QString folderWithNoteOnTop(const QTemporaryDir &dir)
    {
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), QRect(60, 60, 1100, 880));
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        pDB->CMD(QStringLiteral("update objects set tm=-1 where tData like 'Alpha%'"));
        pDB->CMD(QStringLiteral("delete from objects where nid_typeobj=9999"));
        return folder;
    }

    // Opens the dialog named so: the settings and help through the notification area, the
    // archive by its hot key. Its window once it is active, else empty.
    QString open(const QString &dialog, const Program &program)
    {
        QString title;
        if (dialog == QLatin1String("settings")) {
            title = QStringLiteral("Settings");
            if (!m_tray->choose(5, program.pid()))
                return QString();
        } else if (dialog == QLatin1String("help")) {
            title = QStringLiteral("Help");
            if (!m_tray->choose(3, program.pid()))
                return QString();
        } else {
            title = QStringLiteral("Note archive");
            E2E::key(QStringLiteral("ctrl+alt+a"));
        }
        const QString pattern = QLatin1Char('^') + title + QLatin1Char('$');
        QString window;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            window = E2E::windowsNamed(pattern).value(0);
            if (!window.isEmpty() && E2E::activeWindow() == window && framed(window))
                return window;
            QTest::qWait(50);
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<Desktop::Bus>();
        QVERIFY2(!m_bus->address.isEmpty(), "no D-Bus daemon");
        m_tray = std::make_unique<Desktop::TrayHost>(m_bus->connection());
    }

    void cleanupTestCase()
    {
        m_tray.reset();
        m_bus.reset();
    }

    // A dialog opens above a note kept on top and stands there while it is the active window; a
    // click into the note puts the note above it again, coming back to the dialog lifts it
    // again, and once it is closed the note is on top as before.
    void aboveTheNotesOnTop_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("settings") << "settings";
        QTest::newRow("archive") << "archive";
        QTest::newRow("help") << "help";
    }
    void aboveTheNotesOnTop()
    {
        QFETCH(QString, dialog);
        QTemporaryDir dir;
        const QString folder = folderWithNoteOnTop(dir);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString note = E2E::windowsNamed(QStringLiteral("^Alpha$")).value(0);
        QTRY_VERIFY_WITH_TIMEOUT(
            E2E::windowStates(note).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), 10000);

        const QString window = open(dialog, program);
        QVERIFY(!window.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(above(window, note), 10000);
        E2E::screenshot(artifact(dialog + QStringLiteral("-above-a-note.png")));

        // The note's corner, outside the dialog.
        E2E::clickAt(QPoint(80, 90));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), note, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(above(note, window), 10000);

        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), window, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(above(window, note), 10000);

        E2E::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isViewable(window), 10000);
        QVERIFY(E2E::windowStates(note).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QCOMPARE(E2E::stackingOrder().constLast(), note);

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
    }

    // Twenty openings, each wholly on the work area and centred in it, the window manager's
    // frame included.
    void onTheWorkAreaAtEveryOpening_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("settings") << "settings";
        QTest::newRow("archive") << "archive";
    }
    void onTheWorkAreaAtEveryOpening()
    {
        QFETCH(QString, dialog);
        QTemporaryDir dir;
        const QString folder = folderWithNoteOnTop(dir);
        Program program(folder);
        start(program);
        const QRect area = workArea();
        QVERIFY(!area.isEmpty());
        for (int opening = 1; opening <= 20; ++opening) {
            const QString window = open(dialog, program);
            QVERIFY2(!window.isEmpty(), qPrintable(QString::number(opening)));
            // Placed once the window manager has framed it, it stays there.
            QRect frame;
            QTRY_VERIFY2_WITH_TIMEOUT(area.contains(frame = E2E::frameGeometry(window)) &&
                                          (frame.center() - area.center()).manhattanLength() <= 2,
                                      qPrintable(QStringLiteral("opening %1 at %2,%3 %4x%5")
                                                     .arg(opening)
                                                     .arg(frame.x())
                                                     .arg(frame.y())
                                                     .arg(frame.width())
                                                     .arg(frame.height())),
                                      5000);
            E2E::key(QStringLiteral("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(!E2E::isViewable(window), 10000);
        }
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestDialogsOnDesktop)
#include "tst_e2e_dialogs.moc"
