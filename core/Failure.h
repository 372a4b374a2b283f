#pragma once

#include <QString>
#include <exception>

// What a failure of the notes' file means to the person, in the interface language: why it
// happened and what to do about it. The engine's own words go to the log; the person sees them
// only as a detail line, when no words of ours fit. Every message about the notes' file takes
// its reason and remedy from here.
namespace Failure {

// The causes a failure is told by, each with a reason and a remedy of its own.
enum class Cause {
    ReadOnlyFile,
    ReadOnlyFolder, // the engine needs the folder for its journal while it writes
    Busy,           // another program holds the file
    Full,
    Io,
    CannotOpen,
    Damaged,
    NotNotesFile, // no database at all, or another program's
    Unknown,
};

// The cause of an engine error, from its code (an extended code counts as its primary code
// unless it tells more) and its message.
Cause cause(int code, const QString &message);
// The same for an error met on the database file at database: a file that the engine finds
// damaged, or on which a statement of the program's fails (an error of the engine's or of the
// store's own), is looked at, so that a damaged notes file is told from a file that is none.
Cause cause(int code, const QString &message, const QString &database);

// Why it happened, as a phrase.
QString reason(Cause cause);
// What the person can do about it, as one sentence.
QString remedy(Cause cause);

// The same from an error's code and message alone.
QString reason(int code, const QString &message);
QString remedy(int code, const QString &message);
// The engine's own words as a detail line ("\n\n" and message) when reason has no words of ours
// for the cause; else empty.
QString detail(int code, const QString &message);

// A whole message from text, an interface text in which %1 stands for the database file, %2 for
// the reason and %3 for the remedy. An error of the store gives its reason and remedy; any other
// error, and a store error of no known cause, adds its own text as a detail line.
QString message(const QString &text, const QString &database, const std::exception &error);
// The same for a cause known without an error.
QString message(const QString &text, const QString &database, Cause cause);

// The message of a failed read or write that no handler words more closely.
QString message(const QString &database, const std::exception &error);

} // namespace Failure
