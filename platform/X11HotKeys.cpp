/*
 * Grabs the hot keys on the root window and turns their presses into the activated signal.
 * registerKeys() grabs each key with Ctrl+Alt in every lock state on every keycode that carries
 * the key, and keeps a key only when the server accepts all of those grabs. nativeEventFilter() is
 * installed only while at least one key is held; it sees the X events before Qt does and picks out
 * the presses of held keys. unregisterKeys() undoes both, and registerKeys() starts with it, so
 * calling registerKeys() again does not grab twice.
 */
#include "X11HotKeys.h"

#include "PlatformLog.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// Mod1 carries Alt on the usual keyboard maps.
constexpr uint16_t CtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// NumLock is Mod2 on the usual keyboard maps.
constexpr uint16_t LockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

X11HotKeys::X11HotKeys(xcb_connection_t *connection, uint32_t root, QObject *parent)
    : HotKeys(parent)
    , m_connection(connection)
    , m_root(root)
{
}

X11HotKeys::~X11HotKeys()
{
    // Without the application its X connection is gone, and the server dropped our grabs with it.
    if (QCoreApplication::instance())
        unregisterKeys();
    // The symbol table exists only once registerKeys() has run.
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

void X11HotKeys::registerKeys()
{
    // Clears the grabs and active keys of an earlier call; this also removes the event filter,
    // which is installed again below.
    unregisterKeys();
    m_unavailable.clear();
    if (!m_symbols)
        m_symbols = xcb_key_symbols_alloc(m_connection);

    for (int key : {KeyN, KeyA, KeyZ}) {
        QList<Grab> wanted;
        QList<xcb_void_cookie_t> cookies;
        // The key's value moved by 'a' - 'A', so the lower-case letter is looked up.
        const xcb_keysym_t lower = xcb_keysym_t(key + ('a' - 'A'));
        // The returned keycode list is allocated by xcb, ends with XCB_NO_SYMBOL and must be
        // freed.
        if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, lower)) {
            for (const xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
                for (uint16_t locks : LockVariants) {
                    const Grab grab{*code, uint16_t(CtrlAlt | locks)};
                    wanted.append(grab);
                    // Checked requests: each cookie is waited for below, and its index matches the
                    // grab in wanted.
                    cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers,
                                                        grab.keycode, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC));
                }
            }
            std::free(codes);
        }

        QList<Grab> taken;
        bool refused = false;
        for (int i = 0; i < cookies.size(); ++i) {
            // Each check is a round trip to the server, which also sends the requests still
            // queued.
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookies.at(i))) {
                refused = true;
                std::free(error);
            } else {
                taken.append(wanted.at(i));
            }
        }

        // With no keycode at all, nothing was asked for and the key counts as unavailable too.
        if (wanted.isEmpty() || refused) {
            // A key is ours in every lock state or not at all.
            ungrab(taken);
            m_unavailable.append(keyName(key));
            if (wanted.isEmpty())
                qCWarning(lcPlatform, "the keyboard has no key for the hot key %s.",
                          qPrintable(keyName(key)));
            else
                qCWarning(lcPlatform,
                          "the hot key %s is held by another program and does not work.",
                          qPrintable(keyName(key)));
            continue;
        }
        m_grabs.append(taken);
        m_activeKeys.append(key);
    }
    // Sends the ungrabs of refused keys, which nothing waits for.
    xcb_flush(m_connection);

    if (!m_activeKeys.isEmpty() && !m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

void X11HotKeys::unregisterKeys()
{
    if (m_filterInstalled) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        m_filterInstalled = false;
    }
    // With no grabs, m_activeKeys is already empty.
    if (m_grabs.isEmpty())
        return;
    ungrab(m_grabs);
    xcb_flush(m_connection);
    m_grabs.clear();
    m_activeKeys.clear();
}

void X11HotKeys::ungrab(const QList<Grab> &grabs)
{
    for (const Grab &grab : grabs)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; without it, those presses would be missed.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Presses reported for the root window are the ones the grabs deliver.
    if (press->event != m_root)
        return false;

    // Column 0 gives the unshifted symbol, the lower-case letter that was grabbed.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_symbols, press->detail, 0);
    const QPair<int, int> key = matchKeyEvent(keysym, press->state);
    // A first of 0 means the press matched no hot key; keys that could not be grabbed are ignored
    // too.
    if (key.first == 0 || !m_activeKeys.contains(key.second))
        return false;
    // Delivered from the event loop, not from inside Qt's event dispatch: the handler may close
    // windows or end the program.
    QMetaObject::invokeMethod(
        this, [this, key] { emit activated(key.first, key.second); }, Qt::QueuedConnection);
    // True keeps Qt from handling the press any further.
    return true;
}
