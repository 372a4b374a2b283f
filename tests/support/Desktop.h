#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <optional>

// The desktop services that end-to-end tests stand in for, on a D-Bus bus of the test's own:
// the notification area and the accessibility bus through which a screen reader sees the
// program's windows and controls.
namespace Desktop {

// A private D-Bus bus for the program and the test, as a desktop session has one. The program's
// accessibility bridge uses it too.
class Bus
{
public:
    Bus();
    ~Bus();
    QDBusConnection connection() const;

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
    explicit TrayHost(const QDBusConnection &bus);

    QStringList items;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // A right click on the program's icon at a point of the screen.
    bool openMenu(const QPoint &at) const;
    // Opens the menu of the program with process id pid and chooses its entry fromBottom (1 for
    // the last) with the keyboard, as note entries above come and go.
    bool choose(int fromBottom, qint64 pid) const;

public slots:
    // An item names itself by its bus name, or by an object path on the bus it calls from.
    void RegisterStatusNotifierItem(const QString &service);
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
    AccessibilityBus(QDBusConnection bus, const QString &address);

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
    Accessible(const QDBusConnection &bus, const QString &service, const QString &path);

    enum Role : uint { ComboBox = 11, PushButton = 43, ScrollBar = 48, Text = 61 };

    QString name() const;
    uint role() const;
    // On the screen now (the showing state).
    bool showing() const;
    QString description() const;

    QList<Accessible> children() const;
    // This object and everything inside it, depth first.
    QList<Accessible> tree() const;
    // The first object in the tree with that name (and role, when one is given).
    std::optional<Accessible> find(const QString &wanted, uint wantedRole = 0) const;

    // The object's place on the screen, and its middle.
    QRect extents() const;
    QPoint centre() const;
    // The current value of a control that has one (a scroll bar's position).
    double value() const;

    QString service;
    QString path;

private:
    QDBusMessage call(const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;
    QVariant property(const QString &interface, const QString &name) const;

    QDBusConnection m_bus;
};

// The program's accessible root: the bus client that answers as an application named so.
std::optional<Accessible> applicationRoot(const QDBusConnection &bus, const QString &name);

// The same, waited for (bounded): the program's bridge registers a moment after it starts.
std::optional<Accessible> waitForApplicationRoot(const QDBusConnection &bus, const QString &name);

// Starts a program on the bus: its tray icon registers with the tray host, its accessible
// objects go to the bus.
void useBus(QProcess &process, const QString &address);

} // namespace Desktop
