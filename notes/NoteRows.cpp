#include "NoteRows.h"

#include "TpDB.h"
#include "Transaction.h"

std::unique_ptr<TDataSet> noteRow(int id)
{
    return pDB->QRY(QStringLiteral("select * from objects where nid_object=?"), QString(), {id});
}

void deleteNoteRows(int id)
{
    Transaction transaction(*pDB);
    transaction.run(QStringLiteral("delete from objects where nid_object=?"), TVals{id});
    transaction.run(QStringLiteral("delete from pictures where nid_object=?"), TVals{id});
    transaction.commit();
}
