#include "E2E.h"
#include "IniFile.h"
#include "TestDb.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

using E2E::Program;

namespace {

// A private D-Bus bus for the program and the test, as a desktop session has one. The program's
// accessibility bridge uses it too.
class Bus
{
public:
    Bus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~Bus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(address, QStringLiteral("e2e"));
    }

    QString address;

private:
    QProcess m_daemon;
};

// The notification area of the desktop: programs register their icons with it, and it passes a
// person's clicks on an icon to its program (the desktop's tray protocol over D-Bus).
class TrayHost : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems MEMBER items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit TrayHost(const QDBusConnection &bus)
        : m_bus(bus)
    {
        m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                             QDBusConnection::ExportAllSlots |
                                 QDBusConnection::ExportAllProperties);
        m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    QStringList items;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // A right click on the program's icon at a point of the screen.
    bool openMenu(const QPoint &at) const
    {
        if (items.isEmpty())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            items.last(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"));
        call.setArguments({at.x(), at.y()});
        return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

public slots:
    // An item names itself by its bus name, or by an object path on the bus it calls from.
    void RegisterStatusNotifierItem(const QString &service)
    {
        items.append(service.startsWith(QLatin1Char('/')) ? message().service() : service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QDBusConnection m_bus;
};

// The desktop's accessibility service: it tells programs which bus their accessible objects go
// on (here the test's own bus).
class AccessibilityBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    AccessibilityBus(QDBusConnection bus, const QString &address)
        : m_address(address)
    {
        bus.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.a11y.Bus"));
    }

public slots:
    QString GetAddress() { return m_address; }

private:
    QString m_address;
};

// What a screen reader reads of the program: its windows and controls with their names, roles
// and descriptions (hints), through the accessibility bus.
class Accessible
{
public:
    Accessible(const QDBusConnection &bus, const QString &service, const QString &path)
        : service(service)
        , path(path)
        , m_bus(bus)
    {
    }

    enum Role : uint { ComboBox = 11 };

    QString name() const { return property(QStringLiteral("Name")); }
    uint role() const
    {
        return call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"))
            .arguments()
            .value(0)
            .toUInt();
    }
    // On the screen now (the showing state).
    bool showing() const
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.arguments().isEmpty())
            return false;
        QList<uint> states;
        reply.arguments().at(0).value<QDBusArgument>() >> states;
        constexpr uint showingState = 25;
        return !states.isEmpty() && (states.first() & (1u << showingState));
    }
    QString description() const { return property(QStringLiteral("Description")); }

    QList<Accessible> children() const
    {
        QList<Accessible> list;
        const QDBusMessage reply =
            call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.arguments().isEmpty())
            return list;
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            arg.beginStructure();
            arg >> childService >> childPath;
            arg.endStructure();
            list.append(Accessible(m_bus, childService, childPath.path()));
        }
        arg.endArray();
        return list;
    }

    // This object and everything inside it, depth first.
    QList<Accessible> tree() const
    {
        QList<Accessible> all = {*this};
        for (const Accessible &child : children())
            all += child.tree();
        return all;
    }

    // The first object in the tree with that name (and role, when one is given).
    std::optional<Accessible> find(const QString &wanted, uint wantedRole = 0) const
    {
        for (const Accessible &a : tree()) {
            if (a.name() == wanted && (wantedRole == 0 || a.role() == wantedRole))
                return a;
        }
        return std::nullopt;
    }

    // The middle of the object on the screen.
    QPoint centre() const
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
        if (reply.arguments().isEmpty())
            return QPoint();
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QPoint(x + w / 2, y + h / 2);
    }

    QString service;
    QString path;

private:
    QDBusMessage call(const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 5000);
    }
    QString property(const QString &name) const
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), name});
        return reply.arguments().isEmpty()
                   ? QString()
                   : reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }

    QDBusConnection m_bus;
};

// The program's accessible root: the bus client that answers as an application named so.
std::optional<Accessible> applicationRoot(const QDBusConnection &bus, const QString &name)
{
    for (const QString &service : bus.interface()->registeredServiceNames().value()) {
        if (!service.startsWith(QLatin1Char(':')))
            continue;
        Accessible root(bus, service, QStringLiteral("/org/a11y/atspi/accessible/root"));
        if (root.name() == name)
            return root;
    }
    return std::nullopt;
}

void clickAt(const QPoint &point)
{
    E2E::xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                  QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

int visibleWindows(qint64 pid)
{
    QString found;
    E2E::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--class"),
                  QStringLiteral(".")},
                 &found);
    return int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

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

    // The settings item of the tray menu, chosen with the keyboard as the fifth entry from the
    // bottom: the note entries above it come and go.
    static void openSettings(const TrayHost &tray, const Program &program)
    {
        const QPoint at(640, 500);
        E2E::xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        const int before = visibleWindows(program.pid());
        QVERIFY(tray.openMenu(at));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(program.pid()) > before, 10000);
        for (int i = 0; i < 5; ++i)
            E2E::key(QStringLiteral("Up"));
        E2E::key(QStringLiteral("Return"));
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
        Bus bus;
        QVERIFY2(!bus.address.isEmpty(), "no D-Bus daemon");
        QDBusConnection connection = bus.connection();
        QVERIFY(connection.isConnected());
        TrayHost tray(connection);
        AccessibilityBus accessibility(connection, bus.address);

        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(
            dir.path(), E2E::noteRowSql(QStringLiteral("Alpha"), QRect(100, 100, 240, 180)), true,
            true);
        auto start = [&](Program &program) {
            tray.items.clear();
            QProcessEnvironment env = program.process().processEnvironment();
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            program.process().setProcessEnvironment(env);
            QVERIFY(program.startAndWait());
            QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
            QTRY_VERIFY_WITH_TIMEOUT(!tray.items.isEmpty(), 10000);
        };
        auto accessibleRoot = [&] {
            std::optional<Accessible> root;
            const QDeadlineTimer deadline(10000);
            while (!(root = applicationRoot(connection, QStringLiteral("Tackly!"))) &&
                   !deadline.hasExpired())
                QTest::qWait(100);
            return root;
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
        clickAt(box->centre());
        QTRY_VERIFY_WITH_TIMEOUT(german->showing(), 10000);
        clickAt(german->centre());
        QTRY_COMPARE_WITH_TIMEOUT(box->name(), QStringLiteral("Deutsch"), 10000);
        clickAt(apply->centre());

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
