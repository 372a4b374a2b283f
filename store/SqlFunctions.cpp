#include "SqlFunctions.h"

#include <QList>
#include <sqlite3.h>

namespace {

struct Token
{
    enum Kind { Literal, AnyChar, AnyRun } kind;
    char32_t ch;
};

QList<Token> tokenize(const QList<uint> &pattern, uint escape, bool hasEscape)
{
    QList<Token> tokens;
    for (int i = 0; i < pattern.size(); ++i) {
        const uint c = pattern.at(i);
        if (hasEscape && c == escape && i + 1 < pattern.size()) {
            tokens.append({Token::Literal, pattern.at(++i)});
        } else if (c == '%') {
            if (tokens.isEmpty() || tokens.last().kind != Token::AnyRun)
                tokens.append({Token::AnyRun, 0});
        } else if (c == '_') {
            tokens.append({Token::AnyChar, 0});
        } else {
            tokens.append({Token::Literal, c});
        }
    }
    return tokens;
}

// Greedy wildcard matching with one back-track point: linear in practice, never recursive.
bool matchTokens(const QList<Token> &p, const QList<uint> &s)
{
    int pi = 0, si = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == Token::AnyRun) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi].kind == Token::AnyChar || p[pi].ch == s.at(si))) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == Token::AnyRun)
        ++pi;
    return pi == p.size();
}

QString argText(sqlite3_value *v)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // SQLite calls like(pattern, text [, escape]).
    QChar escape;
    if (argc == 3) {
        const QString e = argText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    sqlite3_result_int(ctx, likeMatches(argText(argv[0]), argText(argv[1]), escape) ? 1 : 0);
}

} // namespace

bool likeMatches(const QString &pattern, const QString &text, QChar escape)
{
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    const QList<uint> s = text.toCaseFolded().toUcs4();
    const uint esc = escape.isNull() ? 0 : QString(escape).toCaseFolded().toUcs4().value(0);
    return matchTokens(tokenize(p, esc, !escape.isNull()), s);
}

void registerSqlFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
}
