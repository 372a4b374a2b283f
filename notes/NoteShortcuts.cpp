// The note's file shortcuts: the icon list read from and saved into the note's row, a file
// opened on a double click, the list's height.

#include "TfSObject.h"

#include "Lang.h"
#include "NoteHost.h"
#include "NoteRows.h"
#include "NoteWindowHelpers.h"
#include "NotesLog.h"
#include "ProgramState.h"
#include "Rounding.h"
#include "Shell.h"

#include <QFileInfo>
#include <QListWidget>

using NoteWindow::extensionOf;

namespace {

constexpr int ShortcutSeparator = 0x00FB; // "û" ends every stored shortcut path
constexpr int IconCell = 80;              // lvIcons lays its icons out in cells of 80 x 80 pixels

int indexOfExtension(const QStringList &extensions, const QString &extension)
{
    for (int i = 0; i < extensions.size(); ++i) {
        if (extensions.at(i).compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void TfSObject::readShortCuts()
{
    if (!lvIcons)
        return;
    const QString stored = storedShortCuts(m_id);
    m_storedShortCuts = stored;
    // Paths are kept whole: only the separator splits them.
    const QStringList paths = stored.split(QChar(ShortcutSeparator), Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QString extension = extensionOf(path);
        // All files of one extension show the icon of the first of them.
        int icon = indexOfExtension(iconExtensions, extension);
        if (icon < 0) {
            iconExtensions.append(extension);
            m_imlIcons.append(Shell::fileIcon(path));
            icon = int(m_imlIcons.size()) - 1;
        }
        new QListWidgetItem(m_imlIcons.at(icon), path, lvIcons);
        lvIcons->show();
        setlvIconsHeight();
    }
}

void TfSObject::saveShortCuts()
{
    if (m_simpleMode || !lvIcons)
        return;
    QString text;
    for (int i = 0; i < lvIcons->count(); ++i)
        text += lvIcons->item(i)->text() + QChar(ShortcutSeparator);
    // The row holds what was read or stored last: only a change is written.
    if (text == m_storedShortCuts)
        return;
    storeShortCuts(m_id, text);
    m_storedShortCuts = text;
}

void TfSObject::ListView1SelectItem(QListWidgetItem *item)
{
    m_CurrentItem = item;
}

void TfSObject::ListView1DblClick(QListWidgetItem *item)
{
    if (!item)
        return;
    openFileName = item->text();
    if (!QFileInfo::exists(openFileName)) {
        reportFailure(langText(QStringLiteral("13010")), openFileName);
        return;
    }
    QString error;
    if (m_host && !m_host->openFile(openFileName, &error)) {
        qCWarning(lcNotes, "%s", qPrintable(error));
        reportFailure(langText(QStringLiteral("13013")), openFileName);
    }
}

void TfSObject::setlvIconsHeight()
{
    if (!lvIcons)
        return;
    const int columns = roundHalfEven(double(lvIcons->width()) / IconCell);
    const int rows = roundHalfEven(double(lvIcons->height()) / IconCell);
    m_FShowVert = false;
    if (lvIcons->count() > columns * rows) {
        if (lvIcons->height() + IconCell < 2 * IconCell)
            lvIcons->setFixedHeight(lvIcons->height() + IconCell);
        else
            m_FShowVert = true;
    }
    lvIcons->setVerticalScrollBarPolicy(m_FShowVert ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    fitStrip();
}
