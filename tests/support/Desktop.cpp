/*
 * Runs the desktop services an end-to-end test needs on a private session bus. Bus starts a
 * dbus-daemon and hands out one named connection to it. TrayHost and AccessibilityBus export
 * themselves on that connection under the names a program looks for. Accessible walks the
 * program's accessible objects with blocking calls of at most five seconds each. A test creates
 * Bus, gives its address to the program with useBus before starting it, then finds the program's
 * root with waitForApplicationRoot; the polling loops wait with QTest::qWait, which runs the event
 * loop that delivers calls to the exported objects.
 */
#include "Desktop.h"

#include "E2E.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QRect>
#include <QTest>

namespace Desktop {

Bus::Bus()
{
    // --print-address=1 makes the daemon write its address to its standard output, read below as
    // the first line; --nofork keeps the daemon as this QProcess so the destructor can stop it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // Each wait is bounded by five seconds; if either fails, address stays empty.
    if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

Bus::~Bus()
{
    // Every connection() call shares the one connection named e2e, so closing it here, before the
    // daemon stops, ends it for all of them.
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e"));
    // terminate() sends SIGTERM, then the daemon gets at most five seconds to finish.
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection Bus::connection() const
{
    return QDBusConnection::connectToBus(address, QStringLiteral("e2e"));
}

TrayHost::TrayHost(const QDBusConnection &bus)
    : m_bus(bus)
{
    // Exported at the path and under the name a status notifier item calls; the properties come
    // from the Q_PROPERTY list, and the Register slots become callable methods because all slots
    // are exported.
    m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

bool TrayHost::openMenu(const QPoint &at) const
{
    // No registered item means no program to ask, so false without a call.
    if (items.isEmpty())
        return false;
    // The most recently registered item gets the call, always on the object path
    // /StatusNotifierItem, whatever path the item registered with.
    QDBusMessage call = QDBusMessage::createMethodCall(
        items.last(), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"));
    call.setArguments({at.x(), at.y()});
    // True only for a normal reply within five seconds; an error reply or a timeout gives false.
    return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool TrayHost::choose(int fromBottom, qint64 pid) const
{
    // The pointer is moved to the point the menu is asked to open at.
    const QPoint at(640, 500);
    E2E::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    // Counted before the menu opens: the loop below waits for one more visible window of pid, the
    // menu's popup.
    const int before = E2E::visibleWindows(pid);
    if (!openMenu(at))
        return false;
    const QDeadlineTimer deadline(10000);
    // Polls every 100 ms for up to 10 s; if no new window appears, false is returned without
    // pressing any key.
    while (E2E::visibleWindows(pid) <= before) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    // fromBottom Up presses, then Return: with fromBottom 1 one Up press chooses the last entry,
    // with 3 the third from the bottom.
    for (int i = 0; i < fromBottom; ++i)
        E2E::key(QStringLiteral("Up"));
    E2E::key(QStringLiteral("Return"));
    return true;
}

void TrayHost::RegisterStatusNotifierItem(const QString &service)
{
    // An argument starting with '/' is an object path, so the caller's own bus name, taken from
    // the message being served, is stored instead; any other argument is stored as given, and a
    // repeated one is appended again.
    items.append(service.startsWith(QLatin1Char('/')) ? message().service() : service);
}

AccessibilityBus::AccessibilityBus(QDBusConnection bus, const QString &address)
    : m_address(address)
{
    // Only GetAddress is exported; it answers with the address given here, telling a program's
    // accessibility bridge to put its objects on the test's bus.
    bus.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.a11y.Bus"));
}

Accessible::Accessible(const QDBusConnection &bus, const QString &service, const QString &path)
    : service(service)
    , path(path)
    , m_bus(bus)
{
}

QString Accessible::name() const
{
    return property(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")).toString();
}

uint Accessible::role() const
{
    return call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"))
        .arguments()
        .value(0)
        .toUInt();
}

bool Accessible::showing() const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    // An empty reply (an error or a timeout) counts as not showing.
    if (reply.arguments().isEmpty())
        return false;
    QList<uint> states;
    // GetState gives an array of 32-bit words; state 25 lives in the first word, so the test is
    // bit 1 << 25 of element 0.
    reply.arguments().at(0).value<QDBusArgument>() >> states;
    constexpr uint showingState = 25;
    return !states.isEmpty() && (states.first() & (1u << showingState));
}

QString Accessible::description() const
{
    return property(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Description"))
        .toString();
}

QList<Accessible> Accessible::children() const
{
    QList<Accessible> list;
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.arguments().isEmpty())
        return list;
    // Each child comes as a (bus name, object path) structure; every child shares this object's
    // connection.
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

QList<Accessible> Accessible::tree() const
{
    // Pre-order: this object first, then each child's whole subtree in the order GetChildren
    // gives; each object costs one blocking call.
    QList<Accessible> all = {*this};
    for (const Accessible &child : children())
        all += child.tree();
    return all;
}

std::optional<Accessible> Accessible::find(const QString &wanted, uint wantedRole) const
{
    // The whole tree is gathered before any name is read; role() is asked only when the name
    // matches and a role was given (0 means any role).
    for (const Accessible &a : tree()) {
        if (a.name() == wanted && (wantedRole == 0 || a.role() == wantedRole))
            return a;
    }
    return std::nullopt;
}

QRect Accessible::extents() const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
    // The reply is one (x, y, width, height) structure; with no arguments the result is a null
    // QRect.
    if (reply.arguments().isEmpty())
        return QRect();
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, w, h);
}

QPoint Accessible::centre() const
{
    return extents().center();
}

double Accessible::value() const
{
    return property(QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"))
        .toDouble();
}

QDBusMessage Accessible::call(const QString &interface, const QString &method,
                              const QVariantList &arguments) const
{
    // Every method call and property read of this class goes through here: blocking, at most five
    // seconds, to this object's own bus name and path.
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, 5000);
}

QVariant Accessible::property(const QString &interface, const QString &name) const
{
    // Properties.Get(interface, name) wraps the value in a D-Bus variant, unwrapped below; a reply
    // without arguments gives an invalid QVariant, which name() turns into an empty string and
    // value() into 0.
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    return reply.arguments().isEmpty() ? QVariant()
                                       : reply.arguments().at(0).value<QDBusVariant>().variant();
}

std::optional<Accessible> applicationRoot(const QDBusConnection &bus, const QString &name)
{
    // Lists the bus's names with a blocking call and tries only unique names (those starting with
    // ':'), reading the name of each one's root object at the AT-SPI root path; the first whose
    // name equals name is returned.
    for (const QString &service : bus.interface()->registeredServiceNames().value()) {
        if (!service.startsWith(QLatin1Char(':')))
            continue;
        Accessible root(bus, service, QStringLiteral("/org/a11y/atspi/accessible/root"));
        if (root.name() == name)
            return root;
    }
    return std::nullopt;
}

std::optional<Accessible> waitForApplicationRoot(const QDBusConnection &bus, const QString &name)
{
    std::optional<Accessible> root;
    const QDeadlineTimer deadline(10000);
    // Retries every 100 ms for up to 10 s; the assignment keeps the last result, so a timeout
    // returns nullopt.
    while (!(root = applicationRoot(bus, name)) && !deadline.hasExpired())
        QTest::qWait(100);
    return root;
}

void useBus(QProcess &process, const QString &address)
{
    // Starts from the process's current environment, so call it after any environment the caller
    // sets (Program's constructor sets one) and before the process starts;
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes Qt turn on its accessibility bridge.
    QProcessEnvironment env = process.processEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
}

} // namespace Desktop
