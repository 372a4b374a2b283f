#pragma once

#include <QString>

class QLocale;
struct sqlite3;

// Installs the program's SQL functions on a connection: a LIKE that ignores the case of every
// letter (the engine's own one folds ASCII letters only), and the collation CaselessCollation,
// which orders texts without regard to case ("order by head collate caseless").
void registerSqlFunctions(sqlite3 *db);

inline constexpr const char *CaselessCollation = "caseless";

// The order of CaselessCollation on every connection from now on: the collation of locale (the
// interface language: "Ärger" before "Zebra", "ёлка" before "Яблоко"), case aside. With the C
// locale, the start-up one, texts are ordered letter by letter by their code points after case
// folding. Texts that differ only in case or in what the collation ignores are ordered by their
// code points, so that the order stays total.
void setCollationLocale(const QLocale &locale);

// LIKE matching: "%" any run of characters, "_" one character, case-insensitive for all
// letters; escape, when not null, makes the next pattern character literal.
bool likeMatches(const QString &pattern, const QString &text, QChar escape = QChar());
