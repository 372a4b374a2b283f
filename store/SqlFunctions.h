#pragma once

#include <QString>

struct sqlite3;

// Installs the program's SQL functions on a connection: a LIKE that ignores the case of every
// letter (the engine's own one folds ASCII letters only), and the collation CaselessCollation,
// which orders texts the same way without regard to case ("order by head collate caseless").
void registerSqlFunctions(sqlite3 *db);

inline constexpr const char *CaselessCollation = "caseless";

// LIKE matching: "%" any run of characters, "_" one character, case-insensitive for all
// letters; escape, when not null, makes the next pattern character literal.
bool likeMatches(const QString &pattern, const QString &text, QChar escape = QChar());
