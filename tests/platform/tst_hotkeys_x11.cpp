// Real X11 grabs on the Xvfb display that the test runs on; keys are pressed with xdotool.
#include "HotKeys.h"
#include "X11HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {

// X grabs match the exact modifier state, so each hot key needs one grab per combination of
// CapsLock (Lock) and NumLock (Mod2), as listed in LockVariants.
constexpr uint16_t CtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr uint16_t LockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    // Counts as success only if xdotool exits normally with code 0 within ten seconds; a program
    // that cannot start also gives false.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Makes sure the X server has handled everything sent on the application's connection so far.
void syncApplicationConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    // A request with a reply is a round trip, so once the reply arrives, every earlier request on
    // the connection has been handled; the reply itself is only freed.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Another program on the same display, with a connection of its own.
class OtherClient
{
public:
    OtherClient()
    {
        int screenNumber = 0;
        // Connects to the display named by DISPLAY; the screen number it reports picks the root
        // window below.
        m_connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    bool grab(char letter, uint16_t modifiers)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, xcb_keysym_t(letter));
        // The first keycode that produces the keysym is used. It is 0 when the keyboard map has
        // none, and grab then reports failure.
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        // The checked request together with xcb_request_check waits for the server's answer, so a
        // grab refused because another client holds the key shows up here as an error.
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return code != 0 && !error;
    }

    bool grabAllVariants(char letter)
    {
        bool all = true;
        for (uint16_t locks : LockVariants)
            all = grab(letter, CtrlAlt | locks) && all;
        return all;
    }

    bool sawKeyPress()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The high bit of response_type marks events sent by SendEvent; masking it off lets
            // such key presses count too.
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS)
                m_sawKeyPress = true;
            std::free(event);
        }
        // The flag stays set once a press has been seen, so later polls with an empty queue still
        // return true.
        return m_sawKeyPress;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t *m_symbols;
    bool m_sawKeyPress = false;
};

// The modifier state of every key press that reaches the application.
class KeyPressRecorder : public QAbstractNativeEventFilter
{
public:
    KeyPressRecorder() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~KeyPressRecorder() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Records the state of every XCB key press the application receives and returns false, so the
    // event still goes on to HotKeys.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7F) == XCB_KEY_PRESS)
            states.append(reinterpret_cast<const xcb_key_press_event_t *>(event)->state);
        return false;
    }

    QList<uint16_t> states;
};

} // namespace

class TestHotKeysX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // These tests only make sense on the xcb platform, which main forces, and they need
        // xdotool to press keys.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is needed");
    }

    // Pressing a lock key again toggles it off, so each lock a case switched on is pressed once
    // more here, even when the case failed before switching it back.
    void cleanup()
    {
        // A lock switched on by a failed case must not leak into the next one.
        for (const QString &lock : std::as_const(m_locksOn))
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        m_locksOn.clear();
    }

    void keysReachTheProgram_data()
    {
        QTest::addColumn<QStringList>("locks");
        QTest::addColumn<uint16_t>("lockMask");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("key");
        const QStringList none;
        const QString numLock = QStringLiteral("Num_Lock");
        const QString capsLock = QStringLiteral("Caps_Lock");
        QTest::newRow("N") << none << uint16_t(0) << "n" << 0x4E;
        QTest::newRow("A") << none << uint16_t(0) << "a" << 0x41;
        QTest::newRow("Z") << none << uint16_t(0) << "z" << 0x5A;
        QTest::newRow("A with NumLock")
            << QStringList{numLock} << uint16_t(XCB_MOD_MASK_2) << "a" << 0x41;
        QTest::newRow("Z with CapsLock")
            << QStringList{capsLock} << uint16_t(XCB_MOD_MASK_LOCK) << "z" << 0x5A;
        QTest::newRow("N with both locks")
            << QStringList{numLock, capsLock} << uint16_t(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK) << "n"
            << 0x4E;
    }
    void keysReachTheProgram()
    {
        QFETCH(QStringList, locks);
        QFETCH(uint16_t, lockMask);
        QFETCH(QString, letter);
        QFETCH(int, key);

        std::unique_ptr<HotKeys> keys = createHotKeys();
        auto *x11 = qobject_cast<X11HotKeys *>(keys.get());
        QVERIFY(x11);
        keys->registerKeys();
        // All three keys must have been granted before anything is pressed.
        QVERIFY(x11->unavailableKeys().isEmpty());
        QSignalSpy activated(keys.get(), &HotKeys::activated);
        KeyPressRecorder recorder;

        // Each lock is recorded in m_locksOn right after it is switched on, so that cleanup can
        // undo it.
        for (const QString &lock : locks) {
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
            m_locksOn.append(lock);
        }
        // With Shift added the key is not ours; the real one pressed after it must be the only
        // one reported.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+") + letter,
                         QStringLiteral("ctrl+alt+") + letter}));
        // Exactly one activation is expected: the Shift variant must not be reported.
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), HotKeys::ModCtrlAlt);
        QCOMPARE(activated.at(0).at(1).toInt(), key);
        // Only one key press reached the application, so the Shift variant was not grabbed by it.
        QCOMPARE(recorder.states.size(), 1);
        // The lock bits of the recorded press show that the locks were on when the grabbed variant
        // fired.
        QCOMPARE(recorder.states.at(0) & (XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK), lockMask);
    }

    void keyHeldByAnotherProgram()
    {
        OtherClient other;
        // The other client grabs only the plain Ctrl+Alt variant of z. The program's grab of that
        // variant then fails, while its lock variants of z could still be granted.
        QVERIFY(other.grab('z', CtrlAlt));

        std::unique_ptr<HotKeys> keys = createHotKeys();
        auto *x11 = qobject_cast<X11HotKeys *>(keys.get());
        QVERIFY(x11);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "Ctrl\\+Alt\\+Z is held by another program")));
        keys->registerKeys();
        QCOMPARE(x11->unavailableKeys(), QStringList{QStringLiteral("Ctrl+Alt+Z")});

        QSignalSpy activated(keys.get(), &HotKeys::activated);
        QVERIFY(xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+alt+z"), QStringLiteral("ctrl+alt+n")}));
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(1).toInt(), HotKeys::KeyN);
        // The z press goes to the other client, which holds that grab.
        QTRY_VERIFY(other.sawKeyPress());

        // The lock variants that were granted are given back: the key is not half ours.
        syncApplicationConnection();
        // These grabs succeed only if the program released the lock variants of z it had been
        // granted; syncing first ensures its release requests reached the server.
        QVERIFY(other.grab('z', CtrlAlt | XCB_MOD_MASK_2));
        QVERIFY(other.grab('z', CtrlAlt | XCB_MOD_MASK_LOCK));
    }

    void keysFreedForOthers()
    {
        std::unique_ptr<HotKeys> keys = createHotKeys();
        keys->registerKeys();
        {
            OtherClient other;
            // While the keys are registered, grabs by another client fail for every variant tried.
            QVERIFY(!other.grab('n', CtrlAlt));
            QVERIFY(!other.grab('a', CtrlAlt | XCB_MOD_MASK_2));
            QVERIFY(!other.grab('z', CtrlAlt | XCB_MOD_MASK_LOCK));
        }

        keys->unregisterKeys();
        // unregisterKeys must release every variant; syncing ensures the ungrabs were handled
        // before the other client tries to grab.
        syncApplicationConnection();
        {
            OtherClient other;
            QVERIFY(other.grabAllVariants('n'));
            QVERIFY(other.grabAllVariants('a'));
            QVERIFY(other.grabAllVariants('z'));
        }

        keys->registerKeys();
        // Destroying the object while its keys are registered must also free all grabs.
        keys.reset();
        syncApplicationConnection();
        OtherClient other;
        QVERIFY(other.grabAllVariants('n'));
        QVERIFY(other.grabAllVariants('a'));
        QVERIFY(other.grabAllVariants('z'));
    }

private:
    QStringList m_locksOn;
};

int main(int argc, char **argv)
{
    // This test is about X11 itself, whatever platform the environment asks for.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The platform variable has to be set before the application object is made, because that is
    // when the platform plugin is chosen.
    QGuiApplication app(argc, argv);
    TestHotKeysX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeys_x11.moc"
