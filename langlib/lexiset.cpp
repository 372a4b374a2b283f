// lexiset: writes the display name of a language into the setting cbLang of Tackly's database, so
// that Tackly starts in that language next time. It shares nothing with the program but the file.

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

// A running Tackly may hold the database for a moment; wait for it rather than give up at once.
constexpr int BusyTimeoutMs = 5000;

const char *const DatabaseName = "Tackly.mdb";
// The program's own spelling of the file, preferred when a folder holds several case variants.
const char *const ProgramDatabaseName = "tackly.mdb";

// The names must agree with the LANGNAME values of the delivered language files.
const char *displayName(const char *code)
{
    static const struct
    {
        const char *code;
        const char *name;
    } languages[] = {
        {"ru", "Русский"},
        {"en", "English"},
        {"nl", "Nederlands"},
        {"de", "Deutsch"},
    };
    for (const auto &language : languages) {
        if (std::strcmp(code, language.code) == 0)
            return language.name;
    }
    return nullptr;
}

bool isRegularFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path of the database file in folder, its name compared without case; empty when absent.
std::string findDatabase(const char *folder)
{
    std::string prefix(folder);
    if (prefix.back() != '/')
        prefix += '/';

    DIR *dir = ::opendir(folder);
    if (!dir)
        return std::string();
    std::string found;
    while (const dirent *entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, DatabaseName) != 0)
            continue;
        if (!isRegularFile(prefix + entry->d_name))
            continue;
        // readdir's order is arbitrary: choose among case variants by a fixed rule.
        if (std::strcmp(entry->d_name, ProgramDatabaseName) == 0) {
            found = entry->d_name;
            break;
        }
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0)
            found = entry->d_name;
    }
    ::closedir(dir);
    return found.empty() ? std::string() : prefix + found;
}

class Database
{
public:
    ~Database() { sqlite3_close_v2(m_db); }
    sqlite3 **out() { return &m_db; }
    sqlite3 *get() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

class Statement
{
public:
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt **out() { return &m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

void writeLanguage(const char *langCode, const char *baseFolder)
{
    // Only a known code is written: anything else would leave a name the program cannot use.
    const char *name = displayName(langCode);
    if (!name || *baseFolder == '\0')
        return;
    const std::string path = findDatabase(baseFolder);
    if (path.empty())
        return;

    Database db;
    // Read-write without create: a file that vanished in between must not reappear empty.
    if (sqlite3_open_v2(path.c_str(), db.out(), SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    sqlite3_busy_timeout(db.get(), BusyTimeoutMs);

    Statement update;
    if (sqlite3_prepare_v2(db.get(), "update params set cValue=? where cName=?", -1, update.out(),
                           nullptr) != SQLITE_OK)
        return;
    if (sqlite3_bind_text(update.get(), 1, name, -1, SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_text(update.get(), 2, "cbLang", -1, SQLITE_STATIC) != SQLITE_OK)
        return;
    sqlite3_step(update.get());
}

} // namespace

// The first and fourth arguments are reserved and not read. The function reports nothing: a
// failure leaves the database as it was.
extern "C" __attribute__((visibility("default"))) void
setLangParam(intptr_t, const char *langCode, const char *baseFolder, intptr_t) noexcept
{
    if (!langCode || !baseFolder)
        return;
    try {
        writeLanguage(langCode, baseFolder);
    } catch (...) {
        // Nothing may escape into the calling program.
    }
}
