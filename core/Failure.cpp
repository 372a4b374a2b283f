/*
 * Maps an engine error code and message to a Cause, and a Cause to a reason phrase and a remedy
 * sentence looked up with langText, the English text serving when a language file lacks the key.
 * The message overloads build on one another: the exception one takes the cause from an
 * EDatabaseError, fills text with the native path, reason and remedy, and adds the engine's words
 * when the cause stays Unknown. The three-argument cause looks at the file itself through fileKind
 * so that a file of another kind is not reported as a damaged notes file.
 */
#include "Failure.h"

#include "Errors.h"
#include "Lang.h"
#include "Salvage.h"

#include <QDir>
#include <iterator>
#include <sqlite3.h>

namespace {

using Failure::Cause;

// The words of each cause, in the order of Cause: why (a phrase) and what to do (a sentence),
// each a language text with the English one for a language file that lacks it.
struct Words
{
    // The key is looked up in the language file; the English text after it is the fallback.
    const char *reasonKey;
    const char *reason;
    const char *remedyKey;
    const char *remedy;
};

const Words &wordsFor(Cause cause)
{
    static const Words table[] = {
        {"13018", "the file is read-only", "14021", "Make the file writable."},
        {"15400",
         "the folder that holds the file cannot be written (the database needs it for a journal "
         "file while it writes)",
         "15401", "Make the folder that holds the file writable."},
        {"13019", "another program is using the file", "14022",
         "End the program that holds it, or wait a moment."},
        {"13020", "the disk is full", "14023", "Make room on the disk."},
        {"14011",
         "the file can no longer be written: it was made read-only or moved, or the disk failed",
         "14024",
         "Check that the file and its folder are in their place and can be written, and that "
         "the disk works."},
        {"14012", "the file does not exist or cannot be opened", "14025",
         "Check that the file is in its place and can be read and written."},
        {"14013", "the file is damaged", "14026",
         "Start Tackly with the argument \"repair\": it repairs the file."},
        {"14014", "the file is not a notes file of Tackly", "14027",
         "Put your notes' file (a copy of tackly.mdb) back in its place; to start afresh, move "
         "this file elsewhere and put the tackly.mdb that came with Tackly in its place."},
        {"14015", "the database reported an error", "14028", "Check the file and the disk."},
    };
    // Rows are indexed by int(cause), so they must stay in the order of Cause; a Cause added
    // without a row, or a row without a Cause, stops the build.
    static_assert(std::size(table) == int(Cause::Unknown) + 1);
    return table[int(cause)];
}

} // namespace

namespace Failure {

Cause cause(int code, const QString &message)
{
    // This extended code has SQLITE_READONLY as its low byte, so it must be tested before the
    // masking below, or it would come out as ReadOnlyFile.
    if (code == SQLITE_READONLY_DIRECTORY)
        return Cause::ReadOnlyFolder;
    // The low byte of an extended code is its primary code: any SQLITE_IOERR_ variant gives Io.
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Cause::ReadOnlyFile;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::Busy;
    case SQLITE_FULL:
        return Cause::Full;
    case SQLITE_IOERR:
        return Cause::Io;
    case SQLITE_CANTOPEN:
        return Cause::CannotOpen;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Cause::Damaged;
    case SQLITE_ERROR:
        // The engine read the table list, and a table of the program's is not in it.
        if (message.contains(QLatin1String("no such table")))
            return Cause::NotNotesFile;
        // Any other SQLITE_ERROR message ends as Unknown.
        break;
    }
    return Cause::Unknown;
}

Cause cause(int code, const QString &message, const QString &database)
{
    const Cause byCode = cause(code, message);
    // An error of the store's own (code 0) is a statement that met what it did not expect.
    const int primary = code & 0xFF;
    // Only these cases look at the file; busy, full, read-only and the rest keep the cause their
    // code gives.
    if ((byCode == Cause::Damaged || primary == SQLITE_ERROR || primary == 0) &&
        fileKind(database) == FileKind::Other)
        return Cause::NotNotesFile;
    return byCode;
}

QString reason(Cause cause)
{
    const Words &words = wordsFor(cause);
    return langText(QLatin1String(words.reasonKey), QString::fromUtf8(words.reason));
}

QString remedy(Cause cause)
{
    const Words &words = wordsFor(cause);
    return langText(QLatin1String(words.remedyKey), QString::fromUtf8(words.remedy));
}

QString reason(int code, const QString &message)
{
    return reason(cause(code, message));
}

QString remedy(int code, const QString &message)
{
    return remedy(cause(code, message));
}

QString detail(int code, const QString &message)
{
    return cause(code, message) == Cause::Unknown ? QStringLiteral("\n\n") + message : QString();
}

QString message(const QString &text, const QString &database, const std::exception &error)
{
    // An exception that is not an EDatabaseError always ends as Unknown, so its what() text is
    // always added as a detail line.
    const auto *store = dynamic_cast<const EDatabaseError *>(&error);
    const QString engine = QString::fromUtf8(error.what());
    const Cause found = store ? cause(store->code(), engine, database) : Cause::Unknown;
    return message(text, database, found) +
           (found == Cause::Unknown ? QStringLiteral("\n\n") + engine : QString());
}

QString message(const QString &text, const QString &database, Cause cause)
{
    // The three-argument arg fills %1, %2 and %3 in one pass, so a % sign in the path or the
    // reason is not taken for a marker.
    return text.arg(QDir::toNativeSeparators(database), reason(cause), remedy(cause));
}

QString message(const QString &database, const std::exception &error)
{
    return message(langText(QStringLiteral("14001"),
                            QStringLiteral("Tackly could not read or write its notes' file %1: "
                                           "%2. %3 Then try again.")),
                   database, error);
}

} // namespace Failure
