#include "SqlFunctions.h"

#include "StoreLog.h"

#include <QLocale>
#include <QVarLengthArray>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using CodePoints = QVarLengthArray<char32_t, 256>;

struct Token
{
    enum Kind { Literal, AnyChar, AnyRun } kind;
    char32_t ch;
};
using Pattern = std::vector<Token>;

char32_t fold(char32_t c)
{
    // Most text is ASCII: its letters fold without a look-up.
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    return QChar::toCaseFolded(c);
}

// The code point of UTF-8 text that starts at *i, and *i moved past it; a malformed byte counts as
// U+FFFD.
inline char32_t nextCodePoint(const unsigned char *text, int length, int *i)
{
    const int at = *i;
    const unsigned char b = text[at];
    if (b < 0x80) {
        *i = at + 1;
        return b;
    }
    int extra = -1;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    }
    bool valid = extra > 0 && at + extra < length;
    for (int k = 1; valid && k <= extra; ++k) {
        if ((text[at + k] & 0xC0) != 0x80)
            valid = false;
        else
            c = (c << 6) | (text[at + k] & 0x3F);
    }
    if (!valid) {
        *i = at + 1;
        return 0xFFFD;
    }
    *i = at + extra + 1;
    return c;
}

// The case-folded code points of UTF-8 text.
void foldUtf8(const unsigned char *text, int length, CodePoints *out)
{
    out->clear();
    int i = 0;
    while (i < length)
        out->append(fold(nextCodePoint(text, length, &i)));
}

Pattern tokenize(const CodePoints &pattern, char32_t escape, bool hasEscape)
{
    Pattern tokens;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern.at(i);
        if (hasEscape && c == escape && i + 1 < pattern.size()) {
            tokens.push_back({Token::Literal, pattern.at(++i)});
        } else if (c == U'%') {
            if (tokens.empty() || tokens.back().kind != Token::AnyRun)
                tokens.push_back({Token::AnyRun, 0});
        } else if (c == U'_') {
            tokens.push_back({Token::AnyChar, 0});
        } else {
            tokens.push_back({Token::Literal, c});
        }
    }
    return tokens;
}

// Greedy wildcard matching with one back-track point: linear in practice, never recursive.
bool matchTokens(const Pattern &p, const CodePoints &s)
{
    size_t pi = 0, starP = 0;
    qsizetype si = 0, starS = 0;
    bool star = false;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == Token::AnyRun) {
            star = true;
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi].kind == Token::AnyChar || p[pi].ch == s.at(si))) {
            ++pi;
            ++si;
        } else if (star) {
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

// The escape character of like(pattern, text, escape), folded; false when it is not one
// character.
bool escapeOf(sqlite3_value *v, char32_t *escape)
{
    CodePoints e;
    foldUtf8(sqlite3_value_text(v), sqlite3_value_bytes(v), &e);
    if (e.size() != 1)
        return false;
    *escape = e.at(0);
    return true;
}

void deletePattern(void *pattern)
{
    delete static_cast<Pattern *>(pattern);
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // SQLite calls like(pattern, text [, escape]). A search runs one pattern over every row: it
    // is prepared once and kept with the statement while the pattern stays the same.
    Pattern prepared;
    const auto *pattern = static_cast<const Pattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        char32_t escape = 0;
        if (argc == 3 && !escapeOf(argv[2], &escape)) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        CodePoints folded;
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), &folded);
        prepared = tokenize(folded, escape, argc == 3);
        // SQLite may drop the kept copy at once (a pattern that changes from row to row).
        sqlite3_set_auxdata(ctx, 0, new Pattern(prepared), deletePattern);
        pattern = &prepared;
    }
    CodePoints text;
    foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), &text);
    sqlite3_result_int(ctx, matchTokens(*pattern, text) ? 1 : 0);
}

// Orders texts letter by letter after case folding, so that case counts in no script.
int foldedCompare(int lengthA, const unsigned char *textA, int lengthB, const unsigned char *textB)
{
    int i = 0, j = 0;
    while (i < lengthA && j < lengthB) {
        const char32_t ca = nextCodePoint(textA, lengthA, &i);
        const char32_t cb = nextCodePoint(textB, lengthB, &j);
        if (ca == cb)
            continue;
        const char32_t fa = fold(ca);
        const char32_t fb = fold(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (i < lengthA)
        return 1;
    if (j < lengthB)
        return -1;
    return 0;
}

// UTF-8 in code-point order: the order of texts that a collation finds equal.
int codePointCompare(int lengthA, const unsigned char *textA, int lengthB,
                     const unsigned char *textB)
{
    const int common = std::memcmp(textA, textB, size_t(qMin(lengthA, lengthB)));
    if (common != 0)
        return common < 0 ? -1 : 1;
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

struct CollatorClose
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

// The interface language's collation; none while texts are ordered by folded code points.
Collator &languageCollator()
{
    static Collator collator;
    return collator;
}

int caselessCompare(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto *textA = static_cast<const unsigned char *>(a);
    const auto *textB = static_cast<const unsigned char *>(b);
    int order = 0;
    UErrorCode status = U_ZERO_ERROR;
    // A sort compares every pair it meets: the collation reads the stored UTF-8 as it is.
    if (const Collator &collator = languageCollator())
        order = ucol_strcollUTF8(collator.get(), static_cast<const char *>(a), lengthA,
                                 static_cast<const char *>(b), lengthB, &status);
    if (!languageCollator() || U_FAILURE(status))
        order = foldedCompare(lengthA, textA, lengthB, textB);
    return order != 0 ? (order < 0 ? -1 : 1) : codePointCompare(lengthA, textA, lengthB, textB);
}

CodePoints foldedOf(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    CodePoints out;
    foldUtf8(reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()), &out);
    return out;
}

} // namespace

bool likeMatches(const QString &pattern, const QString &text, QChar escape)
{
    const CodePoints e = foldedOf(QString(escape));
    return matchTokens(
        tokenize(foldedOf(pattern), escape.isNull() ? 0 : e.value(0), !escape.isNull()),
        foldedOf(text));
}

void setCollationLocale(const QLocale &locale)
{
    Collator &collator = languageCollator();
    collator.reset();
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(ucol_open(locale.name().toLatin1().constData(), &status));
    if (U_FAILURE(status)) {
        qCWarning(lcStore, "no collation for %s (%s); titles are ordered by their letters' codes.",
                  qPrintable(locale.name()), u_errorName(status));
        collator.reset();
        return;
    }
    // Letters and their accents count, case does not.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
}

void registerSqlFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_collation_v2(db, CaselessCollation, SQLITE_UTF8, nullptr, caselessCompare,
                                nullptr);
}
