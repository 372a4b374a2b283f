/*
 * Tests IniFile, which reads sections and keys from a file and falls back to a caller's default.
 * Each row is written to its own temporary file by writeFile and looked up through ReadString. The
 * same bytes also go to the static readFromBytes, and both paths must agree. Other tests feed
 * UTF-8, UTF-8 and UTF-16LE with a byte-order mark, and single-byte text, along with missing
 * files, folders and random bytes. One test shows that a reader keeps what it read on its first
 * lookup.
 */
#include "IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_fileCount = 0;

    QString writeFile(const QByteArray &content)
    {
        // The counter gives each call a new name (f1.lng, f2.lng, …), so no row overwrites the
        // file of an earlier row.
        const QString path = m_dir.filePath(QStringLiteral("f%1.lng").arg(++m_fileCount));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void rules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const QByteArray &content, const QString &section,
                            const QString &key, const QString &expected) {
            QTest::newRow(name) << content << section << key << expected;
        };
        // A lookup that returns this marker found no key. This keeps "absent" apart from "present
        // but empty" in the expected column.
        const QString dflt = QStringLiteral("#dflt");

        row("comma kept, value read whole", "[TERMS]\n3001=Удалить, точно?\n", "TERMS", "3001",
            "Удалить, точно?");
        row("semicolon is text inside a value", "[S]\nk=a ; b;c\n", "S", "k", "a ; b;c");
        row("backslash is no escape", "[S]\nk=C:\\notes\\n\\\"x\n", "S", "k", "C:\\notes\\n\\\"x");
        row("value after the first equals sign", "[S]\nk=a=b=c\n", "S", "k", "a=b=c");
        row("names and value trimmed", "  [  TERMS ]  \n \t 1002 \t=   Новый стикер  \t\n", "TERMS",
            "1002", "Новый стикер");
        row("lookup names trimmed too", "[TERMS]\n1002=x\n", " TERMS ", " 1002 ", "x");
        row("section and key without case", "[Terms]\nLangName=Deutsch\n", "TERMS", "langname",
            "Deutsch");
        row("cyrillic names without case", "[Раздел]\nКлюч=1\n", "РАЗДЕЛ", "ключ", "1");
        row("double quotes removed", "[S]\nk=\"  spaced  \"\n", "S", "k", "  spaced  ");
        row("single quotes removed", "[S]\nk='x y'\n", "S", "k", "x y");
        row("only one pair of quotes removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\"");
        row("mismatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'");
        row("lone quote kept", "[S]\nk=\"\n", "S", "k", "\"");
        row("inner quotes kept", "[S]\nk=При нажатии кнопки \"Искать\"\n", "S", "k",
            "При нажатии кнопки \"Искать\"");
        row("empty value is empty, not the default", "[S]\nk=\n", "S", "k", "");
        row("blank value is empty", "[S]\nk=   \n", "S", "k", "");
        row("empty quotes are empty", "[S]\nk=\"\"\n", "S", "k", "");
        row("comment lines ignored", "[S]\n;k=commented\n   ; k=also\nk=real\n", "S", "k", "real");
        // Case-insensitive names make K and k the same key, and the earlier line is the one
        // returned.
        row("first key of a name wins", "[S]\nK=first\nk=second\n", "S", "k", "first");
        row("first section of a name wins", "[S]\nk=first\n[s]\nk=second\n", "S", "k", "first");
        // The second heading only repeats S under another case. Its keys are ignored, so even a
        // key found nowhere else falls back to the default.
        row("keys of a repeated section are not seen", "[S]\nk=first\n[s]\nonly=later\n", "S",
            "only", dflt);
        row("keys of another section not seen", "[A]\nk=1\n[B]\nj=2\n", "B", "k", dflt);
        row("keys before any section not seen", "k=1\n[S]\nj=2\n", "S", "k", dflt);
        row("line without equals sign is no key", "[S]\nk\nk=value\n", "S", "k", "value");
        row("missing section", "[S]\nk=1\n", "LANG", "k", dflt);
        row("missing key", "[S]\nk=1\n", "S", "j", dflt);
        row("empty file", QByteArray(), "S", "k", dflt);
        row("CRLF line ends", "[S]\r\nk=1\r\nj=2\r\n", "S", "j", "2");
        row("CR line ends", "[S]\rk=1\rj=2\r", "S", "j", "2");
        row("last line without line end", "[S]\nk=end", "S", "k", "end");
        // An unclosed heading still opens a section with the name that follows the bracket.
        row("heading without closing bracket", "[S\nk=1\n", "S", "k", "1");

        // 3000 characters go in and only the first 2047 come back. The next row shows that exactly
        // 2047 pass unchanged.
        const QString longValue = QString(3000, u'я');
        row("3000 characters cut to 2047", "[S]\nk=" + longValue.toUtf8() + "\n", "S", "k",
            longValue.left(2047));
        row("2047 characters kept whole", "[S]\nk=" + longValue.left(2047).toUtf8() + "\n", "S",
            "k", longValue.left(2047));
        // 2046 letters plus one emoji give 2048 UTF-16 units. A cut at 2047 would keep half of the
        // surrogate pair, so the whole emoji is dropped and 2046 units remain.
        const QString emoji = QString(2046, u'a') + QStringLiteral("\U0001F600");
        row("cut never splits a surrogate pair", "[S]\nk=" + emoji.toUtf8() + "\n", "S", "k",
            QString(2046, u'a'));
    }
    void rules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const IniFile ini(writeFile(content));
        const QString value = ini.ReadString(section, key, QStringLiteral("#dflt"));
        QCOMPARE(value, expected);
        // A found value, even an empty one, is a non-null string.
        QCOMPARE(value.isNull(), false);
        // The static parser on the raw bytes must give the same answer as the reader built from
        // the file.
        QCOMPARE(IniFile::readFromBytes(content, section, key, QStringLiteral("#dflt")), expected);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QString text =
            QStringLiteral("[LANG]\r\nLANGNAME=Русский\r\n[TERMS]\r\n1002=Новый\r\n");
        // Without a flag asking for one, the encoder writes no byte-order mark, so the UTF-16 row
        // prepends the mark by hand.
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QTest::newRow("UTF-16LE with BOM") << QByteArray("\xFF\xFE" + QByteArray(utf16(text)));
        // Single-byte text without any mark. It must still decode to the same Russian words that
        // the other rows check.
        QTest::newRow("CP1251") << QByteArray("[LANG]\r\nLANGNAME=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\n"
                                              "[TERMS]\r\n1002=\xCD\xEE\xE2\xFB\xE9\r\n");
    }
    void encodings()
    {
        QFETCH(QByteArray, content);
        const IniFile ini(writeFile(content));
        QCOMPARE(ini.ReadString("LANG", "LANGNAME", QString()), QStringLiteral("Русский"));
        QCOMPARE(ini.ReadString("TERMS", "1002", QString()), QStringLiteral("Новый"));
    }

    // A section counts when its heading is there, also without keys; names without case.
    void hasSection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("found");
        QTest::newRow("with keys") << QByteArray("[TERMS]\n1002=New\n") << true;
        QTest::newRow("empty, last") << QByteArray("[LANG]\nLANGNAME=X\n[terms]\n") << true;
        QTest::newRow("another section") << QByteArray("[LANG]\nTERMS=1\n") << false;
        // The unclosed heading here names TER, not TERMS. It does not count even though unclosed
        // headings open sections.
        QTest::newRow("heading cut short") << QByteArray("[LANG]\n[TER") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void hasSection()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, found);
        QCOMPARE(IniFile(writeFile(content)).hasSection(QStringLiteral("TERMS")), found);
    }

    void missingFile()
    {
        const IniFile ini(m_dir.filePath(QStringLiteral("absent.lng")));
        QCOMPARE(ini.path(), m_dir.filePath(QStringLiteral("absent.lng")));
        QCOMPARE(ini.ReadString("TERMS", "1002", "#1002"), QStringLiteral("#1002"));
        QVERIFY(!ini.hasSection(QStringLiteral("TERMS")));
        // A folder path behaves like a missing file: every lookup gives the default and no section
        // exists.
        const IniFile folder(m_dir.path());
        QCOMPARE(folder.ReadString("TERMS", "1002", "#1002"), QStringLiteral("#1002"));
        QVERIFY(!folder.hasSection(QStringLiteral("TERMS")));
    }

    // A reader reads and parses its file once: a change on disk after the first lookup is seen
    // by a new reader only.
    void fileReadOnce()
    {
        const QString path = writeFile("[TERMS]\n1002=aaaa\n");
        const IniFile ini(path);
        QCOMPARE(ini.ReadString("TERMS", "1002", "#1002"), QStringLiteral("aaaa"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The new content is 28 bytes and adds key 1003, which the existing reader must not see.
        QCOMPARE(file.write("[TERMS]\n1002=bbbb\n1003=cccc\n"), qint64(28));
        file.close();
        QCOMPARE(ini.ReadString("TERMS", "1002", "#1002"), QStringLiteral("aaaa"));
        QCOMPARE(ini.ReadString("TERMS", "1003", "#1003"), QStringLiteral("#1003"));
        // Even deleting the file leaves the reader's first contents in place.
        QVERIFY(QFile::remove(path));
        QCOMPARE(ini.ReadString("TERMS", "1002", "#1002"), QStringLiteral("aaaa"));

        // The file was removed, so opening without Truncate creates it afresh with 18 bytes.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("[TERMS]\n1002=bbbb\n"), qint64(18));
        file.close();
        QCOMPARE(IniFile(path).ReadString("TERMS", "1002", "#1002"), QStringLiteral("bbbb"));
    }

    void garbageNeverCrashes()
    {
        QByteArray bytes;
        // A fixed seed makes the same 20000 "random" bytes on every run, so any failure can be
        // repeated.
        quint32 seed = 12345;
        for (int i = 0; i < 20000; ++i) {
            // A linear congruential step. Its higher bits vary more than its lowest ones, which is
            // why the pick below shifts by 16.
            seed = seed * 1103515245u + 12345u;
            const char pick[] = {'[',  ']',        '=',        ';',        '\n',
                                 '\r', '"',        '\'',       ' ',        'k',
                                 '\0', char(0xD0), char(0xFF), char(0xFE), char(0xEF)};
            bytes.append(pick[(seed >> 16) % sizeof(pick)]);
        }
        for (const QByteArray &content :
             {bytes, QByteArray("\xFF\xFE[", 3), QByteArray("\xEF\xBB\xBF\xFF=", 5)}) {
            const IniFile ini(writeFile(content));
            const QString value = ini.ReadString("k", "k", "#k");
            // Whatever the parser makes of the garbage, no value may exceed the length limit.
            QVERIFY(value.size() <= IniFile::MaxValueLength);
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
