#pragma once

#include <QString>

// Starting the program with the desktop session: an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<entryName>.desktop (~/.config when XDG_CONFIG_HOME is unset, empty or
// relative). Autostart is on while the entry file exists, whatever program it names.
class Autostart
{
public:
    explicit Autostart(const QString &entryName = QStringLiteral("Kestrun"));

    QString entryPath() const;
    bool exists() const;

    // Writes the entry starting programPath. On failure returns false, puts the system's reason
    // into *error and leaves any earlier entry as it was. The caller tells the person which file
    // (entryPath) it was, in their language.
    bool enable(const QString &programPath, QString *error);
    // Removes the entry; no entry is success. On failure the system's reason goes to *error.
    bool disable(QString *error);

    // The Exec= value that runs exactly path: the path double-quoted with ", `, $ and \ escaped,
    // then escaped once more as a desktop entry string ("\\" for \, "\n" for a line break), with
    // % doubled so that no part of it reads as a field code.
    static QString quoteExec(const QString &path);
    static QString configHome();

private:
    QString m_entryName;
};
