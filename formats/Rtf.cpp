/*
 * Routes stored note bytes into the editor's document: bytes starting like RTF go to RtfReader,
 * anything else is read as plain UTF-8 text, and write delegates to RtfWriter.
 */
#include "Rtf.h"

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace Rtf {

void readPlainText(QString text, QTextDocument *doc, const QTextCharFormat &format)
{
    // CRLF is folded first, so "a\r\nb" gives one break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QTextCursor cursor(doc);
    cursor.setBlockCharFormat(format);
    cursor.insertText(text, format);
}

QByteArray write(const QTextDocument &doc)
{
    return RtfWriter::write(doc);
}

bool read(const QByteArray &bytes, QTextDocument *doc, const QTextCharFormat &defaultFormat)
{
    if (!doc)
        return false;
    // Loading is no edit the user could undo.
    const bool undoRedo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // Clearing before the edit block starts the load from an empty document.
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setBlockCharFormat(defaultFormat);
    // Plain text always reports false.
    bool whole = false;
    if (looksLikeRtf(bytes))
        whole = RtfReader::read(bytes, doc, defaultFormat);
    else
        readPlainText(QString::fromUtf8(bytes), doc, defaultFormat);
    cursor.endEditBlock();
    // Restores the caller's undo setting rather than forcing it on.
    doc->setUndoRedoEnabled(undoRedo);
    return whole;
}

bool looksLikeRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

} // namespace Rtf
