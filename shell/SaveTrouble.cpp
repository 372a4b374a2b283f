#include "SaveTrouble.h"

#include "Lang.h"
#include "ProgramState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace SaveTrouble {

QString reason(int code, const QString &message)
{
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return langText(QStringLiteral("13018"), QStringLiteral("the file is read-only"));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return langText(QStringLiteral("13019"),
                        QStringLiteral("another program is using the file"));
    case SQLITE_FULL:
        return langText(QStringLiteral("13020"), QStringLiteral("the disk is full"));
    default:
        return message;
    }
}

QString autoSaveMessage(const QString &database, const QString &why)
{
    return langText(QStringLiteral("13014"),
                    QStringLiteral("Your notes could not be saved to %1: %2. Tackly keeps "
                                   "what you type and saves it by itself as soon as the file "
                                   "can be written again. Make room on the disk, make the file "
                                   "writable, or end the program that holds it."))
        .arg(QDir::toNativeSeparators(database), why);
}

QString exitQuestion(int count, const QString &database, const QString &why,
                     const QString &rescueFile)
{
    return langText(QStringLiteral("13015"),
                    QStringLiteral("%1 note(s) could not be saved to %2: %3. Try again, or "
                                   "quit anyway: the unsaved text is then written to %4."))
        .arg(QString::number(count), QDir::toNativeSeparators(database), why,
             QDir::toNativeSeparators(rescueFile));
}

QString tryAgainButton()
{
    return langText(QStringLiteral("13016"), QStringLiteral("Try again"));
}

QString quitAnywayButton()
{
    return langText(QStringLiteral("13017"), QStringLiteral("Quit anyway"));
}

QString rescueFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("tackly-unsaved.txt"));
}

bool writeRescue(const QString &folder, const QList<UnsavedText> &texts, QString *error)
{
    // Appended, never replaced: text left here by an earlier run stays.
    QFile file(rescueFile(folder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    const QString when = QDateTime::currentDateTime().toString(Qt::ISODate);
    QByteArray bytes;
    for (const UnsavedText &note : texts) {
        bytes += QStringLiteral("==== %1, note %2: %3\n")
                     .arg(when)
                     .arg(note.id)
                     .arg(note.firstLine)
                     .toUtf8();
        QString text = note.text;
        // A note's plain text ends its lines as it is stored (CRLF); the file gets plain ones.
        text.replace(CRLF, QStringLiteral("\n"));
        bytes += text.toUtf8() + '\n';
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SaveTrouble
