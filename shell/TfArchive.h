#pragma once

#include "TDataSet.h"

#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class TfArchive;
}

class ArchiveModel;
class EDamagedDatabase;
class NoteList;
class Settings;
class QTableView;
class QTimer;
class TfSObject;

// The archive window: the archived notes listed, searched and sorted, the current one shown as
// a read-only preview, the selected ones restored to the desktop or deleted for good.
class TfArchive : public QWidget
{
    Q_OBJECT
public:
    // Restored notes become windows of notes; the settings choose how searching and closing work.
    TfArchive(Settings &settings, NoteList &notes, QWidget *parent = nullptr);
    ~TfArchive() override;

    // Takes the texts of the current language; the picture-only buttons' hints also name them
    // for screen readers.
    void setCapts();
    // Writes the result line of the list as it stands, in the current language (after the
    // settings were applied); nothing while the list was never read.
    void writeResultCount();

    // Shows the window and gives it the focus (the archive hot key and the tray menu's item).
    void showArchive();

    // Builds the search condition from the search box and reads the list.
    void reSQL();
    // The search button: searches and writes the result line.
    void bFindClick();
    // A change of the search box: searches at once when the settings ask for it.
    void edFindChange();
    // Empties the search box and lists every archived note.
    void bClearResultClick();
    // The window became the program's focused window: the list is read again with the last
    // search, and the search box takes the focus.
    void FormActivate();
    // A click on the title of a grid column (ArchiveModel::Column): sorts by it.
    void JvDBGrid1TitleClick(int column);
    // Restores the selected notes to the desktop.
    void bRestoreClick();
    // Deletes the selected notes for good.
    void bDeleteClick();
    // Ctrl+Delete in the grid: after a question, deletes the selected notes, or the note of the
    // current row when none is selected.
    void gridDeleteKey();
    void bHelpClick();
    // The auto-close timer's tick: closes the window when the settings ask for it.
    void Timer1Timer();
    // Frees the preview.
    void destroyFSObject();

    ArchiveModel *model() const { return m_model; }
    QTableView *grid() const;
    // The note shown as the preview; null when none.
    TfSObject *preview() const { return m_preview; }
    QTimer *Timer1 = nullptr; // auto-close

signals:
    // Damage of the notes' file that the archive cannot get round (a note to restore or delete
    // that the file does not give whole, a list it does not give at all): the file is to be
    // repaired.
    void damagedFile();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class ResultLine { None, Empty, Count };

    // Reads the list with the stored condition and order. The notes selected stay selected while
    // they are listed, else the first row is; the preview shows the current one. A list that
    // cannot be read is left empty, to be read again at the window's next activation.
    void readList();
    // The rows of the list. Where the damaged file does not give a row as far as the statement
    // reads, the rows are read again note by note, and those it cannot give listed as damaged.
    std::unique_ptr<TDataSet> archivedList() const;
    // The focus came back to the window from another program: a list that could not be read is
    // read now.
    void FormReturn();
    // The one way from damage met in the archive to the repair of the file.
    void repairDamage(const EDamagedDatabase &damage);
    // Selects the rows of the notes and makes the row of note current the current row (the
    // first selected one when current is not listed). When none of the notes is listed, the
    // current note's row is selected, else the first row.
    void selectNotes(const QList<int> &ids, int current);
    // Shows the note of the current row as the preview.
    void DataSource1DataChange();
    void buildPreview(int id);
    // Makes one desktop note from the archived row of note id.
    void restoreOneStick(int id);
    void showSortArrow();
    void writeResult(ResultLine line);
    QList<int> selectedNotes() const;
    // Deletes the notes for good; ask puts the question first.
    void deleteNotes(const QList<int> &ids, bool ask);

    std::unique_ptr<Ui::TfArchive> ui;
    Settings &m_settings;
    NoteList &m_notes;
    ArchiveModel *m_model = nullptr;
    TfSObject *m_preview = nullptr; // a child of Panel1

    bool Ascending = false;
    QString m_sortedField;
    QString searchClause;
    TVals m_searchValues; // the pattern, once for each placeholder of searchClause
    QString orderClause;

    bool m_listRead = false; // false also after a reading that failed
    ResultLine m_resultLine = ResultLine::None;
    bool m_busy = false; // restore or delete at work: the current row makes no preview
};
