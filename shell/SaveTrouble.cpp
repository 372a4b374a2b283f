/*
 * Builds the words the person is told when notes cannot be saved (automatic saves, the exit
 * question, the rescue of unsaved text, a damaged file) and writes that unsaved text to a rescue
 * file. Its functions work on their own, without shared state. A caller can first use rescueFolder
 * to find the first folder whose disk holds the bytes, then use writeRescue to append them there.
 * Only writeRescue changes a rescue file; when a write is cut short, it puts the file back as it
 * was. isDamage sorts the engine's result codes into damage and everything else.
 */
#include "SaveTrouble.h"

#include "Errors.h"
#include "Failure.h"
#include "Lang.h"
#include "ProgramState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace SaveTrouble {

// The engine's code and words go in as an EDatabaseError, and Failure::message fills the template
// with them and the database path.
QString autoSaveMessage(const QString &database, int code, const QString &message)
{
    return Failure::message(
        langText(QStringLiteral("13014"),
                 QStringLiteral("Your notes could not be saved to %1: %2. Tackly keeps what you "
                                "type and saves it by itself as soon as the file can be written "
                                "again. %3")),
        database, EDatabaseError(message, code));
}

QString exitQuestion(int count, const QString &database, const QString &why,
                     const QString &rescueFile)
{
    // An empty rescueFile means no folder would take the text, so the question warns that quitting
    // loses it instead of naming a file.
    if (rescueFile.isEmpty()) {
        return langText(QStringLiteral("14041"),
                        QStringLiteral("%1 note(s) could not be saved to %2: %3. Their text "
                                       "cannot be written to a file either. Try again, or quit "
                                       "anyway: the unsaved text is then lost."))
            .arg(QString::number(count), QDir::toNativeSeparators(database), why);
    }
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

QString rescuedElsewhere(const QString &rescueFile)
{
    return langText(QStringLiteral("14042"), QStringLiteral("The unsaved text was written to %1."))
        .arg(QDir::toNativeSeparators(rescueFile));
}

QString notRescued(const QString &rescueFile, const QString &why)
{
    return langText(QStringLiteral("14043"),
                    QStringLiteral("The unsaved text could not be written to %1 either. Tackly "
                                   "keeps running, so that nothing is lost. Make room on the "
                                   "disk or make the folder writable, then quit again."))
               .arg(QDir::toNativeSeparators(rescueFile)) +
           QStringLiteral("\n\n") + why;
}

QString rescueFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("tackly-unsaved.txt"));
}

QByteArray rescueText(const QList<UnsavedText> &texts)
{
    // One timestamp per call, so every header of one rescue carries the same time.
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
        // The extra newline keeps the next header on a line of its own even when a note's text
        // does not end with one.
        bytes += text.toUtf8() + '\n';
    }
    return bytes;
}

bool writeRescue(const QString &folder, const QByteArray &bytes, QString *error)
{
    // Appended, never replaced: text left here by an earlier run stays.
    QFile file(rescueFile(folder));
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    // Opened for appending, the size is still the old length; it is the point to cut back to if
    // the write fails.
    const qint64 before = file.size();
    if (file.write(bytes) == bytes.size() && file.flush()) {
        // Closing flushes once more and can fail on its own, so the error is checked only after
        // the close.
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    *error = file.errorString();
    // A full disk takes part of the text or none: the file goes back to what it was, and one
    // made for nothing goes, so that no message points at a file that does not hold the text.
    file.close();
    // An existing file is cut back to its old length, so earlier rescued text stays whole; a file
    // made by this call is removed.
    if (existed)
        file.resize(before);
    else
        file.remove();
    return false;
}

QString rescueFolder(const QStringList &folders, const QByteArray &bytes)
{
    for (const QString &folder : folders) {
        const QString path = rescueFile(folder);
        const bool existed = QFileInfo::exists(path);
        QFile file(path);
        // A folder that cannot even be opened for appending is skipped; the probe removes the file
        // only when the probe itself created it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            continue;
        file.close();
        if (!existed)
            file.remove();
        // A scratch file of the full size tests whether the disk holds all the bytes, without
        // touching the rescue file; QTemporaryFile removes it again when it goes out of scope.
        QTemporaryFile scratch(QDir(folder).filePath(QStringLiteral("tackly-unsaved-XXXXXX")));
        if (scratch.open() && scratch.write(bytes) == bytes.size() && scratch.flush())
            return folder;
    }
    return QString();
}

bool isDamage(int code)
{
    // Extended result codes keep the primary code in their low byte, so masking with 0xFF counts
    // both the plain and the extended forms of corrupt and not-a-database.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString keptForRepair(const QString &rescueFile)
{
    return langText(QStringLiteral("15500"),
                    QStringLiteral("What you typed and could not be saved is kept in %1."))
        .arg(QDir::toNativeSeparators(rescueFile));
}

QString damagedNotRescued(const QString &database, const QString &rescueFile, const QString &why)
{
    return langText(QStringLiteral("15501"),
                    QStringLiteral("Your notes' file %1 is damaged, and Tackly must restart to "
                                   "repair it. But what you typed and could not be saved cannot "
                                   "be written to %2 either, so Tackly keeps running and nothing "
                                   "is lost. Make room on the disk or make the folder writable, "
                                   "then quit Tackly: it then restarts to repair the file."))
               .arg(QDir::toNativeSeparators(database), QDir::toNativeSeparators(rescueFile)) +
           QStringLiteral("\n\n") + why;
}

} // namespace SaveTrouble
