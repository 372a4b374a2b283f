#include "TfArchive.h"

#include "AboveNotes.h"
#include "ArchiveModel.h"
#include "Centring.h"
#include "Errors.h"
#include "FormActivation.h"
#include "Forms.h"
#include "Guarded.h"
#include "Lang.h"
#include "NoteList.h"
#include "NoteRows.h"
#include "Settings.h"
#include "ShellLog.h"
#include "TDataSet.h"
#include "TfHelp.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "Transaction.h"
#include "ui_TfArchive.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

namespace {

constexpr int AutoCloseMs = 10000;
constexpr int ColorColumnWidth = 16;
constexpr int DateColumnWidth = 70;
const QString StartOrder = QStringLiteral("1");
const QString StartSortedField = QStringLiteral("dtCreate");

// The hint of key; fallback when the language file lacks the key (when not null).
void setHint(QWidget *control, const QString &key, const QString &fallback = QString())
{
    const QString text = fallback.isNull() ? langText(key) : langText(key, fallback);
    control->setToolTip(text);
    // The picture-only buttons have no text of their own for a screen reader to say.
    if (qobject_cast<QToolButton *>(control))
        control->setAccessibleName(text);
}

QIcon buttonIcon(const QWidget *owner, const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName), owner->style()->standardIcon(fallback));
}

// The keys among ids (ascending) whose rows readable(first, last) cannot read, found by halving
// the range: a range that reads whole costs one statement, however many notes it holds.
QList<int> unreadableAmong(const QList<int> &ids,
                           const std::function<bool(int first, int last)> &readable)
{
    QList<int> found;
    QList<std::pair<qsizetype, qsizetype>> ranges; // of positions in ids, the next one last
    if (!ids.isEmpty())
        ranges.append({0, ids.size() - 1});
    while (!ranges.isEmpty()) {
        const auto [from, to] = ranges.takeLast();
        if (readable(ids.at(from), ids.at(to)))
            continue;
        if (from == to) {
            found.append(ids.at(from));
            continue;
        }
        const qsizetype middle = from + (to - from) / 2;
        ranges.append({middle + 1, to});
        ranges.append({from, middle});
    }
    return found;
}

} // namespace

TfArchive::TfArchive(Settings &settings, NoteList &notes, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfArchive>())
    , m_settings(settings)
    , m_notes(notes)
    , m_model(new ArchiveModel(this))
    , m_sortedField(StartSortedField)
    , orderClause(StartOrder)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fArchive"));

    QTableView *view = ui->JvDBGrid1;
    view->setHorizontalHeader(new ArchiveTitles(view));
    view->setModel(m_model);
    view->setItemDelegateForColumn(ArchiveModel::ColorColumn, new ArchiveColorDelegate(view));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(qMax(16, fontMetrics().height() + 4));
    QHeaderView *titles = view->horizontalHeader();
    titles->setHighlightSections(false);
    titles->setSectionsClickable(true);
    titles->setMinimumSectionSize(ColorColumnWidth);
    titles->setStretchLastSection(true);
    titles->resizeSection(ArchiveModel::ColorColumn, ColorColumnWidth);
    const int dateWidth =
        qMax(DateColumnWidth, fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 12);
    titles->resizeSection(ArchiveModel::CreatedColumn, dateWidth);
    titles->resizeSection(ArchiveModel::ChangedColumn, dateWidth);
    connectGuarded(titles, &QHeaderView::sectionClicked, this, &TfArchive::JvDBGrid1TitleClick);
    connectGuarded(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   &TfArchive::DataSource1DataChange);
    showSortArrow();

    ui->bFind->setIcon(buttonIcon(this, "edit-find", QStyle::SP_FileDialogContentsView));
    ui->bClearResult->setIcon(buttonIcon(this, "edit-clear", QStyle::SP_DialogResetButton));
    ui->bRestore->setIcon(buttonIcon(this, "edit-undo", QStyle::SP_ArrowBack));
    ui->bDelete->setIcon(buttonIcon(this, "edit-delete", QStyle::SP_TrashIcon));
    ui->bHelp->setIcon(buttonIcon(this, "help-contents", QStyle::SP_MessageBoxQuestion));

    connectGuarded(ui->edFind, &TsEdit::Change, this, &TfArchive::edFindChange);
    connectGuarded(ui->edFind, &QLineEdit::returnPressed, this, &TfArchive::bFindClick);
    connectGuarded(ui->bFind, &QToolButton::clicked, this, &TfArchive::bFindClick);
    connectGuarded(ui->bClearResult, &QToolButton::clicked, this, &TfArchive::bClearResultClick);
    connectGuarded(ui->bRestore, &QToolButton::clicked, this, &TfArchive::bRestoreClick);
    connectGuarded(ui->bDelete, &QToolButton::clicked, this, &TfArchive::bDeleteClick);
    connect(ui->bHelp, &QToolButton::clicked, this, &TfArchive::bHelpClick);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TfArchive::bHelpClick);
    auto *gridDelete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), view);
    gridDelete->setContext(Qt::WidgetShortcut);
    connectGuarded(gridDelete, &QShortcut::activated, this, &TfArchive::gridDeleteKey);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(AutoCloseMs);
    connect(Timer1, &QTimer::timeout, this, &TfArchive::Timer1Timer);

    auto *activation = new FormActivation(this);
    connectGuarded(activation, &FormActivation::activated, this, &TfArchive::FormActivate);
    connectGuarded(activation, &FormActivation::returned, this, &TfArchive::FormReturn);
    new AboveNotes(this);
}

TfArchive::~TfArchive() = default;

QTableView *TfArchive::grid() const
{
    return ui->JvDBGrid1;
}

void TfArchive::setCapts()
{
    setWindowTitle(langText(QStringLiteral("2002")));
    ui->cbOnlyHeads->setText(langText(QStringLiteral("2003")));
    ui->lbFind->setText(langText(QStringLiteral("2027")));
    setToolTip(langText(QStringLiteral("12002")));
    setHint(ui->bDelete, QStringLiteral("12003"));
    setHint(ui->bRestore, QStringLiteral("12004"));
    setHint(ui->bFind, QStringLiteral("12005"));
    setHint(ui->edFind, QStringLiteral("12006"));
    setHint(ui->cbOnlyHeads, QStringLiteral("12007"));
    setHint(ui->bHelp, QStringLiteral("12008"));
    // Language files written when this hint shared key 12009 with the settings' Apply button
    // have no 12013; a file with neither marks the missing key as usual.
    setHint(ui->bClearResult, QStringLiteral("12013"),
            langText(QStringLiteral("12009"), QStringLiteral("#12013")));
    m_model->setHeaderData(ArchiveModel::CreatedColumn, Qt::Horizontal,
                           langText(QStringLiteral("2101")));
    m_model->setHeaderData(ArchiveModel::ChangedColumn, Qt::Horizontal,
                           langText(QStringLiteral("2102")));
    m_model->setHeaderData(ArchiveModel::HeadColumn, Qt::Horizontal,
                           langText(QStringLiteral("2103")));
    m_model->setDamagedTexts(
        langText(QStringLiteral("15300"), QStringLiteral("Damaged note")),
        langText(QStringLiteral("15301"),
                 QStringLiteral("This note cannot be read whole: the database is damaged. "
                                "Restoring or deleting it restarts Tackly to repair the "
                                "database.")));
}

void TfArchive::writeResultCount()
{
    if (m_listRead)
        writeResult(m_resultLine);
}

void TfArchive::writeResult(ResultLine line)
{
    m_resultLine = line;
    QString text;
    if (line == ResultLine::Count) {
        const int rows = m_model->rowCount();
        text = rows == 0 ? QStringLiteral("  ") + langTexts.value(2030)
                         : QStringLiteral("  ") + langTexts.value(2031) + QStringLiteral(": ") +
                               QString::number(rows);
    }
    ui->lbResultCount->setText(text);
}

void TfArchive::showArchive()
{
    // A window minimised by the window manager comes back to normal: raising and activating
    // alone leave it iconic.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- the list ----

void TfArchive::readList()
{
    const QList<int> selected = selectedNotes();
    const int current = m_model->noteId(grid()->selectionModel()->currentIndex().row());
    // The list stays empty until it is read again, with no count of another list beside it.
    const auto notRead = [this] {
        m_listRead = false;
        m_model->clear();
        destroyFSObject();
        ui->lbResultCount->clear();
    };
    std::unique_ptr<TDataSet> ds;
    try {
        ds = archivedList();
    } catch (const EDamagedDatabase &damage) {
        notRead();
        repairDamage(damage);
        // What was to follow the reading (a result line, a focus) is not done.
        throw EAbort();
    } catch (...) {
        notRead();
        throw;
    }
    m_model->read(*ds);
    m_listRead = true;
    if (m_model->rowCount() == 0) {
        // No preview of a note that is not listed.
        destroyFSObject();
    } else {
        // Restore and delete act on what the preview shows, also right after opening, and a
        // list read again (a search, a sort, coming back to the window) keeps what was picked.
        selectNotes(selected, current);
    }
    // A count on the result line stays the count of the list shown.
    writeResult(m_resultLine);
}

std::unique_ptr<TDataSet> TfArchive::archivedList() const
{
    try {
        return archivedNotes(ArchiveModel::selectList(), searchClause, m_searchValues, orderClause);
    } catch (const EDamagedDatabase &damage) {
        // The statement stops at the first row the file does not give.
        qCWarning(lcShell, "the archive is read note by note: %s", qPrintable(damage.message()));
    }
    const QString columns = ArchiveModel::selectList();
    // Listed whatever the search finds: it cannot look into them. The search reads the heads.
    const QList<int> damaged = unreadableAmong(archivedNoteIds(), [&](int first, int last) {
        return archivedNotesReadable(first, last, columns, searchClause, m_searchValues);
    });
    QList<int> headless = damaged;
    if (!searchClause.isEmpty()) {
        headless.removeIf([&](int id) { return archivedNotesReadable(id, id, columns); });
    }
    return archivedNotes(ArchiveModel::selectList(headless, damaged), searchClause, m_searchValues,
                         orderClause, damaged);
}

void TfArchive::selectNotes(const QList<int> &ids, int current)
{
    QList<int> rows = m_model->rowsOf(ids);
    int currentRow = m_model->rowsOf({current}).value(0, -1);
    if (rows.isEmpty())
        rows.append(qMax(currentRow, 0));
    if (currentRow < 0)
        currentRow = rows.first();
    QItemSelectionModel *selection = grid()->selectionModel();
    const QModelIndex currentIndex = m_model->index(currentRow, ArchiveModel::ColorColumn);
    selection->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    // Neighbouring rows make one range: a selection of thousands of rows stays quick to paint.
    QItemSelection picked;
    for (qsizetype first = 0, last = 0; first < rows.size(); first = ++last) {
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
            ++last;
        picked.select(m_model->index(rows.at(first), 0),
                      m_model->index(rows.at(last), ArchiveModel::ColumnCount - 1));
    }
    selection->select(picked, QItemSelectionModel::ClearAndSelect);
    grid()->scrollTo(currentIndex);
}

void TfArchive::reSQL()
{
    const QString text = ui->edFind->text();
    if (text.isEmpty()) {
        searchClause.clear();
        m_searchValues.clear();
    } else {
        // The text is a pattern of its own ("%" and "_" keep their meaning); it travels only as
        // a value.
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        searchClause = archiveSearchClause(pattern, ui->cbOnlyHeads->isChecked(), m_searchValues);
    }
    readList();
}

void TfArchive::bFindClick()
{
    reSQL();
    const bool allListed = m_model->rowCount() > 0 && ui->edFind->text().isEmpty();
    writeResult(allListed ? ResultLine::Empty : ResultLine::Count);
    ui->pnlResult->show();
}

void TfArchive::edFindChange()
{
    if (m_settings.choice(SettingKey::rgFind) != 1)
        return;
    bFindClick();
    writeResult(ResultLine::Count);
    ui->pnlResult->show();
}

void TfArchive::bClearResultClick()
{
    ui->edFind->clear();
    reSQL();
    // A search result that no longer describes the list goes.
    if (m_settings.choice(SettingKey::rgFind) != 1)
        writeResult(ResultLine::Empty);
    ui->pnlResult->hide();
    ui->edFind->setFocus();
}

void TfArchive::FormActivate()
{
    readList();
    ui->edFind->setFocus();
}

void TfArchive::FormReturn()
{
    if (!m_listRead)
        readList();
}

void TfArchive::repairDamage(const EDamagedDatabase &damage)
{
    qCWarning(lcShell, "the archive met a damaged file: %s", qPrintable(damage.message()));
    emit damagedFile();
}

// ---- sorting ----

void TfArchive::JvDBGrid1TitleClick(int column)
{
    const QString field = ArchiveModel::fieldName(column);
    if (field.isEmpty())
        return;
    Ascending = field == m_sortedField ? !Ascending : false;
    m_sortedField = field;
    const QString key = ArchiveModel::sortKey(column);
    orderClause = Ascending ? key : key + QStringLiteral(" desc");
    showSortArrow();
    reSQL();
    ui->edFind->setFocus();
}

void TfArchive::showSortArrow()
{
    QHeaderView *titles = grid()->horizontalHeader();
    // No arrow while the list keeps its first order, which is by no column.
    const bool sorted = orderClause != StartOrder;
    titles->setSortIndicatorShown(sorted);
    for (int column = 0; sorted && column < ArchiveModel::ColumnCount; ++column) {
        if (ArchiveModel::fieldName(column) == m_sortedField)
            titles->setSortIndicator(column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// ---- the preview ----

void TfArchive::DataSource1DataChange()
{
    if (m_busy)
        return;
    const int row = grid()->selectionModel()->currentIndex().row();
    if (row < 0)
        return;
    buildPreview(m_model->noteId(row));
}

void TfArchive::buildPreview(int id)
{
    ui->Panel1->hide();
    destroyFSObject();
    std::unique_ptr<TDataSet> ds;
    try {
        ds = previewRow(id);
        if (ds->IsEmpty())
            return;
    } catch (const EDamagedDatabase &e) {
        // A note damaged beyond its first line is still listed: it is previewed as far as it
        // can be read, and the selection stays on it.
        qCWarning(lcShell, "note %d cannot be read whole: %s", id, qPrintable(e.message()));
        ds.reset();
    }
    auto note = std::make_unique<TfSObject>(m_settings, nullptr, TfSObject::Mode::Preview);
    note->loadPreview(id, ds.get());
    note->setParent(ui->Panel1, Qt::Widget);
    ui->Panel1->layout()->addWidget(note.get());
    m_preview = note.release();
    m_preview->show();
    ui->Panel1->show();
}

void TfArchive::destroyFSObject()
{
    if (!m_preview)
        return;
    // Freed once the event at work is done: it may be one of the preview's own. Until then it
    // stays a hidden child, so that the window frees it at the latest.
    TfSObject *preview = m_preview;
    m_preview = nullptr;
    preview->hide();
    ui->Panel1->layout()->removeWidget(preview);
    preview->deleteLater();
}

// ---- restore and delete ----

QList<int> TfArchive::selectedNotes() const
{
    QList<int> rows;
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
        rows.append(index.row());
    return m_model->noteIds(rows);
}

void TfArchive::bRestoreClick()
{
    const QList<int> ids = selectedNotes();
    if (ids.isEmpty()) {
        if (!ui->edFind->text().isEmpty())
            bFindClick();
        return;
    }
    // The list is read again in every case, so that a note restored is never listed again.
    auto readAgain = [this] {
        destroyFSObject();
        if (ui->edFind->text().isEmpty())
            readList();
        else
            bFindClick();
    };
    try {
        const QScopedValueRollback<bool> busy(m_busy, true);
        for (int id : ids)
            restoreOneStick(id);
    } catch (const EDamagedDatabase &damage) {
        repairDamage(damage);
        return;
    } catch (...) {
        // The error that stopped the restore is the one to report.
        try {
            readAgain();
        } catch (const std::exception &e) {
            qCWarning(lcShell, "the archive could not be read again: %s", e.what());
        }
        throw;
    }
    readAgain();
}

void TfArchive::restoreOneStick(int id)
{
    // The list may be older than the table: a note on the desktop by now keeps its one window,
    // which comes forward, and a note no longer archived is not restored.
    TfSObject *note = m_notes.openNote(id);
    if (!note) {
        {
            Transaction transaction(*pDB);
            if (!isArchived(id))
                return;
            unarchive(transaction, id);
            transaction.commit();
        }
        // The window comes only once the note is stored as on the desktop; when it cannot be
        // made, the note goes back into the archive.
        try {
            note = m_notes.restoreNote(*noteRow(id));
        } catch (...) {
            if (!rearchive(id))
                qCWarning(lcShell, "note %d stays out of the archive without a window: %s", id,
                          qPrintable(pDB->lastError()));
            throw;
        }
        // The button panel shows open when panels fold only by their button, without counting
        // as opened by the user.
        note->setButtonPanel(m_settings.choice(SettingKey::rgAutoClose) == 1, false);
    }
    note->raise();
    note->activateWindow();
}

void TfArchive::bDeleteClick()
{
    deleteNotes(selectedNotes(), false);
}

void TfArchive::gridDeleteKey()
{
    QList<int> ids = selectedNotes();
    // A delete leaves a current row without selecting it.
    const int current = grid()->selectionModel()->currentIndex().row();
    if (ids.isEmpty() && current >= 0)
        ids.append(m_model->noteId(current));
    deleteNotes(ids, true);
}

void TfArchive::deleteNotes(const QList<int> &ids, bool ask)
{
    // The rows are known before anything else happens: a question may re-read the list.
    if (ids.isEmpty())
        return;
    if (ask) {
        const QString question =
            langTexts.value(3001) + QLatin1Char('\n') +
            langText(QStringLiteral("15302"), QStringLiteral("Notes to be deleted: %1"))
                .arg(ids.size());
        if (!m_notes.ask(question,
                         langText(QStringLiteral("3002"), QStringLiteral("Confirmation"))))
            return;
    }
    QList<int> deleted;
    const QScopedValueRollback<bool> busy(m_busy, true);
    const auto takeOut = qScopeGuard([&] {
        m_model->removeNotes(deleted);
        destroyFSObject();
        writeResult(m_resultLine);
    });
    try {
        for (int id : ids) {
            deleteNoteRows(id);
            deleted.append(id);
        }
    } catch (const EDamagedDatabase &damage) {
        repairDamage(damage);
    }
}

// ---- keys, help, auto-close ----

void TfArchive::bHelpClick()
{
    fHelp->showHelp();
}

void TfArchive::Timer1Timer()
{
    if (!isVisible()) {
        Timer1->stop();
        return;
    }
    if (m_settings.choice(SettingKey::rgArchive) != 0)
        return;
    Timer1->stop();
    close();
}

bool TfArchive::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Timer1->stop();
    else if (event->type() == QEvent::WindowDeactivate && !Timer1->isActive())
        Timer1->start();
    return QWidget::event(event);
}

void TfArchive::showEvent(QShowEvent *event)
{
    // Centred in the work area at every showing.
    if (!event->spontaneous())
        centreInWorkAreaFramed(this);
    QWidget::showEvent(event);
}

void TfArchive::closeEvent(QCloseEvent *event)
{
    destroyFSObject();
    // The next showing starts from the first note.
    grid()->selectionModel()->clear();
    QWidget::closeEvent(event);
}
