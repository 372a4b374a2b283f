#include "Lang.h"

#include "CoreLog.h"
#include "IniFile.h"
#include "ProgramValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

std::unique_ptr<IniFile> iniLang;
QHash<int, QString> langTexts;
LanguageFiles languageFiles;

QString langText(const QString &key)
{
    return langText(key, QLatin1Char('#') + key);
}

QString langText(const QString &key, const QString &fallback)
{
    if (!iniLang)
        return fallback;
    return iniLang->ReadString(QStringLiteral("TERMS"), key, fallback);
}

namespace {

// The texts the program is written with: the delivered English file, built into the program, so
// that no text shows as its bare key when the language files are missing or cannot be read.
const QString BuiltInTexts = QStringLiteral(":/lang/English.lng");

// A language file names its language and holds a section of texts; anything else (a garbled or
// cut-short file, another encoding, a folder) is no language file the program can show.
bool isLanguageFile(const IniFile &file)
{
    return !file.ReadString(QStringLiteral("LANG"), QStringLiteral("LANGNAME"), QString())
                .isEmpty() &&
           file.hasSection(QStringLiteral("TERMS"));
}

} // namespace

void LanguageFiles::getLangList()
{
    names.clear();
    lFilesLang.clear();
    locales.clear();
    unreadable.clear();
    const QDir folder(exePath + QStringLiteral("lang"));
    // Folders too, so that one in the place of a language file is reported.
    const QStringList entries = folder.entryList(
        {QStringLiteral("*.lng")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        const QString path = folder.filePath(entry);
        const IniFile iniLangList(path);
        if (!QFileInfo(path).isFile() || !isLanguageFile(iniLangList)) {
            qCWarning(lcCore, "%s cannot be read as a language file.", qPrintable(path));
            unreadable.append(path);
            continue;
        }
        names.append(
            iniLangList.ReadString(QStringLiteral("LANG"), QStringLiteral("LANGNAME"), QString()));
        lFilesLang.append(entry);
        const QString locale =
            iniLangList.ReadString(QStringLiteral("LANG"), QStringLiteral("LOCALE"), QString());
        locales.append(locale.isEmpty() ? QLocale::c() : QLocale(locale));
    }
}

int LanguageFiles::position(const QString &name) const
{
    return int(names.indexOf(name));
}

QString LanguageFiles::helpDocument(int position) const
{
    QString name = position >= 0 && position < lFilesLang.size() ? lFilesLang.at(position)
                                                                 : QStringLiteral("English.lng");
    name.replace(QStringLiteral(".lng"), QStringLiteral(".hlp"));
    return exePath + QStringLiteral("help/") + name;
}

QLocale LanguageFiles::locale(int position) const
{
    return position >= 0 && position < locales.size() ? locales.at(position)
                                                      : QLocale(QLocale::English);
}

int openLanguageFile(const QString &storedName)
{
    const int position = languageFiles.position(storedName);
    iniLang = std::make_unique<IniFile>(position >= 0 ? exePath + QStringLiteral("lang/") +
                                                            languageFiles.lFilesLang.at(position)
                                                      : BuiltInTexts);
    return position;
}

void openDesktopLanguage()
{
    if (iniLang)
        return;
    if (languageFiles.lFilesLang.isEmpty())
        languageFiles.getLangList();
    // The display names that the language files carry.
    QString name = QStringLiteral("English");
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        name = QStringLiteral("Русский");
        break;
    case QLocale::German:
        name = QStringLiteral("Deutsch");
        break;
    case QLocale::Dutch:
        name = QStringLiteral("Nederlands");
        break;
    default:
        break;
    }
    // Qt's own texts (a box's buttons) in the same language.
    useQtTexts(languageFiles.locale(openLanguageFile(name)));
}

void keepTexts()
{
    static const int kept[] = {2030, 2031, 2201, 3001, 3002, 3003, 3004, 3005,
                               4001, 4002, 5001, 5002, 5003, 5004, 5005, 5006};
    for (int key : kept)
        langTexts.insert(key, langText(QString::number(key)));
}

void useQtTexts(const QLocale &locale)
{
    static std::unique_ptr<QTranslator> installed;
    static QLocale installedFor = QLocale::c();
    // Every change of translators makes every widget take its texts anew.
    if (locale == installedFor)
        return;
    installedFor = locale;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The widgets' texts are all in Qt's base module.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcCore, "Qt's texts in %s are not installed in %s; they stay in English.",
                  qPrintable(locale.name()), qPrintable(folder));
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}
