#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

class IniFile;

// The reader of the current language file. Never null once texts were loaded: without a usable
// file it reads the built-in English texts.
extern std::unique_ptr<IniFile> iniLang;

// Texts that other parts of the program take at the moment they show them, by key (2201, ...).
extern QHash<int, QString> langTexts;

// The interface text of key, or "#" followed by the key when the language file lacks it.
QString langText(const QString &key);
// The interface text of key, or fallback when the language file lacks it (a file written before
// the key was given a text of its own).
QString langText(const QString &key, const QString &fallback);

// The language files of the program folder, listed once at start-up. Only files that can be read
// as language files are offered: a file that cannot be opened, has no language name or no texts
// (garbled, cut short, in an encoding not read) is set aside in unreadable.
struct LanguageFiles
{
    QStringList names;      // display names ("LANGNAME"), in the order of the files
    QStringList lFilesLang; // file names, without folder
    QList<QLocale> locales; // the language each file is written in ("LOCALE": "ru", "de", ...)
    QStringList unreadable; // paths of the "*.lng" entries that cannot be read, for a notice

    // Lists the "*.lng" entries of exePath's lang folder, sorted by file name, so the order does
    // not depend on the file system.
    void getLangList();
    // The first file whose display name is exactly name, or -1: the program then speaks its
    // built-in English.
    int position(const QString &name) const;
    // The help document of the language file at position; of English for the built-in texts.
    QString helpDocument(int position) const;
    // The language of the file at position (C when the file names none); English for the
    // built-in texts.
    QLocale locale(int position) const;
};
extern LanguageFiles languageFiles;

// Opens the language file for the stored language name in iniLang: the first listed file
// carrying that name, else the built-in English texts. Returns the position opened, -1 for the
// built-in texts.
int openLanguageFile(const QString &storedName);

// When no language file is open yet (the stored language cannot be read: the notes' file cannot
// be used at start-up), opens the one of the desktop's language, English for any other.
void openDesktopLanguage();

// Fills langTexts from the open language file.
void keepTexts();

// Qt's own texts (the standard menu of a text field, the buttons of message boxes, the colour
// dialog) in the language of locale, from Qt's translations installed on the system; widgets
// are told of the change. English, C and a language Qt has no translation for keep Qt's
// built-in English texts.
void useQtTexts(const QLocale &locale);
