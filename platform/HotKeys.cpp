/*
 * Matches X key events against the three Ctrl+Alt hot keys and picks the HotKeys implementation
 * for the platform. createHotKeys returns an X11HotKeys bound to the root window of DISPLAY's
 * screen when the program runs on xcb with an X11 connection, else a NoHotKeys that grabs nothing
 * and warns once.
 */
#include "HotKeys.h"

#include "PlatformLog.h"
#include "X11HotKeys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Latin-1 keysyms equal their character codes.
constexpr quint32 KeysymLowerA = 'a';
constexpr quint32 KeysymLowerZ = 'z';

// Ignored when matching: pointer buttons, and the locks that must not change a hot key.
constexpr quint16 KeyboardModifiers = 0xFF;
// XCB_MOD_MASK_2 is commonly NumLock.
constexpr quint16 LockModifiers = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

class NoHotKeys : public HotKeys
{
public:
    explicit NoHotKeys(QObject *parent)
        : HotKeys(parent)
    {
    }

    void registerKeys() override
    {
        // Static, so the warning is printed once per process however many NoHotKeys objects exist.
        static bool told = false;
        if (!told) {
            told = true;
            qCWarning(lcPlatform,
                      "global hot keys need an X11 session; the program runs without hot keys on "
                      "the \"%s\" platform.",
                      qPrintable(QGuiApplication::platformName()));
        }
    }
    void unregisterKeys() override {}
};

} // namespace

HotKeys::~HotKeys() = default;

QPair<int, int> HotKeys::matchKeyEvent(quint32 keysym, quint16 state)
{
    // Control(4)|Mod1(8)|Lock(2) gives 0x0E, masked to 0x0C and matched; adding Shift(1) gives
    // 0x0D, which does not match.
    if ((state & KeyboardModifiers & ~LockModifiers) != (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1))
        return {0, 0};
    // Folds lower case onto the key codes: 'n' (0x6E) becomes 0x4E, KeyN.
    if (keysym >= KeysymLowerA && keysym <= KeysymLowerZ)
        keysym -= 'a' - 'A';
    switch (keysym) {
    case KeyN:
    case KeyA:
    case KeyZ:
        return {ModCtrlAlt, int(keysym)};
    default:
        return {0, 0};
    }
}

QString HotKeys::keyName(int virtualKey)
{
    // Assumes an upper-case ASCII letter code: 0x41 gives "Ctrl+Alt+A".
    return QStringLiteral("Ctrl+Alt+") + QChar(virtualKey);
}

std::unique_ptr<HotKeys> createHotKeys(QObject *parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *connection = x11->connection();
            // The keys are grabbed on the root window of the screen named by DISPLAY.
            int screenNumber = 0;
            char *host = nullptr;
            int display = 0;
            // With a null name, DISPLAY is parsed; screenNumber stays 0 on failure, and the
            // allocated host is freed.
            if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
                std::free(host);
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
            // rem > 1 stops at the last screen when DISPLAY names one beyond the count.
            for (int i = 0; i < screenNumber && it.rem > 1; ++i)
                xcb_screen_next(&it);
            if (it.data)
                return std::make_unique<X11HotKeys>(connection, it.data->root, parent);
        }
    }
    return std::make_unique<NoHotKeys>(parent);
}
