#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QHeaderView>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class TDataSet;

// One archived note as the archive lists it.
struct ArchiveRow
{
    int id = 0;
    int color = 0;
    QDate created;
    QDate changed;
    QString head;
    bool damaged = false; // the damaged file does not give the row as far as the list reads it
};

// The rows of the archive window's list: the key and the four shown columns of each archived
// note, never its text or pictures. A note whose row the damaged file does not give whole is
// listed all the same, marked as damaged.
class ArchiveModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColorColumn, CreatedColumn, ChangedColumn, HeadColumn, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1, // the note's nid_object
        ColorNumberRole,           // its colour, 1 to 4 (anything else when none)
    };

    explicit ArchiveModel(QObject *parent = nullptr);

    // The stored column a grid column shows: the list is sorted only by these names.
    static QString fieldName(int column);
    // What the list is ordered by for a column: its stored column, a text compared without
    // regard to case.
    static QString sortKey(int column);
    // The columns a list statement selects, the key first. The heads of the notes in headless
    // are not read (the damaged file cannot give them), and the notes in damaged are marked so.
    static QString selectList(const QList<int> &headless = {}, const QList<int> &damaged = {});

    // Replaces the rows by those of ds, from its first row on.
    void read(TDataSet &ds);
    void clear();
    // Takes the rows of these notes out of the list.
    void removeNotes(const QList<int> &ids);

    int noteId(int row) const;
    // The rows' notes, in the order of rows.
    QList<int> noteIds(const QList<int> &rows) const;
    // The rows that list these notes, top to bottom; notes not listed have none.
    QList<int> rowsOf(const QList<int> &ids) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column titles (display role); the colour column keeps none.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // What a damaged note shows: its title when none can be read, and the hint on its row.
    void setDamagedTexts(const QString &title, const QString &hint);

private:
    QList<ArchiveRow> m_rows;
    QString m_titles[ColumnCount];
    QString m_damagedTitle;
    QString m_damagedHint;
};

// Paints the colour column: the note's colour swatch, or the number when it has no colour of
// the palette.
class ArchiveColorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The grid's column titles. The sort arrow points down while the list is in descending order and
// up while it is ascending (the style alone would draw them the other way round).
class ArchiveTitles : public QHeaderView
{
    Q_OBJECT
public:
    explicit ArchiveTitles(QWidget *parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
};
