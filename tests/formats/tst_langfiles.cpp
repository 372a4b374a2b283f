#include "IniFile.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <QTranslator>

namespace {

// Every key of section TERMS that the program looks up: the interface text table in its order
// (the archive's clear-search hint with a key of its own, 12013), then the note window's hints
// and messages, then the report of a repaired database and the preview of a note that cannot be
// read, then the failures told to the person, then the texts of the dialogs and boxes, the
// notice about a language file that cannot be read, the archive's damaged notes, the repair of
// damage met while running, the single instance and the picture too large for a note.
const QStringList &requiredKeys()
{
    static const QStringList keys = {
        "1002",     "1003",     "1004",     "1005",     "1006",     "2002",     "2003",
        "2004",     "2005",     "2006",     "2006.000", "2006.001", "2007",     "2007.000",
        "2007.001", "2008",     "2008.000", "2008.001", "2009",     "2009.000", "2009.001",
        "2010",     "2011",     "2012",     "2013",     "2014",     "2015",     "2016",
        "2017",     "2017.000", "2017.001", "2018",     "2018.000", "2018.001", "2019",
        "2019.000", "2019.001", "2034",     "2034.000", "2034.001", "2020",     "2021",
        "2021.000", "2021.001", "2022",     "2023",     "2024",     "2025",     "2026",
        "2026.000", "2026.001", "2027",     "2028",     "2029",     "2030",     "2031",
        "2201",     "3001",     "3002",     "3003",     "3004",     "3005",     "4001",
        "4002",     "5001",     "5002",     "5003",     "5004",     "5005",     "5006",
        "2032",     "2032.000", "2032.001", "2033",     "2033.000", "2033.001", "12002",
        "12003",    "12004",    "12005",    "12006",    "12007",    "12008",    "12009",
        "12010",    "12011",    "12012",    "12013",    "2101",     "2102",     "2103",
        "13002",    "13003",    "13004",    "13005",    "13006",    "13007",    "13008",
        "13009",    "13010",    "13011",    "13012",    "13013",    "2202",     "2203",
        "2204",     "2205",     "13014",    "13015",    "13016",    "13017",    "13018",
        "13019",    "13020",    "14001",    "14002",    "14003",    "14004",    "14005",
        "14011",    "14012",    "14013",    "14014",    "14015",    "14021",    "14022",
        "14023",    "14024",    "14025",    "14026",    "14027",    "14028",    "14031",
        "14032",    "14033",    "14041",    "14042",    "14043",    "14051",    "14052",
        "14053",    "14054",    "14055",    "2206",     "2207",     "2208",     "15601",
        "15602",    "15603",    "15604",    "15605",    "15606",    "15607",    "15608",
        "15609",    "15610",    "15611",    "15612",    "15613",    "15614",    "15700",
        "15701",    "15702",    "15703",    "15704",    "15300",    "15301",    "15302",
        "15500",    "15501",    "15100",    "15400",    "15401",    "15402",
    };
    return keys;
}

const QSet<QString> &languageNames()
{
    static const QSet<QString> names = {"Русский", "English", "Nederlands", "Deutsch"};
    return names;
}

QString langDir()
{
    return TestDb::sourceDir() + QStringLiteral("/data/lang/");
}

QString helpDir()
{
    return TestDb::sourceDir() + QStringLiteral("/data/help/");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The places (%1 to %9) of a text, in order.
QStringList places(const QString &text)
{
    QStringList found;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'%' && text.at(i + 1).isDigit())
            found.append(text.mid(i, 2));
    }
    found.sort();
    return found;
}

bool isPlainUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !bytes.startsWith("\xEF\xBB\xBF");
}

} // namespace

class TestLangFiles : public QObject
{
    Q_OBJECT
private slots:
    void keyList()
    {
        QCOMPARE(requiredKeys().size(), 174);
        QCOMPARE(QSet<QString>(requiredKeys().begin(), requiredKeys().end()).size(), 174);
    }

    void everyLanguageDelivered()
    {
        const QStringList files = QDir(langDir()).entryList({"*.lng"}, QDir::Files);
        QSet<QString> names;
        for (const QString &file : files) {
            const QString name = IniFile(langDir() + file).ReadString("LANG", "LANGNAME", "");
            QVERIFY2(!names.contains(name), qPrintable(file + ": LANGNAME used twice"));
            names.insert(name);
        }
        QCOMPARE(names, languageNames());
    }

    void languageFile_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(langDir()).entryList({"*.lng"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void languageFile()
    {
        QFETCH(QString, file);
        const QString path = langDir() + file;
        QVERIFY2(isPlainUtf8(readAll(path)), "not UTF-8 without a byte-order mark");

        const IniFile ini(path);
        const QString name = ini.ReadString("LANG", "LANGNAME", "");
        QVERIFY2(languageNames().contains(name), qPrintable("LANGNAME " + name));

        // The language the texts are written in: Qt's own texts follow it (from Qt's
        // translations, which the setup installs), and titles sort by it.
        const QLocale locale(ini.ReadString("LANG", "LOCALE", ""));
        QVERIFY2(locale.language() != QLocale::C, "no LOCALE");
        QVERIFY2(locale.nativeLanguageName().endsWith(name, Qt::CaseInsensitive),
                 qPrintable("LOCALE is " + locale.nativeLanguageName()));
        if (locale.language() != QLocale::English) {
            QTranslator qtTexts;
            QVERIFY2(qtTexts.load(locale, "qtbase", "_",
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                     "Qt's translations are not installed");
        }

        QStringList missing;
        for (const QString &key : requiredKeys()) {
            const QString value = ini.ReadString("TERMS", key, "#" + key);
            if (value == "#" + key || value.trimmed().isEmpty())
                missing.append(key);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("missing or empty: " + missing.join(' ')));

        // A text with places for a file, a reason or a count keeps every one of them: a
        // translation without %3 would drop what to do.
        const IniFile english(langDir() + "English.lng");
        QStringList placesDiffer;
        for (const QString &key : requiredKeys()) {
            if (places(ini.ReadString("TERMS", key, "")) !=
                places(english.ReadString("TERMS", key, "")))
                placesDiffer.append(key);
        }
        QVERIFY2(placesDiffer.isEmpty(), qPrintable("places differ: " + placesDiffer.join(' ')));
    }

    void helpDocument_data() { languageFile_data(); }
    void helpDocument()
    {
        QFETCH(QString, file);
        const QString help = helpDir() + QString(file).replace(".lng", ".hlp");
        QVERIFY2(QFile::exists(help), qPrintable(help));
        const QByteArray bytes = readAll(help);
        QVERIFY(isPlainUtf8(bytes));
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains("<meta charset=\"utf-8\">", Qt::CaseInsensitive));
        for (const char *hotKey : {"Ctrl+Alt+N", "Ctrl+Alt+A", "Ctrl+Alt+Z"})
            QVERIFY2(text.contains(QLatin1String(hotKey)), hotKey);

        // The items of the tray menu and of a picture's menu, named as the menus show them.
        const IniFile ini(langDir() + file);
        for (const char *key : {"1002", "1003", "1004", "1005", "1006", "4001", "4002", "13009"}) {
            const QString item = ini.ReadString("TERMS", QLatin1String(key), "");
            QVERIFY2(text.contains("<b>" + item + "</b>"), qPrintable(item));
        }
        // No Russian word in the documents of the languages written in Latin letters.
        if (QLocale(ini.ReadString("LANG", "LOCALE", "")).script() != QLocale::CyrillicScript) {
            for (const QChar c : text)
                QVERIFY2(c.script() != QChar::Script_Cyrillic, qPrintable(QString(c)));
        }
    }
};

QTEST_GUILESS_MAIN(TestLangFiles)
#include "tst_langfiles.moc"
