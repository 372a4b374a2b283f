#pragma once

#include "HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QStringList>

#include <cstdint>

struct xcb_connection_t;
struct _XCBKeySymbols;

// Passive grabs on the root window. Each key is grabbed with Ctrl+Alt alone and together with
// CapsLock and NumLock, so the keys work whatever state those locks are in. A key that another
// program already holds is reported on standard error and left out; the others still work.
class X11HotKeys : public HotKeys, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // connection: the application's X connection; root: the window to grab on.
    X11HotKeys(xcb_connection_t *connection, uint32_t root, QObject *parent = nullptr);
    ~X11HotKeys() override;

    void registerKeys() override;
    void unregisterKeys() override;

    // Names of the keys that the last registerKeys() could not grab, e.g. "Ctrl+Alt+Z".
    QStringList unavailableKeys() const { return m_unavailable; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        uint8_t keycode;
        uint16_t modifiers;
    };

    void ungrab(const QList<Grab> &grabs);

    xcb_connection_t *m_connection;
    uint32_t m_root;
    _XCBKeySymbols *m_symbols = nullptr;
    QList<Grab> m_grabs;
    QList<int> m_activeKeys;
    QStringList m_unavailable;
    bool m_filterInstalled = false;
};
