#pragma once

#include "TConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>
#include <memory>

// Every statement the notes and the shell run on the notes' rows (objects) and their pictures
// (pictures). Values from the user, a file or the settings are always bound, never written into
// a statement.

class TDataSet;
class Transaction;

// ---- a note's row ----

// The stored row of note id (empty when the row is gone), open for editing its columns.
std::unique_ptr<TDataSet> noteRow(int id);

// The formatted text (data) of note id alone; empty when the row is gone or holds none. A damaged
// page further on in the row (the plain text) does not take it.
QByteArray noteText(int id);

// The plain text (tData) of note id; empty when the row is gone or holds none.
QString notePlainText(int id);

// Stores the text of note id: formatted (data) and plain (tData), in one statement. A row that is
// gone is not written. Raises the store's error when that fails.
void storeText(int id, const QByteArray &data, const QString &tData);

// The stored shortcut text of note id (empty for none, or when the row is gone).
QString storedShortCuts(int id);

// Stores the shortcut text of note id. Raises the store's error when that fails.
void storeShortCuts(int id, const QString &shortCuts);

// Removes note id for good: its objects row and its pictures rows, together or not at all.
// Raises the store's error when that fails.
void deleteNoteRows(int id);

// An empty data set over the table of notes, open, for appending the rows of new notes.
std::unique_ptr<TDataSet> newNoteRows();

// How many notes are stored, archived or not; -1 when the database cannot be asked.
int noteCount();

// Removes the rows that never got their name: a note whose making broke off half-way.
bool deleteUnnamedNotes();

// The rows of every note on the desktop (not archived), whole.
std::unique_ptr<TDataSet> desktopNotes();

// The attributes of a note that its window saves; which of them a save writes is chosen by
// NoteColumns.
struct NoteAttributes
{
    int w = 0;
    int h = 0;
    int l = 0;
    int t = 0;
    int cl = 0;
    int tm = 0;
    int st = 0;
    int arch = 0;
    QDateTime dtChange;
    QString head;
    int ty = 0;
    QString PictureType;
    int PictureHeight = 0;
};

// Which attributes a save writes, by how the window stands.
enum class NoteColumns {
    // Rolled up: colour, topmost, state, archived, change time, head, type and picture type.
    Attributes,
    // At the screen's bottom edge: also width, height and left edge.
    AndSize,
    // Unrolled: also top edge and strip height.
    AndSizeAndTop,
};

// Writes the chosen attributes of note id in one statement; false when that fails (the store's
// lastError() says why).
bool storeAttributes(int id, const NoteAttributes &values, NoteColumns columns);

// Stores the strip height of note id; false when that fails. The second form runs inside the
// caller's transaction and raises the store's error.
bool storeStripHeight(int id, int height);
void storeStripHeight(Transaction &transaction, int id, int height);

// Stores where note id stands on the screen (l and t), inside the caller's transaction.
void storePlace(Transaction &transaction, int id, QPoint place);

// Marks note id as one holding pictures of the given type, inside the caller's transaction.
void storePictureNote(Transaction &transaction, int id, const QString &pictureType);

// ---- pictures ----

// The bytes of a stored picture; empty when the row is gone or no database is open.
QByteArray storedPicture(int nid_picture);

// The pictures of note id, without their bytes: nid_picture, pictureType, fileName.
std::unique_ptr<TDataSet> notePictures(int id);

// Stores a new picture of note id and gives its nid_picture; raises the store's error when that
// fails (inside the caller's transaction when one is open).
int addPictureRow(int id, const QString &pictureType, const QString &fileName,
                  const QByteArray &picture);

// Removes these pictures, all or none; raises the store's error when that fails.
void deletePictureRows(const QList<int> &nid_pictures);

// ---- the archive ----

// The condition the archive's list adds to find pattern ("%" and "_" keep their meaning) in the
// heads only, or in heads and text; values receives the pattern once for each placeholder.
QString archiveSearchClause(const QString &pattern, bool headsOnly, TVals &values);

// The archive's list in one statement: the columns of every archived note that searchClause
// (made by archiveSearchClause, or empty for all) finds with its values, ordered by
// orderClause. The notes in unsearchable are listed whatever searchClause says: their rows
// cannot be read as far as it tests. columns and orderClause name stored columns from a fixed
// list, never input.
std::unique_ptr<TDataSet> archivedNotes(const QString &columns, const QString &searchClause,
                                        const TVals &searchValues, const QString &orderClause,
                                        const QList<int> &unsearchable = {});

// The keys of the archived notes in ascending order, read from the first part of their rows
// alone, which a damaged page further on in a row does not take.
QList<int> archivedNoteIds();

// Whether the archive's list can read the archived notes with keys from first to last: the
// columns of those searchClause (with its values) finds, and what it tests. False when the
// damaged file cannot give them; any other error is raised.
bool archivedNotesReadable(int first, int last, const QString &columns,
                           const QString &searchClause = QString(), const TVals &searchValues = {});

// A statement's test whether nid_object is one of ids (false for none). The keys are the
// program's own numbers, written into the statement.
QString noteKeysTest(const QList<int> &ids);

// What the archive's preview of note id needs before its text: cl and PictureHeight; empty
// when the row is gone. PictureHeight is stored last: where the damaged file cannot give the end
// of the row, it reads null (the strip's usual height) and cl is read all the same.
std::unique_ptr<TDataSet> previewRow(int id);

// Whether note id is stored as archived (its row may have changed since the list was read).
bool isArchived(int id);

// Puts note id back on the desktop, inside the caller's transaction.
void unarchive(Transaction &transaction, int id);

// Puts note id back into the archive; false when that fails (the store's lastError() says why).
bool rearchive(int id);
