#include "Desktop.h"
#include "E2E.h"
#include "IniFile.h"
#include "TestDb.h"

#include <QTemporaryDir>
#include <QTest>

using Desktop::Accessible;
using Desktop::TrayHost;
using E2E::Program;

namespace {

QString windowType(const QString &windowId)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    xprop.waitForFinished(10000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

// The settings dialog of the real program, reached through the notification area as a person
// does: another language applied reaches the tray menu, the notes' hints and the archive window,
// and stays after a restart.
class TestSettingsOnDesktop : public QObject
{
    Q_OBJECT

    // The texts of a delivered language file.
    static QString term(const QString &language, const char *key)
    {
        const IniFile file(TestDb::sourceDir() + QStringLiteral("/data/lang/") + language +
                           QStringLiteral(".lng"));
        return file.ReadString(QStringLiteral("TERMS"), QLatin1String(key), QString());
    }

    // Every hint of the note window named title, as a screen reader reads them.
    static QStringList noteHints(const Accessible &root, const QString &title)
    {
        QStringList hints;
        for (const Accessible &window : root.children()) {
            if (window.name() != title)
                continue;
            for (const Accessible &control : window.tree())
                hints.append(control.description());
        }
        return hints;
    }

    // The settings item of the tray menu, the fifth entry from the bottom.
    static void openSettings(const TrayHost &tray, const Program &program)
    {
        QVERIFY(tray.choose(5, program.pid()));
    }

    // What the program shows in German: the settings dialog's title, an open note's hints, the
    // archive window's title.
    static void verifyGerman(const Accessible &root)
    {
        QVERIFY(
            E2E::waitForWindows(QLatin1Char('^') + term("Deutsch", "2004") + QLatin1Char('$'), 1));
        QTRY_VERIFY_WITH_TIMEOUT(
            noteHints(root, QStringLiteral("Alpha")).contains(term("Deutsch", "13002")), 10000);
        QVERIFY(noteHints(root, QStringLiteral("Alpha")).contains(term("Deutsch", "13008")));
        E2E::key(QStringLiteral("ctrl+alt+a"));
        QVERIFY(
            E2E::waitForWindows(QLatin1Char('^') + term("Deutsch", "2002") + QLatin1Char('$'), 1));
    }

private slots:
    void germanAfterApplyAndAfterARestart()
    {
        Desktop::Bus bus;
        QVERIFY2(!bus.address.isEmpty(), "no D-Bus daemon");
        QDBusConnection connection = bus.connection();
        QVERIFY(connection.isConnected());
        TrayHost tray(connection);
        Desktop::AccessibilityBus accessibility(connection, bus.address);

        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), QRect(100, 100, 240, 180));
        auto start = [&](Program &program) {
            tray.items.clear();
            Desktop::useBus(program.process(), bus.address);
            QVERIFY(program.startAndWait());
            QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
            QTRY_VERIFY_WITH_TIMEOUT(!tray.items.isEmpty(), 10000);
        };
        auto accessibleRoot = [&] {
            return Desktop::waitForApplicationRoot(connection, QStringLiteral("Tackly!"));
        };

        Program program(folder);
        start(program);
        openSettings(tray, program);
        const QString title = QLatin1Char('^') + term("English", "2004") + QLatin1Char('$');
        QVERIFY(E2E::waitForWindows(title, 1));
        // A tool window: no entry of its own in the task bar.
        QVERIFY(windowType(E2E::windowsNamed(title).value(0))
                    .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")));

        // Choose "Deutsch" in the language box's list, then Apply, with the mouse.
        const std::optional<Accessible> root = accessibleRoot();
        QVERIFY(root);
        const std::optional<Accessible> dialog = root->find(term("English", "2004"));
        QVERIFY(dialog);
        const std::optional<Accessible> box =
            dialog->find(QStringLiteral("English"), Accessible::ComboBox);
        QVERIFY(box);
        const std::optional<Accessible> german = box->find(QStringLiteral("Deutsch"));
        QVERIFY(german);
        const std::optional<Accessible> apply = dialog->find(term("English", "2022"));
        QVERIFY(apply);
        E2E::clickAt(box->centre());
        QTRY_VERIFY_WITH_TIMEOUT(german->showing(), 10000);
        E2E::clickAt(german->centre());
        QTRY_COMPARE_WITH_TIMEOUT(box->name(), QStringLiteral("Deutsch"), 10000);
        E2E::clickAt(apply->centre());

        verifyGerman(*root);
        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/settings-german.png"));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());

        Program again(folder);
        start(again);
        openSettings(tray, again);
        const std::optional<Accessible> rootAgain = accessibleRoot();
        QVERIFY(rootAgain);
        verifyGerman(*rootAgain);
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(again.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestSettingsOnDesktop)
#include "tst_e2e_settings.moc"
