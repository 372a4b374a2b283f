#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using E2E::Program;

namespace {

// Whether this test, as an X client of its own, can grab Ctrl+Alt with the key.
bool canGrab(xcb_keysym_t keysym)
{
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(x);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_generic_error_t *error =
        xcb_request_check(x, xcb_grab_key_checked(x, 1, root, modifiers, codes ? codes[0] : 0,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool grabbed = codes && !error;
    free(error);
    free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(x);
    return grabbed;
}

} // namespace

// The real program's global keys and the language preset from outside.
class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void quitKeyEndsInOrderAndFreesTheKeys()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        Program program(folder);
        QVERIFY(program.startAndWait());
        QVERIFY2(!canGrab('n'), "the running program holds Ctrl+Alt+N");
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The server drops the grabs once it has seen the connection close, which may come a
        // moment after the process has ended.
        for (xcb_keysym_t key : {'n', 'a', 'z'})
            QTRY_VERIFY_WITH_TIMEOUT(canGrab(key), 5000);
        // The lock is free: the next start becomes the running instance.
        Program again(folder);
        QVERIFY(again.startAndWait());
    }

    void archiveKeyShowsArchiveInPresetLanguage()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        void *library = dlopen(LEXISET_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        using SetLangParam = void (*)(intptr_t, const char *, const char *, intptr_t);
        auto setLangParam = reinterpret_cast<SetLangParam>(dlsym(library, "setLangParam"));
        QVERIFY(setLangParam);
        setLangParam(0, "de", QFile::encodeName(folder).constData(), 0);
        dlclose(library);

        Program program(folder);
        QVERIFY(program.startAndWait());
        E2E::key(QStringLiteral("ctrl+alt+a"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Notizarchiv$"), 1));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_e2e_keys.moc"
