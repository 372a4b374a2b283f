/*
 * Checks E2E::unexpectedErrorLines, which takes a program's standard error text and the patterns a
 * test expects, and returns the lines that should fail the test. Each row gives the output, the
 * expected patterns and the lines that must come back.
 */
#include "E2E.h"

#include <QTest>

// Which lines of the program's standard error fail an end-to-end test.
class TestErrorLines : public QObject
{
    Q_OBJECT
private slots:
    void unexpectedLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");
        const QString warning = QStringLiteral("warning: tackly.shell: no more notes");
        QTest::newRow("the program's warning") << warning << QStringList() << QStringList{warning};
        QTest::newRow("critical") << "critical: tackly.store: lost" << QStringList()
                                  << QStringList{"critical: tackly.store: lost"};
        QTest::newRow("fatal") << "fatal: tackly.core: gone" << QStringList()
                               << QStringList{"fatal: tackly.core: gone"};
        // A line without a level and category prefix, such as a library's own message, is still
        // expected to come back whole.
        QTest::newRow("a library's own line") << "libpng error: Not a PNG file" << QStringList()
                                              << QStringList{"libpng error: Not a PNG file"};
        QTest::newRow("info and debug")
            << "info: tackly.shell: the repair waits\ndebug: tackly.notes: loaded\n"
            << QStringList() << QStringList();
        QTest::newRow("no runtime directory")
            << "warning: QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/r'\n"
            << QStringList() << QStringList();
        QTest::newRow("the X plugin")
            << "warning: qt.qpa.xcb: QXcbConnection: XCB error: 3 (BadWindow)" << QStringList()
            << QStringList();
        // Noise is told apart by its category as well as its words: the same runtime directory
        // text under the program's own category must still be reported.
        QTest::newRow("noise words in the program's warning")
            << "warning: tackly.shell: XDG_RUNTIME_DIR not set" << QStringList()
            << QStringList{"warning: tackly.shell: XDG_RUNTIME_DIR not set"};
        QTest::newRow("expected by the test")
            << warning << QStringList{"^warning: tackly\\.shell: no more notes$"} << QStringList();
        // Patterns are regular expressions, so a pattern for another category leaves this warning
        // unexpected.
        QTest::newRow("another line expected")
            << warning << QStringList{"^warning: tackly\\.notes: "} << QStringList{warning};
        // The blank line and the info line drop out, and the two warnings come back in the order
        // they were written.
        QTest::newRow("in order, noise left out")
            << "warning: tackly.notes: one\ninfo: tackly.shell: fine\n\nwarning: "
               "QStandardPaths: XDG_RUNTIME_DIR not set\nwarning: tackly.store: two\n"
            << QStringList()
            << QStringList{"warning: tackly.notes: one", "warning: tackly.store: two"};
    }
    void unexpectedLines()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        // QCOMPARE on the lists checks the order and exact text of every returned line.
        QCOMPARE(E2E::unexpectedErrorLines(output, expected), unexpected);
    }
};

QTEST_GUILESS_MAIN(TestErrorLines)
#include "tst_e2e_errorlines.moc"
