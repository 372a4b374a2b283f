/*
 * Holds the archive's notes as a four-column table (colour, created, changed, head) for a sortable
 * view. The query's column list comes from selectList(), sortKey() gives its order clause, and
 * read() turns its rows into ArchiveRow values in one reset. Rows marked damaged show a
 * replacement title, a tooltip and an italic font. ArchiveColorDelegate paints a colour swatch in
 * place of the colour number, and ArchiveTitles draws the header's sort arrow the other way round.
 */
#include "ArchiveModel.h"

#include "Glyphs.h"
#include "NoteRows.h"
#include "SqlFunctions.h"
#include "TDataSet.h"

#include <QApplication>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <algorithm>

namespace {

// Indexed by the column constants, so the order must match ColorColumn, CreatedColumn,
// ChangedColumn and HeadColumn.
constexpr const char *Fields[ArchiveModel::ColumnCount] = {"cl", "dtCreate", "dtChange", "head"};
// The swatch is the top-left part of the colour button's picture.
constexpr QRect SwatchPart(0, 0, 15, 15);

// The date of a stored date-time ("yyyy-MM-dd HH:mm:ss"), read without the time zone's help:
// converting thousands of rows to local time would take longer than reading them.
QDate storedDate(TField field)
{
    // The first ten characters are the date part; an unreadable value gives an invalid QDate,
    // which data() shows as an empty string.
    return QDate::fromString(field.AsString().left(10), Qt::ISODate);
}

} // namespace

ArchiveModel::ArchiveModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString ArchiveModel::fieldName(int column)
{
    // Out of range gives an empty name.
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QLatin1String(Fields[column]);
}

QString ArchiveModel::sortKey(int column)
{
    const QString field = fieldName(column);
    if (column != HeadColumn)
        return field;
    // The head sorts by the caseless collation, as "head collate " followed by the collation's
    // name.
    return field + QStringLiteral(" collate ") + QLatin1String(CaselessCollation);
}

QString ArchiveModel::selectList(const QList<int> &headless, const QList<int> &damaged)
{
    // The id column comes first, then the four columns in column order.
    QStringList columns{QStringLiteral("nid_object")};
    for (int column = 0; column < ColumnCount; ++column)
        columns.append(fieldName(column));
    if (!headless.isEmpty()) {
        // The head is stored after the formatted text, on the pages a damaged row can lose; the
        // columns before it are in the row's first part. The list is sorted by this column too.
        columns.last() = QStringLiteral("case when ") + noteKeysTest(headless) +
                         QStringLiteral(" then null else head end as head");
    }
    if (!damaged.isEmpty())
        columns.append(noteKeysTest(damaged) + QStringLiteral(" as damaged"));
    return columns.join(QStringLiteral(", "));
}

void ArchiveModel::read(TDataSet &ds)
{
    QList<ArchiveRow> rows;
    rows.reserve(ds.RecordCount());
    // A query built without damaged notes has no damaged column; every row then counts as
    // undamaged.
    const bool damaged = ds.HasField(QStringLiteral("damaged"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ArchiveRow row;
        row.id = ds.FieldByName(QStringLiteral("nid_object")).AsInteger();
        row.color = ds.FieldByName(fieldName(ColorColumn)).AsInteger();
        row.created = storedDate(ds.FieldByName(fieldName(CreatedColumn)));
        row.changed = storedDate(ds.FieldByName(fieldName(ChangedColumn)));
        row.head = ds.FieldByName(fieldName(HeadColumn)).AsString();
        row.damaged = damaged && ds.FieldByName(QStringLiteral("damaged")).AsInteger() != 0;
        rows.append(row);
    }
    // The rows are built first, so views see a single reset and never a half-filled list.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ArchiveModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ArchiveModel::removeNotes(const QList<int> &ids)
{
    // Walks backward: removing a row does not move the rows still to be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!ids.contains(m_rows.at(row).id))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

int ArchiveModel::noteId(int row) const
{
    // 0 stands for no note; noteIds() leaves such rows out.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

QList<int> ArchiveModel::noteIds(const QList<int> &rows) const
{
    QList<int> sorted = rows;
    // Sorted so the ids come in row order, whatever order the selection gave; a row listed twice
    // gives its id twice.
    std::sort(sorted.begin(), sorted.end());
    QList<int> ids;
    for (int row : std::as_const(sorted)) {
        if (const int id = noteId(row))
            ids.append(id);
    }
    return ids;
}

QList<int> ArchiveModel::rowsOf(const QList<int> &ids) const
{
    const QSet<int> wanted(ids.cbegin(), ids.cend());
    QList<int> rows;
    // Stops once every distinct id has a row; an id that is not in the model makes the loop read
    // all rows.
    for (int row = 0; row < m_rows.size() && rows.size() < wanted.size(); ++row) {
        if (wanted.contains(m_rows.at(row).id))
            rows.append(row);
    }
    return rows;
}

int ArchiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ArchiveModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ArchiveRow &row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case ColorNumberRole:
        return row.color;
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColorColumn:
            return row.color;
        case CreatedColumn:
            return row.created.toString(QStringLiteral("dd.MM.yyyy"));
        case ChangedColumn:
            return row.changed.toString(QStringLiteral("dd.MM.yyyy"));
        case HeadColumn:
            // A damaged row whose head could not be read shows the damaged title instead of an
            // empty cell.
            return row.damaged && row.head.isEmpty() ? m_damagedTitle : row.head;
        }
        break;
    case Qt::ToolTipRole:
        return row.damaged ? m_damagedHint : QVariant();
    case Qt::FontRole:
        // Damaged rows appear in italics in every column.
        if (row.damaged) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_titles[section];
    // A first click on another column sorts it descending.
    if (role == Qt::InitialSortOrderRole)
        return Qt::DescendingOrder;
    return QVariant();
}

bool ArchiveModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                 int role)
{
    // Only the columns after the colour column take a title; the colour column's header is left as
    // it is.
    if (orientation != Qt::Horizontal || section <= ColorColumn || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_titles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ArchiveModel::setDamagedTexts(const QString &title, const QString &hint)
{
    m_damagedTitle = title;
    // As rich text, the hint wraps instead of running across the screen.
    m_damagedHint = Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal);
    // Every cell may show the new title or hint, so the whole table is reported as changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void ArchiveColorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const int color = index.data(ArchiveModel::ColorNumberRole).toInt();
    // Colours outside 1 to 4 are drawn by the default painter, as the number.
    if (color < 1 || color > 4) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's own background and selection, then the swatch over it.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // Without the text, the colour number is not drawn under the swatch.
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QPixmap glyph = Glyphs::colorButton(color);
    const qreal ratio = glyph.devicePixelRatio();
    // The pixmap's own pixels: at a ratio of 2, the 15 by 15 part is read as 30 by 30 pixels.
    const QRectF source(SwatchPart.x() * ratio, SwatchPart.y() * ratio, SwatchPart.width() * ratio,
                        SwatchPart.height() * ratio);
    // The swatch is stretched to fill the whole cell.
    painter->drawPixmap(QRectF(option.rect), glyph, source);
}

ArchiveTitles::ArchiveTitles(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void ArchiveTitles::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // An ascending sort is drawn with the SortDown arrow and a descending one with SortUp.
    if (option->sortIndicator == QStyleOptionHeader::SortUp)
        option->sortIndicator = QStyleOptionHeader::SortDown;
    else if (option->sortIndicator == QStyleOptionHeader::SortDown)
        option->sortIndicator = QStyleOptionHeader::SortUp;
}
