/*
 * Checks the pure key matcher of HotKeys against X keysyms and modifier states. It also checks
 * that without an X11 display the hot keys object still exists, warns once on registering and
 * stays silent afterwards. matchKeyEvent returns a pair of zeros whenever the event is not a hot
 * key.
 */
#include "HotKeys.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// X modifier bits.
constexpr quint16 Shift = 0x01;
constexpr quint16 Lock = 0x02;
constexpr quint16 Control = 0x04;
constexpr quint16 Mod1 = 0x08;
// Mod2 is where NumLock is commonly mapped; like Lock and Button1, it must be ignored by the
// matcher.
constexpr quint16 Mod2 = 0x10;
constexpr quint16 Mod4 = 0x40;
constexpr quint16 Button1 = 0x100;

} // namespace

class TestHotKeys : public QObject
{
    Q_OBJECT
private slots:
    void matchKeyEvent_data()
    {
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<quint16>("state");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        const quint16 ctrlAlt = Control | Mod1;
        // Only Control plus Mod1 with one of the letters n, a or z matches. The key value is the
        // code of the uppercase letter, for either case of keysym.
        QTest::newRow("n") << quint32('n') << ctrlAlt << 3 << 0x4E;
        QTest::newRow("a") << quint32('a') << ctrlAlt << 3 << 0x41;
        QTest::newRow("z") << quint32('z') << ctrlAlt << 3 << 0x5A;
        QTest::newRow("upper N") << quint32('N') << ctrlAlt << 3 << 0x4E;
        QTest::newRow("upper Z") << quint32('Z') << ctrlAlt << 3 << 0x5A;
        QTest::newRow("NumLock on") << quint32('a') << quint16(ctrlAlt | Mod2) << 3 << 0x41;
        QTest::newRow("CapsLock on") << quint32('Z') << quint16(ctrlAlt | Lock) << 3 << 0x5A;
        QTest::newRow("both locks") << quint32('n') << quint16(ctrlAlt | Lock | Mod2) << 3 << 0x4E;
        QTest::newRow("mouse button held")
            << quint32('n') << quint16(ctrlAlt | Button1) << 3 << 0x4E;
        // Shift or Mod4 added on top of Control and Mod1 makes a different combination and gives
        // zeros.
        QTest::newRow("Shift added") << quint32('n') << quint16(ctrlAlt | Shift) << 0 << 0;
        QTest::newRow("Super added") << quint32('n') << quint16(ctrlAlt | Mod4) << 0 << 0;
        QTest::newRow("Ctrl only") << quint32('n') << Control << 0 << 0;
        QTest::newRow("Alt only") << quint32('a') << Mod1 << 0 << 0;
        QTest::newRow("no modifiers") << quint32('z') << quint16(0) << 0 << 0;
        QTest::newRow("NumLock only") << quint32('z') << Mod2 << 0 << 0;
        QTest::newRow("other letter") << quint32('b') << ctrlAlt << 0 << 0;
        QTest::newRow("digit") << quint32('1') << ctrlAlt << 0 << 0;
        QTest::newRow("Cyrillic te (same key as n)") << quint32(0x6d4) << ctrlAlt << 0 << 0;
        // This keysym matches N only in its low 16 bits and must still not match, so the keysym
        // has to be compared in full.
        QTest::newRow("N plus 0x10000") << quint32(0x1004E) << ctrlAlt << 0 << 0;
    }
    void matchKeyEvent()
    {
        QFETCH(quint32, keysym);
        QFETCH(quint16, state);
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QCOMPARE(HotKeys::matchKeyEvent(keysym, state), qMakePair(modifiers, key));
    }

    void withoutX11TheProgramRunsWithoutHotKeys()
    {
        std::unique_ptr<HotKeys> keys = createHotKeys();
        QVERIFY(keys);
        // The warning is expected exactly once, at the first registration.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("runs without hot keys")));
        keys->registerKeys();
        // From here on, any warning about hot keys fails the test, so unregistering and
        // registering again must stay quiet.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("hot keys")));
        keys->unregisterKeys();
        keys->registerKeys();
    }
};

QTEST_GUILESS_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
