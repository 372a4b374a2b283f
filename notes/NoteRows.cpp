/*
 * Runs the note statements through the global pDB against the objects and pictures tables. Reads
 * return data sets, and an empty set stands for a row that is gone. Updates report failure in one
 * of two ways: plain CMD forms return false, while the others raise the store's error. Forms that
 * take a Transaction add their statements to the caller's transaction and leave the commit to the
 * caller. The archive's list can exempt rows that are known to be unreadable from its search test.
 */
#include "NoteRows.h"

#include "Errors.h"
#include "TDataSet.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QStringList>

namespace {

// Both forms of storeStripHeight share this statement, so they always write the same column in the
// same placeholder order.
const QString StripHeightUpdate =
    QStringLiteral("update objects set PictureHeight=? where nid_object=?");

} // namespace

std::unique_ptr<TDataSet> noteRow(int id)
{
    return pDB->QRY(QStringLiteral("select * from objects where nid_object=?"), QString(), {id});
}

QByteArray noteText(int id)
{
    const auto ds =
        pDB->QRY(QStringLiteral("select data from objects where nid_object=?"), QString(), {id});
    // Checking IsEmpty first means a row that is gone gives empty bytes instead of reading a field
    // with no row behind it.
    return ds->IsEmpty() ? QByteArray() : ds->Fields(0).SaveToBytes();
}

QString notePlainText(int id)
{
    const auto ds =
        pDB->QRY(QStringLiteral("select tData from objects where nid_object=?"), QString(), {id});
    return ds->IsEmpty() ? QString() : ds->Fields(0).AsString();
}

void storeText(int id, const QByteArray &data, const QString &tData)
{
    // A false result from CMD becomes the store's exception, so callers catch errors instead of
    // checking a result.
    if (!pDB->CMD(QStringLiteral("update objects set data=?, tData=? where nid_object=?"),
                  {data, tData, id}))
        pDB->raiseLastError();
}

QString storedShortCuts(int id)
{
    const auto ds = pDB->QRY(QStringLiteral("select ShortCuts from objects where nid_object=?"),
                             QString(), {id});
    return ds->IsEmpty() ? QString() : ds->Fields(0).AsString();
}

void storeShortCuts(int id, const QString &shortCuts)
{
    if (!pDB->CMD(QStringLiteral("update objects set ShortCuts=? where nid_object=?"),
                  {shortCuts, id}))
        pDB->raiseLastError();
}

// Both deletes run inside one transaction. If either run throws, commit is never reached.
void deleteNoteRows(int id)
{
    Transaction transaction(*pDB);
    transaction.run(QStringLiteral("delete from objects where nid_object=?"), TVals{id});
    transaction.run(QStringLiteral("delete from pictures where nid_object=?"), TVals{id});
    transaction.commit();
}

std::unique_ptr<TDataSet> newNoteRows()
{
    auto rows = std::make_unique<TDataSet>(pDB->Connection);
    // No stored row: the archive may hold thousands of long texts, and appending needs none.
    rows->CommandText = QStringLiteral("select * from objects where nid_object is null");
    rows->Open();
    return rows;
}

int noteCount()
{
    return pDB->Int(QStringLiteral("select count(*) as co from objects"));
}

bool deleteUnnamedNotes()
{
    return pDB->CMD(QStringLiteral("delete from objects where cnm_object is null"));
}

std::unique_ptr<TDataSet> desktopNotes()
{
    return pDB->QRY(QStringLiteral("select * from objects where arch=0"));
}

// The write calls add each placeholder and its bound value in the same order. For example,
// Attributes writes 8 columns, AndSize writes 11 and AndSizeAndTop writes 13, each followed by the
// id.
bool storeAttributes(int id, const NoteAttributes &values, NoteColumns columns)
{
    // One update whatever the columns: each chosen column gets its placeholder and its value.
    QStringList assignments;
    TVals bound;
    const auto write = [&](const char *column, const QVariant &value) {
        assignments.append(QLatin1String(column) + QStringLiteral("=?"));
        bound.append(value);
    };
    // Both AndSize and AndSizeAndTop pass this test, so both write width, height and left edge.
    if (columns != NoteColumns::Attributes) {
        write("w", values.w);
        write("h", values.h);
        write("l", values.l);
    }
    if (columns == NoteColumns::AndSizeAndTop)
        write("t", values.t);
    write("cl", values.cl);
    write("tm", values.tm);
    write("st", values.st);
    write("arch", values.arch);
    write("dtChange", values.dtChange);
    write("head", values.head);
    write("ty", values.ty);
    write("PictureType", values.PictureType);
    if (columns == NoteColumns::AndSizeAndTop)
        write("PictureHeight", values.PictureHeight);
    // The id goes last because it fills the trailing where placeholder.
    bound.append(id);
    return pDB->CMD(QStringLiteral("update objects set ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" where nid_object=?"),
                    bound);
}

bool storeStripHeight(int id, int height)
{
    return pDB->CMD(StripHeightUpdate, {height, id});
}

void storeStripHeight(Transaction &transaction, int id, int height)
{
    transaction.run(StripHeightUpdate, TVals{height, id});
}

void storePlace(Transaction &transaction, int id, QPoint place)
{
    transaction.run(QStringLiteral("update objects set l=?, t=? where nid_object=?"),
                    TVals{place.x(), place.y(), id});
}

void storePictureNote(Transaction &transaction, int id, const QString &pictureType)
{
    transaction.run(QStringLiteral("update objects set ty=2, PictureType=? where nid_object=?"),
                    TVals{pictureType, id});
}

QByteArray storedPicture(int nid_picture)
{
    // Without an open database, this returns empty before any query is made.
    if (!pDB)
        return QByteArray();
    const auto ds = pDB->QRY(QStringLiteral("select picture from pictures where nid_picture=?"),
                             QString(), {nid_picture});
    return ds->IsEmpty() ? QByteArray() : ds->Fields(0).SaveToBytes();
}

std::unique_ptr<TDataSet> notePictures(int id)
{
    return pDB->QRY(
        QStringLiteral(
            "select nid_picture, pictureType, fileName from pictures where nid_object=?"),
        QString(), {id});
}

int addPictureRow(int id, const QString &pictureType, const QString &fileName,
                  const QByteArray &picture)
{
    // An empty data set over the table: appending needs none of the note's other pictures.
    const auto ds = pDB->QRY(QStringLiteral("select * from pictures where nid_picture is null"));
    ds->Append();
    ds->FieldByName(QStringLiteral("nid_object")).SetValue(id);
    ds->FieldByName(QStringLiteral("pictureType")).SetValue(pictureType);
    ds->FieldByName(QStringLiteral("fileName")).SetValue(fileName);
    ds->FieldByName(QStringLiteral("picture")).LoadFromBytes(picture);
    ds->Post();
    // The new key is read back from the row that was just posted.
    return ds->FieldByName(QStringLiteral("nid_picture")).AsInteger();
}

// All deletes share one transaction. An empty list commits a transaction with no statements.
void deletePictureRows(const QList<int> &nid_pictures)
{
    Transaction transaction(*pDB);
    for (int nid_picture : nid_pictures) {
        transaction.run(QStringLiteral("delete from pictures where nid_picture=?"),
                        TVals{nid_picture});
    }
    transaction.commit();
}

// The values are replaced, not appended. For example, "%plan%" with headsOnly false gives two
// copies, one for each placeholder.
QString archiveSearchClause(const QString &pattern, bool headsOnly, TVals &values)
{
    if (headsOnly) {
        values = {pattern};
        return QStringLiteral("head like ?");
    }
    values = {pattern, pattern};
    return QStringLiteral("(head like ? or tData like ?)");
}

std::unique_ptr<TDataSet> archivedNotes(const QString &columns, const QString &searchClause,
                                        const TVals &searchValues, const QString &orderClause,
                                        const QList<int> &unsearchable)
{
    // For example, unsearchable {7,9} with "head like ?" becomes "and case when nid_object in
    // (7,9) then 1 else head like ? end". The clause still appears once, so the values bind
    // unchanged. Without a search, unsearchable is not used.
    QString condition;
    if (!searchClause.isEmpty()) {
        // The condition is never tested on those rows (a case goes no further than its answer).
        condition = unsearchable.isEmpty()
                        ? QStringLiteral("and ") + searchClause
                        : QStringLiteral("and case when ") + noteKeysTest(unsearchable) +
                              QStringLiteral(" then 1 else ") + searchClause +
                              QStringLiteral(" end");
    }
    return pDB->QRY(QStringLiteral("select ") + columns +
                        QStringLiteral(" from objects where arch=1 ") + condition +
                        QStringLiteral(" order by ") + orderClause,
                    QString(), searchValues);
}

QList<int> archivedNoteIds()
{
    QList<int> ids;
    const auto ds =
        pDB->QRY(QStringLiteral("select nid_object from objects where arch=1 order by nid_object"));
    // This walks the data set from first to last, collecting the key column.
    for (ds->First(); !ds->Eof(); ds->Next())
        ids.append(ds->Fields(0).AsInteger());
    return ids;
}

bool archivedNotesReadable(int first, int last, const QString &columns, const QString &searchClause,
                           const TVals &searchValues)
{
    // first and last come before the search values because "between ? and ?" precedes the search
    // clause's placeholders.
    TVals values{first, last};
    values.append(searchValues);
    try {
        // The rows are discarded, since only whether the query can be read matters. Only
        // EDamagedDatabase turns into false.
        pDB->QRY(QStringLiteral("select ") + columns +
                     QStringLiteral(" from objects where arch=1 and nid_object between ? and ? ") +
                     (searchClause.isEmpty() ? QString() : QStringLiteral("and ") + searchClause),
                 QString(), values);
    } catch (const EDamagedDatabase &) {
        return false;
    }
    return true;
}

QString noteKeysTest(const QList<int> &ids)
{
    QStringList keys;
    for (int id : ids)
        keys.append(QString::number(id));
    // For example, the ids {3,12} give "nid_object in (3,12)".
    return QStringLiteral("nid_object in (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::unique_ptr<TDataSet> previewRow(int id)
{
    try {
        return pDB->QRY(QStringLiteral("select cl, PictureHeight from objects where nid_object=?"),
                        QString(), {id});
    } catch (const EDamagedDatabase &) {
        // When the damaged end of the row cannot be read, the statement is asked again with a null
        // PictureHeight. rowAttribute then falls back to DefaultStripHeight while still reading
        // cl.
        return pDB->QRY(
            QStringLiteral("select cl, null as PictureHeight from objects where nid_object=?"),
            QString(), {id});
    }
}

bool isArchived(int id)
{
    // Only a stored arch of 1 counts as archived.
    return pDB->Int(QStringLiteral("select arch from objects where nid_object=?"), {id}) == 1;
}

void unarchive(Transaction &transaction, int id)
{
    transaction.run(QStringLiteral("update objects set arch=0 where nid_object=?"), TVals{id});
}

bool rearchive(int id)
{
    return pDB->CMD(QStringLiteral("update objects set arch=1 where nid_object=?"), {id});
}
