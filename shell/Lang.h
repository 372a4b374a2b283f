#pragma once

#include <QHash>
#include <QString>
#include <memory>

class IniFile;

// The reader of the current language file. Never null once texts were loaded: without a usable
// file it reads nothing, and every lookup gives the default text.
extern std::unique_ptr<IniFile> iniLang;

// Texts that other parts of the program take at the moment they show them, by key (2201, ...).
extern QHash<int, QString> langTexts;

// The interface text of key, or "#" followed by the key when the language file lacks it.
QString langText(const QString &key);

// The help document of the language chosen in the settings dialog, or "" when none is chosen.
QString helpDocumentPath();
