#pragma once

#include <QString>
#include <stdexcept>

// Ends the running operation without any message: the application's error handler swallows it.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// An error reported by the database engine, carrying the engine's own message and its extended
// result code (the primary code in its low byte).
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return m_code; }

private:
    int m_code;
};

// The database file is damaged or is not a database at all; the repair run may help.
class EDamagedDatabase : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};
