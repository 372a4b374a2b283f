#include "Rtf.h"

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

void readPlainText(const QByteArray &bytes, QTextDocument *doc, const QTextCharFormat &format)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QTextCursor cursor(doc);
    cursor.setBlockCharFormat(format);
    cursor.insertText(text, format);
}

} // namespace

namespace Rtf {

QByteArray write(const QTextDocument &doc)
{
    return RtfWriter::write(doc);
}

void read(const QByteArray &bytes, QTextDocument *doc, const QTextCharFormat &defaultFormat)
{
    if (!doc)
        return;
    // Loading is no edit the user could undo.
    const bool undoRedo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setBlockCharFormat(defaultFormat);
    if (looksLikeRtf(bytes))
        RtfReader::read(bytes, doc, defaultFormat);
    else
        readPlainText(bytes, doc, defaultFormat);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoRedo);
}

bool looksLikeRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

} // namespace Rtf
