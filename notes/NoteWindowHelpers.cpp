/*
 * Small helpers for the note window's files: a failure message for a change that was not stored, a
 * tool-button glyph, a file's extension and the height of all screens together.
 */
#include "NoteWindowHelpers.h"

#include "Failure.h"
#include "Lang.h"
#include "NotesLog.h"
#include "TpDB.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QToolButton>

namespace NoteWindow {

QString notStored(int id, const std::exception &error)
{
    // The engine's own text goes only to the log; the returned message names the notes' file and
    // wraps the error for the person.
    qCWarning(lcNotes, "note %d: %s", id, error.what());
    return Failure::message(langText(QStringLiteral("14002"),
                                     QStringLiteral("The change to the note could not be stored "
                                                    "in %1: %2. %3 Then try again.")),
                            pDB->base, error);
}

void setGlyph(QToolButton *button, const QPixmap &picture)
{
    button->setIcon(QIcon(picture));
}

QString extensionOf(const QString &path)
{
    // The suffix is what follows the last dot, so "a.tar.gz" gives ".gz" and "README" gives "".
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

std::optional<int> virtualScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is no height, rather than a 0 that could match a window's
    // top.
    if (!screen)
        return std::nullopt;
    return screen->virtualGeometry().height();
}

} // namespace NoteWindow
