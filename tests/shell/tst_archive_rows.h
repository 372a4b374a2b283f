#pragma once

#include "ArchiveModel.h"
#include "Forms.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TfArchive.h"
#include "TpDB.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QVariant>

// Archived note rows for the archive window's tests, and what its list shows of them.
namespace ArchiveRows {

// An archived note: its first line, its plain text (null for none), colour and dates as stored,
// and its window as it was when it was archived.
struct Note
{
    QVariant head;
    QVariant text;
    int color = 1;
    QString created = QStringLiteral("2024-01-10 10:00:00");
    QString changed = QStringLiteral("2024-01-11 10:00:00");
    QRect geometry = QRect(40, 50, 300, 250);
    int st = -1; // -1 unrolled, 0 rolled up
    int tm = 0;  // -1 on top
    QVariant pictureHeight = 150;
};

// Stores the note, with its text also as RTF, and returns its nid_object.
inline int insert(const Note &note)
{
    const QString text = note.text.toString();
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0 " +
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\\par ")).toUtf8() + "}";
    const QRect &g = note.geometry;
    if (!pDB->CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, "
                                 "st, tm, ty, arch, dtCreate, dtChange, head, tData, data, "
                                 "PictureHeight) values ('n', 1, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, "
                                 "?, ?, ?, ?)"),
                  {g.width(), g.height(), g.x(), g.y(), note.color, note.st, note.tm, note.created,
                   note.changed, note.head, note.text, rtf, note.pictureHeight}))
        qFatal("cannot store a note: %s", qPrintable(pDB->lastError()));
    return pDB->Int(QStringLiteral("select max(nid_object) from objects"));
}

// A small picture of the note; returns its nid_picture.
inline int addPicture(int note)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (!pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, "
                                 "picture) values (?, '.png', '/pictures/p.png', ?)"),
                  {note, bytes}))
        qFatal("cannot store a picture: %s", qPrintable(pDB->lastError()));
    return pDB->Int(QStringLiteral("select max(nid_picture) from pictures"));
}

// The first lines of the listed notes, top to bottom.
inline QStringList listedHeads(const TfArchive &archive)
{
    QStringList heads;
    const ArchiveModel &model = *archive.model();
    for (int row = 0; row < model.rowCount(); ++row)
        heads.append(model.index(row, ArchiveModel::HeadColumn).data().toString());
    return heads;
}

// Shows a window and waits until it has the focus.
inline void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// No notes, the stored settings with the search started by its button and no auto-close, the
// archive hidden with an empty search over all its columns. elsewhere, another window of the
// program, takes the focus: on a desktop a hidden window loses it, offscreen it needs a hand.
inline void resetArchive(QWidget &elsewhere)
{
    ShellFixture::resetNotes();
    Main->settings.getParams();
    Main->settings.set(SettingKey::rgFind, 0);
    Main->settings.set(SettingKey::rgArchive, 1);
    fArchive->hide();
    elsewhere.resize(100, 100);
    showActive(&elsewhere);
    fArchive->findChild<QLineEdit *>(QStringLiteral("edFind"))->clear();
    fArchive->findChild<QCheckBox *>(QStringLiteral("cbOnlyHeads"))->setChecked(false);
    fArchive->reSQL();
}

} // namespace ArchiveRows
