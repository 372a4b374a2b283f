#pragma once

#include <QString>
#include <exception>

// What a failure of the notes' file means to the person, in the interface language: why it
// happened and what to do about it. The engine's own words go to the log; the person sees them
// only as a detail line, when no words of ours fit.
namespace Failure {

// Why a read or write of the database failed, from the engine's error code (extended codes
// count as their primary code) and message.
QString reason(int code, const QString &message);
// What the person can do about it, as one sentence.
QString remedy(int code, const QString &message);
// The engine's own words as a detail line ("\n\n" and message) when reason has no words of ours
// for the cause; else empty.
QString detail(int code, const QString &message);

// A whole message from text, an interface text in which %1 stands for the database file, %2 for
// the reason and %3 for the remedy. An error of the store gives its reason and remedy; any other
// error, and a store error of no known cause, adds its own text as a detail line.
QString message(const QString &text, const QString &database, const std::exception &error);

// The message of a failed read or write that no handler words more closely.
QString message(const QString &database, const std::exception &error);

} // namespace Failure
