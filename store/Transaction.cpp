#include "Transaction.h"

Transaction::Transaction(TpDB &db)
    : m_db(db)
{
    // Taken at once, so that no other connection can slip a write in between.
    if (!m_db.CMD(QStringLiteral("begin immediate")))
        m_db.raiseLastError();
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.CMD(QStringLiteral("rollback"));
}

void Transaction::commit()
{
    if (!m_db.CMD(QStringLiteral("commit")))
        m_db.raiseLastError();
    m_open = false;
}
