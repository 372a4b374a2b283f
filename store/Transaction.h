#pragma once

class TpDB;

// Writes that belong together: begun on construction, kept by commit(), rolled back when the
// scope is left without it (also by an exception). Failures are raised as the store's errors.
class Transaction
{
public:
    explicit Transaction(TpDB &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Runs one statement of the transaction; raises its error when it fails.
    template<typename... Args>
    void run(Args &&...args);
    void commit();

private:
    TpDB &m_db;
    bool m_open = false;
};

#include "TpDB.h"

template<typename... Args>
void Transaction::run(Args &&...args)
{
    if (!m_db.CMD(std::forward<Args>(args)...))
        m_db.raiseLastError();
}
